// The intro program's csd routines.
#pragma once

#include "bumper/routines.h"
