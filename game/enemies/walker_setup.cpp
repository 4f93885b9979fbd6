// Walker set-up: types 1, 3 and 4, and the actions and first image they share.
#include "game/enemies/walker_setup.h"

#include "game/enemies/alternate_macros.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"

namespace {

// Fills a walker's run-time records from its definition record. init_type_1 and init_type_4 each
// settle the facing in sprite_info and then call init_1_or_4, which reads that facing to choose
// the walk action, the drawing column and the first image, so the facing has to be written first.
// init_type_3 runs init_type_1 and then adds the alternate-macro bytes. Types 1 and 3 keep their
// walk range in the sprite_info words that type 4 uses for a direction pattern and its mask.
constexpr uint32_t help_walker_playfield = 4;

}  // namespace

// D7 = the slot, A3 = the definition, A2 = its sprite_info.
ROUTINE(init_type_1)
    COUNT(11);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A3 = frame_arg(2);
    A2 = slot_info[D7];
    write32(A2 + sprite_info::direction, read16_signed(A3 + walker_definition::direction));
    write16(A2 + walker_info::range_left, read16(A3 + walker_definition::range_left));
    write16(A2 + walker_info::range_right, read16(A3 + walker_definition::range_right));
    // Tenths become hundredths, the unit get_random_bound divides by: a definition value of 5 is
    // stored as 50.
    write16(A2 + walker_info::turn_chance, uint16_t(read16(A3 + walker_definition::turn_chance) * 10));
    // The first target is the range end ahead of the walker. A direction other than facing_left is
    // given the right end.
    if (read32(A2 + sprite_info::direction) != facing_left) goto to_the_right;
    COUNT(2);
    write16(A2 + walker_info::target, read16(A2 + walker_info::range_left));
    goto targeted;
  to_the_right:
    COUNT(1);
    write16(A2 + walker_info::target, read16(A2 + walker_info::range_right));
  targeted:
    COUNT(2);
    push_args({D7});
    CALL(init_1_or_4);
    COUNT(4);
    A7 += 4;
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(init_type_1)

// D1 = the slot, A0 = its sprite_info, A1 = its sprite_position; D0 = the
// image number.
ROUTINE(init_1_or_4)
    COUNT(10);
    link_a6(0);
    D1 = frame_arg(1);
    // The entry order matters: the left walk is entry 0 and the right walk entry 1, the numbers
    // slot_action takes below.
    A0 = enemy_actions.address() + D1 * enemy_actions_slot_size;
    write8(A0 + action_entry::id, walk_left_id);
    write32(A0 + action_entry::macro, walker_left_macro.address());
    write8(A0 + action_entry::size + action_entry::id, walk_right_id);
    write32(A0 + action_entry::size + action_entry::macro, walker_right_macro.address());
    A0 = slot_info[D1];
    A1 = slot_position[D1];
    if (read32(A0 + sprite_info::direction) != facing_right) goto left;
    COUNT(3);
    slot_x[D1] = int32_t(read32(A1 + sprite_position::map_x)) - origin_right;
    slot_action[D1] = 1;
    goto placed;
  left:
    COUNT(2);
    slot_x[D1] = int32_t(read32(A1 + sprite_position::map_x)) - origin_left;
    slot_action[D1] = 0;
  placed:
    COUNT(8);
    // For slot 2 facing right the entry starts 2 × 12 + 6 = 30 bytes into the table, with its
    // macro address 2 bytes further on. The macro holds 16-bit image numbers, and the walker
    // starts at whatever slot_macro_index already holds.
    A0 = read32(enemy_actions.address() + D1 * enemy_actions_slot_size + uint32_t(slot_action[D1]) * action_entry::size +
                action_entry::macro);
    D0 = read16_signed(A0 + 2 * slot_macro_index[D1]);
    // Each slot owns 24 image pointers, so image 3 of slot 2 is long 2 × 24 + 3 = 51.
    slot_frame[D1] = read32(slot_images + 4 * (D1 * images_per_slot + D0));
    slot_image[D1] = D0;
    slot_y[D1] = int32_t(read32(A1 + sprite_position::map_y)) - sprite_height;
    unlink_a6();
    RTS();
END_ROUTINE(init_1_or_4)

// D7 = the slot, A3 = the definition, A2 = its sprite_info.
ROUTINE(init_type_3)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A3 = frame_arg(2);
    push_args({D7, A3});
    CALL(init_type_1);
    COUNT(12);
    A7 += 8;
    A2 = slot_info[D7];
    write8(A2 + type_3_alternate.chance, read8(A3 + walker_definition::alt_chance));
    write8(A2 + type_3_alternate.macro, read8(A3 + walker_definition::alt_macro));
    write8(A2 + type_3_alternate.repeat, read8(A3 + walker_definition::alt_repeat));
    // This call gets the address of the definition's own byte, so it stays ahead of the copy
    // below, which reads that byte afresh.
    settle_direction_mode(A3 + walker_definition::alt_mode);
    write8(A2 + type_3_alternate.mode, read8(A3 + walker_definition::alt_mode));
    write8(A2 + type_3_alternate.delay, clamped_delay(read8(A3 + walker_definition::alt_delay)));
    if (help_mode == 0 || pf_number != help_walker_playfield || D7 != 1) goto done;
    COUNT(9);
    // Slot 1 of this one help playfield gets a two-cell range instead of the definition's: a
    // start_x of 20 gives 35 to 36. The ends must differ, since move_types_1_and_3 does not walk a
    // walker whose ends are equal.
    write16(A2 + walker_info::range_left, uint16_t(read16(A3 + sprite_definition::start_x) + 15));
    write16(A2 + walker_info::range_right, uint16_t(read16(A3 + sprite_definition::start_x) + 16));
    // init_type_1 took the target from the range just replaced, so it is chosen again from the new
    // ends.
    write16(A2 + walker_info::target, read32(A2 + sprite_info::direction) == facing_left
                                          ? read16(A2 + walker_info::range_left)
                                          : read16(A2 + walker_info::range_right));
    write8(A2 + type_3_alternate.chance, 10);
    write8(A2 + type_3_alternate.repeat, 8);
  done:
    COUNT(3);
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(init_type_3)

// D7 = the slot, A2 = its sprite_info.
ROUTINE(init_type_4)
    COUNT(9);
    link_a6(0);
    save_registers(reg_d7 | reg_a2);
    D7 = frame_arg(1);
    A2 = slot_info[D7];
    write16(A2 + walker_info::range_left, read16(frame_arg(2) + walker_definition::direction));
    write16(A2 + walker_info::range_right, 1);
    // The mask starts at bit 0, and a set pattern bit means left: pattern 5 (binary 101) starts
    // the walker facing left.
    write32(A2 + sprite_info::direction,
            (read16(A2 + walker_info::range_left) & read16(A2 + walker_info::range_right)) != 0 ? facing_left
                                                                                                : facing_right);
    push_args({D7});
    CALL(init_1_or_4);
    COUNT(5);
    A7 += 4;
    // Bit 0 is used up by the first facing, so the mask moves on to bit 1.
    write16(A2 + walker_info::range_right, uint16_t(read16(A2 + walker_info::range_right) << 1));
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(init_type_4)
