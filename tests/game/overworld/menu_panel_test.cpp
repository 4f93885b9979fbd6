// The menu panel: the line table of each slide position against the table
// of what the screen shows, the four slide drivers' positions, fields, sound
// levels, fades and flags, and the drawing of the frame, the titles and the
// options in their colours.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/game/overworld/menu_support.h"
#include "tests/support/menu_panel_model.h"

namespace {

// Runs the menu panel's guest routines against doubles of the display, sound and drawing calls,
// and compares what they log and write with positions, levels and pieces worked out here. The
// fixture supplies a reader of the 240-entry line table and can replace scroll_position with a
// logging double, so a driver is checked either by the positions it asks for or by the table it
// really leaves. The drawing tests build on the same fixture and turn the call log into edges,
// texts and lines. Calls add up in that log, so a test that runs several cases resets it before
// each one.
uint32_t line_start(uint32_t n) { return (0x40000000u | (menu_panel_buffer & 0xFFFFFF)) + 416 * n; }
uint32_t empty_line() { return 0x40000000u | (menu_panel_buffer & 0xFFFFFF); }

class MenuPanel : public MenuTest {
  protected:
    void SetUp() override {
        MenuTest::SetUp();
        // The standard set has no double for scroll_position, so the real routine runs in each
        // test that doesn't call double_positions.
        install_menu_doubles();
    }
    static std::vector<uint32_t> line_table() {
        std::vector<uint32_t> t;
        for (uint32_t s = 0; s < 240; s++) t.push_back(read32(menu_line_table + 4 * s));
        return t;
    }
    // The slide drivers with scroll_position doubled: the positions asked for.
    void double_positions() { install_menu_doubles({{scroll_position_at, menu_call_double}}); }
};

// ---- scroll_position ----------------------------------------------------------------

TEST_F(MenuPanel, ScrollPositionShowsTheBandsOfEachPosition) {
    for (int p : {0, 5, 11, 26, 30, 38, 39, 100, 222, 239}) {
        SCOPED_TRACE(p);
        write32(call_log_at, 0);
        // A filler that no valid entry equals, so a screen line the routine leaves unwritten fails
        // the comparison below.
        for (uint32_t s = 0; s < 240; s++) write32(menu_line_table + 4 * s, 0xDEADBEEFu);
        // The parity of p picks the page, so the list of positions covers both hidden tables: page
        // 0 must fill 0xA1 and page 1 must fill 0xA0.
        page_A = uint32_t(p & 1);
        const uint32_t hidden = (p & 1) ? 0xA0u : 0xA1u;
        LibCall c = run(scroll_position_at, {uint32_t(p)});
        // The model gives a buffer line for each screen line, or a negative number where the
        // screen line is empty.
        std::vector<int> shown = menu_panel_lines_shown(p);
        std::vector<uint32_t> t = line_table();
        for (uint32_t s = 0; s < 240; s++)
            EXPECT_EQ(t[s], shown[s] < 0 ? empty_line() : line_start(uint32_t(shown[s]))) << "screen line " << s;
        // The order matters: the hidden table is written and linked after the wait, and the flip
        // comes last, so the page on screen isn't the one being changed.
        EXPECT_EQ(entries_called(), (std::vector<uint32_t>{wait_for_line_event_at, dc_write_lct_at, dc_llnk_at, flip_A_at}));
        const LoggedCall w = calls_to(dc_write_lct_at).at(0);
        EXPECT_EQ(std::vector<uint32_t>(w.args, w.args + 7),
                  (std::vector<uint32_t>{video_path, hidden, 0, 0, 240, 1, menu_line_table}));
        const LoggedCall l = calls_to(dc_llnk_at).at(0);
        EXPECT_EQ(std::vector<uint32_t>(l.args, l.args + 5), (std::vector<uint32_t>{video_path, 0xAF, 2, hidden, 0}));
        // The flip double sets page_A to 1 - page_A, so one call leaves the other page current.
        EXPECT_EQ(uint32_t(page_A), uint32_t(1 - (p & 1)));
        // The routine must give back the caller's stack pointer and D2 to D7; D0 and D1 are left
        // out because it may change them.
        EXPECT_EQ(A7, c.caller_sp);
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        expect_menu_writes_only(c, {{menu_line_table, menu_line_table_end}});
    }
}

// 1000 lies far past 239, the last position the drivers ask for, and must still give the table of
// 222 and not read or write by the raw number.
TEST_F(MenuPanel, PositionsFrom222OnShowTheSameScreen) {
    run(scroll_position_at, {222});
    std::vector<uint32_t> at222 = line_table();
    run(scroll_position_at, {239});
    EXPECT_EQ(line_table(), at222);
    run(scroll_position_at, {1000});
    EXPECT_EQ(line_table(), at222);
}

TEST_F(MenuPanel, ANegativePositionWritesOnlyTheTable) {
    // A marker in the long just before the table: a negative position used as an index would land
    // there.
    write32(menu_line_table - 4, 0x5A5A5A5Au);
    LibCall c = run(scroll_position_at, {uint32_t(-20)});
    EXPECT_EQ(read32(menu_line_table - 4), 0x5A5A5A5Au);
    for (uint32_t e : line_table()) EXPECT_EQ(e, empty_line());
    expect_menu_writes_only(c, {{menu_line_table, menu_line_table_end}});
}

// ---- the drivers -----------------------------------------------------------------------

struct SlideInCase {
    uint8_t game_started, keep_music_level;
    // True only when a game is running and keep_music_level is 0; the closing level of 127 depends
    // on game_started alone.
    bool lowers;   // sattenuation(p / 2) at each step
};

TEST_F(MenuPanel, TheSlideInStepsByThreeAndLowersTheMusicOfARunningGame) {
    const SlideInCase cases[] = {{0, 0, false}, {1, 0, true}, {1, 1, false}, {0, 1, false}};
    for (const SlideInCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "game " << int(k.game_started) << " keep " << int(k.keep_music_level));
        double_positions();
        write32(call_log_at, 0);
        game_started = k.game_started;
        keep_music_level = k.keep_music_level;
        mmenu_panel_in = 0;
        mmenu_panel_open = 0;
        LibCall c = run(mmenu_scroll_down_at);
        // Position 0 comes twice, once before plane A is brought to the front and once as the
        // first step of the loop. The loop ends at 237, so 239 is added: 1 + 80 + 1 = 82
        // positions.
        std::vector<uint32_t> positions = {0};
        for (uint32_t p = 0; p < 240; p += 3) positions.push_back(p);
        positions.push_back(239);
        EXPECT_EQ(args_of(scroll_position_at, 1), positions);
        std::vector<uint32_t> levels;
        if (k.lowers)
            for (uint32_t p = 0; p < 240; p += 3) levels.push_back(p / 2);
        // The steps reach only 237 / 2 = 118, so the last call brings the level to 127. It comes
        // even when keep_music_level held back the steps.
        if (k.game_started) levels.push_back(127);
        EXPECT_EQ(args_of(sattenuation_at, 1), levels);
        EXPECT_EQ(calls_to(plane_A_over_B_at).size(), 1u);
        // Entry 0 is the first scroll_position(0): the panel has to be in its closed position
        // before plane A covers the picture.
        EXPECT_EQ(entries_called()[1], plane_A_over_B_at) << "plane A in front after the closed panel";
        // The flag serves for one slide only: the driver clears it whether or not it was set.
        EXPECT_EQ(uint32_t(keep_music_level), 0u);
        EXPECT_EQ(uint32_t(mmenu_panel_in), 1u);
        EXPECT_EQ(uint32_t(mmenu_panel_open), 1u);
        expect_menu_writes_only(c);
    }
}

