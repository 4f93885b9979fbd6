// Fill and move of guest memory blocks. Guest memory is read and written
// through the accessors; the unit size only sets the clock cost.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

