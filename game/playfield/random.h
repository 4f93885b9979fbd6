// The game's one random generator: a linear congruential generator modulo
// 65,536 seeded from the time of day.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t random_multiplier = 415821;
inline constexpr uint32_t random_seed_offset = 421;
