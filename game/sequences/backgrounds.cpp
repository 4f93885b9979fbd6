// The still pictures behind the background animations: load_backgrounds
// plays one record of the picture file into plane_B_buf2; flip_backgrounds
// shows one picture of it on the plane-B page that map_active selects.
#include "game/core/display_setup.h"
#include "game/lib/globals.h"
#include "game/sequences/presentation.h"
#include "game/stream/play_structures.h"

namespace {
constexpr uint16_t load_kept = reg_d5 | reg_d6 | reg_d7;
}

// load_backgrounds(mode): D7 = slot, D6 = list size, D5 = the PCB field of the
// receiving list.
ROUTINE(load_backgrounds)
    COUNT(3);
    save_registers(load_kept);
    CALL(abort_rtrs);
    COUNT(4);
    D7 = 59;
    D6 = 255;
    D5 = pcb_data_cil;
    if (saved_arg(load_kept, 1) == 0) {
        COUNT(2);
        D6 = 21;
    } else if (saved_arg(load_kept, 1) == 1) {
        COUNT(3);
        D7 = 60;
        D6 = 7;
    } else if (saved_arg(load_kept, 1) == 2) {
        COUNT(3);
        D5 = pcb_video_cil;
    }
    COUNT(11);
    play_done = 0;
    play_failed = 0;
    push_args({0, play_signal, 1, 2, 0, video_cil, 0, data_cil});
    CALL(set_pcb);
    COUNT(1);
    A7 += 32;
    CALL(zero_video_cil);
    CALL(zero_data_cil);
    COUNT(14);
    A0 = read32(play_pcb + D5);
    write32(A0 + 4, play_pcl0);
    push_args({play_pcl0, 0, 0, 0, list_full_signal, 0, plane_B_buf2, D6, 0, 0});
    CALL(set_pcl);
    COUNT(7);
    A7 += 40;
    push_args({rtr_picture_path, picture_slot_byte(D7), 0});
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
    if (play_done != 0) goto played;
    COUNT(2);
    if (play_failed == 0) {
        SKIP_IDLE_PASSES(wait);   // only a signal handler at a yield changes what it tests
        AGAIN(wait);
    }
  played:
    COUNT(2);
    restore_registers(load_kept);
    RTS();
END_ROUTINE(load_backgrounds)

// flip_backgrounds(offset): D7 = the display start.
ROUTINE(flip_backgrounds)
    COUNT(8);
    link_a6(0);
    save_registers(reg_d7);
    D7 = display_start(plane_B_buf2 + frame_arg(1));
    if (map_active == 1) {
        COUNT(6);
        push_args({video_path, lct_B0, 0, 0, D7});
        CALL(dc_write_lct_instr);
        COUNT(7);
        A7 += 20;
        push_args({video_path, lct_B_head, 2, lct_B0, 0});
        CALL(dc_llnk);
        COUNT(1);
        A7 += 20;
    } else {
        COUNT(6);
        push_args({video_path, lct_B1, 0, 0, D7});
        CALL(dc_write_lct_instr);
        COUNT(7);
        A7 += 20;
        push_args({video_path, lct_B_head, 2, lct_B1, 0});
        CALL(dc_llnk);
        COUNT(1);
        A7 += 20;
    }
    COUNT(6);
    map_active = 1 - uint32_t(map_active);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(flip_backgrounds)
