// CSD readers of the game library. Each call opens the CSD file, reads it
// line by line into csd_line_buffer and closes it before returning.
#include "game/lib/csd.h"

#include "game/lib/globals.h"
#include "game/lib/c_library.h"

namespace {
constexpr uint16_t name_equal_saved = reg_d2 | reg_a2 | reg_a3;
constexpr uint16_t devname_saved = reg_d2 | reg_d3;
constexpr uint16_t devparam_saved = reg_d2 | reg_a2;
}  // namespace

ROUTINE(lib_set_carry)
    COUNT(2);
    cpu.flag_c = 1;
    RTS();
END_ROUTINE(lib_set_carry)

ROUTINE(csd_after_colon)
    COUNT(5);
    A0 = arg(1);
  LOOP(scan);
    COUNT(3);
    A0 += 1;
    if (read8(A0 - 1) != clib_csd_field_mark) AGAIN(scan);
    D0 = A0;
    RTS();
END_ROUTINE(csd_after_colon)

// A2 = name, A3 = field, D2 = the upper-case byte of name.
ROUTINE(csd_name_equal)
    save_registers(name_equal_saved);
    A2 = saved_arg(name_equal_saved, 1);
    A3 = saved_arg(name_equal_saved, 2);
  LOOP(next);
    if (read8(A2) == 0) goto end;
    if (read8(A2) == clib_csd_field_mark) {
        COUNT(6);
        goto end;
    }
    push_args({sign_extend8(read8(A2))});
    CALL(lib_toupper);
    A7 += 4;
    D2 = D0;
    push_args({sign_extend8(read8(A3))});
    CALL(lib_toupper);
    A7 += 4;
    if (D0 != D2) {
        COUNT(36);
        D0 = 0;
        goto done;
    }
    COUNT(24);
    A2 += 1;
    A3 += 1;
    AGAIN(next);
  end:
    if (read8(A3) == 0) {
        COUNT(18);
        D0 = 1;
    } else if (read8(A3) == clib_csd_field_mark) {
        COUNT(21);
        D0 = 1;
    } else {
        COUNT(20);
        D0 = 0;
    }
  done:
    restore_registers(name_equal_saved);
    RTS();
END_ROUTINE(csd_name_equal)

// D2 = the path, D3 = the number of the next line of the type.
ROUTINE(csd_devname)
    COUNT(8);
    save_registers(devname_saved);
    push_args({csd_path_name, 1});
    CALL(lib_open);
    A7 += 8;
    if (D0 == minus_one) {
        COUNT(8);
        D0 = 0;
        restore_registers(devname_saved);
        RTS();
    }
    COUNT(4);
    D2 = D0;
    D3 = 1;
  LOOP(line);
    COUNT(6);
    push_args({D2, csd_line_buffer.address(), csd_line_size});
    CALL(lib_readln);
    A7 += 12;
    if (int32_t(D0) <= 0) goto end;
    push_args({csd_line_buffer.address()});
    CALL(lib_atoi);
    A7 += 4;
    if (D0 != saved_arg(devname_saved, 1)) {
        COUNT(6);
        AGAIN(line);
    }
    D3 += 1;
    if (D3 - 1 != saved_arg(devname_saved, 2)) {
        COUNT(10);
        AGAIN(line);
    }
    COUNT(24);
    push_args({D2});
    CALL(lib_close);
    A7 += 4;
    push_args({csd_line_buffer.address()});
    CALL(csd_name_field);
    A7 += 4;
    push_args({D0});
    CALL(lib_strdup);
    A7 += 4;
    restore_registers(devname_saved);
    RTS();
  end:
    COUNT(10);
    push_args({D2});
    CALL(lib_close);
    A7 += 4;
    D0 = 0;
    restore_registers(devname_saved);
    RTS();
END_ROUTINE(csd_devname)

// D2 = the path, A2 = the name field of the line read.
ROUTINE(csd_devparam)
    COUNT(7);
    if (arg(1) == 0) {
        D0 = 0;
        RTS();
    }
    COUNT(5);
    save_registers(devparam_saved);
    push_args({csd_path_name, 1});
    CALL(lib_open);
    A7 += 8;
    if (D0 == minus_one) {
        COUNT(4);
        D0 = 0;
        restore_registers(devparam_saved);
        RTS();
    }
    COUNT(2);
    D2 = D0;
  LOOP(line);
    COUNT(6);
    push_args({D2, csd_line_buffer.address(), csd_line_size});
    CALL(lib_readln);
    A7 += 12;
    if (int32_t(D0) <= 0) goto end;
    push_args({csd_line_buffer.address()});
    CALL(csd_after_colon);
    A7 += 4;
    A2 = D0;
    push_args({saved_arg(devparam_saved, 1), A2});
    CALL(csd_name_equal);
    A7 += 8;
    if (D0 == 0) {
        COUNT(11);
        AGAIN(line);
    }
    COUNT(22);
    push_args({D2});
    CALL(lib_close);
    A7 += 4;
    push_args({A2});
    CALL(csd_line_rest);
    A7 += 4;
    push_args({D0});
    CALL(lib_strdup);
    A7 += 4;
    restore_registers(devparam_saved);
    RTS();
  end:
    COUNT(7);
    push_args({D2});
    CALL(lib_close);
    A7 += 4;
    D0 = 0;
    restore_registers(devparam_saved);
    RTS();
END_ROUTINE(csd_devparam)

// The field after the first ':', cut at the next ':' (its first byte untested).
ROUTINE(csd_name_field)
    COUNT(7);
    A0 = arg(1);
  LOOP(colon);
    COUNT(3);
    A0 += 1;
    if (read8(A0 - 1) != clib_csd_field_mark) AGAIN(colon);
    D0 = A0;
  LOOP(end);
    COUNT(4);
    A0 += 1;
    if (read8(A0) != clib_csd_field_mark) AGAIN(end);
    write8(A0, 0);
    RTS();
END_ROUTINE(csd_name_field)

// The text after the first ':', cut at the CR.
ROUTINE(csd_line_rest)
    COUNT(7);
    A0 = arg(1);
  LOOP(colon);
    COUNT(3);
    A0 += 1;
    if (read8(A0 - 1) != clib_csd_field_mark) AGAIN(colon);
    D0 = A0;
    A0 -= 1;
  LOOP(cr);
    COUNT(4);
    A0 += 1;
    if (read8(A0) != 0x0D) AGAIN(cr);
    write8(A0, 0);
    RTS();
END_ROUTINE(csd_line_rest)
