// The whole subscreen drawn into its buffer: frame, listed tools with the
// counts of items 5 to 8, hearts, rubies and oil with their numbers, the
// permanent tools, sword and shield. load_menu_icons makes the menu icon
// block's pictures, font and save area usable. Numbers go through a
// four-byte text on the stack (LINK A6,#-4).
#include "game/items/subscreen.h"

#include "game/lib/globals.h"
#include "runtime/machine/log.h"

// Builds the subscreen picture in the buffer its caller passes, starting from a cleared buffer and
// the frame, then the listed tools, the status numbers, the permanent tools, the sword and the
// shield. load_menu_icons has to run first, since the drawing routines take their pictures from
// the item_icons and subscreen_icons addresses it stores. Item and icon numbers taken from the
// list or from arguments are checked against the icon set before a picture is fetched. This flag
// is shared by the picture and name checks, so a report from one also silences the other.
bool subscreen_icon_logged = false;

bool subscreen_icon_exists(uint32_t icon) {
    // The comparison is unsigned, so a sign-extended negative item such as 0xFFFFFFFF is refused
    // too.
    if (icon < subscreen_icon_count) return true;
    if (log_first_time(subscreen_icon_logged))
        log_message(1, "the subscreen has item or icon %d, which has no picture; it is not drawn", int32_t(icon));
    return false;
}

bool subscreen_name_exists(uint32_t item) {
    // Names reach further than pictures: items 24 and 25 pass here but fail subscreen_icon_exists.
    if (item < subscreen_named_items) return true;
    if (log_first_time(subscreen_icon_logged))
        log_message(1, "the subscreen has item %d, which has no name; it is not drawn", int32_t(item));
    return false;
}

namespace {

bool drawable_icon(uint32_t icon) { return subscreen_icon_exists(icon); }

// List entries are signed bytes, so 0xFF becomes 0xFFFFFFFF rather than 255.
uint32_t listed_item(uint32_t index) { return sign_extend8(tool_list[index]); }
uint32_t list_x(uint32_t index) { return int32_t(index) < 5 ? list_left_x : list_right_x; }
// Indexes 0 to 4 fill the left column and 5 to 9 the right. Index 7 is row 2 of the right column:
// x 101, y 49 + 29 * 2 = 107.
uint32_t list_y(uint32_t index) {
    const int32_t row = int32_t(index) < 5 ? int32_t(index) : int32_t(index) - 5;
    return uint32_t(int32_t(list_top_y) + int32_t(list_row) * row);
}
// The text lives in the LINK frame, so it is valid only between link_a6(-4) and unlink_a6 of the
// routine using it.
FRAME_LOCAL(count_text, -4, u32)   // a count's characters

}  // namespace

// A0: the set, D1: k.
ROUTINE(load_menu_icons)
    COUNT(4);
    // This and the icon tables hold addresses inside the caller's block, so the block must stay in
    // place for as long as they are used.
    icon_save_buffer = arg(1) + menu_save_area;
    A0 = arg(1) + menu_item_set;
    D1 = 0;
  LOOP(items);
    COUNT(5);
    // Offsets count from the end of the table: 12 + 24 entries * 4 bytes = 108, which is
    // icon_set_images.
    item_icons[D1] = A0 + icon_set_images + read32(A0 + icon_set_offsets + 4 * D1);
    D1 += 1;
    if (D1 < subscreen_icon_count) AGAIN(items);
    COUNT(2);
    A0 = arg(1) + menu_edge_set;
    D1 = 0;
  LOOP(edges);
    COUNT(5);
    subscreen_icons[D1] = A0 + icon_set_images + read32(A0 + icon_set_offsets + 4 * D1);
    D1 += 1;
    if (D1 < subscreen_icon_count) AGAIN(edges);
    COUNT(2);
    push_args({arg(1) + menu_font});
    CALL(load_font);
    COUNT(4);
    A7 += 4;
    // Both flags are raised last, once the tables are filled and load_font has returned.
    menu_icons_set = 1;
    menu_icons_loaded = 1;
    RTS();
