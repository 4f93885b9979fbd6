// The hero's frame: the state tests in their order of priority, one state
// routine per frame, the animation step and the byte the exit test reads.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t hero_idle_reset_frames = 5;   // quiet frames that show the first image again
