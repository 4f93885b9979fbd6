// Plane order, the coding switch between run-length (RL7) and plain CLUT7
// pixels, and the animation players' page flip of plane A.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// FCT entries 5 (plane order) and 6 (display parameters) and their values.
inline constexpr uint32_t plane_order_entry = 5;
inline constexpr uint32_t display_parameters_entry = 6;
inline constexpr uint32_t plane_A_in_front = 0xC2000000u;
inline constexpr uint32_t plane_B_in_front = 0xC2000001u;
inline constexpr uint32_t clut7_parameters = 0x78000400u;
inline constexpr uint32_t rl7_parameters = 0x78000402u;
// The no-operation instruction of the display control programs.
inline constexpr uint32_t display_nop_instruction = 0x10000000u;
