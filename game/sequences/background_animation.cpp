// play_background_animation(mode): an RL7 animation from the picture file on
// plane A over still pictures on plane B that change at its record ends.
// Mode 0 (the main menu): slot 54, 12 records over ten backgrounds of slot
// 59, then the world map on plane B; the background buffer saved and
// restored. Mode 1 (the ending): slot 57, one record over one background of
// slot 60.
#include "game/sequences/background_animation.h"

#include "game/core/display_setup.h"
#include "game/lib/globals.h"
#include "game/sequences/presentation.h"
#include "game/stream/play_structures.h"

namespace {
constexpr uint16_t kept = reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a3 | reg_a4;

// Locals below A6 (the registers: D7 mode, A4 background table, D6 ring
// index, D5 background state, D4 background index).
FRAME_LOCAL(local_map_shown, -4, u32)
FRAME_LOCAL(local_brightened, -8, u32)
FRAME_LOCAL(local_interrupted, -12, u32)
FRAME_LOCAL(local_state, -16, u32)
FRAME_LOCAL(local_x, -20, u32)
FRAME_LOCAL(local_y, -24, u32)
constexpr int32_t frame_size = -24;

uint32_t background_save_area() { return plane_A_buf0 + ring_bytes; }
bool button_down() { return (uint32_t(local_state) & 3) != 0; }
}  // namespace

