// Dormant enemies: each frame's wake tests by timer, by the hero in the wake
// box, or by the box and then the timer, with the wake roll of
// wake_on_chance. sprite_info +33 selects the definition's parameter set.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Set once a wake chance above 100 left the roll no chance at all (the slot
// stays dormant): logged once.
extern bool wake_chance_logged;
