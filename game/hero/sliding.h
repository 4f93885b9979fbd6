// The hero's slide down a slope cell: up to two moves a frame along the
// slope, ending on ground, in an exit zone or at the end of a ladder.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
