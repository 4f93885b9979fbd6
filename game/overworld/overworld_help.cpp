// The overworld help and the ends of the help and the demo. The script's
// state is all in globals: get_help_instruction keeps nothing in registers
// across its calls. delayed_wait counts fields in D7 against the limit in D6.
#include "game/overworld/overworld_help.h"

#include "game/lib/globals.h"
#include "game/overworld/map_view.h"

namespace {

// An input byte: up before down, left before right (in the first field of a
// step, right moves down), the buttons from bits 5 to 7.
void apply_input(uint32_t input, bool first_field) {
    COUNT(4);
    if (input & 8) pointer_y -= 1;
    else if (input & 4) pointer_y += 1;
    COUNT(4);
    if (input & 2) pointer_x -= 1;
    else if (input & 1) {
        if (first_field) pointer_y += 1;
        else pointer_x += 1;
    }
    COUNT(3);
    // Bits 5 to 7 become a value from 0 to 7 and replace the old one, so a step without button
    // bits releases the buttons. Input 0x41 moves right and gives buttons 2; bit 4 has no effect.
    pointer_buttons = (input & 0xFF) >> 5;
}

}  // namespace

ROUTINE(get_help_instruction)
    COUNT(1);
    CALL(get_input);
    COUNT(2);
    // Any input from get_input ends the help at once, even during speech. Only this exit sets
    // help_done; the script's own end does not.
    if (D0 == 0) goto speaking;
    COUNT(3);
    help_step_byte = 0;
    help_step_count = 0;
    CALL(set_ov_help_off);
    COUNT(2);
    help_done = 1;
    RTS();
  speaking:
    COUNT(2);
    if (help_speaking == 0) goto script;
    COUNT(2);
    // While a voice plays no script step runs. The call that sees it finished only does the
    // clean-up below, and the script goes on with the next call.
    if (play_done == 0) RTS();
    COUNT(3);
    help_speaking = 0;
    push_args({0});
    CALL(attenuation);
    COUNT(3);
    A7 += 4;
    if (help_script_flag != 0) RTS();
    COUNT(2);
    voice_queue_active = 1;
    RTS();
  script:
    COUNT(3);
    voice_queue_active = 0;
    // The pointer still at the script's start marks the approach phase: each call nudges the
    // pointer by one per axis until cursor plus scroll equals the start point. With cursor 100 and
    // scroll 70 the sum 170 is below 176, so pointer_x goes up.
    if (help_script_ptr != uint32_t(help_script.address())) goto repeat;
    COUNT(4);
    D0 = uint32_t(map_cursor_x + map_scroll_x);
    if (int32_t(D0) < help_start_x) pointer_x += 1;
    else if (int32_t(D0) > help_start_x) pointer_x -= 1;
    else map_step_x = 0;
    COUNT(4);
    D1 = uint32_t(map_cursor_y + map_scroll_y);
    if (int32_t(D1) < help_start_y) pointer_y += 1;
    else if (int32_t(D1) > help_start_y) pointer_y -= 1;
    else map_step_y = 0;
    COUNT(4);
    if (map_cursor_x + map_scroll_x != help_start_x || map_cursor_y + map_scroll_y != help_start_y) RTS();
    COUNT(3);
    // Stepping past the first byte, which is never read here, is what ends the approach phase for
    // good.
    help_script_ptr += 1;
    help_step_byte = 0;
    RTS();
  repeat:
    COUNT(3);
    // The count step already applied its input once, so a count of 3 gives two repeats here, and
    // the third call falls through to the next byte. Counts 0 and 1 both last one field.
    help_step_count -= 1;
    if (int32_t(help_step_count) <= 0) goto next_byte;
    apply_input(help_step_byte, false);
    COUNT(1);
    RTS();
  next_byte:
    COUNT(5);
    A0 = help_script_ptr;
    D0 = read8(A0);
    help_step_byte = uint8_t(D0);
    help_script_ptr = A0 + 1;
    // The end mark has bit 7 set too, so it must be tested before the commands; as command 127 it
    // would just be skipped.
    if (D0 != help_script_end) goto command;
    CALL(set_ov_help_off);
    COUNT(3);
    help_step_byte = 0;
    help_step_count = 0;
    RTS();
  command:
    COUNT(2);
    if ((D0 & 0x80) == 0) goto count;
    COUNT(3);
    D0 &= 0x7F;
    if (D0 >= overworld_commands) RTS();
    COUNT(3);
    // The table holds signed word offsets from the base, not from the table: an offset of 0x3A
    // leads to 0x11385e, last_voice.
    JUMP(overworld_command_base + read16_signed(overworld_command_table + 2 * D0));
  count:
    COUNT(5);
    help_step_count = D0;
    A0 = help_script_ptr;
    help_step_byte = read8(A0);
    help_script_ptr = A0 + 1;
    apply_input(help_step_byte, true);
    COUNT(1);
    RTS();

  LABEL(next_voice, overworld_next_voice_at);
    COUNT(2);
    // If the voice is still playing, help_speaking makes later calls wait for it; otherwise the
    // same clean-up is done right here.
    if (play_done != 0) goto next_voice_ended;
    COUNT(2);
    help_speaking = 1;
    goto next_voice_clear;
  next_voice_ended:
    COUNT(3);
    voice_queue_active = 1;
    push_args({0});
    CALL(attenuation);
    COUNT(1);
    A7 += 4;
  next_voice_clear:
    COUNT(4);
    help_step_byte = 0;
    help_step_count = 0;
    pointer_buttons = 0;
    RTS();

  LABEL(last_voice, overworld_last_voice_at);
    COUNT(2);
    if (play_done != 0) goto last_voice_ended;
    COUNT(2);
    help_speaking = 1;
    goto last_voice_flag;
  last_voice_ended:
    COUNT(2);
    push_args({0});
    CALL(attenuation);
    COUNT(1);
    A7 += 4;
  last_voice_flag:
    COUNT(2);
    // With this flag set, the end of the speech leaves the voice queue inactive until
    // resume_voices clears it.
    help_script_flag = 1;
    RTS();

  LABEL(resume_voices, overworld_resume_voices_at);
    COUNT(3);
    help_script_flag = 0;
    voice_queue_active = 1;
    RTS();
