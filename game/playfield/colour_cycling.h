// Colour cycling: copies of the FCT colour-load instructions of the
// background (fct_B entries 126 to 141) and of the sprites (fct_A entries 110
// to 141), filled from the loaded palette, and the step routines that pass
// the colours of up to six (background) or four (sprite) ranges one entry up.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t bg_cycle_ranges = 6;
inline constexpr uint32_t sprite_cycle_ranges = 4;
inline constexpr uint32_t bg_cycle_entries = 16;
inline constexpr uint32_t sprite_cycle_entries = 32;
// The first FCT entries the callers write the copies to.
inline constexpr uint32_t bg_cycle_fct_entry = 126;
inline constexpr uint32_t sprite_cycle_fct_entry = 110;
