// The hero's motions end to end in the real playfield loop (tests/e2e/hero/
// hero_support.h gives the program): five scenes on one map, each with its stick
// script. He walks off a ledge and drops into a pit three cells deep; slides
// down a slope of 86s; climbs a ladder and over its top; jumps straight and
// up-right against a low ceiling; and makes a big jump onto a ledge. The
// test works his map position out for every frame from the map with its own
// model of the motions and checks it against the frames drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hero/hero_setup.h"
#include "tests/e2e/hero/hero_support.h"
#include "tools/discbuild/vorn_module.h"

using namespace hero_e2e;

namespace {

// The cells: ground (and stair), wall, slope sliding right, ladder.
constexpr uint8_t ground = 1, wall = 57, slope = 86, ladder = 48;

// Walking off the ledge: the ledge's top row, its right end, the pit's floor
// three cells lower and the wall at the pit's far side.
constexpr int32_t ledge_y = 56, ledge_end_x = 57, pit_y = ledge_y + 3, pit_wall_x = 61;
// The slope: eight cells of 86 down to the right from (slope_x, slope_y),
// ground beyond its foot.
constexpr int32_t slope_x = 70, slope_y = 38, slope_cells = 8;
// The ladder: column ladder_x from ladder_top_y down to the floor at
// ladder_foot_y, floors on both sides at its foot and at its top.
constexpr int32_t ladder_x = 100, ladder_top_y = 24, ladder_foot_y = 38;
// The low ceiling: a wall row ceiling_y from ceiling_from_x to ceiling_to_x,
// five cells above the floor at room_y.
constexpr int32_t room_y = 56, ceiling_y = room_y - 5, ceiling_from_x = 64, ceiling_to_x = 70, jump_x = 68;
// The big jump: from the floor at big_floor_y onto a ledge three cells
// higher from big_ledge_x.
constexpr int32_t big_floor_y = 34, big_ledge_y = big_floor_y - 3, big_ledge_x = 66, big_x = 52;

std::string motions_map() {
    std::string m = empty_map();
    auto set = [&](int32_t x, int32_t y, uint8_t c) { map_cell(m, x, y) = char(c); };
    for (int32_t x = 50; x <= ledge_end_x; x++)
        for (int32_t y = ledge_y; y <= pit_y; y++) set(x, y, ground);
    for (int32_t x = ledge_end_x + 1; x < pit_wall_x; x++) set(x, pit_y, ground);
    for (int32_t y = pit_y - 9; y <= pit_y; y++) set(pit_wall_x, y, wall);

    for (int32_t k = 0; k < slope_cells; k++) set(slope_x + k, slope_y + k, slope);
    for (int32_t x = slope_x + slope_cells; x <= slope_x + slope_cells + 8; x++) set(x, slope_y + slope_cells, ground);

    for (int32_t x = ladder_x - 5; x <= ladder_x + 5; x++) {
        set(x, ladder_foot_y, ground);
        set(x, ladder_top_y, ground);
    }
    for (int32_t y = ladder_top_y; y <= ladder_foot_y; y++) set(ladder_x, y, ladder);

    for (int32_t x = ceiling_from_x; x <= 90; x++) set(x, room_y, ground);
    for (int32_t x = ceiling_from_x; x <= ceiling_to_x; x++) set(x, ceiling_y, wall);

    for (int32_t x = 48; x < big_ledge_x; x++) set(x, big_floor_y, ground);
    for (int32_t x = big_ledge_x; x <= big_ledge_x + 10; x++)
        for (int32_t y = big_ledge_y; y <= big_floor_y; y++) set(x, y, ground);
    return m;
}

std::vector<uint8_t> sticks(std::initializer_list<std::pair<uint8_t, int>> runs) {
    std::vector<uint8_t> s;
    for (auto [stick, frames] : runs) s.insert(s.end(), size_t(frames), stick);
    return s;
}

// The scenes: walking off the ledge, the slide, the ladder (the stick let go
// once the climb over the top has begun), the two jumps, the big jump.
std::vector<Scene> motion_scenes() {
    return {Scene{ledge_end_x - 3, ledge_y, sticks({{2, 8}})},
            Scene{slope_x, slope_y, sticks({{0, 5}})},
            Scene{ladder_x, ladder_foot_y, sticks({{8, 5}, {0, 6}})},
            Scene{jump_x, room_y, sticks({{8, 6}, {0, 2}, {1, 5}, {0, 2}})},
            Scene{big_x, big_floor_y, sticks({{0, 16}}), true}};
}

struct Pos {
    int32_t x, y;
    bool operator==(const Pos&) const = default;
};

// The test's own model of the hero's frame over the cells of this map.
class Model {
  public:
    Model(const std::string& map, const Scene& scene, std::vector<Pos>& path)
        : map_(map), x(scene.x), y(scene.y), path_(path) {
        path_.push_back({x, y});
        for (size_t f = 0; f < scene.sticks.size(); f++) {
            frame(scene.sticks[f]);
            if (scene.big_jump && f == 0) jumping = big = true, step = 0;
            path_.push_back({x, y});
        }
    }

