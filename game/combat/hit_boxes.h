// The combat tables' reset and the hit-box tests: the hero's point (or map
// position) against a box placed at an enemy, and an x offset in a box's
// coordinates turned into a playfield x.
#pragma once

#include <cstdint>

#include "game/routines.h"

// The box origin of an enemy: its image's cell (9, 7).
inline constexpr int32_t box_origin_x = 9;
inline constexpr int32_t box_origin_y = 7;
// The hero's point: his image's cell (9, 14).
inline constexpr int32_t hero_point_x = 9;
inline constexpr int32_t hero_point_y = 14;

// Mirror modes of check_box and get_abs_x.
inline constexpr uint32_t box_absolute = 0;
inline constexpr uint32_t box_mirrored_facing_left = 2;
inline constexpr uint32_t box_mirrored_facing_right = 3;

// get_abs_x's mode table (module data): four offsets from abs_x_base.
inline constexpr uint32_t abs_x_table_at = 0x104ef4;
inline constexpr uint32_t abs_x_base = 0x104ef2;
inline constexpr uint32_t abs_x_modes = 4;
inline constexpr uint32_t abs_x_absolute_at = 0x104efc;
inline constexpr uint32_t abs_x_plain_at = 0x104f00;
inline constexpr uint32_t abs_x_unless_right_at = 0x104f0a;
inline constexpr uint32_t abs_x_unless_left_at = 0x104f26;
