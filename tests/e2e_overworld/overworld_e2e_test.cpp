// The overworld end to end, headless and native, on a builder disc with the
// synthetic main module and the data file's world record (a patterned map and
// four labels) and resident record: the real start-up reaches the real main,
// which loads the world, shows the map and, after this program's menu has
// started a new game, runs the real scroll_world. The scripted pointer moves
// the cursor to the right edge of the screen (250 to 256), scrolls the map to
// its right end (320) and moves the cursor on to its limit (354), passing over
// the hotspot of area 3, whose label comes and goes; a move back left rests on
// it and the first button chooses it. The program ends when main fades the
// overworld out for the playfield. In a second run the menu starts the help
// with an overworld script (the walk to the start point, a move down and
// right, a voice-over, a move up, the voices resumed, the last voice, a
// command past the table, the end); the run ends at the menu the help's end
// opens.
//
// Each field of scroll_world is seen by this program's screen_dimmer, which
// the routine calls once per field after the pointer's read: the cursor, the
// scroll, the page and the pointer there are checked against the test's own
// model of the steps, the line tables of plane B against the scroll, the
// label against the disc's image and the map against the disc's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/overworld/hotspots.h"
#include "game/stream/loaders.h"
#include "game/stream/play_structures.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "tests/host/host_test_support.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

constexpr uint32_t map_bytes = vorn_world_map_width * vorn_world_map_height;
constexpr uint32_t row = vorn_world_map_width;

// The hotspot the run chooses: hotspot 2 (area 3), opened by the new game.
constexpr uint32_t chosen = 2;

// Byte i of the disc's map picture, and byte i of label slot s.
uint8_t map_byte(uint32_t i) { return discbuild_pattern_byte(1 + vorn_world_map_sector + i / 2048, i % 2048); }
uint8_t label_byte(uint32_t s, uint32_t i) { return discbuild_pattern_byte(1 + vorn_world_label_sector + s, i); }

std::string disc_description() {
    std::string d = "file cdi_vorn\n  vorn\nend\n";
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += vorn_world_record();
    d += "  goto 174\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data\n  sectors 2 ch 2 sm data\n"
         "  sectors 1 ch 3 sm data\n  sectors 2 ch 4 sm data\n  sectors 1 ch 5 sm data\n"
         "  record 1 ch 6 sm data\n";
    d += "end\n";
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 2\n  record 4 ch 1 sm data\nend\n";
    return d;
}

// What one field of scroll_world shows, before its steps.
struct Field {
    int32_t pointer_x, pointer_y, prev_x, prev_y;
    uint32_t buttons;
    int32_t cursor_x, cursor_y, scroll_x, scroll_y, active, label;
    uint32_t table_start;   // line 0 of the page last written
    bool table_ok;          // the page's 240 lines run on by 704 bytes
    bool label_drawn;       // the shown label's rectangle holds its image
};

struct Observed {
    std::vector<Field> fields;
    std::vector<uint8_t> map_at_start, map_at_end;
    int32_t area_chosen = -1;
    int32_t label_at_end = 0;
    bool faded = false;
    std::vector<std::pair<size_t, uint32_t>> voices;   // the field of each voice-over start, and its number
    int menus = 0;
    int32_t help_at_end = -1;
};
Observed seen;

// The run: 0 the new game, 1 the help.
int scenario = 0;

// The help's script for the overworld.
const std::vector<uint8_t> help_bytes = {0x00, 10, 0x01, 0x80, 4, 0x08, 0x82, 0x81, 0x85, 0xFF};

std::vector<uint8_t> map_now() {
    std::vector<uint8_t> b(map_bytes);
    for (uint32_t i = 0; i < map_bytes; i++) b[i] = guest_read8(plane_B_buf0 + i);
    return b;
}

// The label of hotspot h over the map, row by row, as the disc holds it.
bool label_shown(uint32_t h) {
    const uint32_t x = hotspot_word(h, hotspot_label_x), y = hotspot_word(h, hotspot_label_y);
    const uint32_t w = hotspot_word(h, hotspot_label_width), ht = hotspot_word(h, hotspot_label_height);
    const uint32_t slot = hotspot_labels[h];
    for (uint32_t r = 0; r < ht; r++)
        for (uint32_t c = 0; c < w; c++)
            if (guest_read8(plane_B_buf0 + (y + r) * row + x + c) != label_byte(slot, r * w + c)) return false;
    return true;
}

// The page written last: the one map_active no longer selects.
void note_table(Field& f) {
    const uint32_t lct = map_active == 1 ? uint32_t(lct_B1) : uint32_t(lct_B0);
    const LctRecord& t = lct_table[lct];
    f.table_ok = t.entries.size() >= 240 * 8;
    f.table_start = f.table_ok ? t.entries[0] : 0;
    for (uint32_t r = 1; f.table_ok && r < 240; r++) f.table_ok = t.entries[8 * r] == f.table_start + row * r;
}

