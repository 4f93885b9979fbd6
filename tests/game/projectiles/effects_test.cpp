// The enemies' shot types, the weapon codes against the vulnerability bytes,
// the hit and miss effects, and the bomb from its landing to the explosion,
// the stuck bomb's paths included.
#include <gtest/gtest.h>

#include "game/enemies/sprite_records.h"
#include "game/hero/shots.h"
#include "tests/game/projectiles/projectile_support.h"
#include "tests/support/fatal_capture.h"

namespace {

constexpr uint32_t defs_at = 0x2A0000;

class Effects : public ProjectileTest {
  protected:
    void SetUp() override {
        ProjectileTest::SetUp();
        sprite_defs = defs_at;
        for (uint32_t s = 0; s < 21; s++) {
            slot_alive[s] = 0;
            slot_asleep[s] = 0;
        }
        bad_shooter_logged = false;
    }
    static uint32_t def(uint32_t slot) { return defs_at + 176 * (slot - 1); }
    static void enemy(uint32_t slot, uint8_t kind, uint16_t key) {
        write8(def(slot) + sprite_definition::combat_kind, kind);
        write16(slot_info[slot] + sprite_info::graphics_key, key);
    }
    static void shooter(uint32_t slot, uint32_t graphics, int16_t shots, bool asleep = false) {
        if (asleep) slot_asleep[slot] = 1;
        else slot_alive[slot] = 1;
        write8(def(slot) + sprite_definition::combat_kind, 2);
        write16(def(slot) + definition_shot_images, uint16_t(shots));
        slot_graphics[slot] = graphics;
    }
    static std::vector<uint8_t> list(uint32_t type, uint32_t field) {
        std::vector<uint8_t> bytes;
        const uint32_t at = read32(type_rec(type) + field);
        for (uint32_t k = 0; k < 4; k++) bytes.push_back(read8(at + k));
        return bytes;
    }
};

// ---- init_enemy_projectiles ----------------------------------------------------------------

TEST_F(Effects, AShootersLastImagesBecomeItsGraphicsEntriesAndBothLists) {
    struct ShotCase {
        int16_t n;
        std::vector<uint8_t> right, left;   // the +4 and +0 lists' first bytes
        std::vector<uint32_t> images;       // entries 54.. in order: the slot's image numbers
    };
    // Graphics 2: entries 54 to 59.
    const ShotCase cases[] = {
        {3, {54, 55, 56, 255}, {54, 55, 56, 255}, {21, 22, 23}},
        {6, {54, 55, 56, 255}, {57, 58, 59, 255}, {18, 19, 20, 21, 22, 23}},
        {4, {54, 255}, {55, 255}, {22, 23}},
        {1, {54, 255}, {54, 255}, {23}},
    };
    for (const ShotCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "n " << k.n);
        cmap_table[2] = 0x290000;
        for (uint32_t j = 0; j < 66; j++) {
            projectile_images[j] = 0;
            projectile_cmaps[j] = 0;
        }
        for (uint32_t at = 0; at < 4; at++) {
            write8(read32(type_rec(3) + 0) + at, 0xAA);
            write8(read32(type_rec(3) + 4) + at, 0xAA);
        }
        shooter(7, 2, k.n);
        LibCall c = call(init_enemy_projectiles_at, {});
        std::vector<uint8_t> right = list(3, 4), left = list(3, 0);
        right.resize(k.right.size());
        left.resize(k.left.size());
        EXPECT_EQ(right, k.right);
        EXPECT_EQ(left, k.left);
        for (uint32_t i = 0; i < k.images.size(); i++) {
            EXPECT_EQ(projectile_images[54 + i], test_image(7, k.images[i])) << i;
            EXPECT_EQ(projectile_cmaps[54 + i], 0x290000 + 58 * k.images[i]) << i;
        }
        EXPECT_EQ(projectile_images[54 + k.images.size()], 0u);
        EXPECT_EQ(projectile_images[53], 0u);
        expect_only(c, {{projectile_cmaps.address(), projectile_images.address() + 4 * 66},
                        {test_a5 - 5404, test_a5 - 5396}});
        expect_kept(c);
    }
}

