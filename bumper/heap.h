// The intro program's heap routines.
#pragma once

#include "bumper/routines.h"
