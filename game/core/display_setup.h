// The display set-up before and after the intro program: the video path, the
// FCTs and LCTs, the colour memory, the chains and the first field signal.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t display_start_instruction = 0x40000000u;
// The display-start instruction for a buffer: its address in the low 24 bits.
constexpr uint32_t display_start(uint32_t address) { return display_start_instruction | (address & 0xFFFFFFu); }
inline constexpr uint32_t signal_instruction = 0x60000000u;
