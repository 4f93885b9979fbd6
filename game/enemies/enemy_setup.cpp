// The enemies' set-up at a playfield's start and the restart of one enemy.
#include "game/enemies/enemy_setup.h"

#include "game/enemies/macros.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint8_t once_only_first = 1;
constexpr uint8_t once_only_last = 2;
constexpr uint8_t longest_frame_delay = 8;
constexpr uint32_t type_count = 8;

void log_unknown_graphics(uint32_t slot, uint32_t key) {
    if (log_first_time(unknown_graphics_logged))
        log_message(1, "sprite slot %u names graphics key %d, which the playfield data lacks: no enemy there", slot,
                    int32_t(key));
}

// The data_directory index holding the key, or data_directory_entries.
uint32_t graphics_index(uint32_t key) {
    for (uint32_t i = 0; i < data_directory_entries; i++)
        if (read32(data_directory.address() + i * data_directory_entry::size + data_directory_entry::key) == key)
            return i;
    return data_directory_entries;
}

}  // namespace

bool unknown_graphics_logged = false;

uint32_t move_macro_of(uint8_t number) {
    if (int8_t(number) < 1 || int8_t(number) > int8_t(macro_table_entries)) return 0;
    return macro_table[number - 1u];
}

void switch_off(uint32_t slot) {
    slot_alive[slot] = 0;
    slot_present[slot] = 0;
    slot_asleep[slot] = 0;
}

