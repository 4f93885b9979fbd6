// The inventory subscreen end to end, headless and native, on a builder disc
// with the synthetic main module and the menu icon block in the resident
// data: the real start-up, main and loader enter playfield 5, the real
// drop_sprite runs its frame loop, and the hero, holding bombs, the lamp and
// the canteen, crouches (stick down) and presses button 2. The real
// call_subscreen draws the subscreen (border, list, counts, status rows,
// sword and shield) with the real drawers and the block's pictures and font,
// slides it in, moves the highlight with the held stick, and on button 1
// slides it out and selects the highlighted tool.
//
// This program serves attenuation (the slide calls it once a step, before
// the step's table: it notes the level, page_A and plane A's line table, and
// at the level 127 that ends the slide in the subscreen buffer), and
// screen_dimmer (called once a frame tick inside the subscreen: it notes the
// highlighted cell, the big icon and the name). Its init_combat gives the
// hero his items and points the item names into the module's text. The
// routines of later subsystems the visit reaches are recording doubles, as in
// the visit's program.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/playfield_entry.h"
#include "game/playfield/sprite_slots.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/present.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "tests/host/host_test_support.h"
#include "tests/support/level/level_disc.h"
#include "tests/support/one_run_suite.h"
#include "tests/support/overworld_doubles.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

using namespace level_disc;
using namespace walk_level;

constexpr uint8_t cell_floor = 5;
constexpr uint32_t row_bytes = 416, buffer_lines = 240;

std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    for (int32_t x = start_x() - 10; x < start_x() + 30; x++)
        m[size_t(hero_row()) * map_width + size_t(x)] = char(cell_floor);
    return m;
}

std::string playfield_info_bytes() {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(graphics_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    return b;
}

const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};

// ---- what the run showed ----------------------------------------------------------

struct SlideStep {
    uint32_t level;
    uint32_t page;
    std::vector<uint32_t> table;
};
struct Tick {
    uint64_t field;
    int32_t cell;   // the framed grid cell, -1 none
    uint8_t big_icon;
    bool one_line_name, two_line_name;   // "/nvr/csd" at y 38; "/nvr/csd" and "csd" at y 28 and 52
};
struct Frame {
    uint64_t field;
    uint32_t page;
    uint8_t selected;
    bool subscreen_clear;
};
struct Observed {
    std::vector<std::string> calls;
    std::vector<SlideStep> steps;
    std::vector<uint8_t> subscreen;   // the buffer after the slide in
    uint32_t subscreen_at = 0;
    uint32_t under_at = 0;
    uint32_t random_seed_after = 0;   // at the end of the slide in
    std::vector<Tick> ticks;
    std::vector<Frame> frames;
    bool open = false;
    size_t frames_after_close = 0;
};
Observed seen;

uint8_t pixel(uint32_t buffer, uint32_t x, uint32_t y) { return guest_read8(buffer + row_bytes * y + x); }

// Whether the text shows at (x, y) in the block's font (ink 7): each
// character's ink row, 7 pixels a character.
template <typename Pixel>
bool shows_text(Pixel at, uint32_t x, uint32_t y, const std::string& text) {
    for (size_t c = 0; c < text.size(); c++) {
        const int row = menu_glyph_row(text[c]);
        const uint32_t left = x + uint32_t(c) * (menu_glyph_width + 1);
        if (row < 0) continue;
        for (uint32_t i = 0; i < menu_glyph_width; i++)
            if (at(left + i, y + uint32_t(row)) != 7) return false;
    }
    return true;
}

// The item names: got_texts pointed into the module's CSD path text
// "/nvr/csd" (its last three characters "csd", its terminator the empty
// line): bombs "/nvr/csd", the lamp "csd", the canteen on two lines.
const std::string csd_text = "/nvr/csd";
constexpr uint32_t name_at = vorn_csd_path_address, name_tail = name_at + 5, name_end = name_at + 8;

// The grid cell whose frame (outline colour 24) is drawn.
int32_t framed_cell(uint32_t buffer) {
    for (int32_t i = 0; i < 10; i++) {
        const uint32_t x = i < 5 ? 29 : 98, y = 46 + 29 * uint32_t(i % 5);
        if (pixel(buffer, x, y) == 24 && pixel(buffer, x + 28, y + 28) == 24) return i;
    }
    return -1;
}

}  // namespace

std::vector<std::string>& noted_calls() { return seen.calls; }


