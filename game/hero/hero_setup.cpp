// The hero at a playfield's entry point, the choice of his action by id, and
// his sideways moves.
#include "game/hero/hero_setup.h"

#include "game/enemies/sprite_records.h"
#include "game/hero/hero_images.h"
#include "game/lib/globals.h"

const HeroAction hero_action_table[hero_action_count] = {
    {0, hero_macro_0.offset},   {2, hero_macro_2.offset},   {4, hero_macro_4.offset},   {5, hero_macro_4.offset},
    {6, hero_macro_6.offset},   {7, hero_macro_7.offset},   {8, hero_macro_8.offset},   {9, hero_macro_9.offset},
    {10, hero_macro_10.offset}, {11, hero_macro_11.offset}, {12, hero_macro_12.offset}, {13, hero_macro_13.offset},
    {14, hero_macro_14.offset}, {15, hero_macro_15.offset}, {16, hero_macro_16.offset},
};

namespace {

void set_facing(uint32_t direction) { write32(hero_sprite_info.address() + sprite_info::direction, direction); }

}  // namespace

// D7 = the image, then the action entry; A2 = the graphics block.
ROUTINE(init_vorn)
    COUNT(31);
    link_a6(0);
    save_registers(reg_d7 | reg_a2);
    hero_view_x = int32_t(frame_arg(1) - pf_x);
    hero_view_y = int32_t(frame_arg(2) - pf_y);
    hero_map_x = int32_t(frame_arg(1));
    hero_map_y = int32_t(frame_arg(2));
    slot_x[0] = hero_view_x - hero_reference_right;
    slot_y[0] = hero_view_y - hero_height;
    slot_screen_x[0] = slot_x[0];
    slot_screen_y[0] = slot_y[0];
    slot_alive[0] = 1;
    slot_present[0] = 1;
    write16(hero_sprite_info.address() + sprite_info::graphics_key, 0);
    hero_jumping = 0;
    hero_falling = 0;
    hero_up_delay = 10;
    hero_thrusting = 0;
    hero_crouching = 0;
    hero_down_delay = 10;
    hero_on_ladder = 0;
    hero_on_climbable = 0;
    hero_step_request = 0;
    set_facing(facing_right);
    hero_macro_started = 1;
    hero_sprite_info_17 = 0;
    hero_sprite_info_19 = 0;
    hero_on_rope = 0;
    hero_exit_zone = 0;
    A2 = hero_graphics;
    D7 = 0;
  LOOP(images);
    COUNT(5);
    write32(slot_images + 4 * D7, A2 + hero_graphics_block::images +
                                      read32(A2 + hero_graphics_block::image_offsets + 4 * D7));
    D7 += 1;
    if (int32_t(D7) < int32_t(images_per_slot)) AGAIN(images);
    COUNT(2 * hero_action_count + 1);
    for (uint32_t i = 0; i < hero_action_count; i++) {
        write8(hero_action_entry(i) + action_entry::id, hero_action_table[i].id);
        write32(hero_action_entry(i) + action_entry::macro, A5 + uint32_t(hero_action_table[i].macro));
    }
    D7 = 0;
  LOOP(search);
    COUNT(2);
    if (D7 == hero_action_count) goto found;
    COUNT(2);
    if (read8(hero_action_entry(D7) + action_entry::id) == 0) goto found;
    COUNT(2);
    D7 += 1;
    AGAIN(search);
  found:
    COUNT(7);
    slot_frame[0] = read32(slot_images + 4 * read16_signed(read32(hero_action_entry(D7) + action_entry::macro)));
    D0 = D7;
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(init_vorn)

// D0 = the entry tried, D1 = the id's low byte.
ROUTINE(go_find_hero_action)
    COUNT(4);
    link_a6(0);
    D1 = frame_arg(1) & 0xFF;
    D0 = 0;
  LOOP(entries);
    COUNT(3);
    if (read8(hero_action_entry(D0) + action_entry::id) == D1) goto done;
    COUNT(3);
    D0 += 1;
    if (D0 < hero_action_count) AGAIN(entries);
  done:
    COUNT(3);
    slot_action[0] = uint8_t(D0);
    unlink_a6();
    RTS();
END_ROUTINE(go_find_hero_action)

ROUTINE(set_vorn_position)
    COUNT(8);
    link_a6(0);
    D0 = frame_arg(1);
    hero_map_x += int32_t(D0);
    hero_view_x += int32_t(D0);
    slot_x[0] += int32_t(D0);
    hero_step_request = 1;
    unlink_a6();
    RTS();
END_ROUTINE(set_vorn_position)

ROUTINE(set_vorn_position_and_dir)
    COUNT(7);
    link_a6(0);
    D0 = frame_arg(1);
    hero_map_x += int32_t(D0);
    hero_view_x += int32_t(D0);
    hero_step_request = 1;
    if (int32_t(D0) < 0) goto left;
    COUNT(4);
    set_facing(facing_right);
    slot_x[0] = hero_view_x - hero_reference_right;
    goto done;
  left:
    COUNT(3);
    set_facing(facing_left);
    slot_x[0] = hero_view_x - hero_reference_left;
  done:
    COUNT(2);
    unlink_a6();
    RTS();
END_ROUTINE(set_vorn_position_and_dir)
