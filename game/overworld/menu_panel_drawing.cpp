// The menu panel's drawing into plane A's first buffer: the frame of edge
// pieces with random sides and the panel title (mmenu_initial_draw), a
// page's title and options (mmenu_redraw), and one option in a colour
// (mmenu_highlight_option). Titles are centred on column 192; the option
// column on it by the widest option text. Halves are signed quotients.
#include "game/overworld/main_menu.h"

#include "game/lib/globals.h"

namespace {

// text(k): the start text as the first option of page 0 while no game runs,
// else the page's own entry.
uint32_t option_text(uint32_t k) {
    if (game_started == 0 && mmenu_page == 0 && k == 0) return mmenu_start_text;
    return mmenu_option_texts[6 * uint32_t(mmenu_page) + k];
}

// The colour of option k: highlighted, an unusable slot of the restore or
// save page, or plain.
uint32_t option_colour(uint32_t k) {
    if (k == mmenu_option) return mmenu_highlight_color;
    if (mmenu_page == mmenu_restore_page && k < 3 && slot_empty[k] != 0) return mmenu_unavailable_color;
    if (mmenu_page == mmenu_save_page && k < 3 && slot_can_save[k] == 0) return mmenu_unavailable_color;
    return mmenu_text_color;
}

// The restore and save pages start on the first slot from mmenu_option on
// that they can use: at most option_count - 1 steps (formed in 8 bits).
void skip_unusable_slots() {
    const uint8_t steps = uint8_t(mmenu_option_count - 1);
    for (uint8_t step = 0; step < steps; step++) {
        COUNT(5);
        const uint32_t o = mmenu_option;
        if (mmenu_page == mmenu_save_page && slot_can_save[o] != 0) return;
        if (mmenu_page == mmenu_restore_page && slot_empty[o] == 0) return;
        COUNT(3);
        mmenu_option += 1;
        mmenu_shown_option += 1;
    }
}

}  // namespace

// D0 = the half width of a text: font_string_width, then lib_sdiv32 by 2.
#define HALF_WIDTH(text)          \
    COUNT(1);                     \
    push_args({(text)});          \
    CALL(font_string_width);      \
    COUNT(2);                     \
    A7 += 4;                      \
    D1 = 2;                       \
    CALL(lib_sdiv32)

// The frame: 16 rows of side pieces (D7 the row, D6 the piece), left then
// right, each chosen by a random remainder mod 32; then the top and bottom
// edges (D7 the column), the corners, the panel title and its underline (D5
// the old text_buffer, D4 the left end).
ROUTINE(mmenu_initial_draw)
    COUNT(3);
    save_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7);
    D7 = frame_top + frame_side_step;
  LOOP(side_row);
    CALL(randomize);
    COUNT(1);
    D1 = 32;
    CALL(lib_smod32);
    COUNT(2);
    if (D0 > 5) goto left_common;
    COUNT(4);
    JUMP(mmenu_left_variants_base + read16_signed(mmenu_left_variants_at + 2 * D0));
  LABEL(left_piece_6, mmenu_left_piece_6_at);
    COUNT(2);
    D6 = 6;
    goto left_draw;
  LABEL(left_piece_8, mmenu_left_piece_8_at);
    COUNT(2);
    D6 = 8;
    goto left_draw;
  LABEL(left_piece_9, mmenu_left_piece_9_at);
    COUNT(2);
    D6 = 9;
    goto left_draw;
  LABEL(left_common, mmenu_left_common_at);
    COUNT(1);
    D6 = 7;
  left_draw:
    COUNT(1);
    push_args({D6, frame_left, D7, plane_A_buf0});
    CALL(draw_edge);
    COUNT(1);
    A7 += 16;
    CALL(randomize);
    COUNT(1);
    D1 = 32;
    CALL(lib_smod32);
    COUNT(2);
    if (D0 > 5) goto right_common;
    COUNT(4);
    JUMP(mmenu_right_variants_base + read16_signed(mmenu_right_variants_at + 2 * D0));
  LABEL(right_piece_10, mmenu_right_piece_10_at);
    COUNT(2);
    D6 = 10;
    goto right_draw;
  LABEL(right_piece_12, mmenu_right_piece_12_at);
    COUNT(2);
    D6 = 12;
    goto right_draw;
  LABEL(right_piece_13, mmenu_right_piece_13_at);
    COUNT(2);
    D6 = 13;
    goto right_draw;
  LABEL(right_common, mmenu_right_common_at);
    COUNT(1);
    D6 = 11;
  right_draw:
    COUNT(1);
    push_args({D6, frame_right_limit - 8, D7, plane_A_buf0});
    CALL(draw_edge);
    COUNT(4);
    A7 += 16;
    D7 += frame_side_step;
    if (D7 <= frame_bottom) AGAIN(side_row);

    COUNT(1);
    D7 = frame_left + frame_edge_step;
  LOOP(edge_column);
    COUNT(1);
    push_args({1, D7, frame_top, plane_A_buf0});
    CALL(draw_edge);
    COUNT(2);
    A7 += 16;
    push_args({4, D7, frame_bottom, plane_A_buf0});
    CALL(draw_edge);
    COUNT(4);
    A7 += 16;
    D7 += frame_edge_step;
    if (D7 < frame_right_limit) AGAIN(edge_column);

    COUNT(1);
    push_args({0, 38, frame_top, plane_A_buf0});
    CALL(draw_edge);
    COUNT(2);
    A7 += 16;
    push_args({1, frame_right_limit - 8, frame_top, plane_A_buf0});
    CALL(draw_edge);
    COUNT(2);
    A7 += 16;
    push_args({2, frame_right_limit, frame_top, plane_A_buf0});
    CALL(draw_edge);
    COUNT(2);
    A7 += 16;
    push_args({3, frame_left, frame_bottom, plane_A_buf0});
    CALL(draw_edge);
    COUNT(2);
    A7 += 16;
    push_args({5, frame_right_limit - 8, frame_bottom, plane_A_buf0});
    CALL(draw_edge);
    COUNT(1);
    A7 += 16;

    HALF_WIDTH(mmenu_title);
    COUNT(2);
    push_args({uint32_t(mmenu_centre_x) - D0, uint32_t(mmenu_title_y), mmenu_title, plane_A_buf0,
               uint32_t(mmenu_title_color)});
    CALL(color_font_draw);
    COUNT(3);
    A7 += 20;
    D5 = text_buffer;
    text_buffer = plane_A_buf0;
    // Each end of each underline line is measured anew.
    HALF_WIDTH(mmenu_title);
    COUNT(1);
    D4 = uint32_t(mmenu_centre_x) - D0;
    HALF_WIDTH(mmenu_title);
    COUNT(2);
    push_args({D4, font_height + 24, uint32_t(mmenu_centre_x) + D0, font_height + 24, mmenu_underline_colour});
    CALL(draw_line);
    COUNT(1);
    A7 += 20;
    HALF_WIDTH(mmenu_title);
    COUNT(1);
    D4 = uint32_t(mmenu_centre_x) - D0;
    HALF_WIDTH(mmenu_title);
    COUNT(2);
    push_args({D4, font_height + 23, uint32_t(mmenu_centre_x) + D0, font_height + 23, mmenu_underline_colour});
    CALL(draw_line);
    COUNT(4);
    A7 += 20;
    text_buffer = D5;
    restore_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7);
    RTS();
