// The title menu end to end, headless and native, on a builder disc with the
// synthetic main module and its menu tables and texts: the real start-up
// reaches this program's main, which sets up the display and the font as the
// game's start-up leaves them and opens the title menu through the real
// do_mmenu_code. Two runs. In the first the scripted pointer moves the
// highlight down to the quit option and presses the first button, the quit
// page is rolled in and its quit option pressed; the panel slides away with
// the fade, the credits (this program's) follow and quit_game ends the
// program with status 0. In the second the NVR has no room: the menu opens on
// the warning page, whose continue slides the panel away and in again on
// page 0; the save page opens on slot 3, the only one offered, whose save
// (this program's) returns to page 0, from which quit leads straight to the
// quit page, and so to the credits and the end.
//
// Every plane-A flip of a run is a flip of the panel: this program serves
// flip_A, notes the line table the slide has just handed to the display and
// then flips as the game's flip_A does. The tables are checked against the
// positions the slides step through and the bands each position shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/core/field_wait.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/overworld/main_menu.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "tests/game/reference_drawing.h"
#include "tests/host/host_test_support.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// The test font: every character 32 to 127 a solid block 6 pixels wide and
// 27 rows high (the space blank).
GlyphFont block_font() {
    GlyphFont f;
    for (int c = 32; c < 128; c++) {
        f.width[c] = 6;
        for (int row = 0; row < 27; row++)
            f.rows[c].push_back(c == ' ' ? std::vector<uint8_t>{0x86} : std::vector<uint8_t>(6, 1));
    }
    return f;
}

// The panel's colours: each channel black or full (video range), by the
// index's bits; every other index black.
uint32_t panel_colour(uint32_t i) {
    switch (i) {
    case 20: return 0xEB1010;   // the panel
    case 64: return 0x10EB10;   // an option
    case 71: return 0x1010EB;   // the highlight
    case 65: return 0xEBEB10;   // the underlines
    case 19: return 0xEBEBEB;   // a slot that cannot be chosen
    case 28: return 0xEB10EB;   // the panel title
    case 27: return 0x10EBEB;   // the page titles and the warning title
    default: return 0x101010;
    }
}
uint32_t shown_colour(uint32_t rgb) {
    uint32_t out = 0;
    for (int shift : {16, 8, 0}) out |= uint32_t((rgb >> shift & 0xFF) == 0xEB ? 255 : 0) << shift;
    return out;
}

struct Observed {
    int main_calls = 0, credits = 0, edges = 0;
    std::vector<std::vector<uint32_t>> tables;   // the line table at each flip of plane A
    uint32_t base = 0;                           // the empty line's instruction
    uint32_t page_at_credits = 0xFF, quit_at_credits = 0, level_at_credits = 0, panel_in_at_credits = 1;
    std::vector<uint32_t> saves;   // the slot of each save
    // The frames on display at the flips of `capture_at`: an open panel.
    struct Shown {
        std::vector<uint32_t> frame;
        uint32_t page = 0, option = 0, column = 0, count = 0;
    };
    std::vector<Shown> shown;   // page, option, column and count: the menu's globals at the flip
};
Observed seen;

// The run's scenario: 0 the quit from the title, 1 the NVR without room.
int scenario = 0;
std::vector<size_t> capture_at;   // the flips (from 1) at which the frame is kept

}  // namespace

// ---- routines of later subsystems ----------------------------------------------

EMPTY_DOUBLE(prepare_mod_dir)
EMPTY_DOUBLE(set_life_hearts)

// draw_edge(piece, x, y, buffer): the frame's pieces are counted.
ROUTINE_DECL(test_draw_edge, draw_edge_at);
ROUTINE(test_draw_edge)
    COUNT(1);
    seen.edges++;
    RTS();
END_DOUBLE(test_draw_edge)

ROUTINE_DECL(test_roll_credits, roll_credits_at);
ROUTINE(test_roll_credits)
    COUNT(1);
    seen.credits++;
    seen.page_at_credits = mmenu_page;
    seen.quit_at_credits = mmenu_quit_chosen;
    seen.level_at_credits = attenuation_level;
    seen.panel_in_at_credits = mmenu_panel_in;
    RTS();
