// The playfield visit end to end, headless and native, on a builder disc
// with the synthetic main module: the real start-up and the real main enter
// playfield 5 at entry 5 through the real loader, and the real drop_sprite
// sets the playfield up (hero, a walker, the cyclic frame alarm) and runs
// its frame loop: the real move_vorn, check_enemy_motion and the layered
// draw into plane A's hidden page, flipped each frame. The routines of
// later subsystems it calls (combat, projectiles, tools, signs, hearts) are
// this program's recording doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/core/display_setup.h"
#include "game/core/rle_sprites.h"
#include "game/enemies/dispatcher.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/macros.h"
#include "game/enemies/sprite_records.h"
#include "game/enemies/walkers.h"
#include "game/hero/hero_setup.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/playfield_entry.h"
#include "game/playfield/sprite_slots.h"
#include "guest_programs/enemy_mark.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/level/level_disc.h"
#include "tests/support/overworld_doubles.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the level ----------------------------------------------------------------

using namespace level_disc;
using namespace walk_level;

// The map's cells: the hero's floor, the walker's floor and walls, an exit
// zone cell (12) in the floor a few cells right of the hero's start cell
// with the exit marker 79 above it.
constexpr uint8_t cell_floor = 5, cell_stair = 1, cell_wall = 57, cell_exit_zone = 12, cell_exit = 79;
constexpr int32_t exit_distance = 6;

// The walker (type 1) in slot 1 between walls at 50 and 90 on row 25, drawn
// in layer 1 by code that paints a block of colour 40 + its slot.
constexpr uint32_t walker = 1, enemy_slots = 1;
constexpr int32_t bounce_row = 25, bounce_left_wall = 50, bounce_right_wall = 90, bounce_start = 80;
constexpr uint8_t enemy_layer = 1;


std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    auto cell = [&](int32_t x, int32_t y) -> char& { return m[size_t(y) * map_width + size_t(x)]; };
    for (int32_t x = start_x() - 10; x < start_x() + 30; x++) cell(x, hero_row()) = char(cell_floor);
    cell(start_x() + exit_distance, hero_row()) = char(cell_exit_zone);
    cell(start_x() + exit_distance, hero_row() - 1) = char(cell_exit);
    for (int32_t x = 45; x <= 100; x++) cell(x, bounce_row) = char(cell_stair);
    for (int32_t y : {bounce_row - 1, bounce_row}) {
        cell(bounce_left_wall, y) = char(cell_wall);
        cell(bounce_right_wall, y) = char(cell_wall);
    }
    return m;
}
// The playfield's definitions, as the loader brings them: the key list of
// the four graphics blocks, then the 20 definitions from +32.
std::string playfield_info_bytes() {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(graphics_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    const size_t d = 32 + sprite_definition::size * (walker - 1);
    b[d + sprite_definition::type] = 1;
    put16(b, d + sprite_definition::graphics_key, uint32_t(graphics_keys[0]));
    put16(b, d + sprite_definition::start_x, uint32_t(bounce_start));
    put16(b, d + sprite_definition::start_y, uint32_t(bounce_row));
    b[d + sprite_definition::layer] = char(enemy_layer);
    b[d + sprite_definition::frame_delay] = 1;
    put16(b, d + sprite_definition::present, 1);
    b[d + sprite_definition::sleep_mode_1] = 3;   // awake
    b[d + sprite_definition::sleep_mode_2] = 3;
    b[d + sprite_definition::combat_kind] = 1;
    put16(b, d + walker_definition::direction, facing_right);
    put16(b, d + walker_definition::range_left, 40);
    put16(b, d + walker_definition::range_right, 120);
    put16(b, d + walker_definition::turn_chance, 0);
    return b;
}

// The sprite macro block: three macros, one of one word, one starting 0xFFFF.
const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};

// ---- what the run showed ----------------------------------------------------------

