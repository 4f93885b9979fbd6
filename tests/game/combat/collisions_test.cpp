// The row scan and the melee pass: the hero's sword against an enemy's body
// (reach, bounds, the contact nearest the hero, hit or miss by items 22 and
// 24), and an enemy's strike against the hero (damage, knockback, lantern).
#include <gtest/gtest.h>

#include "tests/game/combat/combat_support.h"

namespace {

constexpr uint32_t hero_records = 0x0D1000;
constexpr uint32_t enemy_records = 0x0D2000;
constexpr uint32_t vulnerable_code_at = 0x0D3000;   // the weapon code the enemies yield to
constexpr uint32_t found_at = 0x0D3010;
constexpr uint32_t column_at = 0x0D3014;
constexpr uint32_t row_at = 0x0D3020;
constexpr uint32_t e = 3;

uint32_t vulnerability_double(uint32_t) {
    log_call(check_vulnerablility_at);
    D0 = arg(2) == guest_read32(vulnerable_code_at) ? 1 : 0;
    return pop32();
}

class Collisions : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        std::vector<uint32_t> entries = {start_anim_at, init_hit_at, init_miss_at, hero_hit_at, play_sound_at,
                                         get_image_number_at};
        std::vector<TestDouble> doubles;
        for (uint32_t entry : entries) doubles.push_back({entry, answering_double});
        doubles.push_back({check_vulnerablility_at, vulnerability_double});
        install_doubles(doubles);
        for (uint32_t n = 0; n < 16; n++) bit_masks[n] = uint16_t(1u << n);
        cmap_table[0] = hero_records;
        cmap_table[1] = enemy_records;
        slot_graphics[e] = 1;
        pf_x = 100;
        pf_y = 0;
        pending_animation = -1;
        pf_number = 6;
        // The hero at view (10, 20) facing right, his sword at row 7, columns 12 to 15.
        slot_alive[0] = 1;
        slot_x[0] = 10;
        slot_y[0] = 20;
        hero_facing = facing_right;
        hotspot(hero_records, 7, 12, 4);
        // The enemy at playfield (120, 20): the sword covers its columns 2 to 5.
        slot_alive[e] = 1;
        slot_x[e] = 120;
        slot_y[e] = 20;
        write16(enemy_records + 2 * 7, body_bits({4, 9}));
        guest_write32(vulnerable_code_at, sword_code_24);
    }
    static uint16_t body_bits(std::vector<int> columns) {
        uint16_t bits = 0;
        for (int c : columns) bits = uint16_t(bits | (1u << (16 - c)));
        return bits;
    }
    static void hotspot(uint32_t record, uint32_t row, uint32_t column, uint32_t width) {
        write8(record + collision_record::hotspot, uint8_t(row * 18 + column));
        write8(record + collision_record::hotspot_width, uint8_t(width));
    }
    LibCall pass_collisions() {
        LibCall c = call(check_sprite_collisions_at, {});
        expect_kept(c);
        return c;
    }
    static std::vector<uint32_t> sounds() {
        std::vector<uint32_t> out;
        for (const LoggedCall& c : calls_to(play_sound_at)) out.push_back(c.args[0]);
        return out;
    }
};

TEST_F(Collisions, GetCollisionResultScansInEitherOrderAndMirrors) {
    struct Case {
        uint32_t first, last, from_first, mirrored;
        uint16_t row;
        uint32_t found, column;
    };
    const Case cases[] = {
        {14, 11, 1, 0, 0x1080, 1, 3},    // bits 12 and 7: from first down, bit 12 first
        {14, 7, 1, 0, 0x1080, 1, 3},  {14, 7, 0, 0, 0x1080, 1, 8},   // upward: bit 7 first
        {14, 11, 1, 0, 0x0080, 0, 0}, {3, 5, 1, 0, 0xFFFF, 0, 0},    // first below last: no scan
        {3, 5, 0, 0, 0xFFFF, 0, 0},   {5, 3, 1, 1, 0x0400, 1, 10},   // mirrored: i = 5 tests bit 10
        {5, 5, 0, 1, 0x0020, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.first << ".." << k.last << " from_first " << k.from_first << " mirrored "
                                          << k.mirrored);
        write16(row_at, k.row);
        guest_write32(found_at, 7);
        guest_write32(column_at, 7);
        LibCall c = call(get_collision_result_at, {k.first, k.last, row_at, row_at + 28, k.from_first, k.mirrored,
                                                   found_at, column_at});
        EXPECT_EQ(guest_read32(found_at), k.found);
        EXPECT_EQ(guest_read32(column_at), k.column);
        EXPECT_EQ(changed_outside(c, {{found_at, found_at + 8}}), std::vector<uint32_t>{});
    }
}

