// The set-up of riding platforms and standing objects, and the map cells put
// back after a continue.
#include "game/enemies/riding_setup.h"

#include "game/enemies/alternate_macros.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"

namespace {

// Prepares platforms and standing objects in their slots and puts their cells into the map, each
// write storing what it covers in a record found by slot (slot 3 at byte 54 of its table).
// init_type_6 fills the platform fields and hands the deck's measures to init_5_or_6, while
// init_type_7 raises its two walls itself. erase_riding_paths undoes these writes for live slots,
// and those of init_type_8 too, by working out the same places from the slot's current map
// position.
uint32_t save_record(uint32_t table, uint32_t slot) { return table + riding_record_size * slot; }

}  // namespace

// D7 = the slot, A3 = the definition, A2 = its sprite_info.
ROUTINE(init_type_6)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A3 = frame_arg(2);
    // A macro number that resolves to 0 ends the set-up before any cell is written, so the slot
    // leaves nothing to put back.
    if (move_macro_of(read8(A3 + type_6_definition::macro)) != 0) goto set_up;
    COUNT(2);
    switch_off(D7);
    goto done;
  set_up:
    COUNT(8);
    A2 = slot_info[D7];
    write32(A2 + sprite_info::direction, read8(A3 + type_6_definition::direction));
    write16(A2 + type_6_info::wait_reload, read16(A3 + type_6_definition::wait));
    // Wait and moving at 0 leave the platform standing until move_type_6 finds the hero in its
    // riding box. The definition's wait counts only from the first track end on.
    write16(A2 + type_6_info::wait, 0);
    write8(A2 + type_6_info::moving, 0);
    if (read32(A2 + sprite_info::direction) != facing_right) goto left;
    COUNT(3);
    slot_x[D7] = map_x_of(slot_position[D7]) - origin_right;
    write8(A2 + sprite_info::base_image, base_facing_right);
    goto placed;
  left:
    COUNT(2);
    slot_x[D7] = map_x_of(slot_position[D7]) - origin_left;
    write8(A2 + sprite_info::base_image, base_facing_left);
  placed:
    COUNT(2);
    push_args({D7, read8(A3 + type_6_definition::macro), deck_left, deck_rise, deck_width});
    CALL(init_5_or_6);
    COUNT(1);
    A7 += 20;
  done:
    COUNT(3);
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(init_type_6)

// D7 = the slot; the deck's place and size stay in the frame's arguments.
ROUTINE(init_5_or_6)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d7);
    D7 = frame_arg(1);
    push_args({uint32_t(map_x_of(slot_position[D7]) - int32_t(frame_arg(3))), uint32_t(map_y_of(slot_position[D7]) - int32_t(frame_arg(4))),
               frame_arg(5), save_record(riding_paths, D7), deck_cell});
    CALL(write_sprite_blocks);
    COUNT(3);
    A7 += 20;
    // A sleeping platform must not leave its deck in the map, so the deck just written is taken
    // out again. The write has still filled the save record, which the first lift in move_type_6
    // reads.
    if (slot_asleep[D7] == 0) goto standing;
    COUNT(2);
    push_args({uint32_t(map_x_of(slot_position[D7]) - int32_t(frame_arg(3))), uint32_t(map_y_of(slot_position[D7]) - int32_t(frame_arg(4))),
               frame_arg(5), save_record(riding_paths, D7)});
    CALL(restore_sprite_blocks);
    COUNT(1);
    A7 += 16;
  standing:
    COUNT(6);
    slot_y[D7] = map_y_of(slot_position[D7]) - sprite_height;
    slot_macro_index[D7] = 0;
    slot_move_macro[D7] = move_macro_of(uint8_t(frame_arg(2)));
    // One pushed slot number serves both get_image_number calls, so A7 is raised only after the
    // second. The first result picks the entry of slot_images, the second is kept as the image
    // number.
    push_args({D7});
    CALL(get_image_number);
    COUNT(2);
    slot_frame[D7] = read32(slot_images + 4 * (D7 * images_per_slot + D0));
    CALL(get_image_number);
    COUNT(5);
    A7 += 4;
    slot_image[D7] = D0;
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(init_5_or_6)

