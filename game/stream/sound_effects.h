// Sound effects by sound number: straight through sound map 0 in help mode,
// queued for the streamed music's mixing otherwise, and the effect queue, a
// list of effect records in order of their key.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Sound numbers 0 to 15 map onto the effects 0 to 5.
inline constexpr uint32_t sound_numbers = 16;
