// The playfield map: one byte per cell of 4 x 4 pixels, rows of pf_map_width
// cells one after the other. old_get_sprite_block reads a cell,
// get_sprite_block classifies one into a block_info record, and the writers
// put a row or a column of cells into the map (saving what they cover) and
// the restorers put the saved cells back.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The 32-byte block_info record: four flag longs, then flag bytes; byte +31
// is never written.
namespace block_info {
inline constexpr uint32_t slide_left = 0;    // long: cell 37
inline constexpr uint32_t slide_right = 4;   // long: cell 86
inline constexpr uint32_t ladder = 8;        // long: cell 48
inline constexpr uint32_t climbable = 12;    // long: cell 25
inline constexpr uint32_t step = 16;
inline constexpr uint32_t wall = 17;
inline constexpr uint32_t ground_14 = 18;
inline constexpr uint32_t ground_31 = 19;
inline constexpr uint32_t ground_8 = 20;
inline constexpr uint32_t ground_5 = 21;
inline constexpr uint32_t marker = 22;
inline constexpr uint32_t hazard = 23;
inline constexpr uint32_t free = 24;
inline constexpr uint32_t cell_74 = 25;
inline constexpr uint32_t ground = 26;
inline constexpr uint32_t cell_53 = 27;
inline constexpr uint32_t cell_93 = 28;
inline constexpr uint32_t cell_20 = 29;
inline constexpr uint32_t exit_zone = 30;
inline constexpr uint32_t written = 31;      // bytes +0 to +30
inline constexpr uint32_t size = 32;
}  // namespace block_info
