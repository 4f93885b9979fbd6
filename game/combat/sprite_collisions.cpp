// check_sprite_collisions, get_collision_result.
#include "game/combat/sprite_collisions.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"

namespace {

// The frame of check_sprite_collisions (offsets from A6).
FRAME_LOCAL(found_at, -4, u32)     // get_collision_result's found flag
FRAME_LOCAL(column_at, -8, i32)    // its contact column
FRAME_LOCAL(contact_x, -12, i32)   // view cells
FRAME_LOCAL(contact_y, -16, i32)
FRAME_LOCAL(attack_x, -20, i32)    // the enemy's hotspot in view cells
FRAME_LOCAL(attack_y, -24, i32)
constexpr int32_t frame_size = -24;

// The current collision_record of a slot's image `image`.
uint32_t record_of(uint32_t slot, uint32_t image) {
    uint32_t graphics = slot == 0 ? 0 : (slot_graphics[slot] & 0xFFFFu);
    return cmap_table[graphics] + collision_record::size * image;
}

// The scan bounds of a run [x, x + w - 1] over an image whose column 0 is at sx.
uint32_t first_bound(int32_t x, int32_t sx) { return x > sx ? uint32_t(16 - (x - sx)) : 15; }
uint32_t last_bound(int32_t x, int32_t w, int32_t sx) {
    return x + w - 1 < sx + 17 ? uint32_t(sx + 16 - (x + w - 1)) : 0;
}

}  // namespace

// A sword the hero holds (item) that the slot's enemy is vulnerable to
// (code): on at hit; a sword not held goes on at `not_held`.
#define SWORD_HITS(item, code, not_held)         \
    if (item_quantity[item] == 0) goto not_held; \
    COUNT(2);                                    \
    push_args({D7, code});                       \
    CALL(check_vulnerablility);                  \
    COUNT(2);                                    \
    A7 += 8;                                     \
    if (D0 != 0) goto hit

// The sword's contact: `effect` at the contact point, and its sound.
#define CONTACT(effect, sound)                                 \
    push_args({uint32_t(contact_x), uint32_t(contact_y)});     \
    CALL(effect);                                              \
    COUNT(2);                                                  \
    A7 += 8;                                                   \
    push_args({sound});                                        \
    CALL(play_sound);                                          \
    COUNT(1);                                                  \
    A7 += 4