// The flags and level set before the slide; attenuation is the sound level the slide starts from,
// which decides the range of the fade.
struct SlideAwayCase {
    uint8_t quit, start, help, game_started, attenuation;
    const char* what;
};

TEST_F(MenuPanel, TheSlideAwayFadesTheMusicAndAQuitFadesThePicture) {
    const SlideAwayCase cases[] = {
        {1, 0, 0, 1, 127, "quit during a game: fade, music from 136"},
        {1, 0, 0, 0, 0, "quit on the title: fade, music from 16"},
        {0, 1, 0, 0, 0, "start"},
        {0, 0, 1, 0, 5, "help, music lowered"},
        {0, 0, 0, 1, 127, "back to the game: the music comes back"},
        {0, 0, 0, 0, 0, "nothing"},
    };
    for (const SlideAwayCase& k : cases) {
        SCOPED_TRACE(k.what);
        double_positions();
        write32(call_log_at, 0);
        mmenu_quit_chosen = k.quit;
        mmenu_start_chosen = k.start;
        mmenu_help_chosen = k.help;
        game_started = k.game_started;
        attenuation_level = k.attenuation;
        mmenu_panel_in = 1;
        // Set to 0 although the panel is in, so the check at the end shows that this driver leaves
        // the flag alone.
        mmenu_panel_open = 0;
        LibCall c = run(mmenu_scroll_up_at);
        std::vector<uint32_t> positions;
        // p is signed so that the loop can end: the last step is 2, and the next value, -1, would
        // wrap to a huge number if unsigned. With the closing 0 that makes 81 positions.
        for (int32_t p = 239; p >= 0; p -= 3) positions.push_back(uint32_t(p));
        positions.push_back(0);
        EXPECT_EQ(args_of(scroll_position_at, 1), positions);
        // Music already lowered fades over half the range. From 239 the first level is 255 - 239 /
        // 2 = 136 with d = 2, and 255 - 239 = 16 with d = 1.
        const uint32_t d = k.attenuation != 0 ? 2 : 1;
        const bool chosen = k.quit || k.start || k.help;
        std::vector<uint32_t> levels;
        std::vector<std::vector<uint32_t>> icf;
        for (int32_t p = 239; p >= 0; p -= 3) {
            if (k.quit) {
                // Scales 239..0 to 63..0, rounding down: 239 gives 63, and the last step, 2, gives
                // 126 / 239 = 0, so the picture is already black before the closing position.
                uint32_t level = uint32_t(p) * 63 / 239;
                // Both tables of each plane get the level, so the fade holds whichever page a flip
                // brings up.
                for (auto [lct, plane] : {std::pair{0xA0u, 0u}, {0xA1u, 0u}, {0xB0u, 1u}, {0xB1u, 1u}})
                    icf.push_back({lct, plane, level});
            }
            // A choice raises the attenuation towards 255, while going back to a running game
            // lowers it from 119 to 1. With neither, the steps make no sound call.
            if (chosen) levels.push_back(255 - uint32_t(p) / d);
            else if (k.game_started) levels.push_back(uint32_t(p) / 2);
        }
        // The closing call comes in every case, even with no game and no choice, where it is the
        // only one and sets 0.
        levels.push_back(chosen ? 255 : 0);
        EXPECT_EQ(args_of(sattenuation_at, 1), levels);
        std::vector<std::vector<uint32_t>> icf_seen;
        for (const LoggedCall& l : calls_to(set_icf_at)) icf_seen.push_back({l.args[0], l.args[1], l.args[2]});
        EXPECT_EQ(icf_seen, icf);
        if (k.quit) {
            EXPECT_EQ(icf_seen.back()[2], 0u) << "the last step's level";
        }
        std::vector<uint32_t> order = entries_called();
        EXPECT_EQ(order.front(), plane_A_over_B_at);
        EXPECT_EQ(order[order.size() - 2], plane_B_over_A_at);
        EXPECT_EQ(uint32_t(mmenu_panel_in), 0u);
        EXPECT_EQ(uint32_t(mmenu_panel_open), 0u) << "kept";
        expect_menu_writes_only(c);
    }
}

