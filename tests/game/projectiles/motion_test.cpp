// update_projectiles frame by frame: repeats, delays, launches, lives,
// gravity and the bomb's fall cap, the screen window, the limits and the
// animation step.
#include <gtest/gtest.h>

#include "tests/game/projectiles/projectile_support.h"

namespace {

// Steps projectiles through update_projectiles and reads their records after the calls. A record
// is made either by the real init_projectile, which also stores the start values for later
// launches, or by lay, after which the tests set the fine position themselves. Positions move in
// eighths of a cell, and the view origin comes off to give screen cells. The state byte shows the
// life cycle: 0 waiting, 1 flying, 5 ended, 4 free.
class Motion : public ProjectileTest {
  protected:
    void SetUp() override {
        ProjectileTest::SetUp();
        // The limits are compared with the fine position, so they are in eighths of a cell: 832 is
        // cell 104.
        projectile_limit_left = -64;
        projectile_limit_right = 832;
        projectile_limit_top = -240;
        projectile_limit_bottom = 480;
    }
    LibCall step() { return call(update_projectiles_at, {}); }
    // A projectile made by the real init_projectile.
    void make(std::initializer_list<uint32_t> args) { call(init_projectile_at, args); }
};

// Creation sets the fine position back by the whole cells of one step, so the first move leaves
// only the remainder. For dx 13 that is 1040 - 8 + 13 = 1045; for -13 it is 1040 + 8 - 13 = 1035,
// which is cell 129. Both / and % truncate toward zero here.
TEST_F(Motion, TheFirstStepBringsTheFinePositionBackToTheCreationPoint) {
    struct Back {
        int32_t dx, dy;
    };
    for (const Back& k : {Back{16, -8}, Back{13, 5}, Back{-13, -5}, Back{0, 0}}) {
        SCOPED_TRACE(testing::Message() << "dx " << k.dx << " dy " << k.dy);
        write8(rec(0) + projectile::state, projectile_free);
        make({0, 130, 40, uint32_t(k.dx), uint32_t(k.dy), 0, 1, 0, 0, 0, 1});
        LibCall c = step();
        EXPECT_EQ(word(0, projectile::fine_x), 130 * 8 + k.dx % 8);
        EXPECT_EQ(word(0, projectile::fine_y), 40 * 8 + k.dy % 8);
        EXPECT_EQ(word(0, projectile::x), (130 * 8 + k.dx % 8) / 8 - view_left);
        EXPECT_EQ(word(0, projectile::last_x), 130 - view_left);
        EXPECT_EQ(byte(0, projectile::on_screen), 1);
        EXPECT_EQ(byte(0, projectile::frame), 1) << "one past the list's last image: the readers wrap it";
        expect_only(c, {pool()});
        expect_kept(c);
    }
}

TEST_F(Motion, LifeThreeFliesThreeFramesAndEndsInTheFourth) {
    // After type, x, y, dx and dy, the seventh to tenth values are runs, delay, reload and life:
    // one run with a life of 3.
    make({9, 130, 40, 0, 0, 0, 1, 0, 0, 3, 1});
    const uint8_t states[] = {1, 1, 1, 5, 4};
    for (int f = 0; f < 5; f++) {
        step();
        EXPECT_EQ(state(20), states[f]) << "frame " << f;
    }
    // Unlimited life never ends by age.
    make({9, 130, 40, 0, 0, 0, 1, 0, 0, 0, 1});
    // 300 steps go past 255, so an age held in a byte would wrap on the way without ending the
    // flight.
    for (int f = 0; f < 300; f++) step();
    EXPECT_EQ(state(20), projectile_flying);
}

TEST_F(Motion, RunsLeftTwoGivesOneMoreLaunchAndZeroRepeatsForEver) {
    // Life 2, reload 4: launch, fly, end, wait; the countdown runs from the launch.
    make({9, 130, 40, 8, 0, 0, 2, 0, 4, 2, 1});
    std::string timeline;
    for (int f = 0; f < 12; f++) {
        step();
        timeline += char('0' + state(20));
    }
    // Launches fall in frames 0 and 3. Each flies for two frames and ends in the third, and with
    // both runs used the record is free from frame 6.
    EXPECT_EQ(timeline, "115115444444");
    write8(rec(20) + projectile::state, projectile_free);
    make({9, 130, 40, 8, 0, 0, 0, 0, 4, 2, 1});
    timeline.clear();
    for (int f = 0; f < 12; f++) {
        step();
        timeline += char('0' + state(20));
    }
    // Launches fall in frames 0, 3, 7 and 11: the first gap is one short of the reload of 4, and
    // the later ones match it.
    EXPECT_EQ(timeline, "115115011501") << "a launch every 4 frames from the second";
    EXPECT_EQ(byte(20, projectile::runs), 0);
}

TEST_F(Motion, ADelayReloadLongerThanTheFlightCountsFromTheLaunch) {
    make({9, 130, 40, 8, 0, 0, 0, 0, 6, 2, 1});
    std::string timeline;
    for (int f = 0; f < 14; f++) {
        step();
        timeline += char('0' + state(20));
    }
    // Launches fall in frames 0, 5 and 11. The reload of 6 keeps counting through flight and end,
    // and the first gap is again one shorter.
    EXPECT_EQ(timeline, "11500115000115") << "launches 6 frames apart";
}

TEST_F(Motion, ADelayedProjectileWaitsAndLaunchesFromItsStartValues) {
    make({9, 130, 40, uint32_t(-16), 0, 0, 1, 2, 0, 0, 1});
    step();
    EXPECT_EQ(state(20), projectile_waiting);
    // A wrong speed in the record shows where the launch takes its value from: 99 must give way to
    // the stored -16.
    write16(rec(20) + projectile::dx, 99);
    pf_x = view_left + 3;
    LibCall c = step();
    EXPECT_EQ(state(20), projectile_flying);
    EXPECT_EQ(word(20, projectile::dx), -16) << "the start speed";
    // The stored start lies one step back, at 130 + 16 / 8 = 132, and the launch's own move brings
    // fine_x to 132 * 8 - 16 = 1040.
    EXPECT_EQ(word(20, projectile::last_x), 132 - (view_left + 3)) << "the start x, seen from the view of the launch";
    EXPECT_EQ(word(20, projectile::fine_x), 130 * 8);
    EXPECT_EQ(read32(rec(20) + projectile::frames), test_a5 + uint32_t(-5350));
    expect_kept(c);
}

TEST_F(Motion, GravityGrowsDyAndOnlyTheBombsFallIsCappedAt24) {
    for (uint32_t type : {25u, 9u}) {
        SCOPED_TRACE(testing::Message() << "type " << type);
        lay(type == 25 ? 0 : 20, {.type = type, .x = 10, .y = 10, .dy = 20, .gravity = 8});
        const uint32_t i = type == 25 ? 0 : 20;
        write16(rec(i) + projectile::fine_x, uint16_t((10 + view_left) * 8));
        write16(rec(i) + projectile::fine_y, uint16_t((10 + view_top) * 8));
        step();
        // 20 + 8 is 28, which type 9 keeps and type 25 cuts to 24.
        EXPECT_EQ(word(i, projectile::dy), type == 25 ? 24 : 28);
        EXPECT_EQ(word(i, projectile::fine_y), (10 + view_top) * 8 + 20) << "the speed before gravity moves it";
    }
}

TEST_F(Motion, TheScreenWindowIsMinus8To95By0To51) {
    struct Window {
        int32_t x, y;
        uint8_t on;
    };
    const Window cases[] = {{-8, 0, 1}, {-9, 0, 0}, {95, 51, 1}, {96, 10, 0}, {10, -1, 0}, {10, 52, 0}};
    // Limits far off: only the window decides.
    projectile_limit_right = 10000;
    projectile_limit_bottom = 10000;
    for (const Window& k : cases)
        for (uint32_t type : {0u, 9u}) {
            SCOPED_TRACE(testing::Message() << k.x << "," << k.y << " type " << type);
            const uint32_t i = type == 0 ? 0 : 20;
            lay(i, {.type = type});
            write16(rec(i) + projectile::fine_x, uint16_t((k.x + view_left) * 8));
            write16(rec(i) + projectile::fine_y, uint16_t((k.y + view_top) * 8));
            step();
            EXPECT_EQ(byte(i, projectile::on_screen), k.on);
            // Type 0 ends off screen; type 9 is kept alive.
            EXPECT_EQ(state(i), k.on || type == 9 ? projectile_flying : projectile_ended);
            EXPECT_EQ(byte(i, projectile::frame), k.on) << "the animation steps only on screen";
        }
}

TEST_F(Motion, ScreenCellsAreTruncatedTowardZero) {
    pf_x = 0;
    lay(20, {.type = 9});
    write16(rec(20) + projectile::fine_x, uint16_t(-7));
    step();
    // -7 / 8 truncates to 0, where an arithmetic right shift would give -1; cell 0 therefore spans
    // -7 to 7.
    EXPECT_EQ(word(20, projectile::x), 0);
    write16(rec(20) + projectile::fine_x, uint16_t(-8));
    step();
    EXPECT_EQ(word(20, projectile::x), -1);
}

TEST_F(Motion, PassingALimitEndsAnOffScreenProjectileAndTheBombClearsBombState) {
    struct LimitCase {
        const char* what;
        int32_t fx, fy;
        uint8_t state;
    };
    const LimitCase cases[] = {{"left limit", -64, 400, 1}, {"past the left", -65, 400, 5},
                               {"right limit", 832, 400, 1}, {"past the right", 833, 400, 5},
                               {"top limit", 400, -240, 1},  {"past the top", 400, -241, 5},
                               {"bottom limit", 400, 480, 1}, {"past the bottom", 400, 481, 5}};
    for (const LimitCase& k : cases) {
        SCOPED_TRACE(k.what);
        pf_x = 0;
        pf_y = 0;
        bomb_state = 1;
        lay(0, {.type = 25});
        // Off screen whatever the limit: the view far away along the other axis.
        write16(rec(0) + projectile::fine_x, uint16_t(k.fx));
        write16(rec(0) + projectile::fine_y, uint16_t(k.fy));
        // The other axis is at 400 / 8 = cell 50, which this view shows at 550, far outside the
        // window. The limits ignore the view, so moving it does not disturb the case.
        if (k.fy == 400) pf_y = -500;
        else pf_x = -500;
        step();
        EXPECT_EQ(byte(0, projectile::on_screen), 0);
        // A limit is inclusive: -64 flies on and -65 ends. Leaving the screen does not end type 25
        // by itself, so the state depends on the limit alone.
        EXPECT_EQ(state(0), k.state);
        EXPECT_EQ(bomb_state, k.state == 5 ? 0 : 1);
    }
}

TEST_F(Motion, ACancelledProjectileMakesItsLastMoveAndEndsThenFrees) {
    lay(20, {.type = 9, .state = projectile_cancelled, .x = 30, .y = 20, .dx = 8});
    // With a single run there is no launch to wait for, so the ended record becomes free.
    write8(rec(20) + projectile::runs, 1);
    write16(rec(20) + projectile::fine_x, uint16_t((30 + view_left) * 8));
    write16(rec(20) + projectile::fine_y, uint16_t((20 + view_top) * 8));
    step();
    EXPECT_EQ(state(20), projectile_ended);
    EXPECT_EQ(word(20, projectile::last_x), 30);
    EXPECT_EQ(word(20, projectile::x), 31);
    EXPECT_EQ(byte(20, projectile::was_on_screen), 1);
    step();
    EXPECT_EQ(state(20), projectile_free);
}

TEST_F(Motion, ALaunchOffScreenOfATypeThatEndsThereWaitsForItsNextRun) {
    // Runs is 0, which repeats without end, so a launch that ends at once off screen must lead to
    // waiting and not to a free record.
    make({0, 500, 40, 8, 0, 0, 0, 0, 3, 0, 1});
    step();
    EXPECT_EQ(state(0), projectile_ended);
    step();
    EXPECT_EQ(state(0), projectile_waiting);
}

}  // namespace
