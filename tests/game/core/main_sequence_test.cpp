// The game's main: the start-up calls in their order, the overworld pass, the
// routing of the playfield's exit codes through the playfield tables; the
// dark-room test and the opening of the real-time files. Every callee of main
// is a double; the run ends where a double finds its script used up (the
// program never leaves main).
#include <gtest/gtest.h>

#include "game/core/main_sequence.h"
#include "game/stream/play_structures.h"
#include "tests/game/core_support.h"

namespace {

// Runs game_main with its callees replaced by doubles that log each call in guest memory, then
// compares the log with lists of expected entries. main_callee serves the plain ones;
// scroll_world_double and playfield_double play back entry_script and result_script, which steer
// main from the overworld to a playfield and onward. Script positions and recorded arguments sit
// in guest scratch, which has to be zeroed before each run. The tests of set_dark_room and
// open_rtrs call those routines directly and double only what they call.
constexpr uint32_t name_at = 0x0B0100;
constexpr uint32_t audio_path_opened = 0x33;

// Guest scratch of the doubles: the scripts' positions, what two doubles saw.
constexpr uint32_t scratch_at = 0x0C3000;
constexpr uint32_t entries_used_at = scratch_at, results_used_at = scratch_at + 4;
constexpr uint32_t retry_seen_at = scratch_at + 8, icons_flag_seen_at = scratch_at + 12;
// The menu double copies this into game_started, so a test decides whether the menu leaves a game
// running. It lies inside the cleared scratch range, so a 1 has to be written after the clearing.
constexpr uint32_t menu_starts_game_at = scratch_at + 16;
constexpr uint32_t playfield_log_at = 0x0C4000;   // count, then the ten arguments of each call
// The cleared range holds the count and 16 calls of 40 bytes; scripts have to keep the number of
// playfield calls within that.
constexpr uint32_t scratch_end = playfield_log_at + 4 + 16 * 40;

std::vector<uint32_t> entry_script;    // what scroll_world returns, call by call
std::vector<uint32_t> result_script;   // what playfield returns

// Logs the call and returns a recognisable value in D0. The device name and the audio path get
// fixed values, so the test can follow them into later calls and globals; the others get
// 0x5A5A0000 plus the log's call count, which differs from call to call.
uint32_t main_callee(uint32_t entry) {
    log_call(entry);
    if (entry == csd_devname_at) cpu.d[0] = name_at;
    else if (entry == lib_open_at) cpu.d[0] = audio_path_opened;
    else cpu.d[0] = 0x5A5A0000u + guest_read32(call_log_at);
    if (entry == open_rtrs_at) guest_write32(retry_seen_at, rtr_retry_count);
    if (entry == load_menu_icons_at) guest_write32(icons_flag_seen_at, menu_icons_loaded);
    if (entry == do_mmenu_code_at) game_started = uint8_t(guest_read32(menu_starts_game_at));
    return pop32();
}

// Returns the next entry_script item as the choice made on the map. The call is logged before the
// script is looked at, so the one that ends the run is in the log too: with an empty script the
// first overworld pass still closes with scroll_world.
uint32_t scroll_world_double(uint32_t entry) {
    log_call(entry);
    uint32_t n = guest_read32(entries_used_at);
    if (n >= entry_script.size()) return harness_sentinel();
    guest_write32(entries_used_at, n + 1);
    cpu.d[0] = entry_script[n];
    return pop32();
}

// Stores its ten arguments before consulting result_script, so the playfield that ends the run is
// recorded as well: a script of {0} yields two recorded calls.
uint32_t playfield_double(uint32_t entry) {
    log_call(entry);
    uint32_t calls = guest_read32(playfield_log_at);
    // Argument k lands at 4 + 40 * calls + 4 * (k - 1): the third argument of the second call is
    // at 4 + 40 + 8 = 52.
    for (int k = 1; k <= 10; k++) guest_write32(playfield_log_at + 4 + 40 * calls + 4 * uint32_t(k - 1), arg(k));
    guest_write32(playfield_log_at, calls + 1);
    uint32_t n = guest_read32(results_used_at);
    if (n >= result_script.size()) return harness_sentinel();
    guest_write32(results_used_at, n + 1);
    // Leaves traces for main to clear: the routing test expects death_count to be 0 once back on
    // the overworld, while slot_damage[0] still holds 4.
    death_count = 2;
    slot_damage[0] = 4;
    cpu.d[0] = result_script[n];
    return pop32();
}

struct PlayfieldArgs {
    int32_t pf, music, enemies, unused, hero_x, hero_y, view_x, view_y, restart, previous;
    bool operator==(const PlayfieldArgs&) const = default;
};
std::ostream& operator<<(std::ostream& o, const PlayfieldArgs& a) {
    return o << "{" << a.pf << " " << a.music << " " << a.enemies << " " << a.unused << " " << a.hero_x << " "
             << a.hero_y << " " << a.view_x << " " << a.view_y << " " << a.restart << " " << a.previous << "}";
}
std::vector<PlayfieldArgs> playfield_calls() {
    std::vector<PlayfieldArgs> out;
    for (uint32_t c = 0; c < guest_read32(playfield_log_at); c++) {
        int32_t v[10];
        for (uint32_t k = 0; k < 10; k++) v[k] = int32_t(guest_read32(playfield_log_at + 4 + 40 * c + 4 * k));
        out.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
    }
    return out;
}

// scroll_world and playfield are absent because SetUp gives them their scripted doubles.
// set_dark_room and open_rtrs are in the list, so runs of main do not execute their real code.
const uint32_t main_callees[] = {
    lib_intercept_at,      csd_devname_at,     lib_open_at,         lib_free_at,          sattenuation_at,
    pre_bumper_video_init_at, play_bumper_at,  post_bumper_video_init_at, open_rtrs_at,   init_random_at,
    init_audio_at,         play_title_at,      initial_load_at,     initialize_cursor_at, dc_write_fct_at,
    load_menu_icons_at,    init_sprite_macros_at, setup_projectile_types_at, verify_save_space_at,
    set_life_hearts_at,    load_world_at,      init_map_at,         plane_B_over_A_at,    play_overworld_music_at,
    back_on_overworld_at,  fade_up_plane_B_at, do_mmenu_code_at,    stop_overworld_music_at, gc_hide_at,
    noshow_label_at,       fade_out_plane_AB_at, set_dark_room_at,  load_playfield_at,
};

// A pf_entry record.
void put_record(uint32_t at, int16_t pf, int16_t hero_x, int16_t hero_y, int16_t view_x, int16_t view_y) {
    const int16_t words[] = {pf, hero_x, hero_y, view_x, view_y};
    for (uint32_t i = 0; i < 5; i++) guest_write16(at + 2 * i, uint16_t(words[i]));
}

class MainSequence : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        std::vector<TestDouble> doubles;
        for (uint32_t e : main_callees) doubles.push_back({e, main_callee});
        doubles.push_back({scroll_world_at, scroll_world_double});
        doubles.push_back({playfield_at, playfield_double});
        install_doubles(doubles);
        for (uint32_t a = scratch_at; a < scratch_end; a += 4) write32(a, 0);
        write32(menu_starts_game_at, 1);
        write32(call_log_at, 0);
        video_path = 6;
        fct_A = 3;
        palette_block = 0x1D0000;
        menu_icons = 0x1C0000;
        saved_scroll_x = 123;
        saved_scroll_y = -45;
        // Entry 2 leads to playfield 7, entry 3 to playfield 9; playfield 7's
        // exits are records 3 to 8 of the exit table, playfield 9's start two
        // records before the table (in the entry table's last records).
        put_record(pf_entry_table.address() + 20, 7, -5, 20, 30, 40);
        // Entry n starts at 10 * n. main passes the record's hero y plus 1, so the 20 of entry 2
        // shows up as 21 in the expected arguments.
        put_record(pf_entry_table.address() + 30, 9, 1, 2, 3, 4);
        // The values carry c, so the arguments show which record was used: exit 5 is record 3 + 5
        // = 8, which holds playfield 13, hero 105, 205 and view 305, -6.
        for (int16_t c = 0; c < 6; c++)
            put_record(pf_exit_table.address() + 10 * uint32_t(3 + c), int16_t(8 + c), int16_t(100 + c),
                       int16_t(200 + c), int16_t(300 + c), int16_t(-1 - c));
        // Playfield 9's base is the signed byte -2, so its exit 1 is record -1 of the exit table,
        // the 10 bytes just before it. That is record 14 of the entry table, at offset 140, since
        // the two tables adjoin.
        put_record(pf_entry_table.address() + 140, 11, 61, 62, 63, 64);
        pf_exit_base[7] = 3;
        pf_exit_base[9] = int8_t(-2);
    }

    // The scripts are globals because the doubles are plain functions without access to the
    // fixture. The positions in scratch are not reset here, so a second run in one test has to
    // clear them first.
    LibCall run_main(std::vector<uint32_t> entries, std::vector<uint32_t> results) {
        entry_script = std::move(entries);
        result_script = std::move(results);
        return call(game_main_at, {1, 0x0B0200, 0x0B0300});
    }

    std::vector<uint32_t> calls_after_start() {
        std::vector<uint32_t> e;
        std::vector<LoggedCall> calls = logged_calls();
        for (size_t i = start_up_calls; i < calls.size(); i++) e.push_back(calls[i].entry);
        return e;
    }

    static constexpr size_t start_up_calls = 21;
};

