// The NVR save-file layer. Save files are outside input: a header shorter
// than 8 bytes, header offsets out of order or past the end of the file, an
// owner name that is empty or longer than 31 bytes, a file longer than the
// store and a read error while summing are refused as failed opens; the
// header is checked on every open, the any-owner name's too. The create
// refuses names that do not fit their areas and owner names the open could
// not read back whole.
#include "game/overworld/save_files.h"

#include "game/lib/globals.h"
#include "game/overworld/name_packing.h"
#include "runtime/machine/log.h"

namespace {

bool short_header_logged, bad_offsets_logged, header_logged, long_file_logged, short_name_logged, read_error_logged,
    long_name_logged;

constexpr uint16_t create_saved = reg_d2 | reg_d3 | reg_d4 | reg_a2;
constexpr uint16_t checked_saved = reg_d2 | reg_a2;
constexpr uint16_t summed_saved = reg_d2 | reg_d3 | reg_a2;

// The handle's path and offsets.
uint32_t path_of(uint32_t handle) { return read32(handle + nvr_handle_path); }

// The header of the handle: the names after the 8 header bytes, the
// offsets in order and the data part starting inside a file of `size` bytes.
bool header_in_order(uint32_t handle, uint32_t size) {
    uint32_t first = read16(handle + nvr_handle_first_name), second = read16(handle + nvr_handle_second_name),
             data = read16(handle + nvr_handle_data_offset);
    return nvr_header_size <= first && first <= second && second <= data && data <= size;
}

// Whether the owner name of `owner_count` characters packs into what the
// open reads back (31 characters, 31 bytes) and the extra name into its area.
bool names_fit(uint32_t owner, uint32_t owner_count, uint32_t extra, uint32_t extra_count) {
    return owner_count <= unpack_character_limit &&
           packed_length(owner, owner_count, nvr_name_table.address(), nvr_name_code_bits) <= nvr_owner_area - 1 &&
           packed_length(extra, extra_count, nvr_name_table.address(), nvr_name_code_bits) <= nvr_extra_area;
}

}  // namespace

// (size, memory type) -> D0 the block, or 0.
ROUTINE(nvr_alloc)
    COUNT(3);
    push_args({arg(1), arg(2)});
    CALL(lib_srqcmem);
    COUNT(4);
    A7 += 8;
    if (D0 == minus_one) D0 = 0;
    RTS();
END_ROUTINE(nvr_alloc)

// (size, block): the size comes first.
ROUTINE(nvr_free)
    COUNT(3);
    push_args({arg(1), arg(2)});
    CALL(lib_srtmem);
    COUNT(2);
    A7 += 8;
    RTS();
END_ROUTINE(nvr_free)

// (file name) -> D0 1 when it ends in "nvri", else 0 with errno 0x3000. A
// name shorter than four characters fails without a look before its start.
ROUTINE(nvr_name_ok)
    COUNT(4);
    save_registers(reg_a2);
    A2 = saved_arg(reg_a2, 1);
    push_args({A2});
    CALL(lib_strlen);
    COUNT(3);
    A7 += 4;
    A0 = A2 + D0;
    if (int32_t(D0) >= 4 && read8(A0 - 4) == 'n' && read8(A0 - 3) == 'v' && read8(A0 - 2) == 'r' &&
        read8(A0 - 1) == 'i') {
        COUNT(11);
        D0 = 1;
    } else {
        COUNT(6);
        lib_errno = nvr_error_bad_name;
        D0 = 0;
    }
    restore_registers(reg_a2);
    RTS();
END_ROUTINE(nvr_name_ok)

// (file name) -> D0 0, or -1 with errno 0x3006.
ROUTINE(nvr_delete)
    COUNT(3);
    push_args({arg(1)});
    CALL(nvr_name_ok);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto refused;
    COUNT(2);
    push_args({arg(1)});
    CALL(lib_delete);
    COUNT(3);
    A7 += 4;
    if (D0 == minus_one) goto refused;
    COUNT(2);
    D0 = 0;
    RTS();
  refused:
    COUNT(3);
    lib_errno = nvr_error_delete;
    D0 = minus_one;
    RTS();
END_ROUTINE(nvr_delete)

// (file name, owner name, extra name, data size, memory type) -> D0 the
// handle, or 0. The packed names go into areas of the frame. D2 and D3 hold
// the lengths, then the packed lengths; D4 is 1 while a name does not fit,
// then the path; A2 the handle.
FRAME_LOCAL(packed_owner, -32, u8)
FRAME_LOCAL(packed_extra, -72, u8)

