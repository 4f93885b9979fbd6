// Walkers of movement types 1 and 3: standing, steps, turns at the target
// with random targets, wall turns, ledge falls, the last row, the animation
// pacing by parity, and set_walker. move_1_block, the map cells, randomize,
// the arithmetic and the macro routines are real; the alternate macro is a
// double.
#include <gtest/gtest.h>

#include "game/enemies/walker_setup.h"
#include "game/enemies/walkers.h"
#include "tests/game/enemy_motion_support.h"

namespace {

// Drives one walker through single ticks of the movement routine on a small hand-laid map, then
// checks its cell, screen position, direction, target and animation step. A test places the
// walker, sets its range and calls move(), which returns the routine's result in D0: 1 when an
// alternate macro started, otherwise 0. Placement comes first, and tests that need a bare map
// clear it before that. The last test calls set_walker directly, without a tick. Every test also
// limits which memory may change.
constexpr uint32_t w = 4;   // the walker's slot
// A standing walker's map_y is the floor row itself, so a wall in its way is laid one row higher,
// at floor_y - 1.
constexpr int32_t floor_y = 30;

class Walkers : public EnemyMotionTest {
  protected:
    void SetUp() override {
        EnemyMotionTest::SetUp();
        serve({check_for_alternate_macro_at});
        // Reset here so that only a zero quotient met within the test can make it true.
        zero_quotient_logged = false;
        // A floor 90 cells wide leaves no ledge near the walkers; tests about falling wipe it with
        // fill_map(0).
        lay(0, floor_y, {std::string(90, '#')});
    }
    // The fields are signed 16-bit values stored as raw words; target() casts back the same way,
    // so a negative cell would survive the round trip.
    static void set_range(int16_t left, int16_t right, int16_t target, int16_t chance) {
        write16(si(w) + walker_info::range_left, uint16_t(left));
        write16(si(w) + walker_info::range_right, uint16_t(right));
        write16(si(w) + walker_info::target, uint16_t(target));
        write16(si(w) + walker_info::turn_chance, uint16_t(chance));
    }
    static int16_t target() { return int16_t(info16(w, walker_info::target)); }
    // Parity defaults to 1, the tick on which a walking animation advances; 0 is passed where the
    // pacing itself matters.
    LibCall move(uint32_t parity = 1) { return call(move_types_1_and_3_at, {w, parity}); }
    void expect_walker_only(const LibCall& c) { expect_only(c, slot_ranges(w)); }
};

// Equal range ends mean there is nowhere to walk. Parity 0 is used on purpose: a walking step
// would hold the animation on such a tick, but a standing walker still advances it.
TEST_F(Walkers, WithoutARangeType1StandsAndType3AsksForItsAlternateMacroEveryTick) {
    place_walker(w, 20, floor_y, facing_left, 1);
    set_range(20, 20, 20, 50);
    write8(si(w) + sprite_info::macro_step, 0);
    LibCall c = move(0);
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(map_x(w), 20);
    EXPECT_EQ(info8(w, sprite_info::macro_step), 1) << "the animation advances every tick";
    EXPECT_TRUE(calls_to(check_for_alternate_macro_at).empty());
    expect_kept(c);
    expect_walker_only(c);

    write8(si(w) + sprite_info::movement_type, 3);
    // Both answers of the double must come back unchanged in D0, since that value tells the caller
    // whether an alternate macro has started.
    for (uint32_t started : {0u, 1u}) {
        SCOPED_TRACE(started);
        clear_call_log();
        set_double_result(check_for_alternate_macro_at, started);
        LibCall t = move(0);
        EXPECT_EQ(D0, started);
        ASSERT_EQ(calls_to(check_for_alternate_macro_at).size(), 1u);
        EXPECT_EQ(calls_to(check_for_alternate_macro_at)[0].args[0], w);
        EXPECT_EQ(calls_to(check_for_alternate_macro_at)[0].args[1], facing_left);
        EXPECT_EQ(map_x(w), 20);
        expect_walker_only(t);
    }
}

// The step is taken on either parity; only the animation is held back on parity 0. Facing right,
// slot_x is the map cell less 8, so cell 21 gives 13.
TEST_F(Walkers, AStepOnOpenFloorKeepsTheTargetAndIsPacedByTheParity) {
    for (uint32_t parity : {0u, 1u}) {
        SCOPED_TRACE(parity);
        place_walker(w, 20, floor_y, facing_right);
        set_range(10, 30, 30, 0);
        LibCall c = move(parity);
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(map_x(w), 21);
        EXPECT_EQ(map_y(w), floor_y);
        EXPECT_EQ(int32_t(slot_x[w]), 13);
        EXPECT_EQ(target(), 30);
        EXPECT_EQ(info8(w, sprite_info::macro_step), parity) << "parity 0 shows the image again";
        expect_kept(c);
        expect_walker_only(c);
    }
}

// One tick does three things in order: turn left, choose a target between the far end and the
// current cell, and step to 29. Facing left, slot_x is the cell less 9, hence 20.
TEST_F(Walkers, AtTheTargetTheWalkerTurnsDrawsATargetAndStepsTheSameTick) {
    // Range 10..30, heading left from 30 after the turn: D = 20.
    struct Case {
        int16_t chance;
        uint32_t seed;
    };
    for (Case k : {Case{0, 1234}, Case{100, 1234}, Case{100, 777}, Case{50, 1234}, Case{50, 4321}, Case{50, 99}}) {
        SCOPED_TRACE(testing::Message() << "chance " << k.chance << " seed " << k.seed);
        place_walker(w, 30, floor_y, facing_right);
        set_range(10, 30, 30, k.chance);
        random_seed = k.seed;
        LibCall c = move(1);
        int32_t expected = 10;
        uint32_t seed_after = k.seed;
        if (k.chance != 0) {
            seed_after = next_seed(k.seed);
            // The chance sets the divisor: 100 gives 20, so every remainder is a distance from the
            // end; 50 gives 40, so about half fall outside the range.
            int32_t q = 20 * 100 / k.chance;
            int32_t r = int32_t(draw_of(k.seed)) % q;
            // A remainder below D = 20 is added to the end, so 5 gives target 15; with chance 50 a
            // remainder of 27 is too large and the target is the end, 10.
            expected = 10 + (r < 20 ? r : 0);
        }
        EXPECT_EQ(target(), expected);
        EXPECT_EQ(uint32_t(random_seed), seed_after) << "a chance of 0 draws nothing";
        EXPECT_EQ(direction(w), facing_left);
        EXPECT_EQ(slot_action[w], 0) << "action id 2";
        EXPECT_EQ(map_x(w), 29) << "the step follows the turn";
        EXPECT_EQ(int32_t(slot_x[w]), 20);
        EXPECT_EQ(info8(w, sprite_info::macro_step), 1);
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        expect_walker_only(c);
    }
}

// Both outcomes have to turn up among the seeds tried, or the final check fails; otherwise the
// test could pass having seen only one branch.
TEST_F(Walkers, ChanceFiftyGivesTargetsShortOfTheEndOnlyForLowRemainders) {
    // Seeds chosen so that the draw modulo 40 lies on both sides of 20.
    bool short_seen = false, end_seen = false;
    for (uint32_t seed = 1; seed < 200 && !(short_seen && end_seen); seed++) {
        place_walker(w, 30, floor_y, facing_right);
        set_range(10, 30, 30, 50);
        random_seed = seed;
        move(1);
        int32_t r = int32_t(draw_of(seed)) % 40;
        EXPECT_EQ(target(), r < 20 ? 10 + r : 10) << seed;
        (r < 20 ? short_seen : end_seen) = true;
    }
    EXPECT_TRUE(short_seen && end_seen);
}

// The walker starts on its target at the right end but faces left, so the turn points it at the
// end it already stands on. The distance is 0: nothing is drawn, no step follows, and the tick
// returns before type 3 asks for its alternate macro.
TEST_F(Walkers, TurningOntoItsOwnRangeEndTheWalkerStaysAndType3RollsWithTheOldDirection) {
    place_walker(w, 30, floor_y, facing_left, 3);
    set_range(10, 30, 30, 100);
    LibCall c = move(1);
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(direction(w), facing_right);
    EXPECT_EQ(int32_t(slot_x[w]), 22);
    EXPECT_EQ(slot_action[w], 1);
    EXPECT_EQ(target(), 30);
    EXPECT_EQ(map_x(w), 30) << "no step";
    EXPECT_EQ(info8(w, sprite_info::macro_step), 0) << "the new animation at the same index";
    EXPECT_EQ(uint32_t(random_seed), 1234u);
    EXPECT_TRUE(calls_to(check_for_alternate_macro_at).empty()) << "standing on the new target returns first";
    expect_walker_only(c);

    // The next tick turns it left and draws towards 10; type 3 is asked with
    // the direction before the turn, and a start ends the tick.
    clear_call_log();
    // With chance 100 the new target is 10 to 29, never the walker's own cell 30, so this tick
    // gets as far as the alternate macro. A result of 1 must then stop it before the step.
    set_double_result(check_for_alternate_macro_at, 1);
    LibCall t = move(1);
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(direction(w), facing_left);
    ASSERT_EQ(calls_to(check_for_alternate_macro_at).size(), 1u);
    EXPECT_EQ(calls_to(check_for_alternate_macro_at)[0].args[1], facing_right);
    EXPECT_EQ(map_x(w), 30) << "an alternate start takes no step";
    expect_walker_only(t);
}

// A blocked step spends the tick on the turn: the cell stays 20, the animation step is 0 even on
// parity 1, and the target remains 28, now behind the walker. The second move shows it walking off
// to 19.
TEST_F(Walkers, AWallTurnsTheWalkerAboutAndKeepsItsTarget) {
    place_walker(w, 20, floor_y, facing_right);
    set_range(10, 30, 28, 0);
    lay(21, floor_y - 1, {"="});
    LibCall c = move(1);
    EXPECT_EQ(map_x(w), 20);
    EXPECT_EQ(direction(w), facing_left);
    EXPECT_EQ(int32_t(slot_x[w]), 11);
    EXPECT_EQ(slot_action[w], 0);
    EXPECT_EQ(target(), 28);
    EXPECT_EQ(info8(w, sprite_info::macro_step), 0);
    expect_walker_only(c);
    // It walks away from its target until a wall turns it again.
    move(1);
    EXPECT_EQ(map_x(w), 19);
}

// The upper floor covers cells 10 to 13 and the lower one 14 to 17, five rows down. A single call
// steps to 14 and falls the whole way; slot_y follows as the row less 14.
TEST_F(Walkers, OverALedgeTheWalkerFallsCellByCellToTheFirstFlaggedCell) {
    fill_map(0);
    lay(10, floor_y, {"####"});
    lay(14, floor_y + 5, {"####"});
    place_walker(w, 13, floor_y, facing_right);
    set_range(10, 30, 30, 0);
    LibCall c = move(1);
    EXPECT_EQ(map_x(w), 14);
    EXPECT_EQ(map_y(w), floor_y + 5);
    EXPECT_EQ(int32_t(slot_y[w]), floor_y + 5 - 14);
    EXPECT_EQ(int32_t(slot_x[w]), 6);
    expect_walker_only(c);
}

// With the map empty nothing holds the walker up, and below the last row there is nowhere to fall.
// The sideways step must be undone in both map_x and slot_x, or the two would disagree.
TEST_F(Walkers, AStepPastTheLastRowIsTakenBack) {
    fill_map(0);
    const int32_t last = int32_t(test_map_rows) - 1;
    for (uint32_t dir : {facing_right, facing_left}) {
        SCOPED_TRACE(dir);
        place_walker(w, 40, last, dir);
        // The target lies ahead in either direction, so no turn at the target can hide the undone
        // step.
        set_range(10, 70, dir == facing_right ? 70 : 10, 0);
        LibCall c = move(1);
        EXPECT_EQ(map_y(w), last);
        EXPECT_EQ(int32_t(slot_y[w]), last - 14);
        EXPECT_EQ(map_x(w), 40) << "the sideways step undone";
        EXPECT_EQ(int32_t(slot_x[w]), 40 - (dir == facing_right ? 8 : 9));
        expect_walker_only(c);
    }
}

// A chance above D * 100 makes the divisor 0, which cannot be used for a remainder. The range end
// is taken instead, and the turn and step to 29 go on as usual.
TEST_F(Walkers, AZeroQuotientMakesTheRangeEndTheTarget) {
    place_walker(w, 30, floor_y, facing_right);
    set_range(25, 30, 30, 1000);   // D = 5: 500 / 1000 = 0
    LibCall c = move(1);
    EXPECT_EQ(target(), 25);
    EXPECT_TRUE(zero_quotient_logged);
    EXPECT_EQ(map_x(w), 29);
    expect_walker_only(c);
}

// A cell to the left needs facing left; the walker's own cell counts as lying to the right. A turn
// moves slot_x between 11 and 12 and leaves the animation step at 0, while no turn leaves it at 1.
TEST_F(Walkers, SetWalkerTurnsTowardsTheCellAndMakesItTheTarget) {
    struct Case {
        uint32_t dir;
        int32_t x;
        uint32_t dir_after;
        int32_t slot_x_after;
        uint8_t action_after;
        uint8_t macro_step_after;
    };
    const Case cases[] = {
        {facing_right, 20, facing_right, 12, 1, 1},   // the walker's own cell: no turn facing right
        {facing_left, 20, facing_right, 12, 1, 0},    // ... but a turn facing left
        {facing_right, 5, facing_left, 11, 0, 0},
        {facing_left, 5, facing_left, 11, 0, 1},      // no turn, only the target
        {facing_left, 70, facing_right, 12, 1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << k.dir << " x " << k.x);
        place_walker(w, 20, floor_y, k.dir);
        // The old target 25 appears in none of the cases, so finding k.x afterwards proves it was
        // written. Cells 5 and 70 lie outside the range 10..30 and are stored without clamping.
        set_range(10, 30, 25, 0);
        LibCall c = call(set_walker_at, {w, uint32_t(k.x)});
        EXPECT_EQ(direction(w), k.dir_after);
        EXPECT_EQ(int32_t(slot_x[w]), k.slot_x_after);
        EXPECT_EQ(slot_action[w], k.action_after);
        EXPECT_EQ(info8(w, sprite_info::macro_step), k.macro_step_after);
        EXPECT_EQ(target(), k.x);
        EXPECT_EQ(map_x(w), 20);
        expect_kept(c);
        // Narrower than the check used for ticks: only the first four info bytes, the animation
        // step, the target word, slot_x and the action may change, so a step or a fall here would
        // fail.
        expect_only(c, {{si(w), si(w) + 1 + 3}, {si(w) + sprite_info::macro_step, si(w) + sprite_info::macro_step + 1},
                        {si(w) + walker_info::target, si(w) + walker_info::target + 2}, entry_of(slot_x, w),
                        entry_of(slot_action, w)});
    }
}

}  // namespace
