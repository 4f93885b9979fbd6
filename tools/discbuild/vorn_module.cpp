/*
 * Builds the bytes of an OS-9 program module for the 68000 whose code area is zero except for the
 * tables, texts and packed initial data placed in it. The manifest table maps names to addresses
 * and A5 offsets, and the vorn_default_ functions supply the values. vorn_initial_data packs those
 * values into a stream of records, finding its destinations through vorn_manifest_row.
 * discbuild_vorn_module then copies the plan's stream, tables and texts to their fixed places,
 * appends initialised data, relocations and name, and fills in the header, with the parity and
 * then the CRC coming last. Multi-byte values are written high byte first throughout.
 */
#include "tools/discbuild/vorn_module.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>

namespace {

// Initialised data and relocations lie after the code (0x100048 to 0x120056).
constexpr uint32_t idata_offset = 0x20060;

}  // namespace

// The third column is read by kind: an offset in the header, the data area or the menu block, an
// absolute guest address, or a signed offset from A5. The fourth is a size in bytes, 0 where no
// fixed size is given; a table of 16-bit offsets takes 2 bytes per entry, so
// signal_dispatch_table's 12 bytes hold six. In a thunk row the fourth column holds the jump's
// target address instead. The menu block's rows abut: 7686 + 4860 = 12546, 12546 + 9157 = 21703,
// and 21703 + 1849 = 23552, the block's size.
const VornManifestRow vorn_manifest[] = {
    // Module header fields.
    {vorn_header_field, "M$Name", 0x0C, 4, "lib_start: argv[0], the module's own name"},
    {vorn_header_field, "M$Attr", 0x14, 1, "lib_start: bit 0x20 records start register A4"},
    {vorn_header_field, "M$Exec", 0x30, 4, "the kernel: lib_start at 0x104226"},
    {vorn_header_field, "M$Mem", 0x38, 4, "the kernel: the data area"},
    {vorn_header_field, "M$Stack", 0x3C, 4, "the kernel: the data area"},
    {vorn_header_field, "M$IData", 0x40, 4, "the kernel: data-area sizes and jump-table image"},
    {vorn_header_field, "M$IRefs", 0x44, 4, "the kernel: the thunk targets, relocated by the module address"},
    // Module image at fixed guest addresses.
    {vorn_image_address, "initial_data_stream", 0x11CAF4, 0, "unpack_initial_data"},
    {vorn_image_address, "stack_overflow_text", 0x1043CA, 0, "lib_stack_check through lib_write_err"},
    {vorn_image_address, "csd_path_text", 0x11FF00, 0, "csd_devname, csd_devparam (through csd_path_name)"},
    {vorn_image_address, "signal_dispatch_table", 0x101D00, 12, "signal_handler: six offsets from 0x101cfe"},
    {vorn_image_address, "help_command_table", 0x10BA12, 12, "retrieve_help_state: six offsets from 0x10ba10"},
    {vorn_image_address, "item_use_table", 0x10A904, 24, "init_weapon: twelve offsets from 0x10a902"},
    {vorn_image_address, "abs_x_table", 0x104EF4, 8, "get_abs_x: four mode offsets from 0x104ef2"},
    {vorn_image_address, "combat_kind_table", 0x1053C0, 14, "check_enemy_combat: seven kind offsets from 0x1053be"},
    {vorn_image_address, "shooter_state_table", 0x10553C, 10, "check_enemy_combat: five shooter state offsets from 0x10553a"},
    {vorn_image_address, "ambusher_state_table", 0x105E28, 10, "check_enemy_combat: five ambusher state offsets from 0x105e26"},
    {vorn_image_address, "ware_table", 0x11B2F4, 6, "sprite_hits_tool: three purchase offsets from 0x11b2f2"},
    {vorn_image_address, "pickup_table", 0x11B366, 26, "sprite_hits_tool: thirteen pickup offsets from 0x11b364"},
    {vorn_image_address, "perm_tool_table", 0x10109C, 108, "pick_up_perm_tool: 54 offsets from 0x10109a"},
    {vorn_image_address, "stick_move_table", 0x119BC6, 18, "find_next_item: nine offsets from 0x119bc4"},
    {vorn_image_address, "left_edge_table", 0x11A782, 16, "draw_border: eight offsets from 0x11a780"},
    {vorn_image_address, "right_edge_table", 0x11A800, 16, "draw_border: eight offsets from 0x11a7fe"},
    {vorn_image_address, "item_count_table", 0x11A52C, 8, "draw_initial_subscreen: items 5 to 8, offsets from 0x11a52a"},
    {vorn_image_address, "drop_table", 0x101764, 44, "leave_item: 22 offsets from 0x101762"},
    {vorn_image_address, "music_signal_table", 0x103FC8, 4, "ac_signal_process: the 305 and 306 offsets from 0x103fc6"},
    {vorn_image_address, "overworld_command_table", 0x113826, 6, "get_help_instruction: three offsets from 0x113824"},
    {vorn_image_address, "mmenu_page_table", 0x1075B2, 14, "mmenu_choice: seven page offsets from 0x1075b0"},
    {vorn_image_address, "mmenu_page0_options", 0x1075DA, 12, "mmenu_choice: six option offsets from 0x1075d8"},
    {vorn_image_address, "mmenu_page1_options", 0x107688, 8, "mmenu_choice: four option offsets from 0x107686"},
    {vorn_image_address, "mmenu_page2_options", 0x1076DC, 8, "mmenu_choice: four option offsets from 0x1076da"},
    {vorn_image_address, "mmenu_page3_options", 0x10776C, 4, "mmenu_choice: two option offsets from 0x10776a"},
    {vorn_image_address, "mmenu_page4_options", 0x1077A8, 6, "mmenu_choice: three option offsets from 0x1077a6"},
    {vorn_image_address, "mmenu_page5_options", 0x107808, 4, "mmenu_choice: two option offsets from 0x107806"},
    {vorn_image_address, "mmenu_page6_options", 0x10783C, 4, "mmenu_choice: two option offsets from 0x10783a"},
    {vorn_image_address, "mmenu_left_variants", 0x107E84, 12, "mmenu_initial_draw: six offsets from 0x107e82"},
    {vorn_image_address, "mmenu_right_variants", 0x107F06, 12, "mmenu_initial_draw: six offsets from 0x107f04"},
    {vorn_image_address, "mmenu_direction_table", 0x10862C, 18, "mmenu_loop: nine offsets from 0x10862a"},
    {vorn_image_address, "mmenu_texts", 0x108130, 0, "the menu's drawing: its texts (through the text pointers)"},
    {vorn_image_address, "item_name_texts", 0x118C00, 0, "display_got_sign, draw_item_name: the item names (through got_texts)"},
    // The data area's initialised start.
    {vorn_data_field, "above", 0, 4, "lib_setup_a5: reserved bytes plus the jump table"},
    {vorn_data_field, "below", 4, 4, "lib_setup_a5: the global area"},
    {vorn_data_field, "jump_table_image", 8, 0, "lib_setup_a5: copied to A5 + 32 (above - 32 bytes)"},
    // Globals the native code reads.
    {vorn_global, "palette_buffer", -10578, 384, "read_bg_cycle_colors: colours 112 to 127; convert_palette (the loaders)"},
    {vorn_global, "hero_draw_count", -10180, 4, "draw_sprite_flash, draw_sprite_flash_mirrored: first colour"},
    {vorn_global, "sprite_cycle_first", -9508, 8, "cycle_sprite_colors (set by the stream)"},
    {vorn_global, "sprite_cycle_period", -9500, 8, "cycle_sprite_colors (set by the stream)"},
    {vorn_global, "sprite_cycle_countdown", -9492, 8, "cycle_sprite_colors (set by the stream)"},
    {vorn_global, "sprite_cycle_count", -9484, 8, "cycle_sprite_colors (set by the stream)"},
    {vorn_global, "bg_cycle_first", -9440, 12, "cycle_bg_colors (load_playfield, scroll_world)"},
    {vorn_global, "bg_cycle_period", -9428, 12, "cycle_bg_colors (load_playfield, scroll_world)"},
    {vorn_global, "bg_cycle_countdown", -9416, 12, "cycle_bg_colors (the playfield set-up, scroll_world)"},
    {vorn_global, "bg_cycle_count", -9404, 12, "cycle_bg_colors (load_playfield, scroll_world)"},
    {vorn_global, "pf_y", -9384, 4, "inc_pf_y, dec_pf_y (demo_playfield)"},
    {vorn_global, "pf_x", -9380, 4, "inc_pf_x, dec_pf_x (demo_playfield)"},
    {vorn_global, "pf_scroll_y", -9368, 4, "check_screen_edges, update_pf_lct, reinit_lct_B (demo_playfield)"},
    {vorn_global, "pf_scroll_x", -9364, 4, "check_screen_edges, reinit_lct_B (demo_playfield)"},
    {vorn_global, "random_seed", -9122, 4, "randomize before init_random (set by the stream)"},
    {vorn_global, "pending_animation", -10184, 4, "drop_sprite: the event animation to play, -1 none (set by the stream)"},
    {vorn_global, "pf_lct_page", -8774, 4, "update_pf_lct (demo_playfield)"},
    {vorn_global, "text_buffer", -9360, 4, "draw_line, the font blitters and drawers"},
    {vorn_global, "row_offsets", -8814, 4, "the erases: the row-offset table"},
    {vorn_global, "slot_frame", -8494, 84, "the sprite drawers: the slot's image"},
    {vorn_global, "slot_y", -8242, 84, "the sprite drawers: the slot's top; check_screen_edges: slot 0"},
    {vorn_global, "slot_x", -8158, 84, "the sprite drawers: the slot's left edge; check_screen_edges: slot 0"},
    {vorn_global, "hero_prev_view_y", -7710, 4, "check_screen_edges (the frame loop)"},
    {vorn_global, "hero_prev_view_x", -7706, 4, "check_screen_edges (the frame loop)"},
    {vorn_global, "hero_position", -7686, 16, "check_screen_edges: view and map position (the hero)"},
    {vorn_global, "font_height", -6632, 4, "the font blitters"},
    {vorn_global, "font_stride", -6628, 4, "the font blitters"},
    {vorn_global, "font_offsets", -6624, 4, "the font blitters"},
    {vorn_global, "font_widths", -6620, 4, "the font blitters, font_string_width"},
    {vorn_global, "font_glyphs", -6616, 4, "the font blitters"},
    {vorn_global, "pf_scroll_y_max", -5450, 4, "check_screen_edges (init_playfield_size)"},
    {vorn_global, "pf_scroll_x_max", -5446, 4, "check_screen_edges (init_playfield_size)"},
    {vorn_global, "pf_height", -5428, 4, "reinit_lct_B (init_playfield_size)"},
    {vorn_global, "pf_stride", -5416, 4, "reinit_lct_B (init_playfield_size)"},
    {vorn_global, "lantern_icf", -3600, 4, "screen_dimmer, mode 2 (dim_lantern)"},
    {vorn_global, "lantern_peak", -3604, 4, "dim_lantern before the first lighting (set by the stream)"},
    {vorn_global, "heart_row", -2772, 4, "draw_heart, erase_life_hearts (set by the stream)"},
    {vorn_global, "heart_columns", -2768, 32, "draw_heart, erase_life_hearts (set by the stream)"},
    {vorn_global, "locked_text", -3636, 8, "bring_up_locked_sign (set by the stream)"},
    {vorn_global, "rubies_text1", -3628, 12, "display_rubies_sign (set by the stream)"},
    {vorn_global, "rubies_text2", -3616, 8, "display_rubies_sign (set by the stream)"},
    {vorn_global, "clean_disc_text1", -4426, 14, "display_clean_disc_sign (set by the stream)"},
    {vorn_global, "clean_disc_text2", -4412, 10, "display_clean_disc_sign (set by the stream)"},
    {vorn_global, "stack_base", -2736, 4, "lib_stack_init"},
    {vorn_global, "stack_limit", -2732, 4, "lib_setup_a5, lib_stack_init, lib_stack_check"},
    {vorn_global, "stack_low_water", -2728, 4, "lib_stack_check"},
    {vorn_global, "lib_errno", -2724, 4, "lib_exec, exec_load_module"},
    {vorn_global, "lib_environ", -2704, 4, "lib_start, lib_getenv (initial value from the stream)"},
    {vorn_global, "exec_granted_size", -2694, 4, "lib_exec"},
    {vorn_global, "exec_path_variable", -2690, 6, "exec_load_module (set by the stream)"},
    {vorn_global, "char_class", -1788, 128, "the number conversions (set by the stream)"},
    {vorn_global, "heap_release_cursor", -1660, 4, "heap_release_areas (set by the stream: the last heap_areas entry)"},
    {vorn_global, "heap_release_min", -1656, 4, "heap_insert_free (set by the stream)"},
    {vorn_global, "heap_base", -1648, 8, "lib_malloc (set by the stream: next = heap_arena, units = 0)"},
    {vorn_global, "csd_path_name", -336, 4, "csd_devname, csd_devparam (set by the stream)"},
    {vorn_global, "pre_fct_B_words", -11874, 48, "pre_bumper_video_init (set by the stream)"},
    {vorn_global, "pre_fct_A_words", -11826, 48, "pre_bumper_video_init (set by the stream)"},
    {vorn_global, "cursor_pattern", -9260, 32, "initialize_cursor (set by the stream)"},
    {vorn_global, "post_fct_B_words", -9222, 48, "post_bumper_video_init (set by the stream)"},
    {vorn_global, "post_fct_A_words", -9174, 48, "post_bumper_video_init (set by the stream)"},
    {vorn_global, "display_pattern_a", -6464, 4, "pre_bumper_video_init: the tall display's text (set by the stream)"},
    {vorn_global, "display_pattern_b", -6460, 4, "pre_bumper_video_init (set by the stream)"},
    {vorn_global, "setstat39_device_name", -6456, 4, "pre_bumper_video_init (set by the stream)"},
    {vorn_global, "fct_tail_words", -6428, 32, "post_bumper_video_init (set by the stream)"},
    {vorn_global, "death_text", -14186, 10, "draw_initial_death_screen (set by the stream)"},
    {vorn_global, "mmenu_page_titles", -6190, 28, "mmenu_redraw (set by the stream)"},
    {vorn_global, "mmenu_warning_title", -6118, 4, "mmenu_init (set by the stream)"},
    {vorn_global, "mmenu_start_text", -6092, 4, "mmenu_redraw, mmenu_highlight_option (set by the stream)"},
    {vorn_global, "mmenu_option_texts", -6076, 168, "mmenu_redraw, mmenu_highlight_option (set by the stream)"},
    {vorn_global, "mmenu_option_counts", -5800, 7, "new_mmenu (set by the stream)"},
    {vorn_global, "mmenu_normal_title", -5792, 4, "mmenu_init, page 6's continue (set by the stream)"},
    {vorn_global, "demo_record", -14036, 54, "retrieve_mkt_demo through demo_input_ptr (set by the stream)"},
    {vorn_global, "help_script_idle", -13944, 2,
     "retrieve_help_state through help_script_ptr after a press (set by the stream)"},
    {vorn_global, "help_script", -13938, 250, "retrieve_help_state through help_script_ptr (set by the stream)"},
    {vorn_global, "clut_A_low", -11758, 256, "play_animation: the animation colours (initial_load)"},
    {vorn_global, "clut_A_high", -11498, 256, "play_animation: the animation colours (initial_load)"},
    {vorn_global, "palette_block", -9228, 4, "play_animation: the game's colours after an animation"},
    {vorn_global, "slot_images", -9964, 4, "init_death, update_death_pose: the hero's image addresses (init_vorn)"},
    {vorn_global, "hero_actions", -7276, 90, "init_death, update_death_pose: the actions' macros (init_vorn)"},
    {vorn_global, "bit_masks", -9292, 32, "start_music, restart_music, play_overworld_music, start_voice_over (set by the stream)"},
    {vorn_global, "music_file_name", -4776, 12, "init_audio (set by the stream)"},
    {vorn_global, "sound_to_effect", -4764, 16, "play_sound (set by the stream)"},
    {vorn_global, "effect_lengths", -4748, 6, "load_effects, play_sound (set by the stream)"},
    {vorn_global, "effect_block_offsets", -4512, 28, "ac_process (set by the stream)"},
    {vorn_global, "dark_room_table", -14066, 16, "set_dark_room (set by the stream)"},
    {vorn_global, "vulnerability_bits", -14156, 90, "check_vulnerablility (set by the stream)"},
    {vorn_global, "projectile_frame_lists", -5412, 80, "setup_projectile_types: the built-in types' frame lists (set by the stream)"},
    {vorn_global, "burst_frames", -8634, 12, "drop_sprite: the kill burst's projectile images, 999 ending them (set by the stream)"},
    {vorn_global, "cmap_right_masks", -9356, 32, "check_collisions: the column masks (set by the stream)"},
    {vorn_global, "cmap_left_masks", -9324, 32, "check_collisions: the column masks (set by the stream)"},
    {vorn_global, "pf_height_table", -13400, 72, "init_playfield_size: level heights in screens (set by the stream)"},
    {vorn_global, "pf_width_table", -13328, 72, "init_playfield_size: level widths in screens (set by the stream)"},
    {vorn_global, "dark_room", -10194, 1, "back_on_playfield (set_dark_room)"},
    {vorn_global, "hero_macro_16", -6554, 4, "init_vorn: the hero's action macros from here to A5-6464 (set by the stream)"},
    {vorn_global, "hero_macro_15", -6550, 4, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_14", -6546, 6, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_13", -6540, 6, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_12", -6534, 6, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_11", -6528, 6, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_10", -6522, 8, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_9", -6514, 10, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_8", -6504, 4, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_7", -6500, 8, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_6", -6492, 8, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_4", -6484, 6, "init_vorn (set by the stream)"},
    {vorn_global, "hero_macro_2", -6478, 10, "init_vorn: the walking macro (set by the stream)"},
    {vorn_global, "hero_macro_0", -6468, 4, "init_vorn (set by the stream)"},
    {vorn_global, "item_quantity", -11162, 52, "init_weapon: the items held (set by the stream)"},
    {vorn_global, "initial_quantities", -3668, 27, "initial_item_quantity: items 0 to 25 and the shield (set by the stream)"},
    {vorn_global, "perm_tools", -3496, 324, "check_if_have_tool's callers, pick_up_perm_tool, leave_item (set by the stream)"},
    {vorn_global, "experiences", -8670, 32, "check_experience, mark_experience (set by the stream)"},
    {vorn_global, "walk_step_parity", -6590, 4, "check_map_while_walking (set by the stream)"},
    {vorn_global, "motion_parity", -6930, 4, "check_enemy_motion: the walkers' parity (set by the stream)"},
    {vorn_global, "riding_box", -6692, 8, "move_type_6: the riding box of the platforms (set by the stream)"},
    {vorn_global, "pf_height_cells", -5432, 4, "the walkers' and platforms' last row (init_playfield_size)"},
    {vorn_global, "riding_paths", -8866, 4, "move_type_6, place_raft: the deck save records (align_buffers_and_tables)"},
    {vorn_global, "jump_rise_steps", -6570, 16, "check_map_while_jump_descent and the jumps (set by the stream)"},
    {vorn_global, "rope_draw_routine", -3556, 4, "draw_rope: the rope's segment routine (set by the stream when a disc gives one)"},
    {vorn_global, "walker_left_macro", -6684, 10, "init_1_or_4: the walkers' walk facing left (set by the stream)"},
    {vorn_global, "walker_right_macro", -6674, 10, "init_1_or_4: the walk facing right (set by the stream)"},
    {vorn_global, "sprite_defs", -8810, 4, "init_enemies, reinit_sprite, check_if_on_screen (align_buffers_and_tables)"},
    {vorn_global, "riding_paths", -8866, 4, "init_5_or_6, init_type_7, init_type_8, erase_riding_paths (align_buffers_and_tables)"},
    {vorn_global, "riding_paths_b", -8870, 4, "init_type_7, erase_riding_paths (align_buffers_and_tables)"},
    {vorn_global, "macro_block_buf", -8802, 4, "init_sprite_macros (align_buffers_and_tables)"},
    {vorn_global, "hero_graphics", -8850, 4, "init_vorn (align_buffers_and_tables)"},
    {vorn_global, "pf_map", -8794, 4, "the map cell readers and writers (align_buffers_and_tables)"},
    {vorn_global, "pf_line_table", -8790, 4, "init_playfield, reinit_lct_B (align_buffers_and_tables)"},
    {vorn_global, "pf_map_width", -5424, 4, "the map cell readers and writers (init_playfield_size)"},
    {vorn_global, "pf_entry_table", -13256, 150, "main: the overworld's entries (set by the stream)"},
    {vorn_global, "pf_exit_table", -13106, 1160, "main: the playfields' exits (set by the stream)"},
    {vorn_global, "pf_exit_base", -11946, 72, "main: the first exit per playfield (set by the stream)"},
    {vorn_global, "data_file_name", -6452, 10, "open_rtrs (set by the stream)"},
    {vorn_global, "picture_file_name", -6442, 10, "open_rtrs (set by the stream)"},
    {vorn_global, "reopen_name_0", -5770, 10, "play_error (set by the stream)"},
    {vorn_global, "reopen_name_1", -5760, 12, "play_error (set by the stream)"},
    {vorn_global, "reopen_name_2", -5748, 12, "play_error (set by the stream)"},
    {vorn_global, "nvr_device_name", -6370, 6, "nvr_avail (set by the stream)"},
    {vorn_global, "nvr_extra_name", -6364, 6, "save_game_to_NVR through nvr_create (set by the stream)"},
    {vorn_global, "nvr_owner_name", -6358, 16, "the saves' owner name, digit at 14 (set by the stream)"},
    {vorn_global, "nvr_file_name", -6342, 16, "the saves' file name, digit at 9 (set by the stream)"},
    {vorn_global, "nvr_any_name", -66, 4, "nvr_open_checked (set by the stream)"},
    {vorn_global, "nvr_name_table", -62, 14, "pack_bits, unpack_bits through the file layer (set by the stream)"},
    {vorn_global, "hotspots", -13688, 288, "check_world_hotspots, show_label, restore_label, scroll_world (set by the stream)"},
    {vorn_global, "hotspot_labels", -5662, 64, "show_label: the label image per hotspot (set by the stream)"},
    {vorn_global, "initial_area_flags", -5598, 16, "initial_areas (set by the stream)"},
    {vorn_global, "world_cycle_first", -9476, 12, "scroll_world: the world's cycling ranges (set by the stream)"},
    {vorn_global, "world_cycle_period", -9464, 12, "scroll_world (set by the stream)"},
    {vorn_global, "world_cycle_count", -9452, 12, "scroll_world (set by the stream)"},
    {vorn_global, "saved_cursor_x", -5542, 4, "scroll_world: the cursor at start (set by the stream)"},
    {vorn_global, "saved_cursor_y", -5546, 4, "scroll_world (set by the stream)"},
    {vorn_global, "saved_scroll_x", -5550, 4, "main: the scroll at start (set by the stream)"},
    {vorn_global, "saved_scroll_y", -5554, 4, "main (set by the stream)"},
    {vorn_global, "help_voice_list", -13970, 26, "scroll_world through voice_queue_ptr (set by the stream)"},
    {vorn_global, "got_texts", -4176, 208, "display_got_sign, draw_item_name: two text addresses per item (set by the stream)"},
    {vorn_global, "all_unlocked", -5582, 4, "can_open_door: every door open while set (0 from the stream)"},
    {vorn_global, "undying_flag", -7814, 1, "hero_hit: a fatal hit heals while bit 0 is set (0 from the stream)"},
    {vorn_global, "bumper_module_name", -5530, 12, "play_bumper: the intro's file and module (set by the stream)"},
    {vorn_global, "bumper_params_module_name", -5518, 14, "play_bumper: the parameter data module (set by the stream)"},
    {vorn_global, "bumper_release_arg", -5504, 14, "play_bumper: the second F$UnLink's address (set by the stream)"},
    {vorn_global, "preload_module_name_1", -5490, 10, "prepare_mod_dir (set by the stream)"},
    {vorn_global, "preload_module_name_2", -5480, 10, "prepare_mod_dir (set by the stream)"},
    {vorn_global, "bumper_argv", -5470, 20, "play_bumper: the intro's argument vector (set by the stream)"},
    {vorn_global, "menu_background_offsets", -5724, 40, "play_background_animation, mode 0 (set by the stream)"},
    {vorn_global, "ending_background_offsets", -5736, 12, "play_background_animation, mode 1 (set by the stream)"},
    {vorn_global, "menu_icons", -8818, 4, "main: load_menu_icons (align_buffers_and_tables)"},
    {vorn_global, "icon_save_buffer", -4390, 4, "icon_to_from_save_buffer (load_menu_icons)"},
    {vorn_global, "subscreen_icons", -4386, 96, "draw_edge, draw_sword, draw_shield (load_menu_icons)"},
    {vorn_global, "item_icons", -4290, 96, "draw_item, draw_an_item, draw_other_items, the highlight (load_menu_icons)"},
    // The menu icon block (23,552 bytes), from the data file's resident record.
    {vorn_menu_block, "menu_item_icon_set", 0, 7686, "load_menu_icons: item_icons (offset table at +12, images from +108)"},
    {vorn_menu_block, "menu_edge_icon_set", 7686, 4860, "load_menu_icons: subscreen_icons, laid out as the first set"},
    {vorn_menu_block, "menu_font", 12546, 9157, "load_menu_icons through load_font"},
    {vorn_menu_block, "menu_icon_save_area", 21703, 1849, "icon_to_from_save_buffer through icon_save_buffer"},
    // Jump-table entries (absolute-jump thunks at A5 + offset).
    {vorn_thunk, "jt_signal_handler", 266, 0x101cd6, "signal_handler"},
    {vorn_thunk, "jt_stream_read_a", 1730, 0x11f2d6, "stream read, RBF files (synthetic: lib_read)"},
    {vorn_thunk, "jt_stream_read_b", 1738, 0x11f2fe, "stream read, other paths (synthetic: lib_readln)"},
    {vorn_thunk, "jt_stream_write_a", 1746, 0x11f320, "stream write, RBF files (synthetic: lib_write)"},
    {vorn_thunk, "jt_stream_write_b", 1754, 0x11f340, "stream write, other paths (synthetic: lib_writeln)"},
    {vorn_thunk, "jt_fork", 1810, 0x11f5d0, "lib_fork"},
};
// Counted from the array itself, so a row can be added or removed without touching a number
// elsewhere.
const uint32_t vorn_manifest_count = uint32_t(sizeof vorn_manifest / sizeof vorn_manifest[0]);

