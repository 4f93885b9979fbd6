// Pointer input, help and demo playback, and the button waits. The pointer
// reads of get_input, the debounces and wait_for_button_press_music go into
// locals of the routine's frame: the state long at A6-4, x at A6-8 and y at
// A6-12 (wait_for_button_press_music keeps the previous x and y at A6-16 and
// A6-20).
#include "game/playfield/pointer_input.h"

#include "game/lib/globals.h"

namespace {

FRAME_LOCAL(local_state, -4, u32)
FRAME_LOCAL(local_x, -8, u32)
FRAME_LOCAL(local_y, -12, u32)
FRAME_LOCAL(local_prev_x, -16, u32)
FRAME_LOCAL(local_prev_y, -20, u32)

// The byte of slot 1's sprite_info that the rubies-sign command sets.
constexpr uint32_t sign_timer_field = 43;
constexpr uint8_t sign_timer = 30;

constexpr uint32_t facing_right = 2;
constexpr uint32_t facing_left = 6;

// The stick direction of a motion (dx, dy): the thresholds are -2 and 3.
uint32_t stick_code(int32_t dx, int32_t dy) {
    if (dx > 0) return dy >= 3 ? 3 : dy >= -1 ? 2 : 1;
    if (dx < 0) return dy >= 3 ? 5 : dy >= -1 ? 6 : 7;
    return dy > 0 ? 4 : dy < 0 ? 8 : 0;
}

bool pointer_off_centre() {
    return pointer_x > pointer_right_limit || pointer_x < pointer_left_limit || pointer_y > pointer_bottom_limit ||
           pointer_y < pointer_top_limit;
}

// An input byte as the answer: direction and buttons through the addresses
// of the call's first and second arguments.
void answer(uint32_t input) {
    write32(frame_arg(1), input & 31);
    write32(frame_arg(2), (input & 0xFF) >> 5);
}

}  // namespace

// The end of check_stick and debounce_stick: a pointer off centre is put back
// at the centre, the position is kept as the next call's reference.
#define RECENTRE_AND_RETURN()                                                                  \
    if (!pointer_off_centre()) goto reference;                                                 \
    COUNT(5);                                                                                  \
    pointer_x = pointer_centre_x;                                                              \
    pointer_y = pointer_centre_y;                                                              \
    push_args({video_path, uint32_t(2 * pointer_centre_x), uint32_t(2 * pointer_centre_y)});   \
    CALL(pt_set_position);                                                                     \
    COUNT(1);                                                                                  \
    A7 += 12;                                                                                  \
  reference:                                                                                   \
    COUNT(4);                                                                                  \
    pointer_prev_x = pointer_x;                                                                \
    pointer_prev_y = pointer_y;                                                                \
    unlink_a6();                                                                               \
    RTS()

// check_stick(direction): in playback the script or the record answers; else
// the pointer's motion since the last read gives the direction.
ROUTINE(check_stick)
    COUNT(3);
    link_a6(0);
    if (help_mode == 0) goto demo;
    COUNT(4);
    push_args({frame_arg(1), pointer_buttons.address()});
    CALL(retrieve_help_state);
    COUNT(3);
    A7 += 8;
    unlink_a6();
    RTS();
  demo:
    COUNT(2);
    if (demo_mode == 0) goto device;
    COUNT(4);
    push_args({frame_arg(1), pointer_buttons.address()});
    CALL(retrieve_mkt_demo);
    COUNT(3);
    A7 += 8;
    unlink_a6();
    RTS();
  device:
    COUNT(5);
    push_args({video_path, pointer_buttons.address(), pointer_x.address(), pointer_y.address()});
    CALL(pt_read);
    COUNT(16);
    A7 += 16;
    pointer_buttons &= 3;
    pointer_x = pointer_x >> 1;
    pointer_y = pointer_y >> 1;
    D0 = uint32_t(pointer_x - pointer_prev_x);
    D1 = uint32_t(pointer_y - pointer_prev_y);
    A0 = frame_arg(1);
    write32(A0, 0);
    write32(A0, stick_code(int32_t(D0), int32_t(D1)));
    RECENTRE_AND_RETURN();
END_ROUTINE(check_stick)

// fix_jump_stick(record): four calls at rest re-arm a straight jump; a push
// bends it once to one side (never back to the other). A0 is the record.
ROUTINE(fix_jump_stick)
    COUNT(4);
    link_a6(0);
    A0 = frame_arg(1);
    if (read32(A0) != 0) goto pushed;
    COUNT(4);
    D0 = read32(A0 + 12);
    write32(A0 + 12, D0 + 1);
    if (D0 != 3) goto done;
    COUNT(3);
    write32(A0 + 4, stick_up);
    write32(A0 + 12, 0);
    goto done;
  pushed:
    COUNT(3);
    if (read32(A0 + 4) != stick_up) goto done;
    D0 = read32(A0);
    if (read32(A0 + 8) == stick_up_right) goto right;
    COUNT(2);
    if (int32_t(D0) < 5 || int32_t(D0) > 7) goto right;
    COUNT(3);
    write32(A0 + 4, stick_up_left);
    write32(A0 + 8, stick_up_left);
    goto done;
  right:
    COUNT(3);
    if (read32(A0 + 8) == stick_up_left) goto done;
    if (int32_t(D0) < 1 || int32_t(D0) > 3) goto done;
    COUNT(2);
    write32(A0 + 4, stick_up_right);
    write32(A0 + 8, stick_up_right);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(fix_jump_stick)

