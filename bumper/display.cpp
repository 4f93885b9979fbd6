// The intro program's display: the heads of both planes' FCTs and the two
// coding instructions of plane A's first LCT, and the skip fade of both planes.
#include "bumper/display.h"

#include "bumper/globals.h"

namespace {

constexpr uint32_t plane_a_head[12] = {0xC1000808, 0xC2000000, 0xC0001010, 0x78000402, 0xDB000000, 0x10000000,
                                       0x10000000, 0x10000000, 0x10000000, 0xD9000001, 0xD0000000, 0xD4000000};
constexpr uint32_t plane_b_head[12] = {0x10000000, 0x10000000, 0x10000000, 0x78000400, 0xDC000000, 0x10000000,
                                       0x10000000, 0xCB808080, 0x10000000, 0xDA000001, 0x10000000, 0x10000000};
constexpr uint32_t both_planes_on = 0xC0001513;
constexpr uint32_t both_planes_off = 0xC0001010;
constexpr uint32_t last_picture_line = 478;

// The frame: D0 (path) at A5-12, D1 (ids) at A5-8, A0 at A5-4, the block below.
constexpr uint32_t f_path = uint32_t(-12);
constexpr uint32_t f_ids = uint32_t(-8);
constexpr uint32_t f_block = uint32_t(-60);

uint32_t frame_long(uint32_t offset) { return read32(A5 + offset); }

void fill_block(const uint32_t (&words)[12]) {
    for (uint32_t k = 0; k < 12; k++) write32(A5 + f_block + 4 * k, words[k]);
}

// The fade's switch table in the module image: one word per state 2 to 5.
constexpr uint32_t fade_switch_at = 0x0e0b10;

}  // namespace

// (path, ids; line count, tall flag, line offset): 0, or -1 when an FCT write failed.
ROUTINE(bumper_display_setup)
    COUNT(4);
    link_a5(0);
    save_registers(reg_d0 | reg_d1 | reg_a0);
    D0 = uint32_t(-128);
    CALL(bumper_stack_check);
    COUNT(18);
    A7 -= 48;
    fill_block(plane_a_head);
    push_args({0, 12, A5 + f_block});
    D0 = frame_long(f_path);
    D1 = read32(frame_long(f_ids));
    CALL(bumper_dc_write_fct);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto done;
    COUNT(4);
    push_args({20, 0xC3000000});
    D0 = frame_long(f_path);
    D1 = read32(frame_long(f_ids));
    CALL(bumper_dc_write_fct_instr);
    COUNT(3);
    A7 += 8;
    if (D0 == minus_one) goto done;
    COUNT(4);
    push_args({85, 0xC3000001});
    D0 = frame_long(f_path);
    D1 = read32(frame_long(f_ids));
    CALL(bumper_dc_write_fct_instr);
    COUNT(3);
    A7 += 8;
    if (D0 == minus_one) goto done;
    COUNT(18);
    fill_block(plane_b_head);
    push_args({0, 12, A5 + f_block});
    D0 = frame_long(f_path);
    D1 = read32(frame_long(f_ids) + 4);
    CALL(bumper_dc_write_fct);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto done;
    COUNT(5);
    push_args({last_picture_line, 1, both_planes_off});
    D0 = frame_long(f_path);
    D1 = read32(frame_long(f_ids) + 8);
    CALL(bumper_dc_write_lct_instr);
    COUNT(6);
    A7 += 12;
    push_args({a5_frame_arg(3), 1, both_planes_on});
    D0 = frame_long(f_path);
    D1 = read32(frame_long(f_ids) + 8);
    CALL(bumper_dc_write_lct_instr);
    COUNT(2);
    A7 += 12;
    D0 = 0;
done:
    COUNT(3);
    A7 = A5 - 12;
    D1 = pop32();   // the saved D0 slot
    D1 = pop32();
    A0 = pop32();
    unlink_a5();
    RTS();
END_ROUTINE(bumper_display_setup)

// (level): one step of the skip fade of both planes; the first call cuts the
// play's sound and takes the starting weights from the player's state.
ROUTINE(bumper_fade)
    COUNT(4);
    link_a5(0);
    save_registers(reg_d0 | reg_d1 | reg_a0);
    D0 = uint32_t(-76);
    CALL(bumper_stack_check);
    COUNT(2);
    if (bumper_fade_first == 0) goto step;
    COUNT(4);
    write16(bumper_pcb + 12, 0);
    bumper_fade_first = 0;
    D0 = bumper_state;
    if (D0 < 2 || D0 > 5) goto step;
    COUNT(3);
    JUMP(fade_switch_at + read16_signed(fade_switch_at + 2 * (D0 - 2)));
  LABEL(frames_setup, 0x0e0aac);
    COUNT(2);
    if (bumper_frames_shown > 0) {
        COUNT(2);
        bumper_fade_level_A = 63;
        bumper_fade_done_A = 0;
    }
    goto step;
  LABEL(crossfade_setup, 0x0e0abe);
    COUNT(9);
    D0 = read32(A5 - 12);
    bumper_fade_level_A = int32_t(63 - D0);
    bumper_fade_level_B = int32_t(D0);
    bumper_fade_done_B = D0 == 0 ? 1 : 0;
    bumper_fade_done_A = 63 - D0 == 0 ? 1 : 0;
    goto step;
  LABEL(fade_out_setup, 0x0e0aee);
    COUNT(3);
    bumper_fade_level_B = int32_t(read32(A5 - 12));
    bumper_fade_done_B = 0;
step:
    // A plane already at or below 0 is done, so that the fade always ends.
    COUNT(2);
    if (bumper_fade_level_A <= 0) {
        COUNT(1);
        bumper_fade_done_A = 1;
        goto plane_b;
    }
    COUNT(3);
    bumper_fade_level_A -= 6;
    if (bumper_fade_level_A <= 0) {
        COUNT(2);
        bumper_fade_level_A = 0;
        bumper_fade_done_A = 1;
    }
    COUNT(6);
    push_args({4, 0xDB000000u | (uint32_t(bumper_fade_level_A) & 63)});
    D0 = bumper_video_path;
    D1 = read32(bumper_display_ids);
    CALL(bumper_dc_write_fct_instr);
    COUNT(1);
    A7 += 8;
plane_b:
    COUNT(2);
    if (bumper_fade_level_B <= 0) {
        COUNT(1);
        bumper_fade_done_B = 1;
        goto ends;
    }
    COUNT(3);
    bumper_fade_level_B -= 6;
    if (bumper_fade_level_B <= 0) {
        COUNT(2);
        bumper_fade_level_B = 0;
        bumper_fade_done_B = 1;
    }
    COUNT(6);
    push_args({4, 0xDC000000u | (uint32_t(bumper_fade_level_B) & 63)});
    D0 = bumper_video_path;
    D1 = read32(bumper_display_ids + 4);
    CALL(bumper_dc_write_fct_instr);
    COUNT(1);
    A7 += 8;
ends:
    COUNT(3);
    if (bumper_fade_done_A != 0 && bumper_fade_done_B != 0) {
        COUNT(1);
        bumper_loop_done = 1;
    }
    COUNT(4);
    A7 = A5 - 8;
    D1 = pop32();
    A0 = pop32();
    unlink_a5();
    RTS();
END_ROUTINE(bumper_fade)
