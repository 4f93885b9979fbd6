// Movement type 8: an enemy standing over a row of cells whose exit and door
// markers it takes out of the map while it stands there (the row is saved in
// its riding_paths record; riding_setup.h).
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The marker cells cleared under it.
inline constexpr uint8_t hidden_markers[] = {94, 79, 84, 91, 89, 77};
