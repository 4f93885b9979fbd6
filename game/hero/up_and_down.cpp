// check_for_climb finds the column to climb, searching sideways from the
// cells beside a ladder; the two motion routines start the climb, the jump
// or the crouch, each held back by its delay.
#include "game/hero/up_and_down.h"

#include "game/enemies/sprite_records.h"
#include "game/hero/hero_cells.h"
#include "game/hero/hero_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

constexpr uint8_t delay_threshold = 10;

constexpr uint32_t action_climb_climbable_up = 11;
constexpr uint32_t action_climb_ladder_up = 12;
constexpr uint32_t action_climb_ladder_down = 13;
constexpr uint32_t action_climb_climbable_down = 14;

constexpr uint32_t latched_direction = 4;   // the stick record's +4
constexpr uint32_t latched_side = 8;        // +8
constexpr uint32_t latched_down = 4;

bool field(uint32_t offset) { return read8(hero_block_info.address() + offset) != 0; }

void move_hero(int32_t dx, int32_t dy) {
    hero_map_x += dx;
    hero_view_x += dx;
    slot_x[0] += dx;
    hero_map_y += dy;
    hero_view_y += dy;
    slot_y[0] += dy;
}

// Saves the facing and turns the hero to the right for the climb.
void face_the_climb() {
    saved_facing = read32(hero_sprite_info.address() + sprite_info::direction);
    write32(hero_sprite_info.address() + sprite_info::direction, facing_right);
    slot_x[0] = hero_view_x - 8;
}

void push_own_cell() {
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()});
}

}  // namespace

// D7 = dir; D6 = the search's step s, D5 = the x the search began at.
ROUTINE(check_for_climb)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7);
    D7 = frame_arg(1);
    push_own_cell();
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_ladder_cell == 0) goto climbable;
    COUNT(3);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y) + D7});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 != ladder_code) goto climbable;
    COUNT(2);
    hero_on_ladder = 1;
    goto done;
  climbable:
    COUNT(2);
    if (hero_climbable_cell == 0) goto beside;
    COUNT(3);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y) + D7});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 != climbable_code) goto beside;
    COUNT(2);
    hero_on_climbable = 1;
    goto done;

    // The cells beside a ladder: 8 and 14 lead right, 5 and 31 left.
  beside:
    COUNT(6);
    D6 = 1;
    if ((int32_t(D7) > 0 && field(block_info::ground_8)) || (int32_t(D7) < 0 && field(block_info::ground_14)))
        goto search;
    COUNT(6);
    D6 = uint32_t(-1);
    if ((int32_t(D7) > 0 && field(block_info::ground_5)) || (int32_t(D7) < 0 && field(block_info::ground_31)))
        goto search;
    COUNT(1);
    goto done;

    // Sideways until the own cell is a ladder or climbable, at most to the
    // first or last cell of the row; a search that finds none there leaves
    // the hero where it began.
  search:
    COUNT(1);
    D5 = uint32_t(hero_map_x);
  LOOP(step);
    COUNT(4);
    if (hero_ladder_cell != 0 || hero_climbable_cell != 0) goto found;
    COUNT(5);
    if (int32_t(D6) > 0 ? hero_map_x >= int32_t(pf_map_width) - 1 : hero_map_x <= 0) goto row_end;
    COUNT(5);
    move_hero(int32_t(D6), 0);
    push_own_cell();
    CALL(get_sprite_block);
    COUNT(1);
    A7 += 12;
    AGAIN(step);
  row_end:
    COUNT(3);
    move_hero(int32_t(D5) - hero_map_x, 0);
    goto done;
  found:
    COUNT(2);
    if (hero_ladder_cell == 0) goto found_climbable;
    COUNT(1);
    hero_on_ladder = 1;
  found_climbable:
    COUNT(2);
    if (hero_climbable_cell == 0) goto done;
    COUNT(1);
    hero_on_climbable = 1;
  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(check_for_climb)

// A climb where check_for_climb finds one, else a jump when the cell above
// is free and hero_up_delay allows; the stick direction becomes the jump's.
ROUTINE(check_which_upward_motion)
    COUNT(3);
    link_a6(0);
    push_args({uint32_t(-1)});
    CALL(check_for_climb);
    COUNT(4);
    A7 += 4;
    if (hero_on_ladder == 0 && hero_on_climbable == 0) goto jump;
    COUNT(2);
    if (hero_on_ladder == 0) goto climbable_up;
    COUNT(2);
    push_args({action_climb_ladder_up});
    CALL(go_find_hero_action);
    COUNT(1);
    A7 += 4;
  climbable_up:
    COUNT(2);
    if (hero_on_climbable == 0) goto climb_start;
    COUNT(2);
    push_args({action_climb_climbable_up});
    CALL(go_find_hero_action);
    COUNT(1);
    A7 += 4;
  climb_start:
    COUNT(13);
    write32(frame_arg(1) + latched_direction, 0);
    face_the_climb();
    slot_macro_index[0] = 0;
    move_hero(0, -1);
    hero_step_request = 1;
    goto done;

  jump:
    COUNT(3);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y - 1), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_blocked != 0) goto done;
    COUNT(2);
    if (hero_up_delay >= delay_threshold) goto start_jump;
    COUNT(2);
    hero_blocked = 1;
    goto done;
  start_jump:
    COUNT(3);
    hero_up_delay = delay_threshold;
    push_args({action_jump});
    CALL(go_find_hero_action);
    COUNT(11);
    A7 += 4;
    slot_macro_index[0] = 0;
    hero_step_request = 1;
    hero_macro_started = 0;
    hero_jumping = 1;
    hero_jump_step = 0;
    write32(frame_arg(1) + latched_direction, read32(frame_arg(1)));
    write32(frame_arg(1) + latched_side, read32(frame_arg(1)));
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(check_which_upward_motion)

// A climb down where check_for_climb finds one, else a crouch when
// hero_down_delay allows.
ROUTINE(check_which_downward_motion)
    COUNT(3);
    link_a6(0);
    push_args({1});
    CALL(check_for_climb);
    COUNT(4);
    A7 += 4;
    if (hero_on_ladder == 0 && hero_on_climbable == 0) goto crouch;
    COUNT(2);
    if (hero_on_ladder == 0) goto climbable_down;
    COUNT(2);
    push_args({action_climb_ladder_down});
    CALL(go_find_hero_action);
    COUNT(1);
    A7 += 4;
  climbable_down:
    COUNT(2);
    if (hero_on_climbable == 0) goto climb_start;
    COUNT(2);
    push_args({action_climb_climbable_down});
    CALL(go_find_hero_action);
    COUNT(1);
    A7 += 4;
  climb_start:
    COUNT(13);
    face_the_climb();
    slot_macro_index[0] = 0;
    move_hero(0, 3);
    hero_step_request = 1;
    write32(frame_arg(1) + latched_direction, latched_down);
    goto done;

  crouch:
    COUNT(2);
    if (hero_down_delay < delay_threshold) goto done;
    COUNT(2);
    hero_crouching = 1;
    hero_down_delay = delay_threshold;
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(check_which_downward_motion)
