// What a defeated enemy leaves: a pickup, or a permanent tool that only an
// enemy reveals.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// leave_item's blocks: 22 signed word offsets from drop_block_base, one per
// drop kind 1 to 22 (module data).
inline constexpr uint32_t drop_table_at = 0x101764;
inline constexpr uint32_t drop_block_base = 0x101762;
inline constexpr uint32_t drop_kinds = 22;
inline constexpr uint32_t drop_pickup_2_at = 0x101790;
inline constexpr uint32_t drop_pickup_3_at = 0x101798;
inline constexpr uint32_t drop_pickup_4_at = 0x1017a0;
inline constexpr uint32_t drop_2_or_3_at = 0x1017a8;
inline constexpr uint32_t drop_3_or_4_at = 0x1017c4;
inline constexpr uint32_t drop_4_2_or_3_at = 0x1017e0;
inline constexpr uint32_t drop_pickup_11_at = 0x101810;
inline constexpr uint32_t drop_pickup_12_at = 0x101818;
inline constexpr uint32_t drop_tool_48_at = 0x101820;
inline constexpr uint32_t drop_tool_49_at = 0x101834;
inline constexpr uint32_t drop_tool_50_at = 0x101848;
inline constexpr uint32_t drop_tool_51_at = 0x10185c;
inline constexpr uint32_t drop_tool_52_at = 0x101870;
inline constexpr uint32_t drop_tool_53_at = 0x101884;
inline constexpr uint32_t drop_tool_45_at = 0x101898;
inline constexpr uint32_t drop_key_5_at = 0x1018aa;
inline constexpr uint32_t drop_key_6_at = 0x1018bc;
inline constexpr uint32_t drop_key_7_at = 0x1018ce;
inline constexpr uint32_t drop_key_8_at = 0x1018e0;
inline constexpr uint32_t drop_key_9_at = 0x1018f2;
inline constexpr uint32_t drop_key_10_at = 0x101904;

// A pickup is a playfield tool of class 1 with flags 80; a tool of class 0
// with flags 0. Both lie 7 cells right of and below the enemy's cell.
inline constexpr uint32_t pickup_class = 1;
inline constexpr uint32_t pickup_flags = 80;
inline constexpr uint32_t drop_offset = 7;
inline constexpr uint32_t key_10_x = 112;
inline constexpr uint32_t key_10_y = 21;