// D7 = the slot, A3 = the definition, A2 = its sprite_info.
ROUTINE(init_type_7)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A3 = frame_arg(2);
    if (move_macro_of(read8(A3 + standing_definition::macro)) != 0) goto set_up;
    COUNT(2);
    switch_off(D7);
    goto done;
  set_up:
    COUNT(6);
    A2 = slot_info[D7];
    write8(A2 + standing_info::macro, read8(A3 + standing_definition::macro));
    // The 2 goes into the definition itself as well as the slot's sprite_info, so the definition's
    // earlier byte is gone after this.
    write8(A3 + standing_definition::rewritten, 2);
    write8(A2 + standing_info::rewritten, read8(A3 + standing_definition::rewritten));
    // The walls need a record each, as one record holds 18 cells and two columns of 14 make 28. At
    // x 60, y 40 they stand in columns 58 and 62, rows 27 to 40.
    push_args({uint32_t(map_x_of(slot_position[D7]) - wall_offset), uint32_t(map_y_of(slot_position[D7]) - wall_top), wall_height,
               save_record(riding_paths, D7), left_wall_cell});
    CALL(write_vert_blocks);
    COUNT(3);
    A7 += 20;
    push_args({uint32_t(map_x_of(slot_position[D7]) + wall_offset), uint32_t(map_y_of(slot_position[D7]) - wall_top), wall_height,
               save_record(riding_paths_b, D7), right_wall_cell});
    CALL(write_vert_blocks);
    COUNT(10);
    A7 += 20;
    slot_macro_index[D7] = 0;
    slot_move_macro[D7] = move_macro_of(read8(A3 + standing_definition::macro));
    slot_x[D7] = map_x_of(slot_position[D7]) - origin_right;
    write8(A2 + sprite_info::base_image, base_facing_right);
    write32(A2 + sprite_info::direction, facing_right);
    slot_y[D7] = map_y_of(slot_position[D7]) - sprite_height;
    push_args({D7});
    CALL(get_image_number);
    COUNT(2);
    slot_frame[D7] = read32(slot_images + 4 * (D7 * images_per_slot + D0));
    CALL(get_image_number);
    COUNT(2);
    A7 += 4;
    slot_image[D7] = D0;
  done:
    COUNT(3);
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(init_type_7)

// D7 = the slot, 1 to 20; D6 = its movement type.
ROUTINE(erase_riding_paths)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    D7 = 1;
  LOOP(slots);
    COUNT(2);
    if (slot_alive[D7] == 0) goto next;
    COUNT(3);
    D6 = read8(slot_info[D7] + sprite_info::movement_type);
    if (D6 != 6) goto type_7;
    COUNT(2);
    // The deck is looked for at the platform's present position, not where the set-up put it,
    // because move_type_6 and place_raft write deck and record anew when they move it.
    push_args({uint32_t(map_x_of(slot_position[D7]) - int32_t(deck_left)), uint32_t(map_y_of(slot_position[D7]) - int32_t(deck_rise)), deck_width,
               save_record(riding_paths, D7)});
    CALL(restore_sprite_blocks);
    COUNT(2);
    A7 += 16;
    goto next;
  type_7:
    COUNT(2);
    if (D6 != 7) goto type_8;
    COUNT(2);
    push_args({uint32_t(map_x_of(slot_position[D7]) - wall_offset), uint32_t(map_y_of(slot_position[D7]) - wall_top), wall_height,
               save_record(riding_paths, D7)});
    CALL(restore_vert_blocks);
    COUNT(3);
    A7 += 16;
    push_args({uint32_t(map_x_of(slot_position[D7]) + wall_offset), uint32_t(map_y_of(slot_position[D7]) - wall_top), wall_height,
               save_record(riding_paths_b, D7)});
    CALL(restore_vert_blocks);
    COUNT(2);
    A7 += 16;
    goto next;
  type_8:
    COUNT(2);
    // A movement type other than 6, 7 and 8 has no record to put back.
    if (D6 != 8) goto next;
    COUNT(2);
    // All 18 cells return to their values at set-up, those that were not markers included.
    push_args({uint32_t(map_x_of(slot_position[D7]) - marker_row_left), uint32_t(map_y_of(slot_position[D7]) - 1), marker_row_width,
               save_record(riding_paths, D7)});
    CALL(restore_sprite_blocks);
    COUNT(1);
    A7 += 16;
  next:
    COUNT(3);
    D7 += 1;
    if (int32_t(D7) <= int32_t(sprite_definition::count)) AGAIN(slots);
    COUNT(3);
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(erase_riding_paths)
