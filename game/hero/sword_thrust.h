// The sword thrust: its start and pose, its frame (the thrust macro one word
// a frame, a jump's rise or fall carried on, slides and drops on the ground,
// the forward pose of the first image), its end, and its end after a
// cut-scene animation.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr int32_t thrust_shift = 4;            // cells the forward pose moves the image
inline constexpr int32_t thrust_right_bound = 94;     // shifted right only while slot_x[0] + 18 is below
inline constexpr int32_t thrust_left_bound = 6;       // shifted left only while slot_x[0] is at least