TEST_F(Collisions, TheSwordHitsAtTheBodyCellNearestTheHero) {
    item_quantity[sword_item_24] = 1;
    slot_hit_power[0] = 1;
    weapon_mode = 1;
    slot_damage[e] = 4;
    pass_collisions();
    EXPECT_EQ(int32_t(slot_damage[e]), 5);
    ASSERT_EQ(calls_to(init_hit_at).size(), 1u);
    EXPECT_EQ(calls_to(init_hit_at)[0].args[0], 24u) << "column 4: 120 + 1 + 3 - 100";
    EXPECT_EQ(calls_to(init_hit_at)[0].args[1], 27u);
    ASSERT_EQ(calls_to(start_anim_at).size(), 1u);
    EXPECT_EQ(calls_to(start_anim_at)[0].args[0], 6u);
    EXPECT_EQ(calls_to(start_anim_at)[0].args[1], e);
    EXPECT_EQ(calls_to(start_anim_at)[0].args[2], 99u);
    EXPECT_EQ(sounds(), std::vector<uint32_t>{sound_sword_hurts});
    EXPECT_EQ(int(slot_hit_power[0]), 0) << "weapon mode 1 stops after the first contact";
}

TEST_F(Collisions, HitOrMissByTheSwordItemsAndTheWeaponCodes) {
    struct Case {
        uint16_t item_24, item_22;
        uint32_t yields_to;
        bool hit;
        std::vector<uint32_t> codes;
    };
    const std::vector<Case> cases = {
        {1, 0, 116, true, {116}},        {1, 0, 108, false, {116}}, {1, 1, 108, true, {116, 108}},
        {0, 1, 108, true, {108}},        {0, 1, 116, false, {108}}, {0, 0, 116, false, {}},
        {1, 1, 0, false, {116, 108}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "items " << k.item_24 << "/" << k.item_22 << " code " << k.yields_to);
        clear_call_log();
        item_quantity[sword_item_24] = k.item_24;
        item_quantity[sword_item_22] = k.item_22;
        guest_write32(vulnerable_code_at, k.yields_to);
        slot_hit_power[0] = 1;
        weapon_mode = 2;
        slot_damage[e] = 0;
        pass_collisions();
        std::vector<uint32_t> codes;
        for (const LoggedCall& c : calls_to(check_vulnerablility_at)) codes.push_back(c.args[1]);
        EXPECT_EQ(codes, k.codes);
        EXPECT_EQ(int32_t(slot_damage[e]), k.hit ? 1 : 0);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{k.hit ? sound_sword_hurts : sound_sword_glances});
        EXPECT_EQ(calls_to(init_miss_at).size(), k.hit ? 0u : 1u);
        EXPECT_EQ(int(slot_hit_power[0]), 1) << "weapon mode 2 keeps the power";
    }
}

TEST_F(Collisions, APendingAnimationCountsTheDamageButShowsNoHit) {
    item_quantity[sword_item_24] = 1;
    slot_hit_power[0] = 1;
    pending_animation = 4;
    pass_collisions();
    EXPECT_EQ(int32_t(slot_damage[e]), 1);
    EXPECT_TRUE(calls_to(init_hit_at).empty());
    EXPECT_TRUE(sounds().empty());
}

// The scan starts at the side of the target that faces the attacker: an
// enemy level with the hero counts as right of him for the sword (its left
// edge first) and as not left of him for its strike (the hero's right edge
// first); one cell left of him both scans turn.
TEST_F(Collisions, AnEnemyLevelWithTheHeroIsScannedFromTheSideOfARightHandEnemy) {
    struct Case {
        const char* what;
        int32_t enemy_x;
        bool strike;       // the enemy's strike, else the hero's sword
        uint32_t hit_x;    // init_hit's view x: the contact cell
    };
    const Case cases[] = {
        // Sword run 122..125 over enemy columns 12..15 (level) or 13..16 (one left); cells 13 and 15.
        {"sword, level: enemy column 13 first", 110, false, 110 + 1 + 12 - 100},
        {"sword, one cell left: enemy column 15 first", 109, false, 109 + 1 + 14 - 100},
        // Strike over hero columns 2..4 (level) or 1..3 (one left); the hero's cells 2, 3 and 4.
        {"strike, level: hero column 4 first", 110, true, 10 + 1 + 3},
        {"strike, one cell left: hero column 2 first", 109, true, 10 + 1 + 1},
    };
    item_quantity[sword_item_24] = 1;
    write16(enemy_records + 2 * 7, body_bits({13, 15}));
    hotspot(enemy_records, 5, 2, 3);
    write16(hero_records + 2 * 5, body_bits({2, 3, 4}));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        clear_call_log();
        slot_x[e] = k.enemy_x;
        slot_hit_power[0] = k.strike ? 0 : 1;
        slot_hit_power[e] = k.strike ? 1 : 0;
        pass_collisions();
        ASSERT_EQ(calls_to(k.strike ? hero_hit_at : start_anim_at).size(), 1u);
        ASSERT_EQ(calls_to(init_hit_at).size(), 1u);
        EXPECT_EQ(calls_to(init_hit_at)[0].args[0], k.hit_x);
    }
}

