// Movement type 2: an enemy moved only by its own move_macro, one word per
// motion step. After every repeat count of passes it may turn (direction
// mode 10) and gets a chance to play its alternate macro.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// sprite_definition fields of type 2.
namespace type_2_definition {
inline constexpr uint32_t macro = 14;        // byte: move_macro number 1 to 50
inline constexpr uint32_t repeat = 15;       // byte: passes between two turns
inline constexpr uint32_t mode = 16;         // byte: direction mode 2, 6 or 10
inline constexpr uint32_t alt_macro = 17;
inline constexpr uint32_t alt_delay = 18;
inline constexpr uint32_t alt_repeat = 19;
inline constexpr uint32_t alt_chance = 20;
inline constexpr uint32_t alt_mode = 21;
}  // namespace type_2_definition

// sprite_info fields of type 2 (the alternate parameters: type_2_alternate).
namespace type_2_info {
inline constexpr uint32_t macro = 34;
inline constexpr uint32_t repeat = 35;
inline constexpr uint32_t passes_left = 36;
inline constexpr uint32_t mode = 37;
inline constexpr uint32_t base = 38;         // signed: 0 facing right, 3 facing left
}  // namespace type_2_info

// Set once an enemy's move macro held nothing before its end word: the pass
// then ends without a step. Logged once.
extern bool empty_move_macro_logged;