TEST_F(MenuPanel, TheRollsStopBelowThePanelTitle) {
    double_positions();
    mmenu_panel_open = 1;
    LibCall up = run(mmenu_scroll_up_intermediate_at);
    std::vector<uint32_t> positions;
    // 239 - 3 * 59 = 62, so the roll ends exactly on 62, which is the font height of 27 plus 35.
    for (uint32_t p = 239; p >= 62; p -= 3) positions.push_back(p);
    EXPECT_EQ(positions.size(), 60u);
    EXPECT_EQ(args_of(scroll_position_at, 1), positions);
    EXPECT_EQ(uint32_t(mmenu_panel_open), 0u);
    expect_menu_writes_only(up);

    write32(call_log_at, 0);
    LibCall down = run(mmenu_scroll_down_intermediate_at);
    positions.clear();
    // 62 + 3 * 59 = 239, so the loop itself reaches 239 and the closing call repeats it: 61
    // positions against the 60 of the roll up.
    for (uint32_t p = 62; p < 240; p += 3) positions.push_back(p);
    positions.push_back(239);
    EXPECT_EQ(args_of(scroll_position_at, 1), positions);
    EXPECT_EQ(uint32_t(mmenu_panel_open), 1u);
    EXPECT_TRUE(calls_to(sattenuation_at).empty());
    expect_menu_writes_only(down);

    // A taller font stops the roll higher up the position scale.
    font_height = 30;
    write32(call_log_at, 0);
    run(mmenu_scroll_up_intermediate_at);
    // 65 is 30 + 35, and it too lies on the steps down from 239 (239 - 3 * 58), so the bound is
    // met without a remainder.
    EXPECT_EQ(args_of(scroll_position_at, 1).back(), 65u);
}

