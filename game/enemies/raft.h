// The raft: the first live platform moved to a fixed site when the hero
// comes into one of five playfields from the playfield at its far end.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
