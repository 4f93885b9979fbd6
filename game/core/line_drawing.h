// Straight lines of one colour in the 416-byte-wide buffer named by
// text_buffer, both end points drawn, no clipping.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(draw_line, 0x100482);   // (x0, y0, x1, y1, colour)
