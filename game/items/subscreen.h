// The inventory subscreen: opened from the playfield loop, it lets the
// player choose selected_tool on the grid of listed tools.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// call_subscreen's waits for frame_tick: the main loop, the tick after a
// move and the hold delay.
inline constexpr uint32_t subscreen_tick_at = 0x11999c;
inline constexpr uint32_t subscreen_move_tick_at = 0x119a9c;
inline constexpr uint32_t subscreen_hold_wait_at = 0x119aaa;

inline constexpr uint32_t dimmer_limit = 13500;   // idle ticks before the screen dims
inline constexpr uint32_t hold_ticks = 8;         // hold-delay ticks counted after a move

// The drawing of the whole subscreen (draw_initial_subscreen and its parts).
// Its count handler for items 5 to 8: four signed word offsets from
// item_count_base (module data), all leading to item_count_at.
inline constexpr uint32_t item_count_table_at = 0x11a52c;
inline constexpr uint32_t item_count_base = 0x11a52a;
inline constexpr uint32_t item_count_at = 0x11a534;
inline constexpr uint32_t subscreen_icon_count = 24;   // pictures per icon set
inline constexpr uint32_t subscreen_list_entries = 10;
inline constexpr uint32_t subscreen_named_items = 26;   // two got_texts lines each

// The menu icon block: the two icon sets, the font and the cell save area.
inline constexpr uint32_t menu_block_bytes = 23552;
inline constexpr uint32_t menu_item_set = 0;
inline constexpr uint32_t menu_edge_set = 7686;
inline constexpr uint32_t menu_font = 12546;
inline constexpr uint32_t menu_save_area = 21703;
inline constexpr uint32_t icon_set_offsets = 12;    // the u32 offset table in a set
inline constexpr uint32_t icon_set_images = 108;    // image k at this + offset k

// Places on the subscreen.
inline constexpr uint32_t list_left_x = 32, list_right_x = 101, list_top_y = 49, list_row = 29;
inline constexpr uint32_t count_x = 59, count_top_y = 45;
inline constexpr uint32_t status_icon_x = 182, status_icon_top_y = 42, status_text_x = 205,
                          status_text_top_y = 38, status_row = 23;
inline constexpr uint32_t tools_left_x = 182, tools_top_y = 172, tools_second_y = 201;
inline constexpr uint32_t sword_x = 278, sword_y = 97, shield_x = 278, shield_y = 126;

// Pictures of the second set.
inline constexpr uint32_t plain_sword_icon = 14, sword_upgrade2_icon = 15, sword_upgrade1_icon = 16,
                          no_shield_icon = 17, shield_icon = 18;

// An item or icon number outside the icon sets (0..23), or an item outside
// the 26 of got_texts for its name: not drawn, logged once.
extern bool subscreen_icon_logged;
bool subscreen_icon_exists(uint32_t icon);
bool subscreen_name_exists(uint32_t item);
