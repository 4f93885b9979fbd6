// One frame of the hero's fall: sideways by the steering direction, down by
// the fall speed of the jump step, landing on ground, slopes, stairs, steps,
// exit zones and ladder ends.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
