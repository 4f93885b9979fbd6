// load_piracy(): the notice picture, the first record of the credits' slot,
// by real-time play into plane_B_buf0, and its palette into plane B.
#include "game/sequences/credits.h"

#include "game/lib/bindings.h"
#include "game/lib/globals.h"

namespace {
constexpr uint16_t kept = reg_d3 | reg_d7;
}

// D7 counts the lists' longs and the palette's bytes.
ROUTINE(load_piracy)
    COUNT(5);
    link_a6(0);
    save_registers(kept);
    push_args({rtr_picture_path});
    CALL(ss_abort);
    COUNT(10);
    A7 += 4;
    push_args({0, play_signal, 1, notice_channels, 0, video_cil, 0, data_cil});
    CALL(set_pcb);
    COUNT(2);
    A7 += 32;
    D7 = 0;
  LOOP(clear_video);
    COUNT(4);
    write32(video_cil + 4 * D7, 0);
    D7 += 1;
    if (D7 < video_cil_entries) AGAIN(clear_video);
    COUNT(1);
    D7 = 0;
  LOOP(clear_data);
    COUNT(4);
    write32(data_cil + 4 * D7, 0);
    D7 += 1;
    if (D7 < data_cil_entries) AGAIN(clear_data);
    COUNT(16);
    write32(read32(play_pcb + pcb_video_cil) + 4, play_pcl0);
    write32(read32(play_pcb + pcb_data_cil) + 4, play_pcl1);
    push_args({play_pcl0, 0, 0, 0, 0, 0, plane_B_buf0, notice_picture_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(8);
    A7 += 40;
    push_args({play_pcl1, 0, 0, 0, 0, 0, record_buf, record_buf_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(10);
    A7 += 40;
    play_done = 0;
    play_trigger = 0;
    play_failed = 0;
    push_args({rtr_picture_path, credits_slot_byte(tall_display), 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    push_args({rtr_picture_path, play_pcb});
    CALL(ss_play);
    COUNT(2);
    A7 += 8;
    count_failed_play_start();
  LOOP(wait);
    COUNT(2);
    if (play_done == 0) AGAIN(wait);
    COUNT(1);
    D7 = 0;
  LOOP(palette);
    COUNT(5);
    palette_buffer[D7] = read8(record_buf + 4 + D7);
    D7 += 1;
    if (D7 < credits_palette_bytes) AGAIN(palette);
    CALL(convert_palette);
    COUNT(3);
    restore_registers(kept);
    unlink_a6();
    RTS();
END_ROUTINE(load_piracy)
