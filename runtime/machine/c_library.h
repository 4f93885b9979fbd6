// Host-level rules that the game module's library and the intro program's
// library share, written once: the argument splitter's separators and
// quotes, the heap's block header and unit rule, the CSD line's field marks.
// Each library's routines stay its own; these are their common pieces.
#pragma once

#include <cstdint>

// Argument splitting: bytes between words (NUL, blank, tab, comma), the two
// quotes that open a word running to the same quote, the line's end.
constexpr bool clib_word_separator(uint32_t b) { return b == 0 || b == ' ' || b == '\t' || b == ','; }
constexpr bool clib_quote(uint32_t b) { return b == '"' || b == '\''; }
inline constexpr uint8_t clib_line_end = 0x0D;

// Heap: an allocated block's header is {tag, units}; a unit is 8 bytes; a
// request of s bytes takes (s + 15) / 8 units, the header's unit included.
inline constexpr uint32_t clib_block_tag = 0x8765ABCDu;
inline constexpr uint32_t clib_unit_bytes = 8;
constexpr uint32_t clib_units_for(uint32_t bytes) { return ((bytes + 7u) >> 3) + 1u; }

// CSD lines: "type:name:fields..." ended by a carriage return.
inline constexpr uint8_t clib_csd_field_mark = ':';
