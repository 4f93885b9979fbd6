// move_vorn: the knockback first, then the rope, the big jump, the idle
// reset, the thrust, the rise, the fall, the climbs, the drop of an
// unsupported hero, the slides, and the crouched and standing hero by the
// stick. The state part of every frame ends at the animation step.
#include "game/enemies/sprite_records.h"
#include "game/hero/hero_cells.h"
#include "game/hero/frame.h"

#include "game/hero/hero_images.h"
#include "game/hero/hero_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

constexpr uint8_t action_walking = 2;
constexpr uint8_t action_climb_cell = 11;
constexpr uint8_t action_climb_ladder = 12;
constexpr uint8_t action_ladder_top = 13;
constexpr uint8_t action_climb_top = 14;
constexpr uint32_t off_ground_action_frame = 3;

bool supported() {
    return hero_ground_cell != 0 || hero_blocked != 0 || hero_hazard_cell != 0 || hero_climbable_cell != 0 ||
           hero_ladder_cell != 0 || hero_exit_zone != 0;
}

void face(uint32_t direction) {
    hero_facing = direction;
    slot_x[0] = hero_view_x - (direction == facing_right ? hero_reference_right : hero_reference_left);
}

}  // namespace

// D7 = the count of the drop's cell tests.
ROUTINE(move_vorn)
    COUNT(5);
    save_registers(reg_d7);
    hero_up_delay = uint8_t(hero_up_delay + 1);
    hero_down_delay = uint8_t(hero_down_delay + 1);
    hero_step_request = 0;
    CALL(handle_knockback);

    COUNT(2);
    if (hero_on_rope == 0) goto big_jump;
    CALL(using_rope);
    COUNT(1);
    goto animation;

  big_jump:
    COUNT(2);
    if (hero_big_jump == 0) goto idle;
    COUNT(2);
    if (hero_jumping == 0) goto big_jump_falling;
    CALL(big_jump_up);
    COUNT(1);
    goto animation;
  big_jump_falling:
    COUNT(2);
    if (hero_falling == 0) goto idle;
    CALL(big_jump_down);
    COUNT(1);
    goto animation;

    // Five quiet frames show the first image of standing (or crouching).
  idle:
    COUNT(3);
    hero_idle_frames += 1;
    if (hero_idle_frames != hero_idle_reset_frames) goto thrust;
    COUNT(2);
    if (hero_crouching == 0) goto idle_standing;
    COUNT(1);
    push_args({action_crouching});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    hero_macro_started = 0;
    goto idle_image;
  idle_standing:
    COUNT(1);
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(1);
    A7 += 4;
  idle_image:
    COUNT(3);
    slot_macro_index[0] = 0;
    show_hero_word(0);
    goto animation;

  thrust:
    COUNT(2);
    if (hero_thrusting == 0) goto rising;
    COUNT(1);
    hero_idle_frames = 0;
    CALL(sword_thrust);
    COUNT(3);
    hero_step_request = 1;
    hero_macro_started = 0;
    goto animation;

  rising:
    COUNT(2);
    if (hero_jumping == 0) goto falling;
    COUNT(4);
    hero_macro_started = 0;
    hero_idle_frames = 0;
    push_args({stick_record.address()});
    CALL(fix_jump_stick);
    COUNT(1);
    CALL(jump_up);
    COUNT(2);
    A7 += 4;
    goto animation;

    // A fall is steered by the latched direction, not by the stick.
  falling:
    COUNT(2);
    if (hero_falling == 0) goto climbing;
    COUNT(4);
    hero_macro_started = 0;
    hero_idle_frames = 0;
    push_args({stick_record.address()});
    CALL(fix_jump_stick);
    COUNT(5);
    A7 += 4;
    stick_direction = jump_direction;
    D0 = stick_direction;
    if (D0 == 2 || D0 == 1) goto fall_right;
    COUNT(4);
    if (D0 == 6 || D0 == 7) goto fall_left;
    COUNT(1);
    push_args({0});
    goto descent;
  fall_right:
    COUNT(4);
    face(facing_right);
    push_args({1});
    goto descent;
  fall_left:
    COUNT(4);
    face(facing_left);
    push_args({uint32_t(-1)});
  descent:
    CALL(check_map_while_jump_descent);
    COUNT(3);
    A7 += 4;
    if (hero_falling == 0) goto fall_over;
    COUNT(3);
    hero_jump_step = int8_t(hero_jump_step - 1);
    if (uint8_t(hero_jump_step) != 255) goto fall_over;
    COUNT(1);
    hero_falling = 0;
  fall_over:
    COUNT(2);
    if (hero_falling != 0) goto animation;
    COUNT(1);
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    if (hero_cell_free != 0 || hero_slide_left() != 0 || hero_slide_right != 0) goto animation;
    COUNT(2);
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_step_request = 1;
    goto animation;

  climbing:
    COUNT(2);
    if (hero_on_ladder == 0) goto climbable;
    COUNT(1);
    push_args({action_climb_ladder, action_ladder_top, hero_ladder_cell.address(), stick_record.address()});
    goto climb_frame;
  climbable:
    COUNT(2);
    if (hero_on_climbable == 0) goto support;
    COUNT(1);
    push_args({action_climb_cell, action_climb_top, hero_climbable_cell.address(), stick_record.address()});
  climb_frame:
    CALL(climb);
    COUNT(3);
    A7 += 16;
    hero_idle_frames = 0;
    goto animation;

    // Unsupported: down by up to three cells a frame.
  support:
    COUNT(1);
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(8);
    A7 += 12;
    if (supported()) goto supported_hero;
    COUNT(3);
    hero_off_ground_frames += 1;
    if (hero_off_ground_frames != off_ground_action_frame) goto drop;
    COUNT(1);
    push_args({action_unsupported});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    slot_macro_index[0] = 1;
  drop:
    COUNT(1);
    D7 = 3;
  LOOP(drop_cells);
    COUNT(1);
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(8);
    A7 += 12;
    if (supported()) goto drop_next;
    COUNT(3);
    hero_map_y += 1;
    hero_view_y += 1;
    slot_y[0] += 1;
  drop_next:
    COUNT(1);
    if (count_down(D7)) AGAIN(drop_cells);
    COUNT(4);
    hero_step_request = 1;
    hero_macro_started = 0;
    hero_idle_frames = 0;
    goto animation;

  supported_hero:
    COUNT(2);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 != 86) goto slide_left_test;
    COUNT(3);
    hero_off_ground_frames += 1;
    if (hero_off_ground_frames != off_ground_action_frame) goto slide_right;
    COUNT(1);
    push_args({action_unsupported});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    slot_macro_index[0] = 1;
  slide_right:
    COUNT(1);
    push_args({1, hero_slide_right.address()});
    goto slide_frame;
  slide_left_test:
    COUNT(2);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 != 37) goto crouched;
    COUNT(3);
    hero_off_ground_frames += 1;
    if (hero_off_ground_frames != off_ground_action_frame) goto slide_left;
    COUNT(1);
    push_args({action_unsupported});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    slot_macro_index[0] = 1;
  slide_left:
    COUNT(1);
    push_args({uint32_t(-1), hero_block_info.address() + block_info::slide_left});
  slide_frame:
    CALL(slide);
    COUNT(3);
    A7 += 8;
    hero_idle_frames = 0;
    goto animation;

    // Crouched: down first, then a crouched walk or standing up.
  crouched:
    COUNT(2);
    if (hero_crouching == 0) goto standing;
    COUNT(6);
    D0 = stick_direction;
    if (D0 != 3 && D0 != 4 && D0 != 5) goto crouched_walk;
    COUNT(1);
    hero_crouching = 0;
    push_args({stick_record.address()});
    CALL(check_which_downward_motion);
    COUNT(3);
    A7 += 4;
    if (hero_crouching != 0) goto crouched_walk;
    COUNT(1);
    stick_direction = 0;
  crouched_walk:
    COUNT(4);
    D0 = stick_direction;
    if (D0 == 2 || D0 == 3) goto crouched_right;
    COUNT(4);
    if (D0 == 6 || D0 == 5) goto crouched_left;
    COUNT(6);
    if (D0 != 8 && D0 != 1 && D0 != 7) goto animation;
    COUNT(1);
    push_args({action_standing});
    CALL(go_find_hero_action);
    COUNT(6);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_up_delay = 0;
    hero_crouching = 0;
    hero_step_request = 1;
    goto animation;
  crouched_right:
    COUNT(1);
    push_args({action_crouching});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    face(facing_right);
    push_args({1});
    goto walk;
  crouched_left:
    COUNT(1);
    push_args({action_crouching});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    face(facing_left);
    push_args({uint32_t(-1)});
    goto walk;

  standing:
    COUNT(5);
    hero_falling = 0;
    hero_off_ground_frames = 0;
    D0 = stick_direction;
    if (D0 == 2) goto walk_right;
    COUNT(2);
    if (D0 == 6) goto walk_left;
    COUNT(6);
    if (D0 == 8 || D0 == 1 || D0 == 7) goto upward;
    COUNT(6);
    if (D0 == 4 || D0 == 3 || D0 == 5) goto downward;
    COUNT(1);
    goto animation;
  walk_right:
    COUNT(4);
    face(facing_right);
    push_args({action_walking});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    push_args({1});
    goto walk;
  walk_left:
    COUNT(4);
    face(facing_left);
    push_args({action_walking});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    push_args({uint32_t(-1)});
  walk:
    CALL(check_map_while_walking);
    COUNT(2);
    A7 += 4;
    goto animation;
  upward:
    COUNT(1);
    push_args({stick_record.address()});
    CALL(check_which_upward_motion);
    COUNT(2);
    A7 += 4;
    goto animation;
  downward:
    COUNT(1);
    push_args({stick_record.address()});
    CALL(check_which_downward_motion);
    COUNT(3);
    A7 += 4;
    if (hero_crouching == 0) goto downward_done;
    COUNT(5);
    push_args({action_crouching});
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_step_request = 1;
    hero_macro_started = 0;
  downward_done:
    COUNT(1);
    hero_idle_frames = 0;

    // The image steps once a step is requested; a fresh action shows its
    // current word first.
  animation:
    COUNT(2);
    if (hero_step_request == 0) goto exit_byte;
    COUNT(2);
    if (hero_macro_started == 0) goto started;
    COUNT(1);
    slot_macro_index[0] += 1;
  started:
    COUNT(4);
    hero_macro_started = 1;
    if (hero_macro_word(slot_macro_index[0]) != action_macro_end) goto image;
    COUNT(1);
    slot_macro_index[0] = 0;
  image:
    COUNT(3);
    show_hero_word(slot_macro_index[0]);

    // The exit test reads the raw code of the cell above an exit zone.
  exit_byte:
    COUNT(2);
    if (hero_exit_zone == 0) goto done;
    COUNT(5);
    A0 = slot_position[0];
    push_args({read32(A0 + sprite_position::map_x), read32(A0 + sprite_position::map_y) - 1});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    write8(slot_block_info[0] + block_info::exit_zone, uint8_t(D0));
  done:
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(move_vorn)
