// The highlight of one entry of the subscreen grid: the framed cell with the
// item's icon, the icon beside the grid and the item's name.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Cells of the grid: 29 by 29 pixels, columns at x 29 and 98, rows from y 46.
inline constexpr uint32_t cell_size = 29;
inline constexpr uint32_t cell_left_column_x = 29;
inline constexpr uint32_t cell_right_column_x = 98;
inline constexpr uint32_t cell_top_y = 46;
inline constexpr uint32_t cell_icon_inset = 3;
inline constexpr uint32_t column_entries = 5;
inline constexpr uint32_t subscreen_row_bytes = 416;

// Beside the grid.
inline constexpr uint32_t selected_icon_x = 182;
inline constexpr uint32_t selected_icon_right = 205;
inline constexpr uint32_t item_name_x = 212;

inline constexpr uint32_t subscreen_ground = 12;   // fill and erase colour
inline constexpr uint32_t highlight_frame = 24;
