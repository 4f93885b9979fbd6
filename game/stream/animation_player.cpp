// play_animation(slot). Its frame holds the ring index at A6-4, the
// first-frame flag at A6-8, the result (skipped) at A6-12 and the last
// pointer read: the state at A6-16, x at A6-20 and y at A6-24.
#include "game/stream/animation_player.h"

#include "game/core/buffer_layout.h"
#include "game/core/display_setup.h"
#include "game/lib/globals.h"
#include "game/stream/audio_setup.h"
#include "game/stream/play_structures.h"

namespace {

// These name longs in the frame that link_a6(-24) reserves, so they are valid only between link
// and unlink; the pointer ones are filled by pt_read through their addresses.
FRAME_LOCAL(local_ring, -4, u32)
FRAME_LOCAL(local_first_frame, -8, u32)
FRAME_LOCAL(local_skipped, -12, u32)
FRAME_LOCAL(local_state, -16, u32)
FRAME_LOCAL(local_x, -20, u32)
FRAME_LOCAL(local_y, -24, u32)

constexpr uint32_t full_contrast = 63;
// The colour loads of plane A's FCT: entries 13 to 76 and 78 to 141, from
// longs 1 to 64 and 66 to 129 of a colour-load block.
constexpr uint32_t colours_low_entry = 13;
// The low bank ends at entry 76 (13 + 64 - 1); entry 77 is a bank select and is left alone, as is
// its long at byte 260 of the block.
constexpr uint32_t colours_high_entry = 78;
constexpr uint32_t colours_per_bank = 64;
constexpr uint32_t block_low_offset = 4;
constexpr uint32_t block_high_offset = 264;

// The list of ring index k and its buffer.
uint32_t ring_buffer(uint32_t k) { return plane_A_buf0 + k * animation_list_bytes; }

}  // namespace

