// The game library's buffered streams over OS-9 paths: 32 records of 28 bytes
// in stream_table, the three standard streams set up at start and every
// stream closed at exit.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// A stream record's fields (offsets) and flag bits.
inline constexpr uint32_t stream_record_size = 28;
inline constexpr uint32_t stream_count = 32;
enum StreamField : uint32_t {
    sr_pos = 0, sr_base = 4, sr_end = 8, sr_flags = 12, sr_path = 14,
    sr_one_byte = 16, sr_size = 18, sr_read_fn = 20, sr_write_fn = 24,
};
enum StreamFlag : uint16_t {
    sf_read = 0x0001, sf_write = 0x0002, sf_unbuffered = 0x0004, sf_buffer = 0x0008,
    sf_error = 0x0020, sf_not_rbf = 0x0040, sf_rbf = 0x0080, sf_write_mode = 0x0100,
    sf_allocated = 0x0200, sf_set_up = 0x8000,
};
