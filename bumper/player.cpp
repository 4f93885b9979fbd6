// The intro player: frames on plane A, the crossfade to the backdrop on plane
// B, the hold, the fade to black; a pointer button skips it. Its signal
// handler follows the play, shows each frame and watches the buttons.
#include "bumper/player.h"

#include "bumper/globals.h"
#include "bumper/play_setup.h"

namespace {

// bumper_play_intro's frame: D0 (video path) at A5-12, D1 (fct_A) at A5-8, A0;
// then the id table and the locals.
INTRO_FRAME_ARRAY(f_ids, -28, u32, 4)   // {fct_A, fct_B, lct_A0, lct_B0}
INTRO_FRAME_LOCAL(f_ids_address, -32, u32)
INTRO_FRAME_LOCAL(f_plane_a, -36, u32)
INTRO_FRAME_LOCAL(f_plane_b, -40, u32)
INTRO_FRAME_LOCAL(f_file_name, -44, u32)
INTRO_FRAME_LOCAL(f_file, -48, u32)
INTRO_FRAME_LOCAL(f_level, -52, u32)
constexpr uint32_t locals = 44;

// Stack arguments from the first: fct_B, lct_A0, lct_B0, line_count,
// tall_display, pcb, skip_sector, plane_A_buffer, plane_B_buffer.
enum : int { a_fct_b = 1, a_lct_a0, a_lct_b0, a_line_count, a_tall, a_pcb, a_skip_sector, a_plane_a, a_plane_b };

// Guest address of the file name, passed to bumper_open in D0 as it stands; no host string is
// involved.
constexpr uint32_t intro_file_name = 0x0e1012;
constexpr uint32_t plane_a_bytes = 14352;
constexpr uint32_t plane_b_bytes = 95344;
constexpr uint32_t pointer_signal = 400;
constexpr uint32_t nop_instruction = 0x10000000;

// state_hold has no branch in the player loop: it lasts until the signal handler moves on to
// state_fade_out or a button sets bumper_skip. In state_setup the handler ignores the end of a
// play.
enum : uint32_t { state_setup = 1, state_frames, state_crossfade, state_hold, state_fade_out };

}  // namespace

