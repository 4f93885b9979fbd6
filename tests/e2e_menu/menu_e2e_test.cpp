// The title menu end to end, headless and native, on a builder disc with the
// synthetic main module and its menu tables and texts: the real start-up
// reaches this program's main, which sets up the display and the font as the
// game's start-up leaves them and opens the title menu through the real
// do_mmenu_code. The scripted pointer moves the highlight down to the quit
// option and presses the first button, the quit page is rolled in and its
// quit option pressed; the panel slides away with the fade, the credits
// (this program's) follow and quit_game ends the program with status 0.
//
// Every plane-A flip of the run is a flip of the panel: this program serves
// flip_A, notes the line table the slide has just handed to the display and
// then flips with the game's own flip_A. The tables are checked against the
// positions the three slides step through and the bands each position shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/field_wait.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/overworld/main_menu.h"
#include "host/host_main.h"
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
    case 28: case 27: return 0xEB10EB;   // the titles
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
    uint64_t fields_at_credits = 0;
    // The frames on display when the roll up for the quit page and the slide
    // away begin: the open panel of pages 0 and 5.
    struct Shown {
        std::vector<uint32_t> frame;
        uint32_t page = 0, option = 0, column = 0, count = 0;
    };
    std::vector<Shown> shown;   // page, option, column and count: the menu's globals at the flip
};
Observed seen;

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
END_ROUTINE(test_draw_edge)

ROUTINE_DECL(test_roll_credits, roll_credits_at);
ROUTINE(test_roll_credits)
    COUNT(1);
    seen.credits++;
    seen.page_at_credits = mmenu_page;
    seen.quit_at_credits = mmenu_quit_chosen;
    seen.level_at_credits = attenuation_level;
    seen.panel_in_at_credits = mmenu_panel_in;
    seen.fields_at_credits = presented_count;
    RTS();
END_ROUTINE(test_roll_credits)

// flip_A: the table just handed to the display noted, then the game's flip.
ROUTINE_DECL(test_flip_A, flip_A_at);
ROUTINE(test_flip_A)
    COUNT(1);
    {
        std::vector<uint32_t> t;
        for (uint32_t s = 0; s < 240; s++) t.push_back(read32(plane_A_line_table + 4 * s));
        seen.tables.push_back(t);
        if (seen.tables.size() == 83 || seen.tables.size() == 204)
            seen.shown.push_back({std::vector<uint32_t>(frame_buffer, frame_buffer + frame_width * frame_height),
                                  mmenu_page, mmenu_option, mmenu_option_x, mmenu_option_count});
    }
    return flip_A(entry_);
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
    // What the saved-game survey leaves: room, no save in any slot.
    no_save_space = 0;
    for (uint32_t i = 0; i < 4; i++) {
        slot_empty[i] = i < 3 ? 1 : 0;
        slot_can_save[i] = 1;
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

std::vector<uint32_t> table_at(int p) {
    std::vector<uint32_t> t;
    for (int line : shown_at(p)) t.push_back(line < 0 ? seen.base : seen.base + 416 * uint32_t(line));
    return t;
}

// The positions of the run: the slide in, the roll up and open for the quit
// page, the slide away.
std::vector<int> run_positions() {
    std::vector<int> p = {0};
    for (int q = 0; q < 240; q += 3) p.push_back(q);
    p.push_back(239);
    for (int q = 239; q >= 62; q -= 3) p.push_back(q);
    for (int q = 62; q < 240; q += 3) p.push_back(q);
    p.push_back(239);
    for (int q = 239; q >= 0; q -= 3) p.push_back(q);
    p.push_back(0);
    return p;
}

class MenuEndToEnd : public ::testing::Test {
  protected:
    static inline int status = -1;
    static inline std::string log;
    static inline bool ran = false;

    void SetUp() override {
        if (!ran) run_program();
    }
    // The program runs once, in the first test's set-up, for all of them.
    static void run_program() {
        ran = true;
        fs::path dir = fresh_folder("menu");
        fs::path program = dir / "program";
        fs::create_directories(program);
        std::string bin = native(dir / "menu.bin");
        std::string error;
        bool ok = discbuild_write("file cdi_vorn\n  vorn\nend\n", native(dir), bin, native(dir / "menu.cue"), &error);
        ASSERT_TRUE(ok) << error;
        seen = Observed{};
        withdraw_routine(game_main);   // this program serves main itself
        withdraw_routine(flip_A);      // and flip_A, which goes on into the game's own
        // Four moves down, one field each and 60 fields apart, then button 1
        // on quit; the quit page comes in; button 1 on its quit option.
        const std::string script = "300:D:1,360:D:1,420:D:1,480:D:1,560:1:3,800:1:3";
        ProgramRun run = run_installed_program(program, {"--headless", "--frames", "5000", "--script", script, bin});
        status = run.status;
        log = run.log;
        put_back_after_run();
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
};

TEST_F(MenuEndToEnd, TheQuitThroughTheMenuEndsWithStatusZeroAfterTheCredits) {
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(seen.main_calls, 1);
    EXPECT_EQ(seen.credits, 1);
    EXPECT_EQ(seen.page_at_credits, uint32_t(mmenu_quit_page));
    EXPECT_EQ(seen.quit_at_credits, 1u);
    EXPECT_EQ(seen.level_at_credits, 255u) << "the slide away silences the music after a quit";
    EXPECT_EQ(seen.panel_in_at_credits, 0u);
    EXPECT_EQ(seen.edges, 16 * 2 + 35 * 2 + 5) << "one frame drawn";
}

TEST_F(MenuEndToEnd, EveryFlipShowsThePanelAtTheSlidesNextPosition) {
    const std::vector<int> positions = run_positions();
    ASSERT_EQ(seen.tables.size(), positions.size()) << "82 + 60 + 61 + 81 fields of slides";
    for (size_t i = 0; i < positions.size(); i++) {
        SCOPED_TRACE(testing::Message() << "flip " << i << " at position " << positions[i]);
        EXPECT_EQ(seen.tables[i], table_at(positions[i]));
        if (seen.tables[i] != table_at(positions[i])) break;
    }
}

TEST_F(MenuEndToEnd, TheOpenPanelShowsItsOptionsInTheirColoursAndTheHighlight) {
    ASSERT_EQ(seen.shown.size(), 2u);
    const uint32_t first_row = 2;   // the normal display's first page row
    struct Expect {
        uint32_t page, option, count;
    };
    const Expect expected[2] = {{0, 4, 6}, {5, 0, 2}};
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const Observed::Shown& f = seen.shown[i];
        // The roll up for the quit page starts after new_mmenu has switched
        // to it; the frame still shows page 0.
        if (i == 1) {
            EXPECT_EQ(f.page, expected[i].page);
            EXPECT_EQ(f.option, expected[i].option);
        }
        auto pixel = [&](uint32_t column, uint32_t line) {
            return f.frame.at(size_t(first_row + line) * frame_width + 2 * column);
        };
        for (uint32_t k = 0; k < expected[i].count; k++) {
            const uint32_t line = 81 + 21 * k + 10;
            EXPECT_EQ(pixel(f.column + 2, line), shown_colour(panel_colour(k == expected[i].option ? 71 : 64)))
                << "option " << k;
            EXPECT_EQ(pixel(f.column - 3, line), shown_colour(panel_colour(20))) << "beside option " << k;
        }
        EXPECT_EQ(pixel(192, 75), shown_colour(panel_colour(65))) << "the page title's underline";
        EXPECT_EQ(pixel(192, 35), shown_colour(panel_colour(28))) << "the panel title";
    }
}

}  // namespace
