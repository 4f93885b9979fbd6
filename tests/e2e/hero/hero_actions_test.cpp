// The hero's sword, rope and knockback end to end in the real playfield
// loop (tests/e2e/hero/hero_support.h gives the program, with the real
// move_vorn, and the rope's segment code on the disc): on one floor he walks
// two steps, thrusts standing (the first image 4 cells forward), jumps and
// thrusts in the jump, which keeps rising and falls back to the floor; he
// throws the rope under a hook cell 14 rows above his feet, it catches in
// its second flying frame and he climbs it and over its tip onto the hook;
// a hit with a knockback of 3 pushes him three cells. The test checks every
// frame's position, action and image against its own path, and the dumps
// show his image and the rope's segments row by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/hero/hero_support.h"

using namespace hero_e2e;

namespace {

constexpr uint8_t ground = 1, hook = 28, ladder = 48, slope = 86;
constexpr int32_t floor_y = 50;
constexpr int32_t sword_x = 60, rope_x = 100, knock_x = 80;
constexpr int32_t hook_y = floor_y - 14;   // 4 rows above the tip's first row
constexpr int32_t ladder_x = 126, slope_x = 110;

std::string actions_map() {
    std::string m = empty_map();
    for (int32_t x = 44; x <= 130; x++) map_cell(m, x, floor_y) = char(ground);
    map_cell(m, rope_x, hook_y) = char(hook);
    for (int32_t y = floor_y - 10; y <= floor_y; y++) map_cell(m, ladder_x, y) = char(ladder);
    for (int32_t k = 1; k <= 3; k++) map_cell(m, slope_x + k, floor_y - 4 + k) = char(slope);
    return m;
}

// One frame of the path: the map cell, the action's id, the image, and the
// drawn x less the view x (-8 facing right, -4 on a forward-pose frame).
struct Step {
    int32_t x, y;
    uint8_t action;
    uint32_t image;
    int32_t drawn_dx = -8;
};

const std::vector<Scene>& scenes() {
    static const std::vector<Scene> played = {
        {sword_x, floor_y, {2, 2, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, "  t    t"},
        {rope_x, floor_y, std::vector<uint8_t>(14, 0), false, "r"},
        {knock_x, floor_y, std::vector<uint8_t>(6, 0), false, "k"},
    };
    return played;
}

// The paths, set-up frame first.
const std::vector<std::vector<Step>>& paths() {
    const int32_t x = sword_x, r = rope_x, k = knock_x, f = floor_y;
    static const std::vector<std::vector<Step>> all = {
        {
            {x, f, 0, 0},
            {x + 1, f, 2, 2},         // walking
            {x + 2, f, 2, 3},
            {x + 2, f, 6, 9, -4},     // the standing thrust: forward on its first image
            {x + 2, f, 6, 10},        // back on the second
            {x + 2, f, 0, 0},         // the terminator: standing
            {x + 2, f, 0, 0},
            {x + 2, f, 4, 6},         // the jump starts
            {x + 2, f - 3, 7, 12},    // the thrust in the air rises 3, 2 and 1
            {x + 2, f - 5, 7, 13},
            {x + 2, f - 6, 4, 6},     // ended in the jump
            {x + 2, f - 7, 4, 7},     // the last rise; the fall begins
            {x + 2, f - 6, 4, 7},     // falling 1, 1, 2, then 3 to the floor
            {x + 2, f - 5, 4, 7},
            {x + 2, f - 3, 4, 7},
            {x + 2, f, 0, 0},
            {x + 2, f, 0, 0},
        },
        {
            {r, f, 0, 0},
            {r, f, 15, 6},            // the throw after the frame
            {r, f, 15, 6},            // flying
            {r, f, 15, 6},            // caught
            {r, f, 11, 22},           // one rope used; climbing
            {r, f - 1, 11, 22},
            {r, f - 2, 11, 23},
            {r, f - 3, 11, 23},
            {r, f - 6, 14, 4},        // the hands at the tip: over it
            {r, f - 9, 14, 5},
            {r, f - 12, 14, 4},
            {r, f - 14, 14, 5},
            {r, f - 14, 0, 0},        // on the ledge
            {r, f - 14, 0, 0},
            {r, f - 14, 0, 0},
        },
        {
            {k, f, 0, 0},
            {k, f, 0, 0},             // the hit after the frame
            {k + 1, f, 16, 7},
            {k + 2, f, 16, 7},
            {k + 3, f, 16, 7},
            {k + 3, f, 0, 0},
            {k + 3, f, 0, 0},
        },
    };
    return all;
}

// The rope's state, lower end and tip as the rope frames draw them.
struct RopeStep {
    uint8_t state;
    int32_t low, tip;
    uint16_t ropes;
};
const std::vector<RopeStep>& rope_path() {
    const int32_t t = floor_y - 10;
    static const std::vector<RopeStep> steps = {
        {0, 0, 0, 2},          {1, t, t, 2},          {1, t, t - 3, 2},      {2, t, t - 4, 2},
        {4, t, t - 4, 1},      {4, t - 1, t - 4, 1},  {4, t - 2, t - 4, 1},  {4, t - 3, t - 4, 1},
        {5, t - 6, t - 4, 1},  {5, t - 9, t - 4, 1},  {5, t - 12, t - 4, 1}, {5, t - 14, t - 4, 1},
        {6, t - 14, t - 4, 1}, {0, t - 14, t - 4, 1}, {0, t - 14, t - 4, 1},
    };
    return steps;
}

class HeroActions : public HeroEndToEnd<HeroActions> {
  public:
    static HeroProgram program() { return {"hero_actions", actions_map(), scenes()}; }
};

TEST_F(HeroActions, EachFrameFollowsTheTestsOwnPath) {
    size_t at = 0;
    for (size_t s = 0; s < paths().size(); s++)
        for (size_t n = 0; n < paths()[s].size(); n++, at++) {
            SCOPED_TRACE(testing::Message() << "scene " << s << ", frame " << n);
            const Step& want = paths()[s][n];
            const Drawn& d = seen.drawn[at];
            EXPECT_EQ(d.map_x, want.x);
            EXPECT_EQ(d.map_y, want.y);
            EXPECT_EQ(d.action, want.action);
            EXPECT_EQ(d.image, want.image);
            EXPECT_EQ(d.slot_x, want.x - d.view_x + want.drawn_dx);
            EXPECT_EQ(d.slot_y, want.y - d.view_y - 14);
        }
    EXPECT_EQ(at, seen.drawn.size());
}

TEST_F(HeroActions, TheRopeFliesCatchesAtTheHookAndFollowsTheClimb) {
    size_t first = paths()[0].size();
    for (size_t n = 0; n < rope_path().size(); n++) {
        SCOPED_TRACE(testing::Message() << "frame " << n);
        const RopeStep& want = rope_path()[n];
        const Drawn& d = seen.drawn[first + n];
        EXPECT_EQ(d.rope, want.state);
        EXPECT_EQ(d.ropes, want.ropes);
        if (want.state == 0) continue;
        EXPECT_EQ(d.rope_x, rope_x);
        EXPECT_EQ(d.rope_low_y, want.low);
        EXPECT_EQ(d.rope_tip_y, want.tip);
    }
}

TEST_F(HeroActions, TheFramesShowTheHerosImagesAndTheRopesSegments) {
    expect_frames_show_the_hero(run);
}

TEST_F(HeroActions, NoFrameLeftAnExitByte) { EXPECT_TRUE(seen.exits.empty()); }

}  // namespace
