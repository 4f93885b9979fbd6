// slide moves beside, diagonally below or straight below by the cells it
// finds, then decides on the record the last test left whether the slide
// goes on. The slope flag is the long in hero_block_info that the caller
// names: the slope the hero slides on.
#include "game/hero/hero_cells.h"
#include "game/hero/sliding.h"

#include "game/lib/globals.h"

namespace {

// The cells the hero slides into: ground, ladder, climbable, hazard, exit
// zone or the slope of his own kind.
bool slides_into(uint32_t slope_flag) {
    return hero_ground_cell != 0 || hero_ladder_cell != 0 || hero_climbable_cell != 0 || hero_hazard_cell != 0 ||
           hero_exit_zone != 0 || read32(slope_flag) != 0;
}

}  // namespace

// D7 = dir, A4 = the slope flag, D6 = the moves left, D5 = the code of the
// column cell, D4 = the code read below.
ROUTINE(slide)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a4);
    D7 = frame_arg(1);
    A4 = frame_arg(2);
    D6 = 2;
  LOOP(move);
    COUNT(3);
    push_cell_test(D7, 0);
    CALL(get_sprite_block);
    COUNT(13);
    A7 += 12;
    if (!slides_into(A4)) goto diagonal;
    COUNT(3);
    push_args({D7});
    CALL(set_vorn_position);
    COUNT(2);
    A7 += 4;
    goto moved;

  diagonal:
    COUNT(3);
    push_cell_test(D7, 1);
    CALL(get_sprite_block);
    COUNT(13);
    A7 += 12;
    if (!slides_into(A4)) goto below;
    COUNT(3);
    push_args({D7});
    CALL(set_vorn_position);
    COUNT(5);
    A7 += 4;
    move_vertically(1);
    goto moved;

  below:
    COUNT(3);
    push_cell_test(0, 1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (read32(A4) == 0) goto sideways_down;
    COUNT(4);
    move_vertically(1);
    goto moved;
  sideways_down:
    COUNT(3);
    push_args({D7});
    CALL(set_vorn_position);
    COUNT(4);
    A7 += 4;
    move_vertically(1);

    // The decision on the record now held.
  moved:
    COUNT(5);
    hero_macro_started = 0;
    if (hero_ground_cell != 0 || hero_exit_zone != 0) goto ended;
    COUNT(2);
    D5 = ladder_code;
    if (hero_ladder_cell != 0) goto column;
    COUNT(2);
    D5 = climbable_code;
    if (hero_climbable_cell == 0) goto goes_on;
  column:
    COUNT(3);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y + 1)});
    CALL(old_get_sprite_block);
    COUNT(4);
    A7 += 8;
    D4 = D0;
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y - 1)});
    CALL(old_get_sprite_block);
    COUNT(4);
    A7 += 8;
    if (D4 != D5 || D0 != D5) goto ended;
  goes_on:
    COUNT(2);
    if (count_down(D6)) AGAIN(move);
    goto done;

  ended:
    COUNT(2);
    if (hero_thrusting != 0) goto done;
    COUNT(3);
    push_args({0});
    CALL(go_find_hero_action);
    COUNT(2);
    A7 += 4;
    slot_macro_index[0] = 0;
  done:
    COUNT(3);
    restore_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(slide)