NOTING_ZERO_DOUBLE(seen.calls, can_open_door)
NOTING_ZERO_DOUBLE(seen.calls, check_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, check_sprite_collisions)
NOTING_ZERO_DOUBLE(seen.calls, check_tool_collision)
NOTING_ZERO_DOUBLE(seen.calls, clear_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, create_playfield_tools)
NOTING_ZERO_DOUBLE(seen.calls, dim_lantern)
NOTING_ZERO_DOUBLE(seen.calls, display_got_sign)
NOTING_ZERO_DOUBLE(seen.calls, display_rubies_sign)
NOTING_ZERO_DOUBLE(seen.calls, draw_life_hearts)
NOTING_ZERO_DOUBLE(seen.calls, draw_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, draw_tools)
NOTING_ZERO_DOUBLE(seen.calls, erase_life_hearts)
NOTING_ZERO_DOUBLE(seen.calls, erase_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, erase_tools)
NOTING_ZERO_DOUBLE(seen.calls, init_environment_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, kill_sprite)
NOTING_ZERO_DOUBLE(seen.calls, lantern_brightness)
NOTING_ZERO_DOUBLE(seen.calls, restore_life)
NOTING_ZERO_DOUBLE(seen.calls, take_out_got_sign)
NOTING_ZERO_DOUBLE(seen.calls, take_out_locked_sign)
NOTING_ZERO_DOUBLE(seen.calls, take_out_rubies_sign)
NOTING_ZERO_DOUBLE(seen.calls, update_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, update_tools)
NOTING_ZERO_DOUBLE(seen.calls, wait_got_sign)
NOTING_ZERO_DOUBLE(seen.calls, wait_rubies_sign)
NOTING_ZERO_DOUBLE(seen.calls, win_game)

// init_combat(): the hero's items for this run (bombs, the lamp, the canteen,
// the sword), no tool selected.
ROUTINE_DECL(test_init_combat, init_combat_at);
ROUTINE(test_init_combat)
    COUNT(1);
    seen.calls.push_back("init_combat");
    for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 0;
    item_quantity[7] = 12;
    item_quantity[2] = 1;
    item_quantity[12] = 1;
    shield = 0;
    rubies = 25;
    item_19 = 7;
    life_hearts = 3;
    selected_tool = 99;
    for (uint32_t i = 0; i < 26; i++) {
        guest_write32(got_texts.element_address(8 * i), name_end);
        guest_write32(got_texts.element_address(8 * i + 4), name_end);
    }
    guest_write32(got_texts.element_address(8 * 7), name_at);
    guest_write32(got_texts.element_address(8 * 2), name_tail);
    guest_write32(got_texts.element_address(8 * 12), name_at);
    guest_write32(got_texts.element_address(8 * 12 + 4), name_tail);
    D0 = 0;
    RTS();
END_DOUBLE(test_init_combat)

// The frames a run ends after, counted once the subscreen has closed.
inline constexpr size_t frames_after = 6;

ROUTINE_DECL(test_check_enemy_combat, check_enemy_combat_at);
ROUTINE(test_check_enemy_combat)
    COUNT(1);
    {
        bool clear = true;
        if (seen.subscreen_at != 0)
            for (uint32_t i = 0; i < row_bytes * buffer_lines && clear; i += 97)
                clear = guest_read8(seen.subscreen_at + i) == 0;
        seen.frames.push_back({presented_count, page_A, selected_tool, clear});
    }
    if (seen.steps.size() >= 62 && ++seen.frames_after_close == frames_after) {
        push32(0);
        CALL(lib_exit);
    }
    D0 = 0;
    RTS();
END_DOUBLE(test_check_enemy_combat)

// attenuation(level): from the two slides, one note a step.
ROUTINE_DECL(test_attenuation, attenuation_at);
ROUTINE(test_attenuation)
    COUNT(1);
    if (read32(A7) < scroll_on_subscreen_at || read32(A7) >= draw_initial_subscreen_at) RTS();   // not a slide's
    {
        SlideStep s{arg(1), page_A, {}};
        for (uint32_t i = 0; i < buffer_lines; i++) s.table.push_back(guest_read32(plane_A_line_table + 4 * i));
        if (s.level == 127) {
            // After the last step: lines 0..231 show subscreen lines 8..239.
            seen.subscreen_at = (s.table[0] & 0xFFFFFFu) - 8 * row_bytes;
            seen.under_at = (s.table[239] & 0xFFFFFFu) - 239 * row_bytes;
            for (uint32_t i = 0; i < row_bytes * buffer_lines; i++)
                seen.subscreen.push_back(guest_read8(seen.subscreen_at + i));
            seen.random_seed_after = random_seed;
            seen.open = true;
        }
        if (s.level == 120) seen.open = false;
        seen.steps.push_back(s);
    }
    RTS();
