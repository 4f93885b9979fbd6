// Scrolling is done with line starts only: a horizontal step adds 4 to the
// 240 entries of the window, a vertical step moves the window's first entry
// (pf_scroll_y) by 4 lines, and update_pf_lct copies the window into the page
// LCT of plane B not shown and chains the head to it.
#include "game/playfield/scrolling.h"

#include "game/core/display_setup.h"
#include "game/lib/globals.h"

namespace {

constexpr uint32_t unit = 4;

// ADD and SUB of a signed long global: wrapping, as the guest's.
template <typename Global>
void add_long(const Global& global, uint32_t delta) {
    global = int32_t(uint32_t(int32_t(global)) + delta);
}

// |a - b| of two longs, as SUB.L and NEG.L leave it.
uint32_t distance(int32_t a, int32_t b) {
    uint32_t d = uint32_t(a) - uint32_t(b);
    return int32_t(d) < 0 ? 0u - d : d;
}

// The address of line-table entry pf_scroll_y: the window's first line.
uint32_t window_start() { return pf_line_table + 4u * uint32_t(int32_t(pf_scroll_y)); }

}  // namespace

// The window into lct_B0 when pf_lct_page is 1, else into lct_B1 (kept in
// D7), the head chained to it and pf_lct_page flipped.
ROUTINE(update_pf_lct)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d7);
    if (pf_lct_page == 1) {
        COUNT(2);
        D7 = lct_B0;
    } else {
        COUNT(1);
        D7 = lct_B1;
    }
    COUNT(12);
    push_args({video_path, D7, 0, 0, window_lines, 1, window_start()});
    CALL(dc_write_lct);
    COUNT(8);
    A7 += 28;
    push_args({video_path, lct_B_head, 2, D7, 0});
    CALL(dc_llnk);
    COUNT(7);
    A7 += 20;
    pf_lct_page = 1u - uint32_t(pf_lct_page);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(update_pf_lct)

// Two passes, vertical first, each of one test per unit the hero moved along
// the axis this frame (D6 the units left; D7 = 1 once a pass scrolled or
// pushed the hero). A scroll step moves the hero's view and slot position one
// unit against the scroll; a push moves his map position with them. D0 = D7.
ROUTINE(check_screen_edges)
    COUNT(9);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    D7 = 0;
    D6 = distance(hero_prev_view_y, hero_view_y);
  LOOP(vertical);
    COUNT(2);
    if (int32_t(D6) <= 0) goto horizontal;
    COUNT(2);
    if (hero_view_y <= 45) goto not_down;
    COUNT(4);
    if (pf_scroll_y >= int32_t(uint32_t(int32_t(pf_scroll_y_max)) - 3)) goto not_down;
    COUNT(3);
    add_long(hero_view_y, uint32_t(-1));
    add_long(slot_y[0], uint32_t(-1));
    CALL(inc_pf_y);
    COUNT(2);
    D7 = 1;
    goto next_vertical;
  not_down:
    COUNT(2);
    if (hero_view_y <= 59) goto not_pushed_up;
    COUNT(5);
    add_long(hero_map_y, uint32_t(-1));
    add_long(hero_view_y, uint32_t(-1));
    add_long(slot_y[0], uint32_t(-1));
    D7 = 1;
    goto next_vertical;
  not_pushed_up:
    COUNT(2);
    if (hero_view_y >= 22) goto not_up;
    COUNT(2);
    if (pf_scroll_y <= 3) goto not_up;
    COUNT(3);
    add_long(hero_view_y, 1);
    add_long(slot_y[0], 1);
    CALL(dec_pf_y);
    COUNT(2);
    D7 = 1;
    goto next_vertical;
  not_up:
    COUNT(2);
    if (hero_view_y >= 14) goto next_vertical;
    COUNT(12);
    {
        uint32_t dx = uint32_t(int32_t(hero_prev_view_x)) - uint32_t(int32_t(hero_view_x));
        add_long(hero_map_x, dx);
        add_long(hero_view_x, dx);
        add_long(slot_x[0], dx);
        uint32_t dy = uint32_t(int32_t(hero_prev_view_y)) - uint32_t(int32_t(hero_view_y));
        add_long(hero_map_y, dy);
        add_long(hero_view_y, dy);
        add_long(slot_y[0], dy);
    }
  next_vertical:
    COUNT(2);
    D6 -= 1;
    AGAIN(vertical);

  horizontal:
    COUNT(4);
    D6 = distance(hero_prev_view_x, hero_view_x);
  LOOP(across);
    COUNT(2);
    if (int32_t(D6) <= 0) goto done;
    COUNT(2);
    if (hero_view_x <= 52) goto not_right;
    COUNT(4);
    if (pf_scroll_x >= int32_t(uint32_t(int32_t(pf_scroll_x_max)) - 3)) goto not_right;
    COUNT(3);
    add_long(hero_view_x, uint32_t(-1));
    add_long(slot_x[0], uint32_t(-1));
    CALL(inc_pf_x);
    COUNT(2);
    D7 = 1;
    goto next_across;
  not_right:
    COUNT(4);
    if (int32_t(uint32_t(int32_t(hero_view_x)) + 9) <= 103) goto not_pushed_left;
    COUNT(5);
    add_long(hero_map_x, uint32_t(-1));
    add_long(hero_view_x, uint32_t(-1));
    add_long(slot_x[0], uint32_t(-1));
    D7 = 1;
    goto next_across;
  not_pushed_left:
    COUNT(2);
    if (hero_view_x >= 44) goto not_left;
    COUNT(2);
    if (pf_scroll_x <= 3) goto not_left;
    COUNT(3);
    add_long(hero_view_x, 1);
    add_long(slot_x[0], 1);
    CALL(dec_pf_x);
    COUNT(2);
    D7 = 1;
    goto next_across;
  not_left:
    COUNT(4);
    if (int32_t(uint32_t(int32_t(hero_view_x)) - 9) >= -8) goto next_across;
    COUNT(5);
    add_long(hero_map_x, 1);
    add_long(hero_view_x, 1);
    add_long(slot_x[0], 1);
    D7 = 1;
  next_across:
    COUNT(2);
    D6 -= 1;
    AGAIN(across);

  done:
    COUNT(4);
    D0 = D7;
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(check_screen_edges)