void note_field() {
    if (seen.fields.empty()) seen.map_at_start = map_now();
    Field f{};
    f.pointer_x = pointer_x;
    f.pointer_y = pointer_y;
    f.prev_x = pointer_prev_x;
    f.prev_y = pointer_prev_y;
    f.buttons = pointer_buttons;
    f.cursor_x = map_cursor_x;
    f.cursor_y = map_cursor_y;
    f.scroll_x = map_scroll_x;
    f.scroll_y = map_scroll_y;
    f.active = map_active;
    f.label = current_label;
    note_table(f);
    f.label_drawn = current_label >= 0 && label_shown(uint32_t(current_label));
    seen.fields.push_back(f);
}

}  // namespace

// ---- the routines of later subsystems and the run's own ----------------------

EMPTY_DOUBLE(sattenuation)
EMPTY_DOUBLE(play_bumper)
EMPTY_DOUBLE(init_audio)
EMPTY_DOUBLE(play_title)
EMPTY_DOUBLE(setup_projectile_types)
EMPTY_DOUBLE(verify_save_space)
EMPTY_DOUBLE(set_life_hearts)
EMPTY_DOUBLE(play_overworld_music)
EMPTY_DOUBLE(install_palette)
EMPTY_DOUBLE(clear_area_experiences)
EMPTY_DOUBLE(prepare_mod_dir)
EMPTY_DOUBLE(load_menu_icons)

// do_mmenu_code(): a new game, its areas open and the map where the run
// starts it: cursor (250, 100) over scroll (0, 200); area 3's hotspot open.
ROUTINE_DECL(test_do_mmenu_code, do_mmenu_code_at);
ROUTINE(test_do_mmenu_code)
    COUNT(1);
    seen.menus++;
    if (scenario == 1) goto help;
    CALL(initial_areas);
    area_flags[chosen] = 1;
    game_started = 1;
    saved_cursor_x = 250;
    saved_cursor_y = 100;
    map_scroll_x = 0;
    map_scroll_y = 200;
    saved_scroll_x = 0;
    saved_scroll_y = 200;
    CALL(init_map);
    D0 = 0;
    RTS();
  help:
    // The help as the menu starts it; the second menu, at its end, ends the run.
    if (seen.menus == 1) {
        for (size_t i = 0; i < help_bytes.size(); i++) guest_write8(help_script.address() + uint32_t(i), help_bytes[i]);
        help_mode = 1;
        help_script_ptr = help_script.address();
        voice_queue_ptr = help_voice_list.address();
        help_speaking = 0;
        help_script_flag = 0;
        pointer_buttons = 0;
        voice_queue_active = 1;
        D0 = 0;
        RTS();
    }
    seen.help_at_end = help_mode;
    push32(0);
    CALL(lib_exit);
    RTS();
END_DOUBLE(test_do_mmenu_code)

// screen_dimmer(active, limit, ...): once per field of scroll_world.
ROUTINE_DECL(test_screen_dimmer, screen_dimmer_at);
ROUTINE(test_screen_dimmer)
    COUNT(1);
    note_field();
    if (seen.fields.size() <= 3000) RTS();
    push32(1);
    CALL(lib_exit);
    RTS();
END_DOUBLE(test_screen_dimmer)

// stop_overworld_music(): main has taken scroll_world's choice.
ROUTINE_DECL(test_stop_overworld_music, stop_overworld_music_at);
ROUTINE(test_stop_overworld_music)
    COUNT(1);
    seen.area_chosen = pf_number;
    RTS();
END_DOUBLE(test_stop_overworld_music)

// start_voice_over(voice): noted; the voice is over at once (play_done stays).
ROUTINE_DECL(test_start_voice_over, start_voice_over_at);
ROUTINE(test_start_voice_over)
    COUNT(1);
    seen.voices.push_back({seen.fields.size(), arg(1)});
    RTS();
END_DOUBLE(test_start_voice_over)

// fade_out_plane_AB(): the overworld left for the playfield; the run ends.
ROUTINE_DECL(test_fade_out_plane_AB, fade_out_plane_AB_at);
ROUTINE(test_fade_out_plane_AB)
    COUNT(1);
    seen.faded = true;
    seen.map_at_end = map_now();
    seen.label_at_end = current_label;
    push32(0);
    CALL(lib_exit);
    RTS();
END_DOUBLE(test_fade_out_plane_AB)