const std::vector<uint32_t> first_overworld = {load_world_at, init_map_at, plane_B_over_A_at, play_overworld_music_at,
                                               sattenuation_at, fade_up_plane_B_at, do_mmenu_code_at, scroll_world_at};
const std::vector<uint32_t> leaving_overworld = {stop_overworld_music_at, gc_hide_at, noshow_label_at,
                                                 fade_out_plane_AB_at};
const std::vector<uint32_t> playfield_pass = {set_dark_room_at, load_playfield_at, playfield_at};

std::vector<uint32_t> joined(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(MainSequence, StartUpInItsOrderThenTheFirstOverworldPassWithTheMenu) {
    rtr_retry_count = 5;
    menu_icons_loaded = 1;
    death_count = 9;
    on_playfield = 1;
    run_main({}, {});
    std::vector<LoggedCall> calls = logged_calls();
    const uint32_t startup[] = {lib_intercept_at,      csd_devname_at,        lib_open_at,
                                lib_free_at,           sattenuation_at,       pre_bumper_video_init_at,
                                play_bumper_at,        post_bumper_video_init_at, open_rtrs_at,
                                init_random_at,        init_audio_at,         play_title_at,
                                initial_load_at,       initialize_cursor_at,  dc_write_fct_at,
                                dc_write_fct_at,       load_menu_icons_at,    init_sprite_macros_at,
                                setup_projectile_types_at, verify_save_space_at, set_life_hearts_at};
    static_assert(sizeof startup / sizeof startup[0] == start_up_calls);
    ASSERT_GE(calls.size(), start_up_calls);
    for (size_t i = 0; i < start_up_calls; i++) EXPECT_EQ(calls[i].entry, startup[i]) << "call " << i;
    EXPECT_EQ(calls[0].args[0], uint32_t(jt_signal_handler.address()));
    EXPECT_EQ(calls[1].args[0], 2u);
    EXPECT_EQ(calls[1].args[1], 1u);
    EXPECT_EQ(calls[2].args[0], name_at);
    EXPECT_EQ(calls[2].args[1], 2u) << "write mode";
    EXPECT_EQ(calls[3].args[0], name_at);
    EXPECT_EQ(calls[4].args[0], 0u);
    // The two writes are contiguous: the second starts 78 - 13 = 65 entries after the first, and
    // its data 0x108 - 0x004 = 260 bytes later, which is 65 * 4.
    const uint32_t fct_runs[2][5] = {{6, 3, 13, 64, 0x1D0004}, {6, 3, 78, 64, 0x1D0108}};
    for (int r = 0; r < 2; r++)
        for (int k = 0; k < 5; k++) EXPECT_EQ(calls[14 + size_t(r)].args[k], fct_runs[r][k]) << r << " " << k;
    EXPECT_EQ(calls[16].args[0], 0x1C0000u);
    EXPECT_EQ(read32(retry_seen_at), 0u) << "rtr_retry_count is 0 before open_rtrs";
    EXPECT_EQ(read32(icons_flag_seen_at), 0u) << "menu_icons_loaded is 0 before load_menu_icons";
    EXPECT_EQ(uint32_t(audio_path), audio_path_opened);
    // The first pass: the overworld, plane B faded up and the menu before the map.
    EXPECT_EQ(calls_after_start(), first_overworld);
    EXPECT_EQ(calls[start_up_calls].args[0], 0u) << "load_world gets one 0";
    EXPECT_EQ(calls[start_up_calls + 4].args[0], 0u) << "sattenuation(0)";
    EXPECT_EQ(uint32_t(on_playfield), 0u);
    EXPECT_EQ(int32_t(map_scroll_x), 123);
    EXPECT_EQ(int32_t(map_scroll_y), -45);
    EXPECT_EQ(uint32_t(current_music), 71u);
    EXPECT_EQ(uint32_t(death_count), 0u);
    EXPECT_EQ(uint32_t(game_started), 1u);
}

TEST_F(MainSequence, InHelpModeTheOverworldPlaysNoMusic) {
    help_mode = 1;
    run_main({}, {});
    // Both play_overworld_music and the sattenuation after it drop out, yet current_music becomes
    // 71 as in a pass with music.
    EXPECT_EQ(calls_after_start(), std::vector<uint32_t>({load_world_at, init_map_at, plane_B_over_A_at,
                                                          fade_up_plane_B_at, do_mmenu_code_at, scroll_world_at}));
    EXPECT_EQ(uint32_t(current_music), 71u);
}

TEST_F(MainSequence, AnOverworldChoiceLoadsAndPlaysTheEntrysPlayfield) {
    run_main({2}, {});
    EXPECT_EQ(calls_after_start(), joined({first_overworld, leaving_overworld, playfield_pass}));
    std::vector<LoggedCall> calls = logged_calls();
    // 21 + 8 + 4 + 1 = 34 is the index of load_playfield, one past set_dark_room; four before it,
    // at 30, is gc_hide, the second of the leaving calls.
    const size_t load = start_up_calls + first_overworld.size() + leaving_overworld.size() + 1;
    EXPECT_EQ(calls[load - 4].args[0], 6u) << "gc_hide(video_path)";
    EXPECT_EQ(calls[load].args[0], 7u);
    EXPECT_EQ(calls[load].args[1], 1u) << "entered from the map";
    EXPECT_EQ(playfield_calls(), std::vector<PlayfieldArgs>({{7, 7, 1, 0, -5, 21, 30, 40, 0, 0}}));
    EXPECT_EQ(uint32_t(pf_number), 7u);
    EXPECT_EQ(uint32_t(current_music), 7u);
    EXPECT_EQ(uint32_t(on_playfield), 1u);
    EXPECT_EQ(uint32_t(pf_entered_from_map), 1u);
}

TEST_F(MainSequence, ExitCodesRouteToTheNextPlayfieldOrBack) {
    struct Case {
        const char* what;
        uint32_t entry;
        std::vector<uint32_t> results;
        std::vector<PlayfieldArgs> playfields;   // after the first
        std::vector<uint32_t> after_first;       // the calls after the first playfield
    };
    const PlayfieldArgs first7 = {7, 7, 1, 0, -5, 21, 30, 40, 0, 0};
    const std::vector<uint32_t> back = {load_world_at, init_map_at, plane_B_over_A_at, play_overworld_music_at,
                                        sattenuation_at, back_on_overworld_at, scroll_world_at};
    const std::vector<uint32_t> faded_up = {load_world_at, init_map_at, plane_B_over_A_at, play_overworld_music_at,
                                            sattenuation_at, fade_up_plane_B_at, scroll_world_at};
    // Codes 0 to 5 pick record pf_exit_base[pf] + code. 6 and 9 load and play the current
    // playfield again with the same positions and itself as previous; 23 replays it with restart 1
    // and no loading; 22, -1 and -2 lead back to the overworld.
    const Case cases[] = {
        {"exit 0: the record at pf_exit_base itself", 2, {0}, {{8, 8, 1, 0, 100, 201, 300, -1, 0, 7}},
         playfield_pass},
        {"exit 5", 2, {5}, {{13, 13, 1, 0, 105, 206, 305, -6, 0, 7}}, playfield_pass},
        {"exit 1 of a playfield whose exits start before the table", 3, {1},
         {{11, 11, 1, 0, 61, 63, 63, 64, 0, 9}}, playfield_pass},
        {"a continue replays without loading, and the pass after it passes 0 again", 2, {23, 9},
         {{7, 7, 1, 0, -5, 21, 30, 40, 1, 0}, {7, 7, 1, 0, -5, 21, 30, 40, 0, 7}},
         {set_dark_room_at, playfield_at, set_dark_room_at, load_playfield_at, playfield_at}},
        {"6 and up: the same playfield again", 2, {6}, {{7, 7, 1, 0, -5, 21, 30, 40, 0, 7}}, playfield_pass},
        {"game over: back on the overworld without the menu", 2, {22}, {}, back},
        {"-1: back on the overworld", 2, {uint32_t(-1)}, {}, back},
        {"-2: the overworld faded up; the menu only while no game runs", 2, {uint32_t(-2)}, {}, faded_up},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (uint32_t a = scratch_at; a < scratch_end; a += 4) write32(a, 0);
        write32(menu_starts_game_at, 1);
        write32(call_log_at, 0);
        on_playfield = 0;
        pf_restart = 0;
        game_started = 0;
        run_main({k.entry}, k.results);
        std::vector<PlayfieldArgs> seen = playfield_calls();
        ASSERT_GE(seen.size(), 1u);
        if (k.entry == 2) {
            EXPECT_EQ(seen[0], first7);
        }
        EXPECT_EQ(std::vector<PlayfieldArgs>(seen.begin() + 1, seen.end()), k.playfields);
        std::vector<uint32_t> after = calls_after_start();
        // 8 + 4 + 3 = 15 calls bring the run through the first playfield; what follows is main's
        // reaction to the exit code.
        size_t first_playfield = first_overworld.size() + leaving_overworld.size() + playfield_pass.size();
        ASSERT_GE(after.size(), first_playfield);
        EXPECT_EQ(std::vector<uint32_t>(after.begin() + long(first_playfield), after.end()), k.after_first);
        if (k.playfields.empty()) {
            EXPECT_EQ(uint32_t(on_playfield), 0u);
            EXPECT_EQ(uint32_t(death_count), 0u) << "cleared on the overworld";
            // The run stops inside the second scroll_world, before another choice is made, so the
            // 4 left by playfield_double is still there.
            EXPECT_EQ(int32_t(slot_damage[0]), 4) << "cleared only after a choice";
        } else {
            EXPECT_EQ(uint32_t(on_playfield), 1u);
            EXPECT_EQ(uint32_t(pf_entered_from_map), 0u);
            EXPECT_EQ(uint32_t(current_music), uint32_t(k.playfields.back().pf));
        }
    }
    // -2 while no game runs: the menu before the map.
    for (uint32_t a = scratch_at; a < scratch_end; a += 4) write32(a, 0);
    write32(call_log_at, 0);
    on_playfield = 0;
    game_started = 0;
    // menu_starts_game_at stayed 0 after the clearing this time, so the menu double leaves
    // game_started at 0. When -2 comes back no game is running, and main shows the menu a second
    // time.
    run_main({2}, {uint32_t(-2)});
    std::vector<uint32_t> after = calls_after_start();
    EXPECT_EQ(std::vector<uint32_t>(after.end() - 3, after.end()),
              std::vector<uint32_t>({fade_up_plane_B_at, do_mmenu_code_at, scroll_world_at}));
}

// ---- set_dark_room ----------------------------------------------------------------------

class DarkRoom : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        install_doubles({{randomize_at, randomize_double}});
        write32(call_log_at, 0);
    }
    // randomize: the seed the test put at the scratch.
    static uint32_t randomize_double(uint32_t entry) {
        log_call(entry);
        random_seed = guest_read32(scratch_at);
        // The seed arrives through random_seed; D0 gets an unrelated value, so a routine that used
        // the return value would compute another flicker: 0x7777 & 63 is 55, giving 87.
        cpu.d[0] = 0x7777;
        return pop32();
    }
};

