// check_map_while_jump_descent tests the head row and the foot row ahead,
// then descends unit by unit while the jump step's table entry allows, and
// finally steps sideways (twice in the last frame of a fall when the way is
// clear). Every cell test leaves its record in hero_block_info.
#include "game/hero/hero_cells.h"
#include "game/hero/falling.h"

#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

bool field(uint32_t offset) { return read8(uint32_t(hero_block_info.address()) + offset) != 0; }
bool field_long(uint32_t offset) { return read32(uint32_t(hero_block_info.address()) + offset) != 0; }

// Up (delta -1) or down (+1) by one unit.
}  // namespace

// D7 = dir, D6 = n of the descent, D5 = the stair moves left, then the code
// of the column cell; D4 = the code read below.
ROUTINE(check_map_while_jump_descent)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7);
    D7 = frame_arg(1);
    push_cell_test(D7, -1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_hazard_cell != 0) goto hazard;
    COUNT(6);
    if ((int32_t(D7) > 0 && field_long(block_info::slide_left)) || (int32_t(D7) < 0 && hero_slide_right != 0))
        goto head_slope;
    COUNT(2);
    if (hero_blocked != 0) goto done;
    COUNT(2);
    if (field(block_info::step)) goto stairs;
    COUNT(10);
    if (field(block_info::ground_14) || field(block_info::ground_31) || field(block_info::ground_8) ||
        field(block_info::ground_5) || hero_exit_zone != 0)
        goto step_up;

    // The foot row ahead.
    COUNT(3);
    push_cell_test(D7, 0);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_hazard_cell != 0) goto hazard;
    COUNT(6);
    if ((int32_t(D7) > 0 && field_long(block_info::slide_left)) || (int32_t(D7) < 0 && hero_slide_right != 0))
        goto foot_slope;
    COUNT(2);
    if (hero_blocked != 0) goto done;
    COUNT(4);
    if (hero_ground_cell != 0 || hero_exit_zone != 0) goto land;
    COUNT(2);
    D5 = ladder_code;
    if (hero_ladder_cell != 0) goto foot_column;
    COUNT(2);
    D5 = climbable_code;
    if (hero_climbable_cell == 0) goto descent;
  foot_column:
    COUNT(3);
    push_args({uint32_t(hero_map_x) + D7, uint32_t(hero_map_y + 1)});
    CALL(old_get_sprite_block);
    COUNT(4);
    A7 += 8;
    D4 = D0;
    push_args({uint32_t(hero_map_x) + D7, uint32_t(hero_map_y - 1)});
    CALL(old_get_sprite_block);
    COUNT(4);
    A7 += 8;
    if (D4 != D5 || D0 != D5) goto land;

    // The descent: jump_rise_steps[step] units, none from step 4 up and none
    // for a step below 0.
  descent:
    COUNT(4);
    if (hero_jump_step >= 4 || hero_jump_step < 0) goto sideways;
    COUNT(1);
    D6 = 1;
  LOOP(fall);
    COUNT(3);
    if (int32_t(D6) > jump_rise_steps[uint32_t(hero_jump_step)]) goto sideways;
    COUNT(3);
    push_cell_test(D7, 1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_hazard_cell != 0) goto hazard;
    COUNT(6);
    if ((int32_t(D7) >= 0 && field_long(block_info::slide_left)) || (int32_t(D7) <= 0 && hero_slide_right != 0))
        goto below_slope;
    COUNT(2);
    if (hero_blocked != 0) goto land_here;
    COUNT(5);
    move_vertically(1);
    if (hero_ground_cell != 0 || hero_exit_zone != 0) goto land;
    COUNT(2);
    D5 = ladder_code;
    if (hero_ladder_cell != 0) goto fall_column;
    COUNT(2);
    D5 = climbable_code;
    if (hero_climbable_cell == 0) goto next_unit;
  fall_column:
    COUNT(3);
    push_args({uint32_t(hero_map_x) + D7, uint32_t(hero_map_y + 1)});
    CALL(old_get_sprite_block);
    COUNT(4);
    A7 += 8;
    D4 = D0;
    push_args({uint32_t(hero_map_x) + D7, uint32_t(hero_map_y - 1)});
    CALL(old_get_sprite_block);
    COUNT(4);
    A7 += 8;
    if (D4 != D5 || D0 != D5) goto land;
  next_unit:
    COUNT(2);
    D6 += 1;
    AGAIN(fall);

    // Up the stairs ahead while the cell ahead above is a stair cell, at
    // most the playfield's height in cells (pf_height_cells) in moves: a column
    // inside the map is never cut.
  stairs:
    COUNT(1);
    D5 = uint32_t(pf_height_cells);
  LOOP(stair);
    COUNT(6);
    move_vertically(-1);
    push_cell_test(D7, -1);
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    D5 -= 1;
    if (read8(uint32_t(hero_block_info.address()) + block_info::step) == 1 && int32_t(D5) > 0) AGAIN(stair);
    goto land;

  step_up:
    COUNT(1);
    move_vertically(-1);
  land:
    COUNT(1);
    hero_falling = 0;

    // The sideways step, unless the record now held blocks.
  sideways:
    COUNT(2);
    if (hero_blocked != 0) goto done;
    COUNT(3);
    push_args({D7});
    CALL(set_vorn_position);
    COUNT(3);
    A7 += 4;
    if (hero_jump_step >= 1) goto done;
    COUNT(4);
    if (hero_falling == 0 || hero_exit_zone != 0) goto done;

    // The last frame of the fall: one more cell when the way is clear.
    COUNT(3);
    push_cell_test(D7, -1);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (hero_cell_free == 0) goto done;
    COUNT(3);
    push_cell_test(D7, 0);
    CALL(get_sprite_block);
    COUNT(9);
    A7 += 12;
    if (hero_blocked != 0 || hero_at_marker != 0 || hero_ladder_cell != 0 || hero_climbable_cell != 0) goto done;
    COUNT(3);
    push_args({D7});
    CALL(set_vorn_position);
    COUNT(1);
    A7 += 4;
    goto done;

  head_slope:
    COUNT(1);
    move_vertically(-1);
    goto slope_landing;
  below_slope:
    COUNT(1);
    move_vertically(1);
  foot_slope:
  slope_landing:
    COUNT(4);
    hero_falling = 0;
    push_args({D7});
    CALL(set_vorn_position);
    COUNT(3);
    A7 += 4;
    hero_macro_started = 0;
    goto done;

  land_here:
    COUNT(2);
    hero_falling = 0;
    goto done;

  hazard:
    COUNT(1);
    hero_step_request = 0;
  done:
    COUNT(3);
    restore_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(check_map_while_jump_descent)
