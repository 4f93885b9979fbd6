// The overworld end to end, headless and native, on a builder disc with the
// synthetic main module, the data file's world record (a patterned map and
// four labels), the resident record and playfield 5 of the shared test level:
// the real start-up reaches the real main, which loads the world, shows the
// map and opens the real title menu. In the first run the scripted pointer
// chooses the new game there; the real scroll_world then follows the pointer:
// the cursor down to the map's lower rows (the map scrolled to its bottom),
// then right to the edge of the screen (250 to 256), the map scrolled to its
// right end (320) and the cursor on to its limit (354), passing over the
// hotspot of area 5, whose label comes and goes; then left back onto that
// hotspot, where the first button chooses it. main leaves the
// overworld for playfield 5, which the real loader and drop_sprite enter;
// the run ends after a few of its frames. In the second run the menu starts
// the help with an overworld script (the walk to the start point, a move down
// and right, a voice-over, a move up, the voices resumed, the last voice, a
// command past the table, the end), and the help's end opens the menu again,
// whose quit ends the run.
//
// Each field of scroll_world is seen by this program's screen_dimmer, which
// the routine calls once per field after the pointer's read: the cursor, the
// scroll, the page and the pointer there are checked against the test's own
// model of the steps, the line tables of plane B against the scroll, the
// label against the disc's image and the map against the disc's picture, and
// the frames on display against the map, the label and the cursor as the
// model places them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/overworld/hotspots.h"
#include "game/overworld/main_menu.h"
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
#include "tests/support/level/level_disc.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

constexpr uint32_t map_bytes = vorn_world_map_width * vorn_world_map_height;
constexpr uint32_t row = vorn_world_map_width;

// The hotspot the run chooses: hotspot 5 (area 5, playfield 5's walk-in
// entry), opened from the start on this disc, as hotspots 0 and 1 are.
constexpr uint32_t chosen = 5;
constexpr uint32_t first_open[3] = {0, 1, chosen};

// The playfield frames the first run ends after.
constexpr size_t playfield_frames = 4;

// Byte i of the disc's map picture, and byte i of label slot s.
uint8_t map_byte(uint32_t i) { return discbuild_pattern_byte(1 + vorn_world_map_sector + i / 2048, i % 2048); }
uint8_t label_byte(uint32_t s, uint32_t i) { return discbuild_pattern_byte(1 + vorn_world_label_sector + s, i); }

// The shared level's disc with this program's world record in place of its
// stub world.
std::string disc_description() {
    std::string d = level_disc::disc_description();
    const std::string stub = "  sectors 1 ch 0 sm data\n  sectors 2 ch 0 sm video\n  record 1 ch 1 sm video\n";
    const size_t at = d.find(stub);
    if (at != std::string::npos) d.replace(at, stub.size(), vorn_world_record());
    return d;
}

