// The game's main end to end, headless and native, on a builder disc with the
// synthetic main module, a data file (the world record at sector 0, the
// resident record at 174, playfield 1's record at 393 with its trigger) and
// a picture file: the real start-up reaches the real main, which sets up the
// display, opens the real-time files, loads the resident data and then goes
// between the overworld and playfield 1 through the real loaders, the kernel's
// real-time play and the signal handler. The real scroll_world follows the
// scripted pointer onto the map's hotspots and chooses them; the title menu
// (do_mmenu_code), the visit (drop_sprite) and the sound, bumper and title
// routines are this program's doubles: the visit returns 2, 23, 22 and -1 in
// turn, and the menu's second call, from the map, quits. Checked: the
// start-up's order in the trace, the resident data, world and playfield data
// in guest memory and plane A's FCT against the builder's pattern bytes, and
// the arguments each playfield gets. A second disc whose world record never
// ends makes the loader reopen the data file under two other names and give
// the disc up: the real clean-disc screen with its voice-over from the last
// name, then the real quit_game's end with status 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game/core/main_sequence.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/stream/loaders.h"
#include "game/stream/play_structures.h"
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
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the disc --------------------------------------------------------------

constexpr uint32_t playfield = 1;
constexpr uint32_t playfield_at_sector = 201 + 192 * playfield;   // 393
const std::vector<uint32_t> keys = {0x10, 0x20};
constexpr uint32_t block_sizes[2][2] = {{0x100, 0x300}, {0x40, 0x80}};   // +4 and +8 of the two blocks
constexpr uint32_t image_set_distance = 0x200;

// Data of file sector k: the builder's pattern of seed 1 + k.
uint8_t sector_byte(uint32_t sector, uint32_t i) { return discbuild_pattern_byte(1 + sector, i); }

void put32(std::string& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + size_t(k)] = char(uint8_t(v >> (24 - 8 * k)));
}
std::string key_list_bytes() {
    std::string b(2048, '\0');
    for (size_t k = 0; k < keys.size(); k++) put32(b, 4 * k, keys[k]);
    put32(b, 4 * keys.size(), key_list_end);
    return b;
}
std::string block_bytes() {
    std::string b(2048, '\x33');
    uint32_t at = 0;
    for (const auto& size : block_sizes) {
        put32(b, at + 4, size[0]);
        put32(b, at + 8, size[1]);
        at += size[0] + size[1];
    }
    return b;
}
std::string image_set_bytes() {
    std::string b(2048, '\x44');
    put32(b, 4, 0x100);
    put32(b, 8, image_set_distance - 0x100);
    for (uint32_t i = 0; i < 24; i++) put32(b, 12 + 4 * i, 0x10 * i);
    for (uint32_t i = 0; i < 24; i++) put32(b, image_set_distance + 12 + 4 * i, 0x30 + 4 * i);
    return b;
}

// The data file's sectors: the world record (0-3), the resident record
// (174-182), playfield 1 (393-398 phase one up to the trigger, 401-405 the
// rest of its first record, 406-409 the second record). The two sectors after
// the trigger are left empty: the play passes over them while the trigger's
// signal waits behind a field signal, so the play status the handler reads
// still has the trigger bit and the lists are re-armed before phase two.
std::string data_file(const std::string& name, bool world_ends, bool with_voice_over = false) {
    std::string d = "rtfile " + name + " fnum 1\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 2 ch 0 sm video\n";
    d += world_ends ? "  record 1 ch 1 sm video\n" : "  sectors 1 ch 1 sm video+eof\n";
    d += "  goto 174\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data\n  sectors 2 ch 2 sm data\n"
         "  sectors 1 ch 3 sm data\n  sectors 2 ch 4 sm data\n  sectors 1 ch 5 sm data\n"
         "  record 1 ch 6 sm data\n";
    d += "  goto " + std::to_string(playfield_at_sector) + "\n";
    d += "  sectors 1 ch 0 sm data include keys.bin\n  sectors 1 ch 1 sm data\n  sectors 1 ch 2 sm data\n"
         "  sectors 1 ch 3 sm data\n  sectors 1 ch 4 sm video\n  sectors 1 ch 4 sm data+trigger\n  skip 2\n";
    d += "  sectors 1 ch 0 sm data include blocks.bin\n  sectors 3 ch 1 sm data\n  record 1 ch 4 sm video\n";
    d += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  sectors 1 ch 4 sm data\n"
         "  record 1 ch 4 sm video\n";
    if (with_voice_over) d += "  goto 14261\n  record 1 ch 10 sm audio+form2+rt ci 4\n";   // voice-over 26
    return d + "end\n";
}