END_ROUTINE(load_menu_icons)

// D7: the list index, then the buffer (saved_arg 1). The entries drawn stop at
// the ten of tool_list whatever tool_count says.
ROUTINE(draw_initial_subscreen)
    COUNT(3);
    save_registers(reg_d7);
    push_args({saved_arg(reg_d7, 1)});
    CALL(clear_buffer_416x240);
    COUNT(1);
    // The buffer pushed for the clearing call is still on the stack and serves as draw_border's
    // argument.
    CALL(draw_border);
    COUNT(2);
    A7 += 4;
    D7 = 0;
  LOOP(entries);
    COUNT(3);
    if (int32_t(D7) >= tool_count || D7 >= subscreen_list_entries) goto status;
    COUNT(3);
    // An item with none left leaves a gap in the grid, because positions follow the list index and
    // later entries do not move up.
    if (item_quantity[listed_item(D7)] == 0) goto next;
    COUNT(3);
    push_args({D7, saved_arg(reg_d7, 1)});
    CALL(draw_item);
    COUNT(4);
    A7 += 8;
    // The unsigned subtraction lets one comparison select items 5 to 8: item 4 wraps to 0xFFFFFFFF
    // and item 9 gives 4, both above 3.
    D0 = listed_item(D7) - 5;
    if (D0 > 3) goto next;
    COUNT(3);
    JUMP(item_count_base + read16_signed(item_count_table_at + 2 * D0));
  LABEL(count, item_count_at);
    COUNT(3);
    push_args({D7, saved_arg(reg_d7, 1)});
    CALL(draw_item_quantity);
    COUNT(1);
    A7 += 8;
  next:
    COUNT(2);
    D7 = sign_extend8(D7 + 1);
    AGAIN(entries);
  status:
    COUNT(6);
    // D7 stops being the index and holds the buffer for the rest of the routine.
    D7 = saved_arg(reg_d7, 1);
    push_args({D7, 21, 3, rubies});
    CALL(draw_an_item);
    COUNT(5);
    // All four arguments are replaced in place, so the three status calls share one release.
    rewrite_args({D7, 20, 2, uint32_t(life_hearts)});
    CALL(draw_an_item);
    COUNT(5);
    rewrite_args({D7, 19, 4, item_19});
    CALL(draw_an_item);
    COUNT(3);
    A7 += 16;
    // One pushed buffer serves the next three calls, so none of them may alter its argument slot.
    push_args({D7});
    CALL(draw_other_items);
    COUNT(1);
    CALL(draw_sword);
    COUNT(1);
    CALL(draw_shield);
    COUNT(3);
    A7 += 4;
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(draw_initial_subscreen)

ROUTINE(draw_item)
    COUNT(8);
    D0 = sign_extend8(arg(1));
    if (!drawable_icon(listed_item(D0))) goto done;
    COUNT(3);
    push_args({arg(2), list_x(D0), list_y(D0), item_icons[listed_item(D0)]});
    CALL(draw_rle_icon);
    COUNT(1);
    A7 += 16;
  done:
    COUNT(1);
    RTS();
END_ROUTINE(draw_item)

// D7: the index.
ROUTINE(draw_item_quantity)
    COUNT(5);
    link_a6(-4);
    save_registers(reg_d7);
    D7 = sign_extend8(frame_arg(1));
    // Counts are drawn for the left column only, which is why the index can serve directly as the
    // row below.
    if (int32_t(D7) >= 5) goto done;
    COUNT(2);
    if (!drawable_icon(listed_item(D7))) goto done;
    COUNT(4);
    push_args({count_text.address(), 3, item_quantity[listed_item(D7)]});
    CALL(my_sprintf);
    COUNT(4);
    A7 += 12;
    push_args({count_x, uint32_t(int32_t(count_top_y) + int32_t(list_row) * int32_t(D7)), count_text.address(), frame_arg(2)});
    CALL(font_draw);
    COUNT(1);
    A7 += 16;
  done:
    COUNT(3);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(draw_item_quantity)

