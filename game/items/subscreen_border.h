// The subscreen's frame: edge pieces of the second icon set around the item
// list, the sides chosen at random, and the four outlined boxes.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// draw_border's side pieces for a random remainder 0..7: eight signed word
// offsets per side from the side's base (module data).
inline constexpr uint32_t left_edge_table_at = 0x11a782;
inline constexpr uint32_t left_edge_base = 0x11a780;
inline constexpr uint32_t right_edge_table_at = 0x11a800;
inline constexpr uint32_t right_edge_base = 0x11a7fe;
inline constexpr uint32_t left_piece_6_at = 0x11a792;
inline constexpr uint32_t left_piece_8_at = 0x11a7a6;
inline constexpr uint32_t left_piece_9_at = 0x11a7ba;
inline constexpr uint32_t left_piece_7_at = 0x11a7ce;
inline constexpr uint32_t right_piece_10_at = 0x11a810;
inline constexpr uint32_t right_piece_12_at = 0x11a828;
inline constexpr uint32_t right_piece_13_at = 0x11a840;
inline constexpr uint32_t right_piece_11_at = 0x11a858;

// The frame: sides at columns 24 and 124, top line 28, bottom line 221.
inline constexpr uint32_t border_left = 24;
inline constexpr uint32_t border_right_piece = 124;
inline constexpr uint32_t border_right = 132;
inline constexpr uint32_t border_top = 28;
inline constexpr uint32_t border_bottom = 221;
inline constexpr uint32_t list_ground = 20;   // the item list's background

struct SubscreenBox {
    uint32_t left, top, right, bottom, fill, outline;
};
inline constexpr SubscreenBox subscreen_boxes[4] = {
    {176, 28, 316, 80, 12, 24},
    {176, 84, 258, 165, 20, 24},
    {264, 84, 316, 165, 20, 24},
    {176, 169, 316, 227, 12, 24},
};