// Playfield 5: the hero's floor row, no sprites, drawing code that only returns.
std::string playfield_map() {
    std::string m(9 * level_disc::sector_bytes, '\0');
    for (int32_t x = walk_level::start_x() - 10; x < walk_level::start_x() + 30; x++)
        m[size_t(walk_level::hero_row()) * level_disc::map_width + size_t(x)] = 5;
    return m;
}
std::string playfield_info() {
    std::string b(2 * level_disc::sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) level_disc::put32(b, 4 * i, uint32_t(level_disc::graphics_keys[i]));
    level_disc::put32(b, 16, 0xFFFFFFFFu);
    return b;
}
void write_playfield_files(const fs::path& dir) {
    static const uint8_t rts[] = {0x4E, 0x75};
    write_file(dir / "info.bin", playfield_info());
    write_file(dir / "graphics.bin", level_disc::graphics_bytes(rts, sizeof rts));
    level_disc::write_level_files(dir);
    write_file(dir / "macros.bin", level_disc::macro_block_bytes({{5}}));
    write_file(dir / "hero.bin", walk_level::hero_graphics_bytes());
    write_file(dir / "map.bin", playfield_map());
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

// A frame on display, kept at one field of scroll_world.
struct Frame {
    size_t field;
    std::vector<uint32_t> pixels;
};

struct Observed {
    std::vector<Field> fields;
    std::vector<Frame> frames;
    std::vector<uint8_t> map_at_start, map_at_end;
    int32_t area_chosen = -1;
    int32_t label_at_end = 0;
    bool faded = false;
    std::vector<std::pair<size_t, uint32_t>> voices;   // the field of each voice-over start, and its number
    int menus = 0;            // the menu's openings (its first pass)
    int32_t help_at_menu = -1;   // help_mode at the second opening
    int credits = 0;
    std::vector<uint32_t> backgrounds, animations;
    // Playfield frames: the playfield, the hero's cell.
    std::vector<std::pair<int32_t, int32_t>> playfield;
    int32_t pf = -1;
};
Observed seen;

// The run: 0 the new game, 1 the help.
int scenario = 0;
bool in_menu = false;
bool left_map = false;   // main has taken the choice: the playfield's fields are not the map's
bool keep_frames = false;   // the frames of the first field and of the label's comings and goings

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
    const size_t i = seen.fields.size();
    const bool changed = i >= 1 && f.label != seen.fields[i - 1].label;
    const bool after_change = i >= 2 && seen.fields[i - 1].label != seen.fields[i - 2].label;
    if (keep_frames && (i == 1 || changed || after_change || (f.buttons == 1 && f.label >= 0)))
        seen.frames.push_back({i, std::vector<uint32_t>(frame_buffer, frame_buffer + frame_width * frame_height)});
    seen.fields.push_back(f);
}

}  // namespace

// ---- the routines of later subsystems and the run's own ----------------------

EMPTY_DOUBLE(sattenuation)
EMPTY_DOUBLE(play_bumper)
EMPTY_DOUBLE(play_title)
EMPTY_DOUBLE(setup_projectile_types)
EMPTY_DOUBLE(verify_save_space)
EMPTY_DOUBLE(set_life_hearts)
EMPTY_DOUBLE(play_overworld_music)
EMPTY_DOUBLE(clear_area_experiences)
EMPTY_DOUBLE(prepare_mod_dir)
EMPTY_DOUBLE(draw_edge)

// init_audio(): the sound is not set up; the music file counts as unopened,
// so each piece the playfield starts counts as ended at once.
ROUTINE_DECL(test_init_audio, init_audio_at);
ROUTINE(test_init_audio)
    COUNT(1);
    music_path = 0xFFFFFFFFu;
    host_services.field_pixels_wanted = default_host_services().field_pixels_wanted;   // fields are read undumped
    RTS();
END_DOUBLE(test_init_audio)

// The playfield's routines of later subsystems: none hits, opens or draws.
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

// load_menu_icons(block): the menu's icons are not drawn (draw_edge is this
// program's). This disc's start data, once the resident record is in: the
// help's script is one for the overworld, and hotspot 5's area is open from
// the start.
ROUTINE_DECL(test_load_menu_icons, load_menu_icons_at);
ROUTINE(test_load_menu_icons)
    COUNT(1);
    for (size_t i = 0; i < help_bytes.size(); i++) guest_write8(help_script.address() + uint32_t(i), help_bytes[i]);
    initial_area_flags[chosen] = 1;
    RTS();
END_DOUBLE(test_load_menu_icons)

// play_background_animation(which): noted; no disc picture is played.
ROUTINE_DECL(test_play_background_animation, play_background_animation_at);
ROUTINE(test_play_background_animation)
    COUNT(1);
    seen.backgrounds.push_back(arg(1));
    RTS();
END_DOUBLE(test_play_background_animation)

// play_animation(slot): the help's introduction, noted and played to its end.
ROUTINE_DECL(test_play_animation, play_animation_at);
ROUTINE(test_play_animation)
    COUNT(1);
    seen.animations.push_back(arg(1));
    D0 = 0;
    RTS();
END_DOUBLE(test_play_animation)

ROUTINE_DECL(test_roll_credits, roll_credits_at);
ROUTINE(test_roll_credits)
    COUNT(1);
    seen.credits++;
    RTS();
END_DOUBLE(test_roll_credits)

