// The sword thrust's start (refusals and poses), its end by where the hero
// is, its end after a cut-scene animation, and the knockback's count in the
// special states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hero/knockback.h"
#include "game/hero/sword_thrust.h"
#include "tests/game/hero/hero_frame_support.h"

namespace {

// Each test lays out a tiny map, stands the hero on a chosen cell, sets state flags and runs one
// routine, then checks the action entry, the image and the set of memory changed. A thrust's start
// picks a pose from the hero's place, its end picks the pose to return to, and the variant after
// an animation also takes back a forward shift. The knockback tests follow a signed count toward
// zero over successive calls, together with hero_was_knocked, which records that a return to
// standing is still owed.
class Thrust : public HeroFrameTest {};

TEST_F(Thrust, AThrustIsRefusedDuringAThrustOnAClimbAndOnTheRope) {
    // These are byte offsets into the hero's sprite_info. Each flag is set alone after a fresh
    // stand(), so each one must refuse the thrust by itself.
    for (uint32_t flag : {10u, 13u, 14u, 18u}) {
        SCOPED_TRACE(flag);
        lay_out({"@"}, 1);
        stand();
        write8(hero_sprite_info.address() + flag, 1);
        // An accepted thrust zeroes the idle count, so a nonzero start value makes an unwanted
        // reset visible.
        hero_idle_frames = 7;
        LibCall c = call(init_sword_thrust_at, {});
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        expect_only(c, {});
    }
}

struct PoseCase {
    const char* what;
    uint8_t hero_cell;
    uint8_t crouching, jumping, falling, riding;
    uint32_t entry;          // slot_action[0]
    // Set to 1 only for a thrust on the ground, standing or crouching. Riding shares entry 4 with
    // standing but leaves this at 0.
    uint8_t forward_pose;    // hero_sprite_info_17
};

TEST_F(Thrust, ThePoseFollowsTheHerosPlace) {
    // Being off firm ground outranks crouching: a crouched hero gets entry 8 on cell 1, but entry
    // 5 while falling or on slope cell 37.
    const std::vector<PoseCase> cases = {
        {"standing", 1, 0, 0, 0, 0, 4, 1},
        {"crouching", 1, 1, 0, 0, 0, 8, 1},
        {"riding", 1, 0, 0, 0, 1, 4, 0},
        {"rising", 1, 0, 1, 0, 0, 5, 0},
        {"falling, crouched", 1, 1, 0, 1, 0, 5, 0},
        {"on a free cell", 0, 0, 0, 0, 0, 5, 0},
        {"on a slope", 86, 0, 0, 0, 0, 5, 0},
        {"on the other slope", 37, 1, 0, 0, 0, 5, 0},
    };
    for (const PoseCase& k : cases) {
        SCOPED_TRACE(k.what);
        lay_out({"@"}, k.hero_cell);
        stand();
        hero_crouching = k.crouching;
        hero_jumping = k.jumping;
        hero_falling = k.falling;
        hero_sprite_info_19 = k.riding;
        hero_idle_frames = 7;
        // The shift flag, the macro index and the idle count start nonzero, because the start of a
        // thrust has to reset all three to 0.
        hero_thrust_shifted = 1;
        slot_macro_index[0] = 2;
        LibCall c = call(init_sword_thrust_at, {});
        EXPECT_EQ(D0, 1u);
        EXPECT_EQ(uint32_t(slot_action[0]), k.entry);
        EXPECT_EQ(hero_sprite_info_17, k.forward_pose);
        EXPECT_EQ(hero_thrusting, 1);
        EXPECT_EQ(hero_macro_started, 0);
        EXPECT_EQ(slot_macro_index[0], 0u);
        // The sword press in the weapon tests treats a hit power of 0 as a refused thrust, so a
        // successful start has to leave 1 here.
        EXPECT_EQ(slot_hit_power[0], 1);
        EXPECT_EQ(hero_thrust_shifted, 0u);
        EXPECT_EQ(hero_idle_frames, 0u);
        EXPECT_EQ(slot_frame[0], test_image(0, 0)) << "the image stays";
        expect_kept(c);
        expect_only(c, frame_writes());
    }
}

struct EndCase {
    const char* what;
    uint8_t hero_cell;
    uint8_t crouching, jumping, falling;
    // The image alone does not identify the pose: entry and index have to agree with it. Entry 2
    // at index 0 shows image 5, and at index 1 image 6.
    uint32_t entry, index;
    uint16_t image;
};

TEST_F(Thrust, TheEndChoosesThePoseThatFitsWhereTheHeroIs) {
    // The rows with two flags fix the precedence. Crouching wins over jumping (entry 7), and
    // jumping wins over falling (index 0, not 1). A free cell or a slope counts as falling even
    // with neither flag set.
    const std::vector<EndCase> cases = {
        {"on ground", 1, 0, 0, 0, 0, 0, 0},
        {"crouched, even in a jump", 1, 1, 1, 0, 7, 0, 14},
        {"rising", 1, 0, 1, 1, 2, 0, 5},
        {"falling", 1, 0, 0, 1, 2, 1, 6},
        {"on a free cell", 0, 0, 0, 0, 2, 1, 6},
        {"on a slope", 37, 0, 0, 0, 2, 1, 6},
    };
    for (const EndCase& k : cases) {
        SCOPED_TRACE(k.what);
        lay_out({"@"}, k.hero_cell);
        stand();
        hero_thrusting = 1;
        hero_crouching = k.crouching;
        hero_jumping = k.jumping;
        hero_falling = k.falling;
        // The frame count starts at 2 so that its reset to 0 shows even in the rows that stay off
        // the ground.
        hero_off_ground_frames = 2;
        hero_sprite_info_17 = 1;
        hero_thrust_shifted = 1;
        slot_hit_power[0] = 1;
        slot_action[0] = 4;
        slot_macro_index[0] = 3;
        LibCall c = call(end_thrust_at, {});
        EXPECT_EQ(hero_thrusting, 0);
        EXPECT_EQ(hero_off_ground_frames, 0u);
        EXPECT_EQ(uint32_t(slot_action[0]), k.entry);
        EXPECT_EQ(slot_macro_index[0], k.index);
        EXPECT_EQ(slot_frame[0], test_image(0, k.image));
        // Ending the thrust leaves these three at the values set above; a caller cannot rely on it
        // to clear the hit power or the shift flag.
        EXPECT_EQ(hero_sprite_info_17, 1) << "kept";
        EXPECT_EQ(hero_thrust_shifted, 1u) << "kept";
        EXPECT_EQ(slot_hit_power[0], 1) << "kept";
        expect_moved(0, 0);
        expect_only(c, frame_writes());
    }
}

TEST_F(Thrust, AnAnimationEndsAThrustActionAndUndoesAForwardShift) {
    struct AfterCase {
        const char* what;
        uint32_t entry;        // the current action
        uint32_t index;
        uint32_t shifted;
        uint32_t facing;
        int32_t shift_back;    // slot_x[0] afterwards less before
        bool ended;
    };
    // The 4 pixels are taken back against the facing: from x 40 to 36 when facing right and to 44
    // when facing left. The third image-dependent row has the shift flag set but index 2, and x
    // stays at 40.
    const std::vector<AfterCase> cases = {
        {"standing thrust on its first image, shifted right", 4, 1, 1, facing_right, -4, true},
        {"standing thrust on its first image, shifted left", 4, 1, 1, facing_left, 4, true},
        {"crouched thrust, not shifted", 8, 1, 0, facing_right, 0, true},
        {"thrust in the air on its second image", 5, 2, 1, facing_right, 0, true},
        {"walking with the thrust flag set: nothing", 1, 1, 1, facing_right, 0, false},
    };
    for (const AfterCase& k : cases) {
        SCOPED_TRACE(k.what);
        lay_out({"@"}, 1);
        stand();
        write32(hero_sprite_info.address() + sprite_info::direction, k.facing);
        slot_x[0] = 40;
        // The flag is set in the walking row too, where nothing may change: the current action
        // decides whether there is a thrust to end, not this flag.
        hero_thrusting = 1;
        hero_thrust_shifted = k.shifted;
        slot_action[0] = uint8_t(k.entry);
        slot_macro_index[0] = k.index;
        slot_frame[0] = test_image(0, 9);
        LibCall c = call(end_thrust_after_anim_at, {});
        EXPECT_EQ(int32_t(slot_x[0]), 40 + k.shift_back);
        EXPECT_EQ(hero_thrusting, k.ended ? 0 : 1);
        EXPECT_EQ(uint32_t(slot_action[0]), k.ended ? 0u : k.entry);
        EXPECT_EQ(slot_frame[0], test_image(0, k.ended ? 0 : 9));
        if (!k.ended) expect_only(c, {});
        else expect_only(c, frame_writes());
    }
}

// ---- knockback ------------------------------------------------------------------

class Knockback : public HeroFrameTest {};

TEST_F(Knockback, InTheSpecialStatesTheCountRunsDownWithoutAPush) {
    for (uint32_t flag : {10u, 18u, 6u, 7u, 13u, 14u}) {
        SCOPED_TRACE(flag);
        lay_out({"@"}, 1);
        stand();
        write8(hero_sprite_info.address() + flag, 1);
        // A negative count moves up toward zero, one per call: -2, -1, 0.
        slot_knockback[0] = -2;
        for (int32_t left : {-1, 0}) {
            LibCall c = call(handle_knockback_at, {});
            EXPECT_EQ(int32_t(slot_knockback[0]), left);
            expect_only(c, {entry_of(slot_knockback, 0), {hero_block_info.address(), hero_block_info.address() + 31}});
        }
        // At zero the count is no longer written. Only block_info may change, and since no push
        // took place there is no return to standing to make up for.
        LibCall c = call(handle_knockback_at, {});
        expect_only(c, {{hero_block_info.address(), hero_block_info.address() + 31}});
        EXPECT_EQ(hero_was_knocked, 0u);
        EXPECT_EQ(slot_action[0], 0);
        expect_moved(0, 0);
    }
}

TEST_F(Knockback, APushThatEndsInASpecialStateOnlyClearsTheFlag) {
    lay_out({"@#"}, 1);
    stand();
    // A count of 1 is used up by the first call, which moves the hero one cell and selects action
    // 14, so the second call finds only the owed return.
    slot_knockback[0] = 1;
    call(handle_knockback_at, {});
    expect_moved(1, 0);
    EXPECT_EQ(slot_action[0], 14);
    EXPECT_EQ(hero_was_knocked, 1u);
    // Without this flag the next call would select standing, as on the first frame off the slide
    // cells in the test below. On a ladder the debt is dropped and action 14 stays.
    hero_on_ladder = 1;
    LibCall c = call(handle_knockback_at, {});
    EXPECT_EQ(hero_was_knocked, 0u);
    EXPECT_EQ(slot_action[0], 14) << "no return to standing";
    expect_only(c, {bytes_of(hero_was_knocked), {hero_block_info.address(), hero_block_info.address() + 31}});
}

// A slide cell cancels the rest of a push that has moved the hero; the return
// to standing it owes waits while he stays on slide cells and follows on the
// first frame off them.
TEST_F(Knockback, AReturnOwedBeforeASlideCancelFollowsTheFirstFrameOffTheSlideCells) {
    lay_out({"@##"}, 1);
    stand();
    // With 3 the first push leaves part of the count over, which gives the slide cell something to
    // cancel.
    slot_knockback[0] = 3;
    call(handle_knockback_at, {});
    expect_moved(1, 0);
    EXPECT_EQ(slot_action[0], 14);
    EXPECT_EQ(hero_was_knocked, 1u);
    // The state carries over between the two cells: 37 cancels the remaining count, and 86 then
    // meets a count already at 0 and must still hold back the return.
    for (uint8_t slide_cell : {37, 86}) {
        SCOPED_TRACE(int(slide_cell));
        set_cell(hero_start_x + 1, hero_start_y, slide_cell);
        LibCall c = call(handle_knockback_at, {});
        EXPECT_EQ(int32_t(slot_knockback[0]), 0) << "the rest of the push cancelled";
        EXPECT_EQ(hero_was_knocked, 1u) << "the return still owed";
        EXPECT_EQ(slot_action[0], 14);
        expect_moved(1, 0);
        expect_only(c, {entry_of(slot_knockback, 0), {hero_block_info.address(), hero_block_info.address() + 31}});
    }
    set_cell(hero_start_x + 1, hero_start_y, 1);
    call(handle_knockback_at, {});
    EXPECT_EQ(hero_was_knocked, 0u);
    EXPECT_EQ(slot_action[0], 0) << "standing";
    EXPECT_EQ(slot_macro_index[0], 0u);
    EXPECT_EQ(slot_frame[0], test_image(0, 0));
    expect_moved(1, 0);
}

TEST_F(Knockback, AWallUsesUpTheFrameOfARefusedPush) {
    lay_out({"=", "@"}, 1);
    // Walls fill the head and foot rows of the next column, so neither a level move nor a step up
    // is open to the push.
    set_cell(hero_start_x + 1, hero_start_y - 1, 57);
    set_cell(hero_start_x + 1, hero_start_y, 57);
    stand();
    slot_knockback[0] = 2;
    call(handle_knockback_at, {});
    expect_moved(0, 0);
    // The count drops from 2 to 1 although the hero stays put, and the knocked action and flag are
    // set as for a push that moved him.
    EXPECT_EQ(int32_t(slot_knockback[0]), 1);
    EXPECT_EQ(slot_action[0], 14);
    EXPECT_EQ(hero_was_knocked, 1u);
}

}  // namespace
