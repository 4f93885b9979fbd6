// The death and continue screen. death_loop keeps its sound-played flag in
// the long at A6-4; draw_death_number formats the number into the 4-byte
// text at A6-4. draw_filled_rect keeps the pen in A0, the filled long in D3,
// the rows left in D4 and the columns of the row in D2 and D5.
#include "game/playfield/death_screen.h"

#include "game/core/buffer_layout.h"
#include "game/lib/globals.h"

namespace {

constexpr uint32_t hero_action_size = 6;
constexpr uint32_t action_macro_field = 2;

// Word `index` of the macro of the hero's current action.
uint32_t macro_word(uint32_t index) {
    uint32_t action = hero_actions.address() + uint32_t(slot_action[0]) * hero_action_size;
    return read16(read32(action + action_macro_field) + 2 * index);
}

// The address of the hero's image number `word`.
uint32_t hero_image(uint32_t word) { return read32(slot_images + 4 * word); }

}  // namespace

// death_back_page (drawn now) and death_front_page (shown) from page_A, each
// page × 99,840 + 32; `after` counts the block that follows the second product.
#define DEATH_PAGES(after)                \
    D0 = 1 - page_A;                      \
    D1 = plane_A_page_size;               \
    CALL(lib_mul32);                      \
    COUNT(4);                             \
    D0 += plane_A_head_size;              \
    death_back_page = D0;                 \
    D0 = page_A;                          \
    D1 = plane_A_page_size;               \
    CALL(lib_mul32);                      \
    COUNT(after);                         \
    D0 += plane_A_head_size;              \
    death_front_page = D0

// The pages are computed from page_A: death_back_page (drawn now) and
// death_front_page (shown), each page × 99,840 + 32.
ROUTINE(init_death)
    COUNT(4);
    link_a6(0);
    DEATH_PAGES(12);
    hero_macro_started = 0;
    hero_jumping = 0;
    hero_falling = 0;
    hero_crouching = 0;
    hero_on_ladder = 0;
    hero_on_climbable = 0;
    hero_thrusting = 0;
    hero_sprite_info_19 = 0;
    push_args({death_pose_action});
    CALL(go_find_hero_action);
    COUNT(9);
    A7 += 4;
    slot_macro_index[0] = 0;
    slot_frame[0] = hero_image(macro_word(0));
    continue_countdown = death_ticks;
    push_args({draw_buffer + death_back_page});
    CALL(clear_buffer_416x240);
    COUNT(3);
    A7 += 4;
    push_args({death_back_page});
    CALL(draw_initial_death_screen);
    COUNT(2);
    A7 += 4;
    CALL(flip_A);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(1);
    CALL(death_loop_bottom);
    COUNT(3);
    DEATH_PAGES(4);
    push_args({draw_buffer + death_back_page});
    CALL(clear_buffer_416x240);
    COUNT(3);
    A7 += 4;
    push_args({death_back_page});
    CALL(draw_initial_death_screen);
    COUNT(4);
    A7 += 4;
    continue_chosen = 0;
    continue_pose_done = 0;
    CALL(death_loop);
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(init_death)

// death_loop's frame: whether the press's sound has been played.
FRAME_LOCAL(sound_played, -4, u32)
// draw_death_number's frame: the countdown's two characters and their end.
FRAME_LOCAL(number_text, -4, u32)

// One pass per frame tick until the countdown runs out (22) or the continue
// animation has ended (23). Button value 3 (both) does not continue.
ROUTINE(death_loop)
    COUNT(3);
    link_a6(-4);
    sound_played = 0;
  LOOP(tick);
    COUNT(2);
    if (frame_tick == 0) {
        SKIP_IDLE_PASSES(tick);   // only a signal handler at a yield changes what it tests
        AGAIN(tick);
    }
    COUNT(3);
    frame_tick = 0;
    push_args({stick_direction.address()});
    CALL(check_stick);
    COUNT(3);
    A7 += 4;
    if (pointer_buttons == 1) goto pressed;
    COUNT(2);
    if (pointer_buttons != 2) goto countdown;
  pressed:
    COUNT(1);
    CALL(start_continue);
    COUNT(2);
    if (sound_played != 0) goto countdown;
    COUNT(2);
    push_args({0});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    sound_played = 1;
  countdown:
    COUNT(2);
    if (continue_chosen != 0) goto pose;
    COUNT(3);
    continue_countdown -= 1;
    if (int32_t(uint32_t(continue_countdown)) > 0) goto draw;
    COUNT(3);
    D0 = death_game_over;
    unlink_a6();
    RTS();
  pose:
    COUNT(1);
    CALL(update_death_pose);
  draw:
    COUNT(3);
    DEATH_PAGES(4);
    push_args({death_back_page});
    CALL(draw_death_number);
    COUNT(5);
    A7 += 4;
    push_args({draw_buffer + death_back_page, 0, page_row_bytes});
    CALL(draw_sprite_rle);
    COUNT(2);
    A7 += 12;
    CALL(flip_A);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(2);
    if (continue_pose_done == 0) goto next_tick;
    COUNT(3);
    D0 = death_continue;
    unlink_a6();
    RTS();
  next_tick:
    COUNT(1);
    CALL(death_loop_bottom);
    COUNT(1);
    AGAIN(tick);
END_ROUTINE(death_loop)

// The first press starts the hero's continue action.
ROUTINE(start_continue)
    COUNT(2);
    if (continue_chosen != 0) goto done;
    COUNT(6);
    continue_chosen = 1;
    hero_macro_started = 0;
    hero_thrusting = 1;
    hero_sprite_info_17 = 0;
    push_args({continue_action});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    slot_macro_index[0] = 0;
  done:
    COUNT(1);
    RTS();
