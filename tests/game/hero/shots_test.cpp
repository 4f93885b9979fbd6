// The walk along the launch row and the hero's four launchers over small
// maps: walls, slopes of both kinds against each facing, the launch points
// for every facing, crouch, jump and hero_sprite_info_17, the three shots in
// order, misses at a wall, the bomb against a wall and a second bomb.
#include <gtest/gtest.h>

#include "game/enemies/sprite_records.h"
#include "game/hero/shots.h"
#include "tests/game/hero_weapon_support.h"

namespace {

constexpr int32_t view_x = 12, view_y = 7;   // pf_x, pf_y
// The slot itself holds view units, so SetUp takes off view_x and view_y: 30 - 12 = 18 and 20 - 7
// = 13. The expected launch points are in map units, those of a miss in view units.
constexpr int32_t hero_hx = 30, hero_hy = 20; // slot position in map units
constexpr uint32_t wall = 57, slide_left = 37, slide_right = 86, ladder = 48;

// Runs the launchers with the projectile and miss routines replaced by doubles that only log their
// arguments, 11 and 2 of them. The tests therefore check what a launcher asks for, not what
// becomes of the shot.
class Shots : public HeroWeaponTest {
  protected:
    void SetUp() override {
        HeroWeaponTest::SetUp();
        install_doubles({{init_projectile_at, logging_only<11>}, {init_miss_at, logging_only<2>}});
        pf_x = view_x;
        pf_y = view_y;
        slot_x[0] = uint32_t(hero_hx - view_x);
        slot_y[0] = uint32_t(hero_hy - view_y);
        place(facing_right, false, false, false);
    }
    static void place(uint32_t facing, bool crouching, bool jumping, bool info17) {
        hero_facing = facing;
        hero_crouching = crouching ? 1 : 0;
        hero_jumping = jumping ? 1 : 0;
        hero_sprite_info_17 = info17 ? 1 : 0;
    }
    LibCall walk(int32_t x, int32_t y, int32_t count) {
        return call(check_map_row_at, {uint32_t(x), uint32_t(y), uint32_t(count)});
    }
    // The launch row is 8 below the slot position: 28 standing, 30 crouching and 24 jumping. With
    // both flags set, crouching wins and the row is 30.
    static int32_t row_of(bool crouching, bool jumping) {
        return hero_hy + 8 + (crouching ? 2 : jumping ? -4 : 0);
    }
};

// ---- check_map_row ------------------------------------------------------------

struct WalkCase {
    const char* what;
    int32_t count;
    uint32_t facing;
    int32_t cell_at;   // the blocking candidate's distance from x (-1: none)
    uint32_t cell;
    int32_t result;    // relative to x
};

TEST_F(Shots, CheckMapRowStopsAtWallsAndAtSlopesAgainstTheFacing) {
    // A free walk ends on its last cell, x + count - 1 to the right and x + count + 1 to the left.
    // The second form also gives the x + 1 of a count of 0. A blocked walk returns the cell before
    // the obstacle, so a wall in the first cell gives a place behind the start.
    const WalkCase cases[] = {
        {"a free row to the right", 11, facing_right, -1, 0, 10},
        {"a free row to the left", -11, facing_left, -1, 0, -10},
        {"six cells", 6, facing_right, -1, 0, 5},
        {"a wall in the first cell", 11, facing_right, 0, wall, -1},
        {"a wall in the first cell to the left", -11, facing_left, 0, wall, 1},
        {"a wall in the fifth cell", 11, facing_right, 4, wall, 3},
        {"a wall just past the walk", 11, facing_right, 11, wall, 10},
        {"slide-left in front of a right-facing hero", 11, facing_right, 3, slide_left, 2},
        {"slide-left in front of a left-facing hero", -11, facing_left, -3, slide_left, -10},
        {"slide-right in front of a left-facing hero", -11, facing_left, -3, slide_right, -2},
        {"slide-right in front of a right-facing hero", 11, facing_right, 3, slide_right, 10},
        {"the hero's facing counts, not the walk's way", -11, facing_right, -3, slide_left, -2},
        {"a ladder is free", 11, facing_right, 2, ladder, 10},
        {"a count of 0 looks at nothing", 0, facing_right, 0, wall, 1},
    };
    for (const WalkCase& k : cases) {
        SCOPED_TRACE(k.what);
        fill_map(0);
        const int32_t x = 40, y = 25;
        // -1 together with cell 0 means that nothing is placed. Negative distances are otherwise
        // real ones, used for the walks to the left.
        if (k.cell_at != -1 || k.cell != 0) set_cell(x + k.cell_at, y, uint8_t(k.cell));
        hero_facing = k.facing;
        LibCall c = walk(x, y, k.count);
        EXPECT_EQ(int32_t(D0), x + k.result);
        expect_kept(c);
        expect_only(c, {});
    }
}

// ---- the launch points ----------------------------------------------------------

struct Launcher {
    const char* name;
    uint32_t entry;
    // True where hero_sprite_info_17 moves the start of the walk 4 cells forward, in the direction
    // of the facing.
    bool thrust_shifts;
    std::vector<ShotMotion> motions;
};

// The motions are written for a shot to the right; the tests negate dx for the left. Their order
// counts, because the logged calls are compared as a sequence.
const std::vector<Launcher>& launchers() {
    static const std::vector<Launcher> all = {
        {"straight_shot", straight_shot_at, false, {{32, 0, 0}}},
        {"lob_shot", lob_shot_at, true, {{20, -10, 2}}},
        {"triple_shot", triple_shot_at, true, {{28, 4, 0}, {32, 0, 0}, {28, -4, 0}}},
    };
    return all;
}

TEST_F(Shots, EachShotStartsAtItsLaunchPointForFacingCrouchJumpAndThrust) {
    for (const Launcher& l : launchers())
        for (uint32_t facing : {facing_right, facing_left, uint32_t(0)})
            for (int flags = 0; flags < 8; flags++) {
                // The three bits of flags run through every combination, including crouching and
                // jumping at once.
                const bool crouching = flags & 1, jumping = flags & 2, info17 = flags & 4;
                SCOPED_TRACE(testing::Message() << l.name << " facing " << facing << " crouching " << crouching
                                                << " jumping " << jumping << " info17 " << info17);
                // Empties the log, so that calls of the case before are not compared again.
                guest_write32(shot_log_at, 0);
                place(facing, crouching, jumping, info17);
                // Any facing other than facing_right is treated as left, which is what the facing
                // value 0 in the loop checks.
                const bool right = facing == facing_right;
                const int32_t adjust = l.thrust_shifts && info17 ? 4 : 0;
                const int32_t s = right ? hero_hx + 4 + adjust : hero_hx + 13 - adjust;
                const int32_t row = row_of(crouching, jumping);
                // A wall just past the eleven cells changes nothing.
                fill_map(0);
                // The walk covers s to s + 10, or s - 10 to the left, so this wall is the first
                // cell it must not look at.
                set_cell(right ? s + 11 : s - 11, row, uint8_t(wall));
                LibCall c = call(l.entry, {9, 3});
                // The projectile's x is 3 less than the walk's last cell in both directions: s +
                // 10 - 3 and s - 10 - 3. Its y is 2 above the launch row. The launcher's own
                // arguments, 9 and 3, have to arrive as the first and the last.
                std::vector<WeaponCall> expected;
                for (const ShotMotion& m : l.motions)
                    expected.push_back(weapon_call(init_projectile_at, {9, right ? s + 7 : s - 13, row - 2,
                                                                   right ? m.dx : -m.dx, m.dy, m.gravity, 1, 0, 0, 0,
                                                                   3}));
                EXPECT_EQ(weapon_calls(), expected);
                expect_kept(c);
                expect_only(c, log_writes());
            }
}

TEST_F(Shots, TheStraightShotFacingRightStartsElevenCellsAheadAndFacingLeftAtTheSlotPosition) {
    call(straight_shot_at, {0, 1});
    EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{
                                  weapon_call(init_projectile_at, {0, hero_hx + 11, hero_hy + 6, 32, 0, 0, 1, 0, 0, 0, 1})}));
    guest_write32(shot_log_at, 0);
    // The last flag is set on purpose: the straight shot ignores it, so x stays at hero_hx instead
    // of moving 4 cells.
    place(facing_left, false, false, true);
    call(straight_shot_at, {0, 1});
    EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{
                                  weapon_call(init_projectile_at, {0, hero_hx, hero_hy + 6, -32, 0, 0, 1, 0, 0, 0, 1})}));
}

