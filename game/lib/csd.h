// Readers of the CSD file: the name of the n-th device of a type and the
// parameter text of a named device, each returned as a heap copy.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t csd_line_size = 256;
