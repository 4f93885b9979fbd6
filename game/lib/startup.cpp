#include "game/lib/startup.h"

#include "game/lib/globals.h"
#include "game/lib/c_library.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint32_t module_name_field = 12;   // M$Name
constexpr uint32_t module_attr_field = 20;   // M$Attr
constexpr uint32_t attr_a4_bit = 0x20;
constexpr uint8_t name_marker = 0xFC;

constexpr uint16_t setup_saved = reg_d0 | reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a0 |
                                 reg_a1 | reg_a2 | reg_a3 | reg_a4;

}  // namespace

// Entered with the start registers: D3.w paths, D5 parameter size, D6 data
// size, A3 module, A4, A5 = A7 = parameter area, A6 = data + 0x8000.
// In the exec-block form: A6 = P, D5 = n, A1 = L (the last environment slot),
// A0 the walk, D1 the argument count, A2 = Z, A4 the vector start, D0 the name.
ROUTINE(lib_start)
    COUNT(1);
    CALL_UNCHECKED(lib_setup_a5);
    COUNT(2);
    push32(stack_limit);
    CALL(unpack_initial_data);
    COUNT(6);
    stack_limit = pop32();
    module_base = A3;
    data_size[0] = D6;
    data_size[1] = D6;
    inherited_paths = uint16_t(D3);
    if (read8(A3 + module_attr_field) & attr_a4_bit) {
        COUNT(3);
        start_a4 = A4 != 0 ? A4 : read32(0);
    }
    COUNT(3);
    if (D5 == 0) goto command_line;
    COUNT(4);
    if ((D5 & 1) || read16(A6 + D5 - 2) != 0) {
        COUNT(1);
        write8(A6 + D5 - 1, 0);
        goto command_line;
    }
    // The exec parameter block: the environment offsets from the end backward.
    COUNT(3);
    A1 = A6 + D5 - 8;
    A0 = A1;
  LOOP(environment);
    COUNT(2);
    if (!clib_vector_slot(A6, A0, true)) goto environment_done;
    COUNT(5);
    A0 -= 4;
    AGAIN(environment);
  environment_done:
    COUNT(4);
    lib_environ = A0 + 4;
    D1 = 0;
    A0 -= 4;
  LOOP(arguments);
    COUNT(2);
    if (!clib_vector_slot(A6, A0, true)) goto arguments_done;
    COUNT(6);
    D1 += 1;
    A0 -= 4;
    AGAIN(arguments);
  arguments_done:
    COUNT(3);
    A2 = A0;
    if (D1 > 0 || read16(A2 - 2) == 0) {
        COUNT(3);
        write32(A2, A6);
        D1 += 1;
        A4 = A2;
    } else {
        COUNT(2);
        write8(A2 - 1, 0);
        A4 = A2 + 4;
    }
    COUNT(3);
    D1 += 1;
    if (read32(A1) == 0) goto no_environment;
    COUNT(1);
    A0 = read32(A1);
  LOOP(scan);
    COUNT(2);
    D0 = read8(A0);
    A0 += 1;
    if (D0 != 0) AGAIN(scan);
    COUNT(3);
    if (A0 < A2 && read8(A0) == name_marker) {
        COUNT(2);
        D0 = A6 + read32(A0 + 2);
        goto have_name;
    }
    goto module_name;
  no_environment:
    COUNT(2);
    if (read8(A6 + 2) == name_marker) {
        COUNT(2);
        D0 = A6 + read32(A6 + 4);
        goto have_name;
    }
  module_name:
    COUNT(2);
    D0 = A3 + read32(A3 + module_name_field);
  have_name:
    COUNT(5);
    write32(A4 - 4, D0);
    write8(A4 - 5, 0);
    push32(A4 - 4);
    push32(D1);
    goto streams;
  command_line:
    COUNT(6);
    A3 = A3 + read32(A3 + module_name_field);
    push32(0);
    push32(A3);
    D2 = 1;
    A0 = A6;
    CALL(lib_parse_args);
  streams:
    COUNT(1);
    CALL(lib_init_streams);
    COUNT(1);
    CALL_UNCHECKED(lib_stack_init);
    COUNT(6);
    D0 = pop32();   // argc
    D1 = pop32();   // argv
    push_args({D0, D1, lib_environ});
    A6 = 0;
    CALL_GUEST_UNCHECKED(game_main_at);
    COUNT(2);
    push_args({0});
    CALL(lib_exit);
    fatal_error("lib_exit returned to the start-up");
