// call_subscreen(subscreen, under, stick word): the list built and drawn,
// slid in, the highlight moved with the stick once per frame tick (a held
// stick moves it every 9 ticks), and on a button or a leave request slid out
// with the highlighted tool selected. The stick word is the third argument's
// own slot. D7: the current list index, D6: the next (signed bytes).
#include "game/items/subscreen.h"

#include "game/items/tool_list.h"
#include "game/lib/globals.h"

namespace {

uint32_t subscreen_buffer() { return frame_arg(1); }
uint32_t under_buffer() { return frame_arg(2); }
uint32_t stick_word_at() { return A6 + 16; }

}  // namespace

ROUTINE(call_subscreen)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    D7 = no_tool;
    D6 = no_tool;
    CALL(fill_tool_list);
    COUNT(2);
    push_args({subscreen_buffer()});
    CALL(draw_initial_subscreen);
    COUNT(2);
    rewrite_args({0});
    CALL(get_first_item);
    COUNT(5);
    A7 += 4;
    D7 = sign_extend8(D0);
    D6 = D7;
    if (D7 == no_tool) goto slide_in;
    COUNT(2);
    push_args({D7, subscreen_buffer()});
    CALL(highlight_item);
    COUNT(1);
    A7 += 8;
  slide_in:
    COUNT(3);
    push_args({subscreen_buffer(), under_buffer()});
    CALL(scroll_on_subscreen);
    COUNT(2);
    A7 += 8;
    CALL(debounce_trig_music);
    COUNT(1);
    CALL(debounce_stick);

  LABEL(tick, subscreen_tick_at);
    COUNT(2);
    if (frame_tick == 0) {
        SKIP_IDLE_PASSES(tick);   // only a signal handler at a yield changes what it tests
        AGAIN(tick);
    }
    COUNT(3);
    frame_tick = 0;
    if (help_mode != 0) goto help_sound;
    COUNT(2);
    if (play_done == 0) goto stick;
    COUNT(1);
    CALL(restart_music);
    goto stick;
  help_sound:
    COUNT(3);
    if (play_done == 0 || voice_queue_active == 0) goto stick;
    COUNT(5);
    A0 = voice_queue_ptr;
    voice_queue_ptr = A0 + 1;
    push_args({read8(A0)});
    CALL(start_voice_over);
    COUNT(1);
    A7 += 4;
  stick:
    COUNT(2);
    push_args({stick_word_at()});
    CALL(check_stick);
    COUNT(4);
    A7 += 4;
    D0 = 1;
    if (read32(stick_word_at()) != 0) goto dim;
    COUNT(3);
    pointer_buttons = pointer_buttons & 3u;
    if (pointer_buttons != 0) goto dim;
    COUNT(1);
    D0 = 0;
  dim:
    COUNT(4);
    push_args({D0, dimmer_limit, dark_room != 0 ? 2u : 1u, 0, 0});
    CALL(screen_dimmer);
    COUNT(4);
    A7 += 20;
    if (int32_t(pointer_buttons) > 0 || leave_playfield == 1) goto leave;
    COUNT(3);
    push_args({read32(stick_word_at()), D7});
    CALL(find_next_item);
    COUNT(4);
    A7 += 8;
    D6 = sign_extend8(D0);
    if (D6 != no_tool) goto compare;
    COUNT(1);
    D6 = D7;
  compare:
    COUNT(2);
    if (D6 == D7) goto moved;
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(2);
    if (D7 == no_tool) goto new_highlight;
    COUNT(2);
    push_args({D7, subscreen_buffer()});
    CALL(unhighlight_item);
    COUNT(1);
    A7 += 8;
  new_highlight:
    COUNT(2);
    if (D6 == no_tool) goto hold;
    COUNT(2);
    push_args({D6, subscreen_buffer()});
    CALL(highlight_item);
    COUNT(1);
    A7 += 8;
  hold:
    COUNT(1);
    tool_hold_count = 0;
  LABEL(move_tick, subscreen_move_tick_at);
    COUNT(2);
    if (frame_tick == 0) {
        SKIP_IDLE_PASSES(move_tick);   // only a signal handler at a yield changes what it tests
        AGAIN(move_tick);
    }
    COUNT(2);
    frame_tick = 0;
    goto hold_test;
  LABEL(hold_wait, subscreen_hold_wait_at);
    COUNT(2);
    if (frame_tick == 0) {
        SKIP_IDLE_PASSES(hold_wait);   // only a signal handler at a yield changes what it tests
        AGAIN(hold_wait);
    }
    COUNT(3);
    frame_tick = 0;
    push_args({stick_word_at()});
    CALL(check_stick);
    COUNT(1);
    A7 += 4;
  hold_test:
    COUNT(2);
    if (read32(stick_word_at()) == 0) goto moved;
    COUNT(3);
    tool_hold_count = tool_hold_count + 1;
    if (tool_hold_count >= hold_ticks) goto moved;
    COUNT(1);
    AGAIN(hold_wait);
  moved:
    COUNT(2);
    D7 = D6;
    AGAIN(tick);

  leave:
    COUNT(3);
    push_args({subscreen_buffer(), under_buffer()});
    CALL(scroll_off_subscreen);
    COUNT(3);
    A7 += 8;
    if (selected_tool == no_tool) goto done;
    COUNT(1);
    selected_tool = tool_list[D7];
  done:
    COUNT(1);
    CALL(reinit_lct_A);
    COUNT(3);
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(call_subscreen)