// screen_dimmer(active, limit, ...): once per field of scroll_world, and once
// per pass of the menu loop.
ROUTINE_DECL(test_screen_dimmer, screen_dimmer_at);
ROUTINE(test_screen_dimmer)
    COUNT(1);
    if (mmenu_panel_in != 0) {
        if (!in_menu) {
            seen.menus++;
            if (seen.menus == 2) seen.help_at_menu = help_mode;
        }
        in_menu = true;
        RTS();
    }
    in_menu = false;
    if (left_map) RTS();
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
    left_map = true;
    RTS();
END_DOUBLE(test_stop_overworld_music)

// start_voice_over(voice): noted; the voice is over at once (play_done stays).
ROUTINE_DECL(test_start_voice_over, start_voice_over_at);
ROUTINE(test_start_voice_over)
    COUNT(1);
    seen.voices.push_back({seen.fields.size(), arg(1)});
    RTS();
END_DOUBLE(test_start_voice_over)

// fade_out_plane_AB(): the overworld left for the playfield; noted, the map
// and the label kept.
ROUTINE_DECL(test_fade_out_plane_AB, fade_out_plane_AB_at);
ROUTINE(test_fade_out_plane_AB)
    COUNT(1);
    seen.faded = true;
    seen.map_at_end = map_now();
    seen.label_at_end = current_label;
    RTS();
END_DOUBLE(test_fade_out_plane_AB)

// check_enemy_combat(): no hit; a playfield frame noted; the run ends after
// a few.
ROUTINE_DECL(test_check_enemy_combat, check_enemy_combat_at);
ROUTINE(test_check_enemy_combat)
    COUNT(1);
    seen.pf = pf_number;
    seen.playfield.push_back({hero_map_x, hero_map_y});
    if (seen.playfield.size() == playfield_frames) {
        push32(0);
        CALL(lib_exit);
    }
    D0 = 0;
    RTS();
END_DOUBLE(test_check_enemy_combat)

namespace {

struct OverworldRun {
    int status = -1;
    std::string log;
    Observed seen;
};

// The first run: on the title menu the first button starts the game; on the
// map the pointer is held down, then right, then left, then the first button.
std::string script() { return "240:1:3,340:D:167,520:R:280,810:L:227,1050:1:3"; }
// The second run: five moves down to the help option and the first button;
// after the help, four moves down to quit, and quit on the quit page.
std::string help_script_input() { return "240:D:1,270:D:1,300:D:1,330:D:1,360:D:1,390:1:3,640:D:1,670:D:1,700:D:1,730:D:1,760:1:3,940:1:3"; }

// Each scenario's run, made by its first case.
const OverworldRun* run_of(int n) {
    static std::map<int, OverworldRun> runs;
    auto found = runs.find(n);
    if (found != runs.end()) return &found->second;
    OverworldRun& r = runs[n];
    fs::path dir = fresh_folder("overworld_e2e_" + std::to_string(n));
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_playfield_files(dir);
    std::string bin = native(dir / "world.bin");
    std::string error;
    bool ok = discbuild_write(disc_description(), native(dir), bin, native(dir / "world.cue"), &error);
    EXPECT_TRUE(ok) << error;
    if (!ok) return &r;
    seen = Observed{};
    scenario = n;
    in_menu = false;
    left_map = false;
    keep_frames = n == 0;
    for (NativeFunction f : {sattenuation, init_audio, play_overworld_music, stop_overworld_music, screen_dimmer,
                             fade_out_plane_AB, start_voice_over})
        withdraw_routine(f);
    cpu.instruction_count = 0;
    poll_count = 0;
    input_script_count = 0;
    presented_count = 0;
    std::vector<std::string> words = {"--headless", "--frames", "6000",
                                      "--script", n == 0 ? script() : help_script_input(), bin};
    ProgramRun run = run_installed_program(program, words);
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    return &r;
}

#define THE_RUN(n) const OverworldRun& r = *run_of(n)

TEST(OverworldEndToEnd, TheTitleMenusNewGameOpensTheMapAndTheChosenAreaLeavesForThePlayfield) {
    THE_RUN(0);
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.seen.menus, 1);
    EXPECT_EQ(r.seen.backgrounds, std::vector<uint32_t>{0}) << "the new game's start";
    EXPECT_TRUE(r.seen.faded);
    EXPECT_EQ(r.seen.area_chosen, int32_t(vorn_default_hotspots()[chosen].area));
    ASSERT_FALSE(r.seen.fields.empty()) << r.log;
    EXPECT_EQ(r.seen.fields.back().buttons, 1u);
    EXPECT_EQ(r.seen.fields.back().label, int32_t(chosen));
    // The real loader and drop_sprite enter playfield 5 at its walk-in entry.
    const VornPlace entry = vorn_default_entries()[vorn_default_hotspots()[chosen].area];
    EXPECT_EQ(r.seen.pf, int32_t(entry.pf));
    ASSERT_EQ(r.seen.playfield.size(), playfield_frames) << r.log;
    for (const auto& [x, y] : r.seen.playfield) {
        EXPECT_EQ(x, walk_level::start_x());
        EXPECT_EQ(y, walk_level::start_y());
    }
}