END_DOUBLE(test_attenuation)

// screen_dimmer(activity, limit, mode, 0, 0): inside the subscreen one a tick.
ROUTINE_DECL(test_screen_dimmer, screen_dimmer_at);
ROUTINE(test_screen_dimmer)
    COUNT(1);
    if (seen.open) {
        // A run-ahead field runs again from a saved state: its notes replace those made before.
        while (!seen.ticks.empty() && seen.ticks.back().field >= presented_count) seen.ticks.pop_back();
        const uint32_t b = seen.subscreen_at;
        auto at = [b](uint32_t x, uint32_t y) { return pixel(b, x, y); };
        seen.ticks.push_back({presented_count, framed_cell(b), pixel(b, 184, 44),
                              shows_text(at, 212, 38, csd_text),
                              shows_text(at, 212, 28, csd_text) && shows_text(at, 212, 52, "csd")});
    }
    RTS();
END_DOUBLE(test_screen_dimmer)

namespace {

constexpr int32_t field_limit = 1500;

struct SubscreenRun {
    fs::path dir;
    bool ok = false;
    int status = -1;
    std::string log;
    Observed seen;
};

SubscreenRun run_subscreen(const std::string& script) {
    SubscreenRun r;
    r.dir = fresh_folder("subscreen");
    const fs::path& dir = r.dir;
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "info.bin", playfield_info_bytes());
    const uint8_t rts[] = {0x4E, 0x75};   // no enemy: the blocks' code is never run
    write_file(dir / "graphics.bin", graphics_bytes(rts, sizeof rts));
    write_level_files(dir);
    write_menu_icon_file(dir);
    write_file(dir / "macros.bin", macro_block_bytes(block_macros));
    write_file(dir / "hero.bin", hero_graphics_bytes());
    write_file(dir / "map.bin", map_bytes());
    std::string bin = native(dir / "subscreen.bin");
    std::string error;
    PlayfieldFiles files;
    files.menu_icons = "menu.bin";
    r.ok = discbuild_write(disc_description(files), native(dir), bin, native(dir / "subscreen.cue"), &error);
    EXPECT_TRUE(r.ok) << error;
    if (!r.ok) return r;
    seen = Observed{};
    entries_chosen = {walk_entry};
    presented_count = 0;
    poll_count = 0;
    input_script_count = 0;
    tall_level_logged = false;
    // The real load_menu_icons, not the shared programs' stand-in.
    for (NativeFunction f : {sattenuation, init_audio, play_overworld_music, stop_overworld_music,
                             test_load_menu_icons})
        withdraw_routine(f);
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(field_limit), "--script", script, bin};
    ProgramRun run = run_installed_program(program, args);
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    log_level = 1;
    return r;
}

// The stick held down from the start (the hero crouches), button 2 at field
// 200 opens the subscreen; the stick stays down for two moves, then button 1
// selects.
const char* const input_script = "1:D:420,200:2:3,500:1:3";

// The tests' one run, made by the first case.
class SubscreenEndToEnd : public OneRunSuite<SubscreenEndToEnd, SubscreenRun> {
  protected:
    void SetUp() override {
        run_once([] { return run_subscreen(input_script); });
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_GE(run.seen.steps.size(), 62u) << run.log;
    }
    const Observed& s = run.seen;
};

uint32_t line_start(uint32_t address) { return (address & 0xFFFFFFu) | 0x40000000u; }

