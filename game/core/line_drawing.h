// Straight lines of one colour in the 416-byte-wide buffer named by
// text_buffer, both end points drawn, no clipping.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