// Searches linearly by exact name and returns the first match, so a repeated name such as
// riding_paths gives its earlier row; its two rows carry the same offset. The pointer refers to
// the static table and stays valid for the program's life.
const VornManifestRow* vorn_manifest_row(const char* name) {
    for (const VornManifestRow& row : vorn_manifest)
        if (std::strcmp(row.name, name) == 0) return &row;
    // Reached for a name without a row. The lookups inside vorn_initial_data use the result at
    // once, so a name passed there must be spelt exactly as in the table.
    return nullptr;
}

// Takes the thunk rows in table order. The row's width column is the target address here, so the
// row for jt_signal_handler becomes offset 266 with target 0x101cd6.
std::vector<VornThunk> vorn_default_thunks() {
    std::vector<VornThunk> thunks;
    for (const VornManifestRow& row : vorn_manifest)
        if (row.kind == vorn_thunk) thunks.push_back({uint32_t(row.where), row.width});
    return thunks;
}

// Appends the 12 bytes that lead a stream: size, base, record count and two zero bytes. The count
// has to be known by then, which is why vorn_initial_data packs its records into a separate buffer
// first and joins the two at the end.
void vorn_stream_header(std::vector<uint8_t>& stream, uint32_t size, uint32_t base, uint16_t count) {
    for (uint32_t v : {size, base}) {
        // The high byte goes out first whatever the host's byte order. A size of 14208 is 0x3780
        // and becomes 00 00 37 80.
        for (int i = 0; i < 4; i++) stream.push_back(uint8_t(v >> (24 - 8 * i)));
    }
    stream.push_back(uint8_t(count >> 8));
    stream.push_back(uint8_t(count));
    stream.push_back(0);
    stream.push_back(0);
}

