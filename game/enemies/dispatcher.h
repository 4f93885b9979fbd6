// The enemies' share of each frame: the wake tests, then for every live
// enemy whose frame delay has run out its alternate macro step or its mover
// and animation step; motion_parity flips at the end.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
