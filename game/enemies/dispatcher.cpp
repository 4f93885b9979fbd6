// check_enemy_motion.
#include "game/enemies/dispatcher.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"

namespace {

constexpr uint8_t frozen_kind = 4;

// The byte at `address` lowered by one (0 becomes 255); its new value.
uint8_t count_byte_down(uint32_t address) {
    write8(address, uint8_t(read8(address) - 1));
    return read8(address);
}

}  // namespace

// D7 = the slot; A2 = its sprite_info.
ROUTINE(check_enemy_motion)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a2);
    CALL(check_sleepers);
    COUNT(2);
    hero_sprite_info_19 = 0;
    D7 = 1;
  LOOP(slots);
    COUNT(2);
    if (slot_alive[D7] == 0) goto next;
    COUNT(4);
    A2 = slot_info[D7];
    if (read8(definition_of(D7) + sprite_definition::combat_kind) == frozen_kind && combat_freeze != 0) goto next;
    COUNT(2);
    if (read8(A2 + sprite_info::alt_running) == 0) goto normal;
    COUNT(2);
    if (count_byte_down(A2 + sprite_info::countdown) != 0) goto next;
    COUNT(2);
    write8(A2 + sprite_info::countdown, read8(A2 + sprite_info::alt_frame_delay));
    push_args({D7});
    CALL(do_alternate_macro);
    COUNT(2);
    A7 += 4;
    goto next;
  normal:
    COUNT(2);
    if (count_byte_down(A2 + sprite_info::countdown) != 0) goto next;
    COUNT(3);
    write8(A2 + sprite_info::countdown, read8(A2 + sprite_info::frame_delay));
    D0 = read8(A2 + sprite_info::movement_type);
    if (D0 != 1 && D0 != 3) goto type_2;
    COUNT(2);
    push_args({D7, motion_parity});
    CALL(move_types_1_and_3);
    COUNT(3);
    A7 += 8;
    if (D0 != 0) goto next;
    COUNT(2);
    if (read8(A2 + sprite_info::frame_delay) < 2) goto animate;
    COUNT(1);
    write8(A2 + sprite_info::macro_step, 1);
    goto animate;
  type_2:
    COUNT(2);
    if (D0 != 2) goto type_4;
    COUNT(1);
    push_args({D7});
    CALL(move_type_2);
    COUNT(2);
    A7 += 4;
    goto next;
  type_4:
    COUNT(2);
    if (D0 != 4) goto type_6;
    COUNT(2);
    push_args({D7, motion_parity});
    CALL(move_type_4);
    COUNT(3);
    A7 += 8;
    if (D0 != 0) goto next;
    goto animate;
  type_6:
    COUNT(2);
    if (D0 != 6) goto next;
    COUNT(1);
    push_args({D7});
    CALL(move_type_6);
    COUNT(2);
    A7 += 4;
    goto next;
  animate:
    COUNT(1);
    push_args({D7});
    CALL(get_new_image);
    COUNT(1);
    A7 += 4;
  next:
    COUNT(2);
    D7 += 1;
    if (D7 < 21) AGAIN(slots);
    COUNT(5);
    motion_parity = 1 - motion_parity;
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(check_enemy_motion)