ROUTINE(play_background_animation)
    COUNT(12);
    link_a6(frame_size);
    save_registers(kept);
    D7 = frame_arg(1);
    local_map_shown = 0;
    local_brightened = 0;
    local_interrupted = 0;
    local_state = 0;
    push_args({video_path});
    CALL(gc_hide);
    COUNT(1);
    A7 += 4;
    CALL(fade_out_plane_AB);
    COUNT(1);
    CALL(abort_rtrs);
    COUNT(2);
    if (D7 != 0) goto saved;
    COUNT(4);
    push_args({background_save_area(), plane_B_buf2, background_save_bytes});
    CALL(lib_memmove);
    COUNT(1);
    A7 += 12;
  saved:
    COUNT(2);
    push_args({D7});
    CALL(load_backgrounds);
    COUNT(2);
    rewrite_args({rtr_picture_path});
    CALL(ss_abort);
    COUNT(4);
    A7 += 4;
    A4 = D7 == 1 ? ending_background_offsets.address() : menu_background_offsets.address();
    COUNT(6);
    push_args({video_path, fct_A, fct_first_colour, colours_per_half, clut_A_low.address()});
    CALL(dc_write_fct);
    COUNT(2);
    rewrite_args({video_path, fct_A, fct_second_colour, colours_per_half, clut_A_high.address()});
    CALL(dc_write_fct);
    COUNT(2);
    rewrite_args({video_path, fct_B, fct_first_colour, colours_per_half, clut_A_low.address()});
    CALL(dc_write_fct);
    COUNT(2);
    rewrite_args({video_path, fct_B, fct_second_colour, colours_per_half, clut_A_high.address()});
    CALL(dc_write_fct);
    COUNT(10);
    A7 += 20;
    push_args({0, play_signal, D7 == 1 ? ending_records : menu_records, 3, 1, 0, 0, data_cil});
    CALL(set_pcb);
    COUNT(1);
    A7 += 32;
    CALL(zero_data_cil);
    COUNT(4);
    write32(read32(play_pcb + pcb_data_cil) + 4, play_pcl0);
    D6 = 0;
  LOOP(ring);
    COUNT(3);
    push_args({D6});
    CALL(init_error_buffer);
    COUNT(12);
    A7 += 4;
    push_args({ring_list(D6), 0, 0, 0, ring_signal, ring_list(D6 == 2 ? 0 : D6 + 1),
               plane_A_buf0 + D6 * ring_list_bytes, ring_list_sectors, D0, 0});
    CALL(set_pcl);
    COUNT(3);
    A7 += 40;
    D6 += 1;
    if (D6 < ring_lists) AGAIN(ring);
    COUNT(4);
    push_args({lct_A0, 0, 0});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_B0, 1, 0});
    CALL(set_icf);
    COUNT(7);
    A7 += 12;
    play_done = 0;
    play_trigger = 0;
    play_failed = 0;
    pcl_event = 0;
    anim_page_A = 1;
    CALL(animation_flip_A);
    COUNT(4);
    push_args({rtr_picture_path, picture_slot_byte(D7 == 1 ? ending_slot : menu_slot), 0});
    CALL(lib_lseek);
    COUNT(1);
    A7 += 12;
    CALL(debounce_trig);
    COUNT(1);
    CALL(set_fctA_rl7);
    COUNT(1);
    CALL(set_fctB_rl7);
    COUNT(4);
    push_args({plane_A_buf0, 0, ring_bytes});
    CALL(lib_memset);
    COUNT(5);
    A7 += 12;
    map_active = 1;
    push_args({sector_bytes * read32(A4)});
    CALL(flip_backgrounds);
    COUNT(4);
    A7 += 4;
    D4 = 1;
    push_args({lct_A1, 0, 63});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_B1, 1, 63});
    CALL(set_icf);
    COUNT(1);
    A7 += 12;
    CALL(plane_A_over_B);
    COUNT(2);
    push_args({0});
    CALL(attenuation);
    COUNT(3);
    A7 += 4;
    push_args({rtr_picture_path, play_pcb});
    CALL(ss_play);
    COUNT(6);
    A7 += 8;
    count_failed_play_start();
    D6 = 0;
    D5 = 0;
    local_state = 0;
    goto end_test;

  LOOP(frames);
    COUNT(2);
    if (pcl_event != 0) goto frame;
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(3);
    A7 += 16;
    if (D0 == minus_one) local_state = 0;
    if (!button_down()) goto record_test;
    COUNT(3);
    local_interrupted = 1;
    demo_interrupted = 1;
    goto ending;

  frame:
    COUNT(8);
    push_args({video_path, anim_page_A == 0 ? uint32_t(lct_A1) : uint32_t(lct_A0), 0, 0,
               display_start(plane_A_buf0 + D6 * ring_list_bytes)});
    CALL(dc_write_lct_instr);
    COUNT(9);
    A7 += 20;
    rearm_list(ring_list(D6));
    D6 = D6 == 2 ? 0 : D6 + 1;
    CALL(animation_flip_A);
    COUNT(4);
    pcl_event = 0;
    if (D5 != 2 || D4 >= menu_backgrounds) goto background_kept;
    COUNT(3);
    push_args({sector_bytes * read32(A4 + 4 * D4)});
    CALL(flip_backgrounds);
    COUNT(3);
    A7 += 4;
    D4 += 1;
    D5 = 0;
  background_kept:
    COUNT(2);
    if (D5 == 1) {
        COUNT(1);
        D5 = 2;
    }
    COUNT(2);
    if (uint32_t(local_brightened) != 0) goto bright;
    COUNT(3);
    push_args({lct_A0, 0, 63});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_B0, 1, 63});
    CALL(set_icf);
    COUNT(2);
    A7 += 12;
    local_brightened = 1;
  bright:
    COUNT(4);
    if (D7 != 0 || D4 < menu_backgrounds || uint32_t(local_map_shown) != 0) goto record_test;
    COUNT(6);
    push_args({video_path, fct_B, fct_first_colour, colours_per_half, clut_B_low.address()});
    CALL(dc_write_fct);
    COUNT(2);
    rewrite_args({video_path, fct_B, fct_second_colour, colours_per_half, clut_B_high.address()});
    CALL(dc_write_fct);
    COUNT(4);
    A7 += 20;
    push_args({video_path, fct_B, 6, fct_B_clut7_instruction});
    CALL(dc_write_fct_instr);
    COUNT(10);
    A7 += 16;
    map_cursor_x = menu_map_x;
    saved_cursor_x = menu_map_x;
    map_cursor_y = menu_map_y;
    saved_cursor_y = menu_map_y;
    map_scroll_x = 0;
    saved_scroll_x = 0;
    map_scroll_y = 0;
    saved_scroll_y = 0;
    CALL(init_map);
    COUNT(2);
    local_map_shown = 1;
    D4 += 1;

  record_test:
    COUNT(2);
    if (play_done != 0) {
        COUNT(2);
        D5 = 1;
        play_done = 0;
    }
  end_test:
    COUNT(3);
    if (int32_t(read32(play_pcb + pcb_rec)) > 0 && play_failed == 0) {
        SKIP_IDLE_PASSES(frames);   // a pass without a list event or a press finds all as it was
        AGAIN(frames);
    }

  ending:
    COUNT(2);
    push_args({255});
    CALL(attenuation);
    COUNT(2);
    rewrite_args({rtr_picture_path});
    CALL(ss_abort);
    COUNT(1);
    A7 += 4;
  LOOP(release);
    COUNT(2);
    if (!button_down()) goto released;
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(2);
    A7 += 16;
    if (D0 == minus_one) local_state = 0;
    AGAIN(release);
  released:
    COUNT(4);
    play_done = 1;
    if (D7 == 0 && uint32_t(local_map_shown) != 0) goto faded;
    COUNT(2);
    if (uint32_t(local_brightened) == 0) goto faded;
    CALL(fade_out_plane_AB);
  faded:
    COUNT(1);
    CALL(plane_B_over_A);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(1);
    CALL(set_fctA_clut7);
    COUNT(6);
    push_args({video_path, fct_A, fct_first_colour, colours_per_half, palette_block + clut_first_half});
    CALL(dc_write_fct);
    COUNT(2);
    rewrite_args({video_path, fct_A, fct_second_colour, colours_per_half, palette_block + clut_second_half});
    CALL(dc_write_fct);
    COUNT(3);
    A7 += 20;
    if (D7 != 0) goto restored;
    COUNT(4);
    push_args({plane_B_buf2, background_save_area(), background_save_bytes});
    CALL(lib_memmove);
    COUNT(1);
    A7 += 12;
  restored:
    COUNT(2);
    if (uint32_t(local_map_shown) != 0) goto map_kept;
    COUNT(5);
    push_args({video_path, fct_B, 6, fct_B_clut7_instruction});
    CALL(dc_write_fct_instr);
    COUNT(3);
    A7 += 16;
    if (D7 != 0) goto map_kept;
    COUNT(6);
    push_args({video_path, fct_B, fct_first_colour, colours_per_half, clut_B_low.address()});
    CALL(dc_write_fct);
    COUNT(2);
    rewrite_args({video_path, fct_B, fct_second_colour, colours_per_half, clut_B_high.address()});
    CALL(dc_write_fct);
    COUNT(1);
    A7 += 20;
    CALL(init_map);
    COUNT(1);
    CALL(fade_up_plane_B);
  map_kept:
    COUNT(4);
    if (play_failed == 0 || uint32_t(local_interrupted) != 0) goto no_error;
    CALL(clean_disc);
    COUNT(1);
    CALL(plane_B_over_A);
  no_error:
    COUNT(2);
    if (D7 != 0) goto sound_set;
    COUNT(2);
    push_args({0});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
  sound_set:
    COUNT(4);
    push_args({lct_A0, 0, 63});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_A1, 0, 63});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    restore_registers(kept);
    unlink_a6();
    RTS();
END_ROUTINE(play_background_animation)