TEST_F(MenuPanel, EachDriverStepLastsOneField) {
    struct Driver {
        uint32_t entry;
        uint32_t fields;
    };
    // The counts are those of the position lists in the tests above, this time with the real
    // scroll_position, which waits for one line event and flips once per call.
    for (Driver d : {Driver{mmenu_scroll_down_at, 82}, Driver{mmenu_scroll_up_at, 81},
                     Driver{mmenu_scroll_up_intermediate_at, 60}, Driver{mmenu_scroll_down_intermediate_at, 61}}) {
        SCOPED_TRACE(d.entry);
        // The counts live apart from the call log and need their own reset, or a driver would add
        // to the fields of the one before.
        guest_write32(call_counts_at, 0);
        write32(call_log_at, 0);
        const uint32_t page = page_A;
        LibCall c = run(d.entry);
        EXPECT_EQ(calls_counted(wait_for_line_event_at), d.fields);
        EXPECT_EQ(calls_counted(dc_write_lct_at), d.fields);
        EXPECT_EQ(calls_counted(flip_A_at), d.fields);
        // Each field flips the page, so an even number ends on the starting page and only the 81
        // and 61 step drivers end on the other.
        EXPECT_EQ(uint32_t(page_A), d.fields % 2 ? 1 - page : page);
        EXPECT_GT(c.yields, 0);
    }
    // The slide away ends on the closed panel: only screen line 0 shows a line.
    run(mmenu_scroll_up_at);
    std::vector<uint32_t> t = line_table();
    // Position 0 isn't blank: one buffer line, 28, stays at the top of the screen.
    EXPECT_EQ(t[0], line_start(28));
    for (uint32_t s = 1; s < 240; s++) EXPECT_EQ(t[s], empty_line()) << s;
}

// ---- drawing ----------------------------------------------------------------------

class MenuDrawing : public MenuPanel {
  protected:
    // The pieces drawn, as (piece, x, y, buffer).
    static std::vector<std::vector<uint32_t>> edges() {
        // Kept in the order of the calls, so comparing the lists also checks the order in which
        // the pieces are drawn.
        std::vector<std::vector<uint32_t>> out;
        for (const LoggedCall& c : calls_to(draw_edge_at)) out.push_back({c.args[0], c.args[1], c.args[2], c.args[3]});
        return out;
    }
    struct Text {
        uint32_t x, y;
        std::string text;
        uint32_t colour;
        bool operator==(const Text&) const = default;
    };
    static std::vector<Text> texts() {
        std::vector<Text> out;
        for (const LoggedCall& c : calls_to(color_font_draw_at)) {
            // The buffer is checked here and left out of Text, so every test that reads texts also
            // proves that the text went to the panel.
            EXPECT_EQ(c.args[3], menu_panel_buffer);
            out.push_back({c.args[0], c.args[1], guest_text(c.args[2]), c.args[4]});
        }
        return out;
    }
    // (x0, y0, x1, y1, colour, text_buffer) of each line.
    static std::vector<std::vector<uint32_t>> lines() {
        // The sixth value is text_buffer as it stood during the call, put into the log by the
        // double. It shows that the routine pointed text_buffer at the panel while drawing; the
        // tests then check that it is back at 0x00300000.
        std::vector<std::vector<uint32_t>> out;
        for (const LoggedCall& c : calls_to(draw_line_at))
            out.push_back({c.args[0], c.args[1], c.args[2], c.args[3], c.args[4], c.args[5]});
        return out;
    }
};

