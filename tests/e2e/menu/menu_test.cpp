// The title menu end to end, headless and native, on a builder disc with the
// synthetic main module and its menu tables and texts: the real start-up
// reaches this program's main, which sets up the display and the font as the
// game's start-up leaves them and opens the title menu through the real
// do_mmenu_code. Six runs:
// - the quit from the title: the scripted pointer moves the highlight down to
//   the quit option and presses the first button, the quit page is rolled in
//   and its quit option pressed; the panel slides away with the fade, the
//   credits (this program's) follow and quit_game ends the program with
//   status 0;
// - no room for saves: the menu opens on the warning page, whose continue
//   slides the panel away and in again on page 0; the save page opens on slot
//   3, the only one offered, whose save (this program's) returns to page 0,
//   from which quit leads straight to the quit page, and so to the credits;
// - the pause menu: a new game from the title, then the real scroll_world,
//   whose second button opens the menu over the running game (the music
//   lowered); the save page skips the slots that cannot be saved, the save
//   returns to page 0 and quit leads to the quit page and the end;
// - the idle demo: no input on the title menu until its 1,400th pass, the
//   demo's inner menu driven by the recorded input until a real button ends
//   it, then the quit by the player;
// - the help cut short: the help from the title, its introduction (this
//   program's) played, a button during the five fields after it: the menu
//   opens again on the help option, and the quit follows;
// - the disc given up: three read errors, the menu opens on page 4 with its
//   back option out of reach, and its quit fades plane A and ends the program
//   at once, without the panel's slide or the credits.
//
// Every plane-A flip of a run is a flip of the panel: this program serves
// flip_A, notes the line table the slide has just handed to the display, the
// plane order, plane A's brightness and the music level, and then flips as
// the game's flip_A does. The tables are checked against the positions the
// slides step through and the bands each position shows. Each pass of the
// menu loop is seen by this program's screen_dimmer: the page and the
// highlighted option there give the highlight's path.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/core/field_wait.h"
#include "game/core/plane_modes.h"
#include "game/items/tool_list.h"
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
#include "tests/support/menu_panel_model.h"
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
    int main_calls = 0, credits = 0, edges = 0, music_restarts = 0;
    std::vector<std::vector<uint32_t>> tables;   // the line table at each flip of plane A
    uint32_t base = 0;                           // the empty line's instruction
    uint32_t page_at_credits = 0xFF, quit_at_credits = 0, level_at_credits = 0, panel_in_at_credits = 1;
    std::vector<uint32_t> saves;   // the slot of each save
    // At each flip of plane A: the poll, the music level, plane A's place in
    // the plane order and the brightness of plane A (page 0) and plane B
    // (page 0).
    struct Flip {
        uint64_t poll;
        uint32_t level, order, icf_A, icf_B;
    };
    std::vector<Flip> flips;
    // The frames on display at the flips of `capture_at`: an open panel.
    struct Shown {
        std::vector<uint32_t> frame;
        uint32_t page = 0, option = 0, column = 0, count = 0;
    };
    std::vector<Shown> shown;   // page, option, column and count: the menu's globals at the flip
    // Each pass of the menu loop, at its dimmer call.
    struct Pass {
        uint64_t poll;
        uint32_t page, option, demo, demo_bytes;
    };
    std::vector<Pass> passes;
    uint32_t fields_on_scroll_world = 0;   // the overworld's passes before the pause menu
    uint64_t last_world_poll = 0;
    std::vector<uint32_t> backgrounds, animations;   // the arguments of each call
    // abort_rtrs's calls: the poll and the brightness of both pages of both planes.
    struct Abort {
        uint64_t poll;
        uint32_t icf[4];
    };
    std::vector<Abort> aborts;
    // The game state when the credits roll, or the help's introduction starts.
    struct State {
        uint32_t game_started = 0, demo_mode = 0, help_mode = 0, help_done = 0, tool = 0;
        uint32_t items[5] = {};   // items 0, 19, 8, 7, 21
        int32_t pointer_x = 0, pointer_y = 0;
    };
    State at_credits, at_intro;
};
Observed seen;

