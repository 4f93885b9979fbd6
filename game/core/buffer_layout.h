// The game's memory plan: the plane, display, load and playfield blocks carved
// into buffers and tables, the slot record and cmap tables, the row offsets,
// and the clear of the plane buffers.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t plane_A_block_size = 0x47420;
inline constexpr uint32_t plane_B_block_size = 0x4D800;
inline constexpr uint32_t load_block_size = 0x1FC00;
inline constexpr uint32_t plane_A_page_size = 99840;    // 416 x 240
inline constexpr uint32_t plane_A_head_size = 32;       // ahead of page 0 in the plane A block
inline constexpr uint32_t plane_B_page_size = 92160;    // 384 x 240
inline constexpr uint32_t cmap_block_size = 1392;       // 24 records of 58 bytes