TEST(OverworldEndToEnd, TheMapIsTheDiscsPictureAndIsRestoredWhenTheRunLeaves) {
    THE_RUN(0);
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
    THE_RUN(0);
    const std::vector<Field>& f = r.seen.fields;
    ASSERT_GT(f.size(), 250u);
    // The new game's cursor, over the map's start scroll.
    EXPECT_EQ(f[0].cursor_x, 128);
    EXPECT_EQ(f[0].cursor_y, 60);
    EXPECT_EQ(f[0].scroll_x, vorn_default_map_start.scroll_x);
    EXPECT_EQ(f[0].scroll_y, vorn_default_map_start.scroll_y);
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
    const VornHotspot h = vorn_default_hotspots()[chosen];
    const int32_t mx = f.back().cursor_x + f.back().scroll_x, my = f.back().cursor_y + f.back().scroll_y;
    EXPECT_TRUE(mx >= h.left && mx < h.left + h.width && my >= h.top && my < h.top + h.height)
        << "the choice made on the hotspot at (" << mx << ", " << my << ")";
}

TEST(OverworldEndToEnd, PlaneBsLineTablesFollowTheScrollOnAlternatingPages) {
    THE_RUN(0);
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
    EXPECT_TRUE(std::any_of(f.begin(), f.end(), [&](const Field& g) {
        return g.scroll_x == 320 && g.scroll_y == 200 && g.table_start == base + 141120u;
    })) << "scroll (320, 200) starts 141,120 bytes into the map";
}

// The label the model shows at a map point: the lowest open hotspot's whose
// rectangle holds it, or none.
int32_t label_at(int32_t mx, int32_t my) {
    const std::array<VornHotspot, 16> hs = vorn_default_hotspots();
    for (uint32_t k : first_open) {
        const VornHotspot& h = hs[k];
        if (mx >= h.left && mx < h.left + h.width && my >= h.top && my < h.top + h.height) return int32_t(k);
    }
    return -1;
}

TEST(OverworldEndToEnd, TheLabelIsShownWhileTheCursorIsOnItsHotspot) {
    THE_RUN(0);
    const std::vector<Field>& f = r.seen.fields;
    size_t shown = 0, comings = 0, others = 0;
    for (size_t i = 0; i < f.size(); i++) {
        SCOPED_TRACE(testing::Message() << "field " << i);
        const int32_t label = label_at(f[i].cursor_x + f[i].scroll_x, f[i].cursor_y + f[i].scroll_y);
        EXPECT_EQ(f[i].label, label);
        if (label >= 0) {
            EXPECT_TRUE(f[i].label_drawn);
        }
        if (label == int32_t(chosen)) {
            shown++;
            if (i > 0 && f[i - 1].label != int32_t(chosen)) comings++;
        } else if (label >= 0) {
            others++;
        }
    }
    EXPECT_EQ(comings, 2u) << "passed over on the way right, then rested on";
    EXPECT_GT(shown, 0u);
    EXPECT_EQ(others, 0u) << "no other open hotspot on the way";
    EXPECT_EQ(r.seen.label_at_end, int32_t(chosen));
}