TEST_F(Shots, ABlockedRowTurnsEachShotIntoAMissAtTheLastFreeCell) {
    for (const Launcher& l : launchers())
        for (uint32_t facing : {facing_right, facing_left})
            for (int32_t blocked_at : {0, 5, 10}) {
                SCOPED_TRACE(testing::Message() << l.name << " facing " << facing << " wall at " << blocked_at);
                guest_write32(shot_log_at, 0);
                place(facing, false, true, true);
                const bool right = facing == facing_right;
                const int32_t adjust = l.thrust_shifts ? 4 : 0;
                const int32_t s = right ? hero_hx + 4 + adjust : hero_hx + 13 - adjust;
                const int32_t row = row_of(false, true);
                fill_map(0);
                set_cell(right ? s + blocked_at : s - blocked_at, row, uint8_t(wall));
                LibCall c = call(l.entry, {5, 1});
                // For a straight shot to the right with the wall at 5, s is 34 and the last free
                // cell is 38. The miss is then logged at 38 - 12 = 26 and 24 - 7 = 17. The triple
                // shot too gives a single miss and no projectile.
                const int32_t last_free = right ? s + blocked_at - 1 : s - blocked_at + 1;
                EXPECT_EQ(weapon_calls(),
                          (std::vector<WeaponCall>{weapon_call(init_miss_at, {last_free - view_x, row - view_y})}));
                expect_kept(c);
                expect_only(c, log_writes());
            }
}

