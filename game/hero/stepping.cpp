// move_1_block tests cells ahead at head height, at foot height and one row
// below into the slot's block_info and decides on the record the last test
// left. Every move changes the map, view and drawn coordinates together.
#include "game/hero/stepping.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

constexpr uint8_t movement_type_rider = 6;   // steps down onto cell 20

// Up (delta -1) or down (+1) by one unit.
void move_vertically(uint32_t slot, uint32_t position, int32_t delta) {
    write32(position + sprite_position::map_y, read32(position + sprite_position::map_y) + uint32_t(delta));
    write32(position + sprite_position::view_y, read32(position + sprite_position::view_y) + uint32_t(delta));
    slot_y[slot] += delta;
}

void move_sideways(uint32_t slot, uint32_t position, uint32_t dir) {
    write32(position + sprite_position::map_x, read32(position + sprite_position::map_x) + dir);
    write32(position + sprite_position::view_x, read32(position + sprite_position::view_x) + dir);
    slot_x[slot] += int32_t(dir);
}

// The arguments of get_sprite_block for the cell ahead, dy rows from the feet.
uint32_t push_cell_ahead(uint32_t position, uint32_t dir, int32_t dy, uint32_t record) {
    return push_args({read32(position + sprite_position::map_x) + dir,
                      read32(position + sprite_position::map_y) + uint32_t(dy), record});
}

}  // namespace

// D7 = the slot, D6 = dir, D5 = ledge_check, D4 = the stair moves left;
// A2, A3, A4 = the slot's sprite_position, sprite_info and block_info.
ROUTINE(move_1_block)
    COUNT(15);
    link_a6(0);
    save_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    D7 = frame_arg(1);
    D6 = frame_arg(2);
    D5 = frame_arg(3);
    A2 = slot_position[D7];
    A3 = slot_info[D7];
    A4 = slot_block_info[D7];
    push_cell_ahead(A2, D6, -1, A4);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (field_set(A4, block_info::wall)) goto decide;
    COUNT(2);
    if (field_set(A4, block_info::step)) goto stairs;
    COUNT(12);
    if (field_set(A4, block_info::ground_14) || field_set(A4, block_info::ground_31) ||
        field_set(A4, block_info::ground_8) || field_set(A4, block_info::ground_5) ||
        field_set(A4, block_info::exit_zone) || field_set(A4, block_info::hazard))
        goto step_up;

    // Foot height.
    COUNT(5);
    push_cell_ahead(A2, D6, 0, A4);
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (field_set(A4, block_info::wall)) goto decide;
    COUNT(10);
    if (field_set(A4, block_info::ground) || long_field_set(A4, block_info::ladder) ||
        long_field_set(A4, block_info::climbable) || field_set(A4, block_info::exit_zone) ||
        field_set(A4, block_info::hazard))
        goto decide;

    // One row below.
    COUNT(5);
    push_cell_ahead(A2, D6, 1, A4);
    CALL(get_sprite_block);
    COUNT(5);
    A7 += 12;
    if (long_field_set(A4, block_info::slide_left) || long_field_set(A4, block_info::slide_right)) goto down;
    COUNT(2);
    if (field_set(A4, block_info::wall)) goto decide;
    COUNT(2);
    if (D5 == 0) goto down;
    COUNT(2);
    if (field_set(A4, block_info::free)) goto refused;
    COUNT(2);
    if (!field_set(A4, block_info::cell_20)) goto down;
    COUNT(2);
    if (read8(A3 + sprite_info::movement_type) == movement_type_rider) goto down;
  refused:
    COUNT(2);
    write8(A3 + sprite_info::step_flag, 0);
    goto done;

    // Up the stairs while the cell ahead above is a stair cell, at most the
    // playfield's height in cells (pf_height_cells) in moves: a column inside the
    // map is never cut short.
  stairs:
    COUNT(1);
    D4 = pf_height_cells;
  LOOP(stair);
    COUNT(6);
    move_vertically(D7, A2, -1);
    push_cell_ahead(A2, D6, -1, A4);
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    D4 -= 1;
    if (read8(A4 + block_info::step) == 1 && int32_t(D4) > 0) AGAIN(stair);
    COUNT(2);
    write8(A4 + block_info::wall, 0);
    goto decide;

  step_up:
    COUNT(2);
    move_vertically(D7, A2, -1);
    goto decide;

  down:
    COUNT(1);
    move_vertically(D7, A2, 1);

  decide:
    COUNT(2);
    if (!field_set(A4, block_info::wall)) goto sideways;
    COUNT(3);
    write8(A3 + sprite_info::macro_step, 0);
    write8(A3 + sprite_info::step_flag, 0);
    goto done;
  sideways:
    COUNT(4);
    move_sideways(D7, A2, D6);
    write8(A3 + sprite_info::step_flag, 1);
  done:
    COUNT(3);
    restore_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(move_1_block)

// A blocked step keeps walk_step_parity; an unblocked one shows the walking
// image again or advances it by the parity, then flips the parity.
ROUTINE(check_map_while_walking)
    COUNT(5);
    link_a6(0);
    push_args({0, frame_arg(1), 0});
    CALL(move_1_block);
    COUNT(3);
    A7 += 12;
    if (hero_blocked != 0) goto done;
    COUNT(6);
    hero_macro_started = walk_step_parity != 0 ? 1 : 0;
    walk_step_parity = 1 - walk_step_parity;
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(check_map_while_walking)