// Appends one record: a length field of one to three bytes, an offset field of two or three, then
// the bytes. The top bits of the first length byte stay clear for flags, which
// vorn_stream_relocated relies on.
void vorn_stream_literal(std::vector<uint8_t>& stream, uint32_t offset, const std::vector<uint8_t>& bytes) {
    // The longest form has 19 bits for the length, so a list must stay below 524,288 bytes to be
    // stored whole. The copy at the end uses this same masked length, which keeps the field and
    // the payload in step.
    uint32_t length = uint32_t(bytes.size()) & 0x7FFFF;
    if (length <= 15) {
        stream.push_back(uint8_t(length));
    } else if (length <= 0x7FF) {
        // Bit 0x10 marks a longer form. A length up to 0x7FF puts at most 7 in the low three bits,
        // so bit 0x08 stays clear and tells this form from the next one. 250 bytes are written as
        // 10 FA.
        stream.push_back(uint8_t(0x10 | (length >> 8)));
        stream.push_back(uint8_t(length));
    } else {
        // With 0x08 set as well, the low three bits carry length bits 16 to 18 and two more bytes
        // follow. A length of 2048 (0x800) becomes 18 08 00.
        stream.push_back(uint8_t(0x18 | (length >> 16)));
        stream.push_back(uint8_t(length >> 8));
        stream.push_back(uint8_t(length));
    }
    // An offset that needs more than 15 bits takes the three-byte form, whose top bit tells it
    // apart: 0x8000 becomes 80 80 00. The short form leaves that bit clear. The form has room for
    // 23 bits, and higher ones are dropped. The manifest's globals used by vorn_initial_data lie
    // below 14208 and therefore take two bytes.
    if (offset & 0xFFFF8000u) {
        stream.push_back(uint8_t(0x80 | ((offset >> 16) & 0x7F)));
        stream.push_back(uint8_t(offset >> 8));
        stream.push_back(uint8_t(offset));
    } else {
        stream.push_back(uint8_t(offset >> 8));
        stream.push_back(uint8_t(offset));
    }
    stream.insert(stream.end(), bytes.begin(), bytes.begin() + length);
}

// Writes a 4-byte value that stands for an address relative to A5, as a literal record with one
// flag added. An A5 offset of -5530 is stored as FF FF EA 66.
void vorn_stream_relocated(std::vector<uint8_t>& stream, uint32_t offset, int32_t a5_offset) {
    std::vector<uint8_t> value;
    for (int i = 0; i < 4; i++) value.push_back(uint8_t(uint32_t(a5_offset) >> (24 - 8 * i)));
    // The position must be taken before the literal is appended, because that call writes the
    // length byte the flag belongs in.
    size_t flags_at = stream.size();
    vorn_stream_literal(stream, offset, value);
    // The length is 4, so the first byte is 04 and becomes 44. The length forms use only the low
    // five bits, so 0x40 cannot disturb them.
    stream[flags_at] |= 0x40;
}

std::array<int16_t, 6> vorn_default_signal_table() {
    // 500 line event, 501 play status, 502 and 503 error, 504 ring, 505 alarm.
    return {14, 148, 136, 136, 58, 44};
}

std::array<int16_t, 6> vorn_default_help_command_table() {
    // Next voice, last voice, resume voices, sword, turn the hero, rubies sign.
    return {14, 50, 84, 98, 112, 144};
}

// Offsets count from 0x10A902, two bytes before the table. Entry 8, with 26, lands on 0x10A91C,
// the first byte after the 24-byte table, and entries 0 and 1 share the handler at 244, which is
// 0x10A9F6.
std::array<int16_t, 12> vorn_default_item_use_table() {
    return {244, 244, 290, 160, 408, 488, 568, 92, 26, 694, 774, 360};
}

std::array<int16_t, 4> vorn_default_abs_x_table() {
    // The base lies two bytes below the table at 0x104EF4. The four entries come out as 10, 14, 24
    // and 52, and the first leads to the byte just behind the table. The same layout of base,
    // table and handlers recurs in the tables that follow.
    constexpr int32_t base = 0x104EF2;
    return {int16_t(0x104EFC - base), int16_t(0x104F00 - base), int16_t(0x104F0A - base), int16_t(0x104F26 - base)};
}

std::array<int16_t, 7> vorn_default_combat_kind_table() {
    // An entry's index is the kind number, so the list follows kinds and not addresses: kind 1's
    // handler at 0x1053D2, offset 20, lies before kind 0's at 0x1059F6, offset 1592. The largest
    // offset is 6698, well inside a signed 16-bit word.
    constexpr int32_t base = 0x1053BE;
    return {int16_t(0x1059F6 - base), int16_t(0x1053D2 - base), int16_t(0x105DD8 - base), int16_t(0x106B8E - base),
            int16_t(0x106C86 - base), int16_t(0x106CA6 - base), int16_t(0x106DE8 - base)};
}

std::array<int16_t, 5> vorn_default_shooter_state_table() {
    // Entry 0 leads to 0x106DE8, the same handler as the last entry of the combat kind table. The
    // bases differ, so it is 6318 here and 6698 there; an offset copied from one table to another
    // would miss its handler.
    constexpr int32_t base = 0x10553A;
    return {int16_t(0x106DE8 - base), int16_t(0x10554A - base), int16_t(0x1055C4 - base), int16_t(0x1058D2 - base),
            int16_t(0x105974 - base)};
}

std::array<int16_t, 5> vorn_default_ambusher_state_table() {
    // Offsets run from 12, directly behind the 10-byte table, to 3130 for the last state. If the
    // table grew by an entry, it would cover the first handler.
    constexpr int32_t base = 0x105E26;
    return {int16_t(0x105E32 - base), int16_t(0x105E40 - base), int16_t(0x105F42 - base), int16_t(0x1066CA - base),
            int16_t(0x106A60 - base)};
}

std::array<int16_t, 3> vorn_default_ware_table() {
    // Bombs at 0x11b2fa, oil at 0x11b32e, ropes at 0x11b314.
    return {0x08, 0x3C, 0x22};
}

std::array<int16_t, 13> vorn_default_pickup_table() {
    // These differences are worked out at compile time from 0x11B364, two bytes before the table.
    // The handlers of items 5 and 6 lie in the opposite order to their entries, so the list below
    // places them by name. For example, ruby is 28 and nothing is 198.
    constexpr int16_t nothing = 0x11B42A - 0x11B364, ruby = 0x11B380 - 0x11B364, rubies5 = 0x11B398 - 0x11B364,
                      rubies10 = 0x11B3AE - 0x11B364, oil = 0x11B3C4 - 0x11B364, heart = 0x11B3DA - 0x11B364,
                      water = 0x11B3EC - 0x11B364, item6 = 0x11B400 - 0x11B364, item5 = 0x11B416 - 0x11B364;
    // Index 0 to 12 selects the handler, so the order is the pickup numbering. Five of the
    // thirteen entries share the nothing handler, among them 8 to 10, and they must stay to keep
    // heart at 11 and water at 12.
    return {nothing, nothing, ruby, rubies5, rubies10, item5, item6, oil, nothing, nothing, nothing, heart, water};
}

// Eight 32-bit values, the 32 bytes of room that heart_columns has. vorn_initial_data writes them
// high byte first through its words helper.
std::array<int32_t, 8> vorn_default_heart_columns() { return {4, 8, 12, 16, 20, 24, 28, 32}; }
std::array<int16_t, 54> vorn_default_perm_tool_table() {
    // Filled from the general to the particular: 54 entries get one common handler first, then the
    // ranges with their own handlers replace it. Entries 25 to 44 are not replaced and keep
    // 0x10135C.
    std::array<int16_t, 54> table{};
    // The base 0x10109A lies two bytes below the table. Tools 0 to 10 get 0x101108 - 0x10109A =
    // 110, the first byte behind the 108-byte table.
    auto block = [](uint32_t label) { return int16_t(int32_t(label) - 0x10109A); };
    for (uint32_t t = 0; t < 54; t++) table[t] = block(0x10135C);
    for (uint32_t t = 0; t <= 10; t++) table[t] = block(0x101108);
    for (uint32_t t = 11; t <= 22; t++) table[t] = block(0x10111C);
    table[23] = block(0x10114A);
    table[24] = block(0x101156);
    const uint32_t items[9] = {0x101160, 0x1011AC, 0x1011C0, 0x1011D4, 0x101220,
                               0x10126C, 0x101280, 0x1012CC, 0x101316};
    // The nine addresses belong to tools 45 to 53 in turn, so tool 47 uses items[2], which is
    // 0x1011C0.
    for (uint32_t t = 45; t <= 53; t++) table[t] = block(items[t - 45]);
    return table;
}

std::array<int16_t, 9> vorn_default_stick_move_table() {
    auto handler = [](uint32_t label) { return int16_t(int32_t(label) - 0x119BC4); };
    std::array<int16_t, 9> table{};
    // Covers codes 0, 1, 3, 5 and 7, since the four straight directions are overwritten below.
    // Code 0, the stick at rest, shares the handler with the diagonals.
    for (uint32_t code = 0; code < 9; code++) table[code] = handler(0x119C9A);   // diagonals: no move
    // Codes run round the stick: 8 is up, 2 right, 4 down and 6 left, with the diagonals on the
    // odd numbers between them, as vorn_default_menu's direction table also has it. Up's offset is
    // 0x119BD8 - 0x119BC4 = 20.
    table[8] = handler(0x119BD8);
    table[4] = handler(0x119C1A);
    table[6] = handler(0x119C50);
    table[2] = handler(0x119C78);
    return table;
}

std::array<int16_t, 8> vorn_default_left_edge_table() {
    const uint32_t handlers[4] = {0x11A792, 0x11A7A6, 0x11A7BA, 0x11A7CE};   // pieces 6, 8, 9, 7
    std::array<int16_t, 8> table{};
    // Four handlers serve eight rows, so row 5 draws with the same handler as row 1. The entries
    // are 18, 38, 58, 78 and then the same again.
    for (uint32_t r = 0; r < 8; r++) table[r] = int16_t(int32_t(handlers[r % 4]) - 0x11A780);
    return table;
}

std::array<int16_t, 8> vorn_default_right_edge_table() {
    const uint32_t handlers[4] = {0x11A810, 0x11A828, 0x11A840, 0x11A858};   // pieces 10, 12, 13, 11
    std::array<int16_t, 8> table{};
    // Repeats with the same period of four as the left edge but has its own base: the entries are
    // 18, 42, 66, 90, twice. The piece order differs from ascending numbers, 13 before 11, because
    // it follows the handlers' addresses.
    for (uint32_t r = 0; r < 8; r++) table[r] = int16_t(int32_t(handlers[r % 4]) - 0x11A7FE);
    return table;
}

