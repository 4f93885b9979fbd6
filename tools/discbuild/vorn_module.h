// The synthetic main game module "cdi_vorn" for tests: an OS-9 program module
// placed at 0x100000 whose header, initialised data (the data-area sizes and
// the jump-table image of absolute-jump thunks), relocations, initial-data
// stream and fixed texts are what the game library's native routines read.
// The real values are on the player's disc; this module proves the routines.
//
// vorn_manifest lists every module-image address and every global the native
// code reads; the module is authored from it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// vorn_menu_block: a part of the menu icon block that the data file's
// resident record carries (where: its offset in the block).
enum VornManifestKind : int {
    vorn_header_field,
    vorn_image_address,
    vorn_data_field,
    vorn_global,
    vorn_thunk,
    vorn_menu_block
};

struct VornManifestRow {
    VornManifestKind kind;
    const char* name;
    int64_t where;     // header offset, guest address, data-area offset, or A5 offset
    uint32_t width;    // bytes read (0: a text up to its terminator, or a code entry)
    const char* use;
};
extern const VornManifestRow vorn_manifest[];
extern const uint32_t vorn_manifest_count;
// The row of that name, or null.
const VornManifestRow* vorn_manifest_row(const char* name);

inline constexpr uint32_t vorn_module_address = 0x100000;
inline constexpr uint32_t vorn_exec_address = 0x104226;
inline constexpr uint32_t vorn_initial_data_address = 0x11CAF4;
inline constexpr uint32_t vorn_overflow_text_address = 0x1043CA;
inline constexpr uint32_t vorn_csd_path_address = 0x11FF00;
inline constexpr uint32_t vorn_signal_table_address = 0x101D00;
inline constexpr uint32_t vorn_help_command_table_address = 0x10BA12;
inline constexpr uint32_t vorn_music_signal_table_address = 0x103FC8;
inline constexpr uint32_t vorn_item_use_table_address = 0x10A904;
inline constexpr uint32_t vorn_abs_x_table_address = 0x104EF4;
inline constexpr uint32_t vorn_combat_kind_table_address = 0x1053C0;
inline constexpr uint32_t vorn_shooter_state_table_address = 0x10553C;
inline constexpr uint32_t vorn_ambusher_state_table_address = 0x105E28;
inline constexpr uint32_t vorn_ware_table_address = 0x11B2F4;
inline constexpr uint32_t vorn_pickup_table_address = 0x11B366;
inline constexpr uint32_t vorn_overworld_command_table_address = 0x113826;
inline constexpr uint32_t vorn_perm_tool_table_address = 0x10109C;
inline constexpr uint32_t vorn_stick_move_table_address = 0x119BC6;
inline constexpr uint32_t vorn_left_edge_table_address = 0x11A782;
inline constexpr uint32_t vorn_right_edge_table_address = 0x11A800;
inline constexpr uint32_t vorn_item_count_table_address = 0x11A52C;
inline constexpr uint32_t vorn_drop_table_address = 0x101764;

// One jump-table entry: the JMP instruction at A5 + offset (34 + 8k) to target.
struct VornThunk {
    uint32_t offset;
    uint32_t target;
};

// The six jump-table entries the library and the game core use, and a stream
// that clears the global area and sets the path variable's name, the
// character classes, the heap's anchor and release settings, the CSD file's
// path name, the display's module data, the playfield tables and the
// real-time files' names.
std::vector<VornThunk> vorn_default_thunks();
// With `rope_segment` the stream also puts that code (the rope's segment
// routine, 68000 code) at A5 + vorn_rope_segment_offset and points
// rope_draw_routine at it; without, rope_draw_routine stays 0.
std::vector<uint8_t> vorn_default_initial_data(const std::vector<uint8_t>& rope_segment = {});
inline constexpr int32_t vorn_rope_segment_offset = -3964;   // in a part of the global area no global uses
inline constexpr uint32_t vorn_rope_segment_room = 256;