// (video path, fct_A; fct_B, lct_A0, lct_B0, line_count, tall_display, pcb,
// skip_sector, plane_A_buffer, plane_B_buffer): the outcome code.
ROUTINE(bumper_play_intro)
    COUNT(4);
    link_a5(0);
    save_registers(reg_d0 | reg_d1 | reg_a0);
    // The stack check overwrites D0, so the video path is read back below from its saved slot at
    // A5-12.
    D0 = uint32_t(-124);
    CALL(bumper_stack_check);
    COUNT(12);
    A7 -= locals;
    f_ids[0] = read32(A5 - 8);
    f_ids[1] = a5_frame_arg(a_fct_b);
    f_ids[2] = a5_frame_arg(a_lct_a0);
    f_ids[3] = a5_frame_arg(a_lct_b0);
    f_ids_address = f_ids.address();
    bumper_video_path = read32(A5 - 12);
    // Points into this routine's own stack frame, so display_id() gives valid ids, here and in the
    // signal handler, just while this frame exists.
    bumper_display_ids = f_ids.address();
    bumper_line_offset = a5_frame_arg(a_tall) != 0 ? 40 : 0;
    if (int32_t(a5_frame_arg(a_line_count)) < 480) {
        COUNT(1);
        D0 = 0x998;
        goto leave;
    }
    COUNT(5);
    push_args({a5_frame_arg(a_line_count), a5_frame_arg(a_tall), bumper_line_offset});
    D0 = bumper_video_path;
    D1 = f_ids_address;
    CALL(bumper_display_setup);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) {
        COUNT(1);
        D0 = 0x999;
        goto leave;
    }
    COUNT(3);
    D0 = bumper_signal_handler_at;
    A0 = D0;
    CALL(bumper_intercept);

    // Picture memory: the game's, or the player's own.
    COUNT(2);
    // The argument itself stays 0 when the player allocates; bumper_release_buffers tests that
    // argument, not f_plane_a, to decide what to free.
    f_plane_a = a5_frame_arg(a_plane_a);
    if (f_plane_a == 0) {
        COUNT(3);
        D0 = plane_a_bytes;
        D1 = 128;
        CALL(bumper_alloc_video_memory);
        COUNT(1);
        f_plane_a = D0;
    }
    COUNT(2);
    f_plane_b = a5_frame_arg(a_plane_b);
    if (f_plane_b == 0) {
        COUNT(3);
        D0 = plane_b_bytes;
        D1 = 129;
        CALL(bumper_alloc_video_memory);
        COUNT(1);
        f_plane_b = D0;
    }
    COUNT(2);
    if (f_plane_a == 0 || f_plane_b == 0) {
        COUNT(1);
        D0 = 0x994;
        goto leave;
    }
    COUNT(4);
    f_file_name = intro_file_name;
    D0 = intro_file_name;
    D1 = 1;
    CALL(bumper_open);
    COUNT(2);
    if (D0 == minus_one) {
        COUNT(1);
        D0 = 0x995;
        goto leave;
    }
    COUNT(5);
    f_file = D0;
    D1 = 0;
    push_args({0});
    CALL(bumper_lseek);
    COUNT(6);
    A7 += 4;
    push_args({f_plane_a, f_plane_b, a5_frame_arg(a_tall)});
    D0 = f_file;
    D1 = a5_frame_arg(a_pcb);
    CALL(bumper_play_setup);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) {
        COUNT(1);
        D0 = 0x999;
        goto leave;
    }

    // The main play.
    COUNT(2);
    // Signals are masked before the play starts, so the handler can't run between the start and
    // the change of bumper_state; an end met in state_setup would be dropped.
    D0 = 1;
    CALL(bumper_sigmask);
    COUNT(3);
    D0 = f_file;
    D1 = bumper_pcb;
    CALL(bumper_ss_play);
    COUNT(5);
    bumper_state = state_frames;
    f_level = 0;
    // One request serves one pointer signal; the handler asks again after a read that shows no
    // button down.
    D0 = bumper_video_path;
    D1 = pointer_signal;
    CALL(bumper_pt_signal);

  LOOP(player);
    COUNT(2);
    if (bumper_loop_done != 0) goto after_loop;
    COUNT(2);
    if (bumper_state == state_frames) {
        COUNT(2);
        // The mask closes the gap between the test of bumper_skip and the sleep. A signal handled
        // in that gap would leave a sleep of 0 ticks, which lasts until a signal, waiting for the
        // next one. After a skip, 4 ticks pace the fade.
        D0 = 1;
        CALL(bumper_sigmask);
        COUNT(3);
        D0 = bumper_skip != 0 ? 4 : 0;
        CALL(bumper_sleep);
        COUNT(3);
        // The handler counts the frames shown; with bumper_frame_count 10 the crossfade starts
        // once it has counted 9.
        if (bumper_frame_count - 1 == bumper_frames_shown) bumper_state = state_crossfade;
    } else if (bumper_state == state_crossfade) {
        COUNT(2);
        D0 = 4;
        CALL(bumper_sleep);
        COUNT(3);
        // Until the backdrop is ready the state just sleeps on. A skip freezes the crossfade at
        // the level reached, which bumper_fade then receives.
        if (bumper_backdrop_ready != 0 && bumper_skip == 0) {
            COUNT(5);
            // The low six bits are the plane's weight, and the two weights add up to 63: level 0
            // gives B 0 and A 63, level 20 gives B 20 and A 43.
            push_args({4, 0xDC000000u | (f_level & 63)});
            D0 = bumper_video_path;
            D1 = display_id(1);
            CALL(bumper_dc_write_fct_instr);
            COUNT(6);
            A7 += 8;
            push_args({4, 0xDB000000u | ((63 - f_level) & 63)});
            D0 = bumper_video_path;
            D1 = display_id(0);
            CALL(bumper_dc_write_fct_instr);
            COUNT(4);
            A7 += 8;
            f_level = f_level + 1;
            // The last step writes level 63 and counts on to 64; the level goes back to 63 so that
            // the fade to black starts from the weight on display.
            if (int32_t(f_level) > 63) {
                COUNT(2);
                bumper_state = state_hold;
                f_level = 63;
            }
        }
    } else if (bumper_state == state_fade_out) {
        COUNT(2);
        D0 = 4;
        CALL(bumper_sleep);
        COUNT(5);
        push_args({4, 0xDC000000u | (f_level & 63)});
        D0 = bumper_video_path;
        D1 = display_id(1);
        CALL(bumper_dc_write_fct_instr);
        COUNT(3);
        A7 += 8;
        // Runs 63, 61, ... 1, then -1, hence the signed test. The last weight written above is 1,
        // so a separate write of 0 is needed for full black.
        f_level = f_level - 2;
        if (int32_t(f_level) <= 0) {
            COUNT(5);
            push_args({4, 0xDC000000u});
            D0 = bumper_video_path;
            D1 = display_id(1);
            CALL(bumper_dc_write_fct_instr);
            COUNT(2);
            A7 += 8;
            bumper_loop_done = 1;
        }
    }
    COUNT(2);
    if (bumper_skip != 0) {
        COUNT(2);
        D0 = f_level;
        CALL(bumper_fade);
    }
    COUNT(1);
    AGAIN(player);

