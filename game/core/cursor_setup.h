// The graphics cursor and the pointer, set up once on the video path.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t cursor_colour = 0x80008080u;