// Only the low 16 bits are kept, so overflow of the 32-bit product does no harm. Seed 1 gives
// 415822, which is 0x584E after the mask.
uint32_t step_seed(uint32_t seed) { return (seed * 415821u + 1) & 0xFFFF; }

TEST_F(MenuDrawing, TheFrameHasRandomSidesAndFixedEdges) {
    for (uint32_t seed : {0x1234u, 0x0001u, 0xBEEFu}) {
        SCOPED_TRACE(seed);
        write32(call_log_at, 0);
        random_seed = seed;
        mmenu_title = mmenu_normal_title;
        LibCall c = run(mmenu_initial_draw_at);
        // The model: two remainders a row, left then right, through the default tables.
        const uint32_t left[6] = {6, 8, 9, 6, 8, 9}, right[6] = {10, 12, 13, 13, 12, 10};
        std::vector<std::vector<uint32_t>> expected;
        uint32_t s = seed;
        // 16 rows, from 25 to 205, with two seed steps each. The left piece must take the first
        // step, or the sides would swap their random pieces.
        for (uint32_t y = 25; y <= 212; y += 12) {
            s = step_seed(s);
            // The two lowest bits are dropped before the remainder. 0x584E >> 2 is 5651, and 5651
            // % 32 is 19; only 0 to 5 pick from the table, so 19 gives the plain left piece 7.
            uint32_t r = (s >> 2) % 32;
            expected.push_back({r > 5 ? 7 : left[r], 50, y, menu_panel_buffer});
            s = step_seed(s);
            r = (s >> 2) % 32;
            expected.push_back({r > 5 ? 11 : right[r], 326, y, menu_panel_buffer});
        }
        // 35 columns, from 58 to 330, with the top piece before the bottom one in each.
        for (uint32_t x = 58; x < 334; x += 8) {
            expected.push_back({1, x, 13, menu_panel_buffer});
            expected.push_back({4, x, 212, menu_panel_buffer});
        }
        // Not all five are corners: the second is one more top piece, at 326, drawn after the run
        // of columns.
        for (std::vector<uint32_t> corner : std::vector<std::vector<uint32_t>>{
                 {0, 38, 13}, {1, 326, 13}, {2, 334, 13}, {3, 50, 212}, {5, 326, 212}}) {
            corner.push_back(menu_panel_buffer);
            expected.push_back(corner);
        }
        EXPECT_EQ(edges(), expected);
        EXPECT_EQ(uint32_t(random_seed), s) << "32 steps of the seed";
        std::map<uint32_t, int> pieces;
        for (const std::vector<uint32_t>& e : edges()) pieces[e[0]]++;
        // 35 from the columns and one from the closing group; the bottom piece 4 has no such
        // extra.
        EXPECT_EQ(pieces[1], 36);
        EXPECT_EQ(pieces[4], 35);
        for (uint32_t corner : {0u, 2u, 3u, 5u}) EXPECT_EQ(pieces[corner], 1) << corner;
        // "GLOAMHOLD": 63 pixels, so from 192 - 31 to 192 + 31.
        EXPECT_EQ(texts(), (std::vector<Text>{{161, 25, "GLOAMHOLD", 28}}));
        // Two rows make the underline, the lower one first. The ends are 192 - 31 and 192 + 31,
        // since 63 / 2 rounds down to 31.
        EXPECT_EQ(lines(), (std::vector<std::vector<uint32_t>>{{161, 51, 223, 51, 65, menu_panel_buffer},
                                                               {161, 50, 223, 50, 65, menu_panel_buffer}}));
        EXPECT_EQ(uint32_t(text_buffer), 0x00300000u);
        expect_menu_writes_only(c);
    }
}

