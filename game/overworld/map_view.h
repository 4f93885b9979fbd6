// The world map's view: 704-byte map rows shown on plane B through one
// display-start instruction per screen line, the scroll offset and cursor
// position with their saved copies, and the two page LCTs used in turn.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t map_row_bytes = 704;
inline constexpr uint32_t map_rows = 440;
inline constexpr uint32_t map_screen_lines = 240;
inline constexpr int32_t map_scroll_x_limit = 320;
inline constexpr int32_t map_scroll_y_limit = 200;
inline constexpr int32_t map_centre_x = 192;
inline constexpr int32_t map_centre_y = 120;
// The bytes of move_map's frame that hold the line table.
inline constexpr uint32_t map_line_table_bytes = 4 * map_screen_lines;
