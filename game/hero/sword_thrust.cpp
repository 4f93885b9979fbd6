// init_sword_thrust picks the thrust's pose; sword_thrust advances the thrust
// macro before its image is shown, so a macro of n images shows indexes 1 to
// n - 1 and the n-th frame ends the thrust.
#include "game/enemies/sprite_records.h"
#include "game/hero/hero_cells.h"
#include "game/hero/sword_thrust.h"

#include "game/hero/hero_images.h"
#include "game/hero/hero_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

constexpr uint8_t action_thrust_standing = 6;
constexpr uint8_t action_thrust_air = 7;
constexpr uint8_t action_thrust_crouching = 10;
constexpr int32_t hero_width = 18;

bool on_slide_or_free() { return hero_slide_left() != 0 || hero_slide_right != 0 || hero_cell_free != 0; }

// Moves the image back from the forward pose.
void undo_forward_shift() {
    if (hero_facing == facing_right) slot_x[0] -= thrust_shift;
    else slot_x[0] += thrust_shift;
}

}  // namespace

ROUTINE(init_sword_thrust)
    COUNT(3);
    if (hero_thrusting != 0) goto refused;
    COUNT(2);
    if (hero_on_ladder != 0) goto refused;
    COUNT(2);
    if (hero_on_climbable != 0) goto refused;
    COUNT(2);
    if (hero_on_rope != 0) goto refused;
    COUNT(8);
    hero_idle_frames = 0;
    slot_hit_power[0] = 1;
    hero_macro_started = 0;
    hero_thrusting = 1;
    hero_sprite_info_17 = 1;
    hero_thrust_shifted = 0;
    if (hero_sprite_info_19 == 0) goto test_cell;
    COUNT(1);
    hero_sprite_info_17 = 0;
  test_cell:
    COUNT(2);
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_jumping != 0 || hero_falling != 0) goto in_the_air;
    COUNT(3);
    if (on_slide_or_free()) goto in_the_air;
    COUNT(2);
    if (hero_crouching == 0) goto standing;
    COUNT(1);
    push_args({action_thrust_crouching});
    goto select;
  standing:
    COUNT(1);
    push_args({action_thrust_standing});
    goto select;
  in_the_air:
    COUNT(2);
    push_args({action_thrust_air});
    hero_sprite_info_17 = 0;
  select:
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    slot_macro_index[0] = 0;
    D0 = 1;
    RTS();
  refused:
    COUNT(2);
    D0 = 0;
    RTS();
END_ROUTINE(init_sword_thrust)

