// The intro program's play setup routines.
#pragma once

#include "bumper/routines.h"
