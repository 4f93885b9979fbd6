// One cell sideways through the map for any slot: stairs and single steps
// up, walls, one step down, and on request a refusal at a ledge; and the
// hero's walking step, which paces his walking images.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
