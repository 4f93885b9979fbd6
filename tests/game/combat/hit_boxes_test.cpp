// The box tests and get_abs_x in every mirror mode and direction, the
// no_combat switch, the riding box, and init_combat's reset.
#include <gtest/gtest.h>

#include "tests/game/combat/combat_support.h"

namespace {

// A slot other than 0, which belongs to the hero.
constexpr uint32_t s = 4;
constexpr uint32_t box_at = 0x0D0000;

class HitBoxes : public CombatTest {
  protected:
    void SetUp() override {
        CombatTest::SetUp();
        serve_others();
        pf_x = 30;
        pf_y = 5;
        slot_x[s] = 100;   // box origin (109, 57)
        slot_y[s] = 50;
        // The edges are x0, y0, x1, y1 relative to the origin: 109 + 2 = 111 to 109 + 10 = 119
        // across, 57 - 3 = 54 to 57 down. Mirroring flips x about 109, giving 109 - 10 = 99 to 109
        // - 2 = 107.
        put_box({2, -3, 10, 0});
    }
    // Stores the edges as consecutive 16-bit words; a negative edge goes in as two's complement,
    // so -3 becomes 0xFFFD.
    static void put_box(std::vector<int16_t> edges) {
        for (size_t i = 0; i < edges.size(); i++) write16(box_at + 2 * uint32_t(i), uint16_t(edges[i]));
    }
    // Runs one box routine and hands back its answer from D0. It also holds every call to being a
    // pure read: no memory outside the call log may change.
    uint32_t check(uint32_t entry, uint32_t mode, uint32_t dir) {
        LibCall c = call(entry, {box_at, mode, s, dir});
        expect_kept(c);
        EXPECT_EQ(changed_outside(c, {{call_log_at, call_log_end}}), std::vector<uint32_t>{});
        return D0;
    }
};

TEST_F(HitBoxes, CheckBoxPlacesAndMirrorsByModeAndDirection) {
    // Mode 2 mirrors for direction 6 and mode 3 for direction 2; direction 4 mirrors in neither.
    // Edges are inclusive: in mode 1, x 111 and 119 are inside while 110 and 120 are not.
    struct Case {
        uint32_t mode, dir;
        int32_t hx, hy;
        uint32_t inside;
    };
    // Unmirrored the box covers x 111..119, y 54..57; mirrored x 99..107.
    const Case cases[] = {
        {1, 2, 111, 54, 1}, {1, 2, 119, 57, 1}, {1, 2, 110, 55, 0}, {1, 2, 120, 55, 0}, {1, 2, 115, 53, 0},
        {1, 2, 115, 58, 0}, {1, 6, 115, 55, 1}, {2, 2, 115, 55, 1}, {2, 6, 115, 55, 0}, {2, 6, 99, 54, 1},
        {2, 6, 107, 57, 1}, {2, 6, 108, 55, 0}, {3, 2, 103, 55, 1}, {3, 2, 115, 55, 0}, {3, 6, 115, 55, 1},
        {2, 4, 115, 55, 1}, {3, 4, 115, 55, 1}, {4, 6, 115, 55, 1}, {255, 6, 115, 55, 1}, {255, 2, 103, 55, 0},
        // Mode 0: the box's words are playfield positions.
        {0, 6, 2, -3, 1}, {0, 2, 10, 0, 1}, {0, 6, 115, 55, 0}, {0, 2, 11, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << k.mode << " dir " << k.dir << " at " << k.hx << "," << k.hy);
        hero_point_at(k.hx, k.hy);
        EXPECT_EQ(check(check_box_at, k.mode, k.dir), k.inside);
    }
    EXPECT_EQ(read16(box_at), 2u) << "the box in memory is never changed";
}

TEST_F(HitBoxes, AnInvertedBoxNeverHoldsThePoint) {
    // With x0 = 10 and x1 = 2 a point would need x >= 119 and x <= 111 at once. The edges are not
    // swapped into order, so even the old corners and middle miss.
    put_box({10, 0, 2, -3});
    for (int32_t x : {111, 115, 119}) {
        hero_point_at(x, 55);
        EXPECT_EQ(check(check_box_at, 1, 2), 0u);
    }
}

TEST_F(HitBoxes, NoCombatMakesCheckCombatBoxAnswerZero) {
    hero_point_at(115, 55);
    // The same point must first count as inside, or the 0 below would not prove that no_combat
    // caused it.
    EXPECT_EQ(check(check_combat_box_at, 1, 2), 1u);
    no_combat = 1;
    EXPECT_EQ(check(check_combat_box_at, 1, 2), 0u);
}

TEST_F(HitBoxes, TheRidingBoxTestsTheHeroMapPositionAgainstMapXAndSlotY) {
    // The x origin is map_x itself, without the 9 that is added to slot_x, while y still starts
    // from 50 + 7 = 57.
    write32(pos(s) + sprite_position::map_x, 200);   // x0..x1 = 202..210, y = 54..57
    hero_map_y = 54;
    for (auto [x, inside] : std::vector<std::pair<int32_t, uint32_t>>{{201, 0}, {202, 1}, {210, 1}, {211, 0}}) {
        hero_map_x = x;
        EXPECT_EQ(check(check_riding_box_at, 1, 0), inside) << x;
    }
    hero_map_x = 205;
    hero_map_y = 58;
    EXPECT_EQ(check(check_riding_box_at, 1, 0), 0u);
    // Read without an origin, the box spans 2..10 and -3..0, so (5, -2) is inside.
    hero_map_x = 5;
    hero_map_y = -2;
    EXPECT_EQ(check(check_riding_box_at, 0, 0), 1u) << "relative flag 0: the box as it stands";
}

TEST_F(HitBoxes, GetAbsXByModeThroughTheModuleTable) {
    struct Case {
        uint32_t mode;
        int32_t offset;
        uint32_t dir;
        int32_t result;
    };
    // The origin is 100 + 9 = 109, and the offset is added (114) or subtracted (104). Direction 4
    // subtracts in modes 2 and 3, unlike the box test, which leaves the box unmirrored there. Mode
    // 0 returns the offset alone; modes -1 and 7 come back as the result themselves.
    const Case cases[] = {{0, 77, 6, 77},  {1, 5, 6, 114},  {2, 5, 2, 114}, {2, 5, 6, 104}, {2, 5, 4, 104},
                          {3, 5, 6, 114},  {3, 5, 2, 104},  {3, 5, 4, 104}, {uint32_t(-1), 5, 2, -1}, {7, 5, 2, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int32_t(k.mode) << " dir " << k.dir);
        LibCall c = call(get_abs_x_at, {k.mode, uint32_t(k.offset), 100, k.dir});
        EXPECT_EQ(int32_t(D0), k.result);
        expect_kept(c);
    }
}

TEST_F(HitBoxes, AModeTableEntryNamingNoBlockIsTheNextGuestAddress) {
    put_offset_table(abs_x_table_at, abs_x_base, {abs_x_absolute_at, 0x104f40});
    // The function is called directly here, so the test builds the stack frame itself: arguments
    // first, then the return address on top. Mode 1 picks the second table entry.
    push_args({1, 5, 100, facing_right});
    push32(harness_sentinel());
    EXPECT_EQ(get_abs_x(get_abs_x_at), 0x104f40u);
}

TEST_F(HitBoxes, InitCombatClearsTheTablesButKeepsTheHeroDamageAndTheQuietMarks) {
    for (uint32_t slot = 0; slot < 21; slot++) {
        combat_state[slot] = 3;
        slot_killed_flash[slot] = 2;
        slot_killed_quiet[slot] = 1;
        slot_damage[slot] = 9;
        slot_hit_power[slot] = 4;
        slot_knockback[slot] = -5;
    }
    combat_freeze = 80;
    LibCall c = call(init_combat_at, {});
    expect_kept(c);
    for (uint32_t slot = 0; slot < 21; slot++) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(int(combat_state[slot]), 0);
        EXPECT_EQ(int(slot_killed_flash[slot]), 0);
        EXPECT_EQ(int(slot_killed_quiet[slot]), 1);
        // Slot 0 is the hero, whose damage of 9 must survive; slots 1 to 20 drop to 0.
        EXPECT_EQ(int32_t(slot_damage[slot]), slot == 0 ? 9 : 0);
        EXPECT_EQ(int(slot_hit_power[slot]), 0);
        EXPECT_EQ(int32_t(slot_knockback[slot]), 0);
    }
    EXPECT_EQ(int(combat_freeze), 0);
    EXPECT_EQ(calls_to(init_enemy_projectiles_at).size(), 1u);
    // slot_damage has no span of its own although 20 of its entries change, so the 106 bytes from
    // slot_hit_power have to take it in. A write to slot_killed_quiet would show up as a stray
    // change.
    EXPECT_EQ(changed_outside(c, {{combat_state.address(), combat_state.address() + 21},
                                  {slot_hit_power.address(), slot_hit_power.address() + 106},
                                  {slot_killed_flash.address(), slot_killed_flash.address() + 21},
                                  {slot_knockback.address(), slot_knockback.address() + 84},
                                  bytes_of(combat_freeze),
                                  {call_log_at, call_log_end}}),
              std::vector<uint32_t>{});
}

}  // namespace