ROUTINE(nvr_create)
    COUNT(6);
    link_a6(-72);
    save_registers(create_saved);
    push_args({frame_arg(2)});
    CALL(lib_strlen);
    COUNT(4);
    A7 += 4;
    D2 = int32_t(D0) > int32_t(nvr_owner_area) ? nvr_owner_area : D0;
    push_args({frame_arg(3)});
    CALL(lib_strlen);
    COUNT(4);
    A7 += 4;
    D3 = int32_t(D0) > int32_t(nvr_extra_area) ? nvr_extra_area : D0;
    // A name the areas cannot hold is not packed; it is refused once the
    // file name has passed its test. The owner name must be one the open
    // reads back whole: at most 31 characters in at most 31 packed bytes.
    D4 = names_fit(frame_arg(2), D2, frame_arg(3), D3) ? 0 : 1;
    if (D4 != 0) goto test_name;
    COUNT(7);
    packed_owner = 0;   // an empty name is stored as one 0 byte
    push_args({frame_arg(2), packed_owner.address(), D2, nvr_name_table.address(), nvr_name_code_bits});
    CALL(pack_bits);
    COUNT(8);
    A7 += 20;
    D2 = D0;
    packed_extra = 0;
    push_args({frame_arg(3), packed_extra.address(), D3, nvr_name_table.address(), nvr_name_code_bits});
    CALL(pack_bits);
    COUNT(4);
    A7 += 20;
    D3 = D0;
  test_name:
    push_args({frame_arg(1)});
    CALL(nvr_name_ok);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) goto done;
    if (D4 != 0) {
        COUNT(4);
        if (log_first_time(long_name_logged))
            log_message(1, "NVR file names do not fit their packed areas; the file is not created");
        lib_errno = nvr_error_create;
        D0 = 0;
        goto done;
    }
    COUNT(8);
    push_args({frame_arg(1), 3, 0x5B, nvr_header_size + D2 + D3 + frame_arg(4)});
    CALL(lib_create);
    COUNT(3);
    A7 += 16;
    if (D0 == minus_one) goto create_failed;
    COUNT(4);
    D4 = D0;
    push_args({nvr_handle_size, frame_arg(5)});
    CALL(nvr_alloc);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto no_handle;
    COUNT(12);
    A2 = D0;
    write16(A2 + nvr_handle_first_name, uint16_t(nvr_header_size));
    write16(A2 + nvr_handle_second_name, uint16_t(nvr_header_size + D2));
    write16(A2 + nvr_handle_data_offset, uint16_t(nvr_header_size + D2 + D3));
    write16(A2 + nvr_handle_check_word, 0);
    push_args({D4, A2 + nvr_handle_check_word, nvr_header_size});
    CALL(lib_write);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto write_failed;
    COUNT(2);
    push_args({D4, packed_owner.address(), D2});
    CALL(lib_write);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto write_failed;
    COUNT(2);
    push_args({D4, packed_extra.address(), D3});
    CALL(lib_write);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto write_failed;
    COUNT(6);
    write32(A2 + nvr_handle_path, D4);
    write16(A2 + nvr_handle_memory_type, uint16_t(frame_arg(5)));
    write32(A2 + nvr_handle_data_position, read16(A2 + nvr_handle_data_offset));
    D0 = A2;
    goto done;
  write_failed:
    COUNT(3);
    push_args({nvr_handle_size, A2});
    CALL(nvr_free);
    COUNT(1);
    A7 += 8;
  no_handle:
    COUNT(2);
    push_args({D4});
    CALL(lib_close);
    COUNT(1);
    A7 += 4;
  create_failed:
    COUNT(2);
    lib_errno = nvr_error_create;
    D0 = 0;
  done:
    COUNT(3);
    restore_registers(create_saved);
    unlink_a6();
    RTS();
END_ROUTINE(nvr_create)