END_ROUTINE(start_continue)

// One macro step of the continue action; the step that reaches the end
// word shows word 0 again and ends the screen.
ROUTINE(update_death_pose)
    COUNT(2);
    if (hero_macro_started == 0) goto started;
    COUNT(1);
    slot_macro_index[0] += 1;
  started:
    COUNT(3);
    hero_macro_started = 1;
    if (hero_thrusting == 0) goto frame;
    COUNT(3);
    if (macro_word(slot_macro_index[0]) != macro_end_word) goto frame;
    COUNT(2);
    slot_macro_index[0] = 0;
    continue_pose_done = 1;
  frame:
    COUNT(5);
    slot_frame[0] = hero_image(macro_word(slot_macro_index[0]));
    RTS();
END_ROUTINE(update_death_pose)

// Cleans the page flip_A has just hidden: the hero's area and the number.
ROUTINE(death_loop_bottom)
    COUNT(7);
    link_a6(0);
    push_args({death_hero_erase_x1, death_hero_erase_y1, death_hero_erase_x2, death_hero_erase_y2,
               draw_buffer + death_front_page, death_erase_colour});
    CALL(draw_filled_rect);
    COUNT(5);
    A7 += 24;
    slot_screen_y[0] = slot_y[0];
    slot_screen_x[0] = slot_x[0];
    push_args({death_front_page});
    CALL(erase_death_number);
    COUNT(3);
    A7 += 4;
    unlink_a6();
    RTS();
END_ROUTINE(death_loop_bottom)

// draw_filled_rect(x1, y1, x2, y2, buffer, colour): rows y1 to y2, each
// from x1 by whole longs up to the last x1 + 4k not beyond x2.
ROUTINE(draw_filled_rect)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5);
    D0 = frame_arg(2);
    D1 = page_row_bytes;
    CALL(lib_mul32);
    COUNT(12);
    A0 = frame_arg(5) + D0 + frame_arg(1);
    D3 = frame_arg(6) & 0xFF;
    D3 |= D3 << 8;
    D3 |= D3 << 16;
    D4 = frame_arg(4) - frame_arg(2);
    if (int32_t(D4) < 0) goto done;
  LOOP(row);
    COUNT(2);
    D2 = frame_arg(1);
    if (int32_t(D2) > int32_t(frame_arg(3))) goto row_end;
  LOOP(column);
    COUNT(4);
    write32(A0, D3);
    A0 += 4;
    D2 += 4;
    if (int32_t(D2) <= int32_t(frame_arg(3))) AGAIN(column);
  row_end:
    COUNT(8);
    D5 = page_row_bytes - (frame_arg(3) - frame_arg(1));
    D5 = uint32_t(int32_t(D5) / 4);
    A0 += 4 * D5 - 4;
    D4 -= 1;
    if (int32_t(D4) >= 0) AGAIN(row);
  done:
    COUNT(3);
    restore_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5);
    unlink_a6();
    RTS();
END_ROUTINE(draw_filled_rect)

// The box, the hero at its place, the text and the number into the page at
// draw_buffer + offset.
ROUTINE(draw_initial_death_screen)
    COUNT(10);
    link_a6(0);
    push_args({draw_buffer + frame_arg(1), death_box_x1, death_box_y1, death_box_x2, death_box_y2, death_box_fill,
               death_box_outline});
    CALL(draw_outlined_box);
    COUNT(9);
    A7 += 28;
    slot_x[0] = death_hero_slot_x;
    slot_screen_x[0] = death_hero_slot_x;
    slot_y[0] = death_hero_slot_y;
    slot_screen_y[0] = death_hero_slot_y;
    push_args({draw_buffer + frame_arg(1), 0, page_row_bytes});
    CALL(draw_sprite_rle);
    COUNT(6);
    A7 += 12;
    push_args({death_text_x, death_text_y, death_text.address(), draw_buffer + frame_arg(1)});
    CALL(font_draw);
    COUNT(3);
    A7 += 16;
    push_args({frame_arg(1)});
    CALL(draw_death_number);
    COUNT(3);
    A7 += 4;
    unlink_a6();
    RTS();
END_ROUTINE(draw_initial_death_screen)

// The countdown in seconds (continue_countdown / 16) in two characters, in
// colour (continue_countdown mod 16) / 2 + 1.
ROUTINE(draw_death_number)
    COUNT(3);
    link_a6(-4);
    D0 = continue_countdown;
    D1 = 16;
    CALL(lib_sdiv32);
    COUNT(4);
    push_args({number_text.address(), 2, D0});
    CALL(my_sprintf);
    COUNT(3);
    A7 += 12;
    D0 = continue_countdown;
    D1 = 16;
    CALL(lib_smod32);
    COUNT(1);
    D1 = 2;
    CALL(lib_sdiv32);
    COUNT(7);
    D0 += 1;
    push_args({death_number_x, death_number_y, number_text.address(), draw_buffer + frame_arg(1), D0});
    CALL(color_font_draw);
    COUNT(3);
    A7 += 20;
    unlink_a6();
    RTS();
END_ROUTINE(draw_death_number)

ROUTINE(erase_death_number)
    COUNT(8);
    link_a6(0);
    push_args({death_number_x, death_number_y, death_number_erase_x2, death_number_erase_y2,
               draw_buffer + frame_arg(1), death_erase_colour});
    CALL(draw_filled_rect);
    COUNT(3);
    A7 += 24;
    unlink_a6();
    RTS();
END_ROUTINE(erase_death_number)