TEST_F(SubscreenEndToEnd, EachSlideStepsThirtyFieldsThroughTheHiddenPage) {
    // Slide in: attenuation s/2 before step s's table, then 127; slide out:
    // (240 - 8j)/2 before step j, then 0 after the clear.
    ASSERT_EQ(s.steps.size(), 62u);
    const uint32_t start_page = s.steps[0].page;
    for (uint32_t k = 0; k < 30; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(s.steps[k].level, 4 * k);
        EXPECT_EQ(s.steps[k].page, (start_page + k) % 2) << "a flip a step";
        EXPECT_EQ(s.steps[31 + k].level, 120 - 4 * k);
        EXPECT_EQ(s.steps[31 + k].page, (start_page + k) % 2);
    }
    EXPECT_EQ(s.steps[30].level, 127u);
    EXPECT_EQ(s.steps[30].page, start_page) << "page_A ends as it started";
    EXPECT_EQ(s.steps[61].level, 0u);
    EXPECT_EQ(s.steps[61].page, start_page);
    // The table of step k as each next note sees it.
    auto slide_in = [&](uint32_t height) {
        std::vector<uint32_t> t(240);
        for (uint32_t i = 0; i < 240; i++)
            t[i] = i < height ? line_start(s.subscreen_at + (240 - height) * row_bytes) + row_bytes * i
                              : line_start(s.under_at) + row_bytes * i;
        return t;
    };
    for (uint32_t k = 0; k < 30; k++) EXPECT_EQ(s.steps[k + 1].table, slide_in(8 * k)) << "slide in, step " << k;
    for (uint32_t j = 0; j < 30; j++) {
        const uint32_t height = 240 - 8 * j;
        std::vector<uint32_t> t = slide_in(height);
        for (uint32_t i = height; i < 240; i++) t[i] = line_start(s.under_at + height * row_bytes) + row_bytes * (i - height);
        EXPECT_EQ(s.steps[31 + j + 1].table, t) << "slide out, step " << j;
    }
    EXPECT_NE(s.subscreen_at, s.under_at);
}

TEST_F(SubscreenEndToEnd, TheSubscreenShowsTheListCountsStatusRowsSwordAndShield) {
    ASSERT_EQ(s.subscreen.size(), row_bytes * buffer_lines);
    auto at = [&](uint32_t x, uint32_t y) { return s.subscreen[row_bytes * y + x]; };
    auto square = [&](uint32_t x, uint32_t y) { return at(x + menu_square_inset, y + menu_square_inset); };
    // The list: bombs (7), the lamp (2), the canteen (12) at entries 0 to 2;
    // entry 0 highlighted: its framed cell shows the icon 3 pixels in.
    EXPECT_EQ(square(32, 49), menu_icon_colour(0, 7));
    EXPECT_EQ(square(32, 78), menu_icon_colour(0, 2));
    EXPECT_EQ(square(32, 107), menu_icon_colour(0, 12));
    EXPECT_EQ(at(29, 46), 24) << "the highlight's frame";
    EXPECT_EQ(at(57, 74), 24);
    EXPECT_EQ(at(57, 103), 20) << "entry 1 is not framed: the list's ground";
    EXPECT_EQ(at(57, 132), 20);
    // The big icon beside the grid and the status rows.
    EXPECT_EQ(square(182, 42), menu_icon_colour(0, 7));
    EXPECT_EQ(square(182, 88), menu_icon_colour(0, 20));
    EXPECT_EQ(square(182, 111), menu_icon_colour(0, 21));
    EXPECT_EQ(square(182, 134), menu_icon_colour(0, 19));
    EXPECT_EQ(square(278, 97), menu_icon_colour(1, 14)) << "the plain sword";
    EXPECT_EQ(square(278, 126), menu_icon_colour(1, 17)) << "no shield";
    // The numbers as my_sprintf lays them out, in the block's font (ink 7):
    // the bombs' " 12" at (59, 45), the rubies' " 25" at (205, 107).
    auto shows = [&](uint32_t x, uint32_t y, const std::string& text) { return shows_text(at, x, y, text); };
    EXPECT_TRUE(shows(59, 45, " 12"));
    EXPECT_TRUE(shows(205, 107, " 25"));
    EXPECT_TRUE(shows(205, 130, "  7"));
    EXPECT_TRUE(shows(205, 84, "  3")) << "the heart containers";
    // The highlighted bombs' one-line name.
    EXPECT_EQ(VornPlan{}.csd_path, csd_text);
    EXPECT_TRUE(shows(212, 38, csd_text));
    EXPECT_FALSE(shows(212, 28, csd_text));
    // The frame: the list's ground and a side piece.
    EXPECT_EQ(at(100, 200), 20);
    EXPECT_EQ(square(56, 28), menu_icon_colour(1, 1)) << "a top edge piece";
    EXPECT_EQ(square(24, 40) == menu_icon_colour(1, 6) || square(24, 40) == menu_icon_colour(1, 7) ||
                  square(24, 40) == menu_icon_colour(1, 8) || square(24, 40) == menu_icon_colour(1, 9),
              true);
}

