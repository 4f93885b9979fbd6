// The walking enemies of movement types 1 and 3: a step per tick towards a
// walk target inside the walk range, a turn and a new random target at the
// target, a turn at walls, falls off ledges and the stop at the map's last
// row; type 3 also breaks into its alternate macro at random. set_walker
// sends a walker towards a cell of the caller's choice.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// sprite_info +34 to +40 of a walker of type 1 or 3 (signed words, map x).
namespace walker_info {
inline constexpr uint32_t range_left = 34;
inline constexpr uint32_t range_right = 36;
inline constexpr uint32_t target = 38;
inline constexpr uint32_t turn_chance = 40;   // the early-turn chance times 10
}  // namespace walker_info

// Set once a turn chance so large for the distance that the quotient of the
// draw was 0 made the target the range end: logged once.
extern bool zero_quotient_logged;