std::array<int16_t, 4> vorn_default_item_count_table() {
    // The offset is 10. The table starts two bytes after the base and is 8 bytes long, so the
    // shared handler begins directly behind it.
    const int16_t count = int16_t(0x11A534 - 0x11A52A);   // every item draws its count
    return {count, count, count, count};
}

std::array<int16_t, 22> vorn_default_drop_table() {
    // Entry 21 uses the same block as entry 2, 0x1017A0, which gives offset 62 for both. The other
    // entries have a block of their own, from 46 for entry 0 upwards.
    const uint32_t blocks[22] = {0x101790, 0x101798, 0x1017A0, 0x1017A8, 0x1017C4, 0x1017E0, 0x101810, 0x101818,
                                 0x101820, 0x101834, 0x101848, 0x10185C, 0x101870, 0x101884, 0x101898, 0x1018AA,
                                 0x1018BC, 0x1018CE, 0x1018E0, 0x1018F2, 0x101904, 0x1017A0};
    std::array<int16_t, 22> table{};
    for (uint32_t k = 0; k < 22; k++) table[k] = int16_t(int32_t(blocks[k]) - 0x101762);
    return table;
}

std::vector<VornPermTool> vorn_default_perm_tools() {
    // The fields are image, playfield, x and y. Tools not mentioned below keep image 22, playfield
    // 255 and position 0, 0.
    std::vector<VornPermTool> tools(54, VornPermTool{22, 255, 0, 0});
    // Changes the image alone, so tools 1 to 10 keep playfield 255. Tool 0 is replaced whole
    // afterwards and must be assigned after this loop only if its image is to differ from 5; here
    // both give 5.
    for (uint32_t t = 0; t <= 10; t++) tools[t].image = 5;
    tools[0] = {5, 11, 94, 36};    // the key of the door 79 in playfield 11
    tools[12] = {8, 11, 40, 36};   // the tool that opens area 12
    tools[26] = {0, 4, 60, 47};    // a heart container in the shop
    tools[46] = {4, 4, 44, 47};    // item 14 in the shop, beside the bombs ware
    tools[45] = {15, 255, 0, 0};
    return tools;
}

// One byte per item from 0 to 25, with the shield as the 27th, against the 16-bit counts of
// vorn_default_item_quantities. Entries not set are 0.
std::array<uint8_t, 27> vorn_default_initial_quantities() {
    std::array<uint8_t, 27> q{};
    q[7] = 3;     // bombs
    q[8] = 3;     // ropes
    q[21] = 20;   // rubies
    return q;
}

// Twenty-six 16-bit counts, 52 bytes in the stream, indexed by the item numbers that
// vorn_default_item_names also uses. These are written to item_quantity, while the byte list above
// goes to initial_quantities, so a change to one does not reach the other.
std::array<uint16_t, 26> vorn_default_item_quantities() {
    std::array<uint16_t, 26> q{};
    q[4] = 1;    // the lobbed shot
    q[5] = 2;    // the triple shot
    q[7] = 2;    // bombs
    q[8] = 2;    // ropes
    q[21] = 10;  // rubies
    q[22] = 1;   // the sword
    q[23] = 1;   // the first sword upgrade
    return q;
}

// After the start mark, an input step is a count and then an input byte. Its low bits are the
// stick codes, 2 right, 4 down, 6 left and 8 up, with 0x20 for button 1 and 0x40 for button 2, so
// 2, 0x28 is up with button 1, twice. A byte with the top bit set stands alone: 0x84 carries 4,
// the place of turning the hero in vorn_default_help_command_table. vorn_initial_data pads the
// rest of the 250 bytes with zeros.
std::vector<uint8_t> vorn_default_help_script() {
    // The start mark, then the playfield's steps: right three times, up with
    // button 1 twice, left with button 2 once, the hero turned, down once, a
    // byte without a command, and the end.
    return {0x00, 3, 0x02, 2, 0x28, 0, 0x46, 0x84, 1, 0x04, 0xC8, 0xFF};
}

std::array<uint8_t, 2> vorn_default_help_script_idle() {
    // The end code, for the playfield's script and the overworld's.
    return {0xFF, 0xFF};
}

std::array<int16_t, 3> vorn_default_overworld_command_table() {
    // Next voice at 0x11382c, last voice at 0x11385e, resume voices at 0x113880.
    return {8, 58, 92};
}

// Four entries here; vorn_overworld_stream pads them with zeros to the 26 bytes that
// help_voice_list occupies.
std::vector<uint8_t> vorn_default_help_voice_list() { return {3, 4, 5, 6}; }

std::array<VornHotspot, 16> vorn_default_hotspots() {
    // Four areas with labels beside their hotspots (the first two open), the
    // others small rectangles along the map's bottom rows (hotspot 5, open,
    // enters playfield 5).
    std::array<VornHotspot, 16> h{};
    h[0] = {200, 40, 32, 16, 160, 50, 40, 30, 1};
    h[1] = {420, 100, 40, 20, 380, 120, 30, 30, 2};
    h[2] = {560, 300, 24, 12, 600, 280, 40, 40, 3};
    h[3] = {80, 360, 48, 24, 60, 320, 50, 30, 4};
    // Hotspots 4 to 15 get places 40 pixels apart, from 160 to 600. The last value is i % 15, so
    // hotspot 15 gets 0 and the others their own number. The casts are needed because braces do
    // not allow a narrowing from int.
    for (uint16_t i = 4; i < 16; i++)
        h[i] = {uint16_t(40 * i), 420, 16, 8, uint16_t(40 * i), 400, 20, 10, uint16_t(i % 15)};
    return h;
}

// Checks the label of each hotspot in turn and returns at the first broken rule, with the
// hotspot's number in the message, so one call reports one problem. Only the label rectangle is
// checked, not the hotspot's own area.
std::string vorn_hotspot_error(const std::array<VornHotspot, 16>& hotspots) {
    for (size_t i = 0; i < hotspots.size(); i++) {
        const VornHotspot& h = hotspots[i];
        const std::string which = "hotspot " + std::to_string(i) + "'s label ";
        if (h.label_width % 4 != 0) return which + "width is not a multiple of 4";
        // One byte per pixel: a label of 48 by 24 takes 1,152 bytes and fits. The cast makes the
        // product unsigned; two 16-bit values near their limit would otherwise multiply as int and
        // could overflow it.
        if (uint32_t(h.label_width) * h.label_height > vorn_world_label_slot_bytes)
            return which + "is larger than its 2,324-byte image slot";
        // The far edge may touch the picture's border, since only a sum greater than the width or
        // height is refused.
        if (uint32_t(h.label_x) + h.label_width > vorn_world_map_width ||
            uint32_t(h.label_y) + h.label_height > vorn_world_map_height)
            return which + "lies outside the map picture";
    }
    return "";
}

std::array<uint32_t, 16> vorn_default_hotspot_labels() {
    std::array<uint32_t, 16> n{};
    // Only four label images are told apart: hotspots 0 to 3 have their own and 4 to 15 reuse
    // number 3. Sixteen 32-bit numbers make the 64 bytes of hotspot_labels.
    for (uint32_t i = 0; i < 16; i++) n[i] = i < 4 ? i : 3;
    return n;
}

std::array<uint8_t, 16> vorn_default_initial_area_flags() {
    // Hotspots 0, 1 and 5 (the synthetic game disc's way into its playfield).
    std::array<uint8_t, 16> f{};
    f[0] = f[1] = f[5] = 1;
    return f;
}

std::array<std::array<uint16_t, 6>, 3> vorn_default_world_cycles() {
    // Two ranges: colours 1 to 4 every 3 fields, 9 to 16 every field.
    return {{{1, 9, 0, 0, 0, 0}, {4, 8, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0}}};
}

// Played through the menu's direction table, code 1 means previous and 2 means no move, then 3 and
// the four 4s make five steps to the next option. That leads from option 0 to option 5, HELP,
// where 0x20 presses the button. The number of steps therefore depends on the option order of menu
// page 0.
std::vector<uint8_t> vorn_default_demo_record() {
    // The idle demo's walk over the title menu: no move, up (none from the
    // first option), no move, then down one option at a time to the help
    // (each move's pause takes a byte at rest), where button 1 chooses it.
    // The help's end also ends the demo; the rest of the record is never
    // read. The demo never presses a button anywhere else.
    static constexpr uint8_t walk[] = {0, 1, 2, 3, 0, 4, 0, 4, 0, 4, 0, 4, 0, 0x20};
    // The record has 54 bytes, as demo_record does in the manifest; the 14 of the walk come first
    // and 40 zeros follow.
    std::vector<uint8_t> record(54, 0);
    std::copy(std::begin(walk), std::end(walk), record.begin());
    return record;
}

// Nine characters, which leave one byte for the closing zero in the 10 bytes of death_text. A
// longer text would lose that zero when vorn_initial_data cuts it to size.
std::string vorn_default_death_text() { return "CONTINUE?"; }

std::array<VornItemName, 26> vorn_default_item_names() {
    return {{{"SMALL", "LAMP"},   {"LAMP", ""},       {"GREAT", "LAMP"},  {"POWER", "GLOVE"},  {"LOBBED", "SHOT"},
             {"TRIPLE", "SHOT"},  {"BIG", "JUMP"},    {"BOMBS", ""},      {"ROPES", ""},       {"ICE", "CHARM"},
             {"THROWING", "AXE"}, {"WATER OF", "LIFE"}, {"CANTEEN", ""},  {"SILVER", "BELL"},  {"OLD", "MAP"},
             {"MOON", "STONE"},   {"IRON", "RING"},   {"HORN", ""},       {"RED", "FEATHER"},  {"LAMP", "OIL"},
             {"SEAL", ""},        {"RUBIES", ""},     {"SWORD", ""},      {"FINE", "SWORD"},   {"BRIGHT", "SWORD"},
             {"CROWN", ""}}};
}

// Lays the names end to end and returns two addresses per item plus the end address, 53 in total.
// The stream and the module image both use this function, which is what keeps the pointers in
// got_texts aimed at the texts.
std::vector<uint32_t> vorn_item_name_addresses(const std::array<VornItemName, 26>& names) {
    std::vector<uint32_t> addresses;
    uint32_t at = vorn_item_names_address;
    for (const VornItemName& n : names)
        for (const std::string* line : {&n.first, &n.second}) {
            addresses.push_back(at);
            // The extra 1 is the closing zero. SMALL takes 6 bytes, so LAMP starts 6 bytes in and
            // item 1 starts at 11.
            at += uint32_t(line->size()) + 1;
        }
    addresses.push_back(at);
    return addresses;
}
std::array<int16_t, 2> vorn_default_music_signal_table() {
    // 305 the end of a piece, 306 a music sector arrived.
    return {6, 20};
}

// The stream stores the name in a 12-byte field that keeps its last byte zero, so 11 characters
// are the most that survive.
std::string vorn_default_music_file_name() { return "music.rtr"; }

// Sixteen sound numbers map onto effects 0 to 5, the six for which vorn_default_effect_lengths has
// a length. A new effect number needs an entry there too.
std::array<uint8_t, 16> vorn_default_sound_to_effect() {
    return {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 5, 4, 3, 2};
}

std::array<uint8_t, 6> vorn_default_effect_lengths() { return {2, 1, 3, 2, 4, 1}; }

// Four images, then 999 as the end mark. The second 999 fills the sixth word, so the whole 12
// bytes of burst_frames are written.
std::array<uint16_t, 6> vorn_default_burst_frames() { return {18, 19, 20, 21, 999, 999}; }

std::vector<uint8_t> vorn_default_projectile_frame_lists() {
    // Eight 4-byte lists, then twenty-four 2-byte lists; list n shows image
    // n mod 24, an image of the first set, the one whose images have
    // collision records (the lists 24 to 31 of the hero's shots and the bomb
    // show images 0 to 7).
    std::vector<uint8_t> lists;
    // The first eight lists take 4 bytes each, so they fill bytes 0 to 31. List n holds its own
    // number followed by 255s.
    for (uint8_t n = 0; n < 8; n++) lists.insert(lists.end(), {n, 255, 255, 255});
    // List n starts at byte 32 + 2 * (n - 8) from here on. List 24 is at byte 64 and holds 0,
    // since 24 % 24 is 0, and list 31 holds 7. In total 32 + 48 = 80 bytes, the size of
    // projectile_frame_lists.
    for (uint8_t n = 8; n < 32; n++) lists.insert(lists.end(), {uint8_t(n % 24), 255});
    return lists;
}

