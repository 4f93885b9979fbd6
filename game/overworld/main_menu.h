// The main menu: the title menu before a game, the pause menu during one and
// the last offer to save once the disc has been given up. A panel of text
// drawn once into plane A's first buffer, slid on screen by rewriting plane
// A's line starts, with seven pages of options chosen by a per-field loop.
//
// Pages: 0 main, 1 restore, 2 save, 3 new game, 4 quit with save offer,
// 5 quit, 6 no room for saves. On pages 1 and 2 options 0 to 2 are the save
// slots 1 to 3 and option 3 is back. Page and option handlers, the stick's
// direction handlers and the frame's side-piece handlers are reached through
// tables of signed word offsets in the module image, read at the dispatch.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The page table (seven offsets from mmenu_page_base) and each page's option
// table with its base.
inline constexpr uint32_t mmenu_page_table_at = 0x1075b2;
inline constexpr uint32_t mmenu_page_base = 0x1075b0;
inline constexpr uint32_t mmenu_page_count = 7;

struct MenuOptionTable {
    uint32_t entries_at;
    uint32_t base;
    uint32_t last_option;
};
inline constexpr MenuOptionTable mmenu_option_tables[mmenu_page_count] = {
    {0x1075da, 0x1075d8, 5}, {0x107688, 0x107686, 3}, {0x1076dc, 0x1076da, 3}, {0x10776c, 0x10776a, 1},
    {0x1077a8, 0x1077a6, 2}, {0x107808, 0x107806, 1}, {0x10783c, 0x10783a, 1}};

// The page handlers, labels of mmenu_choice.
inline constexpr uint32_t mmenu_main_page_at = 0x1075c0;
inline constexpr uint32_t mmenu_restore_page_at = 0x107670;
inline constexpr uint32_t mmenu_save_page_at = 0x1076c4;
inline constexpr uint32_t mmenu_new_game_page_at = 0x107752;
inline constexpr uint32_t mmenu_save_offer_page_at = 0x10778e;
inline constexpr uint32_t mmenu_quit_page_at = 0x1077f2;
inline constexpr uint32_t mmenu_no_room_page_at = 0x107826;

// The option handlers, labels of mmenu_choice.
inline constexpr uint32_t mmenu_continue_at = 0x1075e6;
inline constexpr uint32_t mmenu_to_restore_at = 0x1075fc;
inline constexpr uint32_t mmenu_to_save_at = 0x10760a;
inline constexpr uint32_t mmenu_to_new_game_at = 0x107618;
inline constexpr uint32_t mmenu_to_quit_at = 0x107626;
inline constexpr uint32_t mmenu_help_at = 0x107660;
inline constexpr uint32_t mmenu_restore_slot_at = 0x107690;
inline constexpr uint32_t mmenu_restore_back_at = 0x107696;
inline constexpr uint32_t mmenu_save_slot_at = 0x1076e4;
inline constexpr uint32_t mmenu_save_back_at = 0x1076ea;
inline constexpr uint32_t mmenu_start_new_at = 0x107770;
inline constexpr uint32_t mmenu_new_game_back_at = 0x107780;
inline constexpr uint32_t mmenu_save_first_at = 0x1077ae;
inline constexpr uint32_t mmenu_offer_quit_at = 0x1077c2;
inline constexpr uint32_t mmenu_offer_back_at = 0x1077e4;
inline constexpr uint32_t mmenu_quit_at = 0x10780c;
inline constexpr uint32_t mmenu_quit_back_at = 0x10781a;
inline constexpr uint32_t mmenu_no_room_continue_at = 0x107840;
inline constexpr uint32_t mmenu_no_room_quit_at = 0x107868;

// The stick's nine direction codes lead through this table (offsets from
// mmenu_direction_base) to one of three handlers, labels of mmenu_loop.
inline constexpr uint32_t mmenu_direction_table_at = 0x10862c;
inline constexpr uint32_t mmenu_direction_base = 0x10862a;
inline constexpr uint32_t mmenu_direction_codes = 9;
inline constexpr uint32_t mmenu_previous_option_at = 0x10863e;
inline constexpr uint32_t mmenu_next_option_at = 0x108668;
inline constexpr uint32_t mmenu_no_move_at = 0x108696;

