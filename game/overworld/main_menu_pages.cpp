// Opening the main menu, switching its pages, the options' actions, and the
// two clears of the panel. mmenu_choice keeps its frame (LINK A6) for the
// handlers, which read the option as frame_arg(1).
#include "game/overworld/main_menu.h"

#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

// The page's option handler for `option`, or none (false) when the option is
// negative or beyond the page's last one.
bool option_target(uint32_t page, uint32_t option, uint32_t& target) {
    const MenuOptionTable& t = mmenu_option_tables[page];
    if (int32_t(option) < 0 || int32_t(option) > int32_t(t.last_option)) return false;
    target = t.base + read16_signed(t.entries_at + 2 * option);
    return true;
}

}  // namespace

ROUTINE(mmenu_init)
    COUNT(9);
    mmenu_title = mmenu_normal_title;
    font_stride = panel_stride;
    mmenu_title_color = mmenu_title_colour;
    mmenu_page_title_color = mmenu_page_title_colour;
    mmenu_text_color = mmenu_text_colour;
    mmenu_highlight_color = mmenu_highlight_colour;
    mmenu_unavailable_color = mmenu_unavailable_colour;
    COUNT(2);
    if (no_save_space != 0) {
        COUNT(3);
        D0 = mmenu_no_room_page;
        mmenu_title = mmenu_warning_title;
        mmenu_title_color = mmenu_page_title_color;
    } else if (read_error_count == disc_given_up) {
        COUNT(3);
        D0 = mmenu_save_offer_page;
    } else {
        COUNT(3);
        D0 = mmenu_main_page;
    }
    COUNT(4);
    mmenu_page = uint8_t(D0);
    mmenu_leave = 0;
    mmenu_saved = 0;
    CALL(mmenu_initial_clear);
    CALL(mmenu_initial_draw);
    COUNT(2);
    push_args({video_path});
    CALL(gc_hide);
    COUNT(3);
    A7 += 4;
    push_args({uint32_t(mmenu_page)});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    CALL(debounce_trig);
    COUNT(2);
    mmenu_idle_count = 0;
    CALL(mmenu_loop);
    COUNT(1);
    CALL(mmenu_scroll_up);
    COUNT(1);
    CALL(debounce_stick);
    COUNT(1);
    RTS();
END_ROUTINE(mmenu_init)

// The page's handler through the page table, then the option's through the
// page's table; each action ends at done.
ROUTINE(mmenu_choice)
    COUNT(4);
    link_a6(0);
    if (mmenu_page > 6) goto done;
    COUNT(4);
    JUMP(mmenu_page_base + read16_signed(mmenu_page_table_at + 2 * uint32_t(mmenu_page)));

#define OPTION_DISPATCH(page)                                   \
    COUNT(5);                                                   \
    if (!option_target((page), frame_arg(1), D0)) goto done;    \
    COUNT(3);                                                   \
    JUMP(D0)

  LABEL(main_page, mmenu_main_page_at);
    OPTION_DISPATCH(0);
  LABEL(restore_page, mmenu_restore_page_at);
    OPTION_DISPATCH(1);
  LABEL(save_page, mmenu_save_page_at);
    OPTION_DISPATCH(2);
  LABEL(new_game_page, mmenu_new_game_page_at);
    OPTION_DISPATCH(3);
  LABEL(save_offer_page, mmenu_save_offer_page_at);
    OPTION_DISPATCH(4);
  LABEL(quit_page, mmenu_quit_page_at);
    OPTION_DISPATCH(5);
  LABEL(no_room_page, mmenu_no_room_page_at);
    OPTION_DISPATCH(6);
