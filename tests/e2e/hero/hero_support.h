// The hero end to end, headless and native, on a builder disc with the
// synthetic main module: the real start-up loads the resident record (the
// sprite macro block on channel 3, 24 run-length hero images on channel 4,
// the hero's collision block on channel 5) and the real main enters
// playfield 5 at entry 5 with the map the test gives. The real drop_sprite
// runs its frame loop; two stand-ins that hand on to the real routines play
// a list of scenes in it. update_tools (after the motion and the scroll,
// before the draw) sets each scene's hero up at its start cell with the real
// init_vorn, throws the rope and uses the big-jump item as the scene says,
// and notes each frame as it is drawn; screen_dimmer (after the stick is
// read, before the button filter and the motion) gives the scene's stick, a
// press of button 1 for a thrust and a hit's knockback. A scene with hooks
// keeps the stick and buttons the --script input gives through the real
// check_stick and button filter, and lets its test pose the hero before the
// weapon's use. The tests check the frames with their own run-length decoder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/host/host_test_support.h"
#include "tests/support/level/level_disc.h"

namespace hero_e2e {

namespace fs = std::filesystem;

using level_disc::sector_bytes;
using level_disc::stride;   // three screens wide
using level_disc::lines;
using level_disc::map_width;
constexpr uint32_t map_sectors = 9;
constexpr uint32_t map_rows = map_sectors * sector_bytes / map_width;
constexpr uint32_t view_x_cells = 40;            // the entry's view

// The map: map_rows rows of map_width cells, all empty.
std::string empty_map();
char& map_cell(std::string& map, int32_t x, int32_t y);

// The start cell of the entry: the hero's feet.
int32_t entry_x();
int32_t entry_y();

// Plane B's colour of background index i: the level's palette, no two alike.
using level_disc::level_colour;

// Big-endian writes into a sector's bytes.
using level_disc::put32;
using level_disc::put16;

// The key list's bytes: the end mark alone.
std::string key_list_bytes();

struct Drawn;
// What a scene with live input asks of its test, each at its place in the
// frame: after the hero's set-up, for each new press the hold filter takes,
// before each use of a weapon, for each frame drawn, and after each frame
// (whether the scene goes on; its stick list bounds it still).
struct SceneHooks {
    std::function<void()> set_up = [] {};
    std::function<void()> new_press = [] {};
    std::function<void()> before_weapon = [] {};
    std::function<void(const Drawn&)> drawn = [](const Drawn&) {};
    std::function<bool()> goes_on = [] { return true; };
};

// One scene: the hero set up at (x, y), then one frame for each stick
// direction of the script. With big_jump the big-jump item is used in the
// first frame, after the hero's motion.
struct Scene {
    int32_t x, y;
    std::vector<uint8_t> sticks;
    bool big_jump = false;
    // Per frame: 't' button 1 pressed (the loop's sword thrust before the
    // hero's motion), 'r' the rope thrown after it, 'k' a hit after it that
    // knocks the hero back by knockback_count to the right in the next
    // frame; ' ' (or past the end) nothing.
    std::string presses = "";
    // With hooks the stick and the buttons come from the --script input, and
    // sticks.size() is the most frames the scene runs.
    const SceneHooks* hooks = nullptr;
};
constexpr int32_t knockback_count = 3;
// The ropes held at the start of each scene.
constexpr uint16_t ropes_at_start = 2;
// The colour index the rope's segment code draws with.
constexpr uint8_t rope_colour = 0x28;

// Each frame drawn: the set-up frame of each scene, then one per frame.
struct Drawn {
    int32_t map_x, map_y;
    int32_t slot_x, slot_y;
    uint32_t facing;
    uint32_t image;      // the image number slot_frame[0] points at
    uint8_t action;      // the id of the hero's action
    uint64_t dump;       // the field whose dump shows it
    // The rope as drawn: its state, column and rows, the view, the ropes held.
    uint8_t rope = 0;
    int32_t rope_x = 0, rope_low_y = 0, rope_tip_y = 0, view_x = 0, view_y = 0;
    uint16_t ropes = 0;
    uint32_t glove = 0;  // glove_timer at the glove's step of the frame
    int32_t scroll_x = 4 * int32_t(view_x_cells), scroll_y = 0;   // plane B's scroll, pixels
};
struct Observed {
    std::vector<uint32_t> macro_table_entries;   // the first four, less macro_block_buf (0: clear)
    std::vector<Drawn> drawn;
    bool image_known = true;
    std::vector<std::string> calls;
    std::vector<uint8_t> exits;   // the exit test's non-zero bytes, one per frame that saw one
};
extern Observed seen;

// Where the words of the resident macro block's three macros start.
using level_disc::macro_words_at;

struct HeroRun {
    fs::path dir, saves_folder;
    bool ok = false;
    int status = -1;
    std::string log, error;
};
// What a run gives the program besides the map and the scenes.
struct RunSettings {
    std::string keys = key_list_bytes();   // the playfield's key record
    std::string script;                    // the --script input, if any
    bool dump_every_field = true;          // else the hooks choose the dumps
};

// Builds the disc with `map` and runs the program on it, the real visit
// playing `scenes`.
HeroRun run_hero_program(const std::string& tag, const std::string& map, const std::vector<Scene>& scenes,
                         const RunSettings& settings = {});

// Builds the disc with `map` and runs the program on it with the real
// drop_sprite: the hero starts at the entry cell, `script` is the --script
// input, and the program quits as frame `frames` + 1 of the visit begins.
// seen.drawn holds each frame as drawn from the visit's second on (the
// first, before any input, is not noted), each with the field whose dump
// shows its page; every field from the first frame on is dumped.
HeroRun run_real_visit(const std::string& tag, const std::string& map, const std::string& script, size_t frames);

// The field a dump shows with the hero's image `image` drawn at slot (sx, sy),
// plane B in the colours plane_B gives each index.
std::vector<uint32_t> expected_frame(int32_t sx, int32_t sy, uint32_t image,
                                     uint32_t (*plane_B)(uint32_t) = level_colour,
                                     int32_t scroll = 4 * int32_t(view_x_cells));
// The same with the rope drawn first, one 16 × 4 segment per map row of it
// below the view's top row.
std::vector<uint32_t> expected_frame(const Drawn& d);

// Each drawn frame's dump shows the hero at his drawn place with his image.
void expect_frames_show_the_hero(const HeroRun& run);

// The frames drawn for `scenes`: each scene's set-up frame and its script's.
size_t frames_drawn(const std::vector<Scene>& scenes);

// What a suite plays: its disc's map and the scenes.
struct HeroProgram {
    std::string tag, map;
    std::vector<Scene> scenes;
};

// A suite of tests over one run of the program: Suite::program() gives what
// it plays; the run is made before the suite's first test and what it saw is
// kept for the suite.
template <class Suite>
class HeroEndToEnd : public ::testing::Test {
  protected:
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(run.dir, ignored);
    }
    void SetUp() override {
        HeroProgram program = Suite::program();
        if (!ran) {
            ran = true;
            run = run_hero_program(program.tag, program.map, program.scenes);
            suite_seen = seen;
        }
        seen = suite_seen;
        ASSERT_TRUE(run.ok) << run.error;
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(seen.drawn.size(), frames_drawn(program.scenes)) << run.log;
    }
    static inline HeroRun run;
    static inline Observed suite_seen;
    static inline bool ran = false;
};

}  // namespace hero_e2e
