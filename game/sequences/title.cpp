// The title: slot 51 brings two plane-B pictures, one plane-A picture and
// their palettes; slot 52 brings the title's sound and an animation through
// a ring of three lists. Pictures fade between 0 and 53; a pointer button
// cuts the title short at its waits and during the animation.
#include "game/sequences/title.h"

#include "game/core/display_setup.h"
#include "game/lib/globals.h"
#include "game/sequences/presentation.h"
#include "game/stream/play_structures.h"

namespace {
constexpr uint16_t kept = reg_d4 | reg_d5 | reg_d6 | reg_d7;
constexpr uint32_t fct_A_transparency_second = 0xC1000808u, fct_A_transparency_kept = 0xC1800801u;

// check_buttons' locals below A6: the pointer state, x and y.
constexpr uint32_t local_state = uint32_t(-12), local_x = uint32_t(-8), local_y = uint32_t(-4);

// A failed pointer read counts as no button.
bool buttons_down() { return D0 != minus_one && (read8(A6 + local_state + 3) & 3) != 0; }
}  // namespace

// The title's waits on the end of a record end on a failed play too: after
// one no record end will come.
#define TITLE_PLAY_OVER() (play_done != 0 || play_failed != 0)

// play_title(): D4 the step counter, D5 the ring index, D6 the skip flag,
// D7 the raised flag.
ROUTINE(play_title)
    COUNT(5);
    link_a6(0);
    save_registers(kept);
    D6 = 0;
    D7 = 0;
    CALL(abort_rtrs);
    COUNT(9);
    // One record on channel mask 7, which is channels 0 to 2; the tables below give data lists to
    // all three and video lists to channels 0 and 1.
    push_args({0, play_signal, 1, title_picture_channels, 0, video_cil, 0, data_cil});
    CALL(set_pcb);
    COUNT(1);
    A7 += 32;
    CALL(zero_data_cil);
    CALL(zero_video_cil);
    COUNT(10);
    A0 = read32(play_pcb + pcb_data_cil);
    A1 = read32(play_pcb + pcb_video_cil);
    write32(A0 + 0, play_pcl0);
    write32(A1 + 0, play_pcl1);
    write32(A0 + 4, play_pcl2);
    write32(A1 + 4, play_pcl3);
    write32(A0 + 8, play_pcl4);
    COUNT(11);
    // Signal and next list are 0: these five lists neither announce themselves nor chain, and the
    // wait below is for the end of the record.
    push_args({play_pcl0, 0, 0, 0, 0, 0, plane_B_buf1, title_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(2);
    rewrite_args({play_pcl1, 0, 0, 0, 0, 0, plane_B_buf0, title_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(2);
    rewrite_args({play_pcl2, 0, 0, 0, 0, 0, plane_A_buf1, title_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(2);
    // Plane A's picture starts one sector after its palette in the same buffer, so the palette
    // data on play_pcl2 must fit in one sector.
    rewrite_args({play_pcl3, 0, 0, 0, 0, 0, plane_A_buf1 + sector_bytes, title_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(2);
    rewrite_args({play_pcl4, 0, 0, 0, 0, 0, plane_B_buf2, title_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(7);
    A7 += 40;
    play_done = 0;
    play_failed = 0;
    push_args({rtr_picture_path, picture_slot_byte(title_picture_slot), 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    push_args({rtr_picture_path, play_pcb});
    CALL(ss_play);
    COUNT(1);
    A7 += 8;
    // Reads D0 as ss_play left it, so no call may come between them. On failure it sets play_done,
    // which lets the wait below end.
    count_failed_play_start();
  LOOP(pictures);
    COUNT(2);
    if (play_done == 0) {
        SKIP_IDLE_PASSES(pictures);   // only a signal handler at a yield changes what it tests
        AGAIN(pictures);
    }

    COUNT(4);
    // This palette starts at byte 0 of its buffer, whereas the other three are read from byte 4,
    // past one leading long.
    push_args({fct_A, plane_B_buf2, clut_A.address()});
    CALL(install_palette);
    COUNT(2);
    rewrite_args({fct_B, plane_B_buf1 + clut_first_half, clut_B.address()});
    CALL(install_palette);
    COUNT(1);
    A7 += 12;
    CALL(set_fctA_rl7);
    COUNT(1);
    CALL(set_fctB_rl7);
    COUNT(6);
    push_args({video_path, lct_B0, 0, 0, display_start(plane_B_buf0)});
    CALL(dc_write_lct_instr);
    COUNT(2);
    rewrite_args({video_path, lct_B_head, 2, lct_B0, 0});
    CALL(dc_llnk);
    COUNT(3);
    A7 += 20;
    push_args({0});
    CALL(attenuation);
    COUNT(1);
    A7 += 4;
    // Plane B stays in front until the animation's first frame is ready, which keeps the ring
    // behind it while it fills.
    CALL(plane_B_over_A);

    COUNT(9);
    push_args({0, play_signal, title_sound_records, title_sound_channels, 1, 0, 0, data_cil});
    CALL(set_pcb);
    COUNT(1);
    A7 += 32;
    CALL(zero_data_cil);
    COUNT(3);
    // Data goes to channel 1, whose entry is the second long; channel 0 needs no list because its
    // audio goes straight out.
    write32(read32(play_pcb + pcb_data_cil) + 4, play_pcl0);
    D4 = 0;
  LOOP(ring);
    COUNT(12);
    // Each list chains to the next and the last back to the first (0 to 1, 1 to 2, 2 to 0), with
    // buffers at byte 0, 14,336 and 28,672 of plane_A_buf0.
    push_args({ring_list(D4), 0, 0, 0, ring_signal, ring_list(D4 == 2 ? 0 : D4 + 1),
               plane_A_buf0 + D4 * ring_list_bytes, ring_list_sectors, 0, 0});
    CALL(set_pcl);
    COUNT(3);
    A7 += 40;
    D4 += 1;
    if (D4 < ring_lists) AGAIN(ring);
    COUNT(4);
    // Both pages of plane A get their level now, behind plane B, so the first frame appears at 53
    // without a fade.
    push_args({lct_A0, 0, title_level});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_A1, 0, title_level});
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
    push_args({rtr_picture_path, picture_slot_byte(title_sound_slot), 0});
    CALL(lib_lseek);
    COUNT(2);
    rewrite_args({plane_A_buf0, 0, ring_bytes});
    CALL(lib_memset);
    COUNT(4);
    A7 += 12;
    push_args({rtr_picture_path, play_pcb});
    CALL(ss_play);
    COUNT(2);
    A7 += 8;
    count_failed_play_start();
    D4 = 0;
  LOOP(fade_in);
    CALL(wait_for_line_event);
    COUNT(3);
    push_args({lct_B0, 1, D4});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_B1, 1, D4});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    D4 += 1;
    if (D4 <= title_level) AGAIN(fade_in);

  LOOP(first_wait);
    COUNT(2);
    // A finished or failed play leaves here before the buttons are read, so D6 is still 0 and the
    // title goes on; a press leaves with D6 at 1.
    if (TITLE_PLAY_OVER()) goto first_waited;
    CALL(check_buttons);
    COUNT(3);
    D6 = D0;
    if (D6 == 0) {
        SKIP_IDLE_PASSES(first_wait);   // only a yield changes the play's flags or the pointer
        AGAIN(first_wait);
    }
  first_waited:
    COUNT(2);
    // play_done is cleared so that the animation loop waits for a later record end; play_failed is
    // kept, so after a failure the later waits end at once too.
    play_done = 0;
    // Counts from 10 to 63, which gives levels 63 - 10 = 53 down to 63 - 63 = 0.
    D4 = 63 - title_level;
  LOOP(fade_out_B);
    CALL(wait_for_line_event);
    COUNT(4);
    push_args({lct_B0, 1, 63 - D4});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_B1, 1, 63 - D4});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    D4 += 1;
    if (D4 <= 63) AGAIN(fade_out_B);
    COUNT(2);
    if (D6 != 0) goto restore;

    COUNT(1);
    D5 = 0;
  LOOP(animation);
    COUNT(2);
    if (TITLE_PLAY_OVER()) goto animated;
    COUNT(2);
    if (pcl_event == 0) goto no_frame;
    COUNT(8);
    // The new frame goes into the page that is not on show (lct_A1 while page 0 is up, else
    // lct_A0), and the flip then brings it up.
    push_args({video_path, anim_page_A == 0 ? uint32_t(lct_A1) : uint32_t(lct_A0), 0, 0,
               display_start(plane_A_buf0 + D5 * ring_list_bytes)});
    CALL(dc_write_lct_instr);
    COUNT(8);
    A7 += 20;
    // The list is handed back to the play for refilling; the ring passes through the other two
    // lists before it reaches this buffer again.
    rearm_list(ring_list(D5));
    D5 = D5 == 2 ? 0 : D5 + 1;
    CALL(animation_flip_A);
    COUNT(1);
    pcl_event = 0;
    CALL(wait_for_line_event);
    COUNT(2);
    if (D7 != 0) AGAIN(animation);
    CALL(plane_A_over_B);
    COUNT(2);
    D7 = 1;
    AGAIN(animation);
  no_frame:
    CALL(check_buttons);
    COUNT(3);
    D6 = D0;
    if (D6 == 0) {
        SKIP_IDLE_PASSES(animation);   // no list event, no press: only a yield brings either
        AGAIN(animation);
    }
    CALL(fade_out_plane_A);
    COUNT(1);
    goto restore;

  animated:
    COUNT(6);
    // Plane B stands at level 0 since its fade, so its second picture and palette can be put in
    // place unseen.
    push_args({video_path, lct_B0, 0, 0, display_start(plane_B_buf0 + title_second_picture)});
    CALL(dc_write_lct_instr);
    COUNT(5);
    A7 += 20;
    push_args({fct_B, plane_B_buf1 + sector_bytes + clut_first_half, clut_B.address()});
    CALL(install_palette);
    COUNT(5);
    A7 += 12;
    // Entry 1 of plane A's colour table holds this value for the rest of the title; the restore
    // step writes the other one.
    push_args({video_path, fct_A, 1, fct_A_transparency_second});
    CALL(dc_write_fct_instr);
    COUNT(2);
    A7 += 16;
    D4 = 0;
  LOOP(cross_fade);
    CALL(wait_for_line_event);
    COUNT(4);
    // The two levels add up to 53 at each step: at D4 = 20 plane A is at 33 and plane B at 20.
    push_args({lct_A0, 0, title_level - D4});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_A1, 0, title_level - D4});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_B0, 1, D4});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_B1, 1, D4});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    D4 += 1;
    if (D4 <= title_level) AGAIN(cross_fade);

    COUNT(4);
    // Plane A is at level 0 now, so the still's palette and picture replace the animation's
    // unseen. Both pages get the same address, so it does not matter which is on show.
    push_args({fct_A, plane_A_buf1 + clut_first_half, clut_A.address()});
    CALL(install_palette);
    COUNT(6);
    A7 += 12;
    push_args({video_path, lct_A0, 0, 0, display_start(plane_A_buf1 + sector_bytes)});
    CALL(dc_write_lct_instr);
    COUNT(2);
    rewrite_args({video_path, lct_A1, 0, 0, display_start(plane_A_buf1 + sector_bytes)});
    CALL(dc_write_lct_instr);
    COUNT(2);
    A7 += 20;
    play_done = 0;
  LOOP(second_wait);
    COUNT(2);
    if (TITLE_PLAY_OVER()) goto second_waited;
    CALL(check_buttons);
    COUNT(3);
    D6 = D0;
    if (D6 == 0) {
        SKIP_IDLE_PASSES(second_wait);   // only a yield changes the play's flags or the pointer
        AGAIN(second_wait);
    }
    CALL(fade_out_plane_B);
    COUNT(1);
    goto restore;

  second_waited:
    COUNT(1);
    D4 = 0;
  LOOP(cross_back);
    CALL(wait_for_line_event);
    COUNT(3);
    push_args({lct_A0, 0, D4});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_A1, 0, D4});
    CALL(set_icf);
    COUNT(3);
    rewrite_args({lct_B0, 1, title_level - D4});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_B1, 1, title_level - D4});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    D4 += 1;
    if (D4 <= title_level) AGAIN(cross_back);
    COUNT(1);
    D4 = 0;
  LOOP(hold);
    CALL(wait_for_line_event);
    COUNT(3);
    D4 += 1;
    if (D4 < title_hold_fields) AGAIN(hold);
    COUNT(1);
    D4 = 0;
  LOOP(fade_out_A);
    CALL(wait_for_line_event);
    COUNT(4);
    push_args({lct_A0, 0, title_level - D4});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_A1, 0, title_level - D4});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    D4 += 1;
    if (D4 <= title_level) AGAIN(fade_out_A);

  restore:
    COUNT(5);
    // Each way out of the title comes through here, so the coding of both planes and the saved
    // registers are put back after a skip too.
    push_args({video_path, fct_A, 1, fct_A_transparency_kept});
    CALL(dc_write_fct_instr);
    COUNT(1);
    CALL(set_fctA_clut7);
    COUNT(2);
    rewrite_args({video_path, fct_B, 6, fct_B_clut7_instruction});
    CALL(dc_write_fct_instr);
    COUNT(1);
    A7 += 16;
    // Plane B comes to the front, and an event passes, before plane A goes back to level 63;
    // otherwise plane A's last picture could flash up.
    CALL(wait_for_line_event);
    COUNT(1);
    CALL(plane_B_over_A);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(3);
    push_args({lct_A0, 0, 63});
    CALL(set_icf);
    COUNT(2);
    rewrite_args({lct_A1, 0, 63});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    restore_registers(kept);
    unlink_a6();
    RTS();
