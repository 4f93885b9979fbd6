// The main menu's per-field loop, the slot skipping of the restore and save
// pages, and the pause after a highlight move.
#include "game/overworld/main_menu.h"

#include "game/lib/globals.h"

// One pass per field until mmenu_leave: the idle demo's count, the field,
// the music, the stick, the dimmer, then a trigger to mmenu_choice or a
// direction through the direction table; a moved highlight is redrawn.
ROUTINE(mmenu_loop)
  LOOP(pass);
    COUNT(2);
    if (mmenu_leave != 0) goto leave;
    COUNT(3);
    if (game_started != 0 || demo_mode != 0) goto field;
    COUNT(3);
    mmenu_idle_count += 1;
    if (mmenu_idle_count != mmenu_demo_idle_fields) goto field;
    COUNT(7);
    demo_interrupted = 0;
    demo_mode = 1;
    mmenu_again = 1;
    demo_input_ptr = demo_record.address();
    mmenu_start_chosen = 1;
    mmenu_leave = 1;
    goto leave;
  field:
    CALL(wait_for_line_event);
    COUNT(3);
    if (play_done == 0 || demo_mode != 0) goto stick;
    CALL(play_overworld_music);
  stick:
    COUNT(2);
    push_args({stick_direction.address()});
    CALL(check_stick);
    COUNT(3);
    A7 += 4;
    if (demo_interrupted == 0) goto dimmer;
    COUNT(3);
    demo_mode = 0;
    demo_interrupted = 0;
    mmenu_idle_count = 0;
  dimmer:
    COUNT(3);
    D0 = 1;
    if (stick_direction != 0) goto dim;
    COUNT(3);
    pointer_buttons &= 3;
    if (pointer_buttons == 0) D0 = 0;
  dim:
    COUNT(8);
    push_args({D0, mmenu_dimmer_limit, read_error_count != disc_given_up ? 1u : 0u, game_started == 0 ? 1u : 0u, 1});
    CALL(screen_dimmer);
    COUNT(3);
    A7 += 20;
    if (pointer_buttons != 1 && pointer_buttons != 2) goto direction;
    COUNT(2);
    if (demo_mode == 0) mmenu_idle_count = 0;
    CALL(debounce_trig);
    COUNT(2);
    push_args({uint32_t(mmenu_option)});
    CALL(mmenu_choice);
    COUNT(2);
    A7 += 4;
    AGAIN(pass);
  direction:
    COUNT(3);
    D0 = stick_direction;
    if (D0 >= mmenu_direction_codes) goto no_move;
    COUNT(4);
    JUMP(mmenu_direction_base + read16_signed(mmenu_direction_table_at + 2 * D0));

  LABEL(previous_option, mmenu_previous_option_at);
    COUNT(3);
    if (demo_mode == 0) mmenu_idle_count = 0;
    if (mmenu_option == 0) goto restrict;
    COUNT(1);
    push_args({uint32_t(-1)});
    CALL(can_save_restore);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto restrict;
    COUNT(1);
    mmenu_option -= 1;
    goto restrict;

  LABEL(next_option, mmenu_next_option_at);
    COUNT(3);
    if (demo_mode == 0) mmenu_idle_count = 0;
    if (mmenu_option == uint8_t(mmenu_option_count - 1)) goto restrict;
    COUNT(1);
    push_args({1});
    CALL(can_save_restore);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto restrict;
    COUNT(1);
    mmenu_option += 1;
    goto restrict;

  LABEL(no_move, mmenu_no_move_at);
  restrict:
    // While the disc is given up the save offer's back option cannot be reached.
    COUNT(4);
    if (mmenu_page == mmenu_save_offer_page && read_error_count == disc_given_up && mmenu_option > 1)
        mmenu_option = 1;
    COUNT(2);
    if (mmenu_option == mmenu_shown_option) AGAIN(pass);
    COUNT(2);
    push_args({uint32_t(mmenu_option), uint32_t(mmenu_highlight_color)});
    CALL(mmenu_highlight_option);
    COUNT(3);
    A7 += 8;
    push_args({uint32_t(mmenu_shown_option), uint32_t(mmenu_text_color)});
    CALL(mmenu_highlight_option);
    COUNT(3);
    A7 += 8;
    mmenu_shown_option = mmenu_option;
    CALL(wait_for_menu_option);
    COUNT(1);
    AGAIN(pass);
  leave:
    COUNT(1);
    RTS();
END_ROUTINE(mmenu_loop)

// can_save_restore(direction): on the restore and save pages the candidates
// option + direction × k for k = 1, 2, ... (D7 the direction, D6 = k) until
// one the page can use; the option is moved to just before it.
ROUTINE(can_save_restore)
    COUNT(4);
    if (mmenu_page == mmenu_restore_page || mmenu_page == mmenu_save_page) goto search;
    COUNT(2);
    D0 = 1;
    RTS();
  search:
    COUNT(4);
    save_registers(reg_d6 | reg_d7);
    D7 = sign_extend8(saved_arg(reg_d6 | reg_d7, 1));
    D6 = 1;
  LOOP(candidate);
    COUNT(2);
    D0 = D7;
    D1 = D6;
    CALL(lib_mul32);
    COUNT(5);
    D0 += uint32_t(mmenu_option);
    if (int32_t(D0) < 0 || int32_t(D0) > int32_t(mmenu_option_count) - 1) goto none;
    COUNT(3);
    if (mmenu_page == mmenu_save_page ? slot_can_save[D0] != 0 : slot_empty[D0] == 0) goto accept;
    COUNT(2);
    D6 += 1;
    AGAIN(candidate);
  accept:
    COUNT(3);
    D0 = D7;
    D1 = D6 - 1;
    CALL(lib_mul32);
    COUNT(3);
    mmenu_option += uint8_t(D0);
    D0 = 1;
    goto done;
  none:
    COUNT(1);
    D0 = 0;
  done:
    COUNT(2);
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(can_save_restore)

// 25 fields (D7 counting down), then one stick reading.
ROUTINE(wait_for_menu_option)
    COUNT(3);
    save_registers(reg_d7);
    D7 = mmenu_move_pause_fields;
  LOOP(field);
    CALL(wait_for_line_event);
    COUNT(2);
    if (count_down(D7)) AGAIN(field);
    COUNT(2);
    push_args({stick_direction.address()});
    CALL(check_stick);
    COUNT(3);
    A7 += 4;
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(wait_for_menu_option)
