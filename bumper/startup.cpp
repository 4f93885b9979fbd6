// The intro program's start-up: the start registers into the data area, the
// parameter block into an argument vector, the streams and stack, then
// bumper_main; the stack check, the error writer and the user-trap handler.
#include "bumper/startup.h"

#include "bumper/globals.h"
#include "game/lib/c_library.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint32_t overflow_text_at = 0x0e01f8;
constexpr uint32_t first_error_line_at = 0x0e0212;
constexpr uint32_t separator_text_at = 0x0e0238;
constexpr uint32_t trap_module_name_at = 0x0e023f;
constexpr uint32_t error_path_at = 0x0e024e;
constexpr int32_t startup_frame = -252;

// The module's own name (M$Name) from the header in A3.
uint32_t module_name() { return A3 + read32(A3 + 0x0C); }

}  // namespace

// Entered by the kernel: D3 = paths, D5 = parameter size, D6 = data size,
// A3 = module header, A5 = A7 = parameter block, A6 = data + 0x8000.
ROUTINE(bumper_cstart)
    COUNT(4);
    bumper_total_memory = D6;
    bumper_total_memory_2 = D6;
    bumper_path_count = uint16_t(D3);
    if (read8(A3 + 0x14) & 0x20) {
        COUNT(3);
        bumper_sysstate_a4 = A4 != 0 ? A4 : read32(0);
    }
    COUNT(4);
    if (D5 == 0 || (D5 & 1) || read16(A5 + D5 - 2) != 0) {
        // Text form: the closing carriage return becomes NUL.
        COUNT(6);
        if (D5 != 0) write8(A5 + D5 - 1, 0);
        push32(0);
        push32(module_name());
        A0 = A5;
        D2 = 1;
        CALL(bumper_parse_args);
        goto streams;
    }
    // Vector form, read from its end: A0 walks the offset lists down, D0
    // counts, D1 = the 0 longs met so far.
    COUNT(4);
    A0 = A5 + D5 - 8;
    D0 = 0;
    D1 = 0;
  LOOP(walk);
    COUNT(3);
    D2 = read32(A0);
    if (clib_vector_slot(A5, A0, false)) {
        COUNT(5);
        D0 += 1;
        A0 -= 4;
        AGAIN(walk);
    }
    if (D1 == 0) {
        COUNT(5);
        bumper_environ = A0 + 4;
        D0 = 0;
        D1 = 1;
        A0 -= 4;
        AGAIN(walk);
    }
    // A0: the argument list's first long (the first argument's offset 0, or
    // the list's opening 0 when there are no arguments).
    COUNT(3);
    if (D0 != 0 || read16(A0 - 2) == 0) {
        COUNT(3);
        write32(A0, A5);
        D0 += 1;
    } else {
        COUNT(3);
        write8(A0 - 1, 0);
        A0 += 4;
    }
    COUNT(3);
    D0 += 1;
    A1 = A0;   // the vector's start
    A2 = read32(A5 + D5 - 8);
    if (A2 == 0) {
        COUNT(4);
        A2 = read8(A5 + 2) == 0xFC ? A5 + read32(A5 + 4) : module_name();
        goto name_found;
    }
  LOOP(past_environment);
    COUNT(2);
    if (read8(A2) != 0) {
        A2 += 1;
        AGAIN(past_environment);
    }
    COUNT(4);
    A2 += 1;
    if (A2 < A1 && read8(A2) == 0xFC) A2 = A5 + read32(A2 + 2);
    else A2 = module_name();
name_found:
    COUNT(6);
    A1 -= 4;
    write32(A1, A2);
    write8(A1 - 1, 0);
    push32(A1);
    push32(D0);
