// The rope: thrown straight up from the hero, it catches on a hook cell its
// column can reach, and the hero climbs it and over its tip; a miss falls
// back. Drawn one segment a map row by the module's segment routine, erased
// 16 × 4 pixels a row.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint8_t rope_hook_cell = 28;
inline constexpr int32_t rope_throw_height = 10;   // the tip's first row above the feet
inline constexpr int32_t rope_speed = 3;           // rows the tip moves a frame

// The values of hero_on_rope.
namespace rope_state {
inline constexpr uint8_t none = 0;
inline constexpr uint8_t thrown = 1;
inline constexpr uint8_t caught = 2;
inline constexpr uint8_t missed = 3;
inline constexpr uint8_t climbing = 4;
inline constexpr uint8_t climbing_over = 5;
inline constexpr uint8_t finished = 6;
}  // namespace rope_state

// Whether a state outside 0 to 6 has been logged.
extern bool rope_state_logged;
