// Entering playfields end to end, headless and native, on a builder disc with
// the synthetic main module: the real start-up and main load the resident
// data and the world, the overworld's double chooses entry 4 (playfield 5,
// three screens wide, the view 40 cells in), and the real loader, playfield,
// demo_playfield, geometry and line table prepare the level. The real
// drop_sprite runs the visit: the test notes what the entry left in guest
// memory as main hands over (plane_A_over_B, its last step), and each frame
// what the frame loop sees (update_tools, before the draw): the arguments
// the visit got, the hero's cell as the loop classifies it, the page drawn
// and the view. The stick held left walks the hero into the exit zone under
// marker 79, which gives 1: main takes playfield 5's exit 1 into playfield 4
// (three screens high, the view 70 cells down), whose visit ends with -1 (a
// leave request) after a few frames; main goes back to the overworld, where
// the next choice quits. Every field is dumped: each frame's page shows the
// level's window through plane A (the hero has no images on this disc),
// checked against the images and palettes this test made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "game/playfield/playfield_entry.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/level/level_disc.h"
#include "tests/support/one_run_suite.h"
#include "tests/support/overworld_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the two levels ---------------------------------------------------------

constexpr uint32_t sector_bytes = 2048;
constexpr uint32_t image_bytes_total = 1152 * 240;   // both levels: 276,480 bytes, 135 sectors
constexpr uint32_t image_sectors = image_bytes_total / sector_bytes;
constexpr uint32_t phase_one_image_sectors = 60;
constexpr uint32_t wide_entry = 4;                   // vorn_default_entries(): playfield 5
constexpr uint32_t wide_pf = 5, tall_pf = 4;

struct Level {
    uint32_t pf;
    uint32_t stride, lines;
    uint32_t hero_x, hero_y;   // map cells: the hero's start (main adds 1 to the record's y)
    uint8_t hero_cell;
};
const Level wide = {wide_pf, 1152, 240, 150, 41, 74};
const Level tall = {tall_pf, 384, 720, 20, 101, 48};

// The wide level: vertical stripes 4 pixels wide, no index repeating within
// 127 stripes. The tall one: horizontal bands 4 lines high, four columns
// across. Indices 1 to 127: none is plane B's key colour.
uint8_t wide_index(uint32_t, uint32_t column) { return uint8_t(1 + (column / 4) * 5 % 127); }
uint8_t tall_index(uint32_t line, uint32_t column) { return uint8_t(1 + ((line / 4) * 3 + column / 96) % 127); }
uint8_t image_index(const Level& l, uint32_t line, uint32_t column) {
    return l.pf == wide_pf ? wide_index(line, column) : tall_index(line, column);
}

// Each level's 128 colours, in video range and away from the key colours.
uint32_t level_colour(const Level& l, uint32_t i) {
    uint32_t m = l.pf == wide_pf ? 53 : 71;
    return (20 + (i * m) % 212) << 16 | (20 + (i * 29 + m) % 212) << 8 | (20 + (i * 101) % 212);
}

std::string image_part(const Level& l, uint32_t first_sector, uint32_t sectors) {
    std::string bytes;
    for (uint32_t at = first_sector * sector_bytes; at < (first_sector + sectors) * sector_bytes; at++)
        bytes += char(image_index(l, at / l.stride, at % l.stride));
    return bytes;
}

// The record sector that carries the palette: bytes 4 to 387 the colours.
std::string palette_sector(const Level& l) {
    std::string b(sector_bytes, '\0');
    for (uint32_t i = 0; i < 128; i++) {
        uint32_t c = level_colour(l, i);
        b[4 + 3 * i] = char(c >> 16);
        b[5 + 3 * i] = char(c >> 8);
        b[6 + 3 * i] = char(c);
    }
    return b;
}