TEST_F(Effects, SleepingShootersArePreparedDeadOnesAndOtherKindsAreNot) {
    shooter(2, 1, 1, true);
    shooter(5, 3, 1);
    slot_alive[5] = 0;
    shooter(6, 2, 2);
    write8(def(6) + sprite_definition::combat_kind, 3);
    call(init_enemy_projectiles_at, {});
    EXPECT_EQ(projectile_images[48], test_image(2, 23));
    EXPECT_EQ(list(2, 4)[0], 48);
    EXPECT_EQ(projectile_images[60], 0u);
    EXPECT_EQ(projectile_images[54], 0u);
}

TEST_F(Effects, NoShotImagesLeaveBothListsEmptyAndTheHigherSlotWins) {
    shooter(3, 1, 0);
    call(init_enemy_projectiles_at, {});
    EXPECT_EQ(list(2, 4)[0], 255);
    EXPECT_EQ(list(2, 0)[0], 255);
    shooter(3, 1, -2);
    write8(read32(type_rec(2) + 4) - 1, 0x77);   // the byte before the list
    call(init_enemy_projectiles_at, {});
    EXPECT_EQ(list(2, 4)[0], 255);
    EXPECT_EQ(read8(read32(type_rec(2) + 4) - 1), 0x77) << "a negative count writes nothing before the lists";
    shooter(3, 1, 1);
    shooter(9, 1, 2);
    call(init_enemy_projectiles_at, {});
    EXPECT_EQ(projectile_images[48], test_image(9, 22));
    EXPECT_EQ(projectile_images[49], test_image(9, 23));
}

TEST_F(Effects, AShooterWhoseDataTheTablesCannotHoldGetsNoShotsAndIsLogged) {
    for (uint32_t j = 0; j < 66; j++) projectile_images[j] = 0x1234;
    struct BadCase {
        uint32_t graphics;
        int16_t n;
    };
    LogCapture log;
    for (const BadCase& k : {BadCase{2, 7}, BadCase{4, 3}, BadCase{0, 3}}) {
        SCOPED_TRACE(testing::Message() << "graphics " << k.graphics << " n " << k.n);
        for (uint32_t s = 1; s < 21; s++) slot_alive[s] = 0;
        shooter(4, k.graphics, k.n);
        LibCall c = call(init_enemy_projectiles_at, {}, false);
        expect_only(c, {});
    }
    EXPECT_NE(log.text().find("slot 4 has 7 shot images"), std::string::npos) << log.text();
}

// ---- check_vulnerablility -------------------------------------------------------------------

TEST_F(Effects, TheWeaponCodeSelectsOneBitOfTheKeysVulnerabilityByte) {
    enemy(5, 1, 3);
    vulnerability_bits[2] = 0x12;
    vulnerability_bits[1] = 0xFF;
    vulnerability_bits[3] = 0xFF;
    struct Code {
        uint32_t weapon;
        bool hurts;
    };
    const Code codes[] = {{0, false},  {25, true},   {104, false}, {108, false}, {116, true}, {5, false},
                          {6, false},  {7, false},   {1, true},    {2, false},   {3, false},  {4, false},
                          {26, false}, {0x119, false}};
    for (const Code& k : codes) {
        SCOPED_TRACE(testing::Message() << "weapon " << k.weapon);
        LibCall c = call(check_vulnerablility_at, {5, k.weapon});
        EXPECT_EQ(D0 != 0, k.hurts);
        expect_only(c, {});
    }
    vulnerability_bits[2] = 0xFF;
    for (uint32_t weapon : {0u, 25u, 104u, 108u, 116u, 5u, 6u, 7u}) {
        call(check_vulnerablility_at, {5, weapon});
        EXPECT_NE(D0, 0u) << weapon;
    }
}

TEST_F(Effects, ArmouredEnemiesAreHurtOnlyByTheGloveAndTheBomb) {
    enemy(8, 7, 3);
    vulnerability_bits[2] = 0xFF;
    for (uint32_t weapon : {0u, 1u, 5u, 6u, 7u, 108u, 116u, 104u, 25u}) {
        call(check_vulnerablility_at, {8, weapon});
        EXPECT_EQ(D0, weapon == 104 || weapon == 25 ? 1u : 0u) << weapon;
    }
}

// ---- init_hit and init_miss -------------------------------------------------------------------

