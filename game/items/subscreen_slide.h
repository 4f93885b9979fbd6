// The subscreen's slide in and out: plane A's line table rebuilt each field
// so that the top lines show the bottom of the subscreen buffer.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t slide_lines = 240;
inline constexpr uint32_t slide_step = 8;
inline constexpr uint32_t slide_row_bytes = 416;
inline constexpr uint32_t line_start_instruction = 0x40000000;
inline constexpr uint32_t sound_lowered = 127;
