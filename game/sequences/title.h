// The title sequence and its skip test.
#pragma once

#include "game/routines.h"

inline constexpr uint32_t title_picture_slot = 51, title_sound_slot = 52;
inline constexpr uint32_t title_picture_channels = 7, title_sound_channels = 3, title_sound_records = 4;
inline constexpr uint32_t title_list_sectors = 255;
inline constexpr uint32_t title_level = 53;
inline constexpr uint32_t title_hold_fields = 120;
inline constexpr uint32_t title_second_picture = 6972;   // plane B's second picture in plane_B_buf0