after_loop:
    COUNT(3);
    // An abort is needed just when a skip left the loop with the play still running.
    if (bumper_skip == 0 || bumper_play_ended != 0) goto release;
    COUNT(2);
    D0 = f_file;
    CALL(bumper_ss_abort);
    COUNT(2);
    if (int32_t(a5_frame_arg(a_skip_sector)) <= 0) goto release;
    // The rest of the file from skip_sector, without picture or sound.
    COUNT(9);
    A0 = bumper_pcb;
    write16(A0 + 2, play_signal);
    // The count at +4 is not lowered to 0 here, because the handler takes 0 there, together with
    // status bit 0, as the end of the play.
    if (read32(A0 + 4) >= 2) write32(A0 + 4, read32(A0 + 4) - 1);
    // XOR flips these two bits instead of clearing them, so the result depends on the mask the
    // first play used.
    write32(A0 + 8, read32(A0 + 8) ^ 0x00018000u);
    write16(A0 + 12, 0);
    D0 = f_file;
    CALL(bumper_get_position);
    COUNT(4);
    // Whole 2048-byte sectors: position 5000 is sector 2. The seek goes forward only; a play
    // already at or past skip_sector carries on from where it stopped.
    D0 = uint32_t(int32_t(D0) / 2048);
    if (int32_t(D0) < int32_t(a5_frame_arg(a_skip_sector))) {
        COUNT(5);
        push_args({0});
        D1 = a5_frame_arg(a_skip_sector) * 2048;
        D0 = f_file;
        CALL(bumper_lseek);
        COUNT(1);
        A7 += 4;
    }
    COUNT(3);
    D0 = f_file;
    D1 = bumper_pcb;
    CALL(bumper_ss_play);
  LOOP(drain);
    COUNT(2);
    // Here the handler's bumper_play_ended ends the wait. With bumper_skip set, the handler leaves
    // bumper_state alone at the end of the play.
    if (bumper_play_ended == 0) {
        COUNT(2);
        D0 = 0;
        CALL(bumper_sleep_seconds);
        COUNT(1);
        AGAIN(drain);
    }