// D7 = the slot; A2 = the hero's collision_record, A3 = the enemy's; D6 =
// the weapon's width, D5 its first playfield column, D4 its playfield row;
// D3 = the enemy's hotspot width.
ROUTINE(check_sprite_collisions)
    COUNT(4);
    link_a6(frame_size);
    save_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3);
    if (slot_alive[0] == 0) goto done;
    COUNT(2);
    push_args({0});
    CALL(get_image_number);
    COUNT(5);
    A7 += 4;
    A2 = record_of(0, D0);
    D6 = read8(A2 + collision_record::hotspot_width);
    if (D6 != 0) goto hotspot;
    COUNT(1);
    slot_hit_power[0] = 0;
  hotspot:
    COUNT(3);
    D0 = read8(A2 + collision_record::hotspot);
    D1 = uint32_t(image_columns);
    CALL(lib_smod32);
    COUNT(4);
    D5 = D0;
    D0 = read8(A2 + collision_record::hotspot);
    D1 = uint32_t(image_columns);
    CALL(lib_sdiv32);
    COUNT(3);
    D4 = D0;
    if (hero_facing != facing_left) goto placed;
    COUNT(2);
    D5 = uint32_t(17 - (int32_t(D5) + int32_t(D6) - 1));
  placed:
    COUNT(5);
    D5 = uint32_t(pf_x + slot_x[0] + int32_t(D5));
    D4 = uint32_t(pf_y + slot_y[0] + int32_t(D4));
    D7 = 1;
  LOOP(slots);
    COUNT(2);
    if (slot_alive[D7] == 0) goto next;
    COUNT(2);
    if (slot_hit_power[0] == 0) goto attack;
    COUNT(10);
    {
        int32_t sx = slot_x[D7], sy = slot_y[D7], wx = int32_t(D5), wy = int32_t(D4), w = int32_t(D6);
        if (!(sy <= wy && wy < sy + image_rows && wx + w - 1 > sx && wx < sx + 17)) goto attack;
    }
    COUNT(2);
    push_args({D7});
    CALL(get_image_number);
    COUNT(14);
    A7 += 4;
    A3 = record_of(D7, D0);
    {
        int32_t sx = slot_x[D7], sy = slot_y[D7], wx = int32_t(D5), wy = int32_t(D4), w = int32_t(D6);
        uint32_t row = A3 + collision_record::body_rows + 2 * uint32_t(wy - sy);
        push_args({first_bound(wx, sx), last_bound(wx, w, sx), row, row + collision_record::guard_rows,
                   sx - pf_x >= slot_x[0] ? 1u : 0u, 0, found_at.address(), column_at.address()});
    }
    CALL(get_collision_result);
    COUNT(3);
    A7 += 32;
    if (uint32_t(found_at) != 1) goto attack;
    COUNT(4);
    contact_x = slot_x[D7] + 1 + column_at - pf_x;
    contact_y = int32_t(D4) - pf_y;
    SWORD_HITS(sword_item_24, sword_code_24, item_22);
  item_22:
    COUNT(2);
    SWORD_HITS(sword_item_22, sword_code_22, miss);
  miss:
    COUNT(2);
    CONTACT(init_miss, sound_sword_glances);
    goto spent;
  hit:
    COUNT(3);
    slot_damage[D7] = slot_damage[D7] + int32_t(slot_hit_power[0]);
    push_args({pf_number, D7, sword_cause});
    CALL(start_anim);
    COUNT(2);
    A7 += 12;
    if (pending_animation != -1) goto spent;
    COUNT(2);
    CONTACT(init_hit, sound_sword_hurts);
  spent:
    COUNT(2);
    if (weapon_mode != 1) goto attack;
    COUNT(1);
    slot_hit_power[0] = 0;

  attack:
    COUNT(2);
    if (slot_hit_power[D7] == 0) goto next;
    COUNT(2);
    push_args({D7});
    CALL(get_image_number);
    COUNT(4);
    A7 += 4;
    A3 = record_of(D7, D0);
    D3 = read8(A3 + collision_record::hotspot_width);
    if (D3 == 0) goto next;
    COUNT(3);
    D0 = read8(A3 + collision_record::hotspot);
    D1 = uint32_t(image_columns);
    CALL(lib_smod32);
    COUNT(5);
    attack_x = slot_x[D7] - pf_x + int32_t(D0);
    D0 = read8(A3 + collision_record::hotspot);
    D1 = uint32_t(image_columns);
    CALL(lib_sdiv32);
    COUNT(12);
    attack_y = slot_y[D7] - pf_y + int32_t(D0);
    {
        int32_t ax = attack_x, ay = attack_y, w = int32_t(D3);
        int32_t hx = slot_x[0], hy = slot_y[0];
        if (!(hy <= ay && ay < hy + image_rows && ax + w - 1 > hx && ax < hx + 17)) goto next;
        uint32_t row = A2 + collision_record::body_rows + 2 * uint32_t(ay - hy);
        push_args({first_bound(ax, hx), last_bound(ax, w, hx), row, row + collision_record::guard_rows,
                   slot_x[D7] - pf_x < hx ? 1u : 0u, hero_facing == facing_left ? 1u : 0u, found_at.address(),
                   column_at.address()});
    }
    CALL(get_collision_result);
    COUNT(3);
    A7 += 32;
    if (uint32_t(found_at) != 1) goto next;
    COUNT(2);
    push_args({slot_hit_power[D7]});
    CALL(hero_hit);
    COUNT(3);
    A7 += 4;
    push_args({uint32_t(slot_x[0] + 1 + column_at), uint32_t(attack_y)});
    CALL(init_hit);
    COUNT(4);
    A7 += 8;
    slot_hit_power[D7] = 0;
    if (hero_on_rope != 0) goto no_knockback;
    COUNT(1);
    slot_knockback[0] = slot_knockback[D7];
  no_knockback:
    COUNT(3);
    slot_knockback[D7] = 0;
    push_args({sound_hero_hurt});
    CALL(play_sound);
    COUNT(3);
    A7 += 4;
    if (read16(slot_info[D7] + sprite_info::graphics_key) != dimming_graphics_key) goto next;
    COUNT(2);
    if (lantern_level <= dimmed_lantern) goto next;
    COUNT(1);
    lantern_level = dimmed_lantern;
  next:
    COUNT(3);
    D7 += 1;
    if (int32_t(D7) <= 20) AGAIN(slots);
  done:
    COUNT(3);
    restore_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(check_sprite_collisions)

#undef SWORD_HITS
#undef CONTACT

// (first, last, row, guard, from_first, mirrored, found, column). D0 = i,
// D1 = the bit tested.
ROUTINE(get_collision_result)
    COUNT(4);
    write32(arg(7), 0);
    write32(arg(8), 0);
    D0 = arg(1);
    if (arg(5) == 0) goto upward;
  LOOP(downward);
    COUNT(2);
    if (int32_t(D0) < int32_t(arg(2))) goto done;
    COUNT(4);
    D1 = arg(6) != 0 ? 15 - D0 : D0;
    if ((read16(arg(3)) & bit_masks[D1]) != 0) goto found;
    COUNT(2);
    D0 -= 1;
    AGAIN(downward);
  upward:
    COUNT(1);
    D0 = arg(2);
  LOOP(rising);
    COUNT(2);
    if (int32_t(D0) > int32_t(arg(1))) goto done;
    COUNT(4);
    D1 = arg(6) != 0 ? 15 - D0 : D0;
    if ((read16(arg(3)) & bit_masks[D1]) != 0) goto found;
    COUNT(2);
    D0 += 1;
    AGAIN(rising);
  found:
    COUNT(3);
    write32(arg(7), 1);
    write32(arg(8), 15 - D0);
  done:
    COUNT(1);
    RTS();
END_ROUTINE(get_collision_result)