  private:
    uint8_t at(int32_t cx, int32_t cy) const { return uint8_t(map_[size_t(cy) * map_width + size_t(cx)]); }
    static bool blocks(uint8_t c) { return c == wall || c == slope || c == 37; }
    static bool holds(uint8_t c) { return c == ground || c == ladder || blocks(c); }
    static int32_t rise_of(int32_t s) { return vorn_default_jump_rise_steps[size_t(s)]; }

    void frame(uint8_t stick) {
        up_delay = (up_delay + 1) & 0xFF;
        if (big && jumping) return rise(1, true);
        if (big && falling) {
            descend(1);
            if (falling && --step == -1) falling = false;
            if (!falling) big = false;
            return;
        }
        if (jumping) return rise(latched == 1 ? 1 : 0, false);
        if (falling) {
            descend(latched == 1 || latched == 2 ? 1 : 0);
            if (falling && --step == -1) falling = false;
            return;
        }
        if (on_ladder) return climb(latched != 0 ? latched : stick);
        if (!holds(at(x, y))) {
            for (int k = 0; k < 3; k++)
                if (!holds(at(x, y))) y += 1;
            return;
        }
        if (at(x, y) == slope) return slide();
        if (stick == 2) return walk();
        if (stick == 8 || stick == 1) return upward(stick);
    }

    void walk() {
        if (blocks(at(x + 1, y - 1))) return;
        if (at(x + 1, y - 1) == ground) {
            while (at(x + 1, y - 1) == ground) y -= 1;
            x += 1;
            return;
        }
        uint8_t foot = at(x + 1, y), below = at(x + 1, y + 1);
        if (blocks(foot)) return;
        if (holds(foot)) {
            x += 1;
        } else if (below == slope || below == 37) {
            y += 1;
        } else if (!blocks(below)) {
            x += 1, y += 1;
        }
    }

    void slide() {
        for (int move = 0; move < 2; move++) {
            uint8_t tested;
            if (uint8_t c = at(x + 1, y); c == ground || c == slope) {
                x += 1, tested = c;
            } else if (uint8_t d = at(x + 1, y + 1); d == ground || d == slope) {
                x += 1, y += 1, tested = d;
            } else {
                tested = at(x, y + 1);
                if (tested != slope) x += 1;
                y += 1;
            }
            if (tested == ground) return;
        }
    }

    void upward(uint8_t stick) {
        if (at(x, y) == ladder && at(x, y - 1) == ladder) {
            on_ladder = true, latched = 0, y -= 1;
            return;
        }
        if (blocks(at(x, y - 1)) || up_delay < 10) return;
        up_delay = 10, jumping = true, step = 0, latched = stick;
    }

    void climb(int32_t d) {
        if (d != 8 && d != 1 && d != 7) return;
        if (at(x, y - 1) != ladder) return;
        if (at(x, y - 11) == ladder) {
            y -= 1;
            return;
        }
        y -= 3, latched = 8;
        if (at(x, y - 1) != ladder) on_ladder = false, up_delay = 0;
    }

