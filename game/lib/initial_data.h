// The initial-data unpacker: clears the global area below A5 and applies the
// packed records of the module's initial-data stream.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Where the stream lies in the module image.
inline constexpr uint32_t initial_data_stream_at = 0x11CAF4;
