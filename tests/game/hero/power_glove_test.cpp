// The power glove's blast over enemies at the edges of its box, dead and
// invulnerable slots and an enemy of combat kind 7; its flash over colours
// of both banks with the grey of each colour's inverted mean.
#include <gtest/gtest.h>

#include "game/enemies/sprite_records.h"
#include "game/hero/power_glove.h"
#include "tests/game/hero_weapon_support.h"

namespace {

// Runs the glove's two routines on prepared slots and colours, then compares damage, colour words
// and logged calls with values worked out here. The fixture first replaces the vulnerability check
// and the palette write with doubles, so both outside calls end up in one log. A test sets up its
// slots or colours on top of that, makes the call and reads the results back. The blast and flash
// tests also list the ranges that may be written, so a stray write fails even when the results
// match.
constexpr uint32_t defs_at = 0x230000;
constexpr int32_t view_x = 20, view_y = 9;
constexpr int32_t hero_hx = 50, hero_hy = 30;

class PowerGlove : public HeroWeaponTest {
  protected:
    void SetUp() override {
        HeroWeaponTest::SetUp();
        install_doubles({{check_vulnerablility_at, vulnerable_double}, {dc_write_fct_at, logging_only<5>}});
        sprite_defs = defs_at;
        pf_x = view_x;
        pf_y = view_y;
        // The hero's slot holds a position relative to the view, (30, 21) here, while enemy()
        // stores map positions such as 50 + dx. The view offsets are nonzero so that a blast
        // comparing the two without adding pf_x and pf_y would miss its box.
        slot_x[0] = uint32_t(hero_hx - view_x);
        slot_y[0] = uint32_t(hero_hy - view_y);
        for (uint32_t s = 1; s < 21; s++) {
            slot_alive[s] = 0;
            // Each slot starts with a different value, so damage added to the wrong slot shows up.
            slot_damage[s] = 1000 + int32_t(s);
        }
        vulnerability_bits[0] = 4;   // graphics key 1: hurt by the glove
        vulnerability_bits[1] = 0xFB;   // key 2: every bit but the glove's
    }
    // An enemy in slot s at (dx, dy) from the hero's slot position.
    static void enemy(uint32_t s, int32_t dx, int32_t dy, uint16_t key = 1, uint8_t kind = 1, bool alive = true) {
        slot_alive[s] = alive ? 1 : 0;
        slot_x[s] = uint32_t(hero_hx + dx);
        slot_y[s] = uint32_t(hero_hy + dy);
        write16(slot_info[s] + sprite_info::graphics_key, key);
        // Definitions start with slot 1, as the hero in slot 0 has none; slot 3 uses the record at
        // index 2.
        write8(defs_at + (s - 1) * sprite_definition::size + sprite_definition::combat_kind, kind);
    }
};

TEST_F(PowerGlove, TheBlastHitsEachLiveVulnerableEnemyInsideTheBoxOnce) {
    struct Enemy {
        int32_t dx, dy;
        uint16_t key;
        uint8_t kind;
        bool alive, hit;
    };
    // The box includes its edges: 16 sideways and 10 up or down still hit, 17 or 11 miss. Both
    // axes must fit, so (16, 11) misses. Key 2 is spared at (3, 3) with kind 1 but hit there with
    // kind 7; kind 7 does not widen the box, as (-20, 0) shows.
    const Enemy enemies[] = {
        {16, -10, 1, 1, true, true},    {-16, 10, 1, 1, true, true},    {17, 0, 1, 1, true, false},
        {-17, 0, 1, 1, true, false},    {0, 11, 1, 1, true, false},     {0, -11, 1, 1, true, false},
        {0, 0, 1, 1, false, false},     {3, 3, 2, 1, true, false},      {3, 3, 2, 7, true, true},
        {-20, 0, 2, 7, true, false},    {0, 0, 1, 3, true, true},       {16, 11, 1, 1, true, false},
    };
    for (uint32_t i = 0; i < std::size(enemies); i++) {
        const Enemy& e = enemies[i];
        enemy(3 + i, e.dx, e.dy, e.key, e.kind, e.alive);
    }
    LibCall c = call(power_glove_blast_at, {});
    std::vector<WeaponCall> expected;
    for (uint32_t s = 1; s < 21; s++) {
        const bool listed = s >= 3 && s < 3 + std::size(enemies);
        const Enemy* e = listed ? &enemies[s - 3] : nullptr;
        SCOPED_TRACE(s);
        EXPECT_EQ(int32_t(slot_damage[s]), 1000 + int32_t(s) + (e && e->hit ? 200 : 0));
        // Live enemies outside the box are expected in the log too, so the check is made before
        // the distance counts; dead slots are never asked.
        if (e && e->alive) expected.push_back(weapon_call(check_vulnerablility_at, {int32_t(s), 104}));
    }
    EXPECT_EQ(weapon_calls(), expected) << "the live slots are asked in order, with the glove's code";
    expect_kept(c);
    std::vector<std::pair<uint32_t, uint32_t>> allowed = log_writes();
    for (uint32_t s = 1; s < 21; s++) allowed.push_back(entry_of(slot_damage, s));
    expect_only(c, allowed);
}

TEST_F(PowerGlove, TheHerosOwnSlotIsNeverHit) {
    slot_alive[0] = 1;
    slot_damage[0] = 3;
    call(power_glove_blast_at, {});
    EXPECT_EQ(int32_t(slot_damage[0]), 3);
    // Slots 1 to 20 are dead after SetUp, so an empty log shows that slot 0 is not even asked
    // about.
    EXPECT_TRUE(weapon_calls().empty());
}

uint32_t grey_load(uint32_t number, uint32_t r, uint32_t g, uint32_t b) {
    // The division drops the remainder: (1, 1, 2) has mean 1 and gives grey 254, or 0xFE in all
    // three low bytes.
    const uint32_t mean = (r + g + b) / 3, grey = 255 - mean;
    return (0x80 + number) << 24 | grey * 0x010101u;
}

TEST_F(PowerGlove, TheFlashLoadsTheInvertedGreyOfEveryColourIntoBothBanks) {
    std::vector<std::array<uint8_t, 3>> colours(128);
    for (uint32_t i = 0; i < 128; i++) colours[i] = {uint8_t(i * 7 + 3), uint8_t(i * 13), uint8_t(255 - i)};
    colours[0] = {0, 0, 0};
    colours[1] = {255, 255, 255};
    colours[2] = {1, 1, 2};
    colours[64] = {0, 0, 0};
    colours[65] = {255, 255, 255};
    colours[127] = {1, 1, 2};
    for (uint32_t i = 0; i < 128; i++)
        for (uint32_t k = 0; k < 3; k++) palette_buffer[3 * i + k] = colours[i][k];
    // Words 0 and 65 lie just before the two blocks of 64 loaded words, at byte offsets 0 and 260,
    // and must keep these marks.
    clut_B[0] = 0x11111111;
    clut_B[65] = 0x22222222;
    video_path = 7;
    fct_B = 0x1234;
    LibCall c = call(power_glove_effect_at, {});
    for (uint32_t i = 0; i < 64; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(uint32_t(clut_B_low[i]), grey_load(i, colours[i][0], colours[i][1], colours[i][2]));
        EXPECT_EQ(uint32_t(clut_B_high[i]), grey_load(i, colours[64 + i][0], colours[64 + i][1], colours[64 + i][2]));
    }
    EXPECT_EQ(uint32_t(clut_B_low[0]), 0x80FFFFFFu);
    EXPECT_EQ(uint32_t(clut_B_low[1]), 0x81000000u);
    EXPECT_EQ(uint32_t(clut_B_low[2]), 0x82FEFEFEu);
    EXPECT_EQ(uint32_t(clut_B_high[0]), 0x80FFFFFFu) << "the second bank's colour numbers start at 0 again";
    EXPECT_EQ(uint32_t(clut_B_high[63]), 0xBFFEFEFEu);
    EXPECT_EQ(uint32_t(clut_B[0]), 0x11111111u);
    EXPECT_EQ(uint32_t(clut_B[65]), 0x22222222u);
    // The blocks start at words 1 and 66, 65 apart, just like the 13 and 78 passed with them.
    const int32_t low = int32_t(clut_B.address() + 4), high = int32_t(clut_B.address() + 264);
    EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(dc_write_fct_at, {7, 0x1234, 13, 64, low}),
                                                      weapon_call(dc_write_fct_at, {7, 0x1234, 78, 64, high})}));
    expect_kept(c);
    std::vector<std::pair<uint32_t, uint32_t>> allowed = log_writes();
    allowed.push_back({clut_B_low.address(), clut_B_low.address() + 256});
    allowed.push_back({clut_B_high.address(), clut_B_high.address() + 256});
    expect_only(c, allowed);
}

}  // namespace