END_DOUBLE(test_roll_credits)

// save_game_to_NVR(slot): the slot noted; the save succeeds.
ROUTINE_DECL(test_save_game_to_NVR, save_game_to_NVR_at);
ROUTINE(test_save_game_to_NVR)
    COUNT(1);
    seen.saves.push_back(arg(1));
    D0 = 0;
    RTS();
END_ROUTINE(test_save_game_to_NVR)

// flip_A: the table just handed to the display noted, then the flip as the
// game's flip_A makes it (line 2 of the head to the page not shown).
ROUTINE_DECL(test_flip_A, flip_A_at);
ROUTINE(test_flip_A)
    COUNT(1);
    {
        std::vector<uint32_t> t;
        for (uint32_t s = 0; s < 240; s++) t.push_back(read32(plane_A_line_table + 4 * s));
        seen.tables.push_back(t);
        if (std::find(capture_at.begin(), capture_at.end(), seen.tables.size()) != capture_at.end())
            seen.shown.push_back({std::vector<uint32_t>(frame_buffer, frame_buffer + frame_width * frame_height),
                                  mmenu_page, mmenu_option, mmenu_option_x, mmenu_option_count});
    }
    link_a6(0);
    push_args({video_path, lct_A_head, 2, page_A == 0 ? uint32_t(lct_A1) : uint32_t(lct_A0), 0});
    CALL(dc_llnk);
    A7 += 20;
    D0 = 1u - uint32_t(page_A);
    page_A = D0;
    unlink_a6();
    RTS();
END_ROUTINE(test_flip_A)

// ---- main ---------------------------------------------------------------------------

ROUTINE_DECL(menu_main, game_main_at);

ROUTINE(menu_main)
    COUNT(1);
    seen.main_calls++;
    push_args({uint32_t(jt_signal_handler.address())});
    CALL(lib_intercept);
    A7 += 4;
    CALL(pre_bumper_video_init);
    CALL(post_bumper_video_init);
    CALL(initialize_cursor);
    write_font_block(block_font(), area_data_buf);
    push_args({uint32_t(area_data_buf)});
    CALL(load_font);
    A7 += 4;
    // Plane A's colours, in the two banks of the palette block.
    guest_write32(palette_block, 0xC3000000u);
    guest_write32(palette_block + 4 * 65, 0xC3000001u);
    for (uint32_t k = 0; k < 64; k++) {
        guest_write32(palette_block + 4 * (1 + k), (0x80u + k) << 24 | panel_colour(k));
        guest_write32(palette_block + 4 * (66 + k), (0x80u + k) << 24 | panel_colour(64 + k));
    }
    push_args({video_path, fct_A, 12, 130, palette_block});
    CALL(dc_write_fct);
    A7 += 20;
    // What the saved-game survey leaves: no save in any slot, and room for
    // one in every slot, or no room with only slot 3 offered.
    no_save_space = scenario == 1 ? 1 : 0;
    for (uint32_t i = 0; i < 4; i++) {
        slot_empty[i] = i < 3 ? 1 : 0;
        slot_can_save[i] = scenario == 0 || i >= 2 ? 1 : 0;
    }
    seen.base = (uint32_t(plane_A_buf0) & 0xFFFFFF) | 0x40000000u;
    CALL(do_mmenu_code);
    D0 = 0;
    RTS();
END_ROUTINE(menu_main)

