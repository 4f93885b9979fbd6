// Walkers of movement types 1 and 3. The placement rule holds throughout:
// slot_x = map x - 8 facing right, map x - 9 facing left.
#include "game/enemies/walkers.h"

#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "runtime/machine/log.h"

namespace {

// Moves a walker by one step and decides where it turns. move_types_1_and_3 compares the walker's
// cell with its target, turns it there and has get_random_bound choose the next target, then steps
// with move_1_block and lets finish_move settle walls, the last row and falls. set_walker
// overrides both facing and target from outside. They share the slot's sprite_info and
// sprite_position, and each turn must change direction, slot_x and action together, or the picture
// no longer matches the cell.
constexpr uint8_t walker_with_alternate = 3;

}  // namespace

bool zero_quotient_logged = false;

// D7 = the slot, D6 = the parity, D5 = the direction before a turn;
// A2, A3 = the slot's sprite_info and sprite_position. D0 = 1 when an
// alternate macro started.
ROUTINE(move_types_1_and_3)
    COUNT(9);
    // D0 tells the caller whether an alternate macro took over: in that case the routine leaves
    // before any step is made, otherwise it returns 0.
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    D6 = frame_arg(2);
    A2 = slot_info[D7];
    A3 = slot_position[D7];
    write8(A2 + sprite_info::macro_step, 1);
    // Equal range ends mean a walker that stays on its cell. It never reaches the step below, but
    // type 3 may still start its alternate macro.
    if (read16(A2 + walker_info::range_left) != read16(A2 + walker_info::range_right)) goto ranged;
    COUNT(2);
    if (read8(A2 + sprite_info::movement_type) != walker_with_alternate) goto no_alternate;
    COUNT(2);
    push_args({D7, read32(A2 + sprite_info::direction)});
    CALL(check_for_alternate_macro);
    COUNT(3);
    A7 += 8;
    if (D0 != 0) goto alternate;
    goto no_alternate;

  ranged:
    COUNT(3);
    // The test is for equality, not for having passed the target, so it relies on the walker
    // landing exactly on that cell.
    if (read16_signed(A2 + walker_info::target) != map_x_of(A3)) goto step;
    COUNT(2);
    D5 = read32(A2 + sprite_info::direction);
    if (D5 != facing_right) goto turn_right;
    COUNT(6);
    // The map cell stays the same and only the drawing origin shifts: at map x 40 the origin goes
    // from 32 facing right to 31 facing left.
    slot_x[D7] = map_x_of(A3) - 9;
    write8(A2 + sprite_info::macro_step, 0);
    write32(A2 + sprite_info::direction, facing_left);
    push_args({D7, walk_left_id});
    CALL(go_find_action);
    COUNT(3);
    A7 += 8;
    // A walker already at the left end has no distance to draw from, so the end itself becomes the
    // target. The test at turned then ends this call without a step, and the next call turns it
    // back.
    if (read16_signed(A2 + walker_info::range_left) != map_x_of(A3)) goto draw_left;
    COUNT(2);
    write16(A2 + walker_info::target, read16(A2 + walker_info::range_left));
    goto turned;
  draw_left:
    COUNT(2);
    push_args({D7, facing_left});
    CALL(get_random_bound);
    COUNT(2);
    A7 += 8;
    goto turned;
  turn_right:
    COUNT(6);
    slot_x[D7] = map_x_of(A3) - 8;
    write8(A2 + sprite_info::macro_step, 0);
    write32(A2 + sprite_info::direction, facing_right);
    push_args({D7, walk_right_id});
    CALL(go_find_action);
    COUNT(3);
    A7 += 8;
    if (read16_signed(A2 + walker_info::range_right) != map_x_of(A3)) goto draw_right;
    COUNT(2);
    write16(A2 + walker_info::target, read16(A2 + walker_info::range_right));
    goto turned;
  draw_right:
    COUNT(2);
    push_args({D7, facing_right});
    CALL(get_random_bound);
    COUNT(1);
    A7 += 8;
  turned:
    COUNT(3);
    // The target can still be the walker's own cell after a turn. Stepping now would carry it
    // beyond the range end, so it waits with macro_step at 0.
    if (read16_signed(A2 + walker_info::target) == map_x_of(A3)) goto no_alternate;
    COUNT(2);
    if (read8(A2 + sprite_info::movement_type) != walker_with_alternate) goto step;
    COUNT(2);
    // D5 still holds the facing from before the turn, while sprite_info already holds the new one.
    push_args({D7, D5});
    CALL(check_for_alternate_macro);
    COUNT(2);
    A7 += 8;
    if (D0 != 0) goto alternate;

  step:
    COUNT(3);
    // A turn above left 0 here. Since the walker does step in this call, the macro may advance
    // again unless finish_move or the parity test clears the flag.
    write8(A2 + sprite_info::macro_step, 1);
    if (read32(A2 + sprite_info::direction) != facing_right) goto step_left;
    COUNT(2);
    push_args({D7, 1, 0});
    CALL(move_1_block);
    COUNT(3);
    A7 += 12;
    // finish_move is given the values for the opposite facing, ready for a turn at a wall: left,
    // offset 9, the left walk, and -1 to undo this step to the right.
    push_args({facing_left, 9, walk_left_id, uint32_t(-1), D7});
    CALL(finish_move);
    COUNT(2);
    A7 += 20;
    goto paced;
  step_left:
    COUNT(2);
    if (read32(A2 + sprite_info::direction) != facing_left) goto paced;
    COUNT(2);
    push_args({D7, uint32_t(-1), 0});
    CALL(move_1_block);
    COUNT(3);
    A7 += 12;
    push_args({facing_right, 8, walk_right_id, 1, D7});
    CALL(finish_move);
    COUNT(1);
    A7 += 20;
  paced:
    COUNT(3);
    // The walker steps on either parity, but its macro advances only when the parity is not 0, so
    // a step with parity 0 shows the same entry again.
    if (read8(A2 + sprite_info::macro_step) == 0 || D6 != 0) goto no_alternate;
    COUNT(1);
    write8(A2 + sprite_info::macro_step, 0);
  no_alternate:
    COUNT(2);
    D0 = 0;
    goto done;
  alternate:
    COUNT(1);
    D0 = 1;
  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(move_types_1_and_3)