END_ROUTINE(play_title)

// check_buttons(): 1 after a press (the picture play aborted, the buttons
// released, the sound silenced), else 0.
ROUTINE(check_buttons)
    COUNT(7);
    link_a6(-12);
    write32(A6 + local_state, 0);
    push_args({video_path, A6 + local_state, A6 + local_x, A6 + local_y});
    CALL(pt_read);
    COUNT(3);
    A7 += 16;
    // Relies on D0 as pt_read left it: -1 makes the test false whatever the state long holds.
    if (buttons_down()) goto pressed;
    COUNT(3);
    D0 = 0;
    unlink_a6();
    RTS();
  pressed:
    COUNT(2);
    push_args({rtr_picture_path});
    CALL(ss_abort);
    COUNT(1);
    A7 += 4;
  LOOP(release);
    COUNT(6);
    push_args({video_path, A6 + local_state, A6 + local_x, A6 + local_y});
    CALL(pt_read);
    COUNT(3);
    A7 += 16;
    // Holding a button keeps the loop here, so one press cannot count again at a later test. A
    // failed read ends it.
    if (buttons_down()) AGAIN(release);
    COUNT(2);
    push_args({255});
    CALL(attenuation);
    COUNT(4);
    A7 += 4;
    D0 = 1;
    unlink_a6();
    RTS();
END_ROUTINE(check_buttons)
