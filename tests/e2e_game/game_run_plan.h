// The scripted run of the synthetic game disc that game_run.cmake makes and
// qarvex_game_check checks: its input, its length, the fields whose dumps
// show the playfield and the log's milestones of each phase.
#pragma once

#include <cstdint>

namespace game_run {

// On the menu the first button starts a new game; on the map the pointer
// goes down, right (the map scrolls to its end) and back left to the hotspot
// of area 5, where the first button chooses it; on playfield 5 the hero
// walks right.
inline constexpr const char* script = "1150:1:3,1450:D:167,1630:R:280,1920:L:227,2160:1:3,2600:R:120";
inline constexpr uint64_t fields = 2800;
inline constexpr uint64_t dump_every = 50;
inline constexpr uint64_t dumps_from = 700;
inline constexpr uint64_t title_field = 700;          // the title at its working level
inline constexpr uint64_t before_label_field = 2100;   // area 5's label in view, the pointer short of it
inline constexpr uint64_t label_field = 2150;          // the pointer on area 5's hotspot
inline constexpr uint64_t playfield_field = 2550;   // the hero as he entered
inline constexpr uint64_t walked_field = 2750;      // after the walk

struct Milestone {
    const char* phase;      // reached with this line
    const char* log_line;
};
inline constexpr Milestone milestones[] = {
    {"the intro's fork", "F$Fork 'cdi_bumper' -> pid 2"},
    {"the intro", "child pid 2 exited (0)"},
    {"the title", "I$Open 'pict.rtr' mode 1"},
    {"the menu", "I$Open '/nvr' mode 81"},
};

// The save run: a new game, the pause menu on the map (button 2), its save
// page, slot 1 saved, then the quit option and the quit page's quit: the
// credits follow and the game ends itself (F$Exit(0)) before the limit.
inline constexpr const char* save_script =
    "1150:1:3,1500:2:3,1620:D:1,1650:D:1,1680:1:3,1840:D:1,1870:U:1,1900:U:1,1930:1:3,"
    "2090:D:1,2120:D:1,2150:D:1,2180:D:1,2210:1:3,2370:1:3";
inline constexpr uint64_t save_fields = 5000;
// The load run on the same saves folder: the menu's load option and slot 1,
// which enters the map at scroll (0, 0); there the pointer goes down (the map
// scrolls) and left onto hotspot 3, area 11's, whose label shows only when
// the save opened the area; then right and down onto area 5's hotspot, which
// the first button chooses; on playfield 5 the hero crouches (the stick held
// down) and button 2 opens the inventory subscreen.
inline constexpr const char* load_script =
    "1150:D:1,1180:1:3,1340:1:3,1450:D:132,1600:L:17,1700:R:58,1780:D:31,1840:1:3,2060:D:70,2120:2:10";
inline constexpr uint64_t load_fields = 2250;
inline constexpr uint64_t load_label_field = 1680;       // the pointer on hotspot 3
inline constexpr uint64_t load_subscreen_field = 2240;   // the subscreen slid in
// The load run's only two dumps: the fields from load_dumps_from that are
// multiples of load_dump_every.
inline constexpr uint64_t load_dump_every = load_subscreen_field - load_label_field;
inline constexpr uint64_t load_dumps_from = load_label_field;
static_assert(load_label_field % load_dump_every == 0 && load_subscreen_field + load_dump_every > load_fields);
// The host file of slot 1 in the saves folder and its data part's size.
inline constexpr const char* save_file = "nvr_vorn1.nvri";
inline constexpr uint32_t save_data_bytes = 98;

}  // namespace game_run