TEST_F(MenuDrawing, TheSameSeedGivesTheSameFrame) {
    random_seed = 0x4321;
    run(mmenu_initial_draw_at);
    std::vector<std::vector<uint32_t>> first = edges();
    uint32_t seed_after = random_seed;
    write32(call_log_at, 0);
    random_seed = 0x4321;
    run(mmenu_initial_draw_at);
    EXPECT_EQ(edges(), first);
    EXPECT_EQ(uint32_t(random_seed), seed_after);
}

TEST_F(MenuDrawing, TheWarningTitleIsDrawnInItsColour) {
    mmenu_title = mmenu_warning_title;
    mmenu_title_color = 27;
    run(mmenu_initial_draw_at);
    // "NO ROOM TO SAVE": 105 pixels, an odd width: 192 - 52.
    EXPECT_EQ(texts(), (std::vector<Text>{{140, 25, "NO ROOM TO SAVE", 27}}));
    // The underline follows the width of the title in use: 105 / 2 = 52 gives 140 to 244, and its
    // colour stays 65 whatever the title's colour.
    EXPECT_EQ(lines().at(0), (std::vector<uint32_t>{140, 51, 244, 51, 65, menu_panel_buffer}));
}

// The two slot arrays have opposite senses: a nonzero slot_empty makes a restore option
// unavailable, while a zero slot_can_save does so for a save option. option_after is where the
// highlight must end up once unavailable options are skipped.
struct RedrawCase {
    const char* what;
    uint8_t page, game_started, option;
    std::array<uint8_t, 4> slot_empty, slot_can_save;
    uint8_t option_after;
    std::vector<uint32_t> colours;
    uint32_t column;
};

TEST_F(MenuDrawing, TheRedrawPlacesAndColoursEachOption) {
    const std::vector<uint32_t> rows = {81, 102, 123, 144, 165, 186};
    const RedrawCase cases[] = {
        {"title menu: the start text first", 0, 0, 0, {}, {}, 0, {71, 64, 64, 64, 64, 64}, 192 - 42},
        {"pause menu, help highlighted", 0, 1, 5, {}, {}, 5, {64, 64, 64, 64, 64, 71}, 192 - 42},
        {"restore: slot 2 the first with a save", 1, 1, 0, {1, 0, 1, 0}, {}, 1, {19, 71, 19, 64}, 192 - 21},
        {"restore: no save, back", 1, 1, 0, {1, 1, 1, 0}, {}, 3, {19, 19, 19, 71}, 192 - 21},
        {"restore: option 3 never unavailable", 1, 1, 0, {0, 1, 1, 1}, {}, 0, {71, 19, 19, 64}, 192 - 21},
        {"save: no slot, back", 2, 1, 0, {}, {0, 0, 0, 1}, 3, {19, 19, 19, 71}, 192 - 21},
        {"save: slot 3 only", 2, 1, 0, {}, {0, 0, 1, 1}, 2, {19, 19, 71, 64}, 192 - 21},
        {"save offer: no skipping", 4, 1, 0, {}, {0, 0, 0, 0}, 0, {71, 64, 64}, 192 - 35},
    };
    // The texts come from the same default menu that the fixture loaded into guest memory, so a
    // changed text changes both sides.
    const VornMenu menu = vorn_default_menu();
    for (const RedrawCase& k : cases) {
        SCOPED_TRACE(k.what);
        write32(call_log_at, 0);
        mmenu_page = k.page;
        mmenu_option_count = menu.option_counts[k.page];
        game_started = k.game_started;
        mmenu_option = k.option;
        // Starts at 0 so that the value afterwards is just the number of options skipped: from
        // option 0 to 3 it must read 3.
        mmenu_shown_option = 0;
        for (uint32_t i = 0; i < 4; i++) {
            slot_empty[i] = k.slot_empty[i];
            slot_can_save[i] = k.slot_can_save[i];
        }
        LibCall c = run(mmenu_redraw_at);
        const std::string title = menu.page_titles[k.page];
        const uint32_t w = glyph_width * uint32_t(title.size());
        std::vector<Text> expected = {{192 - w / 2, 52, title, 27}};
        for (uint32_t i = 0; i < k.colours.size(); i++) {
            // Only the first option of page 0 has two texts: the start text without a game, the
            // page's own text during one.
            std::string text = (k.page == 0 && i == 0 && k.game_started == 0) ? menu.start_text : menu.options[k.page][i];
            expected.push_back({k.column, rows[i], text, k.colours[i]});
        }
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(lines(), (std::vector<std::vector<uint32_t>>{{192 - w / 2, 75, 192 + w / 2, 75, 65, menu_panel_buffer},
                                                               {192 - w / 2, 76, 192 + w / 2, 76, 65, menu_panel_buffer}}));
        EXPECT_EQ(uint32_t(mmenu_option), uint32_t(k.option_after));
        EXPECT_EQ(uint32_t(mmenu_shown_option), uint32_t(k.option_after - k.option));
        // The redraw stores the column it worked out, 192 less half the widest option, and the
        // highlight routine later draws at that stored value.
        EXPECT_EQ(uint32_t(mmenu_option_x), k.column);
        EXPECT_EQ(uint32_t(text_buffer), 0x00300000u);
        expect_menu_writes_only(c);
    }
}