// (dir, x_offset, action, back_step, slot): after the step, a wall turns the
// walker, the last row takes the step back, and open air drops it cell by
// cell. D7 = the slot, D6 = the last row; A2, A3, A4 = the slot's
// sprite_info, sprite_position and block_info.
ROUTINE(finish_move)
    COUNT(10);
    // The three cases are tried in order and exclude one another: a walker turned by a wall is
    // neither put back from below the last row nor dropped in the same call.
    link_a6(0);
    save_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    D7 = frame_arg(5);
    A2 = slot_info[D7];
    A3 = slot_position[D7];
    A4 = slot_block_info[D7];
    // Rows count from 0, so a map 20 cells high has 19 as its last row.
    D6 = pf_height_cells - 1;
    if (!field_set(A4, block_info::wall)) goto bottom;
    COUNT(7);
    write8(A2 + sprite_info::macro_step, 0);
    write32(A2 + sprite_info::direction, frame_arg(1));
    slot_x[D7] = map_x_of(A3) - int32_t(frame_arg(2));
    push_args({D7, frame_arg(3)});
    CALL(go_find_action);
    COUNT(2);
    A7 += 8;
    goto done;
  bottom:
    COUNT(2);
    // Only a walker below the last row is put back. Its row is set to the last one and its column
    // moves by back_step, with slot_x and slot_y shifted along to keep the picture on the cell.
    if (map_y_of(A3) <= int32_t(D6)) goto standing;
    COUNT(6);
    write32(A3 + sprite_position::map_y, D6);
    slot_y[D7] -= 1;
    write32(A3 + sprite_position::map_x, read32(A3 + sprite_position::map_x) + frame_arg(4));
    slot_x[D7] += int32_t(frame_arg(4));
    goto done;
  standing:
    COUNT(3);
    push_args({read32(A3 + sprite_position::map_x), read32(A3 + sprite_position::map_y)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    // A result other than 0 for the walker's own cell means it is held up, and the fall is
    // skipped.
    if (D0 != 0) goto done;
  LOOP(fall);
    COUNT(2);
    if (map_y_of(A3) >= int32_t(D6)) goto done;
    COUNT(9);
    // Any one of these flags ends the fall. The first pass tests the flags already in the slot's
    // block_info, later passes those get_sprite_block has just written for the new row.
    if (field_set(A4, block_info::step) || field_set(A4, block_info::wall) || field_set(A4, block_info::ground_14) ||
        field_set(A4, block_info::ground_31) || field_set(A4, block_info::ground_8) ||
        field_set(A4, block_info::ground_5) || long_field_set(A4, block_info::ladder) ||
        long_field_set(A4, block_info::climbable))
        goto done;
    COUNT(5);
    // Map row and drawing row go down together. The loop runs the whole fall within this one call,
    // so a drop of five rows is not spread over several steps.
    write32(A3 + sprite_position::map_y, read32(A3 + sprite_position::map_y) + 1);
    slot_y[D7] += 1;
    push_args({read32(A3 + sprite_position::map_x), read32(A3 + sprite_position::map_y), A4});
    CALL(get_sprite_block);
    COUNT(2);
    A7 += 12;
    AGAIN(fall);
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(finish_move)

// (slot, dir): a new walk target between the range end on the dir side and
// the walker's cell. D7 = the slot, D6 = the range end E, D5 = the distance
// D, D4 = the draw; A2, A3 = the slot's sprite_info and sprite_position.
ROUTINE(get_random_bound)
    COUNT(8);
    link_a6(0);
    save_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A2 = slot_info[D7];
    A3 = slot_position[D7];
    if (frame_arg(2) != facing_left) goto right_end;
    COUNT(3);
    D6 = read16_signed(A2 + walker_info::range_left);
    // The distance is counted from the range end to the walker, so it is positive while the walker
    // stands inside its range.
    D5 = uint32_t(map_x_of(A3)) - D6;
    goto ends;
  right_end:
    COUNT(2);
    D6 = read16_signed(A2 + walker_info::range_right);
    D5 = D6 - uint32_t(map_x_of(A3));
  ends:
    COUNT(2);
    // A chance of 0 sends the walker to the range end, and this test also keeps 0 from becoming
    // the divisor below.
    if (read16(A2 + walker_info::turn_chance) == 0) goto at_end;
    COUNT(1);
    CALL(randomize);
    COUNT(4);
    D4 = D0;
    // The quotient is the number of outcomes of the draw. With distance 10 and chance 50 it is
    // 1000 / 50 = 20, so results 1 to 9 turn the walker early and the other eleven lead to the
    // range end.
    D0 = D5 * 100;
    D1 = read16_signed(A2 + walker_info::turn_chance);
    CALL(lib_sdiv32);
    COUNT(2);
    // The quotient is 0 when the chance exceeds 100 times the distance, or when the distance is 0.
    // It is the divisor of the remainder below, so this case has to leave first.
    if (D0 != 0) goto remainder;
    COUNT(1);
    if (log_first_time(zero_quotient_logged))
        log_message(1, "walker slot %u: a turn chance of %d over a distance of %d leaves no draw; it walks to the "
                       "range end", D7, read16_signed(A2 + walker_info::turn_chance), int32_t(D5));
    goto at_end;
  remainder:
    COUNT(4);
    D1 = D0;
    D0 = D4;
    CALL(lib_smod32);
    COUNT(2);
    // A result below the distance is an offset from the range end back towards the walker, which
    // keeps the target short of its own cell. Larger results become offset 0, the end itself.
    if (int32_t(D0) < int32_t(D5)) goto offset;
    COUNT(1);
    D0 = 0;
  offset:
    COUNT(2);
    if (frame_arg(2) != facing_left) goto towards_right;
    COUNT(2);
    // With a left end of 20, the walker at 30 and a draw of 4, the target is 24. On the right side
    // the offset is subtracted instead.
    write16(A2 + walker_info::target, uint16_t(D6 + D0));
    goto done;
  towards_right:
    COUNT(2);
    write16(A2 + walker_info::target, uint16_t(D6 - D0));
    goto done;
  at_end:
    COUNT(1);
    write16(A2 + walker_info::target, uint16_t(D6));
  done:
    COUNT(3);
    restore_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(get_random_bound)

// (slot, x): turns the walker towards x unless it faces that way already and
// makes x its target. D7 = the slot; A2, A3 = its sprite_info and
// sprite_position.
ROUTINE(set_walker)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A2 = slot_info[D7];
    A3 = slot_position[D7];
    // An x equal to the walker's own cell takes the not_left path, so a walker facing left turns
    // right even though it is already there.
    if (int32_t(frame_arg(2)) >= map_x_of(A3)) goto not_left;
    COUNT(2);
    if (read32(A2 + sprite_info::direction) != facing_right) goto target;
    COUNT(6);
    slot_x[D7] = map_x_of(A3) - 9;
    write8(A2 + sprite_info::macro_step, 0);
    write32(A2 + sprite_info::direction, facing_left);
    push_args({D7, walk_left_id});
    CALL(go_find_action);
    COUNT(2);
    A7 += 8;
    goto target;
  not_left:
    COUNT(2);
    if (read32(A2 + sprite_info::direction) != facing_left) goto target;
    COUNT(6);
    slot_x[D7] = map_x_of(A3) - 8;
    write8(A2 + sprite_info::macro_step, 0);
    write32(A2 + sprite_info::direction, facing_right);
    push_args({D7, walk_right_id});
    CALL(go_find_action);
    COUNT(1);
    A7 += 8;
  target:
    COUNT(5);
    // The target is stored as given, in 16 bits and without a check against the walk range, so it
    // may lie outside that range.
    write16(A2 + walker_info::target, uint16_t(frame_arg(2)));
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(set_walker)