release:
    COUNT(7);
    push_args({a5_frame_arg(a_plane_b), f_plane_a, f_plane_b});
    D0 = a5_frame_arg(a_pcb);
    D1 = a5_frame_arg(a_plane_a);
    CALL(bumper_release_buffers);
    COUNT(6);
    A7 += 12;
    // Takes out the instruction at column 0 that the handler pointed at each frame's memory.
    // rewrite_args reuses the same 12 bytes of stack, so one pop after the fourth call is enough.
    push_args({bumper_line_offset, 0, nop_instruction});
    D0 = bumper_video_path;
    D1 = display_id(2);
    CALL(bumper_dc_write_lct_instr);
    COUNT(5);
    rewrite_args({bumper_line_offset, 0, nop_instruction});
    D0 = bumper_video_path;
    D1 = display_id(3);
    CALL(bumper_dc_write_lct_instr);
    COUNT(5);
    rewrite_args({bumper_line_offset, 1, nop_instruction});
    D0 = bumper_video_path;
    D1 = display_id(2);
    CALL(bumper_dc_write_lct_instr);
    COUNT(5);
    rewrite_args({478, 1, nop_instruction});
    D0 = bumper_video_path;
    D1 = display_id(2);
    CALL(bumper_dc_write_lct_instr);
    COUNT(3);
    A7 += 12;
    D0 = f_file;
    CALL(bumper_close);
    COUNT(4);
    // A negative status word, bit 15 set, outranks a skip. The handler zeroes the status for code
    // 0x060A, so that case is not reported as 0x990.
    if (read16_signed(bumper_pcb) < 0) D0 = 0x990;
    else if (bumper_skip != 0) D0 = 0x99A;
    else D0 = 0;
leave:
    COUNT(4);
    // Starts above the saved D0, so the outcome code in D0 survives the restore.
    A7 = A5 - 8;
    D1 = pop32();
    A0 = pop32();
    unlink_a5();
    RTS();
END_ROUTINE(bumper_play_intro)

namespace {

// The handler's frame: D0 (signal) at A5-16, D1, A0, A1; the locals below.
INTRO_FRAME_LOCAL(h_signal, -16, u32)
INTRO_FRAME_LOCAL(h_status, -20, u32)
INTRO_FRAME_LOCAL(h_buttons, -24, u32)
INTRO_FRAME_LOCAL(h_x, -28, u32)
INTRO_FRAME_LOCAL(h_y, -32, u32)

}  // namespace

// (signal): 300 the play's status, 302 a frame loaded, 400 the pointer.
ROUTINE(bumper_signal_handler)
    COUNT(4);
    link_a5(0);
    save_registers(reg_d0 | reg_d1 | reg_a0 | reg_a1);
    D0 = uint32_t(-96);
    CALL(bumper_stack_check);
    COUNT(5);
    A7 -= 16;
    h_status = read16_signed(bumper_pcb);
    // The stack check has used D0, so the signal number comes from its saved slot.
    D0 = h_signal;
    if (D0 == play_signal) goto play_status;
    COUNT(1);
    if (D0 == frame_signal) goto frame_loaded;
    COUNT(1);
    if (D0 == pointer_signal) goto pointer;
    goto leave;

play_status:
    // The end of the play: the last record's end, the end of the file, or
    // the file manager's finish without either bit.
    COUNT(6);
    A0 = bumper_pcb;
    if (((h_status & 0x01) && read32(A0 + 4) == 0) || (h_status & 0x80) ||
        (h_status & 0x100)) {
        // During the drain after a skip, bumper_skip is set, so just bumper_play_ended changes.
        if (bumper_state != state_setup) {
            COUNT(3);
            if (bumper_skip == 0) bumper_state = state_fade_out;
            bumper_play_ended = 1;
        }
    }
    COUNT(2);
    if (h_status & 0x8000) {
        COUNT(3);
        // On an error the word at +2 holds a code in place of the signal number. For 0x060A the
        // signal and a zero status are put back and this branch leaves bumper_play_ended alone;
        // either way the player loop ends.
        if (read16(A0 + 2) == 0x060A) {
            COUNT(2);
            write16(A0 + 2, uint16_t(play_signal));
            write16(A0, 0);
        } else {
            COUNT(1);
            bumper_play_ended = 1;
        }
        COUNT(1);
        bumper_loop_done = 1;
    }
    goto leave;

