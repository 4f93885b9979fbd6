// Sleepers: the timer, box and box-then-timer modes, the two parameter sets,
// the wake latch, no_combat, and the wake roll with its chances. randomize
// and the arithmetic are real; check_combat_box is a double that answers as
// the combat subsystem's box test does.
#include <gtest/gtest.h>

#include "game/enemies/sleepers.h"
#include "tests/game/enemy_motion_support.h"

namespace {

// Runs the routine at check_sleepers_at frame by frame on one enemy slot and checks the state it
// leaves in memory. SetUp puts the slot to sleep with the hero outside the box; a test then edits
// the definition, the timer, the latch or the hero's position and calls frame(). Timer, latch,
// box_seen and random_seed carry over between frames, so the order of frames within a test
// matters. Several tests also bound the writes with expect_sleeper_only, so a stray write fails
// even when the slot ends up right.
constexpr uint32_t s = 6;

class Sleepers : public EnemyMotionTest {
  protected:
    void SetUp() override {
        EnemyMotionTest::SetUp();
        install_doubles({{check_combat_box_at, combat_box_double}});
        // Cleared so that a true value at the end of a test proves that the test's own frame set
        // it.
        wake_chance_logged = false;
        pf_x = 0;
        pf_y = 0;
        no_combat = 0;
        // Asleep 1 and alive 0 is the starting state; a wake has to flip both bytes, which is what
        // awake() tests.
        slot_asleep[s] = 1;
        slot_alive[s] = 0;
        // Set 1: an absolute box (mode 0) at x 100..110, y 10..20.
        set_params(sprite_definition::sleep_mode_1, sprite_definition::mirror_mode_1, sprite_definition::wake_box_1,
                   sprite_definition::wake_chance_1, sprite_definition::wake_reload_1, 0, 0, {100, 10, 110, 20}, 10, 7);
        // Set 2: a box elsewhere, x 200..210.
        set_params(sprite_definition::sleep_mode_2, sprite_definition::mirror_mode_2, sprite_definition::wake_box_2,
                   sprite_definition::wake_chance_2, sprite_definition::wake_reload_2, 1, 0, {200, 10, 210, 20}, 10, 9);
        hero_out();
    }
    // The offsets count from def(s), so one helper fills either set. The box is four words: left,
    // top, right, bottom. The reload is a 16-bit value, while mode, mirror and chance are single
    // bytes.
    static void set_params(uint32_t mode_at, uint32_t mirror_at, uint32_t box_at, uint32_t chance_at,
                           uint32_t reload_at, uint8_t mode, uint8_t mirror, std::vector<uint16_t> box,
                           uint8_t chance, uint16_t reload) {
        write8(def(s) + mode_at, mode);
        write8(def(s) + mirror_at, mirror);
        put_words(def(s) + box_at, box);
        write8(def(s) + chance_at, chance);
        write16(def(s) + reload_at, reload);
    }
    // Touches set 1 only; a test of set 2 must write its own fields.
    static void set_mode(uint8_t mode, uint8_t chance) {
        write8(def(s) + sprite_definition::sleep_mode_1, mode);
        write8(def(s) + sprite_definition::wake_chance_1, chance);
    }
    // The hero's point at (105, 15), inside set 1's box, or at (9, 14).
    static void hero_in(int32_t x = 105) {
        // The hero's point lies 9 right of slot_x and 14 below slot_y: x = 105 stores 96, and
        // slot_y 1 gives 15.
        slot_x[0] = x - 9;
        slot_y[0] = 1;
    }
    static void hero_out() {
        // At (9, 14) the y still lies within 10..20, so x alone keeps the hero out of both boxes.
        slot_x[0] = 0;
        slot_y[0] = 0;
    }
    static uint16_t timer() { return info16(s, sprite_info::wake_timer); }
    static void set_timer(uint16_t t) { write16(si(s) + sprite_info::wake_timer, t); }
    static bool awake() { return slot_asleep[s] == 0 && slot_alive[s] == 1; }
    LibCall frame() { return call(check_sleepers_at, {}); }
    // The permitted writes are the slot's info record, its asleep and alive entries, the seed, and
    // the call log that the box double fills. Definitions and hero state are left out, so changing
    // them fails.
    void expect_sleeper_only(const LibCall& c) {
        expect_only(c, {{si(s), si(s) + sprite_info::size},
                        entry_of(slot_asleep, s),
                        entry_of(slot_alive, s),
                        bytes_of(random_seed),
                        {call_log_at, call_log_end}});
    }
    // A seed whose next draw modulo q is (or is not) below 10.
    static uint32_t seed_for(uint32_t q, bool wakes) {
        // The search has no upper bound. With wakes false, q must be above 10, because every
        // remainder of a smaller q is below 10 and no seed would ever match.
        for (uint32_t seed = 1;; seed++)
            if ((draw_of(seed) % q < 10) == wakes) return seed;
    }
};

// The timer goes 3, 2, 1, 0 and the roll comes in the frame that reaches 0. The expected seed
// relies on the base fixture starting random_seed at 1234.
TEST_F(Sleepers, ATimerSleeperWithCertainChanceWakesInTheThirdFrame) {
    set_timer(3);
    for (int f = 1; f <= 3; f++) {
        SCOPED_TRACE(f);
        LibCall c = frame();
        EXPECT_EQ(awake(), f == 3);
        expect_kept(c);
        expect_sleeper_only(c);
    }
    EXPECT_EQ(timer(), 0u) << "a wake does not reload the timer";
    EXPECT_EQ(uint32_t(random_seed), next_seed(1234)) << "one roll";
    EXPECT_TRUE(calls_to(check_combat_box_at).empty());
}

// With the timer at 1 the first frame reaches 0, fails and reloads 7; the next two leave 6 and 5.
// A timer already at 0 is decremented before it is tested, so it wraps to 65535 and needs 65536
// frames to come round.
TEST_F(Sleepers, ATimerSleeperWithChance0ReloadsForEverAndATimerAt0WaitsTheFullCount) {
    set_mode(0, 0);
    set_timer(1);
    for (int f = 0; f < 3; f++) {
        frame();
        EXPECT_FALSE(awake());
        EXPECT_EQ(timer(), f == 0 ? 7u : uint32_t(7 - f));
    }
    EXPECT_EQ(uint32_t(random_seed), 1234u) << "chance 0 never rolls";
    set_timer(0);
    frame();
    EXPECT_EQ(timer(), 65535u);
    EXPECT_FALSE(awake());
}

TEST_F(Sleepers, ChanceOneWakesWhenTheDrawModulo100IsBelow10) {
    set_mode(0, 1);
    for (bool wakes : {true, false}) {
        SCOPED_TRACE(wakes);
        // The first pass wakes the slot, so both bytes must be put back or the second pass would
        // have no sleeper to roll for.
        slot_asleep[s] = 1;
        slot_alive[s] = 0;
        set_timer(1);
        random_seed = seed_for(100, wakes);
        LibCall c = frame();
        EXPECT_EQ(awake(), wakes);
        EXPECT_EQ(timer(), wakes ? 0u : 7u);
        expect_sleeper_only(c);
    }
}

// The first frame runs with the hero outside to pin the arguments of the box test; the later ones
// follow the latch, which is set on entry, held while he stays and cleared once he is out.
TEST_F(Sleepers, ABoxSleeperWakesInTheFrameTheHeroEntersAndLatchesUntilHeLeaves) {
    set_mode(1, 10);
    LibCall c = frame();
    EXPECT_FALSE(awake());
    ASSERT_EQ(calls_to(check_combat_box_at).size(), 1u);
    const LoggedCall box = calls_to(check_combat_box_at)[0];
    EXPECT_EQ(box.args[0], def(s) + sprite_definition::wake_box_1);
    EXPECT_EQ(box.args[1], 0u);
    EXPECT_EQ(box.args[2], s);
    EXPECT_EQ(box.args[3], 0u) << "direction 0";
    expect_sleeper_only(c);

    hero_in();
    c = frame();
    EXPECT_TRUE(awake());
    EXPECT_EQ(info8(s, sprite_info::wake_latch), 1);
    expect_sleeper_only(c);
    frame();   // awake: only the latch is tested, and holds while he stays
    EXPECT_EQ(info8(s, sprite_info::wake_latch), 1);
    hero_out();
    frame();
    EXPECT_EQ(info8(s, sprite_info::wake_latch), 0);
    // The earlier frames logged box tests of their own; without clearing them the emptiness check
    // could not speak for the last frame alone.
    clear_call_log();
    frame();
    EXPECT_TRUE(calls_to(check_combat_box_at).empty()) << "awake without the latch: nothing to test";
}

// The latch is set by the entry, not by a successful wake, so a failed roll still blocks further
// rolls until a frame finds the hero outside.
TEST_F(Sleepers, AFailedBoxRollWaitsForTheHeroToLeaveAndComeBack) {
    set_mode(1, 1);
    hero_in();
    random_seed = seed_for(100, false);
    frame();
    EXPECT_FALSE(awake());
    EXPECT_EQ(info8(s, sprite_info::wake_latch), 1);
    // Taken after the failed roll, so any further draw, while he stays or as he leaves, shows up
    // as a changed seed.
    const uint32_t seed = random_seed;
    frame();
    frame();
    EXPECT_EQ(uint32_t(random_seed), seed) << "no roll while he stays in the box";
    hero_out();
    frame();
    EXPECT_EQ(info8(s, sprite_info::wake_latch), 0);
    EXPECT_EQ(uint32_t(random_seed), seed);
    hero_in();
    random_seed = seed_for(100, true);
    frame();
    EXPECT_TRUE(awake()) << "his next entry rolls again";
}

// The frame that sees the hero only sets box_seen and leaves the timer at 2. The next two count 1
// and 0 even though he has left, and the wake clears box_seen and sets the latch.
TEST_F(Sleepers, BoxThenTimerArmsOnceAndRollsWhenTheTimerRunsOut) {
    set_mode(2, 10);
    set_timer(2);
    frame();
    EXPECT_EQ(info8(s, sprite_info::wake_box_seen), 0);
    EXPECT_EQ(timer(), 2u) << "the timer waits for the box";
    hero_in();
    frame();
    EXPECT_EQ(info8(s, sprite_info::wake_box_seen), 1);
    EXPECT_EQ(timer(), 2u);
    hero_out();
    frame();
    EXPECT_EQ(timer(), 1u);
    EXPECT_FALSE(awake());
    LibCall c = frame();
    EXPECT_TRUE(awake());
    EXPECT_EQ(info8(s, sprite_info::wake_box_seen), 0);
    EXPECT_EQ(info8(s, sprite_info::wake_latch), 1);
    expect_sleeper_only(c);

    // Armed with the timer at 0: the roll comes in the next frame.
    slot_asleep[s] = 1;
    slot_alive[s] = 0;
    // The wake above left the latch set; it is cleared by hand so that the hero's entry counts as
    // a new one.
    write8(si(s) + sprite_info::wake_latch, 0);
    // Unlike mode 0, where a timer of 0 wraps to 65535, an armed sleeper with 0 rolls at once in
    // its next frame.
    set_timer(0);
    hero_in();
    frame();
    EXPECT_FALSE(awake());
    EXPECT_EQ(info8(s, sprite_info::wake_box_seen), 1);
    EXPECT_EQ(info8(s, sprite_info::wake_latch), 0);
    frame();
    EXPECT_TRUE(awake());
}

TEST_F(Sleepers, NoCombatKeepsTheBoxesShutAndClearsTheLatch) {
    no_combat = 1;
    hero_in();
    for (uint8_t mode : {1, 2}) {
        SCOPED_TRACE(int(mode));
        set_mode(mode, 10);
        // Set beforehand so that the 0 expected below shows a real clearing. The hero stands
        // inside the box, where the latch would otherwise hold.
        write8(si(s) + sprite_info::wake_latch, 1);
        frame();
        EXPECT_FALSE(awake());
        EXPECT_EQ(info8(s, sprite_info::wake_latch), 0);
        EXPECT_EQ(info8(s, sprite_info::wake_box_seen), 0);
    }
}

// The restarted byte selects set 2. Its reload of 9 and its box address differ from set 1's, so
// reading a field from the wrong set is visible.
TEST_F(Sleepers, AfterARestartTheSecondSetApplies) {
    write8(si(s) + sprite_info::restarted, 1);
    write8(def(s) + sprite_definition::mirror_mode_2, 1);
    put_words(def(s) + sprite_definition::wake_box_2, {0, 0, 0, 0});
    // Mode 1 of set 2 with a relative box of one cell at the enemy's point.
    slot_x[s] = 50;
    slot_y[s] = 8;
    hero_in(300);   // first far away
    frame();
    ASSERT_EQ(calls_to(check_combat_box_at).size(), 1u);
    EXPECT_EQ(calls_to(check_combat_box_at)[0].args[0], def(s) + sprite_definition::wake_box_2);
    EXPECT_EQ(calls_to(check_combat_box_at)[0].args[1], 1u);
    EXPECT_FALSE(awake());
    slot_x[0] = 50;
    slot_y[0] = 1;   // the hero's point (59, 15) = (slot_x + 9, slot_y + 7) of the enemy
    // Chance 0 makes the entry fail, which exposes the reload: the timer becomes 9, although mode
    // 1 does not wait for it.
    write8(def(s) + sprite_definition::wake_chance_2, 0);
    frame();
    EXPECT_FALSE(awake());
    EXPECT_EQ(timer(), 9u) << "set 2's reload";
    // The failed entry latched the box; without this the hero, who has not moved, would get no
    // second roll.
    write8(si(s) + sprite_info::wake_latch, 0);
    write8(def(s) + sprite_definition::wake_chance_2, 10);
    frame();
    EXPECT_TRUE(awake());
}

// Sleep is decided by the asleep byte alone, so a live slot can still be woken. A slot that is
// neither asleep nor alive is passed over: the hero is outside, so testing its latch would have
// cleared it.
TEST_F(Sleepers, LiveDormantSlotsSleepAndDeadAwakeOnesAreSkipped) {
    slot_alive[s] = 1;   // alive and dormant
    set_timer(1);
    frame();
    EXPECT_EQ(slot_asleep[s], 0u);
    slot_alive[s] = 0;   // dead and awake, with its latch still set
    write8(si(s) + sprite_info::wake_latch, 1);
    set_mode(1, 10);
    LibCall c = frame();
    EXPECT_EQ(info8(s, sprite_info::wake_latch), 1);
    EXPECT_TRUE(calls_to(check_combat_box_at).empty());
    expect_only(c, {{call_log_at, call_log_end}});
}

// The results fit a divisor of 100 / chance in whole numbers: 1 gives 100, 100 gives 1, and 150
// gives 0, which cannot divide a draw. That case is logged and treated as a failed roll, with the
// timer reloaded to 7.
TEST_F(Sleepers, AWakeChanceAbove100LeavesTheSlotDormantWithoutARoll) {
    set_mode(0, 150);
    set_timer(1);
    LibCall c = frame();
    EXPECT_FALSE(awake());
    EXPECT_EQ(timer(), 7u);
    EXPECT_EQ(uint32_t(random_seed), 1234u);
    EXPECT_TRUE(wake_chance_logged);
    expect_sleeper_only(c);
    // 100 itself is certain.
    set_mode(0, 100);
    set_timer(1);
    frame();
    EXPECT_TRUE(awake());
}

}  // namespace
