// The enemy frame dispatcher: the wake tests first, the per-slot countdown,
// alternate macro steps, the movers by type, the animation step after the
// walkers, the kind-4 freeze and motion_parity. The movers, the sleepers and
// the animation step are doubles, except where the test wakes a sleeper
// through the real check_sleepers.
#include <gtest/gtest.h>

#include "game/enemies/dispatcher.h"
#include "tests/game/enemy_motion_support.h"

namespace {

const std::vector<uint32_t> motion_doubles = {check_sleepers_at,  do_alternate_macro_at, move_types_1_and_3_at,
                                              move_type_2_at,     move_type_4_at,        move_type_6_at,
                                              get_new_image_at};

class Dispatcher : public EnemyMotionTest {
  protected:
    void SetUp() override {
        EnemyMotionTest::SetUp();
        serve(motion_doubles);
        motion_parity = 0;
        combat_freeze = 0;
    }
    static void enemy(uint32_t slot, uint8_t type, uint8_t delay, uint8_t countdown, uint8_t kind = 1) {
        slot_alive[slot] = 1;
        write8(si(slot) + sprite_info::movement_type, type);
        write8(si(slot) + sprite_info::frame_delay, delay);
        write8(si(slot) + sprite_info::countdown, countdown);
        write8(def(slot) + sprite_definition::combat_kind, kind);
    }
    LibCall frame() { return call(check_enemy_motion_at, {}); }
    // The entries called this frame, in order, and their first arguments.
    static std::vector<std::pair<uint32_t, uint32_t>> calls() {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const LoggedCall& c : logged_calls()) out.push_back({c.entry, c.entry == check_sleepers_at ? 0 : c.args[0]});
        return out;
    }
    void expect_dispatch_only(const LibCall& c, std::vector<uint32_t> slots) {
        std::vector<std::pair<uint32_t, uint32_t>> allowed = {bytes_of(motion_parity), bytes_of(hero_sprite_info_19),
                                                              {call_log_at, call_log_end}};
        for (uint32_t slot : slots) allowed.push_back({si(slot), si(slot) + sprite_info::size});
        expect_only(c, allowed);
    }
};

TEST_F(Dispatcher, WithNoLiveEnemyTheSleepersRunTheRidingFlagClearsAndTheParityFlips) {
    hero_sprite_info_19 = 1;
    LibCall c = frame();
    EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{{check_sleepers_at, 0}}));
    EXPECT_EQ(hero_sprite_info_19, 0);
    EXPECT_EQ(uint32_t(motion_parity), 1u);
    expect_kept(c);
    expect_dispatch_only(c, {});
    frame();
    EXPECT_EQ(uint32_t(motion_parity), 0u);
}

TEST_F(Dispatcher, ADelayOf3MovesTheWalkerInTheThirdAndSixthFramesWithTheFramesParity) {
    enemy(4, 1, 3, 3);
    std::vector<uint32_t> moved_in, parities;
    for (uint32_t f = 1; f <= 7; f++) {
        clear_call_log();
        LibCall c = frame();
        for (const LoggedCall& k : calls_to(move_types_1_and_3_at)) {
            moved_in.push_back(f);
            parities.push_back(k.args[1]);
            EXPECT_EQ(k.args[0], 4u);
        }
        EXPECT_EQ(calls_to(get_new_image_at).size(), calls_to(move_types_1_and_3_at).size());
        expect_dispatch_only(c, {4});
    }
    EXPECT_EQ(moved_in, (std::vector<uint32_t>{3, 6}));
    EXPECT_EQ(parities, (std::vector<uint32_t>{0, 1})) << "frame 3 sees parity 0, frame 6 parity 1";
    EXPECT_EQ(info8(4, sprite_info::countdown), 2);
}

TEST_F(Dispatcher, ACountdownOf0Waits255MoreFrames) {
    enemy(4, 1, 1, 0);
    frame();
    EXPECT_EQ(info8(4, sprite_info::countdown), 255);
    EXPECT_TRUE(calls_to(move_types_1_and_3_at).empty());
}

