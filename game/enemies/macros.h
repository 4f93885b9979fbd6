// Animation and movement macros. An action_macro is a list of image numbers
// (words 0 to 23) ended by 999, which restarts it; a move_macro a list of
// macro_word steps ended by 0xFFFF. A macro_word names an image (bits 0-4,
// added to a base image) and moves the sprite by up to 15 cells each way:
// bits 8-11 the x step, negated by bit 6; bits 12-15 the y step, negated by
// bit 7. The move macros of the whole game are numbered 1 to 50 through
// macro_table, built from the sprite_macro_block at start.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t macro_table_entries = 50;

// The sprite_macro_block: +8 the offset of its macro-word area, +12 the
// number of macros, +16 one long per macro, its offset into the area in words.
namespace sprite_macro_block {
inline constexpr uint32_t words_offset = 8;
inline constexpr uint32_t macro_count = 12;
inline constexpr uint32_t macro_offsets = 16;
inline constexpr uint32_t size = 2048;
}  // namespace sprite_macro_block

namespace macro_word {
inline constexpr uint32_t frame_mask = 0x1F;
inline constexpr uint32_t negate_x = 0x40;
inline constexpr uint32_t negate_y = 0x80;
inline constexpr uint32_t x_shift = 8;
inline constexpr uint32_t y_shift = 12;
inline constexpr uint32_t step_mask = 0xF;
}  // namespace macro_word

// Set once a block claiming more than 50 macros was cut to 50, and once an
// enemy was asked for an action id neither of its entries holds (its action
// then stays as it was): each is logged once.
extern bool macro_count_logged;
extern bool missing_action_logged;