std::string disc_description(bool broken) {
    std::string d = "file cdi_vorn\n  vorn\nend\n";
    d += data_file(vorn_data_file_name, !broken);
    // The clean-disc screen plays its voice-over from the last name opened.
    if (broken) d += data_file(vorn_reopen_names[1], false) + data_file(vorn_reopen_names[2], false, true);
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 2\n  record 4 ch 1 sm data\nend\n";
    return d;
}

// ---- what the run shows ------------------------------------------------------

struct PlayfieldArgs {
    int32_t a[10];
    bool operator==(const PlayfieldArgs& o) const {
        for (int k = 0; k < 10; k++)
            if (a[k] != o.a[k]) return false;
        return true;
    }
};
std::ostream& operator<<(std::ostream& o, const PlayfieldArgs& p) {
    o << "{";
    for (int k = 0; k < 10; k++) o << p.a[k] << (k < 9 ? " " : "}");
    return o;
}

struct Observed {
    std::vector<std::string> calls;   // the doubles, in call order
    std::vector<uint64_t> menu_polls;   // the input poll of each do_mmenu_code
    std::vector<std::pair<int32_t, int32_t>> map_points;   // the map point scroll_world kept, at each playfield
    std::vector<PlayfieldArgs> playfields;
    std::vector<uint32_t> load_playfield_calls;   // entered_from_map of each
    // After initial_load and load_menu_icons (seen by setup_projectile_types).
    std::vector<uint32_t> clut, palette_longs, fct_A_entries;
    std::vector<uint8_t> cmap0, menu_icons, macro_block, hero;
    uint32_t menu_icons_at = 0, icon_save_at = 0, font_at = 0;
    uint8_t menu_icons_loaded = 0;
    std::vector<uint32_t> item_icons;
    // After load_world and init_map (seen by play_overworld_music).
    std::vector<uint8_t> world_palette, world_map, world_area;
    int32_t map_active = -1;
    // At the first playfield.
    std::vector<uint32_t> directory, cmap_blocks, images, image_cmaps;
    std::vector<uint8_t> pf_palette, projectile_records, background;
    std::vector<uint16_t> cycle_first, cycle_count, cycle_period;
    uint32_t area_at = 0, pf_load_at = 0, projectile_cmap_at = 0, pf_load_c_at = 0;
    std::vector<uint32_t> tool_images, tool_image_offsets;
    int32_t errors_at_playfield = -1;
};
Observed seen;
std::vector<int32_t> playfield_results;

std::vector<uint8_t> bytes_at(uint32_t at, uint32_t n) {
    std::vector<uint8_t> b;
    for (uint32_t i = 0; i < n; i++) b.push_back(guest_read8(at + i));
    return b;
}
std::vector<uint32_t> longs_at(uint32_t at, uint32_t n) {
    std::vector<uint32_t> b;
    for (uint32_t i = 0; i < n; i++) b.push_back(guest_read32(at + 4 * i));
    return b;
}

void observe_resident() {
    seen.clut = longs_at(clut_A.address(), 130);
    seen.palette_longs = longs_at(palette_block, 130);
    seen.cmap0 = bytes_at(cmap_table[0], 1392);
    seen.menu_icons_at = menu_icons;
    seen.menu_icons = bytes_at(menu_icons, 2 * 2048);
    seen.macro_block = bytes_at(macro_block_buf, 2048);
    seen.hero = bytes_at(hero_graphics, 2 * 2048);
    seen.menu_icons_loaded = menu_icons_loaded;
    seen.icon_save_at = icon_save_buffer;
    seen.font_at = font_offsets;
    for (uint32_t k = 0; k < 24; k++) seen.item_icons.push_back(item_icons[k]);
    const FctRecord& f = fct_table[uint32_t(fct_A)];
    seen.fct_A_entries.assign(f.entries.begin(), f.entries.end());
}