// Returns 12 words, the 48 bytes of a pre or post FCT area. Plane 0 is A; for another number the
// list stays at its fill value, because the settings of both planes are made in A's list.
std::vector<uint32_t> vorn_default_fct_words(int plane) {
    // Plane A's FCT sets both planes to CLUT7 coding, plane A transparent on
    // its key colour (true black, the colour the playfield's empty sprite
    // pages show) and plane B on its own (video black), without mixing,
    // plane A in front and a black backdrop.
    std::vector<uint32_t> words(12, 0x10000000u);
    if (plane == 0) {
        words[0] = 0xC0000303u;
        words[1] = 0xC1800101u;
        words[2] = 0xC6101010u;
        words[3] = 0xC9000000u;
        words[4] = 0xD8000000u;
        words[5] = 0xC2000000u;
        // Word 6 is skipped, so it keeps the fill value, as do words 8 to 11.
        words[7] = 0xC4000000u;
    }
    return words;
}

std::vector<uint16_t> vorn_default_sprite_cycle_words() {
    // Two ranges: entries 1 to 4 every third call, entries 6 to 8 every second.
    return {1, 6, 0, 0, 3, 2, 0, 0, 3, 2, 0, 0, 4, 3, 0, 0};
}

std::vector<uint16_t> vorn_default_cursor_pattern() {
    // A triangle: line i has 16 - i pixels from the left.
    std::vector<uint16_t> pattern;
    for (int i = 0; i < 16; i++) pattern.push_back(uint16_t(0xFFFFu << i));
    return pattern;
}

std::vector<std::vector<uint16_t>> vorn_default_hero_macros() {
    // From A5-6554 up: the macros of ids 16, 15, 14, 13, 12, 11, 10, 9, 8,
    // 7, 6, 4 (and 5), 2 (walking) and 0, each filling its room.
    return {{7, 999},         {6, 999},          {5, 4, 999},        {3, 1, 999},    {1, 0, 999},
            {22, 23, 999},    {19, 20, 21, 999}, {15, 16, 17, 18, 999}, {14, 999},   {11, 12, 13, 999},
            {8, 9, 10, 999},  {6, 7, 999},       {2, 3, 4, 5, 999},  {0, 999}};
}

namespace {

// Handlers of the menu's tables and the bases the offsets count from.
constexpr uint32_t menu_page_base = 0x1075B0;
// One handler per menu page, in page order. As offsets from 0x1075B0 the first is 16, directly
// behind the seven-entry table at 0x1075B2.
constexpr uint32_t menu_page_handlers[7] = {0x1075C0, 0x107670, 0x1076C4, 0x107752, 0x10778E, 0x1077F2, 0x107826};
// A page's base lies two bytes below its option table: the table of page 0 is at 0x1075DA and its
// base is 0x1075D8. An offset is only right with the base of its own page.
constexpr uint32_t menu_option_bases[7] = {0x1075D8, 0x107686, 0x1076DA, 0x10776A, 0x1077A6, 0x107806, 0x10783A};
// The lists have one handler per option and must keep the lengths of the option texts: 6, 4, 4, 2,
// 3, 2 and 2. On pages 1 and 2 the three slots share a handler and the fourth option has its own.
const std::vector<uint32_t> menu_option_handlers[7] = {
    {0x1075E6, 0x1075FC, 0x10760A, 0x107618, 0x107626, 0x107660},
    {0x107690, 0x107690, 0x107690, 0x107696},
    {0x1076E4, 0x1076E4, 0x1076E4, 0x1076EA},
    {0x107770, 0x107780},
    {0x1077AE, 0x1077C2, 0x1077E4},
    {0x10780C, 0x10781A},
    {0x107840, 0x107868}};
constexpr uint32_t menu_direction_base = 0x10862A;
constexpr uint32_t menu_previous = 0x10863E, menu_next = 0x108668, menu_no_move = 0x108696;
constexpr uint32_t menu_left_base = 0x107E82, menu_right_base = 0x107F04;
constexpr uint32_t menu_left_6 = 0x107E90, menu_left_8 = 0x107EA6, menu_left_9 = 0x107EBC;
constexpr uint32_t menu_right_10 = 0x107F12, menu_right_12 = 0x107F2C, menu_right_13 = 0x107F46;

// The subtraction is done on signed values and the result must fit 16 bits, so a handler has to
// lie within 32,767 bytes after its base.
int16_t menu_offset(uint32_t handler, uint32_t base) { return int16_t(int32_t(handler) - int32_t(base)); }

// The texts in layout order.
std::vector<const std::string*> menu_texts(const VornMenu& menu) {
    // This order fixes the indexes used elsewhere: 0 title, 1 warning title, 2 start text, 3 to 9
    // page titles, options from 10. vorn_menu_text_addresses and write_menu walk the same list,
    // and vorn_initial_data picks addresses by these numbers, so a new text has to be fitted in at
    // all three. The pointers refer into the menu, which must outlive the list.
    std::vector<const std::string*> texts = {&menu.title, &menu.warning_title, &menu.start_text};
    for (const std::string& t : menu.page_titles) texts.push_back(&t);
    for (const std::vector<std::string>& page : menu.options)
        for (const std::string& t : page) texts.push_back(&t);
    return texts;
}

}  // namespace

// Gives a menu whose tables, counts and texts agree with each other, so that it passes
// vorn_menu_error when the widest glyph and the text room allow it. The dispatch tables come from
// the handler addresses above; the texts are plain strings that get their addresses later.
VornMenu vorn_default_menu() {
    VornMenu m;
    for (size_t p = 0; p < 7; p++) {
        m.page_table[p] = menu_offset(menu_page_handlers[p], menu_page_base);
        // Each page's table is filled by appending, so its length follows the handler list of that
        // page.
        for (uint32_t h : menu_option_handlers[p]) m.option_tables[p].push_back(menu_offset(h, menu_option_bases[p]));
    }
    // Up, up-right and up-left move to the previous option; down, down-right
    // and down-left to the next; none, right and left do not move.
    const uint32_t directions[9] = {menu_no_move, menu_previous, menu_no_move, menu_next, menu_next,
                                    menu_next,    menu_no_move,  menu_previous, menu_previous};
    // Up is code 8 and down is 4, with the diagonals beside them acting alike: 7, 8 and 1 give 20
    // (previous), 3 to 5 give 62 (next), and 0, 2 and 6 give 108. The first handler lies directly
    // behind the 18-byte table at 0x10862C.
    for (size_t d = 0; d < 9; d++) m.direction_table[d] = menu_offset(directions[d], menu_direction_base);
    const uint32_t left[6] = {menu_left_6, menu_left_8, menu_left_9, menu_left_6, menu_left_8, menu_left_9};
    const uint32_t right[6] = {menu_right_10, menu_right_12, menu_right_13, menu_right_13, menu_right_12, menu_right_10};
    // Six variants are made from three pieces a side. The left side repeats its order, giving 14,
    // 36, 58 twice, while the right side runs back: 14, 40, 66, 66, 40, 14.
    for (size_t i = 0; i < 6; i++) {
        m.left_variants[i] = menu_offset(left[i], menu_left_base);
        m.right_variants[i] = menu_offset(right[i], menu_right_base);
    }
    // Must equal the number of texts in each page of options below; vorn_menu_error compares the
    // two.
    m.option_counts = {6, 4, 4, 2, 3, 2, 2};
    m.title = "GLOAMHOLD";
    m.warning_title = "NO ROOM TO SAVE";
    m.start_text = "START GAME";
    m.page_titles = {"MENU", "RESTORE", "SAVE", "NEW GAME", "QUIT", "QUIT", "NVR FULL"};
    m.options = {std::vector<std::string>{"CONTINUE", "RESTORE GAME", "SAVE GAME", "NEW GAME", "QUIT", "HELP"},
                 {"SLOT 1", "SLOT 2", "SLOT 3", "BACK"},
                 {"SLOT 1", "SLOT 2", "SLOT 3", "BACK"},
                 {"START NEW GAME", "BACK"},
                 {"SAVE FIRST", "QUIT", "BACK"},
                 {"QUIT", "BACK"},
                 {"CONTINUE", "QUIT"}};
    return m;
}

// Places the texts one after another in the order of menu_texts, each with its closing zero.
// GLOAMHOLD has 9 characters, so the warning title starts 10 bytes in, and its 15 characters put
// the start text at 26. Changing the length of one text moves those that follow it.
std::vector<uint32_t> vorn_menu_text_addresses(const VornMenu& menu) {
    std::vector<uint32_t> addresses;
    uint32_t at = vorn_menu_texts_address;
    for (const std::string* t : menu_texts(menu)) {
        addresses.push_back(at);
        at += uint32_t(t->size()) + 1;
    }
    // This extra entry is what vorn_menu_error measures against the room's end. Code that walks
    // the texts must not take it for one of them; the default menu has 33 texts and so 34
    // addresses.
    addresses.push_back(at);   // the end of the texts
    return addresses;
}

// Checks the option counts first, then the texts, then the total room, and reports the first
// problem found. The glyph width comes from the caller because it depends on the font.
std::string vorn_menu_error(const VornMenu& menu, uint32_t widest_glyph) {
    for (size_t p = 0; p < 7; p++) {
        // The pointer table mmenu_option_texts has 7 rows of 6 pointers, 168 bytes. A seventh
        // option would run into the row of the next page.
        if (menu.options[p].size() > 6) return "menu page " + std::to_string(p) + " has more than 6 options";
        if (menu.option_counts[p] != menu.options[p].size())
            return "menu page " + std::to_string(p) + "'s option count differs from its options";
    }
    for (const std::string* t : menu_texts(menu)) {
        // The casts make the test independent of whether char is signed; a byte of 0x80 or more
        // counts as 128 or above and is refused.
        for (char c : *t)
            if (uint8_t(c) < 32 || uint8_t(c) > 127) return "menu text \"" + *t + "\" has a character outside 32 to 127";
        // A cautious bound that takes each character as wide as the widest glyph. With a glyph of
        // 16 pixels, 24 characters come to 384 and pass, while 25 are refused even if their real
        // width is smaller. The 64-bit product cannot wrap for lengths found here.
        if (uint64_t(t->size()) * widest_glyph > vorn_menu_text_width_limit)
            return "menu text \"" + *t + "\" may be wider than 384 pixels";
    }
    // The end address may equal the limit, which means the last closing zero fills the last byte
    // of the room.
    if (vorn_menu_text_addresses(menu).back() > vorn_menu_texts_end) return "the menu's texts overrun their room";
    return "";
}

// Walking left, then right. Each macro has four images and the end mark 999, 10 bytes, so together
// they fill walker_left_macro and the walker_right_macro that follows it.
std::vector<std::vector<uint16_t>> vorn_default_walker_macros() {
    return {{9, 10, 11, 12, 999}, {13, 14, 15, 16, 999}};
}

namespace {

// The overworld's records of the default stream.
template <typename Literal, typename OffsetOf>
void vorn_overworld_stream(const Literal& literal, const OffsetOf& offset_of) {
    // Appends the low bytes of v, high byte first: 420 in two bytes becomes 01 A4. The literal and
    // offset_of arguments are the caller's own helpers, so the records written here enter the same
    // stream and the same record count.
    auto be = [](std::vector<uint8_t>& b, uint32_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; i--) b.push_back(uint8_t(v >> (8 * i)));
    };
    // Nine 16-bit fields per hotspot make 18 bytes, and sixteen hotspots the 288 bytes of the
    // global. The order of the list below is the layout in memory.
    std::vector<uint8_t> spots;
    for (const VornHotspot& h : vorn_default_hotspots())
        for (uint16_t w : {h.label_x, h.label_y, h.label_width, h.label_height, h.left, h.top, h.width, h.height, h.area})
            be(spots, w, 2);
    literal(offset_of("hotspots"), spots);
    // Written as 32-bit numbers of label images, not as addresses.
    std::vector<uint8_t> labels;
    for (uint32_t n : vorn_default_hotspot_labels()) be(labels, n, 4);
    literal(offset_of("hotspot_labels"), labels);
    const std::array<uint8_t, 16> flags = vorn_default_initial_area_flags();
    literal(offset_of("initial_area_flags"), std::vector<uint8_t>(flags.begin(), flags.end()));
    // first at -9476, period at -9464, count at -9452: one run of 36 bytes.
    const std::array<std::array<uint16_t, 6>, 3> cycles = vorn_default_world_cycles();
    std::vector<uint8_t> ranges;
    // The rows of the default are first, count and period, but the globals lie as first, period
    // and count, so row 2 goes out before row 1. For the range of colours 1 to 4 the three tables
    // begin with 1, 3 and 4.
    for (int table : {0, 2, 1})
        for (uint16_t w : cycles[size_t(table)]) be(ranges, w, 2);
    literal(offset_of("world_cycle_first"), ranges);
    // saved_scroll_y at -5554 up to saved_cursor_x at -5542.
    std::vector<uint8_t> start;
    // One record covers four globals at rising addresses: scroll y at -5554, scroll x at -5550,
    // cursor y at -5546, cursor x at -5542. The cast keeps the bit pattern of a negative start
    // value.
    for (int32_t v : {vorn_default_map_start.scroll_y, vorn_default_map_start.scroll_x, vorn_default_map_start.cursor_y,
                      vorn_default_map_start.cursor_x})
        be(start, uint32_t(v), 4);
    literal(offset_of("saved_scroll_y"), start);
    std::vector<uint8_t> voices = vorn_default_help_voice_list();
    // Brings the list to the size of help_voice_list; entries past 26 would be cut, which keeps
    // the record from running into the next global.
    voices.resize(26, 0);
    literal(offset_of("help_voice_list"), voices);
}

}  // namespace

