// init_rope throws; using_rope runs the rope's frame by its state;
// check_for_rope_path looks along a row for a reachable hook; draw_rope and
// erase_rope draw and clear the rope row by row within the view.
#include "game/hero/rope.h"

#include "game/enemies/sprite_records.h"
#include "game/hero/hero_images.h"
#include "game/hero/hero_setup.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint8_t action_climbing = 11;
constexpr uint8_t action_climbing_over = 14;
constexpr uint8_t action_throwing = 15;
constexpr int32_t hands_height = 11;   // the hero's hands above his feet

// The cells across which the rope reaches a hook in the same row.
bool rope_passes(uint32_t cell) {
    return cell == 48 || cell == 14 || cell == 31 || cell == 8 || cell == 5 || cell == 25;
}

void move_up(int32_t n) {
    hero_map_y -= n;
    hero_view_y -= n;
    slot_y[0] -= n;
    rope_low_y -= n;
}

void log_rope_state(uint32_t state) {
    if (log_first_time(rope_state_logged))
        log_message(1, "the rope is in state %u, which has no frame; nothing is done", state);
}

}  // namespace

bool rope_state_logged = false;

ROUTINE(init_rope)
    COUNT(5);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(7);
    A7 += 12;
    if (hero_ground_cell == 0 && hero_blocked == 0 && hero_exit_zone == 0 && hero_climbable_cell == 0 &&
        hero_ladder_cell == 0)
        goto done;
    COUNT(2);
    if (hero_hazard_cell != 0) goto done;
    COUNT(2);
    if (hero_slide_right != 0) goto done;
    COUNT(2);
    if (hero_slide_left() != 0) goto done;
    COUNT(2);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y - 1)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (hero_climbable_cell != 0 && D0 == 25) goto done;
    COUNT(2);
    if (hero_ladder_cell != 0 && D0 == 48) goto done;
    COUNT(10);
    hero_on_rope = rope_state::thrown;
    rope_x = hero_map_x;
    rope_low_y = hero_map_y - rope_throw_height;
    rope_tip_y = rope_low_y;
    saved_facing = hero_facing;
    hero_facing = facing_right;
    slot_x[0] = hero_view_x - hero_reference_right;
    hero_thrusting = 0;
    push_args({action_throwing});
    CALL(go_find_hero_action);
    COUNT(6);
    A7 += 4;
    slot_macro_index[0] = 0;
    show_hero_word(0);
    hero_step_request = 1;
    hero_macro_started = 0;
  done:
    COUNT(1);
    RTS();
END_ROUTINE(init_rope)

ROUTINE(using_rope)
    COUNT(3);
    switch (hero_on_rope) {
        case rope_state::none: goto done;
        case rope_state::thrown: goto thrown;
        case rope_state::caught: goto caught;
        case rope_state::missed: goto missed;
        case rope_state::climbing: goto climbing;
        case rope_state::climbing_over: goto climbing_over;
        case rope_state::finished: goto finished;
        default: break;
    }
    log_rope_state(hero_on_rope);
    goto done;

    // The tip flies up; the three rows it crossed are tried from the lowest.
  thrown:
    COUNT(4);
    rope_tip_y -= rope_speed;
    if (rope_tip_y > pf_y + 1) goto try_rows;
    COUNT(2);
    rope_tip_y = pf_y + 1;
    hero_on_rope = rope_state::missed;
  try_rows:
    COUNT(3);
    push_args({uint32_t(rope_x), uint32_t(rope_tip_y + 2)});
    CALL(check_for_rope_path);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto second_row;
    COUNT(2);
    rope_tip_y += 2;
    goto done;
  second_row:
    COUNT(3);
    push_args({uint32_t(rope_x), uint32_t(rope_tip_y + 1)});
    CALL(check_for_rope_path);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto third_row;
    COUNT(2);
    rope_tip_y += 1;
    goto done;
  third_row:
    COUNT(3);
    push_args({uint32_t(rope_x), uint32_t(rope_tip_y)});
    CALL(check_for_rope_path);
    COUNT(2);
    A7 += 8;
    goto done;

  caught:
    COUNT(3);
    item_8 = uint16_t(item_8 - 1);
    push_args({action_climbing});
    CALL(go_find_hero_action);
    COUNT(5);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_on_rope = rope_state::climbing;
    hero_step_request = 1;
    goto done;

    // The tip falls back to the lower end.
  missed:
    COUNT(3);
    if (rope_tip_y >= rope_low_y) goto back;
    COUNT(3);
    rope_tip_y += rope_speed;
    if (rope_tip_y < rope_low_y) goto done;
    COUNT(1);
    rope_tip_y = rope_low_y;
  back:
    COUNT(4);
    hero_on_rope = rope_state::finished;
    hero_facing = saved_facing;
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    show_hero_word(0);
    goto done;

  climbing:
    COUNT(3);
    if (hero_map_y - hands_height <= rope_tip_y) goto at_the_tip;
    COUNT(8);
    move_up(1);
    hero_macro_started = rope_step_parity != 0 ? 1 : 0;
    rope_step_parity = 1 - rope_step_parity;
    hero_step_request = 1;
    goto done;
  at_the_tip:
    COUNT(4);
    move_up(rope_speed);
    hero_on_rope = rope_state::climbing_over;
    push_args({action_climbing_over});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_step_request = 1;
    goto done;

  climbing_over:
    COUNT(3);
    if (hero_map_y <= rope_tip_y) goto on_the_ledge;
    COUNT(5);
    D0 = uint32_t(hero_map_y - rope_tip_y);
    if (int32_t(D0) >= rope_speed) D0 = uint32_t(rope_speed);
    move_up(int32_t(D0));
    hero_step_request = 1;
    goto done;
  on_the_ledge:
    COUNT(4);
    hero_on_rope = rope_state::finished;
    hero_facing = saved_facing;
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_step_request = 1;
    goto done;

  finished:
    COUNT(1);
    hero_on_rope = rope_state::none;

  done:
    COUNT(1);
    RTS();
