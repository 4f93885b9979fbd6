// The scrolled background: the playfield line table, its 240-line window in
// plane B's page LCTs, the edge test that turns the hero's motion into scroll
// steps of one unit (4 pixels or 4 lines), and the rebuilds of the line
// starts of both planes' page LCTs.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t window_lines = 240;
// The line table has room for three screens of lines.
inline constexpr uint32_t pf_line_table_entries = 720;
inline constexpr uint32_t sprite_page_stride = 416;
inline constexpr uint32_t sprite_page_margin = 32;
