// The set-up of the walkers (movement types 1, 3 and 4): their direction, the
// walk range and target of types 1 and 3, the alternate-macro parameters of
// type 3, the direction pattern of type 4, and the two walk actions every
// walker shares (id 2 facing left from walker_left_macro, id 3 facing right
// from walker_right_macro).
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// sprite_definition fields of the walkers.
namespace walker_definition {
inline constexpr uint32_t direction = 14;     // word; type 4: the direction pattern
inline constexpr uint32_t range_left = 16;    // word
inline constexpr uint32_t range_right = 18;   // word
inline constexpr uint32_t turn_chance = 20;   // word, tenths
inline constexpr uint32_t alt_macro = 22;     // type 3, bytes from here
inline constexpr uint32_t alt_repeat = 23;
inline constexpr uint32_t alt_chance = 24;
inline constexpr uint32_t alt_mode = 25;
inline constexpr uint32_t alt_delay = 26;
}  // namespace walker_definition

// sprite_info fields of the walkers.
namespace walker_info {
inline constexpr uint32_t range_left = 34;    // word; type 4: the direction pattern
inline constexpr uint32_t range_right = 36;   // word; type 4: the pattern mask
inline constexpr uint32_t target = 38;        // word
inline constexpr uint32_t turn_chance = 40;   // word, hundredths
}  // namespace walker_info

inline constexpr uint8_t walk_left_id = 2;
inline constexpr uint8_t walk_right_id = 3;