// (file name, owner name, memory type) -> D0 the handle, or 0. errno is
// cleared around nvr_open_checked to see whether it has released the handle
// (a name mismatch, 0x3001) and put back whenever the call left it
// untouched, an open that succeeds included.
ROUTINE(nvr_open)
    COUNT(5);
    save_registers(reg_d2 | reg_a2);
    push_args({nvr_handle_size, saved_arg(reg_d2 | reg_a2, 3)});
    CALL(nvr_alloc);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto done;
    COUNT(8);
    A2 = D0;
    D2 = lib_errno;
    lib_errno = 0;
    push_args({saved_arg(reg_d2 | reg_a2, 1), saved_arg(reg_d2 | reg_a2, 2), saved_arg(reg_d2 | reg_a2, 3), A2});
    CALL(nvr_open_checked);
    COUNT(3);
    A7 += 16;
    if (D0 == A2) {
        COUNT(2);
        if (lib_errno == 0) lib_errno = D2;
        goto done;
    }
    COUNT(3);
    if (lib_errno == 0) lib_errno = D2;
    else if (lib_errno == nvr_error_owner) goto released;
    COUNT(2);
    push_args({nvr_handle_size, A2});
    CALL(nvr_free);
    COUNT(1);
    A7 += 8;
  released:
    COUNT(1);
    D0 = 0;
  done:
    COUNT(2);
    restore_registers(reg_d2 | reg_a2);
    RTS();
END_ROUTINE(nvr_open)

// (file name, owner name, memory type, handle) -> D0 the handle, or 0. D2
// holds the path, A2 the handle; the stored owner name is unpacked into the
// frame.
FRAME_LOCAL(stored_owner, -32, u8)

ROUTINE(nvr_open_checked)
    COUNT(5);
    link_a6(-32);
    save_registers(checked_saved);
    push_args({frame_arg(1)});
    CALL(nvr_name_ok);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) {
        COUNT(2);
        lib_errno = nvr_error_open_name;
        goto done;
    }
    COUNT(2);
    push_args({frame_arg(1), 3});
    CALL(lib_open);
    COUNT(3);
    A7 += 8;
    if (D0 == minus_one) {
        COUNT(1);
        D0 = 0;
        goto done;
    }
    COUNT(4);
    D2 = D0;
    A2 = frame_arg(4);
    if (A2 == 0) goto close_path;
    COUNT(4);
    write32(A2 + nvr_handle_path, D2);
    write16(A2 + nvr_handle_memory_type, uint16_t(frame_arg(3)));
    push_args({D2, A2 + nvr_handle_check_word, nvr_header_size});
    CALL(lib_read);
    COUNT(3);
    A7 += 12;
    if (D0 != nvr_header_size) {
        if (D0 != minus_one && log_first_time(short_header_logged))
            log_message(1, "NVR file with a header of %u bytes refused", D0);
        goto close_path;
    }
    COUNT(3);
    push_args({frame_arg(2), nvr_any_name.address()});
    CALL(lib_strcmp);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto summed;
    COUNT(3);
    push_args({A2, stored_owner.address()});
    CALL(nvr_read_names);
    COUNT(3);
    A7 += 8;
    if (D0 != 0) goto other_owner;
    COUNT(3);
    push_args({frame_arg(2), stored_owner.address()});
    CALL(lib_strcmp);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto summed;
  other_owner:
    COUNT(4);
    lib_errno = nvr_error_owner;
    push_args({D2});
    CALL(lib_close);
    COUNT(3);
    A7 += 4;
    push_args({nvr_handle_size, A2});
    CALL(nvr_free);
    COUNT(3);
    A7 += 8;
    D0 = 0;
    goto done;
  summed:
    // Whichever owner name was given: the header's offsets in order and the
    // file not ending before its data part.
    COUNT(4);
    push_args({D2, 0, 2});
    CALL(lib_lseek);
    COUNT(6);
    A7 += 12;
    if (D0 == minus_one || !header_in_order(A2, D0)) {
        if (D0 != minus_one && log_first_time(header_logged))
            log_message(1, "NVR file with header offsets %u, %u, %u and %u bytes refused",
                        read16(A2 + nvr_handle_first_name), read16(A2 + nvr_handle_second_name),
                        read16(A2 + nvr_handle_data_offset), D0);
        goto close_path;
    }
    COUNT(2);
    push_args({A2});
    CALL(nvr_checksum);
    COUNT(5);
    A7 += 4;
    if (D0 == nvr_checksum_failed || ((D0 ^ read16(A2 + nvr_handle_check_word)) & nvr_checksum_mask) != 0)
        goto close_path;
    COUNT(3);
    write32(A2 + nvr_handle_data_position, read16(A2 + nvr_handle_data_offset));
    D0 = A2;
    goto done;
  close_path:
    COUNT(2);
    push_args({D2});
    CALL(lib_close);
    COUNT(2);
    A7 += 4;
    D0 = 0;
  done:
    COUNT(3);
    restore_registers(checked_saved);
    unlink_a6();
    RTS();
