// The credits: a stream of pictures on plane B scrolled one line per field
// through a table of line starts over a ring of three picture places, faded
// out with the sound, and the notice picture after it.
#include "game/sequences/credits.h"

#include "game/core/display_setup.h"
#include "game/lib/globals.h"

namespace {
constexpr uint16_t start_kept = reg_d3 | reg_d7;
constexpr uint16_t roll_kept = reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a3;

// roll_credits' locals below A6: the pointer state, x and y.
constexpr uint32_t local_state = uint32_t(-12), local_x = uint32_t(-8), local_y = uint32_t(-4);

constexpr uint32_t lct_noop = 0x10000000u, lct_signal = 0x60000000u, fct_B_over_A = 0xC2000001u;
constexpr uint32_t signal_line = 406, new_signal_line = 20, plane_order_entry = 5;
constexpr uint32_t notice_reads = 160, closing_reads = 10, fields_per_read = 3;

bool button_down(uint32_t frame) { return (read32(frame + local_state) & 3) != 0; }
}  // namespace

// start_playing_credits(): D7 counts the lists' longs.
ROUTINE(start_playing_credits)
    COUNT(3);
    link_a6(0);
    save_registers(start_kept);
    CALL(abort_rtrs);
    COUNT(9);
    PICTURE_PLAY_START(credits_records, credits_channels, credits_audio_channels, credits_video_list_sectors,
                       credits_stream_byte(tall_display));
    COUNT(3);
    restore_registers(start_kept);
    unlink_a6();
    RTS();
END_ROUTINE(start_playing_credits)

