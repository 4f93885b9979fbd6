// Kills with and without the burst, the invincibility cheat, the lives
// sequence of restarts, and the water of life.
#include <gtest/gtest.h>

#include "game/core/cheats.h"
#include "tests/game/combat/combat_support.h"

namespace {

class Kills : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        serve_others();
    }
    void TearDown() override {
        // Cleared before the base teardown so that the cheat cannot outlast the test that set it
        // and spare the hero in a later one.
        invincibility_cheat = 0;
        CombatTest::TearDown();
    }
};

TEST_F(Kills, KillSpriteStartsTheBurstAndMarksTheHeroKilled) {
    // Slot 0 is the hero and slot 7 stands for the enemies; only the hero's death may raise
    // hero_killed, which is why it is reset on each round.
    for (uint32_t slot : {0u, 7u}) {
        SCOPED_TRACE(slot);
        slot_alive[slot] = 1;
        hero_killed = 0;
        LibCall c = call(kill_sprite_at, {slot});
        expect_kept(c);
        EXPECT_EQ(slot_alive[slot], 0u);
        EXPECT_EQ(int(slot_killed_flash[slot]), 1);
        EXPECT_EQ(int(slot_killed_quiet[slot]), 0);
        EXPECT_EQ(int(hero_killed), slot == 0 ? 1 : 0);
        EXPECT_EQ(changed_outside(c, {entry_of(slot_alive, slot), entry_of(slot_killed_flash, slot), bytes_of(hero_killed)}),
                  std::vector<uint32_t>{});
    }
}

TEST_F(Kills, WithInvincibilityTheHeroKillReturnsAtOnceAndAnEnemyKillGoesOn) {
    invincibility_cheat = 1;
    slot_alive[0] = 1;
    slot_damage[0] = 6;
    // The flags and the damage start non-zero to show that the early return still cleans up:
    // damage 6, hero_killed and hero_hazard_cell all end at 0, while the hero stays alive with no
    // burst.
    hero_killed = 1;
    hero_hazard_cell = 1;
    LibCall c = call(kill_sprite_at, {0});
    expect_kept(c);
    EXPECT_EQ(slot_alive[0], 1u);
    EXPECT_EQ(int(slot_killed_flash[0]), 0);
    EXPECT_EQ(int32_t(slot_damage[0]), 0);
    EXPECT_EQ(int(hero_killed), 0);
    EXPECT_EQ(int(hero_hazard_cell), 0);
    // The cheat is still on here, so this shows that it covers slot 0 and not slot 5.
    slot_alive[5] = 1;
    call(kill_sprite_at, {5});
    EXPECT_EQ(slot_alive[5], 0u);
    EXPECT_EQ(int(slot_killed_flash[5]), 1);
}

TEST_F(Kills, KillSpriteNoflashMarksTheQuietKillOnly) {
    slot_alive[3] = 1;
    LibCall c = call(kill_sprite_noflash_at, {3});
    EXPECT_EQ(slot_alive[3], 0u);
    EXPECT_EQ(int(slot_killed_quiet[3]), 1);
    // Neither slot_killed_flash nor hero_killed is in the list, so a write that altered either
    // would fail here.
    EXPECT_EQ(changed_outside(c, {entry_of(slot_alive, 3), entry_of(slot_killed_quiet, 3)}), std::vector<uint32_t>{});
}

TEST_F(Kills, ThreeLivesRestartTwiceThenStayDead) {
    constexpr uint32_t slot = 9;
    write8(si(slot) + sprite_info::lives_left, 3);
    for (int death = 1; death <= 3; death++) {
        SCOPED_TRACE(death);
        // Emptied on each round so that the count below covers this death alone.
        clear_call_log();
        // Both values are set again before each call: state 2 shows whether a restart cleared it,
        // and alive 1 shows that the last death cleared it.
        combat_state[slot] = 2;
        slot_alive[slot] = 1;
        LibCall c = call(check_for_restart_at, {slot});
        expect_kept(c);
        // The life is taken first and a restart needs one left over: 3 to 2 and 2 to 1 restart, 1
        // to 0 does not.
        bool restarts = death < 3;
        EXPECT_EQ(int(read8(si(slot) + sprite_info::lives_left)), 3 - death);
        EXPECT_EQ(int(combat_state[slot]), restarts ? 0 : 2);
        // An assert, because the next check indexes the first logged call.
        ASSERT_EQ(calls_to(reinit_sprite_at).size(), restarts ? 1u : 0u);
        if (restarts) {
            EXPECT_EQ(calls_to(reinit_sprite_at)[0].args[0], slot);
        } else {
            EXPECT_EQ(slot_alive[slot], 0u);
        }
    }
}

TEST_F(Kills, LivesZeroRestartEveryTime) {
    constexpr uint32_t slot = 2;
    // A count of 0 means no limit: it is not decremented, which would wrap the byte to 255, and
    // each of the three deaths reaches reinit_sprite.
    write8(si(slot) + sprite_info::lives_left, 0);
    for (int death = 1; death <= 3; death++) call(check_for_restart_at, {slot});
    EXPECT_EQ(int(read8(si(slot) + sprite_info::lives_left)), 0);
    EXPECT_EQ(calls_to(reinit_sprite_at).size(), 3u);
}

TEST_F(Kills, TheWaterOfLifeHealsAndFillsTheCanteen) {
    struct Case {
        uint16_t canteen, water;
        uint8_t selected, water_after, selected_after;
    };
    // Healing happens in every case, even without a canteen. Water is gained only with a canteen
    // and stops at 1 rather than adding up. When it is gained, selected tool 12 becomes 11, while
    // tool 3 stays selected.
    const Case cases[] = {{0, 0, 12, 0, 12}, {1, 0, 12, 1, 11}, {1, 0, 3, 1, 3}, {1, 1, 99, 1, 99}};
    for (const Case& k : cases) {
        item_quantity[canteen_item] = k.canteen;
        item_quantity[water_of_life_item] = k.water;
        selected_tool = k.selected;
        slot_damage[0] = 5;
        LibCall c = call(get_water_of_life_at, {});
        expect_kept(c);
        EXPECT_EQ(int32_t(slot_damage[0]), 0);
        EXPECT_EQ(int(item_quantity[water_of_life_item]), k.water_after);
        EXPECT_EQ(int(item_quantity[canteen_item]), k.canteen);
        EXPECT_EQ(int(selected_tool), k.selected_after);
    }
}

}  // namespace
