// The map view. set_new_map works on D0/D1 alone; move_map builds its line
// table in its frame (A0 walks it, D0 holds the next entry, D1 counts lines);
// flip_world_lcts keeps the page it writes in D7.
#include "game/overworld/map_view.h"

#include "game/core/display_setup.h"
#include "game/lib/globals.h"

namespace {

// An odd value, negative ones too, goes to the next lower even value.
int32_t evened(int32_t value) { return value % 2 != 0 ? value - 1 : value; }

}  // namespace

// set_new_map(x, y, width, height): the rectangle's centre as near the screen
// point (192, 120) as the map allows; the words are signed.
ROUTINE(set_new_map)
    COUNT(9);
    map_scroll_y = 0;
    map_scroll_x = 0;
    D0 = sign_extend16(arg(1)) + uint32_t(int32_t(int16_t(uint16_t(arg(3)))) / 2);
    map_cursor_x = int32_t(D0);
    if (map_cursor_x < map_centre_x) goto vertical;
    COUNT(5);
    map_scroll_x = map_cursor_x - map_centre_x;
    map_cursor_x = map_centre_x;
    if (map_scroll_x < map_scroll_x_limit) goto vertical;
    COUNT(3);
    map_cursor_x += map_scroll_x - map_scroll_x_limit;
    map_scroll_x = map_scroll_x_limit;
  vertical:
    COUNT(7);
    D1 = sign_extend16(arg(2)) + uint32_t(int32_t(int16_t(uint16_t(arg(4)))) / 2);
    map_cursor_y = int32_t(D1);
    if (map_cursor_y < map_centre_y) goto even;
    COUNT(5);
    map_scroll_y = map_cursor_y - map_centre_y;
    map_cursor_y = map_centre_y;
    if (map_scroll_y < map_scroll_y_limit) goto even;
    COUNT(3);
    map_cursor_y += map_scroll_y - map_scroll_y_limit;
    map_scroll_y = map_scroll_y_limit;
  even:
    COUNT(21);
    map_scroll_x = evened(map_scroll_x);
    map_scroll_y = evened(map_scroll_y);
    map_cursor_x = evened(map_cursor_x);
    map_cursor_y = evened(map_cursor_y);
    saved_cursor_x = map_cursor_x;
    saved_cursor_y = map_cursor_y;
    saved_scroll_x = map_scroll_x;
    saved_scroll_y = map_scroll_y;
    RTS();
END_ROUTINE(set_new_map)

ROUTINE(init_map)
    COUNT(2);
    map_active = 1;
    CALL(move_map);
    COUNT(1);
    RTS();
END_ROUTINE(init_map)

// The line table of the current scroll offset, handed over after the next
// field's line event.
ROUTINE(move_map)
    COUNT(9);
    link_a6(-int32_t(map_line_table_bytes));
    D0 = ((plane_B_buf0 & 0x00FFFFFFu) | display_start_instruction) + uint32_t(map_scroll_y) * map_row_bytes +
         uint32_t(map_scroll_x);
    A0 = A6 - map_line_table_bytes;
    D1 = map_screen_lines - 1;
  LOOP(lines);
    COUNT(3);
    write32(A0, D0);
    A0 += 4;
    D0 += map_row_bytes;
    if (dbra(D1)) AGAIN(lines);
    CALL(wait_for_line_event);
    COUNT(2);
    push_args({A6 - map_line_table_bytes});
    CALL(flip_world_lcts);
    COUNT(3);
    A7 += 4;
    unlink_a6();
    RTS();
END_ROUTINE(move_map)

// flip_world_lcts(table): column 0 of the page map_active selects, line 2 of
// the head LCT pointed at it, map_active toggled.
ROUTINE(flip_world_lcts)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d7);
    D7 = map_active == 1 ? lct_B0 : lct_B1;
    push_args({video_path, D7, 0, 0, map_screen_lines, 1, frame_arg(1)});
    CALL(dc_write_lct);
    COUNT(3);
    A7 += 28;
    push_args({video_path, lct_B_head, 2, D7, 0});
    CALL(dc_llnk);
    COUNT(6);
    A7 += 20;
    map_active = 1 - map_active;
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(flip_world_lcts)
