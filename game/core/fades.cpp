// Fades and the screen dimmer. D7 holds the level of the step; the fades go
// through levels 0 to 63 up or 63 to 0 out, one set_icf per page LCT of each
// plane they touch, and never wait.
#include "game/core/fades.h"

#include "game/core/cursor_setup.h"
#include "game/core/field_wait.h"
#include "game/lib/globals.h"

namespace {

constexpr uint32_t plane_A = 0;
constexpr uint32_t plane_B = 1;

}  // namespace

ROUTINE(fade_up_plane_AB)
    COUNT(3);
    link_a6(0);
    save_registers(reg_d7);
    D7 = 0;
  LOOP(levels);
    COUNT(4);
    push_args({lct_A0, plane_A, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_A1, plane_A, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_B0, plane_B, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_B1, plane_B, D7});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    D7 += 1;
    if (int32_t(D7) < 64) AGAIN(levels);
    COUNT(3);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(fade_up_plane_AB)

// Plane B is read back from line 0, column 1 of lct_B0 into the frame and
// only lowered: it follows when 0xDC000000 | level is below the entry as a
// signed long.
FRAME_LOCAL(read_instruction, -4, u32)

ROUTINE(fade_out_plane_AB)
    COUNT(3);
    link_a6(-4);
    save_registers(reg_d7);
    D7 = 63;
  LOOP(levels);
    COUNT(4);
    push_args({lct_A0, plane_A, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_A1, plane_A, D7});
    CALL(set_icf);
    COUNT(10);
    A7 += 12;
    push_args({video_path, lct_B0, 0, 1, 1, 1, read_instruction.address()});
    CALL(dc_read_lct);
    COUNT(5);
    A7 += 28;
    D0 = icf_B_instruction | D7;
    if (int32_t(D0) >= int32_t(read_instruction)) goto next;
    COUNT(4);
    push_args({lct_B0, plane_B, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_B1, plane_B, D7});
    CALL(set_icf);
    COUNT(1);
    A7 += 12;
  next:
    COUNT(2);
    D7 -= 1;
    if (int32_t(D7) >= 0) AGAIN(levels);
    COUNT(3);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(fade_out_plane_AB)

// The one-plane fades: both LCTs of a plane step through the 64 brightness
// levels, up from 0 (`last_step` = 4 counts) or down from 63 (3 counts).
#define ONE_PLANE_FADE(lct0, lct1, plane, first, step, more, last_step) \
    COUNT(3);                                                            \
    link_a6(0);                                                          \
    save_registers(reg_d7);                                              \
    D7 = (first);                                                        \
  LOOP(levels);                                                          \
    COUNT(4);                                                            \
    push_args({lct0, plane, D7});                                        \
    CALL(set_icf);                                                       \
    COUNT(5);                                                            \
    A7 += 12;                                                            \
    push_args({lct1, plane, D7});                                        \
    CALL(set_icf);                                                       \
    COUNT(last_step);                                                    \
    A7 += 12;                                                            \
    D7 += uint32_t(step);                                                \
    if (more) AGAIN(levels);                                             \
    COUNT(3);                                                            \
    restore_registers(reg_d7);                                           \
    unlink_a6();                                                         \
    RTS()

ROUTINE(fade_up_plane_B)
    ONE_PLANE_FADE(lct_B0, lct_B1, plane_B, 0, 1, int32_t(D7) < 64, 4);
END_ROUTINE(fade_up_plane_B)

ROUTINE(fade_up_plane_A)
    ONE_PLANE_FADE(lct_A0, lct_A1, plane_A, 0, 1, int32_t(D7) < 64, 4);
END_ROUTINE(fade_up_plane_A)

ROUTINE(fade_out_plane_A)
    ONE_PLANE_FADE(lct_A0, lct_A1, plane_A, 63, -1, int32_t(D7) >= 0, 3);
END_ROUTINE(fade_out_plane_A)

ROUTINE(fade_out_plane_B)
    ONE_PLANE_FADE(lct_B0, lct_B1, plane_B, 63, -1, int32_t(D7) >= 0, 3);
END_ROUTINE(fade_out_plane_B)

// screen_dimmer(activity, limit, mode, sound, through sattenuation).
// dim_counter counts idle calls up to the limit; at the limit the next idle
// call dims (levels 63, 61, ..., 21) and leaves it one past the limit; an
// active call at or past the limit restores (21, 23, ..., 63); every active
// call leaves it at 0. Each of the 22 steps waits one field first. D7 is the
// level, D6 the step between levels, D5 the steps left.
ROUTINE(screen_dimmer)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7);
    if (frame_arg(1) == 0) goto idle;
    COUNT(2);
    if (int32_t(dim_counter) >= int32_t(frame_arg(2))) goto restore;
    COUNT(2);
    dim_counter = 0;
    goto done;
  restore:
    COUNT(4);
    push_args({video_path, cursor_colour});
    CALL(gc_color);
    COUNT(4);
    A7 += 8;
    D7 = dimmed_level;
    D6 = 2;
    goto steps;
  idle:
    COUNT(2);
    if (int32_t(dim_counter) == int32_t(frame_arg(2))) goto dim;
    COUNT(2);
    if (int32_t(dim_counter) > int32_t(frame_arg(2))) goto done;
    COUNT(2);
    dim_counter += 1;
    goto done;
  dim:
    COUNT(2);
    D7 = 63;
    D6 = uint32_t(-2);
  steps:
    COUNT(1);
    D5 = dimmer_steps;
  LOOP(step);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(4);
    push_args({lct_A0, plane_A, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_A1, plane_A, D7});
    CALL(set_icf);
    COUNT(3);
    A7 += 12;
    if (frame_arg(3) == 1) goto plane_B;
    COUNT(2);
    if (frame_arg(3) != 2) goto sound;
    COUNT(2);
    if (int32_t(D7) > lantern_icf) goto sound;
  plane_B:
    COUNT(4);
    push_args({lct_B0, plane_B, D7});
    CALL(set_icf);
    COUNT(5);
    A7 += 12;
    push_args({lct_B1, plane_B, D7});
    CALL(set_icf);
    COUNT(1);
    A7 += 12;
  sound:
    COUNT(2);
    if (frame_arg(4) == 0) goto next;
    COUNT(6);
    D0 = (63 - D7) * 2;
    push_args({D0});   // for either call below
    if (frame_arg(5) == 0) goto through_attenuation;
    COUNT(1);
    CALL(sattenuation);
    COUNT(2);
    A7 += 4;
    goto next;
  through_attenuation:
    COUNT(1);
    CALL(attenuation);
    COUNT(1);
    A7 += 4;
  next:
    COUNT(2);
    D7 += D6;
    if (count_down(D5)) AGAIN(step);
    COUNT(2);
    if (frame_arg(1) == 0) goto dimmed;
    COUNT(2);
    dim_counter = 0;
    goto done;
  dimmed:
    COUNT(7);
    push_args({video_path, dimmed_cursor_colour});
    CALL(gc_color);
    COUNT(4);
    A7 += 8;
    dim_counter = int32_t(frame_arg(2) + 1);
  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(screen_dimmer)
