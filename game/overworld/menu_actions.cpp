// The main menu's driver, which carries out the menu's choice (the credits
// and the end of the program, a new game or the rest of the idle demo, the
// help's start), and quitting. do_mmenu_code calls itself for the inner menu
// of the demo and after a help cut short.
#include "game/items/tool_list.h"
#include "game/overworld/main_menu.h"

#include "game/lib/globals.h"

namespace {

// Item numbers the help parks and tops up.
constexpr uint32_t lamp = 0, oil = 19, ropes = 8, bombs = 7, rubies_item = 21;
constexpr uint32_t upgrade1 = 23, upgrade2 = 24;

void raise_to(uint32_t item, uint16_t least) {
    COUNT(3);
    if (item_quantity[item] < least) item_quantity[item] = least;
}

// The help's items parked in help_saved_items, then its equipment given.
void park_and_top_up_items() {
    COUNT(16);
    help_saved_items[0] = item_quantity[lamp];
    help_saved_items[1] = item_quantity[oil];
    help_saved_items[2] = item_quantity[ropes];
    help_saved_items[3] = item_quantity[rubies_item];
    help_saved_items[4] = item_quantity[upgrade2];
    help_saved_items[6] = item_quantity[upgrade1];
    help_saved_items[5] = item_quantity[bombs];
    help_saved_items[7] = uint16_t(sign_extend8(selected_tool));
    selected_tool = no_tool;
    item_quantity[lamp] = 1;
    raise_to(oil, 3);
    raise_to(ropes, 6);
    raise_to(bombs, 3);
    raise_to(rubies_item, 38);
    COUNT(2);
    item_quantity[upgrade2] = 0;
    item_quantity[upgrade1] = 0;
}

}  // namespace

ROUTINE(do_mmenu_code)
  LOOP(menu);
    CALL(mmenu_init);
    COUNT(2);
    if (mmenu_quit_chosen == 0) goto not_quit;
    CALL(roll_credits);
    COUNT(1);
    push_args({0});
    CALL(quit_game);
    COUNT(2);
    A7 += 4;
    goto again;
  not_quit:
    COUNT(2);
    if (mmenu_start_chosen == 0) goto not_start;
    COUNT(1);
    push_args({0});
    CALL(play_background_animation);
    COUNT(3);
    A7 += 4;
    if (demo_mode == 0) goto new_game;
    COUNT(2);
    if (demo_interrupted != 0) goto demo_off;
    CALL(do_mmenu_code);
    COUNT(2);
    if (demo_interrupted == 0) goto again;
  demo_off:
    CALL(set_mkt_demo_off);
    COUNT(1);
    goto again;
  new_game:
    COUNT(5);
    demo_interrupted = 0;
    play_done = 1;
    all_unlocked = 0;
    undying_flag = 0;
    CALL(initial_item_quantity);
    COUNT(1);
    CALL(initial_areas);
    COUNT(2);
    selected_tool = no_tool;
    CALL(set_life_hearts);
    COUNT(1);
    goto common;
  not_start:
    COUNT(2);
    if (mmenu_help_chosen == 0) goto common;
    COUNT(6);
    help_mode = 1;
    help_script_ptr = help_script.address();
    voice_queue_ptr = help_voice_list.address();
    help_speaking = 0;
    help_script_flag = 0;
    CALL(set_life_hearts);
    park_and_top_up_items();
    COUNT(9);
    pointer_x = mmenu_centre_x;
    pointer_y = 120;
    push_args({video_path, alu_lsl_l(uint32_t(pointer_x), 1), uint32_t(pointer_y) * 2});
    CALL(pt_set_position);
    COUNT(5);
    A7 += 12;
    pointer_prev_x = pointer_x;
    pointer_prev_y = pointer_y;
    push_args({help_intro_animation});
    CALL(play_animation);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) goto help_cut_short;
    COUNT(2);
    mmenu_again = 0;
    push_args({5});
    CALL(delayed_wait);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) goto help_cut_short;
    COUNT(3);
    pointer_buttons = 0;
    voice_queue_active = 1;
    push_args({video_path});
    CALL(gc_show);
    COUNT(2);
    A7 += 4;
    RTS();
  help_cut_short:
    CALL(set_ov_help_off);
    COUNT(1);
    help_done = 1;
    CALL(do_mmenu_code);
    COUNT(1);
    goto again;
  common:
    COUNT(3);
    if (help_mode != 0 || demo_mode != 0) goto show_cursor;
    COUNT(2);
    if (game_started == 0) {
        COUNT(2);
        saved_cursor_x = 128;
        saved_cursor_y = 60;
    }
    COUNT(1);
    game_started = 1;
  show_cursor:
    COUNT(1);
    push_args({video_path});
    CALL(gc_show);
    COUNT(1);
    A7 += 4;
  again:
    COUNT(2);
    if (mmenu_again != 0) AGAIN(menu);
    COUNT(1);
    RTS();
END_ROUTINE(do_mmenu_code)

// quit_game(status): a given-up disc fades plane A first; real-time play
// stops, three fields pass, the cursor goes and the program ends.
ROUTINE(quit_game)
    COUNT(3);
    save_registers(reg_d7);
    if (read_error_count != disc_given_up) goto stop;
    CALL(fade_out_plane_A);
  stop:
    CALL(abort_rtrs);
    COUNT(1);
    D7 = 3;
  LOOP(field);
    CALL(wait_for_line_event);
    COUNT(2);
    if (count_down(D7)) AGAIN(field);
    COUNT(2);
    push_args({video_path});
    CALL(gc_hide);
    COUNT(2);
    A7 += 4;
    push_args({saved_arg(reg_d7, 1)});
    CALL(lib_exit);
    COUNT(3);
    A7 += 4;
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(quit_game)
