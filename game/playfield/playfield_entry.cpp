// The playfield entry. Geometry: a level wider than one screen scrolls
// horizontally only; one screen wide and taller than one screen, vertically;
// all divisions through lib_sdiv32 (signed, truncating toward zero).
#include "game/playfield/playfield_entry.h"

#include "game/core/display_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/scrolling.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint32_t screen_cells_x = screen_width / cell_size;
constexpr uint32_t screen_cells_y = screen_height / cell_size;
constexpr uint32_t plane_A_head = 32;   // the bytes ahead of page 0's pixels
constexpr uint32_t contrast_levels = 64;

void log_level_height(uint32_t playfield, int32_t screens) {
    if (log_first_time(tall_level_logged))
        log_message(1, "playfield %d is %d screens high; its line table holds %u lines", int32_t(playfield), screens,
                    pf_line_table_entries);
}

}  // namespace

bool tall_level_logged = false;

// The ten arguments handed on, the ninth and tenth as their low bytes.
ROUTINE(playfield)
    COUNT(13);
    push_args({arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8), arg(9) & 0xFF, arg(10) & 0xFF});
    CALL(demo_playfield);
    COUNT(2);
    A7 += 40;
    RTS();
END_ROUTINE(playfield)

// D7 = drop_sprite's result, the playfield's exit code.
ROUTINE(demo_playfield)
    COUNT(3);
    link_a6(0);
    save_registers(reg_d7);
    CALL(clear_area_experiences);
    COUNT(4);
    pf_number = frame_arg(1);
    push_args({plane_A_buf0 + plane_A_head});
    CALL(clear_buffer_416x240);
    COUNT(12);
    A7 += 4;
    A0 = plane_A_buf0;
    for (uint32_t k = 0; k < plane_A_head / 4; k++) write32(A0 + 4 * k, 0);
    push_args({plane_A_buf1});
    CALL(clear_buffer_416x240);
    COUNT(4);
    A7 += 4;
    text_buffer = plane_B_buf0;
    push_args({frame_arg(1)});
    CALL(init_playfield_size);
    COUNT(7);
    A7 += 4;
    pf_lct_page = 0;
    pf_scroll_x = int32_t(frame_arg(7) * cell_size);
    pf_scroll_y = int32_t(frame_arg(8) * cell_size);
    if (pf_scroll_x <= pf_scroll_x_max) goto x_inside;
    COUNT(1);
    pf_scroll_x = pf_scroll_x_max;
  x_inside:
    COUNT(2);
    if (pf_scroll_y <= pf_scroll_y_max) goto y_inside;
    COUNT(1);
    pf_scroll_y = pf_scroll_y_max;
  y_inside:
    COUNT(3);
    D0 = uint32_t(int32_t(pf_scroll_x));
    D1 = cell_size;
    CALL(lib_sdiv32);
    COUNT(4);
    pf_x = int32_t(D0);
    D0 = uint32_t(int32_t(pf_scroll_y));
    D1 = cell_size;
    CALL(lib_sdiv32);
    COUNT(2);
    pf_y = int32_t(D0);
    CALL(init_playfield);
    COUNT(1);
    CALL(plane_A_over_B);
    COUNT(11);
    push_args({frame_arg(2), frame_arg(3), frame_arg(5), frame_arg(6), frame_arg(9) & 0xFF, frame_arg(10) & 0xFF});
    CALL(drop_sprite);
    COUNT(4);
    A7 += 24;
    D7 = D0;
    if (D7 == exit_game_won) goto music_kept;
    COUNT(1);
    CALL(stop_music);
  music_kept:
    COUNT(5);
    pf_lct_page = 1;
    D0 = D7;
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(demo_playfield)

