// The game library's string routines and decimal conversion: NUL-terminated
// byte strings in guest memory, compared by byte value.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