    void rise(int32_t dx, bool big_jump) {
        if (!big_jump || step < 4)
            for (int32_t n = 1; n <= rise_of(step); n++) {
                if (blocks(at(x, y - 1))) {
                    jumping = false, falling = true;
                    break;
                }
                y -= 1;
            }
        if (dx != 0)
            for (int u = 0; u < (step >= 2 ? 1 : 2) && jumping; u++) {
                if (blocks(at(x + dx, y))) {
                    jumping = false, falling = true;
                    break;
                }
                x += dx;
            }
        if (!jumping) {
            if (big_jump) step = 9;
            return;
        }
        if (++step == 4) jumping = false, falling = true, step = big_jump ? 9 : 3;
    }

    // One frame of the fall, steered by dx (0 or +1): held under a wall
    // ahead, landing on ground, the descent of the step's table entry, the
    // sideways step and, at step 0, a second one.
    void descend(int32_t dx) {
        bool landed = false;
        uint8_t tested = at(x + dx, y - 1);
        if (blocks(tested)) return;
        if (tested == ground) {
            while (at(x + dx, y - 1) == ground) y -= 1;
            tested = at(x + dx, y - 1);
            landed = true;
        } else {
            tested = at(x + dx, y);
            if (blocks(tested)) return;
            if (tested == ground) {
                landed = true;
            } else if (step >= 0 && step < 4) {
                for (int32_t n = 1; n <= rise_of(step); n++) {
                    tested = at(x + dx, y + 1);
                    if (blocks(tested)) {
                        falling = false;
                        return;
                    }
                    y += 1;
                    if (tested == ground) {
                        landed = true;
                        break;
                    }
                }
            }
        }
        if (landed) falling = false;
        if (blocks(tested)) return;
        x += dx;
        if (step >= 1 || landed) return;
        if (at(x + dx, y - 1) != 0) return;
        if (blocks(at(x + dx, y)) || at(x + dx, y) == ladder) return;
        x += dx;
    }

    const std::string& map_;
    int32_t x, y;
    std::vector<Pos>& path_;
    bool jumping = false, falling = false, big = false, on_ladder = false;
    int32_t step = 0, latched = 0, up_delay = 10;
};

class HeroMotionsEndToEnd : public HeroEndToEnd<HeroMotionsEndToEnd> {
  public:
    static HeroProgram program() { return {"hero_motions", motions_map(), motion_scenes()}; }