// The map: free cells, the hero's start cell holding its code; on the wide
// level a floor to his left with an exit zone cell (12) exit_distance cells
// away under the exit marker 79.
constexpr uint8_t cell_floor = 5, cell_exit_zone = 12, cell_exit = 79;
constexpr uint32_t exit_distance = 4;
uint32_t map_width_of(const Level& l) { return l.stride / 4; }
std::string map_bytes(const Level& l) {
    std::string m(9 * sector_bytes, '\0');
    auto cell = [&](uint32_t x, uint32_t y) -> char& { return m[y * map_width_of(l) + x]; };
    cell(l.hero_x, l.hero_y) = char(l.hero_cell);
    if (l.pf == wide_pf) {
        for (uint32_t x = l.hero_x - 10; x < l.hero_x; x++) cell(x, l.hero_y) = char(cell_floor);
        cell(l.hero_x - exit_distance, l.hero_y) = char(cell_exit_zone);
        cell(l.hero_x - exit_distance, l.hero_y - 1) = char(cell_exit);
    }
    return m;
}

using level_disc::put32;

// No graphics keys: the key list ends at once.
std::string key_list_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, 0, 0xFFFFFFFFu);
    return b;
}

// Plane A's colours in the resident record's palette block (long k for FCT A
// entry 12 + k): colour 0, the empty pages' colour, is true black, plane A's
// key colour; the others are bright.
using level_disc::plane_A_palette_bytes;

// Two projectile image sets for the records entered from the map.
using level_disc::image_set_bytes;

std::string level_record(const Level& l, const std::string& tag, bool from_map) {
    std::string d = "  goto " + std::to_string(201 + 192 * l.pf) + "\n";
    // Phase one: the key list, projectile data, the cycling ranges, the map,
    // the image's first sectors, the palette with the trigger.
    d += "  sectors 1 ch 0 sm data include keys.bin\n  sectors 1 ch 1 sm data\n  sectors 1 ch 2 sm data\n";
    d += "  sectors 9 ch 3 sm data include map_" + tag + ".bin\n";
    d += "  sectors " + std::to_string(phase_one_image_sectors) + " ch 4 sm video include image_" + tag + "_1.bin\n";
    d += "  sectors 1 ch 4 sm data+trigger include palette_" + tag + ".bin\n  skip 2\n";
    // Phase two: graphics blocks, collision blocks, the rest of the image.
    d += "  sectors 1 ch 0 sm data\n  sectors 3 ch 1 sm data\n";
    d += "  sectors " + std::to_string(image_sectors - phase_one_image_sectors - 1) + " ch 4 sm video include image_" +
         tag + "_2.bin\n";
    d += "  record 1 ch 4 sm video include image_" + tag + "_3.bin\n";
    // From the map a second record: projectile records, image sets, tools.
    if (from_map) d += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  record 1 ch 4 sm data\n";
    return d;
}

std::string disc_description() {
    std::string d = "file cdi_vorn\n  vorn\nend\n";
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 2 ch 0 sm video\n  record 1 ch 1 sm video\n";   // the world
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         "  sectors 2 ch 2 sm data\n  sectors 1 ch 3 sm data\n  sectors 2 ch 4 sm data\n  sectors 1 ch 5 sm data\n"
         "  record 1 ch 6 sm data\n";   // the resident data
    d += level_record(tall, "tall", false);
    d += level_record(wide, "wide", true);
    d += level_disc::silent_effects_lines();
    d += "end\n";
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 2\n  record 4 ch 1 sm data\nend\n";
    d += level_disc::silent_music_file({tall_pf, wide_pf});
    return d;
}

// ---- what the visits found ---------------------------------------------------------

// A frame as update_tools sees it, after the motion and before the draw.
struct FrameSeen {
    uint32_t page = 0;
    int32_t hero_x = 0, hero_y = 0, scroll_x = 0, scroll_y = 0;
    uint8_t exit_zone = 0;
    uint64_t field = 0;   // fields presented so far
};

struct Visit {
    uint32_t pf_number = 0;
    std::vector<int32_t> geometry;   // as geometry_of lists it
    uint8_t env_mode = 0;
    int32_t scroll_x = 0, scroll_y = 0, x = 0, y = 0;
    uint32_t lct_page = 0, text_buffer = 0, plane_B_buf0 = 0;
    std::vector<uint32_t> line_table;   // pf_height entries, at most 720
    uint32_t plane_A_nonzero = 0;         // bytes of the block (head and both pages) not 0
    uint32_t fct_A_entry_5 = 0;
    // In the first frame: drop_sprite's six arguments, the hero's cell record
    // as the loop classified it, the codes of his cell and the one right of it.
    std::vector<uint32_t> args;
    std::vector<uint8_t> hero_block;
    uint32_t hero_cell = 0, cell_right = 0;
    std::vector<FrameSeen> frames;
};

