// Permanent tools: whether a playfield places one, and what taking one does.
#pragma once

#include <array>
#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The perm_tools record, 6 bytes: image, playfield, x and y words.
inline constexpr uint32_t perm_tool_size = 6;
inline constexpr uint32_t perm_tool_image = 0;
inline constexpr uint32_t perm_tool_playfield = 1;
inline constexpr uint32_t perm_tool_x = 2;
inline constexpr uint32_t perm_tool_y = 4;
inline constexpr uint32_t perm_tool_count = 54;
inline constexpr uint32_t key_flag_base = 128;

// pick_up_perm_tool's blocks: 54 signed word offsets from
// perm_tool_block_base, one per tool number (module data).
inline constexpr uint32_t perm_tool_table_at = 0x10109c;
inline constexpr uint32_t perm_tool_block_base = 0x10109a;
inline constexpr uint32_t take_key_at = 0x101108;
inline constexpr uint32_t take_area_at = 0x10111c;
inline constexpr uint32_t take_leave_at = 0x10114a;
inline constexpr uint32_t take_water_at = 0x101156;
inline constexpr uint32_t take_item_10_at = 0x101160;
inline constexpr uint32_t take_item_14_at = 0x1011ac;
inline constexpr uint32_t take_item_18_at = 0x1011c0;
inline constexpr uint32_t take_item_3_at = 0x1011d4;
inline constexpr uint32_t take_item_4_at = 0x101220;
inline constexpr uint32_t take_item_13_at = 0x10126c;
inline constexpr uint32_t take_item_16_at = 0x101280;
inline constexpr uint32_t take_item_17_at = 0x1012cc;
inline constexpr uint32_t take_item_15_at = 0x101316;
inline constexpr uint32_t take_nothing_at = 0x10135c;

// The image of the follow-up tool that an item-giving block places.
inline constexpr uint32_t follow_up_image = 22;

// check_if_have_tool's rules: per tool, tests in order; the first that holds
// leaves the tool out.
enum ToolTest : uint8_t { flag_set, flag_clear, item_held, shield_held };
struct ToolCondition {
    ToolTest test;
    uint8_t number;
};
struct ToolRule {
    uint8_t tool;
    uint8_t count;
    std::array<ToolCondition, 3> tests;
};
inline constexpr std::array<ToolRule, 26> tool_rules = {{
    {0, 1, {{{flag_set, 128}}}},
    {1, 1, {{{flag_set, 129}}}},
    {2, 1, {{{flag_set, 130}}}},
    {3, 1, {{{flag_set, 131}}}},
    {4, 1, {{{flag_set, 132}}}},
    {5, 2, {{{flag_set, 133}, {flag_clear, 161}}}},
    {6, 2, {{{flag_set, 134}, {flag_clear, 162}}}},
    {7, 2, {{{flag_set, 135}, {flag_clear, 163}}}},
    {8, 2, {{{flag_set, 136}, {flag_clear, 164}}}},
    {9, 2, {{{flag_set, 137}, {flag_clear, 165}}}},
    {10, 2, {{{flag_set, 138}, {flag_clear, 166}}}},
    {13, 1, {{{flag_clear, 167}}}},
    {17, 1, {{{flag_clear, 168}}}},
    {19, 1, {{{flag_clear, 169}}}},
    {21, 1, {{{flag_clear, 170}}}},
    {22, 1, {{{flag_clear, 171}}}},
    {25, 1, {{{flag_clear, 172}}}},
    {48, 2, {{{item_held, 3}, {flag_clear, 154}}}},
    {49, 2, {{{item_held, 4}, {flag_clear, 155}}}},
    {50, 3, {{{item_held, 13}, {item_held, 12}, {flag_clear, 156}}}},
    {51, 3, {{{item_held, 16}, {shield_held, 0}, {flag_clear, 157}}}},
    {52, 3, {{{item_held, 17}, {item_held, 23}, {flag_clear, 158}}}},
    {53, 3, {{{item_held, 15}, {item_held, 2}, {flag_clear, 159}}}},
    {45, 2, {{{item_held, 10}, {flag_clear, 160}}}},
    {47, 2, {{{item_held, 18}, {item_held, 1}}}},
    {46, 2, {{{item_held, 14}, {item_held, 9}}}},
}};