#undef OPTION_DISPATCH

  LABEL(continue_game, mmenu_continue_at);
    COUNT(2);
    if (game_started == 0) {
        COUNT(1);
        mmenu_start_chosen = 1;
    }
    COUNT(2);
    mmenu_leave = 1;
    goto done;

  LABEL(to_restore, mmenu_to_restore_at);
    COUNT(1);
    push_args({1});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(to_save, mmenu_to_save_at);
    COUNT(1);
    push_args({2});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(to_new_game, mmenu_to_new_game_at);
    COUNT(1);
    push_args({3});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  // After a save in this opening, or on the title, straight to the quit page;
  // else the save offer when a slot can take a save.
  LABEL(to_quit, mmenu_to_quit_at);
    COUNT(4);
    D0 = mmenu_quit_page;
    if (mmenu_saved != 0 || game_started == 0) goto quit_page_chosen;
    COUNT(6);
    if (slot_can_save[0] != 0 || slot_can_save[1] != 0 || slot_can_save[2] != 0) D0 = mmenu_save_offer_page;
  quit_page_chosen:
    COUNT(1);
    push_args({D0});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(help, mmenu_help_at);
    COUNT(3);
    mmenu_leave = 1;
    mmenu_help_chosen = 1;
    goto done;

  // The load's result is not examined: the menu ends in any case.
  LABEL(restore_slot, mmenu_restore_slot_at);
    COUNT(3);
    push_args({frame_arg(1) + 1});
    CALL(load_game_from_NVR);
    COUNT(3);
    A7 += 4;
    if (D0 != 0)
        log_message(1, "loading slot %u failed (error %u): the menu ends as after a load", frame_arg(1) + 1, D0);
    mmenu_leave = 1;
    CALL(set_life_hearts);
    COUNT(2);
    lantern_level = 0;
    goto done;

  LABEL(restore_back, mmenu_restore_back_at);
    COUNT(1);
    push_args({0});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  // The save's result is not examined: the save counts as made in any case.
  LABEL(save_slot, mmenu_save_slot_at);
    COUNT(3);
    push_args({frame_arg(1) + 1});
    CALL(save_game_to_NVR);
    COUNT(3);
    A7 += 4;
    if (D0 != 0)
        log_message(1, "saving to slot %u failed (error %u): the menu goes on as after a save", frame_arg(1) + 1, D0);
    if (read_error_count != disc_given_up) goto saved;
    COUNT(1);
    push_args({0});
    CALL(quit_game);
    COUNT(1);
    A7 += 4;
  saved:
    COUNT(3);
    mmenu_saved = 1;
    if (mmenu_save_then_quit == 0) goto save_back_to_main;
    COUNT(3);
    mmenu_leave = 1;
    mmenu_quit_chosen = 1;
    goto done;

  LABEL(save_back, mmenu_save_back_at);
    COUNT(2);
    if (read_error_count != disc_given_up) goto save_back_to_main;
    COUNT(1);
    push_args({0});
    CALL(quit_game);
    COUNT(1);
    A7 += 4;
  save_back_to_main:
    COUNT(1);
    push_args({0});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(start_new, mmenu_start_new_at);
    COUNT(3);
    mmenu_leave = 1;
    mmenu_start_chosen = 1;
    goto done;

  LABEL(new_game_back, mmenu_new_game_back_at);
    COUNT(1);
    push_args({0});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(save_first, mmenu_save_first_at);
    COUNT(2);
    mmenu_save_then_quit = 1;
    push_args({2});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(offer_quit, mmenu_offer_quit_at);
    COUNT(2);
    if (read_error_count != disc_given_up) goto offer_quit_chosen;
    COUNT(1);
    push_args({0});
    CALL(quit_game);
    COUNT(1);
    A7 += 4;
  offer_quit_chosen:
    COUNT(3);
    mmenu_leave = 1;
    mmenu_quit_chosen = 1;
    goto done;

  LABEL(offer_back, mmenu_offer_back_at);
    COUNT(1);
    push_args({0});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(quit, mmenu_quit_at);
    COUNT(3);
    mmenu_leave = 1;
    mmenu_quit_chosen = 1;
    goto done;

  LABEL(quit_back, mmenu_quit_back_at);
    COUNT(1);
    push_args({0});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  // The warning gives way to the normal menu: the panel slides away and in
  // again with the normal title on page 0.
  LABEL(no_room_continue, mmenu_no_room_continue_at);
    COUNT(4);
    no_save_space = 0;
    mmenu_title = mmenu_normal_title;
    mmenu_title_color = mmenu_title_colour;
    CALL(mmenu_scroll_up);
    COUNT(1);
    CALL(mmenu_initial_clear);
    COUNT(1);
    CALL(mmenu_initial_draw);
    COUNT(1);
    push_args({0});
    CALL(new_mmenu);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(no_room_quit, mmenu_no_room_quit_at);
    COUNT(3);
    mmenu_leave = 1;
    mmenu_quit_chosen = 1;
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(mmenu_choice)

