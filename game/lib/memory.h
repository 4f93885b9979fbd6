// Fill and move of guest memory blocks. Guest memory is read and written
// through the accessors; the unit size only sets the clock cost.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_memset, 0x11ee08);
ROUTINE_DECL(lib_memmove, 0x11ee68);
ROUTINE_DECL(memmove_core, 0x11ee88);        // A0 = dst, A2 = src, D2 = count
ROUTINE_DECL(memmove_fwd_block, 0x11eeb0);   // A0, A2 even; D2 = 16-bit words
ROUTINE_DECL(memmove_back_block, 0x11eefa);  // A0, A2 even, past the end; D2 = words
