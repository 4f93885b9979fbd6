// What the full-screen sequences share: the picture file's slots, the display
// words they write themselves, and the start of a play that may fail.
#pragma once

#include "game/routines.h"

#include "game/stream/play_structures.h"
#include "runtime/machine/translated.h"

// The byte offset of picture slot n (from 1) in the picture file.
constexpr uint32_t picture_slot_byte(uint32_t n) { return picture_slot_sector(n) * sector_bytes; }

// Display start: the plane reads its RL7 data from the low 24 bits.

// Plane B back to CLUT7 coding, FCT entry 6.
inline constexpr uint32_t fct_B_clut7_instruction = 0x78000400u;

// The three ring lists of an animation, 7 sectors each from plane_A_buf0.
inline constexpr uint32_t ring_lists = 3;
inline constexpr uint32_t ring_list_sectors = 7;
inline constexpr uint32_t ring_list_bytes = ring_list_sectors * sector_bytes;   // 14,336
inline constexpr uint32_t ring_bytes = ring_lists * ring_list_bytes;             // 43,008
inline constexpr uint32_t ring_signal = 504;

// Colour-load instructions in a block at +4 (FCT 13 on) and +264 (FCT 78 on).
inline constexpr uint32_t clut_first_half = 4, clut_second_half = 264;
inline constexpr uint32_t fct_first_colour = 13, fct_second_colour = 78, colours_per_half = 64;

// Right after ss_play: a call that failed (D0 = -1) started no play, so no
// signal will end the wait on it. It is logged and counts as a failed play,
// with the flags the signal handler sets for one. True when it failed.
bool count_failed_play_start();
