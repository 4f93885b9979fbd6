// The background animations of the main menu (mode 0) and the ending (mode 1).
#pragma once

#include "game/routines.h"

inline constexpr uint32_t menu_slot = 54, ending_slot = 57;
inline constexpr uint32_t menu_records = 12, ending_records = 1;
inline constexpr uint32_t menu_backgrounds = 10;
// plane_B_buf2 and the 22,528 bytes after it, kept behind the ring in mode 0.
inline constexpr uint32_t background_save_bytes = 0x1C000;
// Where the world map comes up after the menu's animation.
inline constexpr int32_t menu_map_x = 256, menu_map_y = 80;