// The runs.
enum Run { title_quit, no_room, pause_menu, idle_demo, help_cut_short, disc_lost, run_count };
int scenario = 0;
std::vector<size_t> capture_at;   // the flips (from 1) at which the frame is kept

// The items the help parks and tops up, and the values this program gives
// them before the menu.
constexpr uint32_t help_items[5] = {0, 19, 8, 7, 21};
constexpr uint16_t items_before[5] = {2, 5, 2, 0, 100};
constexpr uint8_t tool_before = 4;

uint32_t icf_of(uint32_t lct) {
    const LctRecord& t = lct_table[lct];
    return t.entries.size() > 1 ? t.entries[1] : 0;
}

Observed::State state_now() {
    Observed::State s;
    s.game_started = game_started;
    s.demo_mode = demo_mode;
    s.help_mode = help_mode;
    s.help_done = help_done;
    s.tool = selected_tool;
    for (int k = 0; k < 5; k++) s.items[k] = item_quantity[help_items[k]];
    s.pointer_x = pointer_x;
    s.pointer_y = pointer_y;
    return s;
}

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
    seen.at_credits = state_now();
    // The credits end on their own picture at full brightness.
    push_args({lct_A0, 0, 63});
    CALL(set_icf);
    rewrite_args({lct_A1, 0, 63});
    CALL(set_icf);
    A7 += 12;
    RTS();
END_DOUBLE(test_roll_credits)

// play_background_animation(which): noted; no disc picture is played.
ROUTINE_DECL(test_play_background_animation, play_background_animation_at);
ROUTINE(test_play_background_animation)
    COUNT(1);
    seen.backgrounds.push_back(arg(1));
    RTS();
END_DOUBLE(test_play_background_animation)

// play_animation(slot): noted with the state the help has set up; played to
// its end (0).
ROUTINE_DECL(test_play_animation, play_animation_at);
ROUTINE(test_play_animation)
    COUNT(1);
    seen.animations.push_back(arg(1));
    seen.at_intro = state_now();
    D0 = 0;
    RTS();
END_DOUBLE(test_play_animation)

// play_overworld_music(): counted; the disc has no music.
ROUTINE_DECL(test_play_overworld_music, play_overworld_music_at);
ROUTINE(test_play_overworld_music)
    COUNT(1);
    seen.music_restarts++;
    RTS();
END_DOUBLE(test_play_overworld_music)

// abort_rtrs(): noted with the brightness of the four pages.
ROUTINE_DECL(test_abort_rtrs, abort_rtrs_at);
ROUTINE(test_abort_rtrs)
    COUNT(1);
    seen.aborts.push_back({poll_count, {icf_of(lct_A0), icf_of(lct_A1), icf_of(lct_B0), icf_of(lct_B1)}});
    RTS();
END_DOUBLE(test_abort_rtrs)

// screen_dimmer(activity, limit, ...): once per pass of the menu loop and of
// scroll_world; the dimming itself starts only after 54,000 idle fields,
// which no run reaches.
ROUTINE_DECL(test_screen_dimmer, screen_dimmer_at);
ROUTINE(test_screen_dimmer)
    COUNT(1);
    if (mmenu_panel_in != 0) {
        seen.passes.push_back({poll_count, mmenu_page, mmenu_option, demo_mode,
                               demo_input_ptr - uint32_t(demo_record.address())});
    } else {
        seen.fields_on_scroll_world++;
        seen.last_world_poll = poll_count;
    }
    RTS();
