// The intro program's display routines.
#pragma once

#include "bumper/routines.h"
