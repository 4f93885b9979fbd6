// The hero's climb on ladders (cell 48) and climbable cells (cell 25): up,
// over the top, down to the foot, off onto a slope, and the jump off.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