// The display's module data of the default stream: the signal handler's
// table words, the twelve FCT words of plane 0 (A) or 1 (B), used before and
// after the intro, and the cursor's sixteen pattern lines. The display
// patterns are "625" (tall) and "525".
std::array<int16_t, 6> vorn_default_signal_table();
std::vector<uint32_t> vorn_default_fct_words(int plane);
std::vector<uint16_t> vorn_default_cursor_pattern();
// The four sprite colour-cycling tables (first entries, periods, countdowns,
// counts; four words each) and the random generator's state before seeding.
std::vector<uint16_t> vorn_default_sprite_cycle_words();
inline constexpr uint32_t vorn_default_random_seed = 0x00001234u;
// The help's module data: the six command offsets (from 0x10ba10), the help
// script (a start mark, then the playfield's steps), the two-byte script a
// press switches to; the demo record (54 input bytes); the death text.
std::array<int16_t, 6> vorn_default_help_command_table();
std::vector<uint8_t> vorn_default_help_script();
// The item blocks of item numbers 0 to 11 as offsets from 0x10a902: items 0
// and 1 the lamp without oil, 2 the oil lamp, 3 the power glove, 4 the
// lobbed shot, 5 the triple shot, 6 the big jump, 7 the bombs, 8 the rope,
// 9 the enemy freeze, 10 the thrown tool, 11 the water of life.
std::array<int16_t, 12> vorn_default_item_use_table();
// The combat code's offset tables: get_abs_x's modes 0 to 3 (from
// 0x104ef2); the combat kinds 1 to 7 (from 0x1053be): 1 melee, 2 shooter,
// 3 ambusher, 4 striker, 5 quiet kill, 6 flash kill, 7 no reaction; the
// shooter's states 0 to 4 (from 0x10553a); the ambusher's states 0 to 4
// (from 0x105e26).
std::array<int16_t, 4> vorn_default_abs_x_table();
std::array<int16_t, 7> vorn_default_combat_kind_table();
std::array<int16_t, 5> vorn_default_shooter_state_table();
std::array<int16_t, 5> vorn_default_ambusher_state_table();
// sprite_hits_tool's purchases by image - 6 as offsets from 0x11b2f2: image
// 6 buys bombs, 7 oil, 8 ropes.
std::array<int16_t, 3> vorn_default_ware_table();
// sprite_hits_tool's pickups by image as offsets from 0x11b364: images 2, 3
// and 4 one, five and ten rubies, 5 item 5, 6 item 6, 7 oil, 11 the heart,
// 12 the water; the rest nothing.
std::array<int16_t, 13> vorn_default_pickup_table();
// The hearts' row (units of 4 lines) and their columns (units of 4 pixels),
// the lantern's first peak and the fixed sign texts.
inline constexpr int32_t vorn_default_heart_row = 52;
std::array<int32_t, 8> vorn_default_heart_columns();
inline constexpr int32_t vorn_default_lantern_peak = 320;
// The permanent tools' blocks as offsets from 0x10109a: tools 0 to 10 the
// keys, 11 to 22 the areas, 23 the leave block, 24 the water, 45 to 53 the
// item-giving blocks, every other tool the block that does nothing.
std::array<int16_t, 54> vorn_default_perm_tool_table();
// find_next_item's handlers per stick code: up, down, left and right for 8,
// 4, 6 and 2, no move for the rest.
std::array<int16_t, 9> vorn_default_stick_move_table();
// draw_border's side pieces for the remainders 0..7: each of the four
// handlers of a side twice, in the order 6, 8, 9, 7 (left) and 10, 12, 13,
// 11 (right).
std::array<int16_t, 8> vorn_default_left_edge_table();
std::array<int16_t, 8> vorn_default_right_edge_table();
std::array<int16_t, 4> vorn_default_item_count_table();
// The drop kinds 1 to 22 as offsets from 0x101762: kinds 1 to 21 the blocks
// in address order, kind 22 pickup 4 again.
std::array<int16_t, 22> vorn_default_drop_table();
// The perm_tools records (image, playfield, x, y): key 0 and the tool of
// area 12 lie in playfield 11, tool 26 (image 0, a heart container) and
// tool 46 (image 4, the block that gives item 14) in the shop, playfield 4,
// the others in no playfield (255).
struct VornPermTool {
    uint8_t image, playfield;
    int16_t x, y;
};
std::vector<VornPermTool> vorn_default_perm_tools();
// initial_quantities: three bombs, three ropes, 20 rubies; the shield 0.
std::array<uint8_t, 27> vorn_default_initial_quantities();
// The experiences at start: all clear.
inline std::array<uint8_t, 32> vorn_default_experiences() { return {}; }
// The items held at start (item_quantity, by item number): one lobbed shot
// (item 4), two triple shots (5), two bombs (7), two ropes (8), 10 rubies
// (21), the sword (22) and the first sword upgrade (23).
std::array<uint16_t, 26> vorn_default_item_quantities();
// What a new game starts with: the item quantities and the permanent tools.
struct VornStart {
    std::array<uint8_t, 27> initial_quantities = vorn_default_initial_quantities();
    std::vector<VornPermTool> perm_tools = vorn_default_perm_tools();
};
// The synthetic game disc's new game: the sword (item 22) held from the
// start, and the tool of area 11 (image 8) in playfield 5 at (40, 33), left
// of entry 5's hero.
inline constexpr uint32_t vorn_game_area_tool = 11;
VornStart vorn_game_start();
// The initial data stream with the given start (vorn_default_initial_data
// is this with VornStart's defaults).
std::vector<uint8_t> vorn_initial_data(const std::vector<uint8_t>& rope_segment, const VornStart& start);
std::array<uint8_t, 2> vorn_default_help_script_idle();
// The overworld's module data: its help command offsets (from 0x113824:
// next voice, last voice, resume voices), the voice-overs the help speaks,
// the sixteen hotspots (label x, y, width, height, left, top, width, height,
// area; areas below 15), their label images, the areas open in a new game,
// the world's colour-cycling ranges (first entries, counts, periods) and the
// cursor and scroll saved at start.
std::array<int16_t, 3> vorn_default_overworld_command_table();
std::vector<uint8_t> vorn_default_help_voice_list();
struct VornHotspot {
    uint16_t label_x, label_y, label_width, label_height, left, top, width, height, area;
};
std::array<VornHotspot, 16> vorn_default_hotspots();
// A fixture error in the hotspots' labels, or "": a label width that is not a
// multiple of 4 (the label is copied in longs), a label larger than one
// 2,324-byte image slot, or a label rectangle outside the map picture (704
// bytes by 440 rows).
std::string vorn_hotspot_error(const std::array<VornHotspot, 16>& hotspots);
std::array<uint32_t, 16> vorn_default_hotspot_labels();
std::array<uint8_t, 16> vorn_default_initial_area_flags();
std::array<std::array<uint16_t, 6>, 3> vorn_default_world_cycles();
struct VornMapStart {
    int32_t cursor_x, cursor_y, scroll_x, scroll_y;
};
inline constexpr VornMapStart vorn_default_map_start = {128, 60, 0, 0};
std::vector<uint8_t> vorn_default_demo_record();
std::string vorn_default_death_text();
// The items' two-line names (got_texts, the subscreen's item names), items 0
// to 25, the second line empty for a one-line name; the texts lie one after
// the other from vorn_item_names_address, zero-terminated, their addresses
// in got_texts.
inline constexpr uint32_t vorn_item_names_address = 0x118C00;
inline constexpr uint32_t vorn_item_names_end = 0x119000;
struct VornItemName {
    std::string first, second;
};
std::array<VornItemName, 26> vorn_default_item_names();
// The guest address of each text: item n's lines at 2n and 2n + 1, then the
// end of the texts.
std::vector<uint32_t> vorn_item_name_addresses(const std::array<VornItemName, 26>& names);
// The hero's 14 action macros as they lie from A5-6554 to A5-6464 (ids 16,
// 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 4 and 5, 2, 0), each ended by 999 and
// filling its room, and walk_step_parity's value at start.
std::vector<std::vector<uint16_t>> vorn_default_hero_macros();
inline constexpr uint32_t vorn_default_walk_step_parity = 0;
// The enemies' walking parity at start, and the platforms' riding box (x0,
// y0, x1, y1 from the platform's map x and its row - 7: the six deck cells,
// the hero's feet on the deck's row or one above).
inline constexpr uint32_t vorn_default_motion_parity = 0;
inline constexpr std::array<int16_t, 4> vorn_default_riding_box = {-2, 5, 3, 6};
// The walkers' action macros: walker_left_macro (action id 2) and, right
// behind it, walker_right_macro (id 3), five words each, ended by 999.
std::vector<std::vector<uint16_t>> vorn_default_walker_macros();
// The units the hero rises in jump steps 0 to 3 (and falls, read backwards).
inline constexpr std::array<int32_t, 4> vorn_default_jump_rise_steps = {3, 2, 1, 1};