END_ROUTINE(nvr_open_checked)

// The data part's read and write: (handle, buffer, count) -> D0 the bytes
// moved, or -1; the data position moves on by them.
#define NVR_TRANSFER(name, binding)                                                          \
    ROUTINE(name)                                                                            \
        COUNT(4);                                                                            \
        save_registers(reg_a2);                                                              \
        A2 = saved_arg(reg_a2, 1);                                                           \
        if (A2 == 0) {                                                                       \
            COUNT(3);                                                                        \
            lib_errno = nvr_error_no_handle;                                                 \
            D0 = minus_one;                                                                  \
            goto done;                                                                       \
        }                                                                                    \
        COUNT(4);                                                                            \
        push_args({path_of(A2), read32(A2 + nvr_handle_data_position), 0});                  \
        CALL(lib_lseek);                                                                     \
        COUNT(3);                                                                            \
        A7 += 12;                                                                            \
        if (D0 == minus_one) goto transfer_failed;                                           \
        COUNT(4);                                                                            \
        push_args({path_of(A2), saved_arg(reg_a2, 2), saved_arg(reg_a2, 3)});                \
        CALL(binding);                                                                       \
        COUNT(3);                                                                            \
        A7 += 12;                                                                            \
        if (D0 == minus_one) goto transfer_failed;                                           \
        COUNT(2);                                                                            \
        write32(A2 + nvr_handle_data_position, read32(A2 + nvr_handle_data_position) + D0); \
        goto done;                                                                           \
      transfer_failed:                                                                       \
        COUNT(2);                                                                            \
        lib_errno = nvr_error_transfer;                                                      \
        D0 = minus_one;                                                                      \
      done:                                                                                  \
        COUNT(2);                                                                            \
        restore_registers(reg_a2);                                                           \
        RTS();                                                                               \
    END_ROUTINE(name)

NVR_TRANSFER(nvr_write_data, lib_write)
NVR_TRANSFER(nvr_read_data, lib_read)

// (handle) -> D0 0, or -1 with the handle kept.
ROUTINE(nvr_close)
    COUNT(2);
    push_args({arg(1)});
    CALL(nvr_update_header);
    COUNT(3);
    A7 += 4;
    if (D0 != 0) {
        COUNT(2);
        D0 = minus_one;
        RTS();
    }
    COUNT(2);
    push_args({nvr_handle_size, arg(1)});
    CALL(nvr_free);
    COUNT(3);
    A7 += 8;
    D0 = 0;
    RTS();
END_ROUTINE(nvr_close)

// (handle) -> D0 0, or -1: the checksum into the check word (bits 15..14
// kept), the word to file offset 0, and the path closed.
ROUTINE(nvr_update_header)
    COUNT(4);
    save_registers(reg_a2);
    A2 = saved_arg(reg_a2, 1);
    if (A2 == 0) {
        COUNT(3);
        lib_errno = nvr_error_no_handle;
        D0 = minus_one;
        goto done;
    }
    COUNT(2);
    push_args({A2});
    CALL(nvr_checksum);
    COUNT(2);
    A7 += 4;
    if (D0 == nvr_checksum_failed) goto done;
    COUNT(8);
    write16(A2 + nvr_handle_check_word,
            uint16_t((read16(A2 + nvr_handle_check_word) & ~nvr_checksum_mask) | (D0 & nvr_checksum_mask)));
    push_args({path_of(A2), 0, 0});
    CALL(lib_lseek);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto done;
    COUNT(4);
    push_args({path_of(A2), A2 + nvr_handle_check_word, 2});
    CALL(lib_write);
    COUNT(3);
    A7 += 12;
    push_args({path_of(A2)});
    CALL(lib_close);
    COUNT(3);
    A7 += 4;
    if (D0 != minus_one) D0 = 0;
  done:
    COUNT(2);
    restore_registers(reg_a2);
    RTS();
END_ROUTINE(nvr_update_header)

// (handle) -> D0 the sum of the bytes from the first-name offset to the end,
// read one at a time into the frame; nvr_checksum_failed on a read error or
// past the store's 8,192 bytes. D2 the sum, D3 the offset of the next byte.
FRAME_LOCAL(checksum_byte, -2, u8)