// The horizontal steps change the window's 240 entries (A0 the entry, D0 the
// DBRA counter); the vertical steps only move the window.
ROUTINE(inc_pf_x)
    COUNT(4);
    add_long(pf_scroll_x, unit);
    add_long(pf_x, 1);
    A0 = pf_line_table;
    D0 = window_lines - 1;
  LOOP(entries);
    COUNT(2);
    write32(A0, read32(A0) + unit);
    A0 += 4;
    if (dbra(D0)) AGAIN(entries);
    COUNT(1);
    RTS();
END_ROUTINE(inc_pf_x)

ROUTINE(inc_pf_y)
    COUNT(3);
    add_long(pf_y, 1);
    add_long(pf_scroll_y, unit);
    RTS();
END_ROUTINE(inc_pf_y)

ROUTINE(dec_pf_x)
    COUNT(4);
    add_long(pf_x, uint32_t(-1));
    add_long(pf_scroll_x, 0u - unit);
    A0 = pf_line_table;
    D0 = window_lines - 1;
  LOOP(entries);
    COUNT(2);
    write32(A0, read32(A0) - unit);
    A0 += 4;
    if (dbra(D0)) AGAIN(entries);
    COUNT(1);
    RTS();
END_ROUTINE(dec_pf_x)

ROUTINE(dec_pf_y)
    COUNT(3);
    add_long(pf_y, uint32_t(-1));
    add_long(pf_scroll_y, 0u - unit);
    RTS();
END_ROUTINE(dec_pf_y)

// Plane A's page LCTs get a display start per line again: page 0's lines
// from plane_A_buf0 + 32, page 1's from plane_A_buf1, 416 bytes apart, built
// in plane_A_line_table (A0 the entry, D1 the line start, D0 the DBRA
// counter) and written into lct_A0, then lct_A1.
ROUTINE(reinit_lct_A)
    COUNT(5);
    link_a6(0);
    A0 = plane_A_line_table;
    D1 = display_start(plane_A_buf0 + sprite_page_margin);
    D0 = window_lines - 1;
  LOOP(page0);
    COUNT(3);
    write32(A0, D1);
    A0 += 4;
    D1 += sprite_page_stride;
    if (dbra(D0)) AGAIN(page0);
    COUNT(9);
    push_args({video_path, lct_A0, 0, 0, window_lines, 1, plane_A_line_table});
    CALL(dc_write_lct);
    COUNT(6);
    A7 += 28;
    A0 = plane_A_line_table;
    D1 = display_start(plane_A_buf1);
    D0 = window_lines - 1;
  LOOP(page1);
    COUNT(3);
    write32(A0, D1);
    A0 += 4;
    D1 += sprite_page_stride;
    if (dbra(D0)) AGAIN(page1);
    COUNT(9);
    push_args({video_path, lct_A1, 0, 0, window_lines, 1, plane_A_line_table});
    CALL(dc_write_lct);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(reinit_lct_A)

// The whole line table from pf_scroll_x, then the window from entry
// pf_scroll_y into both plane-B page LCTs. pf_lct_page and the head's chain
// stay as they are.
ROUTINE(reinit_lct_B)
    COUNT(9);
    link_a6(0);
    BUILD_LINE_TABLE();
    COUNT(12);
    push_args({video_path, lct_B0, 0, 0, window_lines, 1, window_start()});
    CALL(dc_write_lct);
    COUNT(12);
    A7 += 28;
    push_args({video_path, lct_B1, 0, 0, window_lines, 1, window_start()});
    CALL(dc_write_lct);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(reinit_lct_B)
