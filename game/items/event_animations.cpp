// start_anim(playfield, slot, cause): past the gate (graphics key 1, the
// sword's cause, or a combat kind of 2 or more) the playfield and slot 1 or 2,
// alive or not, choose the animation and the event's items, flags and kills;
// a pending animation after a bomb waits 10 frames.
// start_boss_first_anim(playfield): the opening animation of a boss playfield
// while its figure in slot 1 lives.
#include "game/items/event_animations.h"

#include "game/lib/globals.h"

namespace {
// The same mask goes to save_registers, saved_arg and restore_registers: saved_arg has to look
// past the saved registers to find the caller's arguments, so a register added here must reach all
// three.
constexpr uint16_t anim_registers = reg_d5 | reg_d6 | reg_d7;
}

// D7 holds the playfield, D6 the slot and D5 the cause for the whole routine. The cases form one
// chain of playfield tests, first by slot and then by whether that slot is alive, and they hand
// over their result in the global pending_animation. Every call's argument is dropped again with
// A7 += 4, because restore_registers and the RTS need the stack as save_registers left it.
ROUTINE(start_anim)
    COUNT(8);
    save_registers(anim_registers);
    D7 = saved_arg(anim_registers, 1);
    D6 = saved_arg(anim_registers, 2);
    D5 = saved_arg(anim_registers, 3) & 0xFFu;
    if (read16(slot_info[D6] + info_graphics_key) == 1 || D5 == sword_cause) goto cases;
    COUNT(5);
    // Definitions start with slot 1, so slot 2 reads its kind at 176 + 80 = 256 bytes from
    // sprite_defs. A kind of 0 or 1 leaves by done and not by end_rule, so even a bomb changes no
    // delay here.
    if (read8(sprite_defs + (D6 - 1) * definition_size + definition_combat_kind) < 2) goto done;
  cases:
    COUNT(2);
    if (D6 == 2) goto slot_2;
    COUNT(2);
    // A slot other than 1 or 2 chooses nothing but still passes end_rule.
    if (D6 != 1) goto end_rule;
    COUNT(2);
    if (slot_alive[1] != 0) goto slot_1_alive;

    // Slot 1, not alive.
    COUNT(2);
    if (D7 != 7) goto dead_28;
    COUNT(3);
    pending_animation = 13;
    push_args({33});
    CALL(mark_experience);
    COUNT(3);
    A7 += 4;
    push_args({153});
    // Experience 153 is the record that this heart was given, and set_life_hearts counts it as a
    // container. It is checked before it is marked, so a second pass with 153 set repeats
    // animation 13 without another heart.
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) goto end_rule;
    COUNT(2);
    push_args({153});
    CALL(mark_experience);
    COUNT(4);
    A7 += 4;
    heart_gained = 1;
    anim_flag = 1;
    goto end_rule;
  dead_28:
    COUNT(2);
    if (D7 != 28) goto dead_60;
    COUNT(3);
    // Playfields 28 and 60 share animation 26, but only 28 marks an experience. The pairs 40 and
    // 66 (animation 34) and 54 and 56 (animation 44) work the same way, with 54 marking two.
    pending_animation = 26;
    push_args({34});
    CALL(mark_experience);
    COUNT(2);
    A7 += 4;
    goto end_rule;
  dead_60:
    COUNT(2);
    if (D7 != 60) goto dead_40;
    COUNT(2);
    pending_animation = 26;
    goto end_rule;
  dead_40:
    COUNT(2);
    if (D7 != 40) goto dead_66;
    COUNT(3);
    pending_animation = 34;
    push_args({38});
    CALL(mark_experience);
    COUNT(2);
    A7 += 4;
    goto end_rule;
  dead_66:
    COUNT(2);
    if (D7 != 66) goto dead_54;
    COUNT(2);
    pending_animation = 34;
    goto end_rule;
  dead_54:
    COUNT(2);
    if (D7 != 54) goto dead_56;
    COUNT(3);
    pending_animation = 44;
    push_args({42});
    CALL(mark_experience);
    COUNT(2);
    A7 += 4;
    push_args({48});
    CALL(mark_experience);
    COUNT(2);
    A7 += 4;
    goto end_rule;
  dead_56:
    COUNT(2);
    if (D7 != 56) goto dead_61;
    COUNT(2);
    pending_animation = 44;
    goto end_rule;
  dead_61:
    COUNT(2);
    if (D7 != 61) goto dead_69;
    COUNT(3);
    pending_animation = 48;
    push_args({43});
    CALL(mark_experience);
    COUNT(2);
    A7 += 4;
    goto end_rule;
  dead_69:
    COUNT(2);
    // Last test of the chain for a slot 1 that is not alive: any other playfield leaves
    // pending_animation as it was.
    if (D7 != 69) goto end_rule;
    COUNT(3);
    pending_animation = 39;
    push_args({36});
    CALL(mark_experience);
    COUNT(2);
    A7 += 4;
    goto end_rule;

  slot_1_alive:
    COUNT(2);
    // Playfield 17 is tested first for either living slot, since both share the block at
    // heart_or_water.
    if (D7 == 17) goto heart_or_water;
    COUNT(2);
    if (D7 != 11) goto alive_13;
    COUNT(2);
    if (D5 != 6) goto alive_11_other;
    COUNT(5);
    pending_animation = 3;
    // Animation 3 starts with or without the canteen, but the water is gained only with it.
    if (canteen != 0) water_of_life = 1;
    anim_flag = 1;
    COUNT(2);
    // A delay already running is kept; only 0 becomes 2. The end rule does not replace it, since
    // cause 6 is not bomb_cause.
    if (animation_delay == 0) animation_delay = 2;
    goto end_rule;
  alive_11_other:
    COUNT(2);
    pending_animation = 2;
    goto end_rule;
  alive_13:
    COUNT(2);
    if (D7 != 13) goto alive_1;
    COUNT(3);
    pending_animation = item_quantity[10] != 0 ? 5 : 4;
    goto end_rule;
  alive_1:
    COUNT(2);
    if (D7 != 1) goto alive_3;
    COUNT(2);
    // Either upgrade leads to animation 7. Only a hero with neither gets animation 6 and
    // sword_upgrade2, so the next strike here finds the upgrade and starts 7.
    if (sword_upgrade2 != 0) goto alive_1_seven;
    COUNT(2);
    if (sword_upgrade1 != 0) goto alive_1_seven;
    COUNT(4);
    pending_animation = 6;
    sword_upgrade2 = 1;
    anim_flag = 1;
    goto end_rule;
  alive_1_seven:
    COUNT(2);
    pending_animation = 7;
    goto end_rule;
  alive_3:
    COUNT(2);
    if (D7 != 3) goto alive_22;
    COUNT(2);
    pending_animation = 8;
    goto end_rule;
  alive_22:
    COUNT(2);
    if (D7 != 22) goto alive_24;
    COUNT(2);
    // Item 13 is exchanged for the canteen. The next strike finds item 13 at 0 and the canteen at
    // 1 and so starts animation 1; with neither, it is 15.
    if (item_quantity[13] == 0) goto alive_22_canteen;
    COUNT(4);
    pending_animation = 16;
    item_quantity[13] = 0;
    canteen = 1;
    goto end_rule;
  alive_22_canteen:
    COUNT(3);
    pending_animation = canteen != 0 ? 1 : 15;
    goto end_rule;
  alive_24:
    COUNT(2);
    if (D7 != 24) goto alive_20;
    COUNT(2);
    if (item_quantity[0] == 0) goto alive_24_lamp;
    COUNT(2);
    pending_animation = 18;
    goto end_rule;
  alive_24_lamp:
    COUNT(3);
    pending_animation = 17;
    item_quantity[0] = 1;
    goto end_rule;
  alive_20:
    COUNT(2);
    if (D7 != 20) goto alive_36;
    COUNT(2);
    if (item_quantity[14] == 0) goto alive_20_nine;
    COUNT(4);
    // Item 14 becomes item 9. The rule of permanent tool 46 tests both items, so that tool stays
    // left out after the exchange.
    item_quantity[14] = 0;
    item_quantity[9] = 1;
    pending_animation = 22;
    goto end_rule;
  alive_20_nine:
    COUNT(3);
    pending_animation = item_quantity[9] != 0 ? 14 : 21;
    goto end_rule;
  alive_36:
    COUNT(2);
    if (D7 != 36) goto alive_42;
    COUNT(2);
    if (item_quantity[16] == 0) goto alive_36_none;
    COUNT(5);
    pending_animation = 31;
    // Item 16 goes as the shield comes. The rule of permanent tool 51 accepts either one, so the
    // exchange does not bring that tool back.
    item_quantity[16] = 0;
    shield = 1;
    push_args({1});
    CALL(kill_sprite_noflash);
    COUNT(2);
    A7 += 4;
    goto end_rule;
  alive_36_none:
    COUNT(2);
    pending_animation = 30;
    goto end_rule;
  alive_42:
    COUNT(2);
    if (D7 != 42) goto alive_43;
    COUNT(2);
    push_args({45});
    CALL(check_experience);
    COUNT(4);
    A7 += 4;
    // D0 must be used before the next check_experience replaces it: experience 45 chooses the
    // animation, while 152 decides separately whether the heart is still to be given.
    pending_animation = D0 != 0 ? 36 : 35;
    push_args({152});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) goto end_rule;
    COUNT(2);
    push_args({152});
    CALL(mark_experience);
    COUNT(4);
    A7 += 4;
    heart_gained = 1;
    anim_flag = 1;
    goto end_rule;
  alive_43:
    COUNT(2);
    if (D7 != 43) goto alive_52;
    COUNT(2);
    pending_animation = 37;
    goto end_rule;
  alive_52:
    COUNT(2);
    if (D7 != 52) goto alive_30;
    COUNT(2);
    pending_animation = 42;
    goto end_rule;
  alive_30:
    COUNT(2);
    if (D7 != 30) goto alive_63;
    COUNT(2);
    if (item_quantity[18] == 0) goto alive_30_none;
    COUNT(5);
    pending_animation = 28;
    item_quantity[18] = 0;
    // With item_lamp1 set, light_lantern takes a peak of 640 instead of 320, unless item_lamp2 is
    // set too. The new peak counts from the next lighting.
    item_lamp1 = 1;
    push_args({1});
    CALL(kill_sprite_noflash);
    COUNT(2);
    A7 += 4;
    goto end_rule;
  alive_30_none:
    COUNT(2);
    pending_animation = 27;
    goto end_rule;
  alive_63:
    COUNT(2);
    if (D7 != 63) goto alive_4;
    COUNT(5);
    pending_animation = 49;
    item_quantity[15] = 0;
    // light_lantern tests item_lamp2 before item_lamp1, so from the next lighting the peak is 1280
    // whatever item_lamp1 holds.
    item_lamp2 = 1;
    push_args({1});
    CALL(kill_sprite_noflash);
    COUNT(2);
    A7 += 4;
    goto end_rule;
  alive_4:
    COUNT(2);
    if (D7 != 4) goto alive_6;
    COUNT(2);
    pending_animation = 9;
    goto end_rule;
  alive_6:
    COUNT(2);
    if (D7 != 6) goto alive_25;
    COUNT(2);
    pending_animation = 11;
    goto end_rule;
  alive_25:
    COUNT(2);
    if (D7 != 25) goto alive_32;
    COUNT(2);
    pending_animation = 23;
    goto end_rule;
  alive_32:
    COUNT(2);
    if (D7 != 32) goto alive_37;
    COUNT(2);
    pending_animation = 29;
    goto end_rule;
  alive_37:
    COUNT(2);
    if (D7 != 37) goto alive_53;
    COUNT(2);
    pending_animation = 32;
    goto end_rule;
  alive_53:
    COUNT(2);
    if (D7 != 53) goto alive_49;
    COUNT(2);
    pending_animation = 41;
    goto end_rule;
  alive_49:
    COUNT(2);
    if (D7 != 49) goto alive_57;
    COUNT(3);
    pending_animation = 40;
    push_args({1});
    CALL(kill_sprite_noflash);
    COUNT(3);
    A7 += 4;
    // With the figure in slot 1 killed, a sleeping one in slot 2 takes over: it is woken and made
    // alive together. Once slot 2 is no longer alive, its own case for playfield 49 starts
    // animation 13.
    if (slot_asleep[2] == 0) goto end_rule;
    COUNT(2);
    slot_asleep[2] = 0;
    slot_alive[2] = 1;
    goto end_rule;
  alive_57:
    COUNT(2);
    if (D7 != 57) goto alive_70;
    COUNT(2);
    pending_animation = 45;
    goto end_rule;
  alive_70:
    COUNT(2);
    if (D7 != 70) goto end_rule;
    COUNT(2);
    pending_animation = 57;
    goto end_rule;

  slot_2:
    COUNT(2);
    if (slot_alive[2] != 0) goto slot_2_alive;
    COUNT(2);
    if (D7 != 49) goto end_rule;
    COUNT(2);
    pending_animation = 13;
    goto end_rule;
  slot_2_alive:
    COUNT(2);
    if (D7 == 17) goto heart_or_water;
    COUNT(2);
    if (D7 != 43) goto end_rule;
    COUNT(6);
    pending_animation = 38;
    sword_upgrade1 = 1;
    item_quantity[17] = 0;
    anim_flag = 1;
    // The argument is slot 1, although the struck figure is the one in slot 2.
    push_args({1});
    CALL(kill_sprite_noflash);
    COUNT(2);
    A7 += 4;
    goto end_rule;

  // Experience 151 separates the first visit from later ones: the first gives a heart and
  // animation 19, and each later one gives water of life and animation 20.
  heart_or_water:
    COUNT(2);
    push_args({151});
    CALL(check_experience);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) goto water;
    COUNT(2);
    push_args({151});
    CALL(mark_experience);
    COUNT(5);
    A7 += 4;
    heart_gained = 1;
    anim_flag = 1;
    pending_animation = 19;
    goto end_rule;
  water:
    COUNT(1);
    CALL(get_water_of_life);
    COUNT(3);
    anim_flag = 1;
    pending_animation = 20;

  end_rule:
    COUNT(2);
    // The test reads the shared pending_animation, not whether this call set it, so an animation
    // still waiting from before also gets the bomb's delay.
    if (pending_animation == no_animation) goto done;
    COUNT(2);
    if (D5 != bomb_cause) goto done;
    COUNT(1);
    // This overwrites any delay already running, unlike the rule for playfield 11.
    animation_delay = bomb_animation_delay;
  done:
    COUNT(2);
    restore_registers(anim_registers);
    RTS();
END_ROUTINE(start_anim)

ROUTINE(start_boss_first_anim)
    COUNT(3);
    // Without a living figure in slot 1 the table is not searched and pending_animation keeps its
    // value.
    if (slot_alive[1] == 0) goto done;
    COUNT(2);
    D1 = arg(1);
    D0 = 0;
  LOOP(rows);
    COUNT(2);
    // A playfield without a row ends here and changes nothing. Playfield 54, for example, misses
    // rows 0 to 2 and matches row 3, which gives animation 43.
    if (D0 >= boss_first_animations.size()) goto done;
    COUNT(2);
    if (D1 != boss_first_animations[D0].playfield) goto next_row;
    COUNT(1);
    pending_animation = boss_first_animations[D0].animation;
    goto done;
  next_row:
    COUNT(2);
    D0 += 1;
    AGAIN(rows);
  done:
    COUNT(1);
    RTS();
END_ROUTINE(start_boss_first_anim)
