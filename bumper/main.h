// The intro program's main routines.
#pragma once

#include "bumper/routines.h"