// Returns 1 in D0 when a button ended the animation, else 0, even when the play failed. Signals
// drive the main loop: a filled list shows up as pcl_event and yields one frame, the end of the
// play as play_done.
ROUTINE(play_animation)
    // Set-up: the display, the play block and ring, the flags, the seek.
    COUNT(5);
    link_a6(-24);
    local_skipped = 0;
    local_first_frame = 0;
    push_args({video_path});
    CALL(gc_hide);
    COUNT(3);
    A7 += 4;
    if (on_playfield == 0) goto stop_plays;
    COUNT(1);
    CALL(convert_palette);
  stop_plays:
    COUNT(1);
    CALL(abort_rtrs);
    COUNT(1);
    // Plane B covers plane A while plane A's buffers, colours and coding change.
    CALL(plane_B_over_A);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(4);
    push_args({lct_A0, 0, full_contrast});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_A1, 0, full_contrast});
    CALL(set_icf);
    COUNT(10);
    A7 += 12;
    push_args({0, play_signal, 1, animation_channels, animation_audio_channels, 0, 0, data_cil});
    CALL(set_pcb);
    COUNT(2);
    A7 += 32;
    CALL(zero_data_cil);
    COUNT(5);
    A0 = read32(play_pcb + pcb_data_cil);
    write32(A0 + 4 * animation_data_channel, play_pcl0);
    push_args({0});
    // init_error_buffer leaves in D0 the value that set_pcl takes for this list, so nothing may
    // change D0 in between.
    CALL(init_error_buffer);
    COUNT(12);
    A7 += 4;
    push_args({play_pcl0, 0, 0, 0, animation_list_signal, play_pcl1, ring_buffer(0), animation_list_sectors, D0, 0});
    CALL(set_pcl);
    COUNT(3);
    A7 += 40;
    push_args({1});
    CALL(init_error_buffer);
    COUNT(12);
    A7 += 4;
    push_args({play_pcl1, 0, 0, 0, animation_list_signal, play_pcl2, ring_buffer(1), animation_list_sectors, D0, 0});
    CALL(set_pcl);
    COUNT(3);
    A7 += 40;
    push_args({2});
    CALL(init_error_buffer);
    COUNT(12);
    A7 += 4;
    // Chains back to the first list, which closes the ring.
    push_args({play_pcl2, 0, 0, 0, animation_list_signal, play_pcl0, ring_buffer(2), animation_list_sectors, D0, 0});
    CALL(set_pcl);
    COUNT(7);
    A7 += 40;
    play_done = 0;
    play_trigger = 0;
    play_failed = 0;
    pcl_event = 0;
    anim_page_A = 1;
    CALL(animation_flip_A);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(4);
    // Slots count from 1: slot 3 starts at byte 2 × 1,500 × 2,048 = 6,144,000.
    D0 = frame_arg(1) - 1;
    D1 = animation_slot_sectors * sector_bytes;
    CALL(lib_mul32);
    COUNT(4);
    push_args({rtr_picture_path, D0, 0});
    CALL(lib_lseek);
    COUNT(2);
    A7 += 12;
    CALL(debounce_trig);
    COUNT(3);
    // Has to happen before ss_play, because the ring lies in plane A's first buffer and a later
    // clear could wipe arriving frames.
    push_args({plane_A_buf0 + plane_A_head_size});
    CALL(clear_buffer_416x240);
    COUNT(3);
    A7 += 4;
    push_args({plane_A_buf1});
    CALL(clear_buffer_416x240);
    COUNT(7);
    A7 += 4;
    push_args({video_path, fct_A, colours_low_entry, colours_per_bank, clut_A_low.address()});
    CALL(dc_write_fct);
    COUNT(7);
    A7 += 20;
    push_args({video_path, fct_A, colours_high_entry, colours_per_bank, clut_A_high.address()});
    CALL(dc_write_fct);
    COUNT(2);
    A7 += 20;
    CALL(set_fctA_rl7);
    COUNT(2);
    push_args({full_level});
    CALL(attenuation);
    COUNT(4);
    A7 += 4;
    push_args({rtr_picture_path, play_pcb});
    CALL(ss_play);
    COUNT(3);
    A7 += 8;
    COUNT(2);
    // Starts at 0 to match play_pcl0, the list the channel table points to.
    local_ring = 0;
    // Cleared because the release loop tests the state before its first read; a play that ends
    // before any pointer read would otherwise leave it undefined.
    local_state = 0;

    // One pass per filled list; a button while none waits skips.
  LOOP(frames);
    COUNT(2);
    if (play_done != 0) goto ending;
    COUNT(2);
    if (pcl_event != 0) goto frame;
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(3);
    A7 += 16;
    if ((uint32_t(local_state) & 3) == 0) {
        SKIP_IDLE_PASSES(frames);   // no list event, no press: only a yield brings either
        AGAIN(frames);
    }
    COUNT(2);
    local_skipped = 1;
    goto ending;
  frame:
    COUNT(2);
    // The frame is written to the page not on show: lct_A1 when page 0 is up, else lct_A0.
    if (anim_page_A != 0) goto page_0_hidden;
    COUNT(2);
    D1 = lct_A1;
    goto hidden_known;
  page_0_hidden:
    COUNT(1);
    D1 = lct_A0;
  hidden_known:
    COUNT(8);
    D0 = display_start(ring_buffer(uint32_t(local_ring)));
    push_args({video_path, D1, 0, 0, D0});
    CALL(dc_write_lct_instr);
    COUNT(9);
    A7 += 20;
    A0 = ring_list(uint32_t(local_ring));
    rearm_list(A0);
    D0 = uint32_t(local_ring) + 1;
    // Wraps after the third list: 2 + 1 = 3 becomes 0.
    if (D0 < animation_ring_lists) goto ring_set;
    COUNT(1);
    D0 = 0;
  ring_set:
    COUNT(2);
    local_ring = D0;
    CALL(animation_flip_A);
    COUNT(2);
    pcl_event = 0;
    CALL(wait_for_line_event);
    COUNT(2);
    // Plane A comes to the front once, after the first frame is in place, so its cleared buffers
    // are not shown.
    if (uint32_t(local_first_frame) != 0) goto next_pass;
    COUNT(1);
    CALL(plane_A_over_B);
    COUNT(1);
    local_first_frame = 1;
  next_pass:
    COUNT(1);
    AGAIN(frames);

    // Ending: silence, stop, buttons up, plane A cleared and back to CLUT7
    // with the game's colours; the clean-disc screen after a failure.
  ending:
    COUNT(2);
    push_args({silent_level});
    CALL(attenuation);
    COUNT(3);
    A7 += 4;
    push_args({rtr_picture_path});
    CALL(ss_abort);
    COUNT(1);
    A7 += 4;
  LOOP(release);
    COUNT(2);
    // After a skip the state still shows the button, so this reads until both are up; without a
    // press it falls straight through.
    if ((uint32_t(local_state) & 3) == 0) goto released;
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(2);
    A7 += 16;
    AGAIN(release);
  released:
    COUNT(2);
    // A skip can arrive with play_done still 0, so it is set here by hand.
    play_done = 1;
    CALL(plane_B_over_A);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(3);
    push_args({plane_A_buf0 + plane_A_head_size});
    CALL(clear_buffer_416x240);
    COUNT(3);
    A7 += 4;
    push_args({plane_A_buf1});
    CALL(clear_buffer_416x240);
    COUNT(2);
    A7 += 4;
    CALL(wait_for_line_event);
    COUNT(1);
    CALL(set_fctA_clut7);
    COUNT(7);
    // The animation used the colours of clut_A_low and clut_A_high; palette_block puts the game's
    // back.
    push_args({video_path, fct_A, colours_low_entry, colours_per_bank, palette_block + block_low_offset});
    CALL(dc_write_fct);
    COUNT(7);
    A7 += 20;
    push_args({video_path, fct_A, colours_high_entry, colours_per_bank, palette_block + block_high_offset});
    CALL(dc_write_fct);
    COUNT(2);
    A7 += 20;
    CALL(wait_for_line_event);
    COUNT(2);
    if (play_failed == 0) goto front;
    COUNT(2);
    // A skip suppresses the clean-disc screen even if play_failed is set.
    if (uint32_t(local_skipped) != 0) goto front;
    COUNT(1);
    CALL(clean_disc);
    COUNT(1);
    CALL(plane_B_over_A);
    COUNT(2);
    push_args({plane_A_buf1});
    CALL(clear_buffer_416x240);
    COUNT(1);
    A7 += 4;
  front:
    COUNT(2);
    // Plane A returns to the front only when on_playfield is set; otherwise plane B stays there.
    if (on_playfield == 0) goto level;
    COUNT(1);
    CALL(plane_A_over_B);
  level:
    COUNT(2);
    push_args({full_level});
    CALL(attenuation);
    COUNT(4);
    A7 += 4;
    // Loaded after attenuation, which changes D0, and before unlink_a6, which gives up the frame
    // holding the local.
    D0 = uint32_t(local_skipped);
    unlink_a6();
    RTS();
END_ROUTINE(play_animation)
