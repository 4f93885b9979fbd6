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

// The whole line table from pf_scroll_x: entry i the display start of image
// line i (A0 the entry, A1 the line start, D0 the line, D1 the lines to
// build: pf_height, at most the table's 720). The block before it counts the
// set-up, the block after it the test that ends the loop. (For a routine
// that includes game/lib/globals.h and game/core/display_setup.h.)
#define BUILD_LINE_TABLE()                                                \
    A0 = pf_line_table;                                                   \
    A1 = display_start(plane_B_buf0) + uint32_t(int32_t(pf_scroll_x));    \
    D0 = 0;                                                               \
    D1 = pf_height;                                                       \
    if (D1 > pf_line_table_entries) {                                     \
        COUNT(1);                                                         \
        D1 = pf_line_table_entries;                                       \
    }                                                                     \
  LOOP(lines);                                                            \
    COUNT(2);                                                             \
    if (D0 >= D1) goto built;                                             \
    COUNT(5);                                                             \
    write32(A0, A1);                                                      \
    A0 += 4;                                                              \
    A1 += pf_stride;                                                      \
    D0 += 1;                                                              \
    AGAIN(lines);                                                         \
  built:
