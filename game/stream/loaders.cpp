// The record loaders and play_error. Every loader plays its record from the
// data file in attempts: stop any play, fill the play control block and the
// lists, clear the flags, seek, SS_Play, wait on the flags the signal handler
// sets, and ask play_error whether to play again.
//
// Besides the flags, the waits end on two plays that no signal would end: an
// ss_play that failed (no play started), and a play the file manager has
// finished (status bit 8) that can no longer bring what the wait is for. Both
// count as failed plays, so that the reopen and the clean-disc screen follow.
#include "game/stream/loaders.h"

#include "game/lib/globals.h"
#include "game/stream/play_structures.h"
#include "runtime/machine/log.h"

namespace {

bool failed_start_logged, unflagged_end_logged, extra_keys_logged;

// The flags of a failed play, as the signal handler sets them.
void count_as_failed() {
    play_failed = 1;
    play_done = 1;
}

// After ss_play: a failed call started no play.
bool play_not_started() {
    if (D0 != minus_one) return false;
    if (log_first_time(failed_start_logged))
        log_message(1, "ss_play failed (error %u): the load counts it as a failed play", uint32_t(lib_errno) & 0xFFFF);
    return true;
}

// The play is over without an end of record or an error, so no flag will
// come. Also true for a play that is over while `records_left` is above 0.
bool play_over_unflagged(bool records_left) {
    uint32_t stat = read16(play_pcb + pcb_stat);
    if (!(stat & play_finished_bit)) return false;
    if (!records_left && !play_finished_unflagged(stat)) return false;
    if (log_first_time(unflagged_end_logged))
        log_message(1, "play ended without its records (status %04x): the load counts it as a failed play", stat);
    return true;
}

}  // namespace

// play_error(): 0 after a play without error, 1 when the data file has been
// reopened and the play is to be repeated.
ROUTINE(play_error)
    COUNT(2);
    if (play_failed == 0) {
        COUNT(2);
        D0 = 0;
        RTS();
    }
    COUNT(3);
    if (read_error_count >= 2) goto give_up;
    COUNT(2);
    push_args({rtr_data_path});
    CALL(lib_close);
    COUNT(8);
    A7 += 4;
    read_error_count += 1;
    rtr_retry_count += 1;
    if (rtr_retry_count == 3) {
        COUNT(1);
        rtr_retry_count = 0;
    }
    COUNT(3);
    if (rtr_retry_count == 1) {
        COUNT(2);
        A0 = reopen_name_1.address();
    } else if (rtr_retry_count == 2) {
        COUNT(4);
        A0 = reopen_name_2.address();
    } else {
        COUNT(3);
        A0 = reopen_name_0.address();
    }
    COUNT(3);
    push_args({A0, 1});
    CALL(lib_open);
    COUNT(4);
    A7 += 8;
    rtr_data_path = D0;
    D0 = 1;
    RTS();

  give_up:
    COUNT(2);
    read_error_count = load_given_up;
    CALL(clean_disc);
    COUNT(2);
    if (game_started == 0) goto no_game;
    COUNT(2);
    game_started = 0;
    CALL(do_mmenu_code);
    COUNT(1);
    log_message(1, "load given up: the loader goes on from its buffers as they are");
    RTS();
  no_game:
    COUNT(2);
    push_args({0});
    CALL(quit_game);
    COUNT(2);
    A7 += 4;
    RTS();
END_ROUTINE(play_error)

