// climb moves the hero by the stick direction, the latched one while it is
// set; the kind flag is the long of hero_block_info that marks the kind of
// cell climbed. Five exits leave the climb: the top, the foot on ground, the
// foot in the air, a slope beside and a jump off.
#include "game/hero/hero_cells.h"
#include "game/hero/climbing.h"

#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

constexpr uint32_t latched_up = 8;
constexpr int32_t look_above = 11;     // rows above the feet that tell the top is near
constexpr uint8_t delay_threshold = 10;

constexpr uint32_t latched_direction = 4;   // the stick record's +4
constexpr uint32_t latched_side = 8;        // +8

// The seven cells around the one below the feet whose codes tell ground.
constexpr int32_t around_dx[7] = {0, 1, 1, 1, -1, -1, -1};
constexpr int32_t around_dy[7] = {1, -1, 0, 1, -1, 0, 1};

void climbing_step() {
    hero_macro_started = climb_step_parity != 0 ? 1 : 0;
    climb_step_parity = 1 - climb_step_parity;
    hero_step_request = 1;
}

void leave_the_climb() {
    hero_on_ladder = 0;
    hero_on_climbable = 0;
    write32(hero_sprite_info.address() + sprite_info::direction, saved_facing);
}

uint8_t current_action_id() {
    return read8(hero_actions.address() + uint32_t(slot_action[0]) * action_entry::size + action_entry::id);
}

}  // namespace

// D7 = the direction, A4 = the kind flag, A3 = the stick record; D6 = a
// count of the frame's loop, D5 = the side s.
ROUTINE(climb)
    COUNT(8);
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7 | reg_a3 | reg_a4);
    A4 = frame_arg(3);
    A3 = frame_arg(4);
    if (read32(A3 + latched_direction) == 0) goto direction;
    COUNT(1);
    write32(A3, read32(A3 + latched_direction));
  direction:
    COUNT(6);
    D7 = read32(A3);
    if (D7 == 8 || D7 == 1 || D7 == 7) goto up;
    COUNT(6);
    if (D7 == 4 || D7 == 3 || D7 == 5) goto down;
    COUNT(3);
    D5 = 1;
    if (D7 == 2) goto side;
    COUNT(3);
    D5 = uint32_t(-1);
    if (D7 == 6) goto side;
    COUNT(1);
    goto done;

  up:
    COUNT(2);
    push_cell_test(0, -1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_exit_zone == 0) goto up_climbable;
    COUNT(2);
    move_vertically(-1);
    goto done;
  up_climbable:
    COUNT(2);
    if (read32(A4) == 0) goto done;
    COUNT(2);
    push_cell_test(0, -look_above);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (read32(A4) == 0) goto over_the_edge;
    COUNT(8);
    move_vertically(-1);
    climbing_step();
    goto top_test;
  over_the_edge:
    COUNT(5);
    move_vertically(-3);
    if (current_action_id() != (frame_arg(1) & 0xFF)) goto still_over;
    COUNT(2);
    push_args({frame_arg(2) & 0xFF});
    CALL(go_find_hero_action);
    COUNT(3);
    A7 += 4;
    slot_macro_index[0] = 0;
    write32(A3 + latched_direction, latched_up);
    goto over_step;
  still_over:
    COUNT(1);
    hero_macro_started = 1;
  over_step:
    COUNT(3);
    hero_step_request = 1;
    // After every upward step: the top when the cell above is not of the kind.
  top_test:
    COUNT(1);
    push_cell_test(0, -1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (read32(A4) != 0) goto done;
    COUNT(5);
    leave_the_climb();
    hero_up_delay = 0;
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(3);
    A7 += 4;
    slot_macro_index[0] = 0;
    goto done;

  down:
    COUNT(2);
    push_cell_test(0, 1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_exit_zone == 0) goto down_climbable;
    COUNT(2);
    move_vertically(1);
    goto done;
  down_climbable:
    COUNT(2);
    if (read32(A4) == 0) goto bottom;
    COUNT(2);
    push_cell_test(0, -look_above);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (read32(A4) == 0) goto from_the_edge;
    COUNT(2);
    push_args({frame_arg(1) & 0xFF});
    CALL(go_find_hero_action);
    COUNT(9);
    A7 += 4;
    move_vertically(1);
    climbing_step();
    write32(A3 + latched_direction, 0);
    goto bottom;
  from_the_edge:
    COUNT(2);
    hero_macro_started = 0;
    D6 = 3;
  LOOP(edge);
    COUNT(3);
    move_vertically(1);
    push_cell_test(0, 1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (read32(A4) == 0) goto edge_done;
    COUNT(2);
    if (count_down(D6)) AGAIN(edge);
  edge_done:
    COUNT(6);
    climbing_step();
    hero_macro_started = 1;

    // The foot: ground among the seven cells around the one below, or air.
  bottom:
    COUNT(2);
    push_cell_test(0, 1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (read32(A4) != 0) goto done;
    COUNT(1);
    D6 = 0;
  LOOP(around);
    COUNT(4);
    push_args({uint32_t(hero_map_x + around_dx[D6]), uint32_t(hero_map_y + around_dy[D6])});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 != 0) goto ground;
    COUNT(3);
    D6 += 1;
    if (D6 < 7) AGAIN(around);
    COUNT(6);
    move_vertically(1);
    leave_the_climb();
    goto done;
  ground:
    COUNT(5);
    leave_the_climb();
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_down_delay = 0;
    goto done;

    // Sideways: a slope of the side within three cells at head height lets
    // the hero off, a wall keeps him, three free cells jump him off.
  side:
    COUNT(1);
    D6 = 1;
  LOOP(ahead);
    COUNT(4);
    push_cell_test(int32_t(D5) * int32_t(D6), -1);
    CALL(get_sprite_block);
    COUNT(6);
    A7 += 12;
    if ((int32_t(D5) > 0 && read32(hero_block_info.address() + block_info::slide_left) != 0) || (int32_t(D5) < 0 && hero_slide_right != 0))
        goto slope;
    COUNT(2);
    if (hero_blocked != 0) goto done;
    COUNT(3);
    D6 += 1;
    if (D6 <= 3) AGAIN(ahead);
    COUNT(1);
    CALL(jump_off);
    COUNT(6);
    write32(A3 + latched_direction, read32(A3));
    write32(A3 + latched_side, read32(A3));
    push_args({uint32_t(3 * int32_t(D5))});
    CALL(set_vorn_position_and_dir);
    COUNT(1);
    A7 += 4;
    goto done;
  slope:
    COUNT(4);
    move_vertically(-1);
    push_args({uint32_t(int32_t(D5) * int32_t(D6))});
    CALL(set_vorn_position_and_dir);
    COUNT(5);
    A7 += 4;
    hero_on_ladder = 0;
    hero_on_climbable = 0;
    push_args({action_jump});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    slot_macro_index[0] = 1;
  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7 | reg_a3 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(climb)

// A normal jump from the climb, one unit up; the facing stays.
ROUTINE(jump_off)
    COUNT(3);
    hero_up_delay = delay_threshold;
    push_args({action_directed_jump});
    CALL(go_find_hero_action);
    COUNT(10);
    A7 += 4;
    hero_macro_started = 0;
    hero_jumping = 1;
    hero_jump_step = 0;
    slot_macro_index[0] = 0;
    move_vertically(-1);
    hero_on_ladder = 0;
    hero_on_climbable = 0;
    RTS();
END_ROUTINE(jump_off)
