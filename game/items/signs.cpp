// The outlined box and the signs drawn with it: the got sign, the
// not-enough-rubies sign, the locked-door sign and the clean-disc sign, with
// the pending and state bytes by which the playfield loop shows, answers and
// takes them out.
#include "game/lib/globals.h"
#include "game/routines.h"

namespace {

constexpr uint32_t sign_fill = 1;
constexpr uint32_t sign_outline = 3;
constexpr uint32_t erased = 0;
constexpr int32_t sign_centre = 192;
constexpr uint32_t got_top = 100, got_bottom = 138, got_text_y = 104;
constexpr uint32_t got_margin = 44, got_text_left = 20, got_text_gap = 24;

}  // namespace

// draw_outlined_box(buffer, left, top, right, bottom, fill, outline): two rings
// of outline, then the interior line by line in fill, through draw_line into
// text_buffer, which is given back afterwards (kept on the stack). D4-D7 =
// left, top, right, bottom; D3 = ring count, then the fill line.
ROUTINE(draw_outlined_box)
    COUNT(10);
    link_a6(0);
    save_registers(reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7);
    push32(text_buffer);
    text_buffer = frame_arg(1);
    D4 = frame_arg(2);
    D5 = frame_arg(3);
    D6 = frame_arg(4);
    D7 = frame_arg(5);
    D3 = 2;
  LOOP(rings);
    COUNT(2);
    push_args({D4, D5, D6, D5, frame_arg(7)});
    CALL(draw_line);
    COUNT(3);
    A7 += 20;
    push_args({D6, D5, D6, D7, frame_arg(7)});
    CALL(draw_line);
    COUNT(3);
    A7 += 20;
    push_args({D6, D7, D4, D7, frame_arg(7)});
    CALL(draw_line);
    COUNT(3);
    A7 += 20;
    push_args({D4, D7, D4, D5, frame_arg(7)});
    CALL(draw_line);
    COUNT(7);
    A7 += 20;
    D4 += 1;
    D5 += 1;
    D6 -= 1;
    D7 -= 1;
    if (count_down(D3)) AGAIN(rings);
    COUNT(1);
    D3 = D5;
  LOOP(fill);
    COUNT(2);
    if (int32_t(D3) > int32_t(D7)) goto done;
    COUNT(2);
    push_args({D4, D3, D6, D3, frame_arg(6)});
    CALL(draw_line);
    COUNT(3);
    A7 += 20;
    D3 += 1;
    AGAIN(fill);
  done:
    COUNT(4);
    text_buffer = pop32();
    restore_registers(reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(draw_outlined_box)

// tell_what_got(item): the got sign is asked for.
ROUTINE(tell_what_got)
    COUNT(3);
    got_sign_pending = 1;
    got_item = int32_t(arg(1));
    RTS();
END_ROUTINE(tell_what_got)

// display_got_sign(page): the two texts of got_item side by side, centred as
// a pair on column 192. A4 = the text record, D6 = w1, D7 = w2.
ROUTINE(display_got_sign)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d6 | reg_d7 | reg_a4);
    A4 = got_texts.address() + sign_extend16(uint32_t(got_item)) * 8;
    push_args({read32(A4)});
    CALL(font_string_width);
    COUNT(4);
    A7 += 4;
    D6 = D0;
    push_args({read32(A4 + 4)});
    CALL(font_string_width);
    COUNT(10);
    A7 += 4;
    D7 = D0;
    D0 = uint32_t(int32_t(D6 + D7 + got_margin) / 2);
    got_sign_right = sign_centre + int32_t(D0);
    got_sign_left = sign_centre - int32_t(D0);
    push_args({draw_buffer + frame_arg(1), uint32_t(got_sign_left), got_top, uint32_t(got_sign_right), got_bottom,
               sign_fill, sign_outline});
    CALL(draw_outlined_box);
    COUNT(4);
    A7 += 28;
    push_args({uint32_t(got_sign_left) + got_text_left, got_text_y, read32(A4), draw_buffer + frame_arg(1)});
    CALL(font_draw);
    COUNT(4);
    A7 += 16;
    push_args({uint32_t(got_sign_left) + D6 + got_text_gap, got_text_y, read32(A4 + 4), draw_buffer + frame_arg(1)});
    CALL(font_draw);
    COUNT(4);
    A7 += 16;
    restore_registers(reg_d6 | reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(display_got_sign)

// A sign answered: state 1, pending cleared, then a button.
#define WAIT_SIGN(name, state, pending)             \
    ROUTINE(name)                                   \
        COUNT(3);                                   \
        state = 1;                                  \
        pending = 0;                                \
        CALL(wait_for_button_press_music);          \
        COUNT(2);                                   \
        pointer_buttons = 0;                        \
        RTS();                                      \
    END_ROUTINE(name)

WAIT_SIGN(wait_got_sign, got_sign_state, got_sign_pending)
WAIT_SIGN(wait_rubies_sign, rubies_sign_state, rubies_sign_pending)

#undef WAIT_SIGN

// take_out_got_sign(page): the box kept by the last display_got_sign, cleared.
ROUTINE(take_out_got_sign)
    COUNT(8);
    push_args({draw_buffer + arg(1), uint32_t(got_sign_left), got_top, uint32_t(got_sign_right), got_bottom, erased,
               erased});
    CALL(draw_outlined_box);
    COUNT(3);
    A7 += 28;
    got_sign_state = 0;
    RTS();
END_ROUTINE(take_out_got_sign)

// A fixed sign(page): its box in 1 and 3, then each text (x, y, text).
#define SIGN_BOX(left, top, right, bottom)                                                            \
    COUNT(8);                                                                                         \
    link_a6(0);                                                                                       \
    push_args({draw_buffer + frame_arg(1), (left), (top), (right), (bottom), sign_fill, sign_outline}); \
    CALL(draw_outlined_box);                                                                          \
    COUNT(1);                                                                                         \
    A7 += 28
#define SIGN_TEXT(x, y, text)                                                \
    COUNT(5);                                                                \
    push_args({(x), (y), (text).address(), draw_buffer + frame_arg(1)});    \
    CALL(font_draw);                                                         \
    COUNT(1);                                                                \
    A7 += 16
// A fixed sign taken out(page): its box cleared to 0.
#define SIGN_CLEAR(left, top, right, bottom)                                              \
    COUNT(8);                                                                             \
    push_args({draw_buffer + arg(1), (left), (top), (right), (bottom), erased, erased}); \
    CALL(draw_outlined_box);                                                              \
    COUNT(2);                                                                             \
    A7 += 28

ROUTINE(display_clean_disc_sign)
    SIGN_BOX(128, 85, 274, 150);
    SIGN_TEXT(144, 90, clean_disc_text1);
    SIGN_TEXT(156, 115, clean_disc_text2);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(display_clean_disc_sign)

ROUTINE(bring_up_locked_sign)
    SIGN_BOX(128, 100, 256, 138);
    SIGN_TEXT(160, 104, locked_text);
    COUNT(3);
    locked_sign_done = 0;
    unlink_a6();
    RTS();
END_ROUTINE(bring_up_locked_sign)

ROUTINE(take_out_locked_sign)
    SIGN_CLEAR(128, 100, 256, 138);
    COUNT(1);
    locked_sign_done = 1;
    RTS();
END_ROUTINE(take_out_locked_sign)

ROUTINE(display_rubies_sign)
    SIGN_BOX(128, 85, 260, 150);
    SIGN_TEXT(142, 90, rubies_text1);
    SIGN_TEXT(158, 115, rubies_text2);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(display_rubies_sign)

ROUTINE(take_out_rubies_sign)
    SIGN_CLEAR(128, 85, 260, 150);
    COUNT(1);
    rubies_sign_state = 0;
    RTS();
END_ROUTINE(take_out_rubies_sign)

#undef SIGN_BOX
#undef SIGN_TEXT
#undef SIGN_CLEAR