// load_world(): the world record, data channel 0 into record_buf and video
// channels 0 and 1 into the two map images; then the world palette. D7 counts
// the palette's bytes.
ROUTINE(load_world)
    COUNT(3);
    save_registers(reg_d7);
    read_error_count = 0;
  LOOP(attempt);
    CALL(abort_rtrs);
    COUNT(9);
    push_args({0, play_signal, 1, world_channels, 0, video_cil, 0, data_cil});
    CALL(set_pcb);
    COUNT(1);
    A7 += 32;
    CALL(zero_data_cil);
    CALL(zero_video_cil);
    COUNT(8);
    A0 = read32(play_pcb + pcb_data_cil);
    write32(A0 + 0, play_pcl0);
    A0 = read32(play_pcb + pcb_video_cil);
    write32(A0 + 0, play_pcl1);
    write32(A0 + 4, play_pcl2);
    COUNT(11);
    push_args({play_pcl0, 0, 0, 0, list_full_signal, 0, record_buf, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl1, 0, 0, 0, list_full_signal, 0, plane_B_buf0, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl2, 0, 0, 0, list_full_signal, 0, area_data_buf, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(7);
    A7 += 40;
    play_done = 0;
    play_failed = 0;
    push_args({rtr_data_path, world_record_sector * sector_bytes, 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    push_args({rtr_data_path, play_pcb});
    CALL(ss_play);
    COUNT(3);
    A7 += 8;
    if (play_not_started()) {
        COUNT(2);
        count_as_failed();
    }
  LOOP(wait);
    COUNT(2);
    if (play_done != 0) goto played;
    COUNT(4);
    if (play_over_unflagged(false)) {
        COUNT(2);
        count_as_failed();
    }
    SKIP_IDLE_PASSES(wait);   // the play's flags and status change only at a yield
    AGAIN(wait);
  played:
    CALL(play_error);
    COUNT(2);
    if (D0 != 0) AGAIN(attempt);

    COUNT(1);
    D7 = 0;
  LOOP(palette);
    COUNT(6);
    palette_buffer[D7] = read8(record_buf + 4 + D7);
    D7 += 1;
    if (int32_t(D7) < int32_t(palette_bytes)) AGAIN(palette);
    CALL(convert_palette);
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(load_world)

// initial_load(): the resident record, data channels 0 to 5 (6 is selected
// but has no list): plane A's colour instructions, the palette block, the
// menu icons, the sprite macro block, the hero's graphics and collision block
// 0. A2 = the channel 0, 1 and 5 buffer, D7 counts.
ROUTINE(initial_load)
    COUNT(3);
    save_registers(reg_d7 | reg_a2);
    read_error_count = 0;
  LOOP(attempt);
    CALL(abort_rtrs);
    COUNT(9);
    push_args({0, play_signal, 1, resident_channels, 0, 0, 0, data_cil});
    CALL(set_pcb);
    COUNT(1);
    A7 += 32;
    CALL(zero_data_cil);
    COUNT(8);
    A0 = read32(play_pcb + pcb_data_cil);
    write32(A0 + 0, play_pcl0);
    write32(A0 + 4, play_pcl1);
    write32(A0 + 8, play_pcl2);
    write32(A0 + 12, play_pcl3);
    write32(A0 + 16, play_pcl4);
    write32(A0 + 20, play_pcl5);
    COUNT(11);
    push_args({play_pcl0, 0, 0, 0, list_full_signal, 0, plane_A_buf1, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(13);
    A7 += 40;
    push_args({play_pcl1, 0, 0, 0, list_full_signal, 0, plane_A_buf1 + sector_bytes, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl2, 0, 0, 0, list_full_signal, 0, menu_icons, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl3, 0, 0, 0, list_full_signal, 0, macro_block_buf, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl4, 0, 0, 0, list_full_signal, 0, hero_graphics, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(13);
    A7 += 40;
    push_args({play_pcl5, 0, 0, 0, list_full_signal, 0, plane_A_buf1 + 2 * sector_bytes, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(7);
    A7 += 40;
    play_done = 0;
    play_failed = 0;
    push_args({rtr_data_path, resident_record_sector * sector_bytes, 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    push_args({rtr_data_path, play_pcb});
    CALL(ss_play);
    COUNT(3);
    A7 += 8;
    if (play_not_started()) {
        COUNT(2);
        count_as_failed();
    }
  LOOP(wait);
    COUNT(2);
    if (play_done != 0) goto played;
    COUNT(4);
    if (play_over_unflagged(false)) {
        COUNT(2);
        count_as_failed();
    }
    SKIP_IDLE_PASSES(wait);   // the play's flags and status change only at a yield
    AGAIN(wait);
  played:
    CALL(play_error);
    COUNT(2);
    if (D0 != 0) AGAIN(attempt);

    // The second long of channel 0 keeps only its top byte.
    COUNT(5);
    A2 = plane_A_buf1;
    write8(A2 + 5, 0);
    write8(A2 + 6, 0);
    write8(A2 + 7, 0);
    D7 = 0;
  LOOP(clut);
    COUNT(7);
    clut_A[D7] = read32(A2 + 4 * D7);
    D7 += 1;
    if (int32_t(D7) < int32_t(clut_longs)) AGAIN(clut);
    COUNT(1);
    D7 = 0;
  LOOP(palette);
    COUNT(8);
    write32(palette_block + 4 * D7, read32(A2 + sector_bytes + 4 * D7));
    D7 += 1;
    if (int32_t(D7) < int32_t(clut_longs)) AGAIN(palette);
    COUNT(1);
    D7 = 0;
  LOOP(cmap);
    COUNT(7);
    write8(cmap_table[0] + D7, read8(A2 + 2 * sector_bytes + D7));
    D7 += 1;
    if (int32_t(D7) < int32_t(cmap_block_bytes)) AGAIN(cmap);
    COUNT(2);
    restore_registers(reg_d7 | reg_a2);
    RTS();
END_ROUTINE(initial_load)

// load_playfield(pf, entered_from_map): the playfield's record in two phases
// split by its trigger sector, then the tables that find the loaded data.
// D7 counts; D6 = the key index; A2 = the walk through the blocks; A3 = an
// image set.
ROUTINE(load_playfield)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3);
    read_error_count = 0;
  LOOP(attempt);
    CALL(abort_rtrs);
    COUNT(14);
    D0 = frame_arg(2) != 0 ? 2 : 1;
    push_args({0, play_signal, D0, playfield_channels, 0, video_cil, 0, data_cil});
    CALL(set_pcb);
    COUNT(1);
    A7 += 32;
    CALL(zero_data_cil);
    CALL(zero_video_cil);
    COUNT(10);
    A0 = read32(play_pcb + pcb_data_cil);
    write32(A0 + 0, play_pcl0);
    write32(A0 + 4, play_pcl1);
    write32(A0 + 8, play_pcl2);
    write32(A0 + 12, play_pcl3);
    write32(A0 + 16, play_pcl4);
    A0 = read32(play_pcb + pcb_video_cil);
    write32(A0 + 16, play_pcl5);
    COUNT(11);
    push_args({play_pcl0, 0, 0, 0, list_full_signal, 0, pf_info, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl1, 0, 0, 0, list_full_signal, 0, projectile_data_buf, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl2, 0, 0, 0, list_full_signal, 0, area_data_buf, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl3, 0, 0, 0, list_full_signal, 0, pf_map, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl4, 0, 0, 0, list_full_signal, 0, record_buf, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(12);
    A7 += 40;
    push_args({play_pcl5, 0, 0, 0, list_full_signal, 0, plane_B_buf0, loader_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(15);
    A7 += 40;
    play_done = 0;
    play_trigger = 0;
    play_failed = 0;
    D0 = playfield_sector(frame_arg(1));
    push_args({rtr_data_path, D0 * sector_bytes, 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    push_args({rtr_data_path, play_pcb});
    CALL(ss_play);
    COUNT(3);
    A7 += 8;
    if (play_not_started()) {
        COUNT(2);
        count_as_failed();
    }

    // Phase one: until the trigger or the end of the first record.
  LOOP(phase_one);
    COUNT(2);
    if (play_done != 0) goto phase_one_over;
    COUNT(2);
    if (play_trigger != 0) goto phase_one_over;
    COUNT(4);
    if (play_over_unflagged(false)) {
        COUNT(2);
        count_as_failed();
    }
    SKIP_IDLE_PASSES(phase_one);   // the play's flags and status change only at a yield
    AGAIN(phase_one);
  phase_one_over:
    COUNT(2);
    if (play_failed != 0) goto played;

    // Phase two: the lists take their second buffers while the play goes on.
    COUNT(6);
    push_args({play_pcl0, 0, area_data_buf, 0});
    CALL(reset_pcl);
    COUNT(7);
    A7 += 16;
    push_args({play_pcl1, 0, plane_A_buf1, 0});
    CALL(reset_pcl);
    COUNT(3);
    A7 += 16;
    if (frame_arg(2) == 0) goto no_second_record;
    COUNT(6);
    push_args({play_pcl2, 0, record_buf, 0});
    CALL(reset_pcl);
    COUNT(7);
    A7 += 16;
    push_args({play_pcl3, 0, pf_load_buf, 0});
    CALL(reset_pcl);
    COUNT(7);
    A7 += 16;
    push_args({play_pcl4, 0, pf_load_buf_c, 0});
    CALL(reset_pcl);
    COUNT(2);
    A7 += 16;
    goto lists_rearmed;
  no_second_record:
    COUNT(5);
    push_args({play_pcl2, 0, 0, 0});
    CALL(reset_pcl);
    COUNT(6);
    A7 += 16;
    push_args({play_pcl3, 0, 0, 0});
    CALL(reset_pcl);
    COUNT(6);
    A7 += 16;
    push_args({play_pcl4, 0, 0, 0});
    CALL(reset_pcl);
    COUNT(1);
    A7 += 16;
  lists_rearmed:
    // The colour-cycling ranges and the palette, from phase one's data.
    COUNT(1);
    D7 = 0;
  LOOP(cycle_ranges);
    COUNT(14);
    A0 = area_data_buf;
    bg_cycle_first[D7] = read16(A0 + 2 * D7);
    bg_cycle_count[D7] = read16_signed(A0 + 12 + 2 * D7);
    bg_cycle_period[D7] = read16(A0 + 24 + 2 * D7);
    D7 += 1;
    if (int32_t(D7) < 6) AGAIN(cycle_ranges);
    COUNT(1);
    D7 = 0;
  LOOP(palette);
    COUNT(6);
    palette_buffer[D7] = read8(record_buf + 4 + D7);
    D7 += 1;
    if (int32_t(D7) < int32_t(palette_bytes)) AGAIN(palette);
    CALL(convert_palette);

    // Until the play has counted its records down.
  LOOP(phase_two);
    COUNT(3);
    if (int32_t(read32(play_pcb + pcb_rec)) <= 0) goto played;
    COUNT(2);
    if (play_failed != 0) goto played;
    COUNT(4);
    if (play_over_unflagged(true)) {
        COUNT(2);
        count_as_failed();
    }
    SKIP_IDLE_PASSES(phase_two);   // the play's flags and status change only at a yield
    AGAIN(phase_two);
  played:
    CALL(play_error);
    COUNT(2);
    if (D0 != 0) AGAIN(attempt);

    // The data directory: one record per key, the blocks one after another
    // from the start of area_data_buf. Four records at most.
    COUNT(2);
    A2 = area_data_buf;
    D6 = 0;
  LOOP(directory);
    COUNT(5);
    if (read32(pf_info + 4 * D6) == key_list_end) goto directory_done;
    COUNT(2);
    if (D6 >= directory_records) {
        if (log_first_time(extra_keys_logged))
            log_message(1, "more than %u keys in the key list of playfield %d: the data directory keeps the first %u",
                        directory_records, int32_t(frame_arg(1)), directory_records);
        goto directory_done;
    }
    COUNT(12);
    A0 = data_directory.address() + 8 * D6;
    write32(A0 + 0, read32(pf_info + 4 * D6));
    write32(A0 + 4, A2);
    A2 = A2 + read32(A2 + 8) + read32(A2 + 4);
    D6 += 1;
    AGAIN(directory);
  directory_done:

    // Collision blocks 1 to 3 from phase two's channel 1.
    COUNT(1);
    D7 = 0;
  LOOP(collision_blocks);
    COUNT(19);
    A0 = plane_A_buf1;
    write32(cmap_table[1] + 4 * D7, read32(A0 + 4 * D7));
    write32(cmap_table[2] + 4 * D7, read32(A0 + 4 * (cmap_block_longs + D7)));
    write32(cmap_table[3] + 4 * D7, read32(A0 + 4 * (2 * cmap_block_longs + D7)));
    D7 += 1;
    if (int32_t(D7) < int32_t(cmap_block_longs)) AGAIN(collision_blocks);

    COUNT(2);
    if (frame_arg(2) == 0) goto done;
    // The projectiles' collision records and two image sets, and the tools.
    COUNT(1);
    D7 = 0;
  LOOP(projectile_cmaps_copy);
    COUNT(8);
    write32(projectile_cmap_buf + 4 * D7, read32(record_buf + 4 * D7));
    D7 += 1;
    if (int32_t(D7) < int32_t(cmap_block_longs)) AGAIN(projectile_cmaps_copy);
    COUNT(2);
    A3 = pf_load_buf;
    D7 = 0;
  LOOP(first_set);
    COUNT(14);
    projectile_images[D7] = A3 + image_data_offset + read32(A3 + 12 + 4 * D7);
    projectile_cmaps[D7] = projectile_cmap_buf + projectile_cmap_record * D7;
    D7 += 1;
    if (int32_t(D7) < int32_t(image_set_images)) AGAIN(first_set);
    COUNT(4);
    A3 = A3 + read32(A3 + 8) + read32(A3 + 4);
    D7 = 0;
  LOOP(second_set);
    COUNT(9);
    projectile_images[image_set_images + D7] = A3 + image_data_offset + read32(A3 + 12 + 4 * D7);
    D7 += 1;
    if (int32_t(D7) < int32_t(image_set_images)) AGAIN(second_set);
    COUNT(2);
    push_args({pf_load_buf_c});
    CALL(load_tool_imagery);
    COUNT(1);
    A7 += 4;
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(load_playfield)
