// The overworld screen: the world map on plane B with the graphics cursor
// over it, moved by the pointer as a relative device, scrolling near the
// edges, the open area under the cursor labelled, one pass per field until
// an area is chosen.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr int32_t pointer_rest_x = 192;
inline constexpr int32_t pointer_rest_y = 120;
inline constexpr int32_t map_step = 2;
inline constexpr int32_t map_step_hold = 5;
inline constexpr uint32_t map_idle_limit = 54000;
// Areas past the entry records of the overworld: chosen, they are ignored
// (logged once).
inline constexpr uint32_t world_areas = 15;
extern bool bad_area_logged;