// The synthetic game's playfield tables: pf_entry records (playfield, hero x,
// hero y, view x, view y) of the overworld's entries and of the exits, the
// first exit record per playfield, and the dark playfields' numbers plus one.
struct VornPlace {
    int16_t pf, hero_x, hero_y, view_x, view_y;
};
std::vector<VornPlace> vorn_default_entries();
std::vector<VornPlace> vorn_default_exits();
std::vector<int8_t> vorn_default_exit_bases();
std::vector<uint8_t> vorn_default_dark_rooms();
// The levels' sizes in screens (pf_width_table, pf_height_table): the ones
// listed, every other level one screen wide and high.
struct VornLevelSize {
    int16_t pf;
    int8_t width, height;
};
std::vector<VornLevelSize> vorn_default_level_sizes();

// The names of the real-time files in the module data: the data file, the
// picture file, and the data file's three names for reopening.
inline constexpr const char* vorn_data_file_name = "data.rtr";
inline constexpr const char* vorn_picture_file_name = "pict.rtr";

// The data file's world record at sector 0, as rtfile statements: one data
// sector on channel 0 (the world palette at +4), the 704 x 440 map picture on
// video channel 0 (Form 1, the map's rows packed, the last sector's tail past
// the map) and the label images on video channel 1, one 2,324-byte Form 2
// sector per label slot, the last with the end of the record. Every byte is
// the builder's pattern: file sector k has seed 1 + k.
inline constexpr uint32_t vorn_world_map_width = 704, vorn_world_map_height = 440;
inline constexpr uint32_t vorn_world_map_sectors = (vorn_world_map_width * vorn_world_map_height + 2047) / 2048;
inline constexpr uint32_t vorn_world_label_slots = 4;
inline constexpr uint32_t vorn_world_label_slot_bytes = 2324;
// The file sectors of the palette, of map byte 0 and of label slot 0.
inline constexpr uint32_t vorn_world_palette_sector = 0;
inline constexpr uint32_t vorn_world_map_sector = 1;
inline constexpr uint32_t vorn_world_label_sector = vorn_world_map_sector + vorn_world_map_sectors;
std::string vorn_world_record();
inline constexpr const char* vorn_reopen_names[3] = {"data.rtr", "dat1.rtr", "dat2.rtr"};