struct Observed {
    std::vector<std::string> calls;
    std::vector<Visit> visits;
};
Observed seen;

Visit& visit() { return seen.visits.back(); }

// The frames of the second visit before its leave request.
constexpr size_t second_visit_frames = 8;

void observe_entry() {
    Visit v;
    v.pf_number = pf_number;
    v.geometry = {pf_scroll_y_max,         pf_scroll_x_max,         int32_t(pf_env_index),
                  int32_t(pf_map_height),  int32_t(pf_height_cells), int32_t(pf_height),
                  int32_t(pf_map_width),   int32_t(pf_width_cells),  int32_t(pf_stride)};
    v.env_mode = pf_env_mode;
    v.scroll_x = pf_scroll_x;
    v.scroll_y = pf_scroll_y;
    v.x = pf_x;
    v.y = pf_y;
    v.lct_page = pf_lct_page;
    v.text_buffer = text_buffer;
    v.plane_B_buf0 = plane_B_buf0;
    for (uint32_t i = 0; i < std::min<uint32_t>(pf_height, 720); i++) v.line_table.push_back(read32(pf_line_table + 4 * i));
    for (uint32_t i = 0; i < 32 + 2 * 99840; i++) v.plane_A_nonzero += read8(plane_A_buf0 + i) != 0;
    v.fct_A_entry_5 = fct_table[uint32_t(fct_A)].entries[5];
    seen.visits.push_back(v);
}

}  // namespace

// ---- the visit observed ------------------------------------------------------------

std::vector<std::string>& noted_calls() { return seen.calls; }

// plane_A_over_B(), main's last step before drop_sprite, which has no labels
// and does not yield: after it the entry's state is noted; every field from
// the first visit on is dumped.
ROUTINE_DECL(test_plane_A_over_B, plane_A_over_B_at);
ROUTINE(test_plane_A_over_B)
    COUNT(1);
    {
        const uint32_t next = plane_A_over_B(plane_A_over_B_at);
        seen.calls.push_back("plane_A_over_B");
        observe_entry();
        if (seen.visits.size() == 1) {
            host_options.dump_every = 1;
            host_options.dump_from = int32_t(presented_count + 1);
        }
        return next;
    }
END_DOUBLE(test_plane_A_over_B)

// update_tools(), which has no labels and does not yield, step 15 of each
// frame: notes the frame (in the first, drop_sprite's arguments from its
// frame, A6, and the hero's cell); in the second visit's last frame a leave
// request is made, as a tool's would be. Then the real routine.
ROUTINE_DECL(test_update_tools, update_tools_at);
ROUTINE(test_update_tools)
    COUNT(1);
    if (visit().frames.empty()) {
        for (int k = 1; k <= 6; k++) visit().args.push_back(read32(A6 + 4 + 4 * uint32_t(k)));
        for (uint32_t i = 0; i < 32; i++) visit().hero_block.push_back(read8(hero_block_info.address() + i));
        push_args({uint32_t(hero_map_x), uint32_t(hero_map_y)});
        CALL(old_get_sprite_block);
        A7 += 8;
        visit().hero_cell = D0;
        push_args({uint32_t(hero_map_x + 1), uint32_t(hero_map_y)});
        CALL(old_get_sprite_block);
        A7 += 8;
        visit().cell_right = D0;
    }
    {
        FrameSeen f;
        f.page = page_A;
        f.hero_x = hero_map_x;
        f.hero_y = hero_map_y;
        f.scroll_x = pf_scroll_x;
        f.scroll_y = pf_scroll_y;
        f.exit_zone = hero_exit_zone;
        f.field = presented_count;
        visit().frames.push_back(f);
    }
    if (seen.visits.size() == 2 && visit().frames.size() == second_visit_frames) leave_playfield = 1;
    return update_tools(update_tools_at);
END_DOUBLE(test_update_tools)

