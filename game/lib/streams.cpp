// Buffered streams of the game library.
#include "game/lib/streams.h"

#include "game/lib/globals.h"

namespace {
uint16_t flags_of(uint32_t record) { return read16(record + sr_flags); }
void set_flags(uint32_t record, uint32_t bits) { write16(record + sr_flags, uint16_t(flags_of(record) | bits)); }
void clear_flags(uint32_t record, uint32_t bits) { write16(record + sr_flags, uint16_t(flags_of(record) & ~bits)); }
uint32_t path_of(uint32_t record) { return read16_signed(record + sr_path); }
uint32_t size_of(uint32_t record) { return read16_signed(record + sr_size); }
constexpr uint16_t close_saved = reg_d2 | reg_a2;
constexpr uint16_t write_out_saved = reg_d2 | reg_a2;
}  // namespace

// Records 0 to 2 become paths 0 (read, not RBF), 1 and 2 (write).
ROUTINE(lib_init_streams)
    COUNT(10);
    {
        uint32_t table = stream_table.address();
        write16(table + sr_flags, sf_read | sf_not_rbf);
        write16(table + sr_path, 0);
        write16(table + stream_record_size + sr_flags, sf_write);
        write16(table + stream_record_size + sr_path, 1);
        write16(table + 2 * stream_record_size + sr_flags, sf_write);
        write16(table + 2 * stream_record_size + sr_path, 2);
    }
    cpu.flag_n = 0;
    cpu.flag_z = 0;
    cpu.flag_v = 0;
    cpu.flag_c = 0;
    RTS();
END_ROUTINE(lib_init_streams)

// A2 = the record being closed.
ROUTINE(lib_close_all_streams)
    COUNT(5);
    save_registers(reg_a2);
    A2 = stream_table.address();
  LOOP(next);
    COUNT(8);
    push_args({A2});
    CALL(stream_close);
    A7 += 4;
    A2 += stream_record_size;
    if (A2 < char_class.address()) AGAIN(next);
    COUNT(4);
    restore_registers(reg_a2);
    RTS();
END_ROUTINE(lib_close_all_streams)

// A2 = the record, D2 = the result.
ROUTINE(stream_close)
    COUNT(8);
    if (arg(1) == 0) {
        D0 = minus_one;
        RTS();
    }
    COUNT(19);
    save_registers(close_saved);
    A2 = saved_arg(close_saved, 1);
    D2 = 0;
    if (flags_of(A2) & sf_set_up) {
        COUNT(7);
        if (!(flags_of(A2) & sf_write)) goto close;
        COUNT(4);
        push_args({A2});
        CALL(stream_flush);
        A7 += 4;
        D2 = D0;
        goto close;
    }
    if (flags_of(A2) == 0) goto release;
    COUNT(5);
  close:
    push_args({path_of(A2)});
    CALL(lib_close);
    A7 += 4;
  release:
    if (!(flags_of(A2) & sf_allocated)) goto clear;
    COUNT(3);
    push_args({read32(A2 + sr_base)});
    CALL(lib_free);
    A7 += 4;
  clear:
    write32(A2 + sr_pos, 0);
    write32(A2 + sr_base, 0);
    write32(A2 + sr_end, 0);
    write16(A2 + sr_flags, 0);
    write16(A2 + sr_size, 0);
    write32(A2 + sr_read_fn, 0);
    write32(A2 + sr_write_fn, 0);
    D0 = D2;
    restore_registers(close_saved);
    RTS();
END_ROUTINE(stream_close)

ROUTINE(stream_flush)
    if (arg(1) == 0 || (flags_of(arg(1)) & (sf_write | sf_error)) != sf_write) {
        COUNT(12);
        D0 = minus_one;
        RTS();
    }
    COUNT(18);
    if (flags_of(arg(1)) & sf_set_up) goto write_out;
    COUNT(3);
    push_args({arg(1)});
    CALL(stream_setup_buffer);
    A7 += 4;
  write_out:
    push_args({arg(1)});
    CALL(stream_write_out);
    A7 += 4;
    RTS();
END_ROUTINE(stream_flush)

// A2 = the record, D2 = the bytes still to write.
ROUTINE(stream_write_out)
    COUNT(6);
    save_registers(write_out_saved);
    A2 = saved_arg(write_out_saved, 1);
    if (flags_of(A2) & sf_write_mode) goto write_mode;
    COUNT(18);
    if (read32(A2 + sr_pos) == read32(A2 + sr_end)) goto write_mode_set;
    COUNT(11);
    push_args({0});   // the seek's whence, pushed before the position is asked for
    push_args({A2});
    CALL(stream_tell);
    A7 += 4;
    push_args({path_of(A2), D0});
    CALL(lib_lseek);
    A7 += 12;
    goto write_mode_set;
  write_mode:
    D2 = read32(A2 + sr_pos) - read32(A2 + sr_base);
    if (D2 == 0) {
        COUNT(12);
        goto write_mode_set;
    }
    COUNT(19);
    write32(A2 + sr_pos, read32(A2 + sr_base));
  LOOP(write);
    push_args({path_of(A2), read32(A2 + sr_pos), D2});
    CALL_GUEST(read32(A2 + sr_write_fn));
    A7 += 12;
    if (D0 == minus_one) {
        COUNT(9);
        set_flags(A2, sf_error);
        write32(A2 + sr_pos, read32(A2 + sr_base));
        restore_registers(write_out_saved);
        RTS();
    }
    COUNT(16);
    D2 -= D0;
    write32(A2 + sr_pos, read32(A2 + sr_pos) + D0);
    if (int32_t(D2) > 0) AGAIN(write);
  write_mode_set:
    set_flags(A2, sf_write_mode);
    write32(A2 + sr_pos, read32(A2 + sr_base));
    write32(A2 + sr_end, read32(A2 + sr_base) + size_of(A2));
    D0 = 0;
    restore_registers(write_out_saved);
    RTS();