// Each frame as the combat step sees it: after the motion, before the draw.
struct FrameSeen {
    uint32_t page;
    int32_t hero_x, hero_y, walker_x, walker_y;
    uint32_t walker_alive;
    uint8_t exit_zone;
};
struct Observed {
    std::vector<std::string> calls;
    std::vector<FrameSeen> frames;
};
Observed seen;

}  // namespace

std::vector<std::string>& noted_calls() { return seen.calls; }

// The routines of later subsystems the visit reaches: each notes its call
// and answers 0 (no hit, no door, no subscreen choice).
#define ZERO_DOUBLE(name)                     \
    ROUTINE_DECL(test_##name, name##_at);     \
    ROUTINE(test_##name)                      \
        COUNT(1);                             \
        seen.calls.push_back(#name);          \
        D0 = 0;                               \
        RTS();                                \
    END_DOUBLE(test_##name)

ZERO_DOUBLE(call_subscreen)
ZERO_DOUBLE(can_open_door)
ZERO_DOUBLE(check_projectiles)
ZERO_DOUBLE(check_sprite_collisions)
ZERO_DOUBLE(check_tool_collision)
ZERO_DOUBLE(clear_projectiles)
ZERO_DOUBLE(create_playfield_tools)
ZERO_DOUBLE(dim_lantern)
ZERO_DOUBLE(display_got_sign)
ZERO_DOUBLE(display_rubies_sign)
ZERO_DOUBLE(draw_life_hearts)
ZERO_DOUBLE(draw_projectiles)
ZERO_DOUBLE(draw_tools)
ZERO_DOUBLE(erase_life_hearts)
ZERO_DOUBLE(erase_projectiles)
ZERO_DOUBLE(erase_tools)
ZERO_DOUBLE(init_combat)
ZERO_DOUBLE(init_environment_projectiles)
ZERO_DOUBLE(kill_sprite)
ZERO_DOUBLE(lantern_brightness)
ZERO_DOUBLE(restore_life)
ZERO_DOUBLE(take_out_got_sign)
ZERO_DOUBLE(take_out_locked_sign)
ZERO_DOUBLE(take_out_rubies_sign)
ZERO_DOUBLE(update_projectiles)
ZERO_DOUBLE(update_tools)
ZERO_DOUBLE(wait_got_sign)
ZERO_DOUBLE(wait_rubies_sign)
ZERO_DOUBLE(win_game)

// The frames a run ends after (the program's exit, as a quit would), 0 for
// no end but the field limit.
size_t frames_to_play = 0;

// check_enemy_combat(): no hit; notes the frame.
ROUTINE_DECL(test_check_enemy_combat, check_enemy_combat_at);
ROUTINE(test_check_enemy_combat)
    COUNT(1);
    seen.frames.push_back({page_A, hero_map_x, hero_map_y,
                           int32_t(read32(slot_position[walker] + sprite_position::map_x)),
                           int32_t(read32(slot_position[walker] + sprite_position::map_y)), slot_alive[walker],
                           hero_exit_zone});
    if (seen.frames.size() == frames_to_play) {
        push32(0);
        CALL(lib_exit);
    }
    D0 = 0;
    RTS();
END_DOUBLE(test_check_enemy_combat)

// init_audio(): the sound is not set up (the audio's own end-to-end program
// plays it); the music file counts as unopened, so each piece the visit
// starts counts as ended at once.
ROUTINE_DECL(test_visit_init_audio, init_audio_at);
ROUTINE(test_visit_init_audio)
    COUNT(1);
    seen.calls.push_back("init_audio");
    music_path = 0xFFFFFFFFu;
    RTS();
END_DOUBLE(test_visit_init_audio)

namespace {

constexpr int32_t field_limit = 300;

struct VisitRun {
    fs::path dir;
    bool ok = false;
    int status = -1;
    std::string log;
    Observed seen;
};

// Builds the disc and runs the program on it with the --script input, if any.
VisitRun run_visit(const std::string& tag, const std::string& script, size_t frames) {
    VisitRun r;
    r.dir = fresh_folder(tag.c_str());
    const fs::path& dir = r.dir;
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "info.bin", playfield_info_bytes());
    write_file(dir / "graphics.bin", graphics_bytes(guest_enemy_mark, guest_enemy_mark_size));
    write_level_files(dir);
    write_file(dir / "macros.bin", macro_block_bytes(block_macros));
    write_file(dir / "hero.bin", hero_graphics_bytes());
    write_file(dir / "map.bin", map_bytes());
    std::string bin = native(dir / "visit.bin");
    std::string error;
    r.ok = discbuild_write(disc_description(), native(dir), bin, native(dir / "visit.cue"), &error);
    EXPECT_TRUE(r.ok) << error;
    if (!r.ok) return r;
    seen = Observed{};
    frames_to_play = frames;
    entries_chosen = {walk_entry};
    presented_count = 0;
    poll_count = 0;
    input_script_count = 0;
    tall_level_logged = false;
    for (NativeFunction f : {sattenuation, init_audio, test_init_audio, play_overworld_music, stop_overworld_music})
        withdraw_routine(f);
    std::vector<std::string> args = {"--headless", "--trace", "--frames", std::to_string(field_limit), bin};
    if (!script.empty()) args.insert(args.end() - 1, {"--script", script});
    ProgramRun run = run_installed_program(program, args);
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    log_level = 1;
    return r;
}

// A suite of tests over one run: Suite::script() gives its input and
// Suite::frames() the frames it ends after.
template <class Suite>
class VisitSuite : public ::testing::Test {
  protected:
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(run.dir, ignored);
    }
    void SetUp() override {
        if (!ran) {
            ran = true;
            run = run_visit(Suite::tag(), Suite::script(), Suite::frames());
        }
        ASSERT_TRUE(run.ok);
        seen = run.seen;
        status = run.status;
        log = run.log;
    }
    static inline VisitRun run;
    static inline bool ran = false;
    int status = -1;
    std::string log;
};

// The stick held right from the start: the hero walks into the exit zone
// under marker 79.
class VisitExitEndToEnd : public VisitSuite<VisitExitEndToEnd> {
  public:
    static std::string tag() { return "visit_exit"; }
    static std::string script() { return "1:R:5000"; }
    // The run ends at the field limit in the load after the exit.
    static size_t frames() { return 0; }
};

// The sector the loader plays a playfield's first record from.
uint32_t playfield_sector(uint32_t p) { return 201 + 192 * p; }

TEST_F(VisitExitEndToEnd, TheHeroWalksIntoTheExitZoneAndMainTakesItsExitRecord) {
    ASSERT_EQ(status, 0) << log;
    ASSERT_FALSE(seen.frames.empty()) << log;
    size_t f = 0;
    for (; f < seen.frames.size() && seen.frames[f].exit_zone == 0; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(seen.frames[f].hero_x, start_x() + int32_t(f)) << "a cell a frame to the right";
        EXPECT_EQ(seen.frames[f].hero_y, start_y());
    }
    ASSERT_LT(f, seen.frames.size()) << "the exit byte was never set";
    EXPECT_EQ(seen.frames[f].hero_x, start_x() + exit_distance) << "on the exit zone cell";
    EXPECT_EQ(seen.frames[f].exit_zone, cell_exit) << "the marker above it";
    EXPECT_EQ(f + 1, seen.frames.size()) << "the visit ends in the frame after";
    // Marker 79 gives 1: main takes playfield 5's exit record 1, which leads
    // into playfield 4, and the loader plays that playfield's record.
    const VornPlace next = vorn_default_exits()[size_t(vorn_default_exit_bases()[pf] + 1)];
    ASSERT_EQ(next.pf, 4);
    const size_t alarm = log.find("F$Alarm fn 2 sig 505");
    ASSERT_NE(alarm, std::string::npos);
    const std::string load = " from sector ";   // of the loader's SS_Play line
    const size_t played = log.find(load, alarm);
    ASSERT_NE(played, std::string::npos) << "no load after the visit";
    EXPECT_EQ(log.substr(played + load.size(), log.find(' ', played + load.size()) - played - load.size()),
              std::to_string(playfield_sector(uint32_t(next.pf))));
    EXPECT_EQ(log.find(load, played + 1), std::string::npos) << "one load only";
}

// No input: the hero stands while the walker patrols.
class VisitEndToEnd : public VisitSuite<VisitEndToEnd> {
  public:
    static std::string tag() { return "visit"; }
    static std::string script() { return ""; }
    static size_t frames() { return 40; }
};

TEST_F(VisitEndToEnd, TheVisitSetsUpTheCyclicFrameAlarmAndItsFramesRun) {
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("F$Alarm fn 2 sig 505"), std::string::npos) << "the cyclic frame alarm";
    // The trap before the cyclic alarm's is the previous alarm's deletion
    // (function 0), both from drop_sprite.
    const size_t create = log.find("os9 56 d0=00000000 d1=00000002 d2=000001f9");
    ASSERT_NE(create, std::string::npos) << log;
    const size_t line_start = log.rfind("\nos9 ", create - 2);
    ASSERT_NE(line_start, std::string::npos);
    const std::string before = log.substr(line_start + 1, log.find('\n', line_start + 1) - line_start - 1);
    EXPECT_EQ(before.rfind("os9 56 ", 0), 0u) << before;
    EXPECT_NE(before.find(" d1=00000000 "), std::string::npos) << before;
    EXPECT_NE(before.find("(drop_sprite)"), std::string::npos) << before;
    EXPECT_NE(log.find("(drop_sprite)", create), std::string::npos);
    for (const char* step : {"init_combat", "create_playfield_tools", "init_environment_projectiles"})
        EXPECT_NE(std::find(seen.calls.begin(), seen.calls.end(), step), seen.calls.end()) << step;
    ASSERT_EQ(seen.frames.size(), 40u) << log;
}

TEST_F(VisitEndToEnd, EachFrameDrawsIntoTheOtherPageWhileTheWalkerPatrols) {
    ASSERT_GT(seen.frames.size(), 2u);
    bool walked = false;
    for (size_t f = 0; f < seen.frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const FrameSeen& now = seen.frames[f];
        if (f > 0) {
            EXPECT_NE(now.page, seen.frames[f - 1].page) << "the pages alternate";
        }
        EXPECT_EQ(now.hero_x, start_x()) << "no input: he stands";
        EXPECT_EQ(now.hero_y, start_y());
        EXPECT_EQ(now.walker_alive, 1u);
        EXPECT_EQ(now.walker_y, bounce_row);
        EXPECT_GT(now.walker_x, bounce_left_wall);
        EXPECT_LT(now.walker_x, bounce_right_wall);
        if (f > 0 && now.walker_x != seen.frames[f - 1].walker_x) walked = true;
        EXPECT_EQ(now.exit_zone, 0);
    }
    EXPECT_TRUE(walked) << "the real enemy motion moved the walker";
}

// Two runs in one process: the second, after a visit whose cyclic alarm was
// still running at its exit, plays its first disc play and its frames like
// the first.
TEST(VisitRunsEndToEnd, ASecondRunInTheSameProcessPlaysLikeTheFirst) {
    std::vector<VisitRun> runs;
    for (const char* tag : {"visit_run_1", "visit_run_2"}) runs.push_back(run_visit(tag, "", 12));
    for (const VisitRun& r : runs) {
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.status, 0) << r.log;
        ASSERT_EQ(r.seen.frames.size(), 12u) << r.log;
    }
    for (size_t f = 0; f < 12; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const FrameSeen &a = runs[0].seen.frames[f], &b = runs[1].seen.frames[f];
        EXPECT_EQ(std::tie(a.page, a.hero_x, a.hero_y, a.walker_x, a.walker_y, a.walker_alive),
                  std::tie(b.page, b.hero_x, b.hero_y, b.walker_x, b.walker_y, b.walker_alive));
    }
    EXPECT_EQ(runs[0].seen.calls, runs[1].seen.calls);
    for (const VisitRun& r : runs) {
        std::error_code ignored;
        fs::remove_all(r.dir, ignored);
    }
}

}  // namespace