// D7 = the rise's count n.
ROUTINE(sword_thrust)
    COUNT(3);
    save_registers(reg_d7);
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (!on_slide_or_free()) goto vertical;
    COUNT(1);
    hero_sprite_info_17 = 0;

  vertical:
    COUNT(2);
    if (hero_jumping != 0) goto rising;
    COUNT(2);
    if (hero_falling != 0) goto falling;

    // On the ground: the forward pose on the first image, undone on the second.
    COUNT(2);
    if (slot_macro_index[0] != 0) goto second_image;
    COUNT(3);
    hero_thrust_shifted = 0;
    if (hero_sprite_info_17 == 0) goto ground;
    COUNT(2);
    if (hero_facing != facing_right) goto shift_left;
    COUNT(2);
    if (slot_x[0] + hero_width >= thrust_right_bound) goto ground;
    COUNT(3);
    slot_x[0] += thrust_shift;
    hero_thrust_shifted = 1;
    goto ground;
  shift_left:
    COUNT(2);
    if (slot_x[0] < thrust_left_bound) goto ground;
    COUNT(3);
    slot_x[0] -= thrust_shift;
    hero_thrust_shifted = 1;
    goto ground;
  second_image:
    COUNT(2);
    if (slot_macro_index[0] != 1) goto ground;
    COUNT(2);
    if (hero_thrust_shifted == 0) goto ground;
    COUNT(3);
    undo_forward_shift();
    goto ground;

  rising:
    COUNT(1);
    D7 = 1;
  LOOP(rise);
    COUNT(3);
    if (int32_t(D7) > jump_rise_steps[uint32_t(sign_extend8(uint8_t(hero_jump_step)))]) goto risen;
    COUNT(2);
    push_cell_test(0, -1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_blocked == 0) goto rise_step;
    COUNT(2);
    write16(hero_jumping.address(), 1);
    goto ground;
  rise_step:
    COUNT(5);
    move_vertically(-1);
    D7 += 1;
    AGAIN(rise);
  risen:
    COUNT(2);
    if (hero_jumping == 0) goto ground;
    COUNT(3);
    hero_jump_step = int8_t(hero_jump_step + 1);
    if (hero_jump_step != 4) goto ground;
    COUNT(2);
    write16(hero_jumping.address(), 1);
    hero_jump_step = 3;
    goto ground;

  falling:
    COUNT(2);
    push_args({0});
    CALL(check_map_while_jump_descent);
    COUNT(3);
    A7 += 4;
    if (hero_falling == 0) goto landed;
    COUNT(3);
    hero_jump_step = int8_t(hero_jump_step - 1);
    if (uint8_t(hero_jump_step) != 255) goto landed;
    COUNT(1);
    hero_falling = 0;
  landed:
    COUNT(2);
    if (hero_falling != 0) goto ground;
    COUNT(1);
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    if (hero_slide_right != 0 || hero_slide_left() != 0) goto ground;
    COUNT(2);
    push_args({action_thrust_standing});
    CALL(go_find_hero_action);
    COUNT(5);
    A7 += 4;
    slot_macro_index[0] = 0;
    show_hero_word(0);
    hero_thrust_shifted = 0;

    // On the ground and not riding: slides and drops of up to three cells.
  ground:
    COUNT(4);
    if (hero_jumping != 0 || hero_falling != 0) goto advance;
    COUNT(2);
    if (hero_sprite_info_19 != 0) goto advance;
    COUNT(1);
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_slide_right != 0) goto slide_right;
    COUNT(2);
    if (hero_slide_left() != 0) goto slide_left;
    COUNT(1);
    D7 = 3;
  LOOP(drop);
    COUNT(1);
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_slide_right != 0) goto slide_right;
    COUNT(2);
    if (hero_slide_left() != 0) goto slide_left;
    COUNT(3);
    if (hero_cell_free == 0 && hero_at_marker == 0) goto drop_next;
    COUNT(3);
    move_vertically(1);
  drop_next:
    COUNT(1);
    if (count_down(D7)) AGAIN(drop);
    COUNT(1);
    goto advance;
  slide_right:
    COUNT(2);
    push_args({1, hero_slide_right.address()});
    CALL(slide);
    COUNT(2);
    A7 += 8;
    goto advance;
  slide_left:
    COUNT(2);
    push_args({uint32_t(-1), hero_block_info.address() + block_info::slide_left});
    CALL(slide);
    COUNT(1);
    A7 += 8;

  advance:
    COUNT(4);
    slot_macro_index[0] += 1;
    if (hero_macro_word(slot_macro_index[0]) != action_macro_end) goto done;
    CALL(end_thrust);
  done:
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(sword_thrust)

ROUTINE(end_thrust)
    COUNT(5);
    slot_macro_index[0] = 0;
    hero_thrusting = 0;
    hero_off_ground_frames = 0;
    push_cell_test(0, 0);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_crouching == 0) goto not_crouching;
    COUNT(1);
    push_args({action_crouching});
    goto select;
  not_crouching:
    COUNT(2);
    if (hero_jumping == 0) goto not_jumping;
    COUNT(1);
    push_args({action_unsupported});
    goto select;
  not_jumping:
    COUNT(4);
    if (hero_falling == 0 && !on_slide_or_free()) goto standing;
    COUNT(2);
    slot_macro_index[0] = 1;
    push_args({action_unsupported});
    goto select;
  standing:
    COUNT(1);
    push_args({action_standing});
  select:
    CALL(go_find_hero_action);
    COUNT(4);
    A7 += 4;
    show_hero_word(slot_macro_index[0]);
    RTS();
END_ROUTINE(end_thrust)

ROUTINE(end_thrust_after_anim)
    COUNT(3);
    D0 = current_hero_action_id();
    if (D0 == action_thrust_air) goto thrust;
    COUNT(2);
    if (D0 == action_thrust_crouching) goto thrust;
    COUNT(2);
    if (D0 != action_thrust_standing) goto done;
  thrust:
    COUNT(2);
    if (slot_macro_index[0] != 1) goto end;
    COUNT(2);
    if (hero_thrust_shifted == 0) goto end;
    COUNT(3);
    undo_forward_shift();
  end:
    CALL(end_thrust);
  done:
    COUNT(1);
    RTS();
END_ROUTINE(end_thrust_after_anim)