TEST_F(Effects, TheHitAndMissEffectsStandStillForThreeFramesInTheSharedRange) {
    install_doubles({{init_projectile_at, logging_only<11>}});
    call(init_hit_at, {7, 9});
    call(init_miss_at, {uint32_t(-2), 3});
    EXPECT_EQ(weapon_calls(),
              (std::vector<WeaponCall>{
                  weapon_call(init_projectile_at, {26, 7 + view_left - 4, 9 + view_top - 3, 0, 0, 0, 1, 0, 0, 3, 0}),
                  weapon_call(init_projectile_at, {28, -2 + view_left - 3, 3 + view_top - 2, 0, 0, 0, 1, 0, 0, 3, 0})}));
}

TEST_F(Effects, WithTheSharedRangeFullNoEffectIsMade) {
    for (uint32_t i = 20; i < 50; i++) write8(rec(i) + projectile::state, projectile_waiting);
    LibCall hit = call(init_hit_at, {7, 9});
    expect_only(hit, {});
    LibCall miss = call(init_miss_at, {7, 9});
    expect_only(miss, {});
    write8(rec(49) + projectile::state, projectile_free);
    call(init_miss_at, {7, 9});
    EXPECT_EQ(byte(49, projectile::type), 28);
    EXPECT_EQ(byte(49, projectile::life), 3);
    EXPECT_EQ(word(49, projectile::x), 7 - 3);
}

// ---- bombs --------------------------------------------------------------------------------------

TEST_F(Effects, ALandedBombBecomesALyingToolWithFuse32) {
    install_doubles({{add_to_playfield_tools_at, logging_only<6>}});
    bomb_state = 0;
    LibCall c = call(init_bomb_at, {41, 33});
    EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(add_to_playfield_tools_at, {1, 6, 41, 33, 6, 32})}));
    EXPECT_EQ(bomb_state, 1) << "also when the double added no tool: the stuck bomb";
    expect_only(c, {{shot_log_at, shot_log_end}, bytes_of(bomb_state)});
    expect_kept(c);
}

TEST_F(Effects, TheFuseSetsOffTheToolTwoCellsRightAndBelow) {
    install_doubles({{play_sound_at, logging_only<1>}, {init_bomb_hit_at, logging_only<3>}});
    const uint32_t tool = playfield_tools.address() + 20 * 7;
    write16(tool + 0, uint16_t(-3));
    write16(tool + 2, 40);
    write8(tool + 13, 106);
    bomb_state = 1;
    LibCall c = call(explode_bomb_at, {0x107});
    EXPECT_EQ(read8(tool + 13), 255);
    EXPECT_EQ(bomb_state, 0);
    EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(play_sound_at, {8}),
                                                       weapon_call(init_bomb_hit_at, {-1, 42})}));
    expect_only(c, {{shot_log_at, shot_log_end}, bytes_of(bomb_state), {tool + 13, tool + 14}});
    expect_kept(c);
}

TEST_F(Effects, TheExplosionPutsOutEightFragmentsInTableOrder) {
    install_doubles({{init_projectile_at, logging_only<11>}});
    bomb_state = 1;
    call(init_bomb_hit_at, {60, 30, 0});
    const int32_t speeds[8][2] = {{0, -48}, {-32, -32}, {32, -32}, {-48, 0}, {48, 0}, {0, 48}, {-32, 32}, {32, 32}};
    std::vector<WeaponCall> expected;
    for (auto& s : speeds) expected.push_back(weapon_call(init_projectile_at, {26, 56, 27, s[0], s[1], 0, 1, 0, 0, 9, 0}));
    EXPECT_EQ(weapon_calls(), expected);
    EXPECT_EQ(bomb_state, 0);
    // With five free records in 20 to 49 only the first five are made.
    for (uint32_t i = 20; i < 45; i++) write8(rec(i) + projectile::state, projectile_flying);
    install_doubles({});
    call(init_bomb_hit_at, {60, 30, 0});
    for (uint32_t i = 45; i < 50; i++) {
        EXPECT_EQ(byte(i, projectile::type), 26) << i;
        EXPECT_EQ(word(i, projectile::dx), speeds[i - 45][0]) << i;
    }
}