// ---- the bomb ---------------------------------------------------------------------

TEST_F(Shots, TheBombIsThrownFromTheLastFreeCellOfSixEvenAgainstAWall) {
    struct BombCase {
        uint32_t facing;
        bool info17, crouching;
        int32_t wall_at;   // distance of a wall from the walk's start, -1: none
    };
    const BombCase cases[] = {
        {facing_right, false, false, -1}, {facing_left, false, false, -1}, {facing_right, true, false, -1},
        {facing_left, true, true, -1},    {facing_right, false, false, 0}, {facing_left, false, false, 0},
        {facing_right, true, false, 3},   {facing_left, false, true, 2},
    };
    for (const BombCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << k.facing << " info17 " << k.info17 << " wall " << k.wall_at);
        guest_write32(shot_log_at, 0);
        place(k.facing, k.crouching, false, k.info17);
        bomb_state = 0;
        bomb_hit = 1;
        const bool right = k.facing == facing_right;
        const int32_t adjust = k.info17 ? 4 : 0;
        // To the left the bomb's walk starts at 14, one cell further right than the 13 of the
        // shots.
        const int32_t s = right ? hero_hx + 4 + adjust : hero_hx + 14 - adjust;
        const int32_t row = row_of(k.crouching, false);
        fill_map(0);
        if (k.wall_at >= 0) set_cell(right ? s + k.wall_at : s - k.wall_at, row, uint8_t(wall));
        // Six cells are walked, so a free row ends 5 from the start. With a wall at 0 the bomb
        // starts behind the walk's start: facing right, s is 34 and r is 33.
        const int32_t r = k.wall_at < 0 ? (right ? s + 5 : s - 5) : (right ? s + k.wall_at - 1 : s - k.wall_at + 1);
        LibCall c = call(lob_bomb_at, {});
        EXPECT_EQ(weapon_calls(), (std::vector<WeaponCall>{weapon_call(
                                      init_projectile_at, {25, right ? r : r - 2, row - 2, right ? 20 : -20, -10, 2, 1,
                                                           0, 0, 0, 1})}));
        // A throw marks the bomb as under way and clears the hit left over from the previous one,
        // which is why bomb_hit starts at 1.
        EXPECT_EQ(bomb_state, 1);
        EXPECT_EQ(bomb_hit, 0);
        expect_kept(c);
        expect_only(c, {{shot_log_at, shot_log_end}, bytes_of(bomb_state), bytes_of(bomb_hit)});
    }
}

TEST_F(Shots, ASecondBombIsNotThrownWhileTheFirstIsUnderWay) {
    // Any write would fail this test, so the refused throw must also leave bomb_hit at 1, as it
    // belongs to the bomb still under way.
    bomb_state = 2;
    bomb_hit = 1;
    LibCall c = call(lob_bomb_at, {});
    EXPECT_TRUE(weapon_calls().empty());
    expect_kept(c);
    expect_only(c, {});
}

}  // namespace