// The stream for an unchanged VornStart. Use vorn_initial_data directly to pass other starting
// quantities or tools.
std::vector<uint8_t> vorn_default_initial_data(const std::vector<uint8_t>& rope_segment) {
    return vorn_initial_data(rope_segment, VornStart{});
}

// Differs from the default start in two points: the quantity of item 22, the sword, is 1, and one
// tool is placed with image 8 in playfield 5 at 40, 33. Everything else follows VornStart's
// defaults.
VornStart vorn_game_start() {
    VornStart start;
    start.initial_quantities[22] = 1;
    start.perm_tools[vorn_game_area_tool] = {8, 5, 40, 33};
    return start;
}

// Packs the starting values of the global area into one stream. Neighbouring globals are often
// written as one record under the name of the first, so the length of a value matters: a longer
// one would shift or overwrite what lies behind it. The manifest's offsets show which globals
// adjoin.
std::vector<uint8_t> vorn_initial_data(const std::vector<uint8_t>& rope_segment, const VornStart& start) {
    // The size of the global area below A5. It turns an A5 offset into a place from the area's
    // start: death_text at -14186 becomes 22. The same value goes into the stream's header, so the
    // two cannot drift apart.
    const uint32_t below = 14208;
    auto offset_of = [&](const char* name) { return uint32_t(int64_t(below) + vorn_manifest_row(name)->where); };
    // The offset still relative to A5, for use as the value of a relocated record; offset_of is
    // for its destination.
    auto a5_offset_of = [&](const char* name) { return int32_t(vorn_manifest_row(name)->where); };
    auto be32 = [](uint32_t v) {
        return std::vector<uint8_t>{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    };
    // One class byte per character code from 0 to 127. Digits get bit 0x08 and small letters 0x04;
    // the rest, capitals included, stay 0.
    std::vector<uint8_t> classes(128, 0);
    for (int c = '0'; c <= '9'; c++) classes[size_t(c)] |= 0x08;
    for (int c = 'a'; c <= 'z'; c++) classes[size_t(c)] |= 0x04;

    std::vector<uint8_t> stream;
    uint16_t records = 0;   // the header's count
    // Records must be added through this helper or the next one. A record put straight into the
    // stream would be missing from the count in the header.
    auto literal = [&](uint32_t offset, const std::vector<uint8_t>& bytes) {
        vorn_stream_literal(stream, offset, bytes);
        records++;
    };
    auto relocated = [&](uint32_t offset, int32_t a5_offset) {
        vorn_stream_relocated(stream, offset, a5_offset);
        records++;
    };
    literal(offset_of("exec_path_variable"), {'P', 'A', 'T', 'H', 0});
    literal(offset_of("char_class"), classes);
    // Entry 31 of 32 entries of 8 bytes from A5-616: -616 + 248 = -368.
    const int32_t heap_areas_last = -616 + 8 * 31;   // the top one of the 32 area entries
    // The arena begins directly behind the 8 bytes of heap_base itself, at -1648 + 8 = -1640.
    const int32_t heap_arena = a5_offset_of("heap_base") + 8;
    relocated(offset_of("heap_release_cursor"), heap_areas_last);
    literal(offset_of("heap_release_min"), be32(512));
    // Writes the first 4 of heap_base's 8 bytes, the next pointer. It is relocated because it
    // points into the global area, whose address depends on A5.
    relocated(offset_of("heap_base"), heap_arena);
    // An absolute address in the module image, so it goes out as a plain literal and not as an
    // A5-relative value. It is right only while the module sits at its fixed guest address.
    literal(offset_of("csd_path_name"), be32(uint32_t(vorn_manifest_row("csd_path_text")->where)));
    // The display's module data (synthetic values).
    auto words = [&](const std::vector<uint32_t>& list) {
        std::vector<uint8_t> bytes;
        for (uint32_t w : list) {
            std::vector<uint8_t> b = be32(w);
            bytes.insert(bytes.end(), b.begin(), b.end());
        }
        return bytes;
    };
    // The B words lie below the A words, at -11874 and -11826, which is why plane 1 comes first;
    // the post areas have the same order.
    literal(offset_of("pre_fct_B_words"), words(vorn_default_fct_words(1)));
    literal(offset_of("pre_fct_A_words"), words(vorn_default_fct_words(0)));
    std::vector<uint8_t> cursor;
    for (uint16_t w : vorn_default_cursor_pattern()) {
        cursor.push_back(uint8_t(w >> 8));
        cursor.push_back(uint8_t(w));
    }
    literal(offset_of("cursor_pattern"), cursor);
    literal(offset_of("post_fct_B_words"), words(vorn_default_fct_words(1)));
    literal(offset_of("post_fct_A_words"), words(vorn_default_fct_words(0)));
    // The tall display's text, the normal one's and the device of I$SetStt 0x39.
    literal(offset_of("display_pattern_a"), {'6', '2', '5', 0, '5', '2', '5', 0, '/', 'c', 'd', 0});
    // Eight words, 32 bytes, of the same fill value that vorn_default_fct_words starts from.
    literal(offset_of("fct_tail_words"), words(std::vector<uint32_t>(8, 0x10000000u)));
    // The sprite colour ranges (first entries, periods, countdowns and counts,
    // four words each) and the generator's state before it is seeded.
    std::vector<uint8_t> ranges;
    // One record covers four globals of 8 bytes each, from sprite_cycle_first up. The countdowns
    // start equal to the periods, 3 and 2, so the two ranges begin with a full wait.
    for (uint16_t w : vorn_default_sprite_cycle_words()) {
        ranges.push_back(uint8_t(w >> 8));
        ranges.push_back(uint8_t(w));
    }
    literal(offset_of("sprite_cycle_first"), ranges);
    literal(offset_of("random_seed"), be32(vorn_default_random_seed));
    literal(offset_of("pending_animation"), be32(0xFFFFFFFFu));   // no event animation
    // The help script, its idle script after a press, the demo record and the
    // death screen's text, each filling its area.
    auto filled = [](std::vector<uint8_t> bytes, size_t size) {
        // Pads with zeros or cuts, so the record has exactly the size of its area and cannot reach
        // the next global.
        bytes.resize(size, 0);
        return bytes;
    };
    literal(offset_of("help_script"), filled(vorn_default_help_script(), 250));
    std::array<uint8_t, 2> idle = vorn_default_help_script_idle();
    literal(offset_of("help_script_idle"), {idle[0], idle[1]});
    literal(offset_of("demo_record"), filled(vorn_default_demo_record(), 54));
    std::string text = vorn_default_death_text();
    literal(offset_of("death_text"), filled(std::vector<uint8_t>(text.begin(), text.end()), 10));
    // The game's tables and the real-time files' names.
    std::vector<uint8_t> dark(16, 0);
    std::vector<uint8_t> dark_rooms = vorn_default_dark_rooms();
    // The copy does not check the length, so the list of dark rooms must have at most 16 entries.
    // The default has two, and 14 zeros follow.
    std::copy(dark_rooms.begin(), dark_rooms.end(), dark.begin());
    literal(offset_of("dark_room_table"), dark);
    std::vector<uint8_t> places;   // the entry table's 15 records, then the exit records
    // Writes exactly count records of 10 bytes and uses an empty VornPlace where the list is
    // shorter. The fixed 15 entries take 150 bytes, which is what puts the first exit at -13256 +
    // 150 = -13106, the start of pf_exit_table.
    auto put_records = [&](const std::vector<VornPlace>& list, size_t count) {
        for (size_t i = 0; i < count; i++) {
            VornPlace p = i < list.size() ? list[i] : VornPlace{};
            for (int16_t w : {p.pf, p.hero_x, p.hero_y, p.view_x, p.view_y}) {
                // Signed values keep their two's complement form: a hero_x of -3 is written as FF
                // FD.
                places.push_back(uint8_t(uint16_t(w) >> 8));
                places.push_back(uint8_t(w));
            }
        }
    };
    put_records(vorn_default_entries(), 15);
    // The exits need no padding because nothing follows them in this record. Ten of them take 100
    // of the table's 1,160 bytes.
    put_records(vorn_default_exits(), vorn_default_exits().size());
    literal(offset_of("pf_entry_table"), places);
    std::vector<uint8_t> bases;
    // One signed byte per playfield. Only the playfields listed get a value, six of the 72 bytes.
    for (int8_t b : vorn_default_exit_bases()) bases.push_back(uint8_t(b));
    literal(offset_of("pf_exit_base"), bases);
    // The levels' heights, then their widths, in screens (the two tables lie
    // one after the other).
    std::vector<uint8_t> sizes(144, 1);
    // The height of playfield p is byte p and its width byte 72 + p. Playfield 5, three screens
    // wide, sets byte 77 to 3 and leaves its height at 1. The playfield number must therefore stay
    // below 72.
    for (const VornLevelSize& l : vorn_default_level_sizes()) {
        sizes[size_t(l.pf)] = uint8_t(l.height);
        sizes[72 + size_t(l.pf)] = uint8_t(l.width);
    }
    literal(offset_of("pf_height_table"), sizes);
    // Joins texts into fields of fixed size so that one record can fill several adjoining globals.
    // Each size must be the distance to the next global, because a wrong one shifts the fields
    // behind it.
    auto names = [](std::initializer_list<std::pair<const char*, size_t>> fields) {
        std::vector<uint8_t> bytes;
        for (auto [text, size] : fields) {
            std::vector<uint8_t> field(size, 0);
            // Stops one byte early so that the field ends in a zero even when the text is too
            // long. RUBIES in 8 bytes is six letters and two zeros; a text of ten characters in a
            // field of 10 would lose its last.
            for (size_t i = 0; text[i] && i + 1 < size; i++) field[i] = uint8_t(text[i]);
            bytes.insert(bytes.end(), field.begin(), field.end());
        }
        return bytes;
    };
    literal(offset_of("data_file_name"),
                        names({{vorn_data_file_name, 10}, {vorn_picture_file_name, 10}}));
    literal(offset_of("reopen_name_0"),
                        names({{vorn_reopen_names[0], 10}, {vorn_reopen_names[1], 12}, {vorn_reopen_names[2], 12}}));
    // The save files' names (the device, the extra, owner and file names)
    // and the name packing's any-owner name and code table.
    literal(offset_of("nvr_device_name"), names({{vorn_nvr_device_name, 6},
                                                 {vorn_nvr_extra_name, 6},
                                                 {vorn_nvr_owner_name, 16},
                                                 {vorn_nvr_file_name, 16}}));
    // The any-owner name takes 4 bytes at -66, which puts the 14-byte code table at -62, where
    // nvr_name_table lies.
    std::vector<uint8_t> packing = names({{vorn_nvr_any_name, 4}});
    packing.insert(packing.end(), vorn_nvr_name_table, vorn_nvr_name_table + 14);
    literal(offset_of("nvr_any_name"), packing);
    // The audio's module data: channel k's mask 1 << k, the music file's
    // name, the effects of the sound numbers, the effects' lengths and the
    // offsets of their blocks.
    std::vector<uint8_t> masks;
    // Sixteen masks of 16 bits, from 00 01 for channel 0 to 80 00 for channel 15, 32 bytes in all.
    for (uint32_t k = 0; k < 16; k++) {
        masks.push_back(uint8_t((1u << k) >> 8));
        masks.push_back(uint8_t(1u << k));
    }
    literal(offset_of("bit_masks"), masks);
    // The temporary string behind c_str lives until the end of this statement, and names has
    // copied the characters by then.
    literal(offset_of("music_file_name"), names({{vorn_default_music_file_name().c_str(), 12}}));
    std::array<uint8_t, 16> effects = vorn_default_sound_to_effect();
    literal(offset_of("sound_to_effect"), std::vector<uint8_t>(effects.begin(), effects.end()));
    std::array<uint8_t, 6> lengths = vorn_default_effect_lengths();
    literal(offset_of("effect_lengths"), std::vector<uint8_t>(lengths.begin(), lengths.end()));
    std::vector<uint32_t> offsets;
    // Seven offsets, 2,304 bytes apart, from 0 to 13,824. They are relative to the start of the
    // effects and not addresses.
    for (uint32_t i = 0; i < 7; i++) offsets.push_back(2304 * i);
    literal(offset_of("effect_block_offsets"), words(offsets));
    // The projectiles' module data: every weapon family hurts every key, the
    // built-in frame lists, and the column masks of the hotspot test.
    literal(offset_of("vulnerability_bits"), std::vector<uint8_t>(90, vorn_default_vulnerability));
    literal(offset_of("projectile_frame_lists"), vorn_default_projectile_frame_lists());
    std::vector<uint8_t> column_masks;
    for (uint32_t e = 0; e < 16; e++) {
        // Right masks for shifts 0 to 15: FFFF, FFFE and so on to 8000. They go first because
        // cmap_right_masks lies 32 bytes below cmap_left_masks.
        const uint16_t mask = uint16_t(0xFFFFu << e);
        column_masks.push_back(uint8_t(mask >> 8));
        column_masks.push_back(uint8_t(mask));
    }
    for (uint32_t s = 0; s < 16; s++) {
        // Left masks have the lowest s + 1 bits set, from 0001 to FFFF. Shifting 2 instead of 1
        // lets the last step come out right: (2 << 15) - 1 is 65,535.
        const uint16_t mask = uint16_t((2u << s) - 1);
        column_masks.push_back(uint8_t(mask >> 8));
        column_masks.push_back(uint8_t(mask));
    }
    literal(offset_of("cmap_right_masks"), column_masks);
    std::vector<uint8_t> burst;
    for (uint16_t image : vorn_default_burst_frames()) {
        burst.push_back(uint8_t(image >> 8));
        burst.push_back(uint8_t(image));
    }
    literal(offset_of("burst_frames"), burst);

    // The hero's action macros, A5-6554 up to A5-6464, each in its room, and
    // the walking parity.
    std::vector<uint8_t> macros;
    // The macros carry no lengths or addresses, so their places come from their lengths alone. The
    // fourteen add up to 90 bytes, from -6554 to -6464; lengthening one moves the later ones off
    // the addresses in the manifest.
    for (const std::vector<uint16_t>& macro : vorn_default_hero_macros())
        for (uint16_t w : macro) {
            macros.push_back(uint8_t(w >> 8));
            macros.push_back(uint8_t(w));
        }
    literal(offset_of("hero_macro_16"), macros);
    literal(offset_of("walk_step_parity"), be32(vorn_default_walk_step_parity));
    literal(offset_of("motion_parity"), be32(vorn_default_motion_parity));
    std::vector<uint8_t> box;
    for (int16_t v : vorn_default_riding_box) {
        box.push_back(uint8_t(uint16_t(v) >> 8));
        box.push_back(uint8_t(v));
    }
    literal(offset_of("riding_box"), box);
    std::vector<uint8_t> rise;
    for (int32_t units : vorn_default_jump_rise_steps)
        for (uint8_t b : be32(uint32_t(units))) rise.push_back(b);
    literal(offset_of("jump_rise_steps"), rise);
    // The walkers' two action macros, each in its room.
    std::vector<uint8_t> walks;
    // Both macros go out as one 20-byte record from -6684. The first must stay at five words for
    // the second to start at -6674.
    for (const std::vector<uint16_t>& macro : vorn_default_walker_macros())
        for (uint16_t w : macro) {
            walks.push_back(uint8_t(w >> 8));
            walks.push_back(uint8_t(w));
        }
    literal(offset_of("walker_left_macro"), walks);
    std::vector<uint8_t> quantities;
    for (uint16_t q : vorn_default_item_quantities()) {
        quantities.push_back(uint8_t(q >> 8));
        quantities.push_back(uint8_t(q));
    }
    literal(offset_of("item_quantity"), quantities);
    // The hearts, the lantern and the fixed sign texts.
    std::vector<uint32_t> columns;
    for (int32_t c : vorn_default_heart_columns()) columns.push_back(uint32_t(c));
    literal(offset_of("heart_columns"), words(columns));
    literal(offset_of("heart_row"), be32(uint32_t(vorn_default_heart_row)));
    literal(offset_of("lantern_peak"), be32(uint32_t(vorn_default_lantern_peak)));
    literal(offset_of("locked_text"), names({{"LOCKED", 8}}));
    literal(offset_of("rubies_text1"), names({{"NOT ENOUGH", 12}}));
    literal(offset_of("rubies_text2"), names({{"RUBIES", 8}}));
    literal(offset_of("clean_disc_text1"), names({{"PLEASE CLEAN", 14}}));
    literal(offset_of("clean_disc_text2"), names({{"THE DISC", 10}}));
    // The intro's launch: its module and parameter module names, the
    // release text, the two preloaded module files and the argument vector
    // (the intro's name, then the parameter module's).
    literal(offset_of("bumper_module_name"), names({{vorn_bumper_module_name, 12},
                                                    {vorn_bumper_params_name, 14},
                                                    {vorn_bumper_release_text, 14},
                                                    {vorn_preload_module_names[0], 10},
                                                    {vorn_preload_module_names[1], 10}}));
    // The argument vector holds addresses, so its two entries are relocated records that point at
    // the name fields just written. Only the first 8 of its 20 bytes get a value here.
    relocated(offset_of("bumper_argv"), a5_offset_of("bumper_module_name"));
    relocated(offset_of("bumper_argv") + 4, a5_offset_of("bumper_params_module_name"));
    // The backgrounds' places in plane_B_buf2, in 2,048-byte units.
    std::vector<uint32_t> menu_places(vorn_menu_background_offsets.begin(), vorn_menu_background_offsets.end());
    std::vector<uint32_t> ending_places(vorn_ending_background_offsets.begin(), vorn_ending_background_offsets.end());
    std::vector<uint8_t> backgrounds = words(ending_places);
    std::vector<uint8_t> menu_bytes = words(menu_places);
    // The ending's 12 bytes come first because they lie at -5736, directly below the menu's table
    // at -5724. One record fills both.
    backgrounds.insert(backgrounds.end(), menu_bytes.begin(), menu_bytes.end());
    literal(offset_of("ending_background_offsets"), backgrounds);
    vorn_overworld_stream(literal, offset_of);
    // The quantities and the tools are the two parts of the stream that come from the caller's
    // start and not from the fixed defaults.
    literal(offset_of("initial_quantities"),
            std::vector<uint8_t>(start.initial_quantities.begin(), start.initial_quantities.end()));
    std::vector<uint8_t> tools;
    // Six bytes per tool: image, playfield, then x and y in 16 bits. The 54 default tools make the
    // 324 bytes of perm_tools.
    for (const VornPermTool& t : start.perm_tools)
        for (uint8_t b : {t.image, t.playfield, uint8_t(uint16_t(t.x) >> 8), uint8_t(t.x), uint8_t(uint16_t(t.y) >> 8),
                          uint8_t(t.y)})
            tools.push_back(b);
    literal(offset_of("perm_tools"), tools);
    std::array<uint8_t, 32> flags = vorn_default_experiences();
    literal(offset_of("experiences"), std::vector<uint8_t>(flags.begin(), flags.end()));
    // The two switches only game code clears: doors lock, hits can kill.
    literal(offset_of("all_unlocked"), be32(0));
    literal(offset_of("undying_flag"), {0});
    // The rope's segment code in the global area, and its address.
    if (!rope_segment.empty() && rope_segment.size() <= vorn_rope_segment_room) {
        // The code goes to its own A5 offset, which may lie outside the named globals, so the sum
        // is made in 64 bits before the cast. When the segment is missing or too large, neither
        // record is written, so the routine pointer is set only together with the code it points
        // to.
        literal(uint32_t(int64_t(below) + vorn_rope_segment_offset), rope_segment);
        relocated(offset_of("rope_draw_routine"), vorn_rope_segment_offset);
    }

    // The main menu's option counts and text pointers.
    const VornMenu menu = vorn_default_menu();
    literal(offset_of("mmenu_option_counts"), std::vector<uint8_t>(menu.option_counts.begin(), menu.option_counts.end()));
    // The pointers are worked out from the default menu, and further down from the default item
    // names. The plan that takes this stream must carry texts of the same order and lengths, or
    // the pointers will land inside other texts.
    const std::vector<uint32_t> texts = vorn_menu_text_addresses(menu);
    literal(offset_of("mmenu_normal_title"), be32(texts[0]));
    literal(offset_of("mmenu_warning_title"), be32(texts[1]));
    literal(offset_of("mmenu_start_text"), be32(texts[2]));
    // Entries 3 to 9 of the address list, one for each of the seven pages.
    std::vector<uint32_t> titles(texts.begin() + 3, texts.begin() + 10);
    literal(offset_of("mmenu_page_titles"), words(titles));
    // Seven rows of six pointers. Places past a page's last option stay 0, and the option counts
    // tell how many of a row are in use.
    std::vector<uint32_t> options(42, 0);
    // Runs through the addresses without a break while the rows keep their stride of 6. The first
    // option of page 3 is address 10 + 6 + 4 + 4 = 24 and goes to place 18.
    size_t next = 10;
    for (size_t p = 0; p < 7; p++)
        for (size_t k = 0; k < menu.options[p].size(); k++) options[6 * p + k] = texts[next++];
    literal(offset_of("mmenu_option_texts"), words(options));
    // The items' names: two text addresses per item.
    std::vector<uint32_t> name_addresses = vorn_item_name_addresses(vorn_default_item_names());
    // Drops the end address, leaving 52 pointers, the 208 bytes of got_texts. Keeping it would
    // write 4 bytes past that table.
    name_addresses.pop_back();
    literal(offset_of("got_texts"), words(name_addresses));

    std::vector<uint8_t> header;
    // Made last because the count is final only now. A base of 0 makes the records' offsets count
    // from the start of the global area.
    vorn_stream_header(header, below, 0, records);
    header.insert(header.end(), stream.begin(), stream.end());
    return header;
}

// The fields are playfield, hero x and y, view x and y. The twelve records are looked up by
// position, so the empty ones at 8 to 10 must stay to keep entry 11 in its place;
// vorn_initial_data adds empty ones up to 15.
std::vector<VornPlace> vorn_default_entries() {
    // Entry 4: the level three screens wide, its view 40 cells in; entry 5
    // the same view, the hero 20 cells into it; entry 6 the shop (playfield
    // 4) at the top of its view, the hero left of the bombs ware; entry 7
    // the dark playfield 8 with the hero at the same place; entry 11 the
    // same start as entry 5 in playfield 11, the playfield of the locked
    // door, its key and the tool of area 12. Entries 8 to 10 are empty.
    return {{2, 10, 30, 0, 0}, {1, -3, 25, 8, 2}, {1, 40, 12, 16, 0}, {2, 5, 5, 0, 0}, {5, 150, 40, 40, 0},
            {5, 60, 40, 40, 0}, {4, 12, 54, 0, 0}, {8, 12, 54, 0, 0}, {},                {},
            {},                 {11, 60, 40, 40, 0}};
}

// Exit k of playfield p is record base[p] + k, with the bases from vorn_default_exit_bases. Exit 1
// of playfield 5 is 8 + 1 = 9, the last record. Inserting a record means raising the bases of the
// playfields behind it.
std::vector<VornPlace> vorn_default_exits() {
    // Playfield 1's six exits from record 0, playfield 2's (and 3's and 4's)
    // from record 6, playfield 5's from record 8; exit 2 of playfield 1 leads
    // back into it, exit 1 of playfield 5 into the tall playfield 4, 70 cells
    // down.
    return {{2, 1, 1, 0, 0},   {2, 90, 1, 60, 0}, {1, 70, 33, 24, -4}, {3, 2, 2, 0, 0}, {3, 2, 50, 0, 30},
            {4, 10, 10, 0, 0}, {1, 3, 3, 0, 0},   {1, 6, 6, 0, 0},     {1, 4, 4, 0, 0}, {4, 20, 100, 0, 70}};
}

// Indexed by playfield. Playfields 2, 3 and 4 share base 6, so their exits are the same records.
std::vector<int8_t> vorn_default_exit_bases() { return {0, 0, 6, 6, 6, 8}; }

std::vector<VornLevelSize> vorn_default_level_sizes() {
    // Every other level is one screen.
    return {{2, 2, 1}, {4, 1, 3}, {5, 3, 1}, {11, 3, 1}};
}

std::vector<uint8_t> vorn_default_dark_rooms() { return {4, 9}; }

namespace {

// Grows the buffer with zeros when the place lies beyond its end and otherwise overwrites. Writing
// at b.size() therefore appends, which the relocation tables use, while a write into an area
// already filled replaces it without notice.
void put8(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    if (at >= b.size()) b.resize(at + 1, 0);
    b[at] = uint8_t(v);
}
// The second put8 cuts to the low byte, so a larger value loses its upper bits here; put32 relies
// on that for its low half.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put8(b, at, v >> 8);
    put8(b, at + 1, v);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v);
}

