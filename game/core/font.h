// The game's proportional bitmap font (characters 32 to 127): registering
// the font block, drawing, colouring and erasing zero-terminated strings, and
// measuring them.
//
// Font block: +0 96 glyph data offsets (u16, from +384), +192 96 glyph widths
// (u16), +384 glyph data. A glyph is font_height rows of code bytes, each row
// covering the glyph's width: bit 7 set skips (b & 0x7F) pixels, clear writes
// one ink pixel.
#pragma once

#include "runtime/machine/translated.h"

inline constexpr uint32_t font_glyph_height = 27;
inline constexpr uint32_t font_row_stride = 416;
inline constexpr uint32_t font_widths_offset = 192;
inline constexpr uint32_t font_glyphs_offset = 384;

ROUTINE_DECL(load_font, 0x101982);           // (font block)
ROUTINE_DECL(font_draw, 0x1019ca);           // (x, y, string, buffer), ink 7
ROUTINE_DECL(color_font_draw, 0x101a08);     // (x, y, string, buffer, colour)
ROUTINE_DECL(font_erase, 0x101a50);          // (x, y, string, buffer), ink 12
ROUTINE_DECL(font_blit, 0x101a90);           // (x, y, string) into text_buffer, ink 7
ROUTINE_DECL(color_font_blit, 0x101b3e);     // (x, y, string, colour) into text_buffer
ROUTINE_DECL(font_erase_blit, 0x101bf0);     // (x, y, string) into text_buffer, ink 12
ROUTINE_DECL(font_string_width, 0x101c9e);   // (string) -> D0 pixels