  protected:
    // Scene n's frames as the model works them out, and as drawn.
    static std::vector<Pos> expected(size_t n) {
        std::vector<Pos> path;
        Model(motions_map(), motion_scenes()[n], path);
        return path;
    }
    static std::vector<Drawn> drawn(size_t n) {
        std::vector<Scene> scenes = motion_scenes();
        size_t first = frames_drawn({scenes.begin(), scenes.begin() + long(n)});
        return {seen.drawn.begin() + long(first), seen.drawn.begin() + long(first + scenes[n].sticks.size() + 1)};
    }
    // The scene's frames show the hero at the model's positions, facing
    // right, drawn where his place in the view puts him.
    static void expect_scene(size_t n, const std::vector<Pos>& path) {
        std::vector<Drawn> d = drawn(n);
        ASSERT_EQ(d.size(), path.size());
        for (size_t k = 0; k < path.size(); k++) {
            SCOPED_TRACE("frame " + std::to_string(k));
            EXPECT_EQ(d[k].map_x, path[k].x);
            EXPECT_EQ(d[k].map_y, path[k].y);
            EXPECT_EQ(d[k].facing, 2u);
            EXPECT_EQ(d[k].slot_x, path[k].x - d[k].view_x - hero_reference_right);
            EXPECT_EQ(d[k].slot_y, path[k].y - d[k].view_y - hero_height);
        }
    }
};

TEST_F(HeroMotionsEndToEnd, WalkingOffTheLedgeHeDropsIntoThePitAndWalksToItsWall) {
    std::vector<Pos> path = expected(0);
    expect_scene(0, path);
    // Three steps on the ledge, a step down off its end, the drop of two
    // cells in one frame onto the pit's floor, two steps, the wall.
    EXPECT_EQ(path[3], (Pos{ledge_end_x, ledge_y}));
    EXPECT_EQ(path[4], (Pos{ledge_end_x + 1, ledge_y + 1}));
    EXPECT_EQ(path[5], (Pos{ledge_end_x + 1, pit_y}));
    EXPECT_EQ(path.back(), (Pos{pit_wall_x - 1, pit_y}));
    EXPECT_EQ(path[path.size() - 2], path.back());
}

TEST_F(HeroMotionsEndToEnd, OnTheSlopeHeSlidesTwoCellsAndTwoUnitsAFrameOntoTheGround) {
    std::vector<Pos> path = expected(1);
    expect_scene(1, path);
    for (size_t k = 1; k <= 4; k++) EXPECT_EQ(path[k], (Pos{slope_x + 2 * int32_t(k), slope_y + 2 * int32_t(k)}));
    EXPECT_EQ(path.back(), (Pos{slope_x + slope_cells, slope_y + slope_cells}));
    EXPECT_EQ(drawn(1).back().action, 0) << "the slide ends standing";
}

TEST_F(HeroMotionsEndToEnd, HeClimbsTheLadderAndOverItsTopWithTheStickLetGo) {
    std::vector<Pos> path = expected(2);
    expect_scene(2, path);
    // One unit a frame up the ladder, three a frame over its top, then the
    // drop back onto its top cell, where he stands.
    EXPECT_EQ(path[1], (Pos{ladder_x, ladder_foot_y - 1}));
    EXPECT_EQ(path[4].y - path[5].y, 3);
    EXPECT_EQ(path.back(), (Pos{ladder_x, ladder_top_y}));
    std::vector<Drawn> d = drawn(2);
    EXPECT_EQ(d[1].action, 12) << "climbing the ladder";
    EXPECT_EQ(d[5].action, 13) << "climbing over";
    EXPECT_EQ(d.back().action, 0) << "standing at the top";
}

TEST_F(HeroMotionsEndToEnd, BothJumpsStopUnderTheCeilingAndComeDown) {
    std::vector<Pos> path = expected(3);
    expect_scene(3, path);
    // The straight jump rises to the cell under the ceiling and hangs there
    // while its fall steps run out; the directed one is stopped under the
    // ceiling's end and falls past it to the right.
    EXPECT_EQ(path[3], (Pos{jump_x, ceiling_y + 1}));
    EXPECT_EQ(path[7], (Pos{jump_x, room_y}));
    EXPECT_EQ(path[11], (Pos{ceiling_to_x, ceiling_y + 1}));
    EXPECT_GT(path.back().x, ceiling_to_x);
    EXPECT_EQ(path.back().y, room_y);
}

TEST_F(HeroMotionsEndToEnd, TheBigJumpLandsOnTheLedge) {
    std::vector<Pos> path = expected(4);
    expect_scene(4, path);
    int32_t top = big_floor_y;
    for (int32_t r : vorn_default_jump_rise_steps) top -= r;
    EXPECT_EQ(path[5], (Pos{big_x + 6, top})) << "four frames of rise, 2, 2, 1 and 1 to the side";
    for (size_t k = 6; k <= 11; k++) EXPECT_EQ(path[k], (Pos{big_x + 6 + int32_t(k) - 5, top})) << "steps 9 to 4";
    EXPECT_EQ(path.back().y, big_ledge_y);
    EXPECT_GE(path.back().x, big_ledge_x);
    std::vector<Drawn> d = drawn(4);
    EXPECT_EQ(d[1].action, 4) << "the big jump's action";
    EXPECT_EQ(d.back().action, 0) << "standing on the ledge";
}

TEST_F(HeroMotionsEndToEnd, TheFramesShowTheHeroWhereHeIs) { expect_frames_show_the_hero(run); }

}  // namespace
