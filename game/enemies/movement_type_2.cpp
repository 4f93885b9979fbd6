// Movement type 2: its set-up and its mover.
#include "game/enemies/movement_type_2.h"

#include "game/enemies/alternate_macros.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

void face(uint32_t slot, uint32_t info, uint32_t direction) {
    uint32_t map_x = read32(slot_position[slot] + sprite_position::map_x);
    if (direction == facing_left) {
        slot_x[slot] = int32_t(map_x) - origin_left;
        write8(info + type_2_info::base, base_facing_left);
        write32(info + sprite_info::direction, facing_left);
    } else {
        slot_x[slot] = int32_t(map_x) - origin_right;
        write8(info + type_2_info::base, base_facing_right);
        write32(info + sprite_info::direction, facing_right);
    }
}

void log_empty_macro(uint32_t slot) {
    if (log_first_time(empty_move_macro_logged))
        log_message(1, "sprite slot %u has an empty move macro: its pass ends without a step", slot);
}

}  // namespace

bool empty_move_macro_logged = false;

// D7 = the slot, A3 = the definition, A2 = its sprite_info; D0 = the image.
ROUTINE(init_type_2)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A3 = frame_arg(2);
    if (read8(A3 + type_2_definition::repeat) == 0) goto no_enemy;
    COUNT(2);
    if (move_macro_of(read8(A3 + type_2_definition::macro)) == 0) goto no_enemy;
    COUNT(14);
    A2 = slot_info[D7];
    write8(A2 + type_2_info::macro, read8(A3 + type_2_definition::macro));
    write8(A2 + type_2_info::repeat, read8(A3 + type_2_definition::repeat));
    write8(A2 + type_2_info::passes_left, read8(A3 + type_2_definition::repeat));
    settle_direction_mode(A3 + type_2_definition::mode);
    write8(A2 + type_2_info::mode, read8(A3 + type_2_definition::mode));
    write8(A2 + type_2_alternate.macro, read8(A3 + type_2_definition::alt_macro));
    write8(A2 + type_2_alternate.delay, clamped_delay(read8(A3 + type_2_definition::alt_delay)));
    write8(A2 + type_2_alternate.repeat, read8(A3 + type_2_definition::alt_repeat));
    write8(A2 + type_2_alternate.chance, read8(A3 + type_2_definition::alt_chance));
    settle_direction_mode(A3 + type_2_definition::alt_mode);
    write8(A2 + type_2_alternate.mode, read8(A3 + type_2_definition::alt_mode));
    slot_macro_index[D7] = 0;
    slot_move_macro[D7] = move_macro_of(read8(A3 + type_2_definition::macro));
    COUNT(9);
    face(D7, A2, read8(A2 + type_2_info::mode) == facing_left ? facing_left : facing_right);
    slot_y[D7] = int32_t(read32(slot_position[D7] + sprite_position::map_y)) - sprite_height;
    push_args({D7});
    CALL(get_image_number);
    COUNT(4);
    A7 += 4;
    slot_frame[D7] = read32(slot_images + 4 * (D7 * images_per_slot + D0));
    slot_image[D7] = D0;
    goto done;
  no_enemy:
    COUNT(3);
    switch_off(D7);
  done:
    COUNT(3);
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(init_type_2)

// D7 = the slot, A2 = its sprite_info, D6 = the word, D5 = 1 when the end
// word stood at index 0 (an empty macro), D4 = the direction before a turn.
ROUTINE(move_type_2)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2);
    D7 = frame_arg(1);
    A2 = slot_info[D7];
    slot_macro_index[D7] += 1;
  LOOP(word);
    COUNT(3);
    D6 = read16(slot_move_macro[D7] + 2 * slot_macro_index[D7]);
    if (D6 != move_macro_end) goto step;
    COUNT(5);
    D5 = slot_macro_index[D7] == 0 ? 1 : 0;
    slot_macro_index[D7] = 0;
    write8(A2 + type_2_info::passes_left, uint8_t(read8(A2 + type_2_info::passes_left) - 1));
    if (read8(A2 + type_2_info::passes_left) == 0) goto passes_done;
    COUNT(1);
    if (D5 == 0) AGAIN(word);
    COUNT(1);
    log_empty_macro(D7);
    goto no_step;
  passes_done:
    COUNT(4);
    write8(A2 + type_2_info::passes_left, read8(A2 + type_2_info::repeat));
    D4 = read32(A2 + sprite_info::direction);
    if (read8(A2 + type_2_info::mode) != direction_mode_own) goto chance;
    COUNT(2);
    face(D7, A2, D4 == facing_right ? facing_left : facing_right);
  chance:
    COUNT(2);
    push_args({D7, D4});
    CALL(check_for_alternate_macro);
    COUNT(3);
    A7 += 8;
    if (D0 != 0) goto started;
    COUNT(1);
    if (D5 == 0) AGAIN(word);
    COUNT(1);
    log_empty_macro(D7);
    goto no_step;
  started:
    COUNT(1);
    D0 = 1;
    goto done;
  step:
    COUNT(3);
    push_args({D7, sign_extend8(read8(A2 + type_2_info::base)), D6});
    CALL(get_new_macro_image);
    COUNT(1);
    A7 += 12;
  no_step:
    COUNT(1);
    D0 = 0;
  done:
    COUNT(3);
    restore_registers(reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(move_type_2)