// D7 = the slot, A3 = its definition, A2 = its sprite_info, D6 = the
// graphics index, A4 = the graphics block, D5 = the image.
ROUTINE(init_enemies)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    A3 = sprite_defs;
    D7 = 1;
  LOOP(slots);
    COUNT(2);
    if (read16(A3 + sprite_definition::present) == 0) goto next;
    COUNT(3);
    if (read8(A3 + sprite_definition::once_only) < once_only_first ||
        read8(A3 + sprite_definition::once_only) > once_only_last)
        goto common;
    COUNT(2);
    push_args({read8(A3 + sprite_definition::experience)});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto common;
    COUNT(3);
    slot_present[D7] = 0;
    slot_alive[D7] = 0;
    goto next;
  common:
    COUNT(16);
    A2 = slot_info[D7];
    write8(A2 + sprite_info::movement_type, read8(A3 + sprite_definition::type));
    write16(A2 + sprite_info::graphics_key, read16(A3 + sprite_definition::graphics_key));
    write8(A2 + sprite_info::layer, read8(A3 + sprite_definition::layer));
    write8(A2 + sprite_info::frame_delay, read8(A3 + sprite_definition::frame_delay));
    if (read8(A2 + sprite_info::frame_delay) == 0) write8(A2 + sprite_info::frame_delay, 1);
    if (read8(A2 + sprite_info::frame_delay) > longest_frame_delay)
        write8(A2 + sprite_info::frame_delay, longest_frame_delay);
    write8(A2 + sprite_info::alt_frame_delay, 1);
    write16(A2 + sprite_info::wake_timer, 0);
    write8(A2 + sprite_info::wake_box_seen, 0);
    write8(A2 + sprite_info::lives_left, read8(A3 + sprite_definition::lives));
    write8(A2 + sprite_info::restarted, 0);
    write8(A2 + sprite_info::wake_latch, 0);
    D0 = read8(A3 + sprite_definition::sleep_mode_1);
    if (D0 == sleep_timed && read16(A3 + sprite_definition::wake_reload_1) != 0) goto timed;
    COUNT(2);
    if (D0 == sleep_timed_box) goto timed;
    COUNT(2);
    if (D0 != sleep_dormant) goto awake;
    COUNT(2);
    slot_asleep[D7] = 1;
    goto graphics;
  timed:
    COUNT(3);
    write16(A2 + sprite_info::wake_timer, read16(A3 + sprite_definition::wake_reload_1));
    slot_asleep[D7] = 1;
    goto graphics;
  awake:
    COUNT(2);
    slot_alive[D7] = 1;
    slot_present[D7] = 0;
  graphics:
    COUNT(4);
    D6 = graphics_index(read16_signed(A3 + sprite_definition::graphics_key));
    if (D6 < data_directory_entries) goto found;
    COUNT(2);
    log_unknown_graphics(D7, read16_signed(A3 + sprite_definition::graphics_key));
    switch_off(D7);
    goto next;
  found:
    COUNT(4);
    slot_graphics[D7] = D6 + 1;
    A4 = read32(data_directory.address() + D6 * data_directory_entry::size + data_directory_entry::block);
    D5 = 0;
  LOOP(images);
    COUNT(9);
    write32(slot_images + 4 * (D7 * images_per_slot + D5),
            A4 + sprite_image_block::images + read32(A4 + sprite_image_block::image_offsets + 4 * D5));
    write8(slot_image_high + D7 * images_per_slot + D5, uint8_t(read16(A4 + sprite_image_block::image_words + 2 * D5) >> 8));
    write8(slot_image_low + D7 * images_per_slot + D5, uint8_t(read16(A4 + sprite_image_block::image_words + 2 * D5)));
    D5 += 1;
    if (D5 < images_per_slot) AGAIN(images);
    COUNT(2);
    push_args({D7, A3});
    CALL(main_init);
    COUNT(6);
    A7 += 8;
    slot_prev_image[D7] = slot_image[D7];
    slot_screen_x[D7] = slot_x[D7] - pf_x;
    slot_screen_y[D7] = slot_y[D7] - pf_y;
  next:
    COUNT(3);
    A3 += sprite_definition::size;
    D7 += 1;
    if (int32_t(D7) <= int32_t(sprite_definition::count)) AGAIN(slots);
    COUNT(3);
    if (help_mode == 0 || pf_number != help_quiet_playfield) goto playfield_49;
    COUNT(9);
    for (uint32_t slot : {1u, 4u, 2u}) {
        slot_present[slot] = 0;
        slot_asleep[slot] = 0;
        slot_alive[slot] = 0;
    }
  playfield_49:
    COUNT(2);
    if (pf_number != woken_playfield) goto done;
    COUNT(2);
    push_args({woken_experience});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto done;
    COUNT(2);
    if (slot_asleep[woken_slot] == 0) goto done;
    COUNT(2);
    slot_asleep[woken_slot] = 0;
    slot_alive[woken_slot] = 1;
  done:
    COUNT(3);
    restore_registers(reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(init_enemies)

// D7 = the slot, A3 = the definition, A2 = its sprite_info, D0 = type - 1.
ROUTINE(main_init)
    COUNT(14);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A3 = frame_arg(2);
    A2 = slot_info[D7];
    slot_damage[D7] = 0;
    write32(slot_position[D7] + sprite_position::map_x, read16_signed(A3 + sprite_definition::start_x));
    write32(slot_position[D7] + sprite_position::map_y, read16_signed(A3 + sprite_definition::start_y));
    write8(A2 + sprite_info::countdown, read8(A2 + sprite_info::frame_delay));
    write8(A2 + sprite_info::alt_running, 0);
    slot_macro_index[D7] = 0;
    write8(A2 + sprite_info::macro_step, 1);
    D0 = uint8_t(read8(A3 + sprite_definition::type) - 1);
    if (int8_t(D0) < 0 || int8_t(D0) >= int8_t(type_count)) goto done;
    COUNT(2);
    push_args({D7, A3});
    if (D0 == 0) goto type_1;
    COUNT(1);
    if (D0 == 1) goto type_2;
    COUNT(1);
    if (D0 == 2) goto type_3;
    COUNT(1);
    if (D0 == 3) goto type_4;
    COUNT(1);
    if (D0 == 5) goto type_6;
    COUNT(1);
    if (D0 == 6) goto type_7;
    COUNT(1);
    if (D0 == 7) goto type_8;
    COUNT(1);
    goto popped;
  type_1:
    COUNT(1);
    CALL(init_type_1);
    goto popped;
  type_2:
    COUNT(1);
    CALL(init_type_2);
    goto popped;
  type_3:
    COUNT(1);
    CALL(init_type_3);
    goto popped;
  type_4:
    COUNT(1);
    CALL(init_type_4);
    goto popped;
  type_6:
    COUNT(1);
    CALL(init_type_6);
    goto popped;
  type_7:
    COUNT(1);
    CALL(init_type_7);
    goto popped;
  type_8:
    COUNT(1);
    CALL(init_type_8);
  popped:
    COUNT(1);
    A7 += 8;
  done:
    COUNT(3);
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(main_init)

// D7 = the slot, A3 = its definition, A2 = its sprite_info.
ROUTINE(reinit_sprite)
    COUNT(10);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A3 = sprite_defs + (D7 - 1) * sprite_definition::size;
    A2 = slot_info[D7];
    write8(A2 + sprite_info::restarted, 1);
    write16(A2 + sprite_info::wake_timer, 0);
    write8(A2 + sprite_info::wake_box_seen, 0);
    D0 = read8(A3 + sprite_definition::sleep_mode_2);
    if (D0 != sleep_timed || read16(A3 + sprite_definition::wake_reload_2) == 0) goto mode_1;
    COUNT(5);
    write16(A2 + sprite_info::wake_timer, read16(A3 + sprite_definition::wake_reload_2));
    slot_asleep[D7] = 1;
    slot_alive[D7] = 0;
    write8(A2 + sprite_info::wake_latch, 0);
    goto placed;
  mode_1:
    COUNT(2);
    if (D0 != sleep_dormant) goto mode_2;
    COUNT(3);
    slot_asleep[D7] = 1;
    slot_alive[D7] = 0;
    goto placed;
  mode_2:
    COUNT(2);
    if (D0 != sleep_timed_box) goto awake;
    COUNT(4);
    write16(A2 + sprite_info::wake_timer, read16(A3 + sprite_definition::wake_reload_2));
    slot_asleep[D7] = 1;
    slot_alive[D7] = 0;
    goto placed;
  awake:
    COUNT(1);
    slot_alive[D7] = 1;
  placed:
    COUNT(2);
    push_args({D7, A3});
    CALL(main_init);
    COUNT(4);
    A7 += 8;
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(reinit_sprite)
