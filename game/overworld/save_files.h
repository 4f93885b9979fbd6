// The NVR save-file layer: an 8-byte header (14-bit checksum word, the
// offsets of the owner name, the extra name and the data part), the two
// packed names and the caller's data part; open files are used through an
// 18-byte handle.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// I$GetStt status code of the NVR free space.
inline constexpr uint32_t nvr_free_space_code = 0x43;

// The handle record.
inline constexpr uint32_t nvr_handle_size = 18;
inline constexpr uint32_t nvr_handle_path = 0;            // u32
inline constexpr uint32_t nvr_handle_memory_type = 4;     // u16
inline constexpr uint32_t nvr_handle_check_word = 6;      // u16, header word 0
inline constexpr uint32_t nvr_handle_first_name = 8;      // u16, header word 1
inline constexpr uint32_t nvr_handle_second_name = 10;    // u16, header word 2
inline constexpr uint32_t nvr_handle_data_offset = 12;    // u16, header word 3
inline constexpr uint32_t nvr_handle_data_position = 14;  // u32
inline constexpr uint32_t nvr_header_size = 8;

// The layer's own error numbers in errno.
inline constexpr uint32_t nvr_error_bad_name = 0x3000;
inline constexpr uint32_t nvr_error_owner = 0x3001;
inline constexpr uint32_t nvr_error_no_handle = 0x3002;
inline constexpr uint32_t nvr_error_transfer = 0x3003;
inline constexpr uint32_t nvr_error_create = 0x3004;
inline constexpr uint32_t nvr_error_open_name = 0x3005;
inline constexpr uint32_t nvr_error_delete = 0x3006;

inline constexpr uint32_t nvr_checksum_mask = 0x3FFF;
inline constexpr uint32_t nvr_name_code_bits = 4;
inline constexpr uint32_t nvr_owner_area = 32;   // packed owner name (31 bytes and a terminator on open)
inline constexpr uint32_t nvr_extra_area = 40;
inline constexpr uint32_t nvr_largest_file = 8192;   // what the store holds
// nvr_checksum's answer for a file that cannot be summed (a read error, a
// file longer than the store): above any sum of 8,192 bytes.
inline constexpr uint32_t nvr_checksum_failed = minus_one;
