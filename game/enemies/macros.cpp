// The macro table, the steps of an enemy's action macro and of a move-macro
// word, the image a slot shows now, and an enemy's action by id.
#include "game/enemies/macros.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

// The long at `base` + 4 × index, as (d8,An,Dn.L) reads it after a shift.
uint32_t long_at(uint32_t base, uint32_t index) { return read32(base + 4 * index); }

// Image pointer i of the slot.
uint32_t image_pointer(uint32_t slot, uint32_t image) { return long_at(slot_images, slot * images_per_slot + image); }

// The action macro of the slot's current entry in enemy_actions.
uint32_t enemy_action_macro(uint32_t slot) {
    return read32(enemy_actions.address() + slot * enemy_actions_slot_size + slot_action[slot] * action_entry::size +
                  action_entry::macro);
}

void log_macro_count(uint32_t count) {
    if (log_first_time(macro_count_logged))
        log_message(1, "the sprite macro block claims %d macros; the table holds %u", int32_t(count),
                    macro_table_entries);
}

void log_missing_action(uint32_t slot, uint32_t id) {
    if (log_first_time(missing_action_logged))
        log_message(1, "sprite slot %u has no action %u; its action stays %u", slot, id, uint32_t(slot_action[slot]));
}

}  // namespace

bool macro_count_logged = false;
bool missing_action_logged = false;

// D7 = the entry, A2 = the block, A3 = its macro-word area, D6 = the count
// (cut to 50).
ROUTINE(init_sprite_macros)
    COUNT(3);
    link_a6(0);
    save_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3);
    D7 = 0;
  LOOP(clear);
    COUNT(4);
    macro_table[D7] = 0;
    D7 += 1;
    if (int32_t(D7) < int32_t(macro_table_entries)) AGAIN(clear);
    COUNT(6);
    A2 = macro_block_buf;
    A3 = A2 + read32(A2 + sprite_macro_block::words_offset);
    D6 = read32(A2 + sprite_macro_block::macro_count);
    D7 = 0;
    if (int32_t(D6) <= int32_t(macro_table_entries)) goto entries;
    COUNT(1);
    log_macro_count(D6);
    D6 = macro_table_entries;
  LOOP(entries);
    COUNT(2);
    if (int32_t(D7) >= int32_t(D6)) goto done;
    COUNT(5);
    macro_table[D7] = A3 + 2 * long_at(A2 + sprite_macro_block::macro_offsets, D7);
    D7 += 1;
    AGAIN(entries);
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(init_sprite_macros)

// D7 = the slot, A2 = its sprite_info, A0 = the action macro.
ROUTINE(get_new_image)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d7 | reg_a2);
    D7 = frame_arg(1);
    A2 = slot_info[D7];
    if (read8(A2 + sprite_info::macro_step) == 0) goto advanced;
    COUNT(1);
    slot_macro_index[D7] += 1;
  advanced:
    COUNT(7);
    write8(A2 + sprite_info::macro_step, 1);
    A0 = enemy_action_macro(D7);
    if (read16(A0 + 2 * slot_macro_index[D7]) != action_macro_end) goto show;
    COUNT(1);
    slot_macro_index[D7] = 0;
  show:
    COUNT(8);
    D0 = read16_signed(A0 + 2 * slot_macro_index[D7]);
    slot_frame[D7] = image_pointer(D7, D0);
    slot_image[D7] = D0;
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(get_new_image)

// D7 = the slot, D6 = the base image (low byte), D5 = the word (low 16 bits),
// A2 = the slot's sprite_position; D1 the x step, then the y step.
ROUTINE(get_new_macro_image)
    COUNT(12);
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2);
    D7 = frame_arg(1);
    D6 = frame_arg(2) & 0xFF;
    D5 = frame_arg(3) & 0xFFFF;
    A2 = slot_position[D7];
    D0 = (D5 & macro_word::frame_mask) + D6;
    slot_frame[D7] = image_pointer(D7, D0);
    slot_image[D7] = D0;
    D1 = (D5 >> macro_word::x_shift) & macro_word::step_mask;
    if ((D5 & macro_word::negate_x) == 0) goto x_sign;
    COUNT(1);
    D1 = uint32_t(-int32_t(D1));
  x_sign:
    COUNT(2);
    if (D6 != 0) goto mirrored;
    COUNT(3);
    write32(A2 + sprite_position::map_x, read32(A2 + sprite_position::map_x) + D1);
    slot_x[D7] += int32_t(D1);
    goto vertical;
  mirrored:
    COUNT(2);
    write32(A2 + sprite_position::map_x, read32(A2 + sprite_position::map_x) - D1);
    slot_x[D7] -= int32_t(D1);
  vertical:
    COUNT(3);
    D1 = (D5 >> macro_word::y_shift) & macro_word::step_mask;
    if ((D5 & macro_word::negate_y) == 0) goto y_sign;
    COUNT(1);
    D1 = uint32_t(-int32_t(D1));
  y_sign:
    COUNT(6);
    write32(A2 + sprite_position::map_y, read32(A2 + sprite_position::map_y) + D1);
    slot_y[D7] += int32_t(D1);
    restore_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(get_new_macro_image)

// D1 = the slot, A0 = its sprite_info; the result in D0. Only reads.
ROUTINE(get_image_number)
    COUNT(5);
    link_a6(0);
    D1 = frame_arg(1);
    A0 = slot_info[D1];
    if (read8(A0 + sprite_info::alt_running) == 0) goto own_macro;
    COUNT(6);
    D0 = (read16(alt_macro_ptr[D1] + 2 * uint32_t(alt_macro_index[D1])) & macro_word::frame_mask) +
         uint32_t(alt_macro_base[D1]);
    goto done;
  own_macro:
    COUNT(2);
    if (D1 != 0) goto enemy;
    COUNT(5);
    D0 = read16_signed(read32(hero_actions.address() + uint32_t(slot_action[0]) * action_entry::size +
                              action_entry::macro) +
                       2 * slot_macro_index[0]);
    goto done;
  enemy:
    COUNT(5);
    D0 = read16(slot_move_macro[D1] + 2 * slot_macro_index[D1]) & macro_word::frame_mask;
    if (read8(A0 + sprite_info::movement_type) != 2) goto unsigned_base;
    COUNT(3);
    D0 += sign_extend8(read8(A0 + sprite_info::base_image_signed));
    goto done;
  unsigned_base:
    COUNT(2);
    if (read8(A0 + sprite_info::movement_type) < 6 || read8(A0 + sprite_info::movement_type) > 8) goto walker;
    COUNT(3);
    D0 += read8(A0 + sprite_info::base_image);
    goto done;
  walker:
    COUNT(4);
    D0 = read16_signed(enemy_action_macro(D1) + 2 * slot_macro_index[D1]);
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(get_image_number)

// D1 = the slot, A0 = its two entries, D0 = the entry tried.
ROUTINE(go_find_action)
    COUNT(5);
    link_a6(0);
    D1 = frame_arg(1);
    A0 = enemy_actions.address() + D1 * enemy_actions_slot_size;
    D0 = 0;
  LOOP(entries);
    COUNT(3);
    if (read8(A0 + D0 * action_entry::size + action_entry::id) != frame_arg(2)) goto next;
    COUNT(2);
    slot_action[D1] = uint8_t(D0);
    goto done;
  next:
    COUNT(3);
    D0 += 1;
    if (D0 < enemy_actions_per_slot) AGAIN(entries);
    COUNT(1);
    log_missing_action(D1, frame_arg(2));
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(go_find_action)