END_ROUTINE(lib_start)

// A5 = data + 8 + below, with the jump-table image copied up to A5 + 32;
// A6 = the parameter area; stack_limit = above.
ROUTINE(lib_setup_a5)
    COUNT(11);
    save_registers(setup_saved);
    A0 = A5;
    A5 = A6 - 0x8000;
    D0 = read32(A5);
    D1 = read32(A5 + 4);
    A1 = A5 + 8;
    D7 = D0;
    A5 = A5 + 8 + D1;
    A2 = A5 + 32;
    D0 -= 32;
    if (int32_t(D0) < 0) goto copied;
    COUNT(1);
  LOOP(copy);
    if (!dbra(D0)) goto copied;   // entered at the DBRA: D0.w bytes
    COUNT(2);
    write8(A2, read8(A1));
    A1 += 1;
    A2 += 1;
    AGAIN(copy);
  copied:
    COUNT(4);
    stack_limit = D7;
    A6 = A0;
    restore_registers(setup_saved);
    RTS();
END_ROUTINE(lib_setup_a5)

ROUTINE(lib_stack_init)
    COUNT(7);
    A0 = A5 + stack_limit;
    stack_limit = A0;
    D0 = A7;
    stack_base = D0;
    stack_low_water = D0;
    push_args({uint32_t(-stack_probe_size)});
    CALL(lib_stack_check);
    COUNT(2);
    A7 += 4;
    RTS();
END_ROUTINE(lib_stack_init)

// size (negative) at 4(A7): accepts A7 + size as the new low-water mark, or
// writes the overflow text and ends the process with status 1.
ROUTINE(lib_stack_check)
    COUNT(5);
    push32(A0);
    A0 = A7 + pushed_arg(1, 1);
    if (A0 >= stack_low_water) {
        COUNT(2);
        A0 = pop32();
        RTS();
    }
    COUNT(2);
    if (A0 >= stack_limit) {
        COUNT(3);
        stack_low_water = A0;
        A0 = pop32();
        RTS();
    }
    COUNT(2);
    A0 = stack_overflow_text_at;
    CALL(lib_write_err);
    COUNT(2);
    push_args({1});
    CALL(lib_exit_now);
    fatal_error("lib_exit_now returned to the stack check");
END_ROUTINE(lib_stack_check)

// I$WritLn of the text at A0 to path 2, at most 100 bytes; D1.w kept.
ROUTINE(lib_write_err)
    COUNT(4);
    push32(D1);
    D0 = 2;
    D1 = 100;
    TRAP0(I_WritLn);
    COUNT(2);
    set_word(D1, pop32());
    RTS();
END_ROUTINE(lib_write_err)

ROUTINE(lib_copy_msg)
  LOOP(copy);
    COUNT(2);
    {
        uint8_t b = read8(A0);
        write8(A1, b);
        A0 += 1;
        A1 += 1;
        if (b != 0) AGAIN(copy);
    }
    COUNT(1);
    RTS();
END_ROUTINE(lib_copy_msg)

// lib_exit(status): the streams are closed, then F$Exit with D1 = status.
ROUTINE(lib_exit)
    COUNT(1);
    CALL(lib_close_all_streams);
    COUNT(2);
    D1 = arg(1);
    TRAP0(F_Exit);
    fatal_error("F$Exit returned to lib_exit");
END_ROUTINE(lib_exit)

// lib_exit_now(status): F$Exit at once, D0 = D1 = status.
ROUTINE(lib_exit_now)
    COUNT(3);
    D0 = arg(1);
    D1 = D0;
    TRAP0(F_Exit);
    fatal_error("F$Exit returned to lib_exit_now");
END_ROUTINE(lib_exit_now)
