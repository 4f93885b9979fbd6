// Movement type 4: a walker that walks straight on, drops up to three cells
// per tick where nothing holds it, turns only at a landing (by the next bit
// of its direction pattern) and is restarted or removed at map cell 74.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// sprite_info +34 and +36 of a type-4 walker (words).
namespace dropper_info {
inline constexpr uint32_t pattern = 34;   // bit 0: start facing left; bit n: leave landing n facing left
inline constexpr uint32_t mask = 36;      // the bit the next landing consults
}  // namespace dropper_info
