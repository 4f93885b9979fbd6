// The plane fades, which step the brightness of one or both planes through
// all 64 levels without waiting, and the screen dimmer of the interactive
// loops, which dims the planes (and the sound) after a long time without
// input and brings them back at the next input.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t dimmed_level = 21;
inline constexpr uint32_t dimmer_steps = 22;
// The cursor colour while the screen is dimmed.
inline constexpr uint32_t dimmed_cursor_colour = 0x80000000u;