streams:
    COUNT(2);
    CALL(bumper_init_streams);
    COUNT(1);
    if (cpu.flag_c) goto error_path;
    COUNT(1);
    CALL(bumper_stack_init);
    COUNT(6);
    D0 = pop32();
    D1 = pop32();
    push32(bumper_environ);
    A5 = 0;
    CALL(bumper_main);
    COUNT(2);
    D0 = 0;
    CALL(bumper_exit);
    fatal_error("bumper_exit returned to the start-up");

    // The error path: two lines on path 2, then F$Exit with D1 as it stands.
  LABEL(error_path, error_path_at);
    COUNT(3);
    push32(A0);
    A0 = first_error_line_at;
    CALL(bumper_write_error);
    COUNT(3);
    A0 = separator_text_at;
    A1 = bumper_message_buffer.address();
    CALL(bumper_copy_text);
    COUNT(3);
    A1 -= 1;
    A0 = pop32();
    CALL(bumper_copy_text);
    COUNT(3);
    A1 -= 1;
    A0 = separator_text_at;
    CALL(bumper_copy_text);
    COUNT(3);
    write8(A1 - 1, 0x0D);
    A0 = bumper_message_buffer.address();
    CALL(bumper_write_error);
    COUNT(1);
    TRAP0(F_Exit);
    fatal_error("F$Exit returned to the start-up");
END_ROUTINE(bumper_cstart)

ROUTINE(bumper_stack_init)
    COUNT(5);
    bumper_stack_limit = A6 + uint32_t(bumper_globals_end);
    bumper_stack_base = A7;
    bumper_stack_lowest = A7;
    D0 = uint32_t(startup_frame);
    JUMP(bumper_stack_check_at);
END_ROUTINE(bumper_stack_init)

// D0 = minus the caller's frame size; ends the process on an overflow.
ROUTINE(bumper_stack_check)
    COUNT(3);
    D0 += A7;
    if (D0 >= uint32_t(bumper_stack_lowest)) RTS();
    COUNT(2);
    if (D0 >= uint32_t(bumper_stack_limit)) {
        COUNT(2);
        bumper_stack_lowest = D0;
        RTS();
    }
    COUNT(2);
    A0 = overflow_text_at;
    CALL(bumper_write_error);
    COUNT(1);
    CALL(bumper_exit_now);
    fatal_error("bumper_exit_now returned to the stack check");
END_ROUTINE(bumper_stack_check)

// A0 = text: one line of at most 100 bytes on path 2; D0 = 2 after it.
ROUTINE(bumper_write_error)
    COUNT(5);
    push32(D1);
    D0 = 2;
    D1 = 100;
    TRAP0(I_WritLn);
    COUNT(3);
    set_word(D1, pop32());
    D0 = 2;
    RTS();
END_ROUTINE(bumper_write_error)

// A user trap without a handler: trap 15 links the trap module and runs the
// trap again; any other leaves through the start-up's error path.
ROUTINE(bumper_trap_handler)
    COUNT(5);
    save_registers(reg_d0 | reg_d1 | reg_a0 | reg_a1 | reg_a2 | reg_a3);
    D0 = saved_word(reg_d0 | reg_d1 | reg_a0 | reg_a1 | reg_a2 | reg_a3, 6);
    set_word(D0, alu_asr_w(D0 - 0x80, 2));
    if ((D0 & 0xFFFFu) == 15) {
        COUNT(4);
        A0 = trap_module_name_at;
        D1 = 0;
        TRAP0(F_TLink);
        COUNT(1);
        if (!cpu.flag_c) {
            COUNT(3);
            restore_registers(reg_d0 | reg_d1 | reg_a0 | reg_a1 | reg_a2 | reg_a3);
            write32(A7, stack_long(0) - 4);
            RTS();
        }
    }
    COUNT(2);
    CALL(bumper_error_return);
    JUMP(error_path_at);
END_ROUTINE(bumper_trap_handler)

// A0 = source, A1 = destination: up to and including the NUL; both end past it.
ROUTINE(bumper_copy_text)
  LOOP(copy);
    COUNT(2);
    {
        uint8_t b = read8(A0);
        A0 += 1;
        write8(A1, b);
        A1 += 1;
        if (b != 0) AGAIN(copy);
    }
  LABEL(done, 0x0e0292);
    COUNT(1);
    RTS();
END_ROUTINE(bumper_copy_text)