// The geometry of playfield n from its width and height in screens; each
// product of the signed table byte and the screen size is cut to 16 bits.
ROUTINE(init_playfield_size)
    COUNT(17);
    link_a6(0);
    pf_env_index = 0;
    pf_scroll_x_max = 0;
    pf_scroll_y_max = 0;
    pf_env_mode = 1;
    pf_map_width = screen_cells_x;
    pf_map_height = screen_cells_y;
    pf_stride = sign_extend16(uint32_t(int32_t(pf_width_table[frame_arg(1)]) * int32_t(screen_width)));
    pf_height = sign_extend16(uint32_t(int32_t(pf_height_table[frame_arg(1)]) * int32_t(screen_height)));
    {
        int32_t screens = pf_height_table[frame_arg(1)];
        if (screens < 1 || screens > int32_t(pf_line_table_entries / screen_height))
            log_level_height(frame_arg(1), screens);
    }
    if (int32_t(pf_stride) <= int32_t(screen_width)) goto not_wide;
    COUNT(3);
    D0 = pf_stride;
    D1 = screen_width;
    CALL(lib_sdiv32);
    COUNT(6);
    pf_env_index = D0 - 1;
    pf_scroll_x_max = int32_t(uint32_t(pf_env_index) * screen_width);
    D0 = pf_stride;
    D1 = cell_size;
    CALL(lib_sdiv32);
    COUNT(3);
    pf_map_width = D0;
    pf_env_mode = 1;
    goto cells;
  not_wide:
    COUNT(2);
    if (int32_t(pf_height) <= int32_t(screen_height)) goto cells;
    COUNT(3);
    D0 = pf_height;
    D1 = screen_height;
    CALL(lib_sdiv32);
    COUNT(6);
    pf_env_index = D0 - 1;
    pf_scroll_y_max = int32_t(uint32_t(pf_env_index) * screen_height);
    D0 = pf_height;
    D1 = cell_size;
    CALL(lib_sdiv32);
    COUNT(2);
    pf_map_height = D0;
    pf_env_mode = 0;
  cells:
    COUNT(3);
    D0 = pf_stride;
    D1 = cell_size;
    CALL(lib_sdiv32);
    COUNT(4);
    pf_width_cells = D0;
    D0 = pf_height;
    D1 = cell_size;
    CALL(lib_sdiv32);
    COUNT(3);
    pf_height_cells = D0;
    unlink_a6();
    RTS();
END_ROUTINE(init_playfield_size)

// The whole line table from pf_scroll_x, then the window from entry
// pf_scroll_y into lct_B0.
ROUTINE(init_playfield)
    COUNT(9);
    link_a6(0);
    BUILD_LINE_TABLE();
    COUNT(12);
    push_args({video_path, lct_B0, 0, 0, window_lines, 1, pf_line_table + 4u * uint32_t(int32_t(pf_scroll_y))});
    CALL(dc_write_lct);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(init_playfield)

// install_palette(fct_B, palette_buffer, clut_B); D0 as it leaves it.
ROUTINE(convert_palette)
    COUNT(5);
    push_args({fct_B, uint32_t(palette_buffer.address()), uint32_t(clut_B.address())});
    CALL(install_palette);
    COUNT(2);
    A7 += 12;
    RTS();
END_ROUTINE(convert_palette)

ROUTINE(back_on_overworld)
    COUNT(1);
    CALL(fade_up_plane_AB);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(1);
    CALL(move_map);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(1);
    RTS();
END_ROUTINE(back_on_overworld)

// Both planes' line starts back, then the planes up: at once in a lit room;
// in a dark room plane A to full contrast and plane B to lantern_icf, in
// one pass over the levels without a wait (D7 the level).
ROUTINE(back_on_playfield)
    COUNT(3);
    link_a6(0);
    save_registers(reg_d7);
    CALL(reinit_lct_A);
    COUNT(1);
    CALL(reinit_lct_B);
    COUNT(2);
    if (dark_room != 0) goto dark;
    COUNT(2);
    CALL(fade_up_plane_AB);
    goto done;
  dark:
    COUNT(1);
    CALL(dim_lantern);
    COUNT(1);
    D7 = 0;
  LOOP(levels);
    COUNT(5);
    push_args({lct_A0, 0, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_A1, 0, D7});
    CALL(set_icf);
    COUNT(3);
    A7 += 12;
    if (int32_t(D7) > lantern_icf) goto next_level;
    COUNT(4);
    push_args({lct_B0, 1, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_B1, 1, D7});
    CALL(set_icf);
    COUNT(1);
    A7 += 12;
  next_level:
    COUNT(3);
    D7 += 1;
    if (D7 < contrast_levels) AGAIN(levels);
  done:
    COUNT(3);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(back_on_playfield)
