// The death and continue screen: a box with the hero, a text and a countdown
// in both pages of plane A, 88 frame ticks to press a button, then the
// hero's continue animation; the answer is continue or game over.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t death_ticks = 88;
inline constexpr uint32_t death_game_over = 22;
inline constexpr uint32_t death_continue = 23;
// The hero's actions of the screen and the macro word that ends an action.
inline constexpr uint32_t death_pose_action = 0;
inline constexpr uint32_t continue_action = 6;
inline constexpr uint32_t macro_end_word = 999;

inline constexpr uint32_t page_row_bytes = 416;

// The screen's layout in pixels of a page.
inline constexpr uint32_t death_box_x1 = 96, death_box_y1 = 80, death_box_x2 = 288, death_box_y2 = 148;
inline constexpr uint32_t death_box_fill = 1, death_box_outline = 3;
inline constexpr int32_t death_hero_slot_x = 49, death_hero_slot_y = 22;   // units of 4 pixels
inline constexpr uint32_t death_text_x = 104, death_text_y = 104;
inline constexpr uint32_t death_number_x = 254, death_number_y = 104;
inline constexpr uint32_t death_hero_erase_x1 = 200, death_hero_erase_y1 = 88;
inline constexpr uint32_t death_hero_erase_x2 = 264, death_hero_erase_y2 = 144;
// The number's erase area: rows 104 to 131, x from 254 to the fill's last
// long, which ends at x 285: past any two characters of the game font's
// widths up to 14 pixels, and inside the box, whose outline is at x 288.
inline constexpr uint32_t death_number_erase_x2 = 282;
inline constexpr uint32_t death_number_erase_y2 = 131;
inline constexpr uint32_t death_erase_colour = 1;