TEST_F(MenuDrawing, TheColumnAlignsOnTheWidestText) {
    // A start text wider than every option: on the title only.
    put(text_area, std::string("START A NEW ADVENTURE") + '\0');   // 147 pixels
    mmenu_start_text = text_area;
    mmenu_page = 0;
    mmenu_option_count = 6;
    mmenu_option = 0;
    game_started = 0;
    run(mmenu_redraw_at);
    EXPECT_EQ(uint32_t(mmenu_option_x), 192u - 73);
    write32(call_log_at, 0);
    // During a game the start text isn't shown and mustn't count for the width, so the column
    // moves from 119 back to 150.
    game_started = 1;
    run(mmenu_redraw_at);
    EXPECT_EQ(uint32_t(mmenu_option_x), 192u - 42) << "\"RESTORE GAME\", 84 pixels";
    EXPECT_EQ(texts().at(1).text, "CONTINUE");
}

// The rows are 21 apart from 81, so option 2 is at 123 and option 5 at 186. Of the colour
// 0x12345647 only 0x47, or 71, may reach the font routine.
TEST_F(MenuDrawing, TheHighlightRedrawsOneOptionInTheColoursLowByte) {
    struct Case {
        uint8_t page, game_started;
        uint32_t option;
        std::string text;
        uint32_t y;
    };
    for (const Case& k : {Case{0, 0, 0, "START GAME", 81}, Case{0, 1, 0, "CONTINUE", 81}, Case{0, 1, 2, "SAVE GAME", 123},
                          Case{4, 1, 2, "BACK", 123}, Case{0, 0, 5, "HELP", 186}}) {
        SCOPED_TRACE(k.text);
        write32(call_log_at, 0);
        mmenu_page = k.page;
        game_started = k.game_started;
        // Set by hand because no redraw runs here; the routine must use the stored column and not
        // work it out again.
        mmenu_option_x = 150;
        LibCall c = run(mmenu_highlight_option_at, {k.option, 0x12345647u});
        EXPECT_EQ(texts(), (std::vector<Text>{{150, k.y, k.text, 0x47}}));
        expect_menu_writes_only(c);
    }
    // The column as an unsigned byte.
    write32(call_log_at, 0);
    // 200 is above 127, so reading the byte as signed would give -56.
    mmenu_option_x = 200;
    run(mmenu_highlight_option_at, {1, 64});
    EXPECT_EQ(texts().at(0).x, 200u);
}

}  // namespace