TEST_F(Effects, TheExplosionDamagesEveryLiveVulnerableEnemyInReachOnce) {
    install_doubles({{init_projectile_at, logging_only<11>}});
    const int32_t x = 60, y = 30;
    struct ReachCase {
        const char* what;
        int32_t sx, sy;
        uint8_t kind;
        uint16_t key;
        bool alive, asleep;
        uint8_t bits;
        uint32_t direct;
        int32_t damage;
    };
    const ReachCase cases[] = {
        {"left and top edge", x - 33, y - 22, 1, 3, true, false, 2, 0, 10},
        {"right and bottom edge", x + 15, y + 8, 1, 3, true, false, 2, 0, 10},
        {"one left", x - 34, y, 1, 3, true, false, 2, 0, 0},
        {"one right", x + 16, y, 1, 3, true, false, 2, 0, 0},
        {"one above", x, y - 23, 1, 3, true, false, 2, 0, 0},
        {"one below", x, y + 9, 1, 3, true, false, 2, 0, 0},
        {"not vulnerable", x, y, 1, 3, true, false, 1, 0, 0},
        {"armoured", x, y, 7, 3, true, false, 0, 0, 10},
        {"dead", x, y, 1, 3, false, false, 2, 0, 0},
        {"asleep", x, y, 1, 3, false, true, 2, 0, 0},
        {"key 24, a lying bomb", x, y, 1, 24, true, false, 2, 0, 0},
        {"key 24, a direct hit", x, y, 1, 24, true, false, 2, 1, 10},
    };
    for (const ReachCase& k : cases) {
        SCOPED_TRACE(k.what);
        for (uint32_t s = 0; s < 21; s++) slot_damage[s] = 5;
        slot_alive[0] = 1;
        slot_x[0] = uint32_t(x);
        slot_y[0] = uint32_t(y);
        enemy(12, k.kind, k.key);
        vulnerability_bits[k.key - 1] = k.bits;
        slot_alive[12] = k.alive ? 1 : 0;
        slot_asleep[12] = k.asleep ? 1 : 0;
        slot_x[12] = uint32_t(k.sx);
        slot_y[12] = uint32_t(k.sy);
        LibCall c = call(init_bomb_hit_at, {uint32_t(x), uint32_t(y), k.direct});
        EXPECT_EQ(slot_damage[12], 5 + k.damage);
        EXPECT_EQ(slot_damage[0], 5) << "the hero is never hurt";
        expect_only(c, {{shot_log_at, shot_log_end}, bytes_of(bomb_state), entry_of(slot_damage, 12)});
    }
}

// ---- the stuck bomb ------------------------------------------------------------------------------

TEST_F(Effects, ABombThrownWithTheHeroRangeFullLeavesBombStateSetWithNothingInFlight) {
    for (uint32_t i = 0; i < 10; i++) write8(rec(i) + projectile::state, projectile_flying);
    hero_facing = facing_right;
    bomb_state = 0;
    const GuestSnapshot pool_before = take_snapshot();
    call(lob_bomb_at, {});
    EXPECT_EQ(bomb_state, 1);
    for (uint32_t i = 0; i < 50; i++) EXPECT_NE(byte(i, projectile::type), 25) << i;
    expect_changes_only(pool_before, {{test_a5 - 7818, test_a5 - 7815}, {test_sp - stack_scratch, test_sp}});
}

TEST_F(Effects, ACancelledFlyingBombEndsWithoutClearingBombState) {
    projectile_limit_left = -64;
    projectile_limit_right = 832;
    projectile_limit_top = -240;
    projectile_limit_bottom = 480;
    lay(0, {.type = 25, .x = 10, .y = 10});
    write8(rec(0) + projectile::runs, 1);
    bomb_state = 1;
    call(clear_projectiles_at, {});
    call(update_projectiles_at, {});
    call(update_projectiles_at, {});
    EXPECT_EQ(state(0), projectile_free);
    EXPECT_EQ(bomb_state, 1);
}

TEST_F(Effects, ALandingWithAllTwentyToolsInUseLeavesNoBombButBombStateSet) {
    // The real check_map and init_bomb; add_to_playfield_tools adds nothing.
    install_doubles({{add_to_playfield_tools_at, logging_only<6>}});
    pf_x = 10;
    pf_y = 5;
    const uint8_t image = read8(read32(type_rec(25) + projectile_type::frames));
    projectile_cmaps[image] = 0x290000;
    write8(0x290000 + 56, 0);
    write8(0x290000 + 57, 1);
    fill_map(0);
    set_cell(30 + 10, 21 + 5, 1);
    lay(0, {.type = 25, .x = 30, .y = 20, .dx = 8, .dy = 4});
    bomb_state = 1;
    call(check_map_at, {0, image});
    EXPECT_EQ(state(0), projectile_cancelled);
    EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(add_to_playfield_tools_at, {1, 6, 41, 25, 6, 32})}));
    EXPECT_EQ(bomb_state, 1);
}

}  // namespace
