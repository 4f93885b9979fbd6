// The initial-data unpacker: clears the global area below A5 and applies the
// packed records of the module's initial-data stream.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(unpack_initial_data, 0x11C9FC);
ROUTINE_DECL(unpack_read_value, 0x11CAB2);   // A0 stream, D6.w bytes -> D5
ROUTINE_DECL(unpack_clear_area, 0x11CAC0);   // A2 start, D1 bytes

// Where the stream lies in the module image.
inline constexpr uint32_t initial_data_stream_at = 0x11CAF4;
