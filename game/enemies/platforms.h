// Riding platforms (movement type 6): a deck of six code-3 cells in the row
// above the platform, moved one step per mover pass along a track of cells
// 20 with stop cells 12, waiting at the track's ends, started by the hero in
// its riding box and carrying him while he stands in it.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Set once a platform's move_macro held no word before its end mark: logged
// once; the pass then shows no macro step.
extern bool empty_platform_macro_logged;