// The generator's step (randomize) and its inverse: 415,821 is odd, so the
// step can be undone modulo 2^16.
uint32_t random_step(uint32_t& seed) {
    seed = (seed * 415821u + 1) & 0xFFFF;
    return seed >> 2;
}
uint32_t step_back(uint32_t seed) {
    uint32_t inverse = 415821u;
    for (int i = 0; i < 5; i++) inverse *= 2 - 415821u * inverse;
    return ((seed - 1) * inverse) & 0xFFFF;
}

TEST_F(SubscreenEndToEnd, TheBorderSidesFollowTheSeedBeforeItsThirtyTwoSteps) {
    // Nothing between draw_border and the end of the slide in draws a random
    // number: 32 steps back is the seed the border started from.
    uint32_t seed = s.random_seed_after & 0xFFFF;
    for (int i = 0; i < 32; i++) seed = step_back(seed);
    const uint32_t left[8] = {6, 8, 9, 7, 6, 8, 9, 7}, right[8] = {10, 12, 13, 11, 10, 12, 13, 11};
    auto at = [&](uint32_t x, uint32_t y) { return s.subscreen[row_bytes * y + x]; };
    for (uint32_t y = 40; y <= 221; y += 12) {
        SCOPED_TRACE(y);
        const uint32_t l = random_step(seed) % 32, r = random_step(seed) % 32;
        EXPECT_EQ(at(24 + menu_square_inset, y + menu_square_inset), menu_icon_colour(1, l < 8 ? left[l] : 7));
        EXPECT_EQ(at(124 + menu_square_inset, y + menu_square_inset), menu_icon_colour(1, r < 8 ? right[r] : 11));
    }
    EXPECT_EQ(seed, s.random_seed_after & 0xFFFF);
}

TEST_F(SubscreenEndToEnd, TheHeldStickMovesEveryNineTicksAndTheSelectTakesTheHighlight) {
    ASSERT_FALSE(s.ticks.empty());
    std::vector<size_t> moves;
    for (size_t t = 1; t < s.ticks.size(); t++)
        if (s.ticks[t].cell != s.ticks[t - 1].cell) moves.push_back(t);
    // The dimmer is called before the move of its tick is drawn: the first
    // tick shows entry 0, the tick after a move the new entry.
    EXPECT_EQ(s.ticks[0].cell, 0);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(s.ticks[moves[0]].cell, 1);
    EXPECT_EQ(s.ticks[moves[1]].cell, 2);
    // Between the two moves 9 ticks pass; the main loop sees two of them.
    EXPECT_EQ(moves[1] - moves[0], 1u);
    // In fields: a move every 9 ticks, the main loop's ticks after the last
    // move one tick apart (16 ticks a second).
    std::vector<uint64_t> gaps;
    for (size_t t = moves[1] + 1; t < s.ticks.size(); t++) gaps.push_back(s.ticks[t].field - s.ticks[t - 1].field);
    ASSERT_GE(gaps.size(), 16u);
    uint64_t sixteen = 0;
    for (size_t i = 0; i < 16; i++) sixteen += gaps[i];
    for (size_t m : moves) {
        const uint64_t gap = s.ticks[m].field - s.ticks[m - 1].field;
        EXPECT_GE(16 * gap, 9 * sixteen - 16) << "move at tick " << m;
        EXPECT_LE(16 * gap, 9 * sixteen + 16) << "move at tick " << m;
    }
    EXPECT_EQ(s.ticks[moves[1]].big_icon, menu_icon_colour(0, 12));
    EXPECT_TRUE(s.ticks[0].one_line_name);
    EXPECT_FALSE(s.ticks[moves[0]].one_line_name) << "the lamp's name replaces the bombs'";
    EXPECT_FALSE(s.ticks[moves[0]].two_line_name);
    EXPECT_TRUE(s.ticks[moves[1]].two_line_name) << "the canteen's two lines";
    // After the close: the canteen is selected and the playfield runs on.
    ASSERT_GE(s.frames.size(), frames_after);
    EXPECT_EQ(s.frames.front().selected, 99u) << "nothing selected before";
    const Frame& last = s.frames.back();
    EXPECT_EQ(last.selected, 12u);
    EXPECT_TRUE(last.subscreen_clear) << "the slide out clears the subscreen buffer";
    const Frame& before = s.frames[s.frames.size() - 2];
    EXPECT_NE(last.page, before.page) << "the playfield's pages alternate again";
}

}  // namespace
