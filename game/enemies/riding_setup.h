// Riding platforms (movement type 6) and standing objects (type 7) write
// cells into the playfield map and keep what they covered in per-slot save
// records of 18 bytes: riding_paths (type 6: the deck, 6 cells of row y - 1
// from x - 2; type 7: column x - 2, rows y - 13 to y; type 8: 18 cells of
// row y - 1 from x - 9) and riding_paths_b (type 7: column x + 2).
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t riding_record_size = 18;

namespace type_6_definition {
inline constexpr uint32_t direction = 14;    // byte
inline constexpr uint32_t macro = 15;        // byte: move_macro number, 0 = switched off
inline constexpr uint32_t wait = 48;         // word: the wait at a track end
}  // namespace type_6_definition

namespace type_6_info {
inline constexpr uint32_t wait_reload = 34;  // word
inline constexpr uint32_t wait = 36;         // word
inline constexpr uint32_t moving = 38;       // byte
}  // namespace type_6_info

// Types 7 and 8.
namespace standing_definition {
inline constexpr uint32_t macro = 14;        // byte: move_macro number, 0 = switched off
inline constexpr uint32_t rewritten = 15;    // byte: set to 2
}  // namespace standing_definition

namespace standing_info {
inline constexpr uint32_t macro = 34;        // byte
inline constexpr uint32_t rewritten = 38;    // byte: 2
}  // namespace standing_info

// The cells written and where.
inline constexpr uint8_t deck_cell = 3;
inline constexpr uint32_t deck_left = 2;     // columns x - 2 to x + 3
inline constexpr uint32_t deck_rise = 1;     // row y - 1
inline constexpr uint32_t deck_width = 6;
inline constexpr uint8_t left_wall_cell = 37;
inline constexpr uint8_t right_wall_cell = 86;
inline constexpr int32_t wall_offset = 2;    // columns x - 2 and x + 2
inline constexpr int32_t wall_top = 13;      // rows y - 13 to y
inline constexpr uint32_t wall_height = 14;
inline constexpr int32_t marker_row_left = 9;    // type 8: 18 cells of row y - 1 from x - 9
inline constexpr uint32_t marker_row_width = 18;
