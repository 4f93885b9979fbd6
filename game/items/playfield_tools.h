// The playfield's tool table: 20 records of 20 bytes at playfield_tools, one
// per small object lying on the playfield (permanent tools, dropped items,
// landed bombs, the shop's wares and their sold-out placeholders).
#pragma once

#include "game/routines.h"

#include "game/lib/globals.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"

// Fields of a playfield_tool record.
inline constexpr uint32_t tool_map_x = 0;           // s16, playfield units
inline constexpr uint32_t tool_map_y = 2;
inline constexpr uint32_t tool_view_x = 4;          // s16, map - low word of pf_x
inline constexpr uint32_t tool_view_y = 6;
inline constexpr uint32_t tool_last_view_x = 8;     // s16, view of the draw before the last
inline constexpr uint32_t tool_last_view_y = 10;
inline constexpr uint32_t tool_image = 12;          // u8, tool_images index
inline constexpr uint32_t tool_kind = 13;           // u8, class * 100 + id; 255 free
inline constexpr uint32_t tool_on_screen = 14;      // u8
inline constexpr uint32_t tool_was_on_screen = 15;  // u8
inline constexpr uint32_t tool_erase_left = 16;     // u8, erasures still owed
inline constexpr uint32_t tool_timer = 18;          // u16, frames left, 0 none

inline constexpr uint32_t tool_record_size = 20;
inline constexpr uint32_t tool_records = 20;
inline constexpr uint8_t tool_free = 255;

// A picture routine of tool_images (the hearts' too) takes four stack
// arguments and comes back with A7 where it left it; the caller then drops
// them. `what` and `number` name the picture in the fatal report.
inline constexpr uint32_t picture_args = 4;
inline void picture_return(const char* what, int number, uint32_t stack_before) {
    const uint32_t expected = stack_before - 4 * picture_args;
    if (A7 != expected) fatal_error("%s %d returned with A7 %06x instead of %06x", what, number, A7, expected);
    A7 += 4 * picture_args;
}

// perm_tool_places: 54 entries of 6 bytes (image, playfield, x, y).
inline constexpr uint32_t perm_place_size = 6;
inline constexpr uint32_t perm_places = 54;
inline constexpr uint32_t perm_place_image = 0;
inline constexpr uint32_t perm_place_playfield = 1;
inline constexpr uint32_t perm_place_x = 2;
inline constexpr uint32_t perm_place_y = 4;

inline constexpr uint32_t shop_playfield = 4;
inline constexpr uint8_t burning_bomb_kind = 106;
inline constexpr uint8_t bomb_image = 6;
inline constexpr uint8_t fake_bombs_image = 25;
inline constexpr uint8_t fake_ropes_image = 26;
inline constexpr uint8_t fake_oil_image = 27;
inline constexpr uint32_t tool_image_count = 24;

// The guest address of record `index`.
inline uint32_t tool_record(uint32_t index) { return playfield_tools.address() + tool_record_size * index; }

// The two case tables of sprite_hits_tool in the module image: signed word
// offsets from their bases, the wares by image - 6, the pickups by image.
inline constexpr uint32_t ware_table_at = 0x11b2f4;
inline constexpr uint32_t ware_table_base = 0x11b2f2;
inline constexpr uint32_t ware_entries = 3;
inline constexpr uint32_t pickup_table_at = 0x11b366;
inline constexpr uint32_t pickup_table_base = 0x11b364;
inline constexpr uint32_t pickup_entries = 13;

// The handlers of sprite_hits_tool, labels of the routine.
inline constexpr uint32_t buy_bombs_at = 0x11b2fa;
inline constexpr uint32_t buy_ropes_at = 0x11b314;
inline constexpr uint32_t buy_oil_at = 0x11b32e;
inline constexpr uint32_t pickup_ruby_at = 0x11b380;
inline constexpr uint32_t pickup_rubies5_at = 0x11b398;
inline constexpr uint32_t pickup_rubies10_at = 0x11b3ae;
inline constexpr uint32_t pickup_oil_at = 0x11b3c4;
inline constexpr uint32_t pickup_heart_at = 0x11b3da;
inline constexpr uint32_t pickup_water_at = 0x11b3ec;
inline constexpr uint32_t pickup_item6_at = 0x11b400;
inline constexpr uint32_t pickup_item5_at = 0x11b416;
inline constexpr uint32_t pickup_nothing_at = 0x11b42a;

// Outcomes of a touch.
inline constexpr uint8_t touch_nothing = 0;
inline constexpr uint8_t touch_taken = 1;
inline constexpr uint8_t touch_bought = 2;
inline constexpr uint8_t touch_full = 3;
inline constexpr uint8_t touch_too_few_rubies = 4;
inline constexpr int32_t no_rubies_animation = 10;

// Plane A pages as drawing offsets from draw_buffer.
inline constexpr uint32_t page0_offset = 32;
inline constexpr uint32_t page1_offset = 99872;

// Sound effect 3: a heart refilled, a tool touched.
inline constexpr uint32_t sound_touch = 3;

// An image above the table's 24 entries is not drawn; logged once.
extern bool tool_image_logged;
