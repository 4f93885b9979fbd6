// The intro program's system-call and driver bindings, its exits and its
// intercept trampoline. Arguments in D0, D1, then stack longs; a failed call
// leaves all of D1 in bumper_errno and returns -1.
#include "bumper/bindings.h"

#include "bumper/frame.h"
#include "bumper/globals.h"
#include "game/lib/c_library.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint16_t m_d12a0 = reg_d1 | reg_d2 | reg_a0;
constexpr uint16_t m_d1_6 = reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6;
constexpr uint16_t m_d1_7a0 = m_d1_6 | reg_d7 | reg_a0;
constexpr uint16_t m_d1_3 = reg_d1 | reg_d2 | reg_d3;

void fail_result() {
    bumper_errno = D1;
    D0 = minus_one;
}

void frame_enter(uint16_t mask) { bumper_enter(mask); }
void frame_leave(uint16_t mask) { bumper_leave(mask); }

}  // namespace

// ---- CD file manager ----------------------------------------------------------

ROUTINE(bumper_ss_play)
    COUNT(4);
    save_registers(m_d12a0);
    A0 = D1;
    set_word(D1, SS_Play);
    TRAP0(I_SetStt);
    QV_TAIL(4, 5, D0 = 0, restore_registers(m_d12a0));
END_ROUTINE(bumper_ss_play)

ROUTINE(bumper_ss_abort)
    COUNT(3);
    save_registers(m_d12a0);
    set_word(D1, SS_Abort);
    TRAP0(I_SetStt);
    QV_TAIL(4, 5, D0 = 0, restore_registers(m_d12a0));
END_ROUTINE(bumper_ss_abort)

ROUTINE(bumper_get_position)
    COUNT(3);
    save_registers(m_d12a0);
    set_word(D1, SS_Pos);
    TRAP0(I_GetStt);
    QV_TAIL(5, 5, D0 = D2, restore_registers(m_d12a0));
END_ROUTINE(bumper_get_position)

// ---- display control ------------------------------------------------------------

// (path, lct, line, column, instruction): DC function 10.
ROUTINE(bumper_dc_write_lct_instr)
    COUNT(8);
    save_registers(m_d1_6);
    D6 = saved_arg(m_d1_6, 3);
    D2 = 10;
    D5 = saved_arg(m_d1_6, 2);
    set_word(D4, saved_arg(m_d1_6, 1));
    set_word(D3, D1);
    set_word(D1, SS_DC);
    TRAP0(I_SetStt);
    QV_TAIL(3, 4, D0 = 0, restore_registers(m_d1_6));
END_ROUTINE(bumper_dc_write_lct_instr)

// (path, fct, index, instruction): DC function 4.
ROUTINE(bumper_dc_write_fct_instr)
    COUNT(7);
    save_registers(m_d1_6);
    D2 = 4;
    D5 = saved_arg(m_d1_6, 2);
    set_word(D4, saved_arg(m_d1_6, 1));
    set_word(D3, D1);
    set_word(D1, SS_DC);
    TRAP0(I_SetStt);
    QV_TAIL(3, 4, D0 = 0, restore_registers(m_d1_6));
END_ROUTINE(bumper_dc_write_fct_instr)

// (path, fct, first, count, buffer): DC function 2.
ROUTINE(bumper_dc_write_fct)
    COUNT(8);
    save_registers(m_d1_7a0);
    A0 = saved_arg(m_d1_7a0, 3);
    D2 = 2;
    set_word(D5, saved_arg(m_d1_7a0, 2));
    set_word(D4, saved_arg(m_d1_7a0, 1));
    set_word(D3, D1);
    set_word(D1, SS_DC);
    TRAP0(I_SetStt);
    QV_TAIL(3, 4, D0 = 0, restore_registers(m_d1_7a0));
END_ROUTINE(bumper_dc_write_fct)

// ---- pointer --------------------------------------------------------------------

// (path, &state, &x, &y): the three longs only on success.
ROUTINE(bumper_pt_read)
    COUNT(5);
    save_registers(m_d12a0);
    A0 = D1;
    D1 = SS_PT;
    set_word(D2, 0);
    TRAP0(I_GetStt);
    if (!cpu.flag_c) {
        COUNT(9);
        write32(A0, D0 & 0xFFFFu);
        write32(saved_arg(m_d12a0, 2), sign_extend16(D1));
        write32(saved_arg(m_d12a0, 1), sign_extend16(D1 >> 16));
        D0 = 0;
    } else {
        COUNT(5);
        fail_result();
    }
    restore_registers(m_d12a0);
    RTS();