// retrieve_help_state(direction, buttons): one step of the help script. A
// command jumps to help_command_base plus its table entry; the six handlers
// the module's table names are labels of this routine, any other entry goes
// on at that guest address through the run loop.
ROUTINE(retrieve_help_state)
    COUNT(2);
    link_a6(0);
    CALL(get_input);
    COUNT(2);
    if (D0 != 1) goto speaking;
    COUNT(8);
    help_repeat = 0;
    write32(frame_arg(2), 0);
    write32(frame_arg(1), 0);
    help_script_ptr = help_script_idle.address();
    help_done = 1;
    leave_playfield = 1;
    goto done;
  speaking:
    COUNT(2);
    if (help_speaking == 0) goto step;
    COUNT(2);
    if (play_done == 0) goto done;
    COUNT(3);
    help_speaking = 0;
    push_args({0});
    CALL(attenuation);
    COUNT(3);
    A7 += 4;
    if (help_script_flag != 0) goto done;
    COUNT(2);
    voice_queue_active = 1;
    goto done;
  step:
    COUNT(4);
    voice_queue_active = 0;
    help_repeat = int8_t(help_repeat - 1);
    if (help_repeat > 0) goto answer_input;
    COUNT(5);
    A0 = help_script_ptr;
    help_input = read8(A0);
    help_script_ptr = A0 + 1;
    if (help_input != help_end_code) goto command;
    COUNT(1);
    CALL(set_help_off);
    COUNT(6);
    help_repeat = 0;
    write32(frame_arg(2), 0);
    write32(frame_arg(1), 0);
    push_args({current_music});
    CALL(start_music);
    COUNT(1);
    A7 += 4;
    goto done;
  command:
    COUNT(2);
    if ((help_input & 0x80) == 0) goto count;
    COUNT(6);
    write32(frame_arg(1), 0);
    write32(frame_arg(2), 0);
    D0 = uint32_t(help_input) - help_first_command;
    if (D0 >= help_commands) goto done;
    COUNT(3);
    D0 = read16_signed(help_command_table_at + 2 * D0);
    JUMP(help_command_base + D0);
  count:
    COUNT(4);
    help_repeat = int8_t(help_input);
    A0 = help_script_ptr;
    help_input = read8(A0);
    help_script_ptr = A0 + 1;
  answer_input:
    COUNT(6);
    answer(help_input);
    goto done;

  LABEL(next_voice, help_next_voice_at);
    COUNT(2);
    if (play_done == 0) goto start_speaking;
    COUNT(3);
    voice_queue_active = 1;
    push_args({0});
    CALL(attenuation);
    COUNT(2);
    A7 += 4;
    goto done;
  start_speaking:
    COUNT(2);
    help_speaking = 1;
    goto done;

  LABEL(last_voice, help_last_voice_at);
    COUNT(2);
    if (play_done == 0) goto last_speaking;
    COUNT(2);
    push_args({0});
    CALL(attenuation);
    COUNT(2);
    A7 += 4;
    goto keep_queue;
  last_speaking:
    COUNT(1);
    help_speaking = 1;
  keep_queue:
    COUNT(2);
    help_script_flag = 1;
    goto done;

  LABEL(resume_voices, help_resume_voices_at);
    COUNT(3);
    help_script_flag = 0;
    voice_queue_active = 1;
    goto done;

  LABEL(sword, help_sword_at);
    COUNT(3);
    sword_upgrade2 = 1;
    slot_damage[0] = 0;
    goto done;

  LABEL(turn_hero, help_turn_hero_at);
    COUNT(3);
    if (hero_facing != facing_right) goto turn_left;
    COUNT(2);
    hero_facing = facing_left;
    goto done;
  turn_left:
    COUNT(2);
    if (hero_facing != facing_left) goto done;
    COUNT(1);
    hero_facing = facing_right;
    goto done;

  LABEL(rubies_sign, help_rubies_sign_at);
    COUNT(4);
    rubies_sign_pending = 1;
    A0 = slot_info[1];
    write8(A0 + sign_timer_field, sign_timer);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(retrieve_help_state)

