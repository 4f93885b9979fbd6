// highlight_item saves the cell, frames it with the icon on it, draws the
// icon beside the grid and the name; unhighlight_item clears name and icon
// and puts the cell back. h below is font_height; (h + 1) / 2 goes through
// lib_sdiv32 each time. An item without a picture or a name (a number from
// a saved game, say) leaves those undrawn.
#include "game/items/subscreen_icons.h"

#include "game/items/subscreen.h"
#include "game/lib/globals.h"

namespace {

// Cell geometry of list index i (signed): left column for i < 5.
uint32_t cell_left(uint32_t i) { return int32_t(i) < 5 ? cell_left_column_x : cell_right_column_x; }
// Entries 5 to 9 start again at the top row: index 7 gives r = 2 and y = 46 + 2 * 29 = 104.
uint32_t cell_top(uint32_t i) {
    const int32_t r = int32_t(i) < 5 ? int32_t(i) : int32_t(i) - 5;
    return uint32_t(int32_t(cell_top_y) + int32_t(cell_size) * r);
}
// The item of list index i, sign-extended.
uint32_t item_of(uint32_t i) { return sign_extend8(tool_list[i]); }
// The item number indexes item_icons directly, so both callers test subscreen_icon_exists first.
uint32_t icon_of(uint32_t i) { return item_icons[item_of(i)]; }
uint32_t name_line(uint32_t i, uint32_t line) { return read32(got_texts.element_address(8 * item_of(i) + 4 * line)); }

}  // namespace

// The save area holds one cell and no note of which one it was. A highlight therefore has to be
// undone by unhighlight_item with the same index before another cell is highlighted, or the first
// cell's background is lost.
ROUTINE(highlight_item)
    COUNT(6);
    save_registers(reg_d7);
    D7 = sign_extend8(saved_arg(reg_d7, 1));
    // The third argument 1 copies from the subscreen to the save area. This has to come before the
    // drawing below, which paints over the same cell.
    push_args({D7, saved_arg(reg_d7, 2), 1});
    CALL(icon_to_from_save_buffer);
    COUNT(4);
    A7 += 12;
    // One pushed pair (index, subscreen) serves all three drawing calls; it is dropped only after
    // the last of them.
    push_args({D7, saved_arg(reg_d7, 2)});
    CALL(draw_highlighted_icon);
    COUNT(1);
    CALL(draw_selected_icon);
    COUNT(1);
    CALL(draw_item_name);
    COUNT(3);
    A7 += 8;
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(highlight_item)

ROUTINE(unhighlight_item)
    COUNT(6);
    save_registers(reg_d7);
    D7 = sign_extend8(saved_arg(reg_d7, 1));
    // The name to erase is looked up again through tool_list, so the entry must still hold the
    // item that was highlighted.
    push_args({D7, saved_arg(reg_d7, 2)});
    CALL(erase_item_name);
    COUNT(3);
    A7 += 8;
    // Only the subscreen is passed: the icon beside the grid has a fixed place, whatever the
    // index.
    push_args({saved_arg(reg_d7, 2)});
    CALL(erase_selected_icon);
    COUNT(3);
    A7 += 4;
    // The third argument 0 turns the copy round, which removes the frame and the icon in the cell
    // together.
    push_args({D7, saved_arg(reg_d7, 2), 0});
    CALL(icon_to_from_save_buffer);
    COUNT(3);
    A7 += 12;
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(unhighlight_item)

// A2: the cell's first byte in the buffer, A3: the save area, D6: rows left,
// D5: bytes left in the row.
ROUTINE(icon_to_from_save_buffer)
    COUNT(12);
    save_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3);
    D7 = sign_extend8(saved_arg(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3, 1));
    // One byte per pixel, 416 to a row. Index 6 has x 98 and y 75, so its cell starts at offset
    // 416 * 75 + 98 = 31298.
    A2 = saved_arg(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3, 2) + subscreen_row_bytes * cell_top(D7) +
         cell_left(D7);
    A3 = icon_save_buffer;
    D6 = cell_size;
  LOOP(rows);
    COUNT(2);
    D5 = cell_size;
  LOOP(bytes);
    COUNT(2);
    // The direction is tested for each byte. Both pointers advance the same way in either case, so
    // what one call saved the opposite call puts back in place.
    if (saved_arg(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3, 3) == 0) goto put_back;
    COUNT(1);
    write8(A3, read8(A2));
    goto next_byte;
  put_back:
    COUNT(1);
    write8(A2, read8(A3));
  next_byte:
    COUNT(4);
    A2 += 1;
    A3 += 1;
    if (count_down(D5)) AGAIN(bytes);
    COUNT(2);
    // Skips the 416 - 29 = 387 bytes up to the cell's next row. A3 gets no such step: the save
    // area is packed, 29 * 29 = 841 bytes.
    A2 += subscreen_row_bytes - cell_size;
    if (count_down(D6)) AGAIN(rows);
    COUNT(2);
    restore_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3);
    RTS();
END_ROUTINE(icon_to_from_save_buffer)

