// Whole-buffer clears, fixed-size erases through the row-offset table, and
// the save-and-copy / restore pair of the 704-byte-wide map buffers.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"


// The row_offsets entry of a line: the long at the 16-bit signed byte offset
// 4 × line.
inline uint32_t row_offset_entry(uint32_t table, uint32_t line) { return read32(word_indexed(table, line * 4u)); }
