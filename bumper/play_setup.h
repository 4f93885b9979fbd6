// The intro program's play setup routines.
#pragma once

#include <cstdint>

#include "bumper/globals.h"
#include "bumper/routines.h"

// The signals of the intro's play: its end and each frame.
inline constexpr uint32_t play_signal = 300;
inline constexpr uint32_t frame_signal = 302;
// The ring of the intro's frames: three sectors.
inline constexpr uint32_t ring_sectors = 3;

// Display id k of the block at bumper_display_ids: fct_A, fct_B, lct_A0, lct_B0.
inline uint32_t display_id(uint32_t k) { return read32(bumper_display_ids + 4 * k); }