TEST_F(DarkRoom, TheTableMarksDarkPlayfieldsAndTheLanternFollowsTheLightItems) {
    struct Case {
        const char* what;
        uint32_t pf;
        // A byte matches when it is the playfield number plus 1, which leaves 0 free for unused
        // entries: playfield 12 needs a 13, and {5, 14, 12} does not contain one.
        std::vector<uint8_t> table;   // from entry 0
        // In a dark playfield items 1 and 2 keep the level whatever item 0 says. With item 0 alone
        // a level above 32 becomes the smaller of itself and the flicker; with none of them it
        // drops to 0.
        uint16_t items[3];
        int32_t level;
        // The flicker is 32 + (seed & 63), between 32 and 95: 0x12345605 gives 32 + 5 = 37, 0x48
        // gives 32 + 8 = 40 and 0xFF gives 32 + 63 = 95.
        uint32_t seed;
        uint32_t dark;
        int32_t level_after;
        bool randomized;
    };
    std::vector<uint8_t> last_entry(16, 0);
    last_entry[15] = 13;
    const Case cases[] = {
        {"zero bytes never match playfield 0", 0, {}, {0, 0, 0}, 50, 0, 0, 50, false},
        {"playfield 0 is dark when a byte is 1", 0, {1}, {0, 0, 0}, 50, 0, 1, 0, false},
        {"every entry is tested", 12, last_entry, {0, 0, 0}, 50, 0, 1, 0, false},
        {"not in the table", 12, {5, 14, 12}, {0, 0, 0}, 50, 0, 0, 50, false},
        {"item 1 keeps the level", 4, {5}, {1, 1, 0}, 50, 0, 1, 50, false},
        {"item 2 keeps the level", 4, {5}, {0, 0, 3}, 10, 0, 1, 10, false},
        {"item 0 at 32 stays", 4, {5}, {1, 0, 0}, 32, 0x3F, 1, 32, false},
        {"item 0 at 40, flicker 37", 4, {5}, {1, 0, 0}, 40, 0x12345605, 1, 37, true},
        {"item 0 at 40, flicker 40", 4, {5}, {1, 0, 0}, 40, 0x48, 1, 40, true},
        {"item 0 at 40, flicker 95 is brighter", 4, {5}, {1, 0, 0}, 40, 0xFF, 1, 40, true},
        {"item 0 at 100, flicker 95", 4, {5}, {1, 0, 0}, 100, 0x3F, 1, 95, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write32(call_log_at, 0);
        for (uint32_t i = 0; i < 16; i++) dark_room_table[i] = i < k.table.size() ? k.table[i] : 0;
        pf_number = k.pf;
        // 7 is neither of the two expected results, so set_dark_room has to write the flag in the
        // cases that are not dark too.
        dark_room = 7;
        for (uint32_t i = 0; i < 3; i++) item_quantity[i] = k.items[i];
        lantern_level = k.level;
        write32(scratch_at, k.seed);
        LibCall c = call(set_dark_room_at, {});
        EXPECT_EQ(uint32_t(dark_room), k.dark);
        EXPECT_EQ(int32_t(lantern_level), k.level_after);
        EXPECT_EQ(logged_calls().size(), k.randomized ? 1u : 0u);
        expect_kept(c);
        EXPECT_TRUE(changed_outside_data(c).empty());
    }
}

// ---- open_rtrs ------------------------------------------------------------------------

TEST_F(MainSequence, OpenRtrsOpensBothFilesForReadingAndCarvesThePlayBlock) {
    // This list has to displace the one SetUp installed, where open_rtrs itself is a double; the
    // call below must reach the real routine.
    install_doubles({{lib_open_at, recording_double}});
    write32(call_log_at, 0);
    rtr_block = 0x1E0000;
    LibCall c = call(open_rtrs_at, {});
    std::vector<LoggedCall> calls = logged_calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].args[0], uint32_t(data_file_name.address()));
    EXPECT_EQ(calls[0].args[1], 1u);
    EXPECT_EQ(calls[1].args[0], uint32_t(picture_file_name.address()));
    EXPECT_EQ(calls[1].args[1], 1u);
    // recording_double returns 0x5A5A0000 plus the call number, so the last digit tells which open
    // each path came from: 1 for the data file, 2 for the picture file.
    EXPECT_EQ(uint32_t(rtr_data_path), 0x5A5A0001u);
    EXPECT_EQ(uint32_t(rtr_picture_path), 0x5A5A0002u);
    EXPECT_EQ(uint32_t(play_pcb), 0x1E0000u);
    // One block holds both structures, play_pcb at its start and play_pcl5 486 bytes in. The last
    // check confines writes outside the data area to the block's rtr_block_size bytes.
    EXPECT_EQ(uint32_t(play_pcl5), 0x1E0000u + 486);
    EXPECT_EQ(read16(0x1E0000 + pcb_sig), 501u);
    expect_kept(c);
    EXPECT_TRUE(changed_outside_data(c, {{0x1E0000, 0x1E0000 + rtr_block_size}}).empty());
}

}  // namespace