// The frames kept: the field's label and cursor over the map at the scroll of
// the field before (the page of line tables written in a field is shown from
// the next). The colour of each map byte is taken from the frame
// itself (the colour cycling changes some from field to field): one colour
// per byte in each frame, and the palette's many colours among them.
TEST(OverworldEndToEnd, TheFramesShowTheMapAtItsScrollTheLabelAndTheCursor) {
    THE_RUN(0);
    const std::vector<Field>& f = r.seen.fields;
    ASSERT_GE(r.seen.frames.size(), 4u) << "the label's comings and goings";
    const std::vector<uint16_t> pattern = vorn_default_cursor_pattern();
    const uint32_t first_row = 2;   // the normal display's first page row
    size_t label_pixels = 0, cursor_pixels = 0;
    for (const Frame& frame : r.seen.frames) {
        std::map<uint8_t, uint32_t> colour_of;
        SCOPED_TRACE(testing::Message() << "frame at field " << frame.field);
        ASSERT_GT(frame.field, 0u);
        const Field& s = f[frame.field];
        const Field& shown_scroll = f[frame.field - 1];
        // The cursor's pixels: the pattern's set bits, two frame pixels each.
        std::vector<bool> under_cursor(size_t(frame_width) * frame_height, false);
        for (uint32_t i = 0; i < 16; i++)
            for (uint32_t j = 0; j < 16; j++) {
                if (!(pattern[i] >> (15 - j) & 1)) continue;
                for (uint32_t k = 0; k < 2; k++) {
                    const size_t at = size_t(uint32_t(s.cursor_y) + 8 + i) * frame_width + 2 * uint32_t(s.cursor_x) + 2 * j + k;
                    ASSERT_LT(at, under_cursor.size());
                    under_cursor[at] = true;
                    EXPECT_EQ(frame.pixels[at], 0x00FFFFu) << "the cursor at line " << i << " column " << j;
                    cursor_pixels++;
                }
            }
        const VornHotspot h = s.label >= 0 ? vorn_default_hotspots()[size_t(s.label)] : VornHotspot{};
        const uint32_t slot = s.label >= 0 ? vorn_default_hotspot_labels()[size_t(s.label)] : 0;
        size_t mismatches = 0;
        for (uint32_t y = 0; y + first_row < uint32_t(frame_height); y++)
            for (uint32_t x = 0; x < 384; x++) {
                const uint32_t mx = uint32_t(shown_scroll.scroll_x) + x, my = uint32_t(shown_scroll.scroll_y) + y;
                uint8_t b = map_byte(my * row + mx);
                if (s.label >= 0 && mx >= h.label_x && mx < uint32_t(h.label_x + h.label_width) && my >= h.label_y &&
                    my < uint32_t(h.label_y + h.label_height)) {
                    b = label_byte(slot, (my - h.label_y) * h.label_width + (mx - h.label_x));
                    label_pixels++;
                }
                for (uint32_t k = 0; k < 2; k++) {
                    const size_t at = size_t(first_row + y) * frame_width + 2 * x + k;
                    if (under_cursor[at]) continue;
                    auto [known, added] = colour_of.emplace(b, frame.pixels[at]);
                    if (!added && known->second != frame.pixels[at] && mismatches++ < 5)
                        ADD_FAILURE() << "line " << y << " column " << x << ": byte " << int(b) << " shown as "
                                      << std::hex << frame.pixels[at] << ", elsewhere " << known->second;
                }
            }
        EXPECT_EQ(mismatches, 0u);
        std::vector<uint32_t> colours;
        for (const auto& [b, c] : colour_of) colours.push_back(c);
        std::sort(colours.begin(), colours.end());
        EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 100) << "the map's colours shown";
    }
    EXPECT_GT(label_pixels, 0u);
    EXPECT_GT(cursor_pixels, 0u);
}

}  // namespace

namespace {

TEST(OverworldEndToEnd, TheHelpWalksToItsStartThenPlaysItsScriptToTheEnd) {
    THE_RUN(1);
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(r.seen.animations, std::vector<uint32_t>{help_intro_animation});
    EXPECT_EQ(r.seen.menus, 2) << "the help's end opens the menu";
    EXPECT_EQ(r.seen.help_at_menu, 0);
    EXPECT_EQ(r.seen.credits, 1) << "the quit from that menu";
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