END_ROUTINE(bumper_pt_read)

// (path, signal): arms the pointer signal.
ROUTINE(bumper_pt_signal)
    COUNT(5);
    save_registers(m_d1_3);
    D3 = D1;
    D2 = 1;
    set_word(D1, SS_PT);
    TRAP0(I_SetStt);
    QV_TAIL(3, 4, D0 = 0, restore_registers(m_d1_3));
END_ROUTINE(bumper_pt_signal)

// ---- memory ---------------------------------------------------------------------

ROUTINE(bumper_srqcmem)
    COUNT(3);
    frame_enter(reg_d1 | reg_a2);
    TRAP0(F_SRqCMem);
    QV_TAIL(6, 6, D0 = A2, frame_leave(reg_d1 | reg_a2));
END_ROUTINE(bumper_srqcmem)

ROUTINE(bumper_srqmem)
    COUNT(3);
    frame_enter(reg_a2);
    TRAP0(F_SRqMem);
    QV_TAIL(6, 6, (bumper_last_srqmem_size = D0, D0 = A2), frame_leave(reg_a2));
END_ROUTINE(bumper_srqmem)

ROUTINE(bumper_srtmem)
    COUNT(4);
    frame_enter(reg_a2);
    A2 = D1;
    TRAP0(F_SRtMem);
    QV_TAIL(4, 6, (void)0, frame_leave(reg_a2));
END_ROUTINE(bumper_srtmem)

// ---- files ----------------------------------------------------------------------

// (name, mode): the mode under the name pointer's high word.
ROUTINE(bumper_open)
    COUNT(6);
    frame_enter(m_d12a0);
    A0 = D0;
    set_word(D0, D1);
    D2 = 0;
    TRAP0(I_Open);
    QV_TAIL(6, 6, (void)0, frame_leave(m_d12a0));
END_ROUTINE(bumper_open)

ROUTINE(bumper_close)
    COUNT(3);
    frame_enter(m_d12a0);
    TRAP0(I_Close);
    QV_TAIL(6, 6, (void)0, frame_leave(m_d12a0));
END_ROUTINE(bumper_close)

// (path, buffer, count): the end of the file reads as 0 bytes.
ROUTINE(bumper_readln)
    COUNT(5);
    frame_enter(m_d12a0);
    A0 = D1;
    D1 = a5_frame_arg(1);
    TRAP0(I_ReadLn);
    if (!cpu.flag_c) {
        COUNT(7);
        D0 = D1;
    } else if ((D1 & 0xFFFFu) == E_EOF) {
        COUNT(6);
        D0 = 0;
    } else {
        COUNT(6);
        fail_result();
    }
    frame_leave(m_d12a0);
    RTS();
END_ROUTINE(bumper_readln)

// (path, offset, whence): only the low byte of whence is tested.
ROUTINE(bumper_lseek)
    COUNT(6);
    frame_enter(m_d12a0);
    set_byte(D1, a5_frame_arg(1));
    if ((D1 & 0xFFu) == 0) {
        COUNT(2);
        D2 = 0;
    } else if ((D1 & 0xFFu) == 1) {
        COUNT(3);
        D1 = SS_Pos;
        TRAP0(I_GetStt);
        COUNT(1);
        if (cpu.flag_c) goto failed;
    } else if ((D1 & 0xFFu) == 2) {
        COUNT(4);
        D1 = SS_Size;
        TRAP0(I_GetStt);
        COUNT(1);
        if (cpu.flag_c) goto failed;
    } else {
        COUNT(5);
        bumper_errno = E_BMode;
        D0 = minus_one;
        goto done;
    }
    COUNT(3);
    D2 += read32(A5 - 4 * 3);   // the offset in D1's frame slot
    D1 = D2;
    TRAP0(I_Seek);
    COUNT(1);
    if (cpu.flag_c) goto failed;
    COUNT(2);
    D0 = D1;
    goto done;
failed:
    COUNT(3);
    fail_result();
done:
    frame_leave(m_d12a0);
    RTS();
