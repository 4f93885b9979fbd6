#include <gtest/gtest.h>

#include "game/core/cheats.h"
#include "host/cheats.h"
#include "host/osd.h"
#include "runtime/machine/machine_state.h"

class Cheats : public ::testing::Test {
  protected:
    static constexpr uint32_t a5 = 0x180000;
    static constexpr uint32_t rubies = a5 - 11120;
    void SetUp() override {
        guest_memory_init();
        cpu = CpuState{};
        expected_a5 = a5;
        cpu.a[5] = a5;
        cpu.a[7] = 0x170000;
        invincible = 0;
        invincibility_cheat = 0;
    }
    void TearDown() override {
        expected_a5 = 0;
        invincible = 0;
        invincibility_cheat = 0;
    }
};

TEST_F(Cheats, RubiesAreAddedUpToNineHundredNinetyNine) {
    struct Case {
        uint16_t before;
        uint32_t add;
        uint16_t after;
    };
    for (Case c : {Case{5, 100, 105}, Case{950, 100, 999}, Case{999, 100, 999}, Case{0, 0xFFFFFFFF, 999}}) {
        guest_write16(rubies, c.before);
        add_rubies(c.add);
        EXPECT_EQ(guest_read16(rubies), c.after) << c.before;
        EXPECT_EQ(std::string(osd_text), "RUBIES: " + std::to_string(c.after));
    }
}

TEST_F(Cheats, RubiesNeedTheGameRunning) {
    guest_write16(rubies, 7);
    cpu.a[5] = a5 + 0x100;   // another process
    add_rubies(100);
    EXPECT_STREQ(osd_text, "NOT IN GAME");
    EXPECT_EQ(guest_read16(rubies), 7);
    expected_a5 = 0;   // before the main module runs
    cpu.a[5] = 0;
    add_rubies(100);
    EXPECT_STREQ(osd_text, "NOT IN GAME");
    EXPECT_EQ(guest_read16(rubies), 7);
}

TEST_F(Cheats, InvincibilityIsTheGamesCheatTurnedOnAndOff) {
    toggle_invincible();
    EXPECT_STREQ(osd_text, "INVINCIBLE ON");
    EXPECT_EQ(invincibility_cheat, 1);
    toggle_invincible();
    EXPECT_STREQ(osd_text, "INVINCIBLE OFF");
    EXPECT_EQ(invincible, 0);
    EXPECT_EQ(invincibility_cheat, 0);
}