// retrieve_mkt_demo(direction, buttons): the next byte of the demo record.
ROUTINE(retrieve_mkt_demo)
    COUNT(2);
    link_a6(0);
    CALL(get_input);
    COUNT(2);
    if (D0 != 1) goto next_byte;
    COUNT(4);
    write32(frame_arg(2), 0);
    write32(frame_arg(1), 0);
    demo_interrupted = 1;
    goto done;
  next_byte:
    COUNT(10);
    A0 = demo_input_ptr;
    demo_input = read8(A0);
    demo_input_ptr = A0 + 1;
    answer(demo_input);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(retrieve_mkt_demo)

// get_input(): 0 when no button is down; else waits until both are up and
// gives 1.
ROUTINE(get_input)
    COUNT(6);
    link_a6(-12);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(4);
    A7 += 16;
    if ((uint32_t(local_state) & 3) != 0) goto held;
    COUNT(3);
    D0 = 0;
    unlink_a6();
    RTS();
  held:
  LOOP(release);
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(4);
    A7 += 16;
    if ((uint32_t(local_state) & 3) != 0) AGAIN(release);
    COUNT(3);
    D0 = 1;
    unlink_a6();
    RTS();
END_ROUTINE(get_input)

// debounce_trig(): waits until no button is down, then takes the pointer as
// the reference position without re-centring it.
ROUTINE(debounce_trig)
    COUNT(1);
    link_a6(-12);
  LOOP(release);
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(4);
    A7 += 16;
    if ((uint32_t(local_state) & 3) != 0) AGAIN(release);
    COUNT(5);
    push_args({video_path, local_state.address(), pointer_x.address(), pointer_y.address()});
    CALL(pt_read);
    COUNT(8);
    A7 += 16;
    pointer_x = pointer_x >> 1;
    pointer_y = pointer_y >> 1;
    pointer_prev_x = pointer_x;
    pointer_prev_y = pointer_y;
    unlink_a6();
    RTS();
END_ROUTINE(debounce_trig)

// debounce_trig_music(): waits until no button is down, restarting the music
// whenever a play has ended (outside the help).
ROUTINE(debounce_trig_music)
    COUNT(1);
    link_a6(-12);
  LOOP(release);
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(4);
    A7 += 16;
    if ((uint32_t(local_state) & 3) == 0) goto done;
    COUNT(2);
    if (play_done == 0) goto again;
    COUNT(2);
    if (help_mode != 0) goto again;
    COUNT(1);
    CALL(restart_music);
  again:
    COUNT(1);
    AGAIN(release);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(debounce_trig_music)

// debounce_stick(): takes the pointer as the reference position at once,
// re-centred as check_stick does, with the stick at rest.
ROUTINE(debounce_stick)
    COUNT(6);
    link_a6(-12);
    push_args({video_path, local_state.address(), pointer_x.address(), pointer_y.address()});
    CALL(pt_read);
    COUNT(5);
    A7 += 16;
    pointer_x = pointer_x >> 1;
    pointer_y = pointer_y >> 1;
    stick_direction = 0;
    RECENTRE_AND_RETURN();
END_ROUTINE(debounce_stick)

// wait_for_button_press_music(): a new press, one pass per field, with the
// music restarted when it ends and the screen dimmer fed with the pointer's
// activity. In help mode: up to help_press_fields fields, and a press ends
// the help's input.
ROUTINE(wait_for_button_press_music)
    COUNT(3);
    link_a6(-20);
    if (help_mode == 0) goto own_wait;
    COUNT(2);
    push_args({help_press_fields});
    CALL(delayed_wait);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto done;
    COUNT(4);
    help_script_ptr = help_script_idle.address();
    help_done = 1;
    leave_playfield = 1;
    goto done;
  own_wait:
    COUNT(1);
    CALL(debounce_trig_music);
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(3);
    A7 += 16;
    local_prev_x = local_x;
    local_prev_y = local_y;
  LOOP(field);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(5);
    push_args({video_path, local_state.address(), local_x.address(), local_y.address()});
    CALL(pt_read);
    COUNT(12);
    A7 += 16;
    local_state = uint32_t(local_state) & 3;
    D0 = uint32_t(local_x) != uint32_t(local_prev_x) || uint32_t(local_y) != uint32_t(local_prev_y) ||
                 uint32_t(local_state) != 0
             ? 1
             : 0;
    push_args({D0, button_wait_dim_limit, dark_room != 0 ? 2u : 1u, 1, 0});
    CALL(screen_dimmer);
    COUNT(5);
    A7 += 20;
    local_prev_x = local_x;
    local_prev_y = local_y;
    if (uint32_t(local_state) == 0) goto music;
    COUNT(1);
    CALL(debounce_trig_music);
    goto done;
  music:
    COUNT(2);
    if (play_done == 0) goto next_field;
    COUNT(1);
    CALL(restart_music);
  next_field:
    COUNT(1);
    AGAIN(field);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(wait_for_button_press_music)