END_ROUTINE(mmenu_initial_draw)

// The page title and underline (D4 the half width, D5 the old text_buffer),
// the widest option text (D5 = W, D6 = k), the starting slot of the restore
// and save pages, then the options (D4 the column, D6 = k).
ROUTINE(mmenu_redraw)
    COUNT(2);
    save_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7);
    D7 = mmenu_page_titles[mmenu_page];
    HALF_WIDTH(D7);
    COUNT(3);
    D4 = D0;
    push_args({uint32_t(mmenu_centre_x) - D4, font_height + 25, D7, plane_A_buf0, uint32_t(mmenu_page_title_color)});
    CALL(color_font_draw);
    COUNT(4);
    A7 += 20;
    D5 = text_buffer;
    text_buffer = plane_A_buf0;
    push_args({uint32_t(mmenu_centre_x) - D4, 2 * font_height + 21, uint32_t(mmenu_centre_x) + D4,
               2 * font_height + 21, mmenu_underline_colour});
    CALL(draw_line);
    COUNT(2);
    A7 += 20;
    push_args({uint32_t(mmenu_centre_x) - D4, 2 * font_height + 22, uint32_t(mmenu_centre_x) + D4,
               2 * font_height + 22, mmenu_underline_colour});
    CALL(draw_line);
    COUNT(5);
    A7 += 20;
    text_buffer = D5;
    D5 = 0;
    D6 = 0;
    if (game_started != 0 || mmenu_page != 0) goto widths;
    COUNT(1);
    push_args({mmenu_start_text});
    CALL(font_string_width);
    COUNT(3);
    A7 += 4;
    D5 = D0;
    D6 = 1;
  LOOP(widths);
    COUNT(2);
    if (D6 >= mmenu_option_count) goto widths_done;
    COUNT(1);
    push_args({option_text(D6)});
    CALL(font_string_width);
    COUNT(3);
    A7 += 4;
    if (int32_t(D0) > int32_t(D5)) D5 = D0;
    D6 += 1;
    AGAIN(widths);
  widths_done:
    COUNT(3);
    if (mmenu_page == mmenu_restore_page || mmenu_page == mmenu_save_page) skip_unusable_slots();
    COUNT(2);
    D0 = D5;
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(2);
    D4 = uint32_t(mmenu_centre_x) - D0;
    D6 = 0;
  LOOP(options);
    COUNT(2);
    if (D6 >= mmenu_option_count) goto drawn;
    COUNT(3);
    D0 = D6;
    D1 = font_height - 6;
    CALL(lib_mul32);
    COUNT(4);
    D0 += 2 * font_height + 27;
    push_args({D4, D0, option_text(D6), plane_A_buf0, option_colour(D6)});
    CALL(color_font_draw);
    COUNT(3);
    A7 += 20;
    D6 += 1;
    AGAIN(options);
  drawn:
    COUNT(3);
    mmenu_option_x = uint8_t(D4);
    restore_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7);
    RTS();
END_ROUTINE(mmenu_redraw)

// mmenu_highlight_option(option, colour): text(option) redrawn over itself
// in the colour's low byte.
ROUTINE(mmenu_highlight_option)
    COUNT(3);
    D0 = arg(1);
    D1 = font_height - 6;
    CALL(lib_mul32);
    COUNT(7);
    D0 += 2 * font_height + 27;
    push_args({uint32_t(mmenu_option_x), D0, option_text(arg(1)), plane_A_buf0, arg(2) & 0xFF});
    CALL(color_font_draw);
    COUNT(2);
    A7 += 20;
    RTS();
END_ROUTINE(mmenu_highlight_option)