void observe_world() {
    seen.world_palette = bytes_at(palette_buffer.address(), 384);
    seen.world_map = bytes_at(plane_B_buf0, 2 * 2048);
    seen.world_area = bytes_at(area_data_buf, 2048);
    seen.map_active = map_active;
}

void observe_playfield() {
    seen.errors_at_playfield = read_error_count;
    seen.directory = longs_at(data_directory.address(), 8);
    seen.area_at = area_data_buf;
    for (uint32_t k = 1; k <= 3; k++) {
        std::vector<uint32_t> block = longs_at(cmap_table[k], 348);
        seen.cmap_blocks.insert(seen.cmap_blocks.end(), block.begin(), block.end());
    }
    seen.images = longs_at(projectile_images.address(), 48);
    seen.image_cmaps = longs_at(projectile_cmaps.address(), 24);
    seen.pf_load_at = pf_load_buf;
    seen.pf_load_c_at = pf_load_buf_c;
    for (uint32_t k = 0; k < 24; k++) {
        seen.tool_images.push_back(tool_images[k]);
        seen.tool_image_offsets.push_back(read32(pf_load_buf_c + 12 + 4 * k));
    }
    seen.projectile_cmap_at = projectile_cmap_buf;
    seen.projectile_records = bytes_at(projectile_cmap_buf, 1392);
    seen.pf_palette = bytes_at(palette_buffer.address(), 384);
    seen.background = bytes_at(plane_B_buf0, 3 * 2048);
    for (uint32_t i = 0; i < 6; i++) {
        seen.cycle_first.push_back(bg_cycle_first[i]);
        seen.cycle_count.push_back(uint16_t(bg_cycle_count[i]));
        seen.cycle_period.push_back(bg_cycle_period[i]);
    }
}

}  // namespace

// ---- the routines of later subsystems -------------------------------------------
//
// Each double notes its call and calls lib_getpid, whose trap the trace shows
// with the double's own return point as the caller.

