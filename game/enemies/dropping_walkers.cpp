// move_type_4 keeps the tick's in-air flag and fall count in its frame.
#include "game/enemies/dropping_walkers.h"

#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

constexpr uint32_t restart_cell = 74;
constexpr uint32_t max_fall = 3;

// The frame: A6-4 the in-air flag, A6-8 the cells fallen this tick.
constexpr uint32_t in_air_local = uint32_t(-4);
constexpr uint32_t fallen_local = uint32_t(-8);

// A cell a type-4 walker lands on: ground, a wall or either climbable class.
bool holds(uint32_t record) {
    return field_set(record, block_info::ground) || field_set(record, block_info::wall) ||
           long_field_set(record, block_info::ladder) || long_field_set(record, block_info::climbable);
}

}  // namespace

// (slot, parity) -> D0 1 when the walker reached cell 74 (restarted or
// removed). D7 = the slot, D6 = the parity, D5 = the last row; A2, A3, A4 =
// the slot's sprite_info, sprite_position and block_info.
ROUTINE(move_type_4)
    COUNT(13);
    link_a6(-8);
    save_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    D7 = frame_arg(1);
    D6 = frame_arg(2);
    A2 = slot_info[D7];
    A3 = slot_position[D7];
    A4 = slot_block_info[D7];
    D5 = pf_height_cells - 1;
    write32(A6 + in_air_local, 0);
    push_args({read32(A3 + sprite_position::map_x), read32(A3 + sprite_position::map_y), A4});
    CALL(get_sprite_block);
    COUNT(3);
    A7 += 12;
    if (field_set(A4, block_info::free)) goto fall;
    COUNT(2);
    if (read32(A2 + sprite_info::direction) != facing_right) goto walk_left;
    COUNT(1);
    push_args({D7, 1, 0});
    goto walk;
  walk_left:
    COUNT(1);
    push_args({D7, uint32_t(-1), 0});
  walk:
    COUNT(1);
    CALL(move_1_block);
    COUNT(3);
    A7 += 12;
    if (map_y_of(A3) <= int32_t(D5)) goto cell_74;
    COUNT(5);
    write32(A3 + sprite_position::map_y, D5);
    slot_y[D7] = int32_t(D5) - 14;
    D0 = read32(A2 + sprite_info::direction) == facing_right ? uint32_t(-1) : 1u;
    write32(A3 + sprite_position::map_x, read32(A3 + sprite_position::map_x) + D0);
    slot_x[D7] += int32_t(D0);
    goto cell_74;

  fall:
    COUNT(1);
    write32(A6 + fallen_local, 0);
  LOOP(drop);
    COUNT(2);
    if (map_y_of(A3) >= int32_t(D5)) goto fallen;
    COUNT(5);
    if (holds(A4)) goto fallen;
    COUNT(5);
    write32(A3 + sprite_position::map_y, read32(A3 + sprite_position::map_y) + 1);
    slot_y[D7] += 1;
    push_args({read32(A3 + sprite_position::map_x), read32(A3 + sprite_position::map_y), A4});
    CALL(get_sprite_block);
    COUNT(4);
    A7 += 12;
    write32(A6 + fallen_local, read32(A6 + fallen_local) + 1);
    if (read32(A6 + fallen_local) < max_fall) AGAIN(drop);
  fallen:
    COUNT(2);
    if (holds(A4)) goto landed;
    COUNT(2);
    write32(A6 + in_air_local, 1);
    goto fall_done;
  landed:
    COUNT(3);
    if ((read16(A2 + dropper_info::pattern) & read16(A2 + dropper_info::mask)) == 0) goto land_right;
    COUNT(4);
    slot_x[D7] = map_x_of(A3) - 9;
    write32(A2 + sprite_info::direction, facing_left);
    push_args({D7, walk_left_id});
    goto land_action;
  land_right:
    COUNT(4);
    slot_x[D7] = map_x_of(A3) - 8;
    write32(A2 + sprite_info::direction, facing_right);
    push_args({D7, walk_right_id});
  land_action:
    COUNT(1);
    CALL(go_find_action);
    COUNT(3);
    A7 += 8;
    slot_macro_index[D7] = 0;
    write16(A2 + dropper_info::mask, uint16_t(read16(A2 + dropper_info::mask) << 1));
  fall_done:
    COUNT(1);
    write8(A2 + sprite_info::macro_step, 0);

  cell_74:
    COUNT(3);
    push_args({read32(A3 + sprite_position::map_x), read32(A3 + sprite_position::map_y)});
    CALL(old_get_sprite_block);
    COUNT(3);
    A7 += 8;
    if (D0 != restart_cell) goto pacing;
    COUNT(2);
    if (read8(A2 + sprite_info::lives_left) == 0) goto restart;
    COUNT(3);
    write8(A2 + sprite_info::lives_left, uint8_t(read8(A2 + sprite_info::lives_left) - 1));
    if (read8(A2 + sprite_info::lives_left) != 0) goto restart;
    COUNT(2);
    slot_alive[D7] = 0;
    goto restarted;
  restart:
    COUNT(1);
    push_args({D7});
    CALL(reinit_sprite);
    COUNT(1);
    A7 += 4;
  restarted:
    COUNT(2);
    D0 = 1;
    goto done;

  pacing:
    COUNT(3);
    if (read8(A2 + sprite_info::macro_step) == 0 || D6 != 0) goto delay;
    COUNT(1);
    write8(A2 + sprite_info::macro_step, 0);
  delay:
    COUNT(2);
    if (read8(A2 + sprite_info::frame_delay) <= 1) goto walked;
    COUNT(2);
    if (read32(A6 + in_air_local) != 0) goto walked;
    COUNT(1);
    write8(A2 + sprite_info::macro_step, 1);
  walked:
    COUNT(1);
    D0 = 0;
  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(move_type_4)
