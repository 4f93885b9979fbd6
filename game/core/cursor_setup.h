// The graphics cursor and the pointer, set up once on the video path.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(initialize_cursor, 0x102938);

inline constexpr uint32_t cursor_colour = 0x80008080u;