END_ROUTINE(bumper_lseek)

// ---- process ----------------------------------------------------------------------

// (seconds): seconds times 256 with bit 31 set, then bumper_sleep.
ROUTINE(bumper_sleep_seconds)
    COUNT(2);
    D0 = (D0 | 0x00800000u) << 8;
    JUMP(bumper_sleep_at);
END_ROUTINE(bumper_sleep_seconds)

ROUTINE(bumper_sleep)
    COUNT(3);
    frame_enter(m_d12a0);
    TRAP0(F_Sleep);
    QV_TAIL(6, 6, (void)0, frame_leave(m_d12a0));
END_ROUTINE(bumper_sleep)

// (offset, size): reads a system global.
ROUTINE(bumper_setsys)
    COUNT(4);
    frame_enter(m_d12a0);
    D1 |= 0x80000000u;
    TRAP0(F_SetSys);
    QV_TAIL(7, 6, D0 = D2, frame_leave(m_d12a0));
END_ROUTINE(bumper_setsys)

ROUTINE(bumper_attach)
    COUNT(5);
    frame_enter(m_d12a0 | reg_a1 | reg_a2);
    A0 = D0;
    set_word(D0, D1);
    TRAP0(F_Link);
    QV_TAIL(7, 6, D0 = A2, frame_leave(m_d12a0 | reg_a1 | reg_a2));
END_ROUTINE(bumper_attach)

ROUTINE(bumper_unload)
    COUNT(5);
    frame_enter(m_d12a0);
    A0 = D0;
    set_word(D0, D1);
    TRAP0(F_UnLoad);
    QV_TAIL(6, 6, (void)0, frame_leave(m_d12a0));
END_ROUTINE(bumper_unload)

// (handler): the kernel enters bumper_intercept_entry; 0 removes the intercept.
ROUTINE(bumper_intercept)
    COUNT(6);
    frame_enter(m_d12a0);
    A0 = bumper_intercept_entry_at;
    bumper_intercept_handler = D0;
    if (D0 == 0) {
        COUNT(1);
        A0 = 0;
    }
    TRAP0(F_Icpt);
    QV_TAIL(6, 6, (void)0, frame_leave(m_d12a0));
END_ROUTINE(bumper_intercept)

// Entered by the kernel with D1 = the signal; the handler returns to the F$RTE.
ROUTINE(bumper_intercept_entry)
    COUNT(3);
    D0 = D1;
    A0 = bumper_intercept_handler;
    CALL_GUEST_UNCHECKED_AT(A0, 0x0e2b8a);
    COUNT(1);
    // F$RTE goes back to the interrupted code; its resume address is never reached.
    return os9_syscall(F_RTE, bumper_sigmask_at);
END_ROUTINE(bumper_intercept_entry)

ROUTINE(bumper_sigmask)
    COUNT(5);
    frame_enter(reg_d1);
    D1 = D0;
    D0 = 0;
    TRAP0(F_SigMask);
    QV_TAIL(6, 6, D0 = 0, frame_leave(reg_d1));
END_ROUTINE(bumper_sigmask)

// (status): two end-of-program calls that do nothing, then F$Exit.
ROUTINE(bumper_exit)
    COUNT(4);
    link_a5(0);
    D1 = D0;
    CALL_GUEST_UNCHECKED_AT(bumper_return_at, 0x0e2bd0);
    COUNT(1);
    CALL_GUEST_UNCHECKED_AT(bumper_return_end_at, 0x0e2bd4);
    COUNT(2);
    TRAP0(F_Exit);
    fatal_error("F$Exit returned to bumper_exit");
END_ROUTINE(bumper_exit)

ROUTINE(bumper_exit_now)
    COUNT(2);
    D1 = D0;
    TRAP0(F_Exit);
    fatal_error("F$Exit returned to bumper_exit_now");
END_ROUTINE(bumper_exit_now)

// ORI #1,CCR and RTS.
ROUTINE(bumper_error_return)
    COUNT(2);
    cpu.flag_c = 1;
    RTS();
END_ROUTINE(bumper_error_return)

ROUTINE(bumper_return)
    COUNT(1);
    RTS();
END_ROUTINE(bumper_return)

ROUTINE(bumper_return_end)
    COUNT(1);
    RTS();
END_ROUTINE(bumper_return_end)