// The intro's launch: the intro program's module (and file) name, which the
// kernel places at 0x0e0000, the parameter data module's name, the text at
// the second F$UnLink's address, and the two module files prepare_mod_dir
// loads. bumper_argv holds the first two names.
inline constexpr const char* vorn_bumper_module_name = "cdi_bumper";
inline constexpr const char* vorn_bumper_params_name = "bmp_params";
inline constexpr const char* vorn_bumper_release_text = "cdi_bumper";
inline constexpr const char* vorn_preload_module_names[2] = {"pre_mod_1", "pre_mod_2"};
// The backgrounds' places in plane_B_buf2 in 2,048-byte units: the main
// menu's ten (inside the 21 sectors of slot 59) and the ending's three
// (inside the 7 sectors of slot 60).
inline constexpr std::array<uint32_t, 10> vorn_menu_background_offsets = {5, 0, 17, 3, 12, 8, 20, 1, 14, 10};
inline constexpr std::array<uint32_t, 3> vorn_ending_background_offsets = {3, 5, 1};

// The save files' module data: the NVR device, the extra name, the owner
// name (slot digit at index 14) and the file name (slot digit at 9), the
// owner name that opens any file, and the 14 characters of the name
// packing's code table.
inline constexpr const char* vorn_nvr_device_name = "/nvr";
inline constexpr const char* vorn_nvr_extra_name = "vorn";
inline constexpr const char* vorn_nvr_owner_name = "gloamhold save1";
inline constexpr const char* vorn_nvr_file_name = "/nvr/vorn1.nvri";
inline constexpr const char* vorn_nvr_any_name = "any";
inline constexpr const char vorn_nvr_name_table[15] = "ola sdhgmevrni";