// roll_credits(): D7 = the scroll step s, D6 = the end countdown c, A3 = the
// hidden page h, D5 the loop counter, D4 the table's address, D3 the level.
ROUTINE(roll_credits)
    COUNT(8);
    link_a6(-12);
    save_registers(roll_kept);
    push_args({video_path, lct_A0, signal_line, 1, lct_noop});
    CALL(dc_write_lct_instr);
    COUNT(2);
    rewrite_args({video_path, lct_A1, signal_line, 1, lct_noop});
    CALL(dc_write_lct_instr);
    COUNT(2);
    rewrite_args({video_path, lct_A0, new_signal_line, 1, lct_signal});
    CALL(dc_write_lct_instr);
    COUNT(2);
    rewrite_args({video_path, lct_A1, new_signal_line, 1, lct_signal});
    CALL(dc_write_lct_instr);
    COUNT(5);
    A7 += 20;
    push_args({video_path, fct_A, plane_order_entry, fct_B_over_A});
    CALL(dc_write_fct_instr);
    COUNT(3);
    A7 += 16;
    push_args({video_path});
    CALL(gc_hide);
    COUNT(4);
    A7 += 4;
    D4 = plane_A_buf1;
    D5 = 0;
  LOOP(table);
    COUNT(16);
    for (uint32_t k = 0; k < credits_sections; k++) {
        uint32_t place = k == 1 ? credits_place_bytes : k == 2 ? 2 * credits_place_bytes : 0;
        write32(D4 + 4 * (k * credits_lines + D5), display_start(plane_B_buf0 + place + credits_line_bytes * D5));
    }
    D5 += 1;
    if (D5 < credits_lines) AGAIN(table);
    COUNT(8);
    for (uint32_t k = 0; k < credits_sections; k++)
        write32(D4 + 4 * k * credits_lines, display_start(plane_B_buf0 + credits_line_bytes));
    push_args({video_path, lct_B0, 0, 0, credits_lines, 1, D4});
    CALL(dc_write_lct);
    COUNT(7);
    A7 += 28;
    push_args({video_path, lct_B_head, 2, lct_B0, 0});
    CALL(dc_llnk);
    COUNT(1);
    A7 += 20;
    CALL(start_playing_credits);
  LOOP(first_wait);
    COUNT(2);
    if (play_done == 0 && play_failed == 0) {
        SKIP_IDLE_PASSES(first_wait);   // only a signal handler at a yield changes what it tests
        AGAIN(first_wait);
    }
    COUNT(2);
    play_done = 0;
    D5 = 0;
  LOOP(palette);
    COUNT(5);
    palette_buffer[D5] = read8(record_buf + 4 + D5);
    D5 += 1;
    if (D5 < credits_palette_bytes) AGAIN(palette);
    CALL(convert_palette);
    COUNT(2);
    push_args({0});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
    CALL(fade_up_plane_B);
  LOOP(second_wait);
    COUNT(2);
    if (play_done == 0 && play_failed == 0) {
        SKIP_IDLE_PASSES(second_wait);   // only a signal handler at a yield changes what it tests
        AGAIN(second_wait);
    }
    COUNT(4);
    play_done = 0;
    D7 = 0;
    D6 = credits_lines;
    A3 = lct_B1;
  LOOP(scroll);
    COUNT(4);
    if (int32_t(read32(play_pcb + pcb_rec)) <= 0 || play_failed != 0) goto scrolled;
    COUNT(2);
    if (read32(play_pcb + pcb_rec) == 1) {
        COUNT(1);
        D6 -= 1;
    }
    COUNT(2);
    if (int32_t(D6) <= 0) goto scroll_written;
    COUNT(6);
    push_args({video_path, A3, 0, 0, credits_lines, 1, D4 + 4 * D7});
    CALL(dc_write_lct);
    COUNT(7);
    A7 += 28;
    D7 += 1;
    push_args({video_path, lct_B_head, 2, A3, 0});
    CALL(dc_llnk);
    COUNT(4);
    A7 += 20;
    A3 = A3 == uint32_t(lct_B0) ? uint32_t(lct_B1) : uint32_t(lct_B0);
  scroll_written:
    COUNT(2);
    if (D7 == credits_count_reset_step) {
        COUNT(2);
        write32(play_pcl0 + pcl_cnt, 0);
    }
    COUNT(2);
    if (D7 == credits_cycle) {
        COUNT(1);
        D7 = 0;
    }
    CALL(wait_for_line_event);
    COUNT(6);
    push_args({video_path, A6 + local_state, A6 + local_x, A6 + local_y});
    CALL(pt_read);
    COUNT(3);
    A7 += 16;
    if (D0 != minus_one && button_down(A6)) {
        COUNT(1);
        write32(play_pcb + pcb_rec, 0);
    }
    COUNT(1);
    AGAIN(scroll);
  scrolled:
    // A3 becomes the page shown, p.
    COUNT(3);
    A3 = A3 == uint32_t(lct_B0) ? uint32_t(lct_B1) : uint32_t(lct_B0);
    D3 = 0;
  LOOP(fade_out);
    CALL(wait_for_line_event);
    COUNT(3);
    push_args({4 * D3});
    CALL(sattenuation);
    COUNT(5);
    A7 += 4;
    push_args({A3, 1, 63 - D3});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    D3 += 2;
    if (int32_t(D3) < 64) AGAIN(fade_out);
    COUNT(4);
    push_args({A3, 1, 0});
    CALL(set_icf);
    COUNT(3);
    A7 += 12;
    push_args({255});
    CALL(sattenuation);
    COUNT(1);
    A7 += 4;
    CALL(wait_for_line_event);
    COUNT(6);
    push_args({video_path, A3, 0, 0, credits_lines, 1, D4});
    CALL(dc_write_lct);
    COUNT(1);
    A7 += 28;
    CALL(load_piracy);
    COUNT(1);
    CALL(fade_up_plane_B);
    COUNT(2);
    write32(A6 + local_state, 0);
    D5 = 0;
  LOOP(notice);
    COUNT(3);
    if (D5 >= notice_reads || button_down(A6)) goto noticed;
    COUNT(6);
    push_args({video_path, A6 + local_state, A6 + local_x, A6 + local_y});
    CALL(pt_read);
    COUNT(2);
    A7 += 16;
    if (D0 == minus_one) write32(A6 + local_state, 0);
    D3 = 0;
  LOOP(notice_fields);
    CALL(wait_for_line_event);
    COUNT(2);
    D3 += 1;
    if (D3 < fields_per_read) AGAIN(notice_fields);
    COUNT(2);
    D5 += 1;
    AGAIN(notice);
  noticed:
    CALL(fade_out_plane_B);
    COUNT(1);
    D5 = 0;
  LOOP(closing);
    COUNT(6);
    push_args({video_path, A6 + local_state, A6 + local_x, A6 + local_y});
    CALL(pt_read);
    COUNT(2);
    A7 += 16;
    D3 = 0;
  LOOP(closing_fields);
    CALL(wait_for_line_event);
    COUNT(2);
    D3 += 1;
    if (D3 < fields_per_read) AGAIN(closing_fields);
    COUNT(2);
    D5 += 1;
    if (D5 < closing_reads) AGAIN(closing);
    COUNT(3);
    restore_registers(roll_kept);
    unlink_a6();
    RTS();
END_ROUTINE(roll_credits)