// The frame's side pieces: a random remainder 0 to 5 leads through six
// offsets to a variant handler, 6 to 31 to the common piece's handler
// (labels of mmenu_initial_draw).
inline constexpr uint32_t mmenu_left_variants_at = 0x107e84;
inline constexpr uint32_t mmenu_left_variants_base = 0x107e82;
inline constexpr uint32_t mmenu_right_variants_at = 0x107f06;
inline constexpr uint32_t mmenu_right_variants_base = 0x107f04;
inline constexpr uint32_t mmenu_variant_count = 6;
inline constexpr uint32_t mmenu_left_piece_6_at = 0x107e90;
inline constexpr uint32_t mmenu_left_piece_8_at = 0x107ea6;
inline constexpr uint32_t mmenu_left_piece_9_at = 0x107ebc;
inline constexpr uint32_t mmenu_left_common_at = 0x107ed2;
inline constexpr uint32_t mmenu_right_piece_10_at = 0x107f12;
inline constexpr uint32_t mmenu_right_piece_12_at = 0x107f2c;
inline constexpr uint32_t mmenu_right_piece_13_at = 0x107f46;
inline constexpr uint32_t mmenu_right_common_at = 0x107f60;

// Pages the code names.
inline constexpr uint8_t mmenu_main_page = 0;
inline constexpr uint8_t mmenu_restore_page = 1;
inline constexpr uint8_t mmenu_save_page = 2;
inline constexpr uint8_t mmenu_save_offer_page = 4;
inline constexpr uint8_t mmenu_quit_page = 5;
inline constexpr uint8_t mmenu_no_room_page = 6;
inline constexpr uint8_t mmenu_help_option = 5;

// The colours set at each opening, the underline's and the panel's.
inline constexpr uint8_t mmenu_title_colour = 28;
inline constexpr uint8_t mmenu_page_title_colour = 27;
inline constexpr uint8_t mmenu_text_colour = 64;
inline constexpr uint8_t mmenu_highlight_colour = 71;
inline constexpr uint8_t mmenu_unavailable_colour = 19;
inline constexpr uint32_t mmenu_underline_colour = 65;
inline constexpr uint32_t mmenu_panel_colour = 20;

// The panel: titles centred on column 192; the background rectangle; the
// option area below the title; the frame's lines and columns.
inline constexpr int32_t mmenu_centre_x = 192;
inline constexpr int32_t mmenu_title_y = 25;
inline constexpr uint32_t panel_left = 53, panel_right = 326, panel_top = 21, panel_bottom = 212;
inline constexpr uint32_t option_area_left = 66, option_area_right = 318, option_area_bottom = 210;
inline constexpr uint32_t frame_left = 50, frame_right_limit = 334, frame_top = 13, frame_bottom = 212;
inline constexpr uint32_t frame_side_step = 12, frame_edge_step = 8;

// The slide: the positions of one step, the last open position, the panel
// buffer's lines.
inline constexpr uint32_t slide_step = 3;
inline constexpr uint32_t slide_open_position = 239;
inline constexpr uint32_t slide_full_position = 222;
inline constexpr uint32_t panel_lines = 240;
inline constexpr uint32_t panel_stride = 416;
inline constexpr uint32_t line_start_instruction = 0x40000000u;

// The idle demo starts after this many fields without input on the title menu.
inline constexpr uint32_t mmenu_demo_idle_fields = 1400;
// The fields of the pause after a highlight move.
inline constexpr uint32_t mmenu_move_pause_fields = 25;
// screen_dimmer's limit in the menu.
inline constexpr uint32_t mmenu_dimmer_limit = 54000;

// read_error_count once the disc has been given up.
inline constexpr int32_t disc_given_up = 3;
// The help's introduction animation.
inline constexpr uint32_t help_intro_animation = 53;