namespace {

// ---- the frames as this test expects them --------------------------------------

uint32_t shown(uint32_t colour) { return level_disc::shown_colour(colour); }

// The field: the head tables' two rows (contrast 0) are black; row r shows
// line r - 2 of the window at full contrast: plane B's image from the scroll
// on in the level's colours, seen through plane A's empty page.
std::vector<uint32_t> expected_frame(const Level& l, uint32_t scroll_x, uint32_t scroll_y) {
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    for (uint32_t row = 2; row < uint32_t(frame_height); row++)
        for (uint32_t x = 0; x < uint32_t(frame_width); x++)
            frame[size_t(row) * frame_width + x] =
                shown(level_colour(l, image_index(l, scroll_y + row - 2, scroll_x + x / 2)));
    return frame;
}

class PlayfieldEntryEndToEnd : public OneRunSuite<PlayfieldEntryEndToEnd, ProgramRunRecord> {
  protected:
    // The program runs once, in the first test's set-up, for all of them.
    static ProgramRunRecord run_program() {
        ProgramRunRecord r;
        r.dir = fresh_folder("playfield_entry");
        const fs::path& dir = r.dir;
        fs::path program = dir / "program";
        fs::create_directories(program);
        write_file(dir / "keys.bin", key_list_bytes());
        write_file(dir / "sets.bin", image_set_bytes());
        write_file(dir / "plane_a_palette.bin", plane_A_palette_bytes());
        level_disc::write_silence_file(dir);
        for (const auto& [level, tag] : {std::pair{wide, "wide"}, std::pair{tall, "tall"}}) {
            std::string t = tag;
            write_file(dir / ("map_" + t + ".bin"), map_bytes(level));
            write_file(dir / ("palette_" + t + ".bin"), palette_sector(level));
            write_file(dir / ("image_" + t + "_1.bin"), image_part(level, 0, phase_one_image_sectors));
            write_file(dir / ("image_" + t + "_2.bin"),
                       image_part(level, phase_one_image_sectors, image_sectors - phase_one_image_sectors - 1));
            write_file(dir / ("image_" + t + "_3.bin"), image_part(level, image_sectors - 1, 1));
        }
        std::string bin = native(dir / "playfield.bin");
        std::string error;
        r.ok = discbuild_write(disc_description(), native(dir), bin, native(dir / "playfield.cue"), &error);
        EXPECT_TRUE(r.ok) << error;
        if (!r.ok) return r;
        seen = Observed{};
        entries_chosen = {wide_entry};
        presented_count = 0;
        poll_count = 0;
        input_script_count = 0;
        tall_level_logged = false;
        // The real audio set-up on the disc's silent sound; the overworld's
        // music, the menu and the saved-game survey are this program's own.
        for (NativeFunction f :
             {test_sattenuation, test_init_audio, play_overworld_music, stop_overworld_music, do_mmenu_code, quit_game,
              verify_save_space})
            withdraw_routine(f);
        // The stick held left: the hero walks into the exit zone.
        ProgramRun result =
            run_installed_program(program, {"--headless", "--frames", "20000", "--script", "1:L:5000", bin});
        r.status = result.status;
        r.log = result.log;
        r.saves_folder = program / "saves";

        put_back_after_run();
        log_level = 1;
        return r;
    }
    void SetUp() override {
        run_once(run_program);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(seen.visits.size(), 2u) << run.log;
    }
    static void expect_frame(uint64_t n, const std::vector<uint32_t>& expected, const std::string& what) {
        expect_dump(run.saves_folder, n, expected, what);
    }
    // Each frame's page is on show from its flip until the next frame's: the
    // last field presented before the next frame's draw shows it.
    static void expect_visit_frames(const Visit& v, const Level& l) {
        ASSERT_GT(v.frames.size(), 2u);
        for (size_t k = 0; k + 1 < v.frames.size(); k++) {
            const FrameSeen& f = v.frames[k];
            if (k > 0) {
                EXPECT_NE(f.page, v.frames[k - 1].page) << "the pages alternate, frame " << k;
            }
            ASSERT_GT(v.frames[k + 1].field, f.field) << "a field between two frames";
            expect_frame(v.frames[k + 1].field, expected_frame(l, uint32_t(f.scroll_x), uint32_t(f.scroll_y)),
                         "playfield " + std::to_string(l.pf) + ", frame " + std::to_string(k));
            if (::testing::Test::HasFailure()) break;
        }
    }
};

// The geometry of a level of w by h screens (init_playfield_size's table):
// pf_scroll_y_max, pf_scroll_x_max, pf_env_index, pf_map_height,
// pf_height_cells, pf_height, pf_map_width, pf_width_cells, pf_stride.
std::vector<int32_t> geometry_of(int32_t w, int32_t h) {
    int32_t stride = w * 384, height = h * 240;
    bool across = stride > 384, down = !across && height > 240;
    int32_t env = across ? w - 1 : down ? h - 1 : 0;
    return {down ? env * 240 : 0, across ? env * 384 : 0, env, down ? height / 4 : 60, height / 4, height,
            across ? stride / 4 : 96, stride / 4, stride};
}

TEST_F(PlayfieldEntryEndToEnd, TheWideLevelStartsAtTheEntrysViewWithItsGeometryAndLineTable) {
    const Visit& v = seen.visits[0];
    const VornPlace entry = vorn_default_entries()[wide_entry];
    EXPECT_EQ(v.pf_number, wide_pf);
    EXPECT_EQ(v.args, (std::vector<uint32_t>{wide_pf, 1, uint32_t(entry.hero_x), uint32_t(entry.hero_y + 1), 0, 0}))
        << "music, enemies, the hero's start, not restarted, from the map";
    EXPECT_EQ(v.geometry, geometry_of(3, 1));
    EXPECT_EQ(v.env_mode, 1u);
    EXPECT_EQ(v.scroll_x, 4 * entry.view_x);
    EXPECT_EQ(v.scroll_x, 160);
    EXPECT_EQ(v.x, 40);
    EXPECT_EQ(v.scroll_y, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.lct_page, 0u);
    EXPECT_EQ(v.text_buffer, v.plane_B_buf0);
    ASSERT_EQ(v.line_table.size(), 240u);
    for (uint32_t i = 0; i < 240; i++)
        ASSERT_EQ(v.line_table[i], (display_start_instruction | (v.plane_B_buf0 & 0xFFFFFF)) + 160 + 1152 * i) << i;
    EXPECT_EQ(v.plane_A_nonzero, 0u) << "both pages of plane A and their head are clear";
    EXPECT_EQ(v.fct_A_entry_5, 0xC2000000u) << "plane A in front";
}

TEST_F(PlayfieldEntryEndToEnd, ExitOneOfTheWideLevelLeadsIntoTheTallLevelAtItsStartView) {
    const Visit& v = seen.visits[1];
    const VornPlace exit = vorn_default_exits()[size_t(vorn_default_exit_bases()[wide_pf] + 1)];
    ASSERT_EQ(exit.pf, int16_t(tall_pf));
    EXPECT_EQ(v.pf_number, tall_pf);
    EXPECT_EQ(v.args, (std::vector<uint32_t>{tall_pf, 1, uint32_t(exit.hero_x), uint32_t(exit.hero_y + 1), 0, wide_pf}))
        << "the level left is handed on";
    EXPECT_EQ(v.geometry, geometry_of(1, 3));
    EXPECT_EQ(v.env_mode, 0u);
    EXPECT_EQ(v.scroll_x, 0);
    EXPECT_EQ(v.scroll_y, 4 * exit.view_y);
    EXPECT_EQ(v.y, exit.view_y);
    ASSERT_EQ(v.line_table.size(), 720u) << "every line of the tall level";
    for (uint32_t i = 0; i < 720; i++)
        ASSERT_EQ(v.line_table[i], (display_start_instruction | (v.plane_B_buf0 & 0xFFFFFF)) + 384 * i) << i;
    EXPECT_EQ(v.plane_A_nonzero, 0u);
}

// The stick held left: frame 0 runs without input, then a cell a frame
// until the exit zone's marker is his exit byte; the visit ends in the next
// frame. The second ends in the frame after the leave request.
TEST_F(PlayfieldEntryEndToEnd, TheHeroWalksIntoTheExitZoneAndTheSecondVisitEndsOnTheLeaveRequest) {
    const std::vector<FrameSeen>& frames = seen.visits[0].frames;
    ASSERT_FALSE(frames.empty());
    size_t f = 0;
    for (; f < frames.size() && frames[f].exit_zone == 0; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(frames[f].hero_y, int32_t(wide.hero_y));
        EXPECT_EQ(frames[f].hero_x, int32_t(wide.hero_x) - std::max(int32_t(f) - 1, 0)) << "a cell a frame to the left";
    }
    ASSERT_EQ(f + 1, frames.size()) << "the visit ends in the frame after the exit byte is set";
    EXPECT_EQ(frames[f].hero_x, int32_t(wide.hero_x - exit_distance)) << "on the exit zone cell";
    EXPECT_EQ(frames[f].exit_zone, cell_exit) << "the marker above it";
    EXPECT_EQ(seen.visits[1].frames.size(), second_visit_frames);
    for (const FrameSeen& g : seen.visits[1].frames) EXPECT_EQ(g.exit_zone, 0);
}

TEST_F(PlayfieldEntryEndToEnd, TheHerosStartCellIsReadFromTheLoadedMapAtTheLevelsRowLength) {
    for (const auto& [v, l] : {std::pair{seen.visits[0], wide}, std::pair{seen.visits[1], tall}}) {
        SCOPED_TRACE(l.pf);
        EXPECT_EQ(v.hero_cell, l.hero_cell);
        EXPECT_EQ(v.cell_right, 0u);
        std::vector<uint8_t> record(32, 0);
        if (l.hero_cell == 74) {
            record[block_info::cell_74] = record[block_info::step] = record[block_info::ground] = 1;
        } else {
            record[block_info::ladder + 3] = 1;
        }
        record[31] = v.hero_block[31];
        EXPECT_EQ(v.hero_block, record);
    }
}

TEST_F(PlayfieldEntryEndToEnd, PlaneBShowsTheWideLevelsWindowAtScrollX160ThroughPlaneAsClearedPages) {
    const Visit& v = seen.visits[0];
    ASSERT_FALSE(v.frames.empty());
    EXPECT_EQ(v.frames[0].scroll_x, 160);
    EXPECT_EQ(v.frames[0].scroll_y, 0);
    expect_visit_frames(v, wide);
    EXPECT_NE(expected_frame(wide, 160, 0), expected_frame(wide, 156, 0)) << "one scroll step shows";
}

TEST_F(PlayfieldEntryEndToEnd, AfterTheExitTheTallLevelsStartViewIsShownInItsOwnColours) {
    const Visit& v = seen.visits[1];
    ASSERT_FALSE(v.frames.empty());
    EXPECT_EQ(v.frames[0].scroll_x, 0);
    EXPECT_EQ(v.frames[0].scroll_y, 280);
    expect_visit_frames(v, tall);
    EXPECT_NE(expected_frame(tall, 0, 280), expected_frame(tall, 0, 276)) << "one scroll step shows";
}

TEST_F(PlayfieldEntryEndToEnd, MainGoesOnFromTheVisitsResultsAndNoLevelHeightIsLogged) {
    const std::vector<std::string> after_title = {
        "load_menu_icons", "setup_projectile_types", "verify_save_space", "set_life_hearts",
        // The overworld, the choice of entry 4.
        "install_palette", "init_map", "play_overworld_music", "do_mmenu_code", "scroll_world",
        "stop_overworld_music", "noshow_label",
        // Playfield 5 from the map (two records), its exit 1 into playfield 4 (one record).
        "install_palette", "load_tool_imagery", "clear_area_experiences", "plane_A_over_B",
        "install_palette", "clear_area_experiences", "plane_A_over_B",
        // -1: back on the overworld, where the player quits.
        "install_palette", "init_map", "play_overworld_music", "move_map", "scroll_world"};
    auto first = std::find(seen.calls.begin(), seen.calls.end(), "load_menu_icons");
    std::vector<std::string> calls(first, seen.calls.end());
    EXPECT_EQ(calls, after_title);
    EXPECT_EQ(run.log.find("screens high"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("SS_Play while busy"), std::string::npos) << run.log;
}

}  // namespace