END_DOUBLE(test_screen_dimmer)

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
        const FctRecord& f = fct_table[fct_A];
        seen.flips.push_back({poll_count, attenuation_level,
                              f.entries.size() > plane_order_entry ? f.entries[plane_order_entry] : 0,
                              icf_of(lct_A0), icf_of(lct_B0)});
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
    host_services.field_pixels_wanted = default_host_services().field_pixels_wanted;   // fields are read undumped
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
    // one in every slot; no room with only slot 3 offered; or, for the
    // pause, room in slot 2 alone.
    no_save_space = scenario == no_room ? 1 : 0;
    for (uint32_t i = 0; i < 4; i++) {
        slot_empty[i] = i < 3 ? 1 : 0;
        slot_can_save[i] = scenario == no_room ? (i >= 2 ? 1 : 0) : scenario == pause_menu ? (i % 2) : 1;
    }
    for (int k = 0; k < 5; k++) item_quantity[help_items[k]] = items_before[k];
    selected_tool = tool_before;
    if (scenario == disc_lost) read_error_count = 3;
    seen.base = (uint32_t(plane_A_buf0) & 0xFFFFFF) | 0x40000000u;
    CALL(do_mmenu_code);
    if (game_started != 0) CALL(scroll_world);
    D0 = 0;
    RTS();
END_ROUTINE(menu_main)

