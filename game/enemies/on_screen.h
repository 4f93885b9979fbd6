// Which enemy slots the drawing pass draws and the erasing pass erases: the
// window of the view, and the dark rule that hides enemies of combat kind 4
// in playfields 64 to 69 from a hero without the lamp of item 2.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t dark_first_playfield = 64;
inline constexpr uint32_t dark_last_playfield = 69;
inline constexpr uint8_t dark_hidden_kind = 4;