TEST_F(Dispatcher, TheWalkersResultDecidesTheAnimationStepAndALongDelayForcesTheAdvance) {
    struct Case {
        uint8_t type, delay;
        uint32_t result;
        bool animated;
        uint8_t macro_step_after;
    };
    const Case cases[] = {
        {1, 1, 0, true, 0}, {3, 2, 0, true, 1}, {3, 1, 1, false, 0}, {1, 5, 0, true, 1},
        {4, 2, 0, true, 0},   // type 4: no forcing
        {4, 1, 1, false, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(k.type) << " delay " << int(k.delay) << " result " << k.result);
        clear_call_log();
        enemy(9, k.type, k.delay, 1);
        write8(si(9) + sprite_info::macro_step, 0);
        uint32_t mover = k.type == 4 ? move_type_4_at : move_types_1_and_3_at;
        set_double_result(mover, k.result);
        LibCall c = frame();
        std::vector<std::pair<uint32_t, uint32_t>> expected = {{check_sleepers_at, 0}, {mover, 9}};
        if (k.animated) expected.push_back({get_new_image_at, 9});
        EXPECT_EQ(calls(), expected);
        EXPECT_EQ(info8(9, sprite_info::macro_step), k.macro_step_after);
        EXPECT_EQ(info8(9, sprite_info::countdown), k.delay);
        expect_dispatch_only(c, {9});
    }
}

TEST_F(Dispatcher, EachTypeGetsItsMoverAndTypes5To8OtherThan6NoneButTheirCountdownRuns) {
    const uint8_t types[] = {2, 6, 5, 7, 8, 0};
    for (uint32_t i = 0; i < 6; i++) enemy(10 + i, types[i], 2, 1);
    LibCall c = frame();
    EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{
                           {check_sleepers_at, 0}, {move_type_2_at, 10}, {move_type_6_at, 11}}));
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(info8(10 + i, sprite_info::countdown), 2) << "reloaded";
    expect_dispatch_only(c, {10, 11, 12, 13, 14, 15});
}

TEST_F(Dispatcher, AnAlternateMacroStepsInsteadOfTheMoverWithItsOwnDelay) {
    for (uint8_t type : {1, 7}) {
        SCOPED_TRACE(int(type));
        clear_call_log();
        enemy(4, type, 3, 1);
        write8(si(4) + sprite_info::alt_running, 1);
        write8(si(4) + sprite_info::alt_frame_delay, 5);
        LibCall c = frame();
        EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{{check_sleepers_at, 0},
                                                                        {do_alternate_macro_at, 4}}));
        EXPECT_EQ(info8(4, sprite_info::countdown), 5);
        clear_call_log();
        frame();
        EXPECT_EQ(calls().size(), 1u) << "counting down";
        EXPECT_EQ(info8(4, sprite_info::countdown), 4);
        expect_dispatch_only(c, {4});
    }
}

TEST_F(Dispatcher, AFreezeHoldsKind4EnemiesWithTheirCountdownAndNoOthers) {
    enemy(2, 1, 1, 1, 4);
    enemy(3, 1, 1, 1, 3);
    enemy(5, 2, 1, 2, 4);
    write8(si(5) + sprite_info::alt_running, 1);
    combat_freeze = 10;
    LibCall c = frame();
    EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{
                           {check_sleepers_at, 0}, {move_types_1_and_3_at, 3}, {get_new_image_at, 3}}));
    EXPECT_EQ(info8(2, sprite_info::countdown), 1);
    EXPECT_EQ(info8(5, sprite_info::countdown), 2);
    EXPECT_EQ(combat_freeze, 10) << "the freeze is counted elsewhere";
    expect_dispatch_only(c, {3});
    combat_freeze = 0;
    clear_call_log();
    frame();
    EXPECT_EQ(calls_to(move_types_1_and_3_at).size(), 2u);
    EXPECT_EQ(info8(5, sprite_info::countdown), 1) << "the alternate countdown resumes";
}

TEST_F(Dispatcher, ASleeperWokenThisFrameIsMovedInTheSameFrame) {
    serve({do_alternate_macro_at, move_types_1_and_3_at, move_type_2_at, move_type_4_at, move_type_6_at,
           get_new_image_at});
    enemy(8, 1, 1, 1);
    slot_alive[8] = 0;
    slot_asleep[8] = 1;
    write8(def(8) + sprite_definition::sleep_mode_1, 0);
    write8(def(8) + sprite_definition::wake_chance_1, 10);
    write16(si(8) + sprite_info::wake_timer, 1);
    frame();
    EXPECT_EQ(uint32_t(slot_alive[8]), 1u);
    EXPECT_EQ(calls(), (std::vector<std::pair<uint32_t, uint32_t>>{{move_types_1_and_3_at, 8},
                                                                    {get_new_image_at, 8}}));
}

}  // namespace
