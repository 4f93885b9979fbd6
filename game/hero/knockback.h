// The hero's push from slot_knockback[0], one cell a frame, with the
// knocked-back action while it pushes and the return to standing after it.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
