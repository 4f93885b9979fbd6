// The 72 × 56 run-length images (hero frames, subscreen icons and border
// pieces) drawn into 8-bit pixel buffers: normal, mirrored left to right,
// and as a silhouette in cycling colours.
//
// Image format, row after row with no header or terminator: a code byte with
// bit 7 set skips (b & 0x7F) pixels; a code b below 0x80 is followed by b + 1
// pixel bytes. Each row's codes cover exactly 72 pixels.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t rle_width = 72;
inline constexpr uint32_t rle_height = 56;