// Page 0 forgets the choices and a pending save-then-quit. A page switch
// while the panel is open rolls it up to the title, redraws the options and
// rolls it open again; the first page slides the whole panel in.
ROUTINE(new_mmenu)
    COUNT(3);
    D0 = arg(1) & 0xFF;
    if (D0 == 0) {
        COUNT(4);
        mmenu_save_then_quit = 0;
        mmenu_quit_chosen = 0;
        mmenu_help_chosen = 0;
        mmenu_start_chosen = 0;
    }
    COUNT(4);
    mmenu_page = uint8_t(D0);
    mmenu_option_count = mmenu_option_counts[D0];
    if (help_done != 0) {
        COUNT(3);
        mmenu_option = mmenu_help_option;
        help_done = 0;
    } else {
        COUNT(2);
        mmenu_option = 0;
    }
    COUNT(3);
    mmenu_shown_option = 0;
    if (mmenu_panel_in == 0 || mmenu_panel_open == 0) goto redraw;
    CALL(mmenu_scroll_up_intermediate);
  redraw:
    COUNT(1);
    CALL(mmenu_clear_area);
    COUNT(1);
    CALL(mmenu_redraw);
    COUNT(2);
    if (mmenu_panel_in != 0) goto rolled_in;
    CALL(mmenu_scroll_down);
  rolled_in:
    COUNT(2);
    if (mmenu_panel_open != 0) goto open;
    CALL(mmenu_scroll_down_intermediate);
  open:
    COUNT(1);
    CALL(debounce_stick);
    COUNT(1);
    RTS();
END_ROUTINE(new_mmenu)

// Plane A's first buffer cleared, then the panel's rectangle in colour 20
// line by line (D7 the old text_buffer, D6 the line).
ROUTINE(mmenu_initial_clear)
    COUNT(2);
    push_args({plane_A_buf0});
    CALL(clear_buffer_416x240);
    COUNT(6);
    A7 += 4;
    save_registers(reg_d6 | reg_d7);
    D7 = text_buffer;
    text_buffer = plane_A_buf0;
    D6 = panel_top;
  LOOP(line);
    COUNT(2);
    push_args({panel_left, D6, panel_right, D6, mmenu_panel_colour});
    CALL(draw_line);
    COUNT(4);
    A7 += 20;
    D6 += 1;
    if (D6 <= panel_bottom) AGAIN(line);
    COUNT(3);
    text_buffer = D7;
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(mmenu_initial_clear)

// The option area below the title, from line font_height + 25 to 210.
ROUTINE(mmenu_clear_area)
    COUNT(5);
    save_registers(reg_d6 | reg_d7);
    D7 = text_buffer;
    text_buffer = plane_A_buf0;
    D6 = font_height + 25;
  LOOP(line);
    COUNT(3);
    if (int32_t(D6) > int32_t(option_area_bottom)) goto cleared;
    push_args({option_area_left, D6, option_area_right, D6, mmenu_panel_colour});
    CALL(draw_line);
    COUNT(3);
    A7 += 20;
    D6 += 1;
    AGAIN(line);
  cleared:
    COUNT(3);
    text_buffer = D7;
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(mmenu_clear_area)