frame_loaded:
    COUNT(6);
    A1 = bumper_frame_pcl;
    // The mask keeps the address to 24 bits so it can't alter the instruction byte: buffer
    // 0x00123456 gives 0x40123456.
    push_args({bumper_line_offset, 0, 0x40000000u | (read32(A1 + 10) & 0xFFFFFFu)});
    D0 = bumper_video_path;
    D1 = display_id(2);
    CALL(bumper_dc_write_lct_instr);
    COUNT(2);
    A7 += 12;
    // Plane A gets full weight with the first frame, after the line table already points at its
    // picture.
    if (bumper_frames_shown == 0) {
        COUNT(4);
        push_args({4, 0xDB00003Fu});
        D0 = bumper_video_path;
        D1 = display_id(0);
        CALL(bumper_dc_write_fct_instr);
        COUNT(1);
        A7 += 8;
    }
    COUNT(3);
    if (bumper_frames_shown + 2 < bumper_frame_count) {
        COUNT(3);
        // Uses the count before it is raised below: with 5 shown, this entry gets the size of
        // frame 7. A size of 4 sectors is cut to 3, the ring's limit.
        const uint32_t size = read32(bumper_frame_sizes + 4 * uint32_t(bumper_frames_shown + 2));
        write32(A1 + 14, size > ring_sectors ? ring_sectors : size);
    }
    COUNT(5);
    bumper_frames_shown += 1;
    // Zeroing byte 0 and the long at +24 frees the entry for another fill; the link at +6 then
    // leads to the entry for the next frame signal.
    write8(A1, 0);
    write32(A1 + 24, 0);
    bumper_frame_pcl = read32(A1 + 6);
    goto leave;

pointer:
    COUNT(5);
    push_args({h_x.address(), h_y.address()});
    D0 = bumper_video_path;
    D1 = h_buttons.address();
    CALL(bumper_pt_read);
    COUNT(3);
    A7 += 8;
    // Either of the two buttons skips. The pointer signal is not requested again then, since one
    // press is enough.
    if (h_buttons & 3) {
        COUNT(1);
        bumper_skip = 1;
        goto leave;
    }
    COUNT(2);
    D0 = bumper_video_path;
    D1 = pointer_signal;
    CALL(bumper_pt_signal);
leave:
    COUNT(4);
    A7 = A5 - 12;
    D1 = pop32();
    A0 = pop32();
    A1 = pop32();
    unlink_a5();
    RTS();
END_ROUTINE(bumper_signal_handler)

// (pcb, plane_A_buffer; plane_B_buffer, plane A memory, plane B memory):
// frees the picture memory the player allocated itself.
ROUTINE(bumper_release_buffers)
    COUNT(4);
    link_a5(0);
    save_registers(reg_d0 | reg_d1);
    D0 = uint32_t(-68);
    CALL(bumper_stack_check);
    COUNT(2);
    // A buffer argument of 0 means the player allocated that plane itself. Memory passed in by the
    // caller is left alone.
    if (a5_frame_arg(1) == 0) {
        COUNT(2);
        D0 = a5_frame_arg(3);
        CALL(bumper_free_memory);
    }
    COUNT(2);
    // The slot at A5-4 is the saved D1, plane_A_buffer.
    if (read32(A5 - 4) == 0) {
        COUNT(2);
        D0 = a5_frame_arg(2);
        CALL(bumper_free_memory);
    }
    COUNT(4);
    A7 = A5 - 8;
    D0 = pop32();
    D1 = pop32();
    unlink_a5();
    RTS();
END_ROUTINE(bumper_release_buffers)
