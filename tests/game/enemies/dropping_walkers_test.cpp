// Movement type 4: straight walks that walls stop, falls of up to three cells
// per tick, turns by the direction pattern at landings, the last row, the
// restart or removal at cell 74, and the animation pacing. move_1_block and
// the map cells are real; reinit_sprite is a double.
#include <gtest/gtest.h>

#include "game/enemies/dropping_walkers.h"
#include "tests/game/enemy_motion_support.h"

namespace {

constexpr uint32_t w = 7;
constexpr int32_t floor_y = 30;

// Each test lays map cells, places the walker in slot 7, runs ticks and compares the slot's tables
// with hand-worked values. Because reinit_sprite is a double, a restart shows up in the call log
// and the walker stays where the move left it.
class DroppingWalkers : public EnemyMotionTest {
  protected:
    void SetUp() override {
        EnemyMotionTest::SetUp();
        serve({reinit_sprite_at});
    }
    // Set up as init_type_4 leaves a walker: the pattern, mask 2, facing by bit 0.
    static void place_dropper(int32_t x, int32_t y, uint16_t pattern, uint8_t delay = 1) {
        // Bit 0 gives the facing at the start, and the mask of 2 makes the first landing read bit
        // 1. Pattern 0x0005 therefore starts to the left, and its first landing turns the walker
        // right.
        place_walker(w, x, y, (pattern & 1) ? facing_left : facing_right, 4);
        write16(si(w) + dropper_info::pattern, pattern);
        write16(si(w) + dropper_info::mask, 2);
        write8(si(w) + sprite_info::frame_delay, delay);
    }
    LibCall tick(uint32_t parity = 1) { return call(move_type_4_at, {w, parity}); }
    // Lists what a tick may write: the slot's own ranges and its slot_alive entry. A change
    // anywhere else, such as in the map or in another slot, fails the test.
    void expect_walker_only(const LibCall& c) { expect_only(c, plus(slot_ranges(w), {entry_of(slot_alive, w)})); }
};

TEST_F(DroppingWalkers, AWallStopsTheWalkerWithoutTurningIt) {
    lay(0, floor_y, {std::string(60, '#')});
    lay(21, floor_y, {"="});
    place_dropper(20, floor_y, 0x0000);
    // Three ticks show that being blocked is a steady state: no count builds up that would turn
    // the walker later.
    for (int t = 0; t < 3; t++) {
        SCOPED_TRACE(t);
        LibCall c = tick(1);
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(map_x(w), 20);
        EXPECT_EQ(direction(w), facing_right);
        // With delay 1 and parity 1 an unblocked step leaves 1 here, so the 0 comes from the wall
        // and not from the pacing.
        EXPECT_EQ(info8(w, sprite_info::macro_step), 0) << "blocked: the image again";
        expect_walker_only(c);
    }
}

TEST_F(DroppingWalkers, OffALedgeItDropsOneCellThenUpToThreeATickUntilItLandsAndTurnsByThePattern) {
    lay(10, floor_y, {"###########"});   // columns 10 to 20
    lay(0, floor_y + 6, {std::string(60, '#')});
    place_dropper(20, floor_y, 0x0005, 2);   // facing left: walk it right by hand
    // Pattern 0x0005 placed the walker facing left, but the ledge is on its right at column 21.
    // slot_x has to change along with the direction: facing right it is 20 - 8 = 12, facing left
    // it would be 11.
    write32(si(w) + sprite_info::direction, facing_right);
    slot_x[w] = 12;
    // A macro index other than 0 makes two things visible: ticks in the air leave it alone, and
    // the landing clears it.
    slot_macro_index[w] = 2;

    LibCall c = tick(1);   // the step over the edge lowers it by one
    EXPECT_EQ(map_x(w), 21);
    EXPECT_EQ(map_y(w), floor_y + 1);
    EXPECT_EQ(info8(w, sprite_info::macro_step), 1) << "delay 2 walking: advance";
    expect_walker_only(c);

    c = tick(1);   // three cells, still in the air
    EXPECT_EQ(map_y(w), floor_y + 4);
    EXPECT_EQ(int32_t(slot_y[w]), floor_y + 4 - 14);
    EXPECT_EQ(map_x(w), 21);
    EXPECT_EQ(info8(w, sprite_info::macro_step), 0) << "a tick in the air does not advance";
    EXPECT_EQ(info16(w, dropper_info::mask), 2u);
    EXPECT_EQ(uint32_t(slot_macro_index[w]), 2u);
    expect_walker_only(c);

    c = tick(1);   // two more cells and a landing: bit 1 of 0x0005 is clear, facing right
    EXPECT_EQ(map_y(w), floor_y + 6);
    EXPECT_EQ(direction(w), facing_right);
    EXPECT_EQ(int32_t(slot_x[w]), 21 - 8);
    EXPECT_EQ(slot_action[w], 1);
    EXPECT_EQ(uint32_t(slot_macro_index[w]), 0u) << "the landing restarts the macro";
    // Each landing uses up one pattern bit and shifts the mask to the next. The landing after this
    // one would read bit 2, which is set in 0x0005, and turn the walker left.
    EXPECT_EQ(info16(w, dropper_info::mask), 4u);
    EXPECT_EQ(info8(w, sprite_info::macro_step), 1) << "landed, delay 2";
    EXPECT_EQ(D0, 0u);
    expect_walker_only(c);
}

// 0x0005 is binary 0101. Bit 0 gave the first facing, and bits 1, 2 and 3 are 0, 1 and 0, hence
// right, left, right.
TEST_F(DroppingWalkers, Pattern5LeavesTheLandingsRightLeftRight) {
    const uint32_t expected[] = {facing_right, facing_left, facing_right};
    const uint16_t masks[] = {4, 8, 16};
    place_dropper(30, 5, 0x0005);
    EXPECT_EQ(direction(w), facing_left);
    // The loop puts back the place and the macro index but leaves mask, direction and slot_x as
    // the last landing left them, since the mask carried over is what selects the next bit.
    for (int landing = 0; landing < 3; landing++) {
        SCOPED_TRACE(landing);
        fill_map(0);
        // The floor is two rows below the start at row 5, within the three cells of one tick, so
        // each pass of the loop is one fall and one landing.
        lay(25, 7, {"###########"});
        write32(pos(w) + sprite_position::map_y, 5);
        write32(pos(w) + sprite_position::map_x, 30);
        slot_y[w] = 5 - 14;
        slot_macro_index[w] = 1;
        LibCall c = tick(1);
        EXPECT_EQ(map_y(w), 7);
        EXPECT_EQ(direction(w), expected[landing]);
        // A turn in place moves the drawing column by one: from 21 facing left to 22 facing right
        // and back, while map x stays 30.
        EXPECT_EQ(int32_t(slot_x[w]), 30 - (expected[landing] == facing_right ? 8 : 9));
        EXPECT_EQ(slot_action[w], expected[landing] == facing_right ? 1 : 0);
        EXPECT_EQ(uint32_t(slot_macro_index[w]), 0u);
        EXPECT_EQ(info16(w, dropper_info::mask), masks[landing]);
        EXPECT_EQ(info8(w, sprite_info::macro_step), 0) << "delay 1: a landing tick repeats its image";
        expect_walker_only(c);
    }
}

TEST_F(DroppingWalkers, AFallStopsAtTheLastRowWithoutLanding) {
    const int32_t last = int32_t(test_map_rows) - 1;
    // Two rows above the last one, so the map's end cuts the fall after two of its three possible
    // cells.
    place_dropper(30, last - 2, 0x0000);
    LibCall c = tick(1);
    EXPECT_EQ(map_y(w), last);
    EXPECT_EQ(direction(w), facing_right);
    // The mask is still 2: stopping at the map's end uses up no pattern bit and does not turn the
    // walker.
    EXPECT_EQ(info16(w, dropper_info::mask), 2u);
    expect_walker_only(c);
    c = tick(1);   // on the last row its cell stays free: the fall ends at once
    EXPECT_EQ(map_y(w), last);
    EXPECT_EQ(map_x(w), 30);
    expect_walker_only(c);
}

TEST_F(DroppingWalkers, AStepPastTheLastRowIsTakenBack) {
    const int32_t last = int32_t(test_map_rows) - 1;
    for (uint32_t dir : {facing_right, facing_left}) {
        SCOPED_TRACE(dir);
        fill_map(0);
        // A single floor cell on the last row: the walker stands, and either neighbour is empty.
        // The step aside would lower it to a row outside the map, so both the column and the row
        // must return, in the map position and in the slot tables alike.
        lay(30, last, {"#"});
        place_dropper(30, last, dir == facing_left ? 1 : 0);
        LibCall c = tick(1);
        EXPECT_EQ(map_y(w), last);
        EXPECT_EQ(int32_t(slot_y[w]), last - 14);
        EXPECT_EQ(map_x(w), 30);
        EXPECT_EQ(int32_t(slot_x[w]), 30 - (dir == facing_right ? 8 : 9));
        expect_walker_only(c);
    }
}

TEST_F(DroppingWalkers, AtCell74TheLivesDecideBetweenRestartAndRemoval) {
    struct Case {
        uint8_t lives;
        uint8_t lives_after;
        bool restarted;
        uint32_t alive_after;
    };
    // A count of 0 restarts the walker and stays 0, so it does not mean that no lives are left. A
    // count of 1 is the last life and removes the walker, and 2 drops to 1 and restarts it.
    for (Case k : {Case{0, 0, true, 1}, Case{1, 0, false, 0}, Case{2, 1, true, 1}}) {
        SCOPED_TRACE(int(k.lives));
        // The log would otherwise still hold the restart of an earlier case, and the count of
        // calls below would be wrong.
        clear_call_log();
        lay(0, floor_y, {std::string(60, '#')});
        lay(21, floor_y, {"X"});
        place_dropper(20, floor_y, 0x0000);
        write8(si(w) + sprite_info::lives_left, k.lives);
        LibCall c = tick(1);
        // A result of 1 tells the caller that the walker met cell 74. The plain steps, falls and
        // blocked ticks checked in the other tests return 0.
        EXPECT_EQ(D0, 1u);
        EXPECT_EQ(map_x(w), 21);
        EXPECT_EQ(info8(w, sprite_info::lives_left), k.lives_after);
        EXPECT_EQ(uint32_t(slot_alive[w]), k.alive_after);
        auto restarts = calls_to(reinit_sprite_at);
        ASSERT_EQ(restarts.size(), k.restarted ? 1u : 0u);
        if (k.restarted) {
            EXPECT_EQ(restarts[0].args[0], w);
        }
        expect_walker_only(c);
    }
}

TEST_F(DroppingWalkers, TheAnimationFollowsParityForDelay1AndAdvancesForLongerDelays) {
    struct Case {
        uint8_t delay;
        uint32_t parity;
        uint8_t macro_step_after;
    };
    // At delay 1 macro_step takes the parity, so the image changes on the ticks with parity 1.
    // Delay 3 advances even at parity 0.
    for (Case k : {Case{1, 0, 0}, Case{1, 1, 1}, Case{0, 1, 1}, Case{3, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << "delay " << int(k.delay) << " parity " << k.parity);
        lay(0, floor_y, {std::string(60, '#')});
        place_dropper(20, floor_y, 0x0000, k.delay);
        LibCall c = tick(k.parity);
        EXPECT_EQ(map_x(w), 21);
        EXPECT_EQ(info8(w, sprite_info::macro_step), k.macro_step_after);
        EXPECT_EQ(D0, 0u);
        expect_walker_only(c);
    }
}

}  // namespace