END_ROUTINE(stream_write_out)

// The path's position plus the bytes not yet written, or minus those read ahead.
ROUTINE(stream_tell)
    COUNT(8);
    if (arg(1) == 0) {
        D0 = minus_one;
        RTS();
    }
    COUNT(3);
    if (!(flags_of(arg(1)) & (sf_read | sf_write))) {
        D0 = minus_one;
        RTS();
    }
    if (flags_of(arg(1)) & sf_set_up) goto ask;
    COUNT(3);
    push_args({arg(1)});
    CALL(stream_setup_buffer);
    A7 += 4;
  ask:
    push_args({path_of(arg(1)), 0, 1});
    CALL(lib_lseek);
    A7 += 12;
    A0 = arg(1);
    if (flags_of(A0) & sf_write_mode) {
        COUNT(23);
        D0 += read32(A0 + sr_pos) - read32(A0 + sr_base);
    } else {
        COUNT(22);
        D0 += read32(A0 + sr_pos) - read32(A0 + sr_end);
    }
    RTS();
END_ROUTINE(stream_tell)

// stream_setup_buffer's frame: the path's option block (its first byte the device class).
FRAME_LOCAL(path_options, -128, u8)

// Device type, transfer functions, size and buffer of a record; A2 = the
// record, the option block at A6-128.
ROUTINE(stream_setup_buffer)
    COUNT(20);
    link_a6(-128);
    save_registers(reg_a2);
    A2 = frame_arg(1);
    if (flags_of(A2) & (sf_not_rbf | sf_rbf)) goto functions;
    COUNT(15);
    push_args({SS_Opt, path_of(A2), path_options.address()});
    CALL(lib_getstat);
    A7 += 12;
    set_flags(A2, uint8_t(path_options) == 1 ? sf_rbf : sf_not_rbf);
  functions:
    set_flags(A2, sf_set_up);
    if (flags_of(A2) & sf_rbf) {
        write32(A2 + sr_read_fn, jt_stream_read_a.address());
        write32(A2 + sr_write_fn, jt_stream_write_a.address());
    } else {
        write32(A2 + sr_read_fn, jt_stream_read_b.address());
        write32(A2 + sr_write_fn, jt_stream_write_b.address());
    }
    if (read16(A2 + sr_size) == 0) {
        COUNT(5);
        write16(A2 + sr_size, (flags_of(A2) & sf_rbf) ? 512 : 256);
    }
    if (read32(A2 + sr_base) != 0) goto done;
    if (flags_of(A2) & sf_unbuffered) {
        COUNT(14);
        D0 = 0;
        goto install;
    }
    COUNT(18);
    push_args({size_of(A2)});
    CALL(lib_malloc);
    A7 += 4;
  install:
    push_args({A2, D0});
    CALL(stream_set_buffer);
    A7 += 8;
    if (flags_of(A2) & sf_buffer) set_flags(A2, sf_allocated);
  done:
    restore_registers(reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(stream_setup_buffer)

// A2 = the record.
ROUTINE(stream_set_buffer)
    COUNT(22);
    save_registers(reg_a2);
    A2 = saved_arg(reg_a2, 1);
    if (!(flags_of(A2) & sf_write_mode)) goto free_old;
    COUNT(3);
    push_args({A2});
    CALL(stream_flush);
    A7 += 4;
  free_old:
    if (!(flags_of(A2) & sf_allocated)) goto install;
    COUNT(4);
    push_args({read32(A2 + sr_base)});
    CALL(lib_free);
    A7 += 4;
    clear_flags(A2, sf_allocated);
  install:
    clear_flags(A2, sf_write_mode | sf_buffer | sf_unbuffered);
    write32(A2 + sr_base, saved_arg(reg_a2, 2));
    if (saved_arg(reg_a2, 2) != 0) {
        set_flags(A2, sf_buffer);
        if (read16(A2 + sr_size) == 0) {
            COUNT(2);
            write16(A2 + sr_size, 512);
        }
    } else {
        COUNT(1);
        write32(A2 + sr_base, A2 + sr_one_byte);
        set_flags(A2, sf_unbuffered);
        write16(A2 + sr_size, 1);
    }
    write32(A2 + sr_end, read32(A2 + sr_base) + size_of(A2));
    write32(A2 + sr_pos, read32(A2 + sr_end));
    restore_registers(reg_a2);
    RTS();
END_ROUTINE(stream_set_buffer)
