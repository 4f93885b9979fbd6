// The game's proportional bitmap font (characters 32 to 127): registering
// the font block, drawing, colouring and erasing zero-terminated strings, and
// measuring them.
//
// Font block: +0 96 glyph data offsets (u16, from +384), +192 96 glyph widths
// (u16), +384 glyph data. A glyph is font_height rows of code bytes, each row
// covering the glyph's width: bit 7 set skips (b & 0x7F) pixels, clear writes
// one ink pixel.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t font_glyph_height = 27;
inline constexpr uint32_t font_row_stride = 416;
inline constexpr uint32_t font_widths_offset = 192;
inline constexpr uint32_t font_glyphs_offset = 384;

