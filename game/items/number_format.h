// my_sprintf: a right-aligned decimal field of up to three characters,
// padded with blanks and ended by a 0 byte.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"
