// The hero walking end to end in the real playfield visit (tests/e2e/hero/
// hero_support.h gives the program): the scripted stick walks him right
// from the entry cell, one step each frame. The map has a floor, a three-cell stair and a
// wall: the frames show him stepping right, up the stair by three units in
// one step, and stopping at the wall, with the walking macro's images in
// order.
#include <gtest/gtest.h>

#include <system_error>
#include <vector>

#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "tests/e2e/hero/hero_support.h"
#include "tests/support/one_run_suite.h"
#include "tools/discbuild/vorn_module.h"

using namespace hero_e2e;

namespace {

// The map's cells (the codes get_sprite_block classifies).
constexpr uint8_t cell_floor = 5, cell_stair = 1, cell_wall = 57;
constexpr int32_t stair_x = 64, wall_x = 65;
constexpr int32_t steps = 6;           // frames of walking after the set-up

int32_t start_x() { return entry_x(); }
int32_t start_y() { return entry_y(); }

// A floor row under the hero's feet, a stair column of three cells above the
// floor at stair_x, a wall column right of it, twelve cells high.
std::string map_bytes() {
    std::string m = empty_map();
    for (int32_t x = start_x() - 10; x <= wall_x + 10; x++) map_cell(m, x, start_y()) = char(cell_floor);
    for (int32_t k = 1; k <= 3; k++) map_cell(m, stair_x, start_y() - k) = char(cell_stair);
    for (int32_t y = start_y() - 12; y <= start_y(); y++) map_cell(m, wall_x, y) = char(cell_wall);
    return m;
}

// The walk as this test works it out: the map position after each frame and
// the walking macro's image, from the module's macros and parity.
struct Step {
    int32_t x, y;
    uint32_t image;
};
std::vector<Step> expected_walk() {
    const std::vector<std::vector<uint16_t>> macros = vorn_default_hero_macros();
    const std::vector<uint16_t>& standing = macros.back();        // id 0
    const std::vector<uint16_t>& walking = macros[macros.size() - 2];   // id 2
    std::vector<Step> walk = {{start_x(), start_y(), standing[0]}};
    int32_t x = start_x(), y = start_y();
    uint32_t index = 0, parity = vorn_default_walk_step_parity, image = standing[0];
    bool started = true;
    for (int32_t s = 0; s < steps; s++) {
        bool moved = true;
        if (x + 1 == wall_x) {
            moved = false;
        } else if (x + 1 == stair_x) {
            y -= 3;   // up the whole stair column, then across
            x += 1;
        } else {
            x += 1;
        }
        if (moved) {
            started = parity != 0;
            parity = 1 - parity;
            if (started) index += 1;
            started = true;
            if (walking[index] == action_macro_end) index = 0;
            image = walking[index];
        }
        walk.push_back({x, y, image});
    }
    return walk;
}

// The real visit with the stick held right from the start: its first frame
// reads no stick, the next `steps` each step him right.
class HeroWalkEndToEnd : public OneRunSuite<HeroWalkEndToEnd, HeroRun> {
  protected:
    void SetUp() override {
        run_once([] {
            HeroRun r = run_real_visit("hero_walk", map_bytes(), "1:R:20000", steps + 1);
            suite_seen = seen;
            return r;
        });
        seen = suite_seen;
        ASSERT_TRUE(run.ok) << run.error;
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(seen.drawn.size(), size_t(steps + 1)) << run.log;
    }
    static inline Observed suite_seen;
};

TEST_F(HeroWalkEndToEnd, TheResidentMacroBlockFillsTheMacroTable) {
    EXPECT_EQ(seen.macro_table_entries, (std::vector<uint32_t>{macro_words_at, macro_words_at + 2, macro_words_at + 6, 0}))
        << "three macros at their words; the fourth entry clear";
}

TEST_F(HeroWalkEndToEnd, TheHeroStepsRightClimbsTheStairInOneStepAndStopsAtTheWall) {
    std::vector<Step> walk = expected_walk();
    ASSERT_TRUE(seen.image_known) << "slot_frame[0] always points at one of the slot's images";
    for (size_t k = 0; k < walk.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(seen.drawn[k].map_x, walk[k].x);
        EXPECT_EQ(seen.drawn[k].map_y, walk[k].y);
        EXPECT_EQ(seen.drawn[k].slot_x, walk[k].x - seen.drawn[k].view_x - hero_reference_right);
        EXPECT_EQ(seen.drawn[k].scroll_x, 4 * seen.drawn[k].view_x) << "plane B shows the view";
        EXPECT_EQ(seen.drawn[k].slot_y, walk[k].y - hero_height);
        EXPECT_EQ(seen.drawn[k].image, walk[k].image);
    }
    // The path itself: four single steps, the stair's three units at once, then the wall.
    EXPECT_EQ(walk[4].y, start_y() - 3);
    EXPECT_EQ(walk[3].y, start_y());
    EXPECT_EQ(walk[5].x, walk[4].x);
    EXPECT_EQ(walk.back().x, wall_x - 1);
}

TEST_F(HeroWalkEndToEnd, TheFramesShowTheWalkingMacrosImagesAlongThePath) {
    std::vector<Step> walk = expected_walk();
    std::vector<uint32_t> images;
    for (const Step& s : walk) images.push_back(s.image);
    EXPECT_EQ(images, (std::vector<uint32_t>{0, 2, 3, 3, 4, 4, 4})) << "standing, then the walking macro in order";
    expect_frames_show_the_hero(run);
}

}  // namespace