namespace {

struct OverworldRun {
    int status = -1;
    std::string log;
    Observed seen;
};

// The pointer held right, then left, then the first button.
std::string script() { return "1:R:560,561:L:15,590:1:3"; }

const OverworldRun& run_of(int n) {
    static std::map<int, OverworldRun> runs;
    auto found = runs.find(n);
    if (found != runs.end()) return found->second;
    OverworldRun& r = runs[n];
    fs::path dir = fresh_folder("overworld_e2e_" + std::to_string(n));
    fs::path program = dir / "program";
    fs::create_directories(program);
    std::string bin = native(dir / "world.bin");
    std::string error;
    bool ok = discbuild_write(disc_description(), native(dir), bin, native(dir / "world.cue"), &error);
    EXPECT_TRUE(ok) << error;
    if (!ok) return r;
    seen = Observed{};
    scenario = n;
    for (NativeFunction f : {sattenuation, init_audio, play_overworld_music, stop_overworld_music, do_mmenu_code,
                             verify_save_space, clear_area_experiences, screen_dimmer, fade_out_plane_AB,
                             start_voice_over})
        withdraw_routine(f);
    cpu.instruction_count = 0;
    poll_count = 0;
    input_script_count = 0;
    presented_count = 0;
    std::vector<std::string> words = {"--headless", "--frames", "6000"};
    if (n == 0) words.insert(words.end(), {"--script", script()});
    words.push_back(bin);
    ProgramRun run = run_installed_program(program, words);
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return r;
}
const OverworldRun& the_run() { return run_of(0); }

TEST(OverworldEndToEnd, TheChosenHotspotsAreaLeavesForThePlayfield) {
    const OverworldRun& r = the_run();
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_TRUE(r.seen.faded);
    EXPECT_EQ(r.seen.area_chosen, int32_t(vorn_default_hotspots()[chosen].area));
    ASSERT_FALSE(r.seen.fields.empty()) << r.log;
    EXPECT_EQ(r.seen.fields.back().buttons, 1u);
    EXPECT_EQ(r.seen.fields.back().label, int32_t(chosen));
}

TEST(OverworldEndToEnd, TheMapIsTheDiscsPictureAndIsRestoredWhenTheRunLeaves) {
    const OverworldRun& r = the_run();
    ASSERT_EQ(r.seen.map_at_start.size(), size_t(map_bytes));
    ASSERT_EQ(r.seen.map_at_end.size(), size_t(map_bytes));
    size_t differ = 0;
    for (uint32_t i = 0; i < map_bytes; i++) differ += r.seen.map_at_start[i] != map_byte(i);
    EXPECT_EQ(differ, 0u) << "the loaded map is the disc's picture";
    EXPECT_TRUE(r.seen.map_at_end == r.seen.map_at_start) << "the label leaves no trace";
}

}  // namespace

