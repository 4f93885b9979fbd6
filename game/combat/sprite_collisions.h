// The melee pass: the hero's weapon hotspot against every living enemy's
// body map, and every striking enemy's hotspot against the hero's.
#pragma once

#include <cstdint>

#include "game/routines.h"

namespace collision_record {
inline constexpr uint32_t body_rows = 0;     // 14 words, column c is bit 16 - c
inline constexpr uint32_t guard_rows = 28;   // 14 words
inline constexpr uint32_t hotspot = 56;      // byte: row * 18 + column
inline constexpr uint32_t hotspot_width = 57;   // byte: cells, 0 none
inline constexpr uint32_t size = 58;
}  // namespace collision_record

inline constexpr int32_t image_columns = 18;
inline constexpr int32_t image_rows = 14;

// Weapon codes of check_vulnerablility for the sword with each upgrade.
inline constexpr uint32_t sword_code_22 = 108;
inline constexpr uint32_t sword_code_24 = 116;
inline constexpr uint32_t sword_item_22 = 22;
inline constexpr uint32_t sword_item_24 = 24;
inline constexpr uint32_t sword_cause = 99;   // start_anim's cause for the sword
inline constexpr uint32_t sound_sword_hurts = 1;
inline constexpr uint32_t sound_sword_glances = 2;
inline constexpr uint32_t sound_hero_hurt = 10;
inline constexpr uint16_t dimming_graphics_key = 70;
inline constexpr int32_t dimmed_lantern = 32;
