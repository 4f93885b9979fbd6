// init_weapon: the sword beam for a sword press whose thrust started, the
// item dispatch for an item press. Most item blocks start a sword thrust
// first and use the item only when it is accepted; a failed test ends a
// block at once. Every path ends at `done`, which clears the press and the
// hero's hit power.
#include "game/hero/weapon_use.h"

#include "game/hero/power_glove.h"
#include "game/items/tool_list.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"

namespace {

// The hero holds on to a ladder, a climbable cell or the rope.
bool hero_holds_on() { return hero_on_ladder != 0 || hero_on_climbable != 0 || hero_on_rope != 0; }

// The cell under the hero keeps him from the big jump.
bool jump_cell_refused() {
    const uint32_t record = hero_block_info.address();
    return read32(record + block_info::slide_right) != 0 || read32(record + block_info::slide_left) != 0 ||
           hero_hazard_cell != 0 || hero_cell_free != 0;
}

uint16_t selected_quantity() { return item_quantity[selected_tool]; }

}  // namespace

ROUTINE(init_weapon)
    COUNT(4);
    if (weapon_mode != weapon_sword || hero_on_rope != 0 || slot_hit_power[0] == 0) goto item_press;
    COUNT(2);
    if (sword_upgrade1 != 0) goto beam;
    COUNT(3);
    if (sword_upgrade2 == 0 || slot_damage[0] != 0) goto swing;
  beam:
    COUNT(3);
    push_args({sword_beam_type, shot_power});
    CALL(straight_shot);
    COUNT(3);
    A7 += 8;
    push_args({sound_beam});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;
  swing:
    COUNT(2);
    push_args({sound_swing});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  item_press:
    COUNT(2);
    if (weapon_mode != weapon_item) goto done;
    COUNT(2);
    if (selected_tool != no_tool) goto dispatch;
    COUNT(2);
    push_args({1});
    CALL(get_first_item);
    COUNT(1);
    A7 += 4;
  dispatch:
    COUNT(4);
    D0 = selected_tool;
    if (int8_t(D0) < 0 || D0 >= item_use_entries) goto done;
    COUNT(4);
    D0 = read16_signed(item_use_table_at + 2 * D0);
    JUMP(item_use_base + D0);

  LABEL(rope, use_rope_at);
    COUNT(10);
    if (hero_on_rope != 0 || hero_sprite_info_19 != 0 || hero_jumping != 0 || hero_falling != 0 || item_8 == 0)
        goto done;
    CALL(init_rope);
    COUNT(2);
    if (hero_on_rope == 0) goto done;
    COUNT(2);
    push_args({sound_used});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(bombs, use_bombs_at);
    COUNT(6);
    if (bomb_state != 0 || hero_on_rope != 0 || item_7 == 0) goto done;
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    COUNT(2);
    push_args({bomb_item});
    CALL(use_item);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto done;
    CALL(lob_bomb);
    COUNT(2);
    push_args({sound_thrown});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(power_glove, use_power_glove_at);
    COUNT(2);
    if (rubies >= glove_price) goto glove_paid;
    COUNT(6);
    if (hero_holds_on()) goto done;
    COUNT(2);
    push_args({glove_price});
    CALL(use_rubies);
    COUNT(2);
    A7 += 4;
    goto done;
  glove_paid:
    COUNT(1);
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    COUNT(3);
    glove_timer = glove_steps;
    push_args({sound_glove});
    CALL(play_sound);
    COUNT(3);
    A7 += 4;
    push_args({glove_price});
    CALL(use_rubies);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(lamp, use_lamp_at);
    COUNT(4);
    if (dark_room == 0 || lantern_level >= lamp_full_level) goto done;
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    CALL(light_lantern);
    COUNT(2);
    push_args({sound_used});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(oil_lamp, use_oil_lamp_at);
    COUNT(6);
    if (dark_room == 0 || item_19 == 0 || lantern_level >= lamp_full_level) goto done;
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    COUNT(2);
    push_args({oil_item});
    CALL(use_item);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto done;
    CALL(light_lantern);
    COUNT(2);
    push_args({sound_used});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(water_of_life, use_water_of_life_at);
    COUNT(2);
    if (slot_damage[0] == 0) goto done;
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    COUNT(5);
    water_of_life = 0;
    slot_damage[0] = 0;
    selected_tool = empty_canteen;
    push_args({sound_used});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(lobbed_shot, use_lobbed_shot_at);
    COUNT(5);
    if (selected_quantity() == 0) goto done;
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    COUNT(3);
    push_args({selected_tool});
    CALL(use_item);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto done;
    COUNT(3);
    push_args({lobbed_shot_type, shot_power});
    CALL(lob_shot);
    COUNT(3);
    A7 += 8;
    push_args({sound_thrown});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(triple_shot_item, use_triple_shot_at);
    COUNT(5);
    if (selected_quantity() == 0) goto done;
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    COUNT(3);
    push_args({selected_tool});
    CALL(use_item);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto done;
    COUNT(3);
    push_args({triple_shot_type, shot_power});
    CALL(triple_shot);
    COUNT(3);
    A7 += 8;
    push_args({sound_thrown});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(big_jump, use_big_jump_at);
    COUNT(10);
    if (hero_on_rope != 0 || hero_jumping != 0 || hero_falling != 0 || hero_on_ladder != 0 || hero_on_climbable != 0)
        goto done;
    COUNT(4);
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()});
    CALL(get_sprite_block);
    COUNT(9);
    A7 += 12;
    if (jump_cell_refused()) goto done;
    COUNT(2);
    push_args({jump_price});
    CALL(use_rubies);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto done;
    CALL(init_big_jump);
    COUNT(2);
    push_args({sound_used});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(freeze, use_freeze_at);
    COUNT(2);
    if (rubies >= freeze_price) goto freeze_paid;
    COUNT(6);
    if (hero_holds_on()) goto done;
    COUNT(2);
    push_args({freeze_price});
    CALL(use_rubies);
    COUNT(2);
    A7 += 4;
    goto done;
  freeze_paid:
    COUNT(2);
    if (combat_freeze != 0) goto done;
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    COUNT(3);
    combat_freeze = freeze_frames;
    push_args({sound_used});
    CALL(play_sound);
    COUNT(3);
    A7 += 4;
    push_args({freeze_price});
    CALL(use_rubies);
    COUNT(2);
    A7 += 4;
    goto done;

  LABEL(thrown_tool, use_thrown_tool_at);
    COUNT(2);
    push_args({thrown_tool_type});
    CALL(projectile_on_field);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) goto done;
    COUNT(5);
    if (selected_quantity() == 0) goto done;
    CALL(init_sword_thrust);
    COUNT(2);
    if (D0 == 0) goto done;
    COUNT(3);
    push_args({thrown_tool_type, shot_power});
    CALL(lob_shot);
    COUNT(3);
    A7 += 8;
    push_args({sound_thrown});
    CALL(play_sound);
    COUNT(2);
    A7 += 4;

  done:
    COUNT(4);
    slot_hit_power[0] = 0;
    weapon_mode = 0;
    D0 = 0;
    RTS();
END_ROUTINE(init_weapon)