// (buffer, icon, row, value).
ROUTINE(draw_an_item)
    COUNT(4);
    link_a6(-4);
    // A missing picture skips only the icon; the number is still drawn.
    if (!drawable_icon(frame_arg(2) & 0xFFFFu)) goto number;
    COUNT(4);
    // Row 3 puts the icon at y 42 + 23 * 3 = 111 and its number at y 107.
    push_args({frame_arg(1), status_icon_x, status_icon_top_y + status_row * frame_arg(3),
               item_icons[frame_arg(2) & 0xFFFFu]});
    CALL(draw_rle_icon);
    COUNT(1);
    A7 += 16;
  number:
    COUNT(4);
    push_args({count_text.address(), 3, frame_arg(4)});
    CALL(my_sprintf);
    COUNT(4);
    A7 += 12;
    push_args({status_text_x, status_text_top_y + status_row * frame_arg(3), count_text.address(), frame_arg(1)});
    CALL(font_draw);
    COUNT(3);
    A7 += 16;
    unlink_a6();
    RTS();
END_ROUTINE(draw_an_item)

// D7: k, D6: y; the buffer is saved_arg 1.
ROUTINE(draw_other_items)
    COUNT(3);
    save_registers(reg_d6 | reg_d7);
    // Items 13 to 15 form the upper row and 16 to 18 the lower; unowned ones leave their place
    // empty.
    D7 = 13;
  LOOP(tools);
    COUNT(2);
    if (item_quantity[D7] == 0) goto next;
    COUNT(3);
    if (D7 >= 16) goto second_row;
    COUNT(4);
    D6 = tools_top_y;
    D0 = (D7 - 13) * 23 * 13;
    goto place;
  second_row:
    COUNT(3);
    D6 = tools_second_y;
    D0 = (D7 - 16) * 23 * 13;
  place:
    COUNT(1);
    D1 = 6;
    // The spacing is 299 / 6 pixels, multiplied before dividing so the fraction is not lost at
    // each step: offsets 0, 49 and 99 give x 182, 231 and 281.
    CALL(lib_sdiv32);
    COUNT(4);
    push_args({saved_arg(reg_d6 | reg_d7, 1), tools_left_x + D0, D6, item_icons[D7]});
    CALL(draw_rle_icon);
    COUNT(1);
    A7 += 16;
  next:
    COUNT(2);
    D7 += 1;
    if (D7 <= 18) AGAIN(tools);
    COUNT(2);
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(draw_other_items)

ROUTINE(draw_sword)
    COUNT(2);
    // sword_upgrade1 is tested first, so its picture wins when both upgrades are set.
    if (sword_upgrade1 == 0) goto upgrade2;
    COUNT(2);
    D0 = subscreen_icons[sword_upgrade1_icon];
    goto draw;
  upgrade2:
    COUNT(2);
    if (sword_upgrade2 == 0) goto plain;
    COUNT(2);
    D0 = subscreen_icons[sword_upgrade2_icon];
    goto draw;
  plain:
    COUNT(1);
    D0 = subscreen_icons[plain_sword_icon];
  draw:
    COUNT(5);
    push_args({arg(1), sword_x, sword_y, D0});
    CALL(draw_rle_icon);
    COUNT(2);
    A7 += 16;
    RTS();
END_ROUTINE(draw_sword)

ROUTINE(draw_shield)
    COUNT(2);
    // Having no shield has a picture of its own, so something is drawn in this place either way.
    if (shield == 0) goto none;
    COUNT(2);
    D0 = subscreen_icons[shield_icon];
    goto draw;
  none:
    COUNT(1);
    D0 = subscreen_icons[no_shield_icon];
  draw:
    COUNT(5);
    push_args({arg(1), shield_x, shield_y, D0});
    CALL(draw_rle_icon);
    COUNT(2);
    A7 += 16;
    RTS();
END_ROUTINE(draw_shield)