// The audio's module data of the default stream: ac_signal_process's two
// table words (305, 306), the music file's name "music.rtr", the effect of
// each sound number (n mod 6 for 0 to 11, then 5, 4, 3, 2), the effects'
// lengths 2, 1, 3, 2, 4, 1; channel k's mask is 1 << k and effect block i
// lies 2,304 × i bytes into its effect.
std::array<int16_t, 2> vorn_default_music_signal_table();
std::string vorn_default_music_file_name();
std::array<uint8_t, 16> vorn_default_sound_to_effect();
std::array<uint8_t, 6> vorn_default_effect_lengths();
// The projectiles' module data: the vulnerability byte of every graphics
// key, and the 80 bytes of the built-in frame lists from A5-5412.
inline constexpr uint8_t vorn_default_vulnerability = 0xFF;
std::vector<uint8_t> vorn_default_projectile_frame_lists();
// The kill burst: four projectile images of the first image set, then the
// end mark 999.
std::array<uint16_t, 6> vorn_default_burst_frames();

// The main menu's module data: the dispatch tables (signed word offsets,
// each from the word before its first entry) at their image addresses, the
// option counts of the seven pages, and the texts (characters 32 to 127),
// laid out one after the other from vorn_menu_texts_address with their
// pointers in the data area.
inline constexpr uint32_t vorn_menu_page_table_address = 0x1075B2;
inline constexpr uint32_t vorn_menu_option_table_addresses[7] = {0x1075DA, 0x107688, 0x1076DC, 0x10776C,
                                                                 0x1077A8, 0x107808, 0x10783C};
inline constexpr uint32_t vorn_menu_direction_table_address = 0x10862C;
inline constexpr uint32_t vorn_menu_left_variants_address = 0x107E84;
inline constexpr uint32_t vorn_menu_right_variants_address = 0x107F06;
inline constexpr uint32_t vorn_menu_texts_address = 0x108130;
inline constexpr uint32_t vorn_menu_texts_end = 0x10843E;
inline constexpr uint32_t vorn_menu_text_width_limit = 384;

struct VornMenu {
    std::array<int16_t, 7> page_table;
    std::array<std::vector<int16_t>, 7> option_tables;
    std::array<int16_t, 9> direction_table;   // by stick direction 0 to 8
    std::array<int16_t, 6> left_variants, right_variants;
    std::array<uint8_t, 7> option_counts;
    std::string title, warning_title, start_text;
    std::array<std::string, 7> page_titles;
    std::array<std::vector<std::string>, 7> options;
};
VornMenu vorn_default_menu();
// The guest address of each text of the menu as the module lays them out:
// the title, the warning title, the start text, the page titles, then the
// options page by page.
std::vector<uint32_t> vorn_menu_text_addresses(const VornMenu& menu);
// A fixture error in the menu's texts, or "": a text with a character outside
// 32 to 127, more than 6 options on a page, option counts that differ from
// the options listed, a text wider than 384 pixels in a font whose widest
// glyph is `widest_glyph` pixels, or texts that overrun their room.
std::string vorn_menu_error(const VornMenu& menu, uint32_t widest_glyph);
inline constexpr uint32_t vorn_default_widest_glyph = 16;

