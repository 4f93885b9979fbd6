// The two scripted runs of the synthetic game disc that game_run.cmake makes
// and qarvex_game_check checks, the game run and the load run after it: their
// input, their length, the fields whose dumps the check reads and the log's
// milestones of each phase.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace game_run {

// One press of a run's script: `key` held for `fields` fields from field
// `field`.
struct Press {
    uint64_t field;
    const char* key;
    uint32_t fields;
};

// The game run, from the intro to the game's own exit. On the menu the
// first button starts a new game; on the map the pointer goes down, right
// (the map scrolls to its end) and back left to the hotspot of area 5, where
// the first button chooses it. On playfield 5 the hero walks right; standing
// where the walk left him he thrusts the sword at the striker twice, the
// second hit kills it and its burst leaves its drop; he steps right and
// thrusts at the drop, which takes it. Then he walks back left, past his
// entry, to the tool of area 11 and thrusts at it, which opens area 11 and
// ends the playfield; back on the map, scrolled to area 11's hotspot, the
// pause menu (button 2), its save page, slot 1 saved, then the quit option
// and the quit page's quit: the credits follow and the game ends itself
// (F$Exit(0)) before the limit.
inline constexpr uint64_t walk_field = 2600;
inline constexpr uint32_t walk_fields = 120;
inline constexpr uint64_t first_thrust = 2760;
inline constexpr uint64_t second_thrust = 2838;
inline constexpr uint32_t thrust_fields = 4;
inline constexpr uint64_t step_right = 2905;
inline constexpr uint32_t step_fields = 14;
inline constexpr uint64_t take_thrust = 2931;
// (A walk back of about 155 to 180 fields brings the tool into the sword's
// reach.)
inline constexpr uint64_t walk_back_field = 2960;
inline constexpr uint32_t walk_back_fields = 167;
inline constexpr uint64_t tool_strike = 3170;   // the thrust that takes the tool
inline constexpr uint32_t tool_strike_fields = 8;
inline constexpr uint64_t pause_field = 3425;   // the pause menu; its pages follow
inline constexpr Press presses[] = {
    // the new game, the pointer to area 5's hotspot and the choice
    {1150, "1", 3}, {1450, "D", 167}, {1630, "R", 280}, {1920, "L", 227}, {2160, "1", 3},
    // playfield 5: the walk, the combat, the drop, the area's tool
    {walk_field, "R", walk_fields},
    {first_thrust, "1", thrust_fields}, {second_thrust, "1", thrust_fields},
    {step_right, "R", step_fields}, {take_thrust, "1", thrust_fields},
    {walk_back_field, "L", walk_back_fields}, {tool_strike, "1", tool_strike_fields},
    // the map: the pause menu, its save page
    {pause_field, "2", 3},
    {pause_field + 120, "D", 1}, {pause_field + 150, "D", 1}, {pause_field + 180, "1", 3},
    // slot 1
    {pause_field + 340, "D", 1}, {pause_field + 370, "U", 1}, {pause_field + 400, "U", 1},
    {pause_field + 430, "1", 3},
    // the quit option, then the quit page's quit
    {pause_field + 590, "D", 1}, {pause_field + 620, "D", 1}, {pause_field + 650, "D", 1},
    {pause_field + 680, "D", 1}, {pause_field + 710, "1", 3},
    {pause_field + 870, "1", 3},
};
inline constexpr uint64_t fields = pause_field + 2700;   // the game ends itself well before
inline constexpr uint64_t dump_every = 50;
inline constexpr uint64_t dumps_from = 700;
// The fields whose dumps the check reads.
inline constexpr uint64_t title_field = 700;           // the title at its working level
inline constexpr uint64_t menu_field = 1100;           // the title menu's panel fully open
inline constexpr uint64_t before_label_field = 2100;   // area 5's label in view, the pointer short of it
inline constexpr uint64_t label_field = 2150;          // the pointer on area 5's hotspot
inline constexpr uint64_t playfield_field = 2550;      // the hero as he entered
inline constexpr uint64_t walked_field = 2750;         // after the walk
inline constexpr uint64_t struck_field = 2800;         // after the first hit: the striker lives, no drop
inline constexpr uint64_t burst_field = 2850;          // the striker's kill burst
inline constexpr uint64_t drop_field = 2900;           // its drop lying
inline constexpr uint64_t taken_field = 2950;          // the drop taken
inline constexpr uint64_t map_field = 3400;            // the map back at area 11's hotspot
static_assert(map_field > tool_strike && map_field < pause_field && map_field % dump_every == 0);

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
// The milestones after the playfield: slot 1 saved, the game's own exit.
inline constexpr Milestone save_milestones[] = {
    {"the save", "I$Create '/nvr/vorn1.nvri'"},
    {"the quit", "F$Exit(0)"},
};

// A script's text for --script: "field:key:fields" by press, comma-separated.
template <size_t N>
std::string script_text(const Press (&presses)[N]) {
    std::string text;
    for (const Press& p : presses) {
        if (!text.empty()) text += ',';
        text += std::to_string(p.field);
        text += ':';
        text += p.key;
        text += ':';
        text += std::to_string(p.fields);
    }
    return text;
}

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
