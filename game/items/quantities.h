// Item quantities and experience flags: the new-game start, spending items
// and rubies, and the 256 one-bit experiences.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// initial_item_quantity fills the 26 item words and the shield word after them.
inline constexpr uint32_t quantity_words = 27;
inline constexpr uint32_t experience_bytes = 32;
// The flags of one visit to an area, cleared on entry from the overworld map.
inline constexpr uint32_t first_area_experience = 95;
inline constexpr uint32_t last_area_experience = 126;