struct VornPlan {
    std::string name = "cdi_vorn";
    uint32_t above = 32 + 8 * 224;   // reserved bytes plus the jump table
    uint32_t below = 14208;          // the global area
    uint32_t mem = 0x6000;           // M$Mem
    uint32_t stack = 0x2000;         // M$Stack
    uint8_t attr = 0x80;             // M$Attr (0x20: the start-up records A4)
    std::vector<VornThunk> thunks = vorn_default_thunks();
    std::vector<uint8_t> initial_data = vorn_default_initial_data();   // the stream at 0x11CAF4
    std::string overflow_text = "**** STACK OVERFLOW ****\r";
    std::string csd_path = "/nvr/csd";   // the text csd_path_name points at
    std::array<int16_t, 6> signal_table = vorn_default_signal_table();   // at 0x101D00
    std::array<int16_t, 6> help_command_table = vorn_default_help_command_table();   // at 0x10BA12
    std::array<int16_t, 2> music_signal_table = vorn_default_music_signal_table();   // at 0x103FC8
    std::array<int16_t, 12> item_use_table = vorn_default_item_use_table();   // at 0x10A904
    std::array<int16_t, 4> abs_x_table = vorn_default_abs_x_table();                  // at 0x104EF4
    std::array<int16_t, 7> combat_kind_table = vorn_default_combat_kind_table();      // at 0x1053C0
    std::array<int16_t, 5> shooter_state_table = vorn_default_shooter_state_table();  // at 0x10553C
    std::array<int16_t, 5> ambusher_state_table = vorn_default_ambusher_state_table();   // at 0x105E28
    std::array<int16_t, 3> ware_table = vorn_default_ware_table();            // at 0x11B2F4
    std::array<int16_t, 13> pickup_table = vorn_default_pickup_table();       // at 0x11B366
    std::array<int16_t, 3> overworld_command_table = vorn_default_overworld_command_table();   // at 0x113826
    std::array<int16_t, 54> perm_tool_table = vorn_default_perm_tool_table();   // at 0x10109C
    std::array<int16_t, 22> drop_table = vorn_default_drop_table();   // at 0x101764
    std::array<int16_t, 9> stick_move_table = vorn_default_stick_move_table();   // at 0x119BC6
    std::array<int16_t, 8> left_edge_table = vorn_default_left_edge_table();     // at 0x11A782
    std::array<int16_t, 8> right_edge_table = vorn_default_right_edge_table();   // at 0x11A800
    std::array<int16_t, 4> item_count_table = vorn_default_item_count_table();   // at 0x11A52C
    VornMenu menu = vorn_default_menu();   // the tables and texts; the stream holds the default's pointers
    std::array<VornItemName, 26> item_names = vorn_default_item_names();   // the stream holds the default's pointers
};

// The module's bytes, to be loaded at 0x100000.
std::vector<uint8_t> discbuild_vorn_module(const VornPlan& plan);

// Initial-data stream records for tests and the default stream: a literal
// record of `bytes` at base + offset, with the short or long length form as
// the length needs.
void vorn_stream_header(std::vector<uint8_t>& stream, uint32_t size, uint32_t base, uint16_t count);
void vorn_stream_literal(std::vector<uint8_t>& stream, uint32_t offset, const std::vector<uint8_t>& bytes);
// A long at base + offset that the unpacker sets to A5 + a5_offset.
void vorn_stream_relocated(std::vector<uint8_t>& stream, uint32_t offset, int32_t a5_offset);
