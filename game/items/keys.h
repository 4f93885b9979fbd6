// Locked doors and the opening of overworld areas.
#pragma once

#include <array>
#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// A door that a key locks: its map cell code, its playfield and the key's
// experience flag.
struct DoorKey {
    uint8_t cell;
    uint8_t playfield;
    uint8_t key_flag;
};
inline constexpr std::array<DoorKey, 12> door_keys = {{
    {79, 11, 128}, {84, 0, 129}, {94, 21, 130}, {84, 18, 131}, {94, 41, 132}, {79, 28, 133},
    {94, 29, 133}, {79, 46, 134}, {84, 51, 135}, {94, 59, 136}, {94, 69, 137}, {79, 0, 138},
}};

// Overworld area numbers 11 to 22 to the index of area_flags and hotspots.
inline constexpr uint32_t first_area = 11;
inline constexpr std::array<uint8_t, 12> area_hotspot_index = {3, 14, 10, 6, 5, 13, 11, 4, 2, 1, 7, 8};

// The hotspot record: 18 bytes, the rectangle's words from +8.
inline constexpr uint32_t hotspot_size = 18;
inline constexpr uint32_t hotspot_left = 8;
inline constexpr uint32_t hotspot_top = 10;
inline constexpr uint32_t hotspot_width = 12;
inline constexpr uint32_t hotspot_height = 14;
