// Kills with and without the burst, an enemy's return after a death, and the
// water of life.
#pragma once

#include <cstdint>

#include "game/routines.h"

inline constexpr uint32_t water_of_life_item = 11;
inline constexpr uint32_t canteen_item = 12;
