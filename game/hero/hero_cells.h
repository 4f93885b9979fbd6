// Steps shared by the hero's motions: the cell test around him and a move up
// or down.
#pragma once

#include <cstdint>

#include "game/lib/globals.h"
#include "runtime/machine/translated.h"

// The cell codes of a ladder and of a climbable cell.
inline constexpr uint8_t ladder_code = 48;
inline constexpr uint8_t climbable_code = 25;

// The arguments of get_sprite_block for the hero's cell (x + dx, y + dy),
// the answer into hero_block_info.
inline void push_cell_test(int32_t dx, int32_t dy) {
    push_args({uint32_t(hero_map_x) + uint32_t(dx), uint32_t(hero_map_y) + uint32_t(dy), hero_block_info.address()});
}

// The hero moves by delta lines: his map and view positions and his slot.
inline void move_vertically(int32_t delta) {
    hero_map_y += delta;
    hero_view_y += delta;
    slot_y[0] += delta;
}
