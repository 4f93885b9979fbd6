// The walking enemies of movement types 1 and 3: a step per tick towards a
// walk target inside the walk range, a turn and a new random target at the
// target, a turn at walls, falls off ledges and the stop at the map's last
// row; type 3 also breaks into its alternate macro at random. set_walker
// sends a walker towards a cell of the caller's choice.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Set once a turn chance so large for the distance that the quotient of the
// draw was 0 made the target the range end: logged once.
extern bool zero_quotient_logged;