ROUTINE(draw_highlighted_icon)
    COUNT(12);
    save_registers(reg_d7);
    D7 = sign_extend8(saved_arg(reg_d7, 1));
    // The right and bottom edges are inclusive, hence the - 1: index 0 gives a box from (29, 46)
    // to (57, 74), exactly the area that was saved. A larger box would leave traces after
    // unhighlight_item.
    push_args({saved_arg(reg_d7, 2), cell_left(D7), cell_top(D7), cell_left(D7) + cell_size - 1,
               cell_top(D7) + cell_size - 1, subscreen_ground, highlight_frame});
    CALL(draw_outlined_box);
    COUNT(2);
    A7 += 28;
    // The box is already drawn here, so an entry without a picture still shows its highlight.
    if (!subscreen_icon_exists(item_of(D7))) goto done;
    COUNT(6);
    // The inset of 3 keeps the icon's left and top edges off the frame: index 0 puts it at (32,
    // 49).
    push_args({saved_arg(reg_d7, 2), cell_left(D7) + cell_icon_inset, cell_top(D7) + cell_icon_inset, icon_of(D7)});
    CALL(draw_rle_icon);
    COUNT(1);
    A7 += 16;
  done:
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(draw_highlighted_icon)

ROUTINE(draw_selected_icon)
    COUNT(4);
    save_registers(reg_d7);
    D7 = sign_extend8(saved_arg(reg_d7, 1));
    // Leaves before anything is drawn; the place beside the grid keeps what it had.
    if (!subscreen_icon_exists(item_of(D7))) goto done;
    COUNT(3);
    // Dividend in D0, divisor in D1, quotient back in D0. A font_height of 9 gives 10 / 2 = 5 and
    // the icon goes to y 33.
    D0 = font_height + 1;
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(6);
    push_args({saved_arg(reg_d7, 2), selected_icon_x, D0 + 28, icon_of(D7)});
    CALL(draw_rle_icon);
    COUNT(1);
    A7 += 16;
  done:
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(draw_selected_icon)

// D7: the row, D6: text_buffer as it was.
ROUTINE(erase_selected_icon)
    COUNT(7);
    save_registers(reg_d6 | reg_d7);
    // draw_line gets no buffer argument, so text_buffer is pointed at the subscreen while the
    // lines are drawn, and the old value waits in D6.
    D6 = text_buffer;
    text_buffer = saved_arg(reg_d6 | reg_d7, 1);
    D0 = font_height + 1;
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(2);
    // First row of the icon, the same y that draw_selected_icon computes; the two offsets of 28
    // must change together.
    D7 = D0 + 28;
  LOOP(rows);
    COUNT(3);
    // The limit is worked out afresh on each pass, so it need not survive the draw_line call; D7
    // does.
    D0 = font_height + 1;
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(3);
    // The last row is included: offsets 28 to 51 make 24 rows. With a font_height of 9 these are y
    // 33 to 56.
    if (int32_t(D7) > int32_t(D0 + 51)) goto done;
    COUNT(6);
    // Both ends have the same y, so each pass paints one horizontal line in the ground colour from
    // x 182 to x 205.
    push_args({selected_icon_x, D7, selected_icon_right, D7, subscreen_ground});
    CALL(draw_line);
    COUNT(3);
    A7 += 20;
    D7 += 1;
    AGAIN(rows);
  done:
    COUNT(3);
    // Gives later text drawing its own buffer back; the loop's only exit leads through here.
    text_buffer = D6;
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(erase_selected_icon)

// The name twins: one line at (212, (h + 1) / 2 + 24), or two at y 28 and
// h + 25. D7: the index.
#define ITEM_NAME(font_routine)                                                            \
    COUNT(4);                                                                              \
    save_registers(reg_d7);                                                                \
    D7 = sign_extend8(saved_arg(reg_d7, 1));                                               \
    if (!subscreen_name_exists(item_of(D7))) goto done;                                    \
    COUNT(2);                                                                              \
    if (read8(name_line(D7, 1)) != 0) goto two_lines;                                      \
    COUNT(3);                                                                              \
    D0 = font_height + 1;                                                                  \
    D1 = 2;                                                                                \
    CALL(lib_sdiv32);                                                                      \
    COUNT(5);                                                                              \
    push_args({item_name_x, D0 + 24, name_line(D7, 0), saved_arg(reg_d7, 2)});             \
    CALL(font_routine);                                                                    \
    COUNT(2);                                                                              \
    A7 += 16;                                                                              \
    goto done;                                                                             \
  two_lines:                                                                               \
    COUNT(5);                                                                              \
    push_args({item_name_x, 28, name_line(D7, 0), saved_arg(reg_d7, 2)});                  \
    CALL(font_routine);                                                                    \
    COUNT(6);                                                                              \
    A7 += 16;                                                                              \
    push_args({item_name_x, font_height + 25, name_line(D7, 1), saved_arg(reg_d7, 2)});    \
    CALL(font_routine);                                                                    \
    COUNT(1);                                                                              \
    A7 += 16;                                                                              \
  done:                                                                                    \
    COUNT(2);                                                                              \
    restore_registers(reg_d7);                                                             \
    RTS()

ROUTINE(draw_item_name)
    ITEM_NAME(font_draw);
END_ROUTINE(draw_item_name)

ROUTINE(erase_item_name)
    ITEM_NAME(font_erase);
END_ROUTINE(erase_item_name)
