// The hero end to end, headless and native, on a builder disc with the
// synthetic main module: the real start-up loads the resident record (the
// sprite macro block on channel 3, 24 run-length hero images on channel 4)
// and the real main enters playfield 5 at entry 5 with the map the test
// gives. This program's drop_sprite plays a list of scenes: each sets the
// hero up at its start cell with the real init_sprites and init_vorn, then
// runs one frame per frame tick of a cyclic alarm: the stick from the
// scene's script, a scripted thrust, the real move_vorn, a scripted hit or
// rope throw, the rope drawn with the real draw_rope (the module's segment
// code, interpreted) and his image with the real draw_sprite_rle into plane
// A's hidden page, the flip and the rope's erase. The tests check the frames
// with their own run-length decoder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "tests/host/host_test_support.h"

namespace hero_e2e {

namespace fs = std::filesystem;

constexpr uint32_t sector_bytes = 2048;
constexpr uint32_t stride = 1152, lines = 240;   // three screens wide
constexpr uint32_t map_width = stride / 4;
constexpr uint32_t map_sectors = 9;
constexpr uint32_t map_rows = map_sectors * sector_bytes / map_width;
constexpr uint32_t view_x_cells = 40;            // the entry's view

// The map: map_rows rows of map_width cells, all empty.
std::string empty_map();
char& map_cell(std::string& map, int32_t x, int32_t y);

// The start cell of the entry: the hero's feet.
int32_t entry_x();
int32_t entry_y();

// One scene: the hero set up at (x, y), then one frame for each stick
// direction of the script. With big_jump the big-jump item is used in the
// first frame, after the hero's frame, as the weapon routine does.
struct Scene {
    int32_t x, y;
    std::vector<uint8_t> sticks;
    bool big_jump = false;
    // Per frame, as the playfield loop's other parts would: 't' button 1
    // pressed (a sword thrust before the hero's frame), 'r' the rope thrown
    // after it (as the weapon's use), 'k' a hit after it that knocks the hero
    // back by knockback_count to the right; ' ' (or past the end) nothing.
    std::string presses = "";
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
constexpr uint32_t macro_words_at = 32;

struct HeroRun {
    fs::path dir, saves_folder;
    bool ok = false;
    int status = -1;
    std::string log, error;
};
// Builds the disc with `map` and runs the program on it, playing `scenes`.
HeroRun run_hero_program(const std::string& tag, const std::string& map, const std::vector<Scene>& scenes);

// The field a dump shows with the hero's image `image` drawn at slot (sx, sy).
std::vector<uint32_t> expected_frame(int32_t sx, int32_t sy, uint32_t image);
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