// Feeds one byte into a 24-bit CRC, highest bit first. The caller starts with 0xFFFFFF and
// complements the result.
uint32_t crc_byte(uint32_t crc, uint8_t byte) {
    crc ^= uint32_t(byte) << 16;
    for (int i = 0; i < 8; i++) {
        crc <<= 1;
        // Bit 24 holds the bit just shifted out. The polynomial does not clear it; it moves on
        // upwards and the mask at the end removes it. Eight shifts of a 24-bit value still fit in
        // 32 bits, so nothing else is lost.
        if (crc & 0x1000000) crc ^= 0x800063;
    }
    return crc & 0xFFFFFF;
}

// The menu's tables at their addresses and its texts, each zero-terminated.
void write_menu(std::vector<uint8_t>& m, const VornMenu& menu) {
    // Turns a guest address into an offset in the module and writes 16-bit entries from there. A
    // page's option table must not have more entries than its room, since the next bytes belong to
    // other parts of the image.
    auto table = [&](uint32_t address, const int16_t* entries, size_t count) {
        for (size_t i = 0; i < count; i++) put16(m, address - vorn_module_address + 2 * i, uint16_t(entries[i]));
    };
    table(vorn_menu_page_table_address, menu.page_table.data(), menu.page_table.size());
    for (size_t p = 0; p < 7; p++)
        table(vorn_menu_option_table_addresses[p], menu.option_tables[p].data(), menu.option_tables[p].size());
    table(vorn_menu_direction_table_address, menu.direction_table.data(), menu.direction_table.size());
    table(vorn_menu_left_variants_address, menu.left_variants.data(), menu.left_variants.size());
    table(vorn_menu_right_variants_address, menu.right_variants.data(), menu.right_variants.size());
    // Pairs with menu_texts below by position. Both follow the same order, and the end address at
    // the back of the list is not used here.
    const std::vector<uint32_t> at = vorn_menu_text_addresses(menu);
    size_t i = 0;
    for (const std::string* t : menu_texts(menu)) {
        uint32_t offset = at[i++] - vorn_module_address;
        for (size_t k = 0; k < t->size(); k++) put8(m, offset + k, uint8_t((*t)[k]));
        put8(m, offset + t->size(), 0);
    }
}

}  // namespace

