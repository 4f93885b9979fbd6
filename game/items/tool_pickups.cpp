// Tool pickups: the hero's weapon reach laid over the tool table, what a
// touched tool gives (a permanent tool, a ware bought with rubies, a dropped
// item), and the capped additions of buying and picking up.
#include "game/enemies/sprite_records.h"
#include "game/hero/weapon_use.h"
#include "game/items/playfield_tools.h"
#include "game/lib/globals.h"

namespace {

// The two weapon bytes at 56 and 57 are the last of each 58-byte record.
constexpr uint32_t collision_record_size = 58;
constexpr uint32_t weapon_cell = 56;
constexpr uint32_t weapon_length = 57;
constexpr uint32_t cell_columns = 18;
// Kinds below 100 go to pick_up_perm_tool; from 100 on, the image decides what the tool gives.
constexpr uint8_t first_tool_class = 100;
constexpr uint8_t heart_container_image = 0;
constexpr uint32_t last_pickup_image = 12;

// These number the entries of item_quantity, not the tools' images.
constexpr uint32_t item_bombs = 7;
constexpr uint32_t item_ropes = 8;
constexpr uint32_t item_oil = 19;
constexpr uint32_t item_rubies = 21;

}  // namespace

// D6 = weapon length L, D4 = first column X0, D5 = row Y, D7 = index,
// A4 = collision record, then tool record.
ROUTINE(check_tool_collision)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a4);
    // Without hit power in slot 0 there is no reach to test.
    if (slot_hit_power[0] == 0) goto done;
    COUNT(2);
    push_args({0});
    CALL(get_image_number);
    COUNT(6);
    A7 += 4;
    A4 = cmap_table[0] + (D0 & 0xFFFF) * collision_record_size;
    D6 = read8(A4 + weapon_length);
    if (D6 == 0) goto done;
    COUNT(3);
    // The cell number packs row and column as row * 18 + column: 41 gives column 5 here and row 2
    // from the division below.
    D0 = read8(A4 + weapon_cell);
    D1 = cell_columns;
    CALL(lib_smod32);
    COUNT(4);
    D4 = D0;
    D0 = read8(A4 + weapon_cell);
    D1 = cell_columns;
    CALL(lib_sdiv32);
    COUNT(3);
    D5 = D0;
    if (hero_facing != facing_left) goto placed;
    COUNT(3);
    // The reach is stored for the other facing, so it is mirrored within the 18 columns. Column 5
    // with length 3 covers 5 to 7 and becomes 17 - 7 = 10, covering 10 to 12.
    D4 = 17 - (D4 + D6 - 1);
  placed:
    COUNT(5);
    // Adds the playfield and hero positions, since the tool records hold map positions.
    D4 = D4 + uint32_t(pf_x) + uint32_t(slot_x[0]);
    D5 = D5 + uint32_t(pf_y) + uint32_t(slot_y[0]);
    D7 = 0;
  LOOP(tools);
    COUNT(4);
    A4 = tool_record(D7);
    if (read8(A4 + tool_kind) == tool_free) goto next;
    COUNT(3);
    if (pf_number != shop_playfield && read8(A4 + tool_image) == bomb_image) goto next;
    COUNT(10);
    D3 = read16_signed(A4 + tool_map_y);
    // The weapon's row may lie from 2 above the tool's map row to 5 below it, 8 rows in all.
    if (int32_t(D5) < int32_t(D3 - 2) || int32_t(D5) > int32_t(D3 + 5)) goto next;
    D3 = read16_signed(A4 + tool_map_x);
    // Column overlap: the tool covers 4 columns, the weapon L. A tool at 20 is missed by a reach
    // of 15 to 19 (L = 5) and touched with L = 6.
    if (int32_t(D4) > int32_t(D3 + 3) || int32_t(D3) > int32_t(D4 + D6 - 1)) goto next;
    COUNT(3);
    // Sold-out placeholders can't be touched, so nothing is bought from them.
    if (read8(A4 + tool_image) >= fake_bombs_image && read8(A4 + tool_image) <= fake_oil_image) goto next;
    COUNT(2);
    push_args({D7, 0});
    CALL(sprite_hits_tool);
    COUNT(3);
    A7 += 8;
    push_args({sound_touch});
    CALL(play_sound);
    COUNT(3);
    A7 += 4;
    // One tool at most is handled per call. For the sword the hit power is cleared too, so the
    // next call leaves at the first test unless the power has been set again.
    if (weapon_mode != weapon_sword) goto done;
    COUNT(2);
    slot_hit_power[0] = 0;
    goto done;
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < tool_records) AGAIN(tools);
  done:
    COUNT(3);
    restore_registers(reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(check_tool_collision)

// sprite_hits_tool(index, skip): D7 = index, A4 = record, D6.b = outcome.
// Wares and pickups go through the module's case tables.
ROUTINE(sprite_hits_tool)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d6 | reg_d7 | reg_a4);
    if ((frame_arg(2) & 0xFF) != 0) goto done;
    COUNT(5);
    D6 = touch_nothing;
    D7 = frame_arg(1) & 0xFF;
    A4 = tool_record(D7);
    if (read8(A4 + tool_kind) >= first_tool_class) goto class_one;
    COUNT(2);
    push_args({read8(A4 + tool_kind)});
    CALL(pick_up_perm_tool);
    COUNT(4);
    A7 += 4;
    // Only the low byte of D6 changes, which is why the tests at outcome mask it with 0xFF.
    set_byte(D6, D0);
    A4 = tool_record(D7);
    // The heart container heals all damage and adds a heart, whatever pick_up_perm_tool returned.
    if (read8(A4 + tool_image) != heart_container_image) goto outcome;
    COUNT(2);
    slot_damage[0] = 0;
    life_hearts += 1;
    goto outcome;
  class_one:
    COUNT(2);
    if (pf_number != shop_playfield) goto pickup;
    COUNT(3);
    // Unsigned, so an image below 6 wraps to a huge number and fails the same test as one beyond
    // the table.
    D0 = uint32_t(read8(A4 + tool_image)) - 6;
    if (D0 >= ware_entries) goto outcome;
    COUNT(3);
    D0 = read16_signed(ware_table_at + 2 * D0);
    JUMP(ware_table_base + D0);

  LABEL(buy_bombs, buy_bombs_at);
    COUNT(4);
    push_args({item_bombs, 20, 99});
    CALL(buy_item);
    COUNT(3);
    A7 += 12;
    set_byte(D6, D0);
    goto outcome;
  LABEL(buy_ropes, buy_ropes_at);
    COUNT(4);
    push_args({item_ropes, 10, 99});
    CALL(buy_item);
    COUNT(3);
    A7 += 12;
    set_byte(D6, D0);
    goto outcome;
  LABEL(buy_oil, buy_oil_at);
    COUNT(4);
    push_args({item_oil, 5, 99});
    CALL(buy_item);
    COUNT(3);
    A7 += 12;
    set_byte(D6, D0);
    goto outcome;

  pickup:
    COUNT(3);
    // Set before the case is chosen: an image without a case, or a quantity already at its
    // maximum, still uses up the pickup.
    set_byte(D6, touch_taken);
    D0 = read8(A4 + tool_image);
    if (D0 > last_pickup_image) goto outcome;
    COUNT(3);
    D0 = read16_signed(pickup_table_at + 2 * D0);
    JUMP(pickup_table_base + D0);

  LABEL(ruby, pickup_ruby_at);
    COUNT(4);
    push_args({item_rubies, 1, 999});
    CALL(more_items);
    COUNT(2);
    A7 += 12;
    goto outcome;
  LABEL(rubies5, pickup_rubies5_at);
    COUNT(4);
    push_args({item_rubies, 5, 999});
    CALL(more_items);
    COUNT(2);
    A7 += 12;
    goto outcome;
  LABEL(rubies10, pickup_rubies10_at);
    COUNT(4);
    push_args({item_rubies, 10, 999});
    CALL(more_items);
    COUNT(2);
    A7 += 12;
    goto outcome;
  LABEL(oil, pickup_oil_at);
    COUNT(4);
    push_args({item_oil, 1, 99});
    CALL(more_items);
    COUNT(2);
    A7 += 12;
    goto outcome;
  LABEL(heart, pickup_heart_at);
    COUNT(3);
    // Takes off 2 damage but never goes below 0: 1 would become -1 and is set to 0.
    slot_damage[0] = slot_damage[0] - 2;
    if (slot_damage[0] >= 0) goto outcome;
    COUNT(1);
    slot_damage[0] = 0;
    goto outcome;
  LABEL(water, pickup_water_at);
    COUNT(2);
    // The canteen decides only whether water_of_life is set; the damage is cleared either way.
    if (canteen == 0) goto healed;
    COUNT(1);
    water_of_life = 1;
  healed:
    COUNT(2);
    slot_damage[0] = 0;
    goto outcome;
  LABEL(item6, pickup_item6_at);
    COUNT(4);
    push_args({6, 1, 99});
    CALL(more_items);
    COUNT(2);
    A7 += 12;
    goto outcome;
  LABEL(item5, pickup_item5_at);
    COUNT(4);
    push_args({5, 1, 99});
    CALL(more_items);
    COUNT(2);
    A7 += 12;
    goto outcome;
  LABEL(nothing, pickup_nothing_at);
    COUNT(1);

  outcome:
    COUNT(2);
    if ((D6 & 0xFF) != touch_too_few_rubies) goto removal;
    COUNT(1);
    pending_animation = no_rubies_animation;
  removal:
    COUNT(3);
    // After touch_full or touch_too_few_rubies the ware stays in its record and can be touched
    // again.
    if ((D6 & 0xFF) != touch_taken && (D6 & 0xFF) != touch_bought) goto done;
    COUNT(4);
    A4 = tool_record(D7);
    write8(A4 + tool_kind, tool_free);
    // Starts the two erasures in erase_tools, which counts 1, 2, 0, so the picture goes from both
    // pages.
    write8(A4 + tool_erase_left, 1);
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7 | reg_a4);
    unlink_a6();
    RTS();
