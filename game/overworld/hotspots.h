// The sixteen hotspots of the world map, their areas' open flags and the one
// label drawn onto the map under the cursor.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t hotspot_count = 16;
inline constexpr uint32_t hotspot_record = 18;
inline constexpr uint32_t no_hotspot = 16;   // show_label/restore_label: does nothing
inline constexpr int32_t no_label = -1;
inline constexpr uint32_t label_slot = 2324;
inline constexpr uint32_t label_area_bytes = 81920;   // area_data_buf

// Fields of a hotspot record, unsigned words.
enum HotspotField : uint32_t {
    hotspot_label_x = 0,
    hotspot_label_y = 2,
    hotspot_label_width = 4,
    hotspot_label_height = 6,
    hotspot_left = 8,
    hotspot_top = 10,
    hotspot_width = 12,
    hotspot_height = 14,
    hotspot_area = 16,
};

uint32_t hotspot_word(uint32_t index, HotspotField field);

// A label whose slot or rectangle breaks the limits of the copy (width a
// multiple of 4, one slot's bytes at most, inside the map's rows, the slot
// inside area_data_buf) is neither drawn nor restored; logged once.
bool label_fits(uint32_t index);
extern bool bad_label_logged;