ROUTINE(nvr_checksum)
    COUNT(6);
    link_a6(-2);
    save_registers(summed_saved);
    A2 = frame_arg(1);
    push_args({path_of(A2), read16(A2 + nvr_handle_first_name), 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    D2 = 0;
    D3 = read16(A2 + nvr_handle_first_name);
  LOOP(next_byte);
    COUNT(2);
    push_args({path_of(A2), checksum_byte.address(), 1});
    CALL(lib_read);
    COUNT(3);
    A7 += 12;
    if (D0 == 1) {
        COUNT(2);
        if (D3 >= nvr_largest_file) {
            if (log_first_time(long_file_logged))
                log_message(1, "NVR file longer than %u bytes refused", nvr_largest_file);
            D2 = nvr_checksum_failed;
            goto done;
        }
        COUNT(4);
        D2 += uint32_t(checksum_byte);
        D3 += 1;
        AGAIN(next_byte);
    }
    COUNT(1);
    if (D0 != 0) {
        if (log_first_time(read_error_logged)) log_message(1, "NVR file read error %u while summing", lib_errno & 0xFFFF);
        D2 = nvr_checksum_failed;
    }
  done:
    COUNT(4);
    D0 = D2;
    restore_registers(summed_saved);
    unlink_a6();
    RTS();
END_ROUTINE(nvr_checksum)

// (handle, buffer) -> D0 0 with the stored owner name unpacked into the
// buffer (terminated), or -1 with the buffer an empty string. The packed
// bytes are read into the frame; D2 holds their number, A2 the handle.
FRAME_LOCAL(name_bytes, -32, u8)

ROUTINE(nvr_read_names)
    COUNT(5);
    link_a6(-32);
    save_registers(checked_saved);
    A2 = frame_arg(1);
    if (A2 == 0) {
        COUNT(3);
        lib_errno = nvr_error_no_handle;
        D0 = minus_one;
        goto done;
    }
    // A file longer than the store has a byte at offset 8,192.
    COUNT(2);
    push_args({path_of(A2), nvr_largest_file, 0});
    CALL(lib_lseek);
    COUNT(2);
    A7 += 12;
    push_args({path_of(A2), name_bytes.address(), 1});
    CALL(lib_read);
    COUNT(3);
    A7 += 12;
    if (D0 != 0) {
        if (D0 == 1 && log_first_time(long_file_logged))
            log_message(1, "NVR file longer than %u bytes refused", nvr_largest_file);
        goto empty;
    }
    COUNT(3);
    push_args({path_of(A2), read16(A2 + nvr_handle_first_name), 0});
    CALL(lib_lseek);
    COUNT(3);
    A7 += 12;
    if (D0 == minus_one) goto empty;
    COUNT(4);
    D2 = uint32_t(int32_t(read16(A2 + nvr_handle_second_name)) - int32_t(read16(A2 + nvr_handle_first_name)));
    if (D2 == 0) goto empty;
    if (int32_t(D2) < 0 || D2 > nvr_owner_area - 1) {
        if (log_first_time(bad_offsets_logged))
            log_message(1, "NVR file with name offsets %u and %u refused", read16(A2 + nvr_handle_first_name),
                        read16(A2 + nvr_handle_second_name));
        goto empty;
    }
    COUNT(3);
    push_args({path_of(A2), name_bytes.address(), D2});
    CALL(lib_read);
    COUNT(3);
    A7 += 12;
    if (D0 != D2) {
        if (D0 != 0 && D0 != minus_one && log_first_time(short_name_logged))
            log_message(1, "NVR file ends inside its owner name; refused");
        goto empty;
    }
    COUNT(6);
    write8(name_bytes.address() + D2, 0);
    push_args({name_bytes.address(), frame_arg(2), D2, nvr_name_table.address(), nvr_name_code_bits});
    CALL(unpack_bits);
    COUNT(4);
    A7 += 20;
    write8(frame_arg(2) + D0, 0);
    D0 = 0;
    goto done;
  empty:
    COUNT(3);
    write8(frame_arg(2), 0);
    D0 = minus_one;
  done:
    COUNT(3);
    restore_registers(checked_saved);
    unlink_a6();
    RTS();
END_ROUTINE(nvr_read_names)

// The free NVR bytes of the open path in D0, or -1; D2 to D7 and the address
// registers are kept, errno is not touched.
ROUTINE(nvr_free_space)
    COUNT(3);
    save_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7);
    D1 = nvr_free_space_code;
    TRAP0(I_GetStt);
    COUNT(3);
    D0 = cpu.flag_c ? minus_one : D2;
    restore_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7);
    RTS();
END_ROUTINE(nvr_free_space)
