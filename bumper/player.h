// The intro program's player routines.
#pragma once

#include "bumper/routines.h"