TEST_F(Collisions, TheReachStopsRunsThatEndInColumn0OrStartInColumn17) {
    item_quantity[sword_item_24] = 1;
    write16(enemy_records + 2 * 7, 0xFFFF);
    // The run covers 122..125: enemy column 0 at 125, or column 17 at 122.
    for (int32_t sx : {125, 105, 124, 106}) {
        SCOPED_TRACE(sx);
        clear_call_log();
        slot_x[e] = sx;
        slot_hit_power[0] = 1;
        pass_collisions();
        EXPECT_EQ(calls_to(get_image_number_at).size() - 1, (sx == 124 || sx == 106) ? 1u : 0u);
    }
}

TEST_F(Collisions, TheHeroFacingLeftMirrorsHisSwordRun) {
    // Facing left the run is 17 - 15 = 2 .. 5 of his image: playfield 112..115.
    hero_facing = facing_left;
    item_quantity[sword_item_24] = 1;
    slot_x[e] = 100;   // columns 12 to 15 of the enemy
    write16(enemy_records + 2 * 7, body_bits({13}));
    slot_hit_power[0] = 1;
    pass_collisions();
    ASSERT_EQ(calls_to(init_hit_at).size(), 1u);
    EXPECT_EQ(calls_to(init_hit_at)[0].args[0], 13u) << "column 13, scanned from its right edge: 100 + 1 + 12 - 100";
}

TEST_F(Collisions, AHeroImageWithoutHotspotEndsTheWeaponPower) {
    hotspot(hero_records, 0, 0, 0);
    slot_hit_power[0] = 1;
    pass_collisions();
    EXPECT_EQ(int(slot_hit_power[0]), 0);
    EXPECT_TRUE(calls_to(check_vulnerablility_at).empty());
}

TEST_F(Collisions, AnEnemyStrikeHurtsTheHeroPushesHimAndDimsTheLantern) {
    // The enemy's hotspot: row 5, columns 2 to 4, view (22..24, 25) over the hero's columns 12 to 14.
    hotspot(enemy_records, 5, 2, 3);
    write16(hero_records + 2 * 5, body_bits({13, 14}));
    struct Case {
        uint32_t facing;
        uint8_t on_rope;
        int32_t lantern_before, lantern_after;
        uint32_t hit_x;
        int32_t knockback;
    };
    // The enemy stands right of the hero: the scan starts at the hero's column 14, the cell nearest it.
    const Case cases[] = {{facing_right, 0, 50, 32, 10 + 1 + 13, -3}, {facing_right, 1, 20, 20, 10 + 1 + 13, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.on_rope));
        clear_call_log();
        hero_facing = k.facing;
        hero_on_rope = k.on_rope;
        lantern_level = k.lantern_before;
        write16(si(e) + sprite_info::graphics_key, dimming_graphics_key);
        slot_hit_power[e] = 2;
        slot_knockback[e] = -3;
        slot_knockback[0] = 0;
        LibCall c = pass_collisions();
        ASSERT_EQ(calls_to(hero_hit_at).size(), 1u);
        EXPECT_EQ(calls_to(hero_hit_at)[0].args[0], 2u);
        ASSERT_EQ(calls_to(init_hit_at).size(), 1u);
        EXPECT_EQ(calls_to(init_hit_at)[0].args[0], k.hit_x);
        EXPECT_EQ(calls_to(init_hit_at)[0].args[1], 25u);
        EXPECT_EQ(int(slot_hit_power[e]), 0);
        EXPECT_EQ(int32_t(slot_knockback[0]), k.knockback);
        EXPECT_EQ(int32_t(slot_knockback[e]), 0);
        EXPECT_EQ(int32_t(lantern_level), k.lantern_after);
        EXPECT_EQ(sounds(), std::vector<uint32_t>{sound_hero_hurt});
        EXPECT_EQ(changed_outside(c, {entry_of(slot_hit_power, e), entry_of(slot_knockback, 0),
                                      entry_of(slot_knockback, e), bytes_of(lantern_level),
                                      {call_log_at, call_log_end}}),
                  std::vector<uint32_t>{});
    }
}

TEST_F(Collisions, TheHeroFacingLeftHasHisBodyRowReadMirrored) {
    hotspot(enemy_records, 5, 2, 3);   // over the hero's scan bits i = 2 to 4
    hero_facing = facing_left;
    slot_hit_power[e] = 1;
    for (auto [bits, hits] : std::vector<std::pair<uint16_t, bool>>{{uint16_t(1u << 13), true}, {uint16_t(1u << 2), false}}) {
        SCOPED_TRACE(bits);
        clear_call_log();
        write16(hero_records + 2 * 5, bits);
        slot_hit_power[e] = 1;
        pass_collisions();
        ASSERT_EQ(calls_to(hero_hit_at).size(), hits ? 1u : 0u);
        if (hits) {
            EXPECT_EQ(calls_to(init_hit_at)[0].args[0], 10u + 1 + 13);
        }
    }
}

TEST_F(Collisions, ADeadHeroTakesNoPart) {
    slot_alive[0] = 0;
    hotspot(enemy_records, 5, 2, 3);
    write16(hero_records + 2 * 5, 0xFFFF);
    slot_hit_power[e] = 2;
    pass_collisions();
    EXPECT_TRUE(logged_calls().empty());
    EXPECT_EQ(int(slot_hit_power[e]), 2);
}

}  // namespace