#define PLAIN_DOUBLE(name)                      \
    ROUTINE_DECL(test_##name, name##_at);       \
    ROUTINE(test_##name)                        \
        COUNT(1);                               \
        seen.calls.push_back(#name);            \
        CALL(lib_getpid);                       \
        RTS();                                  \
    END_DOUBLE(test_##name)

PLAIN_DOUBLE(sattenuation)
PLAIN_DOUBLE(play_bumper)
PLAIN_DOUBLE(init_audio)
PLAIN_DOUBLE(play_title)
PLAIN_DOUBLE(verify_save_space)
PLAIN_DOUBLE(set_life_hearts)
PLAIN_DOUBLE(move_map)
PLAIN_DOUBLE(stop_overworld_music)
PLAIN_DOUBLE(noshow_label)
PLAIN_DOUBLE(install_palette)
PLAIN_DOUBLE(clear_area_experiences)
PLAIN_DOUBLE(prepare_mod_dir)

// setup_projectile_types(), right after load_menu_icons: what initial_load,
// the FCT writes and the menu icon block's set-up left.
ROUTINE_DECL(test_setup_projectile_types, setup_projectile_types_at);
ROUTINE(test_setup_projectile_types)
    COUNT(1);
    seen.calls.push_back("setup_projectile_types");
    observe_resident();
    CALL(lib_getpid);
    RTS();
END_DOUBLE(test_setup_projectile_types)

// play_overworld_music(), right after init_map: the world record as
// load_world left it, once.
ROUTINE_DECL(test_play_overworld_music, play_overworld_music_at);
ROUTINE(test_play_overworld_music)
    COUNT(1);
    seen.calls.push_back("play_overworld_music");
    if (seen.world_palette.empty()) observe_world();
    play_done = 0;   // the music's play under way
    CALL(lib_getpid);
    RTS();
END_DOUBLE(test_play_overworld_music)

// do_mmenu_code(): kept as a double, since the real menu's background
// animations and credits would need their picture records on this disc (the
// real menu runs from main in the title menu's end-to-end program). Its
// first call (from main) stands for a new game's areas opened and leaves 0
// as gc_show does; a later one (button 2 on the map) for the menu's quit.
ROUTINE_DECL(test_do_mmenu_code, do_mmenu_code_at);
ROUTINE(test_do_mmenu_code)
    COUNT(1);
    seen.calls.push_back("do_mmenu_code");
    seen.menu_polls.push_back(poll_count);
    CALL(lib_getpid);
    if (seen.menu_polls.size() > 1) {
        push32(0);
        CALL(quit_game);
    }
    CALL(initial_areas);
    D0 = 0;
    RTS();
END_DOUBLE(test_do_mmenu_code)

// drop_sprite(): kept as a double, since this disc's playfield records are
// the builder's pattern bytes the loader checks want, not a playable level
// (the real visit runs from main in the playfield visit's end-to-end
// program). The playfield's arguments as demo_playfield got them (its frame
// at A6), and the next result.
ROUTINE_DECL(test_drop_sprite, drop_sprite_at);
ROUTINE(test_drop_sprite)
    COUNT(1);
    seen.calls.push_back("drop_sprite");
    seen.map_points.push_back({saved_cursor_x + saved_scroll_x, saved_cursor_y + saved_scroll_y});
    {
        PlayfieldArgs p{};
        for (int k = 0; k < 10; k++) p.a[k] = int32_t(read32(A6 + 8 + 4 * uint32_t(k)));
        seen.playfields.push_back(p);
    }
    if (seen.playfields.size() == 1) observe_playfield();
    D0 = seen.playfields.size() <= playfield_results.size() ? uint32_t(playfield_results[seen.playfields.size() - 1])
                                                             : uint32_t(-1);
    RTS();
END_DOUBLE(test_drop_sprite)

namespace {

ProgramRun run_disc(const char* tag, bool broken, fs::path* dir_out, const std::string& script = "") {
    fs::path dir = fresh_folder(tag);
    *dir_out = dir;
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "keys.bin", key_list_bytes());
    write_file(dir / "blocks.bin", block_bytes());
    write_file(dir / "sets.bin", image_set_bytes());
    std::string bin = native(dir / "game.bin");
    std::string error;
    EXPECT_TRUE(discbuild_write(disc_description(broken), native(dir), bin, native(dir / "game.cue"), &error))
        << error;
    seen = Observed{};
    playfield_results = {2, 23, 22, -1};
    presented_count = 0;
    input_script_count = 0;
    // The audio routines whose calls the run traces, the menu and the
    // saved-game survey are this program's own.
    for (NativeFunction f :
         {sattenuation, init_audio, play_overworld_music, stop_overworld_music, do_mmenu_code,
          verify_save_space})
        withdraw_routine(f);
    // The map's passes end within 200 fields; a lost pointer ends at the limit.
    std::vector<std::string> words = {"--headless", "--trace", "--frames", "2000", bin};
    if (!script.empty()) words.insert(words.begin(), {"--script", script});
    return run_installed_program(program, words);
}

void clean_up(const fs::path& dir) {
    put_back_after_run();
    log_level = 1;
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

// The callers the trace names, in order, each run of one name once.
std::vector<std::string> traced_callers(const std::string& log) {
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = log.find("\nos9 ", at)) != std::string::npos) {
        size_t end = log.find('\n', at + 1);
        std::string line = log.substr(at + 1, end - at - 1);
        at = end;
        size_t open = line.rfind('('), close = line.rfind(')');
        if (open == std::string::npos || close < open || line.find(" caller ") == std::string::npos) continue;
        std::string name = line.substr(open + 1, close - open - 1);
        if (names.empty() || names.back() != name) names.push_back(name);
    }
    return names;
}

// Each run of one name once (scroll_world moves the map once a step).
std::vector<std::string> runs_of(const std::vector<std::string>& names) {
    std::vector<std::string> runs;
    for (const std::string& n : names)
        if (runs.empty() || runs.back() != n) runs.push_back(n);
    return runs;
}

// `wanted` in this order within `names` (others between them).
bool in_order(const std::vector<std::string>& names, const std::vector<std::string>& wanted, std::string* missing) {
    size_t i = 0;
    for (const std::string& w : wanted) {
        while (i < names.size() && names[i] != w) i++;
        if (i == names.size()) {
            *missing = w;
            return false;
        }
        i++;
    }
    return true;
}

uint32_t be32_of(uint32_t sector, uint32_t i) {
    return uint32_t(sector_byte(sector, i)) << 24 | uint32_t(sector_byte(sector, i + 1)) << 16 |
           uint32_t(sector_byte(sector, i + 2)) << 8 | sector_byte(sector, i + 3);
}
std::vector<uint8_t> sector_bytes_of(std::initializer_list<uint32_t> sectors, uint32_t n) {
    std::vector<uint8_t> b;
    for (uint32_t s : sectors)
        for (uint32_t i = 0; i < 2048 && b.size() < n; i++) b.push_back(sector_byte(s, i));
    return b;
}

// Bytes 4 to 387 of a sector: the 128 colours a loader takes.
std::vector<uint8_t> palette_of(uint32_t sector) {
    std::vector<uint8_t> b = sector_bytes_of({sector}, 388);
    return std::vector<uint8_t>(b.begin() + 4, b.end());
}

// The pointer on the map (a field of pointer motion moves the cursor 12
// pixels, six steps of scroll_world's loop): from the start (128, 60) right and down onto hotspot 1
// (area 2), chosen; after game over left and up onto hotspot 0 (area 1),
// chosen; after the last playfield button 2 opens the menu, whose quit ends
// the run.
const std::string map_script = "30:R:22,60:D:6,75:1:3,110:L:17,135:U:6,150:1:3,180:2:3";

bool on_hotspot(const std::pair<int32_t, int32_t>& point, uint32_t hotspot) {
    const VornHotspot h = vorn_default_hotspots()[hotspot];
    return h.left <= point.first && point.first < h.left + h.width && h.top <= point.second &&
           point.second < h.top + h.height;
}

PlayfieldArgs args_from(const VornPlace& p, uint32_t restart, uint32_t previous) {
    return {{p.pf, p.pf, 1, 0, p.hero_x, p.hero_y + 1, p.view_x, p.view_y, int32_t(restart), int32_t(previous)}};
}

TEST(GameMainEndToEnd, StartUpLoadsAndTheLoopBetweenOverworldAndPlayfield) {
    fs::path dir;
    ProgramRun run = run_disc("game_main", false, &dir, map_script);
    const std::string& log = run.log;
    EXPECT_EQ(run.status, 0) << log;

    // The start-up in the order of main's steps, as the trace names the callers.
    std::vector<std::string> callers = traced_callers(log);
    std::string missing;
    EXPECT_TRUE(in_order(callers,
                         {"main", "sattenuation", "pre_bumper_video_init", "play_bumper", "post_bumper_video_init",
                          "open_rtrs", "init_random", "init_audio", "play_title", "abort_rtrs", "initial_load",
                          "initialize_cursor", "main",
                          "setup_projectile_types", "verify_save_space", "set_life_hearts", "abort_rtrs", "load_world"},
                         &missing))
        << "missing or out of order: " << missing << "\n" << ::testing::PrintToString(callers);
    EXPECT_NE(log.find(std::string("I$Open '") + vorn_data_file_name + "' mode 1"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("I$Open '") + vorn_picture_file_name + "' mode 1"), std::string::npos) << log;
    EXPECT_EQ(log.find("SS_Play while busy"), std::string::npos) << log;

    // The resident record: clut_A from sector 174 with bytes 5 to 7 cleared,
    // the palette block from 175, collision block 0 from 181, the fonts and
    // icons from 176 and 177, the macro block from 178, the hero from 179 and 180.
    ASSERT_EQ(seen.clut.size(), 130u);
    for (uint32_t i = 0; i < 130; i++) {
        uint32_t e = be32_of(174, 4 * i);
        if (i == 1) e &= 0xFF000000u;
        EXPECT_EQ(seen.clut[i], e) << "clut_A " << i;
    }
    for (uint32_t i = 0; i < 130; i++) EXPECT_EQ(seen.palette_longs[i], be32_of(175, 4 * i)) << "palette " << i;
    EXPECT_EQ(seen.cmap0, sector_bytes_of({181}, 1392));
    EXPECT_EQ(seen.menu_icons, sector_bytes_of({176, 177}, 4096));
    EXPECT_EQ(seen.macro_block, sector_bytes_of({178}, 2048));
    EXPECT_EQ(seen.hero, sector_bytes_of({179, 180}, 4096));
    // load_menu_icons on that block: the first icon set's pictures from its
    // offset table (sector 176), the save area, the font, the flag.
    ASSERT_EQ(seen.item_icons.size(), 24u);
    for (uint32_t k = 0; k < 24; k++)
        EXPECT_EQ(seen.item_icons[k], seen.menu_icons_at + 108 + be32_of(176, 12 + 4 * k)) << "item icon " << k;
    EXPECT_EQ(seen.icon_save_at, seen.menu_icons_at + 21703);
    EXPECT_EQ(seen.font_at, seen.menu_icons_at + 12546);
    EXPECT_EQ(seen.menu_icons_loaded, 1);
    // Plane A's FCT: the palette block's two runs in entries 13-76 and 78-141.
    ASSERT_GE(seen.fct_A_entries.size(), 142u);
    for (uint32_t i = 0; i < 64; i++) {
        EXPECT_EQ(seen.fct_A_entries[13 + i], be32_of(175, 4 + 4 * i)) << "FCT A " << 13 + i;
        EXPECT_EQ(seen.fct_A_entries[78 + i], be32_of(175, 264 + 4 * i)) << "FCT A " << 78 + i;
    }

    // The world record.
    EXPECT_EQ(seen.world_palette, palette_of(0));
    EXPECT_EQ(seen.world_map, sector_bytes_of({1, 2}, 4096));
    EXPECT_EQ(seen.world_area, sector_bytes_of({3}, 2048));
    EXPECT_EQ(seen.map_active, 1) << "init_map before the first music";

    // The playfields' arguments: entry 2, its exit 2, the continue, and entry 1.
    const std::vector<VornPlace> entries = vorn_default_entries(), exits = vorn_default_exits();
    const VornPlace exit2 = exits[size_t(vorn_default_exit_bases()[playfield] + 2)];
    const std::vector<PlayfieldArgs> expected = {args_from(entries[2], 0, 0), args_from(exit2, 0, playfield),
                                                 args_from(exit2, 1, playfield), args_from(entries[1], 0, 0)};
    EXPECT_EQ(seen.playfields, expected);
    // scroll_world's choices: the map point it kept on hotspot 1, then on hotspot 0.
    ASSERT_EQ(seen.map_points.size(), 4u);
    for (size_t k = 0; k < 3; k++) EXPECT_TRUE(on_hotspot(seen.map_points[k], 1)) << k;
    EXPECT_TRUE(on_hotspot(seen.map_points[3], 0));
    EXPECT_EQ(seen.menu_polls.size(), 2u);
    if (!seen.menu_polls.empty()) {
        EXPECT_LT(seen.menu_polls[0], 30u) << "the map's script starts after its pass began";
    }
    const std::vector<std::string> after_start = {
        "sattenuation", "prepare_mod_dir", "play_bumper", "init_audio",
        "play_title", "setup_projectile_types", "verify_save_space",
        "set_life_hearts",
        // The first overworld pass, the menu before the map.
        "install_palette", "move_map", "play_overworld_music", "sattenuation",
        "do_mmenu_code", "move_map", "stop_overworld_music", "noshow_label",
        // Playfield 1 from the map (two records), through exit 2 (one record), the continue.
        "install_palette", "clear_area_experiences", "drop_sprite",
        "install_palette", "clear_area_experiences", "drop_sprite",
        "clear_area_experiences", "drop_sprite",
        // Game over: back on the overworld, entry 1.
        "install_palette", "move_map", "play_overworld_music", "sattenuation", "move_map",
        "stop_overworld_music", "noshow_label", "install_palette",
        "clear_area_experiences", "drop_sprite",
        // -1: back on the overworld, where button 2 takes the label off and
        // opens the menu, whose quit ends the program.
        "install_palette", "move_map", "play_overworld_music", "sattenuation", "move_map",
        "noshow_label", "do_mmenu_code"};
    EXPECT_EQ(runs_of(seen.calls), after_start);

    // Playfield 1 as load_playfield left it for the first playfield.
    EXPECT_EQ(seen.errors_at_playfield, 0);
    const uint32_t A = seen.area_at;
    EXPECT_EQ(std::vector<uint32_t>(seen.directory.begin(), seen.directory.begin() + 4),
              (std::vector<uint32_t>{keys[0], A, keys[1], A + block_sizes[0][0] + block_sizes[0][1]}));
    for (uint32_t i = 0; i < 3 * 348; i++) ASSERT_EQ(seen.cmap_blocks[i], be32_of(402 + i / 512, 4 * (i % 512))) << i;
    EXPECT_EQ(seen.pf_palette, palette_of(398));
    for (uint32_t i = 0; i < 6; i++) {
        EXPECT_EQ(seen.cycle_first[i], uint16_t(be32_of(395, 2 * i) >> 16)) << i;
        EXPECT_EQ(seen.cycle_count[i], uint16_t(be32_of(395, 12 + 2 * i) >> 16)) << i;
        EXPECT_EQ(seen.cycle_period[i], uint16_t(be32_of(395, 24 + 2 * i) >> 16)) << i;
    }
    EXPECT_EQ(seen.projectile_records, sector_bytes_of({406}, 1392));
    for (uint32_t i = 0; i < 24; i++) {
        EXPECT_EQ(seen.images[i], seen.pf_load_at + 156 + 0x10 * i) << i;
        EXPECT_EQ(seen.images[24 + i], seen.pf_load_at + image_set_distance + 156 + 0x30 + 4 * i) << i;
        EXPECT_EQ(seen.image_cmaps[i], seen.projectile_cmap_at + 58 * i) << i;
    }
    // load_tool_imagery on the third block: each picture's code after its offset.
    ASSERT_EQ(seen.tool_images.size(), 24u);
    for (uint32_t k = 0; k < 24; k++)
        EXPECT_EQ(seen.tool_images[k], seen.pf_load_c_at + 156 + seen.tool_image_offsets[k]) << "tool image " << k;
    EXPECT_EQ(seen.background, sector_bytes_of({397, 405, 409}, 3 * 2048));
    EXPECT_EQ(interp_only, 0);
    clean_up(dir);
}

TEST(GameMainEndToEnd, AWorldRecordThatNeverEndsIsReopenedTwiceThenTheDiscIsGivenUp) {
    fs::path dir;
    ProgramRun run = run_disc("game_main_broken", true, &dir);
    const std::string& log = run.log;
    EXPECT_EQ(run.status, 0) << log;
    // The three attempts: the data file, then its first and second other name.
    size_t first = log.find(std::string("I$Open '") + vorn_data_file_name + "' mode 1");
    size_t second = log.find(std::string("I$Open '") + vorn_reopen_names[1] + "' mode 1");
    size_t third = log.find(std::string("I$Open '") + vorn_reopen_names[2] + "' mode 1");
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_NE(second, std::string::npos) << log;
    EXPECT_NE(third, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_NE(log.find("play ended without its records"), std::string::npos) << log;
    // The resident data loaded; the first overworld pass stops in load_world.
    EXPECT_EQ(seen.calls,
              (std::vector<std::string>{"sattenuation", "prepare_mod_dir", "play_bumper",
                                        "init_audio", "play_title",
                                        "setup_projectile_types", "verify_save_space",
                                        "set_life_hearts"}));
    EXPECT_EQ(read_error_count, 3);
    // clean_disc: plane B over A, plane A's tables rebuilt and flipped, the
    // request faded up, voice-over 26 played to its end from the last name
    // opened, the sound off; then quit_game(0): the play stopped, the cursor
    // hidden, the end with status 0.
    size_t voice = log.find(" from sector 14261 ");
    ASSERT_NE(voice, std::string::npos) << log;
    size_t line = log.rfind('\n', voice) + 1;
    EXPECT_EQ(log.substr(line, voice - line).rfind(std::string("SS_Play ") + vorn_reopen_names[2] + " ", 0), 0u)
        << log.substr(line, voice - line);
    std::string missing;
    EXPECT_TRUE(in_order(traced_callers(log),
                         {"load_world", "abort_rtrs", "plane_B_over_A", "reinit_lct_A", "flip_A", "set_icf",
                          "start_voice_over", "attenuation", "abort_rtrs", "quit_game"},
                         &missing))
        << "missing or out of order: " << missing << "\n" << ::testing::PrintToString(traced_callers(log));
    EXPECT_NE(log.find("F$Exit(0)"), std::string::npos) << log;
    EXPECT_TRUE(seen.playfields.empty());
    clean_up(dir);
}

}  // namespace