// Assembles the module in file order and returns it complete. Fixed places in the code area are
// filled first, then data, relocations and name are appended, and only then are the header's sizes
// and offsets known. The parity needs the header fields before it, and the CRC needs the whole
// module.
std::vector<uint8_t> discbuild_vorn_module(const VornPlan& plan) {
    // The code area and header start as zeros, so whatever is not written below stays zero. What
    // follows must stay within this length, because the initialised data is appended at the end
    // and the header gives its place as idata_offset.
    std::vector<uint8_t> m(idata_offset, 0);

    // Fixed texts and the initial-data stream in the code area.
    uint32_t text_at = vorn_overflow_text_address - vorn_module_address;
    for (size_t i = 0; i < plan.overflow_text.size(); i++) put8(m, text_at + i, uint8_t(plan.overflow_text[i]));
    put8(m, text_at + plan.overflow_text.size(), 0);
    uint32_t stream_at = vorn_initial_data_address - vorn_module_address;
    // By the manifest there are 13,324 bytes from 0x11CAF4 to the path text at 0x11FF00. That text
    // is written later, so a stream reaching it would be overwritten there.
    for (size_t i = 0; i < plan.initial_data.size(); i++) put8(m, stream_at + i, plan.initial_data[i]);
    uint32_t table_at = vorn_signal_table_address - vorn_module_address;
    // The cast to an unsigned word keeps the bits of a negative offset. The loops for the other
    // tables work alike: the address less the module address, then 2 bytes per entry.
    for (size_t i = 0; i < plan.signal_table.size(); i++) put16(m, table_at + 2 * i, uint16_t(plan.signal_table[i]));
    uint32_t help_at = vorn_help_command_table_address - vorn_module_address;
    for (size_t i = 0; i < plan.help_command_table.size(); i++)
        put16(m, help_at + 2 * i, uint16_t(plan.help_command_table[i]));
    uint32_t overworld_at = vorn_overworld_command_table_address - vorn_module_address;
    for (size_t i = 0; i < plan.overworld_command_table.size(); i++)
        put16(m, overworld_at + 2 * i, uint16_t(plan.overworld_command_table[i]));
    uint32_t item_table_at = vorn_item_use_table_address - vorn_module_address;
    for (size_t i = 0; i < plan.item_use_table.size(); i++)
        put16(m, item_table_at + 2 * i, uint16_t(plan.item_use_table[i]));
    // Serves arrays of different lengths with one body; the number of entries is taken from the
    // array that is passed in.
    auto put_table = [&m](uint32_t address, const auto& table) {
        for (size_t i = 0; i < table.size(); i++) put16(m, address - vorn_module_address + 2 * uint32_t(i), uint16_t(table[i]));
    };
    put_table(vorn_abs_x_table_address, plan.abs_x_table);
    put_table(vorn_combat_kind_table_address, plan.combat_kind_table);
    put_table(vorn_shooter_state_table_address, plan.shooter_state_table);
    put_table(vorn_ambusher_state_table_address, plan.ambusher_state_table);
    for (size_t i = 0; i < plan.ware_table.size(); i++)
        put16(m, vorn_ware_table_address - vorn_module_address + 2 * i, uint16_t(plan.ware_table[i]));
    for (size_t i = 0; i < plan.pickup_table.size(); i++)
        put16(m, vorn_pickup_table_address - vorn_module_address + 2 * i, uint16_t(plan.pickup_table[i]));
    uint32_t perm_table_at = vorn_perm_tool_table_address - vorn_module_address;
    for (size_t i = 0; i < plan.perm_tool_table.size(); i++)
        put16(m, perm_table_at + 2 * i, uint16_t(plan.perm_tool_table[i]));
    uint32_t stick_table_at = vorn_stick_move_table_address - vorn_module_address;
    for (size_t i = 0; i < plan.stick_move_table.size(); i++)
        put16(m, stick_table_at + 2 * i, uint16_t(plan.stick_move_table[i]));
    for (size_t i = 0; i < plan.left_edge_table.size(); i++)
        put16(m, vorn_left_edge_table_address - vorn_module_address + 2 * i, uint16_t(plan.left_edge_table[i]));
    for (size_t i = 0; i < plan.right_edge_table.size(); i++)
        put16(m, vorn_right_edge_table_address - vorn_module_address + 2 * i, uint16_t(plan.right_edge_table[i]));
    for (size_t i = 0; i < plan.item_count_table.size(); i++)
        put16(m, vorn_item_count_table_address - vorn_module_address + 2 * i, uint16_t(plan.item_count_table[i]));
    uint32_t drop_table_at = vorn_drop_table_address - vorn_module_address;
    for (size_t i = 0; i < plan.drop_table.size(); i++) put16(m, drop_table_at + 2 * i, uint16_t(plan.drop_table[i]));
    uint32_t music_table_at = vorn_music_signal_table_address - vorn_module_address;
    for (size_t i = 0; i < plan.music_signal_table.size(); i++)
        put16(m, music_table_at + 2 * i, uint16_t(plan.music_signal_table[i]));
    write_menu(m, plan.menu);
    // These addresses come from the plan's own names. They match the pointers in the stream only
    // if the stream was built from names of the same lengths.
    const std::vector<uint32_t> name_at = vorn_item_name_addresses(plan.item_names);
    for (size_t i = 0; i < plan.item_names.size(); i++) {
        const std::string* lines[2] = {&plan.item_names[i].first, &plan.item_names[i].second};
        for (size_t k = 0; k < 2; k++) {
            // Two lines per item, so item 3's second line is address 7. The end address behind the
            // 52 is not used.
            const uint32_t offset = name_at[2 * i + k] - vorn_module_address;
            for (size_t c = 0; c < lines[k]->size(); c++) put8(m, offset + c, uint8_t((*lines[k])[c]));
            put8(m, offset + lines[k]->size(), 0);
        }
    }
    uint32_t csd_at = vorn_csd_path_address - vorn_module_address;
    for (size_t i = 0; i < plan.csd_path.size(); i++) put8(m, csd_at + i, uint8_t(plan.csd_path[i]));
    put8(m, csd_at + plan.csd_path.size(), 0);

    // M$IData: the sizes and the jump-table image at the data area's start;
    // each thunk's target is module-relative and relocated by the kernel.
    uint32_t table_bytes = plan.above >= 32 ? plan.above - 32 : 0;
    // The first 8 bytes hold above and below, and the rest is the image copied to A5 + 32. With
    // above under 32 there is no image, just the two sizes.
    std::vector<uint8_t> image(8 + table_bytes, 0);
    put32(image, 0, plan.above);
    put32(image, 4, plan.below);
    std::map<uint32_t, std::vector<uint32_t>> refs;   // data offsets by their high word
    for (const VornThunk& t : plan.thunks) {
        // A thunk must lie wholly in the table: it takes 6 bytes, so the last offset allowed is
        // above - 6. One that does not fit is passed over without a message. The sum is made in 64
        // bits so that a huge offset cannot wrap and slip through.
        if (t.offset < 34 || uint64_t(t.offset) + 6 > uint64_t(plan.above)) continue;
        // The image begins at A5 + 32 and behind the two sizes. The thunk at offset 266 comes to 8
        // + 234 = 242.
        uint32_t at = 8 + (t.offset - 32);
        // The opcode of the 68000's jump to an absolute long address; the 4 bytes after it are the
        // target.
        put16(image, at, 0x4EF9);
        put32(image, at + 2, t.target - vorn_module_address);
        // The reference marks the address and not the opcode, so it lies 2 bytes further: 244 for
        // the thunk at 266. The low word goes into the group of its high word, which is 0 for
        // offsets below 65,536.
        refs[(at + 2) >> 16].push_back((at + 2) & 0xFFFF);
    }
    image.resize(8 + table_bytes);
    // The data begins with its offset in the data area, 0, and its length; the bytes follow. These
    // writes append because the buffer still ends at idata_offset.
    put32(m, idata_offset, 0);
    put32(m, idata_offset + 4, uint32_t(image.size()));
    m.insert(m.end(), image.begin(), image.end());
    // Keeps the relocation words on an even address, which the 68000 needs for 16-bit access. The
    // stored length does not count this byte.
    if (m.size() & 1) m.push_back(0);

    // M$IRefs: the code references, then an empty data table.
    uint32_t irefs_offset = uint32_t(m.size());
    // Each group is the high word, the number of references and then their low words. The map
    // hands the groups out with rising high words, and within a group the order of the thunks is
    // kept.
    for (const auto& [high, lows] : refs) {
        size_t at = m.size();
        put16(m, at, high);
        put16(m, at + 2, uint32_t(lows.size()));
        for (size_t i = 0; i < lows.size(); i++) put16(m, at + 4 + 2 * i, lows[i]);
    }
    // Four zero bytes, a group with no references, close the code table. The four after them are
    // the empty data table; leaving one pair out would make the reader take the module's name for
    // references.
    put32(m, m.size(), 0);
    put32(m, m.size(), 0);

    // The header stores this offset, so it is taken before the name is appended. The closing zero
    // must be there because the name has no stored length.
    uint32_t name_offset = uint32_t(m.size());
    for (char c : plan.name) m.push_back(uint8_t(c));
    m.push_back(0);
    while ((m.size() + 3) % 4 != 0) m.push_back(0);
    // The size includes the three CRC bytes that are still to come. The padding makes the total a
    // multiple of 4: a buffer of 101 bytes needs none and gives 104.
    uint32_t size = uint32_t(m.size()) + 3;

    // The sync word that opens an OS-9 module. The header was reserved as zeros, so these writes
    // replace bytes and do not change the length.
    put16(m, 0x00, 0x4AFC);
    put16(m, 0x02, 1);
    put32(m, 0x04, size);
    put32(m, 0x0C, name_offset);
    put16(m, 0x10, 0x0555);
    put8(m, 0x12, 1);   // program
    put8(m, 0x13, 1);   // 68000 object code
    put8(m, 0x14, plan.attr);
    put8(m, 0x15, 0);
    put16(m, 0x16, 1);
    uint32_t parity = 0;
    // XORs the 23 words from 0x00 to 0x2D. The fields in that range, size and name offset among
    // them, must be final by now; a later change would make the parity wrong. The fields from 0x30
    // on are not covered and may follow.
    for (size_t i = 0; i < 0x2E; i += 2) parity ^= uint32_t(m[i] << 8 | m[i + 1]);
    // Storing the complement makes the XOR over all 24 words come out as 0xFFFF.
    put16(m, 0x2E, ~parity & 0xFFFF);
    // Start addresses in the header are offsets from the module's beginning, not guest addresses.
    put32(m, 0x30, vorn_exec_address - vorn_module_address);
    put32(m, 0x38, plan.mem);
    put32(m, 0x3C, plan.stack);
    put32(m, 0x40, idata_offset);
    put32(m, 0x44, irefs_offset);

    uint32_t crc = 0xFFFFFF;
    // Runs over the finished module, header included, so no byte may change after this. The three
    // CRC bytes themselves are not part of the sum.
    for (uint8_t b : m) crc = crc_byte(crc, b);
    crc = ~crc & 0xFFFFFF;
    // High byte first. With these three the length equals the size written at 0x04.
    m.push_back(uint8_t(crc >> 16));
    m.push_back(uint8_t(crc >> 8));
    m.push_back(uint8_t(crc));
    return m;
}

// Describes the sectors of the world record as text: one data sector, the map on channel 0, then
// the label slots on channel 1. The last label sector is written separately, as a record line, so
// the count before it is one less than vorn_world_label_slots and the total stays right.
std::string vorn_world_record() {
    return "  sectors 1 ch 0 sm data\n  sectors " + std::to_string(vorn_world_map_sectors) +
           " ch 0 sm video\n  sectors " + std::to_string(vorn_world_label_slots - 1) +
           " ch 1 sm video+form2\n  record 1 ch 1 sm video+form2\n";
}
