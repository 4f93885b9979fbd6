// Whole-buffer clears, fixed-size erases through the row-offset table, and
// the save-and-copy / restore pair of the 704-byte-wide map buffers.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(clear_buffer_384x240, 0x100124);   // (buffer)
ROUTINE_DECL(clear_buffer_416x240, 0x10015e);   // (buffer)
ROUTINE_DECL(blit_rect_save_704, 0x100190);     // (image, dest, save, width, height)
ROUTINE_DECL(restore_rect_704, 0x1001d0);       // (dest, saved, width, height)
ROUTINE_DECL(erase_block_32x32, 0x10031e);      // (x, y, buffer), 4-pixel units
ROUTINE_DECL(erase_sprite_area, 0x1003b0);      // (x, y, buffer, line_offset, rows_minus_one)
ROUTINE_DECL(erase_block_16x16, 0x10040a);      // (x, y, buffer)
ROUTINE_DECL(erase_block_16x4, 0x100446);       // (x, y, buffer)
