// draw_edge(piece, x, y, buffer): subscreen_icons[piece] at (x, y).
// draw_border(buffer): the list's background, the random sides (two
// randomize steps per row, 32 in all), top and bottom edges, corners, boxes.
#include "game/items/subscreen_border.h"

#include "game/lib/globals.h"

// Paints the item list's panel and the four boxes into one buffer, from the background up, so that
// later pieces lie over earlier ones. draw_border uses D7 in turn as line, row, column and box
// index, and passes piece numbers and positions to draw_edge, which fetches the picture's address
// and hands it to draw_rle_icon. load_menu_icons must have filled subscreen_icons before either
// routine runs.
ROUTINE(draw_edge)
    COUNT(7);
    push_args({arg(4), arg(2), arg(3), read32(subscreen_icons.element_address(arg(1) & 0xFFFFu))});
    CALL(draw_rle_icon);
    COUNT(2);
    A7 += 16;
    RTS();
END_ROUTINE(draw_edge)

// D7: the line or column, D6: text_buffer while the background is drawn,
// D5: the piece; the buffer is saved_arg 1.
ROUTINE(draw_border)
    COUNT(5);
    save_registers(reg_d5 | reg_d6 | reg_d7);
    // draw_line draws into the global text_buffer, so it is redirected for the background only and
    // put back before the edges, which take the buffer as an argument.
    D6 = text_buffer;
    text_buffer = saved_arg(reg_d5 | reg_d6 | reg_d7, 1);
    D7 = border_top;
  LOOP(ground);
    COUNT(3);
    push_args({27, D7, border_right_piece, D7, list_ground});
    CALL(draw_line);
    COUNT(4);
    A7 += 20;
    D7 += 1;
    if (int32_t(D7) <= int32_t(border_bottom)) AGAIN(ground);
    COUNT(2);
    text_buffer = D6;
    D7 = 40;
  LOOP(sides);
    COUNT(1);
    CALL(randomize);
    COUNT(2);
    D1 = 32;
    CALL(lib_smod32);
    COUNT(2);
    // Remainders 8 to 31 skip the table and take the common piece.
    if (int32_t(D0) > 7) goto left_common;
    COUNT(3);
    // The signed word is added to left_edge_base and the sum must be the address of a LABEL below;
    // a word of 0x12 would give 0x11a792, piece 6.
    JUMP(left_edge_base + read16_signed(left_edge_table_at + 2 * D0));
  LABEL(left_6, left_piece_6_at);
    COUNT(2);
    D5 = 6;
    goto left_draw;
  LABEL(left_8, left_piece_8_at);
    COUNT(2);
    D5 = 8;
    goto left_draw;
  LABEL(left_9, left_piece_9_at);
    COUNT(2);
    D5 = 9;
    goto left_draw;
  LABEL(left_7, left_piece_7_at);
  left_common:
    COUNT(1);
    D5 = 7;
  left_draw:
    COUNT(2);
    push_args({D5, border_left, D7, saved_arg(reg_d5 | reg_d6 | reg_d7, 1)});
    CALL(draw_edge);
    COUNT(2);
    A7 += 16;
    CALL(randomize);
    COUNT(2);
    D1 = 32;
    CALL(lib_smod32);
    COUNT(2);
    if (int32_t(D0) > 7) goto right_common;
    COUNT(3);
    JUMP(right_edge_base + read16_signed(right_edge_table_at + 2 * D0));
  LABEL(right_10, right_piece_10_at);
    COUNT(2);
    D5 = 10;
    goto right_draw;
  LABEL(right_12, right_piece_12_at);
    COUNT(2);
    D5 = 12;
    goto right_draw;
  LABEL(right_13, right_piece_13_at);
    COUNT(2);
    D5 = 13;
    goto right_draw;
  LABEL(right_11, right_piece_11_at);
  right_common:
    COUNT(1);
    D5 = 11;
  right_draw:
    COUNT(2);
    push_args({D5, border_right_piece, D7, saved_arg(reg_d5 | reg_d6 | reg_d7, 1)});
    CALL(draw_edge);
    COUNT(4);
    A7 += 16;
    D7 += 12;
    // Rows run from 40 to 220 in steps of 12, 16 on each side.
    if (int32_t(D7) <= int32_t(border_bottom)) AGAIN(sides);
    COUNT(1);
    D7 = 32;
  LOOP(edges);
    COUNT(2);
    push_args({1, D7, border_top, saved_arg(reg_d5 | reg_d6 | reg_d7, 1)});
    CALL(draw_edge);
    COUNT(3);
    A7 += 16;
    push_args({4, D7, border_bottom, saved_arg(reg_d5 | reg_d6 | reg_d7, 1)});
    CALL(draw_edge);
    COUNT(4);
    A7 += 16;
    D7 += 8;
    // Columns run from 32 to 128, 13 pieces along each edge.
    if (int32_t(D7) < int32_t(border_right)) AGAIN(edges);
    COUNT(2);
    push_args({0, 12, border_top, saved_arg(reg_d5 | reg_d6 | reg_d7, 1)});
    CALL(draw_edge);
    COUNT(2);
    // rewrite_args replaces the first three arguments and leaves the buffer in the fourth slot, so
    // the five calls share one 16-byte release after the last.
    rewrite_args({1, border_right_piece, border_top});
    CALL(draw_edge);
    COUNT(2);
    rewrite_args({2, border_right, border_top});
    CALL(draw_edge);
    COUNT(2);
    rewrite_args({3, border_left, border_bottom});
    CALL(draw_edge);
    COUNT(2);
    rewrite_args({5, border_right_piece, border_bottom});
    CALL(draw_edge);
    COUNT(2);
    A7 += 16;
    D7 = 0;
  LOOP(boxes);
    COUNT(8);
    push_args({saved_arg(reg_d5 | reg_d6 | reg_d7, 1), subscreen_boxes[D7].left, subscreen_boxes[D7].top,
               subscreen_boxes[D7].right, subscreen_boxes[D7].bottom, subscreen_boxes[D7].fill,
               subscreen_boxes[D7].outline});
    CALL(draw_outlined_box);
    COUNT(3);
    A7 += 28;
    D7 += 1;
    // The bound 4 must match the length of subscreen_boxes.
    if (D7 < 4) AGAIN(boxes);
    COUNT(2);
    restore_registers(reg_d5 | reg_d6 | reg_d7);
    RTS();
END_ROUTINE(draw_border)