namespace {

// The test's model of scroll_world's steps: one axis, from the pointer seen
// in a field to the cursor and scroll of the next.
struct Axis {
    int32_t cursor, scroll, hold = 0, step = 0;
    void take(int32_t now, int32_t before) {
        if (now != before) {
            hold = 5;
            step = now > before ? 2 : -2;
        } else if (hold > 0) {
            hold--;
        } else {
            step = 0;
        }
    }
    void move(int32_t low, int32_t high, int32_t limit, int32_t max) {
        if (step > 0) {
            if (cursor >= high && scroll < limit) {
                scroll = std::min(scroll + step, limit);
                cursor = high;
            } else {
                cursor = std::min(cursor + step, max);
            }
        } else if (step < 0) {
            if (cursor <= low && scroll > 0) {
                scroll = std::max(scroll + step, 0);
                cursor = low;
            } else {
                cursor = std::max(cursor + step, 20);
            }
        }
    }
};

TEST(OverworldEndToEnd, EveryFieldsCursorAndScrollFollowThePointer) {
    const OverworldRun& r = the_run();
    const std::vector<Field>& f = r.seen.fields;
    ASSERT_GT(f.size(), 250u);
    EXPECT_EQ(f[0].cursor_x, 250);
    EXPECT_EQ(f[0].cursor_y, 100);
    EXPECT_EQ(f[0].scroll_x, 0);
    EXPECT_EQ(f[0].scroll_y, 200);
    Axis x{f[0].cursor_x, f[0].scroll_x}, y{f[0].cursor_y, f[0].scroll_y};
    bool at_edge = false, scrolled_to_end = false, at_limit = false;
    for (size_t i = 0; i + 1 < f.size(); i++) {
        SCOPED_TRACE(testing::Message() << "field " << i);
        x.take(f[i].pointer_x, f[i].prev_x);
        y.take(f[i].pointer_y, f[i].prev_y);
        x.move(128, 256, 320, 354);
        y.move(80, 160, 200, 226);
        ASSERT_EQ(f[i + 1].cursor_x, x.cursor);
        ASSERT_EQ(f[i + 1].scroll_x, x.scroll);
        ASSERT_EQ(f[i + 1].cursor_y, y.cursor);
        ASSERT_EQ(f[i + 1].scroll_y, y.scroll);
        at_edge |= x.cursor == 256 && x.scroll == 0;
        scrolled_to_end |= x.cursor == 256 && x.scroll == 320;
        at_limit |= x.cursor == 354 && x.scroll == 320;
    }
    EXPECT_TRUE(at_edge && scrolled_to_end && at_limit) << "the cursor to the edge, the map to its end, the cursor on";
    EXPECT_EQ(f.back().scroll_x, 320);
    EXPECT_EQ(f.back().scroll_y, 200);
}

TEST(OverworldEndToEnd, PlaneBsLineTablesFollowTheScrollOnAlternatingPages) {
    const OverworldRun& r = the_run();
    const std::vector<Field>& f = r.seen.fields;
    ASSERT_FALSE(f.empty());
    const uint32_t base = (plane_B_buf0 & 0xFFFFFFu) | 0x40000000u;
    for (size_t i = 0; i < f.size(); i++) {
        SCOPED_TRACE(testing::Message() << "field " << i);
        ASSERT_TRUE(f[i].table_ok);
        ASSERT_EQ(f[i].table_start, base + uint32_t(f[i].scroll_y) * row + uint32_t(f[i].scroll_x));
        if (i > 0) {
            ASSERT_NE(f[i].active, f[i - 1].active) << "a page per field";
        }
    }
    EXPECT_EQ(f.back().table_start, base + 141120u);
}

TEST(OverworldEndToEnd, TheLabelIsShownWhileTheCursorIsOnItsHotspot) {
    const OverworldRun& r = the_run();
    const std::vector<Field>& f = r.seen.fields;
    const VornHotspot h = vorn_default_hotspots()[chosen];
    size_t shown = 0, comings = 0;
    for (size_t i = 0; i < f.size(); i++) {
        SCOPED_TRACE(testing::Message() << "field " << i);
        const int32_t mx = f[i].cursor_x + f[i].scroll_x, my = f[i].cursor_y + f[i].scroll_y;
        const bool on = mx >= h.left && mx < h.left + h.width && my >= h.top && my < h.top + h.height;
        EXPECT_EQ(f[i].label, on ? int32_t(chosen) : -1);
        if (on) {
            EXPECT_TRUE(f[i].label_drawn);
            shown++;
            if (i > 0 && f[i - 1].label != int32_t(chosen)) comings++;
        }
    }
    EXPECT_EQ(comings, 2u) << "passed over on the way right, then rested on";
    EXPECT_GT(shown, 0u);
    EXPECT_EQ(r.seen.label_at_end, int32_t(chosen));
}

}  // namespace

namespace {

TEST(OverworldEndToEnd, TheHelpWalksToItsStartThenPlaysItsScriptToTheEnd) {
    const OverworldRun& r = run_of(1);
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.seen.menus, 2) << "the help's end opens the menu";
    EXPECT_EQ(r.seen.help_at_end, 0);
    const std::vector<Field>& f = r.seen.fields;
    // The walk from (128, 60): a pointer step right per field, the cursor two
    // map pixels, until the map point is (176, 60); then the script.
    std::vector<std::pair<int32_t, int32_t>> moves(24, {1, 0});
    moves.push_back({0, 0});                                   // at the start point
    moves.push_back({0, 1});                                   // right's first field moves down
    for (int k = 0; k < 9; k++) moves.push_back({1, 0});       // then right
    moves.push_back({0, 0});                                   // the next voice
    for (int k = 0; k < 4; k++) moves.push_back({0, -1});      // up
    for (int k = 0; k < 3; k++) moves.push_back({0, 0});       // resume, last voice, past the table
    ASSERT_EQ(f.size(), moves.size() + 1) << "the end's field opens the menu";
    for (size_t i = 0; i < moves.size(); i++) {
        SCOPED_TRACE(testing::Message() << "field " << i);
        EXPECT_EQ(f[i].pointer_x - f[i].prev_x, moves[i].first);
        EXPECT_EQ(f[i].pointer_y - f[i].prev_y, moves[i].second);
        EXPECT_EQ(f[i].buttons, 0u);
    }
    EXPECT_EQ(f[0].cursor_x + f[0].scroll_x, 128);
    EXPECT_EQ(f[24].cursor_x + f[24].scroll_x, 176);
    EXPECT_EQ(f[24].cursor_y + f[24].scroll_y, 60);
    EXPECT_EQ(f.back().buttons, 2u) << "the end presses the menu's button";
    const std::vector<std::pair<size_t, uint32_t>> voices = {{0, 3}, {36, 4}, {41, 5}};
    EXPECT_EQ(r.seen.voices, voices);
}

}  // namespace