namespace {

// The buffer line each screen line shows at position p (-1: the empty line).
std::vector<int> shown_at(int p) {
    std::vector<int> shown(240, -1);
    if (p >= 222) {
        for (int s = 13; s <= 222; s++) shown[size_t(s)] = s;
    } else if (p >= 39) {
        for (int s = 13; s <= p - 11; s++) shown[size_t(s)] = s;
        for (int s = p - 10; s <= p; s++) shown[size_t(s)] = 212 + s - (p - 10);
    } else if (p >= 26) {
        for (int s = p - 26; s <= p - 11; s++) shown[size_t(s)] = 13 + s - (p - 26);
        for (int s = p - 10; s <= p; s++) shown[size_t(s)] = 212 + s - (p - 10);
    } else if (p >= 11) {
        for (int s = 0; s <= p - 11; s++) shown[size_t(s)] = 28 - (p - 11 - s);
        for (int s = p - 10; s <= p; s++) shown[size_t(s)] = 212 + s - (p - 10);
    } else {
        shown[0] = 28;
        for (int s = 1; s <= p; s++) shown[size_t(s)] = 223 - p + s - 1;
    }
    return shown;
}

// The positions of the slides.
void slide_in(std::vector<int>& p) {
    p.push_back(0);
    for (int q = 0; q < 240; q += 3) p.push_back(q);
    p.push_back(239);
}
void roll_up_and_open(std::vector<int>& p) {
    for (int q = 239; q >= 62; q -= 3) p.push_back(q);
    for (int q = 62; q < 240; q += 3) p.push_back(q);
    p.push_back(239);
}
void slide_away(std::vector<int>& p) {
    for (int q = 239; q >= 0; q -= 3) p.push_back(q);
    p.push_back(0);
}

// An open panel as a frame shows it: the option rows' colours and the panel
// title's.
struct OpenPanel {
    std::vector<uint32_t> colours;
    uint32_t title_colour;
};

struct Scenario {
    const char* name;
    std::string script;
    std::vector<size_t> capture_at;
    std::vector<int> positions;
    std::vector<OpenPanel> panels;
    std::vector<uint32_t> saves;
};

Scenario scenario_of(int n) {
    Scenario s;
    if (n == 0) {
        // Four moves down, one field each and 30 fields apart (each move's
        // pause is 25 fields), then button 1 on quit; the quit page comes in;
        // button 1 on its quit option.
        s.name = "the quit from the title";
        s.script = "100:D:1,130:D:1,160:D:1,190:D:1,220:1:3,360:1:3";
        slide_in(s.positions);
        roll_up_and_open(s.positions);
        slide_away(s.positions);
        // The frames when the roll up to the quit page and the slide away begin.
        s.capture_at = {83, 204};
        s.panels = {{{64, 64, 64, 64, 71, 64}, 28}, {{71, 64}, 28}};
    } else {
        // Continue on the warning page; two moves down and the save page;
        // its save; four moves down and quit; quit on the quit page.
        s.name = "no room for saves";
        s.script = "100:1:3,280:D:1,310:D:1,340:1:3,480:1:3,620:D:1,650:D:1,680:D:1,710:D:1,740:1:3,880:1:3";
        slide_in(s.positions);
        slide_away(s.positions);
        slide_in(s.positions);
        for (int i = 0; i < 3; i++) roll_up_and_open(s.positions);
        slide_away(s.positions);
        // The frames when the warning slides away and the save page rolls up.
        s.capture_at = {83, 82 + 81 + 82 + 121 + 1};
        s.panels = {{{71, 64}, 27}, {{19, 19, 71, 64}, 28}};
        s.saves = {3};
    }
    return s;
}

struct MenuRun {
    int status = -1;
    std::string log;
    Observed seen;
};

// Each scenario's program runs once, for all the tests.
const MenuRun& run_of(int n) {
    static std::map<int, MenuRun> runs;
    auto found = runs.find(n);
    if (found != runs.end()) return found->second;
    MenuRun& r = runs[n];
    fs::path dir = make_test_folder(std::string("menu_e2e_") + std::to_string(QARVEX_HD) + "_" + std::to_string(n));
    fs::path program = dir / "program";
    fs::create_directories(program);
    std::string bin = native(dir / "menu.bin");
    std::string error;
    bool ok = discbuild_write("file cdi_vorn\n  vorn\nend\n", native(dir), bin, native(dir / "menu.cue"), &error);
    EXPECT_TRUE(ok) << error;
    if (!ok) return r;
    seen = Observed{};
    scenario = n;
    capture_at = scenario_of(n).capture_at;
    withdraw_routine(game_main);   // this program serves main itself
    withdraw_routine(flip_A);      // and flip_A, which notes each table,
    withdraw_routine(save_game_to_NVR);   // and the save, which notes its slot
    // The clock, the fields, the input polls and the script of an earlier run
    // in this process are gone.
    cpu.instruction_count = 0;
    poll_count = 0;
    input_script_count = 0;
    presented_count = 0;
    ProgramRun run =
        run_installed_program(program, {"--headless", "--frames", "5000", "--script", scenario_of(n).script, bin});
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return r;
}

TEST(MenuEndToEnd, TheQuitThroughTheMenuEndsWithStatusZeroAfterTheCredits) {
    for (int n : {0, 1}) {
        const Scenario sc = scenario_of(n);
        SCOPED_TRACE(sc.name);
        const MenuRun& r = run_of(n);
        EXPECT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(r.seen.main_calls, 1);
        EXPECT_EQ(r.seen.credits, 1);
        EXPECT_EQ(r.seen.page_at_credits, uint32_t(mmenu_quit_page));
        EXPECT_EQ(r.seen.quit_at_credits, 1u);
        EXPECT_EQ(r.seen.level_at_credits, 255u) << "the slide away silences the music after a quit";
        EXPECT_EQ(r.seen.panel_in_at_credits, 0u);
        EXPECT_EQ(r.seen.edges, (16 * 2 + 35 * 2 + 5) * (n == 0 ? 1 : 2)) << "a frame per opening and warning";
        EXPECT_EQ(r.seen.saves, sc.saves);
    }
}

TEST(MenuEndToEnd, EveryFlipShowsThePanelAtTheSlidesNextPosition) {
    for (int n : {0, 1}) {
        const Scenario sc = scenario_of(n);
        SCOPED_TRACE(sc.name);
        const MenuRun& r = run_of(n);
        ASSERT_EQ(r.seen.tables.size(), sc.positions.size()) << "one flip per field of the slides";
        for (size_t i = 0; i < sc.positions.size(); i++) {
            SCOPED_TRACE(testing::Message() << "flip " << i << " at position " << sc.positions[i]);
            std::vector<uint32_t> expected;
            for (int line : shown_at(sc.positions[i]))
                expected.push_back(line < 0 ? r.seen.base : r.seen.base + 416 * uint32_t(line));
            EXPECT_EQ(r.seen.tables[i], expected);
            if (r.seen.tables[i] != expected) break;
        }
    }
}

TEST(MenuEndToEnd, TheOpenPanelShowsItsOptionsInTheirColoursAndTheHighlight) {
    const uint32_t first_row = 2;   // the normal display's first page row
    for (int n : {0, 1}) {
        const Scenario sc = scenario_of(n);
        SCOPED_TRACE(sc.name);
        const MenuRun& r = run_of(n);
        ASSERT_EQ(r.seen.shown.size(), sc.panels.size());
        for (size_t i = 0; i < sc.panels.size(); i++) {
            SCOPED_TRACE(i);
            // The page switch's roll up starts after new_mmenu has chosen the
            // next page; the frame and the column are still the last page's.
            const Observed::Shown& f = r.seen.shown[i];
            auto pixel = [&](uint32_t column, uint32_t line) {
                return f.frame.at(size_t(first_row + line) * frame_width + 2 * column);
            };
            const OpenPanel& panel = sc.panels[i];
            for (uint32_t k = 0; k < panel.colours.size(); k++) {
                const uint32_t line = 81 + 21 * k + 10;
                EXPECT_EQ(pixel(f.column + 2, line), shown_colour(panel_colour(panel.colours[k]))) << "option " << k;
                EXPECT_EQ(pixel(f.column - 3, line), shown_colour(panel_colour(20))) << "beside option " << k;
            }
            EXPECT_EQ(pixel(192, 75), shown_colour(panel_colour(65))) << "the page title's underline";
            // Column 172 lies in a glyph of both titles ("GLOAMHOLD", "NO ROOM TO SAVE").
            EXPECT_EQ(pixel(172, 35), shown_colour(panel_colour(panel.title_colour))) << "the panel title";
        }
    }
}

}  // namespace