END_ROUTINE(sprite_hits_tool)

// buy_item(item, price, max): D0 2 bought (3 more, capped; the full price
// paid; the sold-out placeholder placed), 3 already at max, 4 too few rubies.
// A quantity above max comes down to max.
ROUTINE(buy_item)
    COUNT(5);
    A0 = item_quantity.address() + 2 * arg(1);
    // Tests for equality only: a quantity above the maximum goes on to the purchase and is capped
    // there.
    if (uint32_t(read16(A0)) != arg(3)) goto affordable;
    COUNT(2);
    D0 = touch_full;
    RTS();
  affordable:
    COUNT(3);
    // Having exactly the price is enough, so the subtraction below can't go under 0.
    if (int32_t(arg(2)) <= int32_t(uint32_t(rubies))) goto buy;
    COUNT(2);
    D0 = touch_too_few_rubies;
    RTS();
  buy:
    COUNT(8);
    write16(A0, uint16_t(read16(A0) + 3));
    // With 98 held and a maximum of 99, the sum 101 comes down to 99, for the same price.
    if (int32_t(uint32_t(read16(A0))) > int32_t(arg(3))) write16(A0, uint16_t(arg(3)));
    rubies = uint16_t(rubies - arg(2));
    D0 = arg(1);
    // Each of the three wares has its own placeholder routine; another item would be bought
    // without one.
    if (D0 != item_bombs) goto ropes;
    COUNT(1);
    CALL(add_fake_bombs);
    goto bought;
  ropes:
    COUNT(2);
    if (D0 != item_ropes) goto oil;
    COUNT(1);
    CALL(add_fake_ropes);
    goto bought;
  oil:
    COUNT(2);
    if (D0 != item_oil) goto bought;
    COUNT(1);
    CALL(add_fake_oil);
  bought:
    COUNT(2);
    D0 = touch_bought;
    RTS();
END_ROUTINE(buy_item)

// more_items(item, n, max): the quantity raised by n, at most to max; one at
// max stays, one above max comes down to it.
ROUTINE(more_items)
    COUNT(5);
    A0 = item_quantity.address() + 2 * arg(1);
    D0 = read16(A0);
    if (D0 == arg(3)) RTS();
    COUNT(3);
    D0 += arg(2);
    // Reaching the maximum exactly takes the capped path too, with the same result: 997 + 5 = 1002
    // is stored as 999.
    if (int32_t(D0) < int32_t(arg(3))) goto raised;
    COUNT(2);
    write16(A0, uint16_t(arg(3)));
    RTS();
  raised:
    COUNT(2);
    write16(A0, uint16_t(D0));
    RTS();
END_ROUTINE(more_items)
