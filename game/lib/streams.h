// The game library's buffered streams over OS-9 paths: 32 records of 28 bytes
// in stream_table, the three standard streams set up at start and every
// stream closed at exit.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_close_all_streams, 0x11e4de);
ROUTINE_DECL(stream_close, 0x11e504);
ROUTINE_DECL(stream_flush, 0x11e594);
ROUTINE_DECL(stream_write_out, 0x11e5d2);
ROUTINE_DECL(stream_tell, 0x11e678);
ROUTINE_DECL(stream_setup_buffer, 0x11e70c);
ROUTINE_DECL(stream_set_buffer, 0x11e7e2);
ROUTINE_DECL(lib_init_streams, 0x11ea14);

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