END_ROUTINE(using_rope)

// D7 = the x scanned, D6 = the row's last x.
ROUTINE(check_for_rope_path)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    push_args({frame_arg(1), frame_arg(2)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 == rope_hook_cell) goto found;
    COUNT(2);
    if (!rope_passes(D0)) goto not_found;
    COUNT(2);
    D7 = frame_arg(1);
  LOOP(left);
    COUNT(2);
    if (int32_t(D7) <= 0) goto right;
    COUNT(3);
    D7 -= 1;
    push_args({D7, frame_arg(2)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 == rope_hook_cell) goto found;
    COUNT(2);
    if (rope_passes(D0)) AGAIN(left);
  right:
    COUNT(3);
    D7 = frame_arg(1);
    D6 = pf_map_width - 1;
  LOOP(rightwards);
    COUNT(2);
    if (int32_t(D7) >= int32_t(D6)) goto not_found;
    COUNT(3);
    D7 += 1;
    push_args({D7, frame_arg(2)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 == rope_hook_cell) goto found;
    COUNT(2);
    if (rope_passes(D0)) AGAIN(rightwards);
  not_found:
    COUNT(1);
    D0 = 0;
    goto done;
  found:
    COUNT(2);
    hero_on_rope = rope_state::caught;
    D0 = 1;
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(check_for_rope_path)

// D7 = the row r, D6 = px.
ROUTINE(draw_rope)
    COUNT(3);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    if (hero_on_rope == rope_state::none) goto done;
    COUNT(3);
    D6 = uint32_t((rope_x - pf_x) * 4);
    D7 = uint32_t(rope_low_y);
  LOOP(rows);
    COUNT(2);
    if (int32_t(D7) < rope_tip_y) goto done;
    COUNT(3);
    D0 = D7 - uint32_t(pf_y);
    if (int32_t(D0) <= 0) goto next;
    COUNT(3);
    push_args({D6, D0 * 4, draw_buffer + frame_arg(1), row_offsets});
    CALL_GUEST(rope_draw_routine);
    COUNT(1);
    A7 += 16;
  next:
    COUNT(2);
    D7 -= 1;
    AGAIN(rows);
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(draw_rope)

// D7 = the row r.
ROUTINE(erase_rope)
    COUNT(3);
    link_a6(0);
    save_registers(reg_d7);
    if (hero_on_rope == rope_state::none) goto done;
    COUNT(1);
    D7 = uint32_t(rope_low_y);
  LOOP(rows);
    COUNT(3);
    if (int32_t(D7) < rope_tip_y - rope_speed) goto done;
    COUNT(3);
    D0 = D7 - uint32_t(pf_y);
    if (int32_t(D0) <= 0) goto next;
    COUNT(3);
    push_args({uint32_t(rope_x - pf_x), D0, draw_buffer + frame_arg(1)});
    CALL(erase_block_16x4);
    COUNT(1);
    A7 += 12;
  next:
    COUNT(2);
    D7 -= 1;
    AGAIN(rows);
  done:
    COUNT(3);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(erase_rope)