END_ROUTINE(get_help_instruction)

// The help ends on the overworld: sound silenced and stopped, items back,
// the pointer at rest with the second button (the menu) pressed, the music on.
ROUTINE(set_ov_help_off)
    COUNT(2);
    push_args({255});
    CALL(attenuation);
    COUNT(2);
    A7 += 4;
    CALL(abort_rtrs);
    COUNT(1);
    CALL(set_help_off);
    COUNT(6);
    pointer_buttons = 2;
    pointer_x = map_centre_x;
    pointer_y = map_centre_y;
    push_args({video_path, uint32_t(pointer_x) << 1, uint32_t(pointer_y * 2)});
    CALL(pt_set_position);
    COUNT(7);
    A7 += 12;
    // Previous and current position are made equal, so the jump to the centre does not count as
    // movement.
    pointer_prev_x = pointer_x;
    pointer_prev_y = pointer_y;
    keep_music_level = 1;
    push_args({game_started != 0 ? 127u : 0u});
    CALL(sattenuation);
    COUNT(2);
    A7 += 4;
    CALL(play_overworld_music);
    COUNT(1);
    RTS();
END_ROUTINE(set_ov_help_off)

// The help mode off and the parked items back.
ROUTINE(set_help_off)
    COUNT(12);
    help_mode = 0;
    help_script_flag = 0;
    item_quantity[0] = help_saved_items[0];
    item_quantity[19] = help_saved_items[1];
    item_quantity[8] = help_saved_items[2];
    item_quantity[21] = help_saved_items[3];
    item_quantity[24] = help_saved_items[4];
    // The last two slots are crossed: slot 6 belongs to item 23 and slot 5 to item 7.
    item_quantity[23] = help_saved_items[6];
    item_quantity[7] = help_saved_items[5];
    selected_tool = read8(uint32_t(help_saved_items.address()) + 15);
    demo_mode = 0;
    RTS();
END_ROUTINE(set_help_off)

ROUTINE(set_mkt_demo_off)
    COUNT(2);
    demo_mode = 0;
    push_args({127});
    CALL(sattenuation);
    COUNT(2);
    A7 += 4;
    CALL(play_overworld_music);
    COUNT(1);
    RTS();
END_ROUTINE(set_mkt_demo_off)

// delayed_wait(fields): 1 as soon as a button is pressed, 0 after the fields.
ROUTINE(delayed_wait)
    COUNT(4);
    save_registers(reg_d6 | reg_d7);
    D6 = saved_arg(reg_d6 | reg_d7, 1);
    D7 = 0;
  LOOP(fields);
    COUNT(2);
    // The signed test comes before the wait, so a limit of zero or less returns 0 without looking
    // at the input.
    if (int32_t(D7) >= int32_t(D6)) goto none;
    CALL(wait_for_line_event);
    COUNT(1);
    CALL(get_input);
    COUNT(2);
    if (D0 == 0) goto next;
    COUNT(3);
    D0 = 1;
    restore_registers(reg_d6 | reg_d7);
    RTS();
  next:
    COUNT(2);
    D7 += 1;
    AGAIN(fields);
  none:
    COUNT(3);
    D0 = 0;
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(delayed_wait)