namespace {

// The test's model of the slides, flip by flip: the position, the music
// level, plane A's place in the plane order and the brightness of both
// planes.
struct Step {
    int p;
    uint32_t level, order, icf_A, icf_B;
    bool first;   // the first step of a slide; the others follow a field apart
};
struct Slides {
    std::vector<Step> steps;
    uint32_t level = 0;                   // the music at full level
    uint32_t order = plane_B_in_front;    // as the start-up leaves it
    uint32_t icf_A = 63, icf_B = 0;       // plane A at full brightness, plane B never faded in
    bool game = false;                    // a game in progress
    void step(int p, bool first = false) { steps.push_back({p, level, order, icf_A, icf_B, first}); }
    // The slide in: the closed panel, then plane A in front; a running
    // game's music lowered step by step, and to 127 at the end.
    void slide_in() {
        step(0, true);
        order = plane_A_in_front;
        for (int q = 0; q < 240; q += 3) {
            if (game) level = uint32_t(q / 2);
            step(q);
        }
        step(239);
        if (game) level = 127;
    }
    void roll_up_and_open() {
        for (int q = 239; q >= 62; q -= 3) step(q, q == 239);
        for (int q = 62; q < 240; q += 3) step(q, q == 62);
        step(239);
    }
    // The slide away: a quit fades the picture and the music, a start or
    // help choice the music; else a running game's music comes back.
    enum Ending { none, choice, quit };
    void slide_away(Ending ending) {
        const int d = level != 0 ? 2 : 1;
        for (int q = 239; q >= 0; q -= 3) {
            if (ending == quit) icf_A = icf_B = uint32_t(q * 63 / 239);
            if (ending != none) level = uint32_t(255 - q / d);
            else if (game) level = uint32_t(q / 2);
            step(q, q == 239);
        }
        step(0);
        order = plane_B_in_front;
        level = ending != none ? 255 : 0;
    }
};

// An open panel as a frame shows it: the option rows' colours and the panel
// title's.
struct OpenPanel {
    std::vector<uint32_t> colours;
    uint32_t title_colour;
};

using Path = std::vector<std::pair<uint32_t, uint32_t>>;   // page and option, each while the loop passes

struct Scenario {
    const char* name;
    std::string script;
    std::vector<size_t> capture_at;
    std::vector<Step> steps;
    std::vector<OpenPanel> panels;
    std::vector<uint32_t> saves;
    Path path;             // the highlight's path under the player's input
    int openings = 1;      // the panel's frames drawn
    bool credits = true;
};

Path page_0_down_to_quit() { return {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}; }
Path joined(std::initializer_list<Path> parts) {
    Path p;
    for (const Path& part : parts) p.insert(p.end(), part.begin(), part.end());
    return p;
}

Scenario scenario_of(int n) {
    Scenario s;
    Slides m;
    switch (n) {
    case title_quit:
        // Four moves down, one field each and 30 fields apart (each move's
        // pause is 25 fields), then button 1 on quit; the quit page comes in;
        // button 1 on its quit option.
        s.name = "the quit from the title";
        s.script = "100:D:1,130:D:1,160:D:1,190:D:1,220:1:3,360:1:3";
        m.slide_in();
        m.roll_up_and_open();
        m.slide_away(Slides::quit);
        // The frames when the roll up to the quit page and the slide away begin.
        s.capture_at = {83, 204};
        s.panels = {{{64, 64, 64, 64, 71, 64}, 28}, {{71, 64}, 28}};
        s.path = joined({page_0_down_to_quit(), {{5, 0}}});
        break;
    case no_room:
        // Continue on the warning page; two moves down and the save page;
        // its save; four moves down and quit; quit on the quit page.
        s.name = "no room for saves";
        s.script = "100:1:3,280:D:1,310:D:1,340:1:3,480:1:3,620:D:1,650:D:1,680:D:1,710:D:1,740:1:3,880:1:3";
        m.slide_in();
        m.slide_away(Slides::none);
        m.slide_in();
        for (int i = 0; i < 3; i++) m.roll_up_and_open();
        m.slide_away(Slides::quit);
        // The frames when the warning slides away and the save page rolls up.
        s.capture_at = {83, 82 + 81 + 82 + 121 + 1};
        s.panels = {{{71, 64}, 27}, {{19, 19, 71, 64}, 28}};
        s.saves = {3};
        s.path = joined({{{6, 0}, {0, 0}, {0, 1}, {0, 2}, {2, 2}}, page_0_down_to_quit(), {{5, 0}}});
        s.openings = 2;
        break;
    case pause_menu:
        // Start on the title; on the overworld button 2 opens the pause menu;
        // two moves down and the save page, which opens on slot 2, the only
        // one with room; down skips slot 3 to back, up returns to slot 2 and
        // cannot go on to slot 1; the save; four moves down and quit, which
        // leads to the quit page after the save; its quit.
        s.name = "the pause menu";
        s.script = "100:1:3,300:2:3,420:D:1,450:D:1,480:1:3,640:D:1,670:U:1,700:U:1,730:1:3,"
                   "890:D:1,920:D:1,950:D:1,980:D:1,1010:1:3,1170:1:3";
        m.slide_in();
        m.slide_away(Slides::choice);
        m.game = true;
        m.slide_in();
        for (int i = 0; i < 3; i++) m.roll_up_and_open();
        m.slide_away(Slides::quit);
        // The frames when the pause menu's page 0 and its save page roll up.
        s.capture_at = {82 + 81 + 82 + 1, 82 + 81 + 82 + 121 + 1};
        s.panels = {{{64, 64, 71, 64, 64, 64}, 28}, {{19, 71, 19, 64}, 28}};
        s.saves = {2};
        s.path = joined({{{0, 0}, {0, 1}, {0, 2}, {2, 1}, {2, 3}, {2, 1}}, page_0_down_to_quit(), {{5, 0}}});
        s.openings = 2;
        break;
    case idle_demo:
        // No input until the demo's inner menu; a button ends the demo; five
        // moves down and one up reach quit from any option; quit on the quit
        // page.
        s.name = "the idle demo";
        s.script = "1660:1:30,1740:D:1,1770:D:1,1800:D:1,1830:D:1,1860:D:1,1890:U:1,1920:1:3,2060:1:3";
        m.slide_in();
        m.slide_away(Slides::choice);
        m.slide_in();
        m.roll_up_and_open();
        m.slide_away(Slides::quit);
        // The frame when the inner menu has slid in.
        s.capture_at = {82 + 81 + 82};
        s.panels = {{{71, 64, 64, 64, 64, 64}, 28}};
        s.openings = 2;
        break;
    case help_cut_short:
        // Five moves down and the help; the first button during the five
        // fields after the introduction; one move up and quit, and quit.
        s.name = "the help cut short";
        s.script = "100:D:1,130:D:1,160:D:1,190:D:1,220:D:1,250:1:3,325:1:15,500:U:1,530:1:3,670:1:3";
        m.slide_in();
        m.slide_away(Slides::choice);
        m.level = 0;   // set_ov_help_off puts the music back to full level
        m.slide_in();
        m.roll_up_and_open();
        m.slide_away(Slides::quit);
        // The frame when the menu has slid in again: the help option highlighted.
        s.capture_at = {82 + 81 + 82};
        s.panels = {{{64, 64, 64, 64, 64, 71}, 28}};
        s.path = joined({page_0_down_to_quit(), {{0, 5}, {0, 4}, {5, 0}}});
        s.openings = 2;
        break;
    default:
        // One move down to the quit option; a second cannot reach back; the
        // quit.
        s.name = "the disc given up";
        s.script = "100:D:1,130:D:1,160:1:3";
        m.slide_in();
        s.capture_at = {82};
        s.panels = {{{71, 64, 64}, 28}};
        s.path = {{4, 0}, {4, 1}};
        s.credits = false;
        break;
    }
    s.steps = m.steps;
    return s;
}

// The passes' page and option, consecutive repeats dropped; from pass `from`.
Path path_of(const std::vector<Observed::Pass>& passes, size_t from = 0) {
    Path p;
    for (size_t i = from; i < passes.size(); i++) {
        std::pair<uint32_t, uint32_t> at{passes[i].page, passes[i].option};
        if (p.empty() || p.back() != at) p.push_back(at);
    }
    return p;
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
    for (int n = 0; n < run_count; n++) {
        const Scenario sc = scenario_of(n);
        SCOPED_TRACE(sc.name);
        const MenuRun& r = run_of(n);
        EXPECT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(r.seen.main_calls, 1);
        EXPECT_EQ(r.seen.edges, (16 * 2 + 35 * 2 + 5) * sc.openings) << "a frame per opening and warning";
        EXPECT_EQ(r.seen.saves, sc.saves);
        EXPECT_EQ(r.seen.credits, sc.credits ? 1 : 0);
        if (!sc.credits) continue;
        EXPECT_EQ(r.seen.page_at_credits, uint32_t(mmenu_quit_page));
        EXPECT_EQ(r.seen.quit_at_credits, 1u);
        EXPECT_EQ(r.seen.level_at_credits, 255u) << "the slide away silences the music after a quit";
        EXPECT_EQ(r.seen.panel_in_at_credits, 0u);
    }
}

TEST(MenuEndToEnd, EveryFlipShowsThePanelAtTheSlidesNextPosition) {
    for (int n = 0; n < run_count; n++) {
        const Scenario sc = scenario_of(n);
        SCOPED_TRACE(sc.name);
        const MenuRun& r = run_of(n);
        ASSERT_EQ(r.seen.tables.size(), sc.steps.size()) << "one flip per field of the slides";
        for (size_t i = 0; i < sc.steps.size(); i++) {
            SCOPED_TRACE(testing::Message() << "flip " << i << " at position " << sc.steps[i].p);
            std::vector<uint32_t> expected;
            for (int line : menu_panel_lines_shown(sc.steps[i].p))
                expected.push_back(line < 0 ? r.seen.base : r.seen.base + 416 * uint32_t(line));
            EXPECT_EQ(r.seen.tables[i], expected);
            if (r.seen.tables[i] != expected) break;
        }
    }
}

TEST(MenuEndToEnd, EveryFlipHasTheSlidesMusicLevelPlaneOrderAndBrightness) {
    for (int n = 0; n < run_count; n++) {
        const Scenario sc = scenario_of(n);
        SCOPED_TRACE(sc.name);
        const MenuRun& r = run_of(n);
        ASSERT_EQ(r.seen.flips.size(), sc.steps.size());
        for (size_t i = 0; i < sc.steps.size(); i++) {
            SCOPED_TRACE(testing::Message() << "flip " << i << " at position " << sc.steps[i].p);
            const Observed::Flip& f = r.seen.flips[i];
            const Step& e = sc.steps[i];
            ASSERT_EQ(f.level, e.level);
            ASSERT_EQ(f.order, e.order);
            ASSERT_EQ(f.icf_A, icf_A_instruction | e.icf_A);
            ASSERT_EQ(f.icf_B, icf_B_instruction | e.icf_B);
            if (i > 0 && !e.first) {
                ASSERT_EQ(f.poll, r.seen.flips[i - 1].poll + 1) << "a step per field";
            }
        }
    }
}

TEST(MenuEndToEnd, TheOpenPanelShowsItsOptionsInTheirColoursAndTheHighlight) {
    const uint32_t first_row = 2;   // the normal display's first page row
    for (int n = 0; n < run_count; n++) {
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

TEST(MenuEndToEnd, TheHighlightFollowsThePlayersMovesAndSkipsTheSlotsThatCannotBeChosen) {
    for (int n = 0; n < run_count; n++) {
        const Scenario sc = scenario_of(n);
        if (sc.path.empty()) continue;
        SCOPED_TRACE(sc.name);
        const MenuRun& r = run_of(n);
        EXPECT_EQ(path_of(r.seen.passes), sc.path);
    }
}

// The demo's inner menu as the test's model plays it: each pass takes the
// record's next byte, up, up-right and up-left move to the previous option,
// down, down-right and down-left to the next, and the pause after a move
// takes one more byte; the real button is met by the pause after the first
// move, and the pass after it (which still takes a byte) ends the demo.
struct DemoPass {
    uint32_t option, demo, bytes;
    bool operator==(const DemoPass&) const = default;
};
std::vector<DemoPass> demo_model() {
    const std::vector<uint8_t> record = vorn_default_demo_record();
    std::vector<DemoPass> passes;
    uint32_t option = 0, used = 0;
    bool interrupted = false;
    for (;;) {
        DemoPass p{option, interrupted ? 0u : 1u, 0};
        const uint8_t byte = record.at(used++);
        p.bytes = used;
        passes.push_back(p);
        if (interrupted) return passes;
        EXPECT_EQ(byte >> 5, 0) << "no trigger before the button";
        const uint32_t d = byte & 31;
        bool moved = false;
        if ((d == 1 || d == 7 || d == 8) && option > 0) option--, moved = true;
        if ((d == 3 || d == 4 || d == 5) && option < 5) option++, moved = true;
        if (!moved) continue;
        if (option == 1 && used < 5) interrupted = true;   // the first move's pause meets the button
        else used++;
    }
}

TEST(MenuEndToEnd, TheIdleDemoStartsOnPass1400AndARealButtonEndsItsInnerMenu) {
    const MenuRun& r = run_of(idle_demo);
    const std::vector<Observed::Pass>& p = r.seen.passes;
    constexpr size_t title_passes = 1399;
    ASSERT_GT(p.size(), title_passes + 6);
    for (size_t i = 0; i < title_passes; i++) {
        ASSERT_EQ(p[i].demo, 0u) << i;
        ASSERT_EQ(p[i].option, 0u) << i;
    }
    EXPECT_EQ(p[title_passes].demo, 1u) << "the 1,400th pass starts the demo";
    ASSERT_GT(r.seen.flips.size(), 82u);
    EXPECT_EQ(r.seen.flips[82].poll, p[title_passes - 1].poll + 1) << "the slide away follows without a field wait";
    EXPECT_EQ(r.seen.backgrounds, std::vector<uint32_t>{0});
    const std::vector<DemoPass> model = demo_model();
    for (size_t k = 0; k < model.size(); k++) {
        SCOPED_TRACE(testing::Message() << "demo pass " << k);
        const Observed::Pass& o = p[title_passes + k];
        EXPECT_EQ((DemoPass{o.option, o.demo, o.demo_bytes}), model[k]);
    }
    for (size_t i = title_passes + model.size(); i < p.size(); i++) {
        ASSERT_EQ(p[i].demo, 0u);
        ASSERT_EQ(p[i].demo_bytes, model.back().bytes) << "no byte of the record after the demo";
    }
    EXPECT_LT(model.back().bytes, 54u);
    EXPECT_EQ(r.seen.at_credits.demo_mode, 0u);
    EXPECT_EQ(r.seen.at_credits.game_started, 0u) << "no new game for the demo";
    // The pass that ends the demo still moves by the record's byte (down);
    // then the player's moves: down to the help option, up to quit.
    const Path after = path_of(p, title_passes + model.size() - 1);
    const Path expected = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 4}, {5, 0}};
    EXPECT_EQ(model.back().option, 1u);
    EXPECT_EQ(after, expected);
}

TEST(MenuEndToEnd, ThePauseMenuOpensFromTheOverworldsSecondButtonDuringTheNewGame) {
    const MenuRun& r = run_of(pause_menu);
    EXPECT_EQ(r.seen.backgrounds, std::vector<uint32_t>{0}) << "the start's background animation";
    EXPECT_GT(r.seen.fields_on_scroll_world, 0u);
    EXPECT_EQ(r.seen.last_world_poll, 300u) << "the menu opens on the overworld's field of the second button";
    EXPECT_EQ(r.seen.at_credits.game_started, 1u);
    EXPECT_GT(r.seen.music_restarts, 0) << "the new game's music";
}

TEST(MenuEndToEnd, TheHelpCutShortParksTheItemsAndOpensTheMenuAgainOnTheHelpOption) {
    const MenuRun& r = run_of(help_cut_short);
    EXPECT_EQ(r.seen.animations, std::vector<uint32_t>{help_intro_animation});
    const Observed::State& intro = r.seen.at_intro;
    EXPECT_EQ(intro.help_mode, 1u);
    const std::vector<uint32_t> given = {1, 5, 6, 3, 100};   // lamp, oil, ropes, bombs, rubies
    EXPECT_EQ(std::vector<uint32_t>(intro.items, intro.items + 5), given);
    EXPECT_EQ(intro.tool, uint32_t(no_tool));
    EXPECT_EQ(intro.pointer_x, 192);
    EXPECT_EQ(intro.pointer_y, 120);
    const Observed::State& end = r.seen.at_credits;
    EXPECT_EQ(end.help_mode, 0u);
    EXPECT_EQ(end.help_done, 0u) << "the menu has used it";
    EXPECT_EQ(std::vector<uint32_t>(end.items, end.items + 5),
              std::vector<uint32_t>(std::begin(items_before), std::end(items_before)));
    EXPECT_EQ(end.tool, uint32_t(tool_before));
    EXPECT_EQ(r.seen.aborts.size(), 2u) << "the help's end, then the quit";
}

TEST(MenuEndToEnd, OnlyAQuitAfterTheDiscWasGivenUpFadesPlaneAInQuitGame) {
    const MenuRun& lost = run_of(disc_lost);
    ASSERT_EQ(lost.seen.aborts.size(), 1u);
    ASSERT_FALSE(lost.seen.flips.empty());
    EXPECT_EQ(lost.seen.flips.back().icf_A, icf_A_instruction | 63) << "the panel open at full brightness";
    const Observed::Abort& a = lost.seen.aborts[0];
    EXPECT_EQ(a.icf[0], icf_A_instruction | 0);
    EXPECT_EQ(a.icf[1], icf_A_instruction | 0);
    EXPECT_EQ(a.icf[2], lost.seen.flips.back().icf_B) << "plane B left alone";
    const MenuRun& quit = run_of(title_quit);
    ASSERT_EQ(quit.seen.aborts.size(), 1u);
    EXPECT_EQ(quit.seen.aborts[0].icf[0], icf_A_instruction | 63) << "no fade after the credits";
    EXPECT_EQ(quit.seen.aborts[0].icf[1], icf_A_instruction | 63);
}

}  // namespace
