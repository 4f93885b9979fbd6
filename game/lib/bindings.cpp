// OS-9 system-call, intercept and driver bindings of the game library.
#include "game/lib/bindings.h"

#include "game/lib/c_library.h"
#include "game/lib/globals.h"

namespace {

// A failed call: errno keeps all of D1, the result is -1.
void fail_result() {
    lib_errno = D1;
    D0 = minus_one;
}

// The high word of the name pointer above a word-sized mode (MOVE.L name,D0; MOVE.W mode,D0).
uint32_t word_under(uint32_t high, uint32_t low) { return (high & 0xFFFF0000u) | (low & 0xFFFFu); }

// Two arguments' low words packed as first << 16 | second.
uint32_t pack_words(uint32_t first, uint32_t second) { return (first << 16) | (second & 0xFFFFu); }

// Driver-binding entry: D0 = path, D1 = the second argument when there is one,
// then the saved registers, then the status code in D1.w.
void driver_enter(uint16_t mask, bool second, uint32_t status) {
    D0 = arg(1);
    if (second) D1 = arg(2);
    save_registers(mask);
    set_word(D1, status);
}

constexpr uint16_t m_d12a0 = reg_d1 | reg_d2 | reg_a0;

}  // namespace

// ---- OS-9 system calls ----------------------------------------------------

ROUTINE(lib_srqmem_size)
    COUNT(4);
    save_registers(reg_a0 | reg_a2);
    D0 = saved_arg(reg_a0 | reg_a2, 1);
    D1 = saved_arg(reg_a0 | reg_a2, 2);
    TRAP0_AT(F_SRqMem, 0x11ee3e);
    QV_TAIL(6, 6, (write32(D1, D0), D0 = A2), restore_registers(reg_a0 | reg_a2));
END_ROUTINE(lib_srqmem_size)

ROUTINE(lib_srtmem_quiet)
    COUNT(5);
    save_registers(reg_a2);
    D0 = saved_arg(reg_a2, 1);
    D1 = saved_arg(reg_a2, 2);
    A2 = D1;
    TRAP0_AT(F_SRtMem, 0x11ee64);
    COUNT(2);
    restore_registers(reg_a2);
    RTS();
END_ROUTINE(lib_srtmem_quiet)

ROUTINE(lib_open)
    COUNT(8);
    save_registers(m_d12a0);
    A0 = saved_arg(m_d12a0, 1);
    D0 = word_under(A0, saved_arg(m_d12a0, 2));
    D1 = saved_arg(m_d12a0, 2);
    D2 = 0;
    TRAP0_AT(I_Open, 0x11ef60);
    QV_TAIL(5, 8, (void)0, restore_registers(m_d12a0));
END_ROUTINE(lib_open)

ROUTINE(lib_close)
    COUNT(4);
    save_registers(m_d12a0);
    D0 = saved_arg(m_d12a0, 1);
    TRAP0_AT(I_Close, 0x11ef74);
    QV_TAIL(5, 8, (void)0, restore_registers(m_d12a0));
END_ROUTINE(lib_close)

ROUTINE(lib_create)
    COUNT(9);
    save_registers(m_d12a0);
    A0 = saved_arg(m_d12a0, 1);
    D0 = word_under(A0, saved_arg(m_d12a0, 2));
    D1 = saved_arg(m_d12a0, 3);
    D2 = saved_arg(m_d12a0, 4);
    TRAP0_AT(I_Create, 0x11efd8);
    QV_TAIL(5, 8, (void)0, restore_registers(m_d12a0));
END_ROUTINE(lib_create)

ROUTINE(lib_delete)
    COUNT(6);
    save_registers(m_d12a0);
    A0 = saved_arg(m_d12a0, 1);
    D0 = 2;
    TRAP0_AT(I_Delete, 0x11f06a);
    QV_TAIL(6, 8, D0 = 0, restore_registers(m_d12a0));
END_ROUTINE(lib_delete)

ROUTINE(lib_alarm_delete)
    COUNT(5);
    save_registers(reg_d1);
    D0 = saved_arg(reg_d1, 1);
    D1 = 0;
    TRAP0_AT(F_Alarm, 0x11f092);
    QV_TAIL(5, 7, D0 = 0, restore_registers(reg_d1));
END_ROUTINE(lib_alarm_delete)

// The trap lies below the entry: the set-up branches back to it.
ROUTINE(lib_alarm_cycle)
    goto setup;
  LOOP(trap);
    TRAP0_AT(F_Alarm, 0x11f0c0);
    QV_TAIL(4, 6, (void)0, restore_registers(reg_d1 | reg_d2 | reg_d3 | reg_d4));
  setup:
    COUNT(10);
    save_registers(reg_d1 | reg_d2 | reg_d3 | reg_d4);
    D0 = 0;
    D1 = 2;
    set_word(D2, saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4, 1));
    D3 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4, 2);
    AGAIN(trap);
END_ROUTINE(lib_alarm_cycle)

ROUTINE(lib_srqcmem)
    COUNT(5);
    save_registers(reg_d1 | reg_a2);
    D0 = saved_arg(reg_d1 | reg_a2, 1);
    D1 = saved_arg(reg_d1 | reg_a2, 2);
    TRAP0_AT(F_SRqCMem, 0x11f158);
    QV_TAIL(6, 7, (D0 = A2, last_srqcmem = A2), restore_registers(reg_d1 | reg_a2));
END_ROUTINE(lib_srqcmem)

ROUTINE(lib_load)
    COUNT(9);
    save_registers(reg_d1 | reg_a0 | reg_a1 | reg_a2);
    A0 = saved_arg(reg_d1 | reg_a0 | reg_a1 | reg_a2, 1);
    D0 = (A0 & 0xFFFFFF00u) | ((saved_arg(reg_d1 | reg_a0 | reg_a1 | reg_a2, 2) | 0x80u) & 0xFFu);
    D1 = saved_arg(reg_d1 | reg_a0 | reg_a1 | reg_a2, 3);
    TRAP0_AT(F_Load, 0x11f190);
    QV_TAIL(5, 7, D0 = A2, restore_registers(reg_d1 | reg_a0 | reg_a1 | reg_a2));
END_ROUTINE(lib_load)

ROUTINE(lib_getpid)
    COUNT(3);
    save_registers(m_d12a0);
    TRAP0_AT(F_ID, 0x11f1ec);
    QV_TAIL(5, 8, (void)0, restore_registers(m_d12a0));
END_ROUTINE(lib_getpid)

// I$Read and I$ReadLn: end of file (E$EOF in D1.w) is a read of 0 bytes.
#define QV_READ_TAIL()                        \
    if (!cpu.flag_c) {                        \
        COUNT(7);                             \
        D0 = D1;                              \
    } else {                                  \
        COUNT(9);                             \
        if ((D1 & 0xFFFFu) == E_EOF) D0 = 0;  \
        else fail_result();                   \
    }                                         \
    restore_registers(m_d12a0);               \
    RTS()

#define QV_TRANSFER_ENTRY(count)             \
    COUNT(count);                            \
    save_registers(m_d12a0);                 \
    D0 = saved_arg(m_d12a0, 1);              \
    A0 = saved_arg(m_d12a0, 2);              \
    D1 = saved_arg(m_d12a0, 3)

ROUTINE(lib_read)
    QV_TRANSFER_ENTRY(7);
    TRAP0_AT(I_Read, 0x11f2f0);
    QV_READ_TAIL();
END_ROUTINE(lib_read)

ROUTINE(lib_readln)
    QV_TRANSFER_ENTRY(7);
    TRAP0_AT(I_ReadLn, 0x11f318);
    QV_READ_TAIL();
END_ROUTINE(lib_readln)

ROUTINE(lib_write)
    QV_TRANSFER_ENTRY(7);
    TRAP0_AT(I_Write, 0x11f33a);
    QV_TAIL(7, 8, D0 = D1, restore_registers(m_d12a0));
END_ROUTINE(lib_write)

ROUTINE(lib_writeln)
    QV_TRANSFER_ENTRY(7);
    TRAP0_AT(I_WritLn, 0x11f35a);
    QV_TAIL(7, 8, D0 = D1, restore_registers(m_d12a0));
END_ROUTINE(lib_writeln)

// whence 0: from the start; 1: from the current position (SS_Pos); 2: from
// the end (SS_Size); the position is asked for with I$GetStt first.
ROUTINE(lib_lseek)
    save_registers(m_d12a0);
    D0 = saved_arg(m_d12a0, 1);
    D2 = saved_arg(m_d12a0, 2);
    switch (saved_arg(m_d12a0, 3)) {
    case 0:
        COUNT(9);
        D1 = D2;
        goto seek;
    case 1:
        COUNT(9);
        D1 = SS_Pos;
        goto position;
    case 2:
        COUNT(11);
        D1 = SS_Size;
        goto size;
    default:
        COUNT(17);
        lib_errno = E_BMode;
        D0 = minus_one;
        restore_registers(m_d12a0);
        RTS();
    }
  size:
    TRAP0_AT(I_GetStt, 0x11f38e);
    goto asked;
  position:
    TRAP0_AT(I_GetStt, 0x11f398);
  asked:
    if (cpu.flag_c) {
        COUNT(9);
        fail_result();
        restore_registers(m_d12a0);
        RTS();
    }
    COUNT(4);
    D2 = D2 + saved_arg(m_d12a0, 2);
    D1 = D2;
  seek:
    TRAP0_AT(I_Seek, 0x11f3a8);
    QV_TAIL(7, 8, D0 = D1, restore_registers(m_d12a0));
END_ROUTINE(lib_lseek)

ROUTINE(lib_srqmem)
    COUNT(4);
    save_registers(reg_a2);
    D0 = saved_arg(reg_a2, 1);
    TRAP0_AT(F_SRqMem, 0x11f4a0);
    QV_TAIL(6, 7, (last_srqmem_size = D0, D0 = A2), restore_registers(reg_a2));
END_ROUTINE(lib_srqmem)

ROUTINE(lib_srtmem)
    COUNT(6);
    save_registers(reg_a2);
    D0 = saved_arg(reg_a2, 1);
    D1 = saved_arg(reg_a2, 2);
    A2 = D1;
    TRAP0_AT(F_SRtMem, 0x11f4c4);
    QV_TAIL(4, 7, (void)0, restore_registers(reg_a2));
END_ROUTINE(lib_srtmem)

ROUTINE(lib_attach)
    COUNT(8);
    save_registers(m_d12a0 | reg_a1 | reg_a2);
    A0 = saved_arg(m_d12a0 | reg_a1 | reg_a2, 1);
    D1 = saved_arg(m_d12a0 | reg_a1 | reg_a2, 2);
    D0 = word_under(A0, D1);
    TRAP0_AT(F_Link, 0x11f4ea);
    QV_TAIL(8, 10, D0 = A2, restore_registers(m_d12a0 | reg_a1 | reg_a2));
END_ROUTINE(lib_attach)

ROUTINE(lib_load_module)
    COUNT(8);
    save_registers(m_d12a0 | reg_a1 | reg_a2);
    A0 = saved_arg(m_d12a0 | reg_a1 | reg_a2, 1);
    D1 = saved_arg(m_d12a0 | reg_a1 | reg_a2, 2);
    D0 = word_under(A0, D1);
    TRAP0_AT(F_Load, 0x11f512);
    QV_TAIL(9, 11, D0 = A2, restore_registers(m_d12a0 | reg_a1 | reg_a2));
END_ROUTINE(lib_load_module)

ROUTINE(lib_detach)
    COUNT(6);
    save_registers(m_d12a0 | reg_a2);
    A2 = saved_arg(m_d12a0 | reg_a2, 1);
    D0 = A2;
    TRAP0_AT(F_UnLink, 0x11f528);
    QV_TAIL(6, 9, (void)0, restore_registers(m_d12a0 | reg_a2));
END_ROUTINE(lib_detach)

ROUTINE(lib_send)
    COUNT(5);
    save_registers(m_d12a0);
    D0 = saved_arg(m_d12a0, 1);
    D1 = saved_arg(m_d12a0, 2);
    TRAP0_AT(F_Send, 0x11f55e);
    QV_TAIL(5, 8, (void)0, restore_registers(m_d12a0));
END_ROUTINE(lib_send)

ROUTINE(lib_wait)
    COUNT(6);
    save_registers(m_d12a0);
    D0 = 0;
    A0 = saved_arg(m_d12a0, 1);
    TRAP0_AT(F_Wait, 0x11f576);
    if (cpu.flag_c) {
        COUNT(7);
        fail_result();
    } else if (saved_arg(m_d12a0, 1) != 0) {
        COUNT(10);
        write32(saved_arg(m_d12a0, 1), D1 & 0xFFFFu);
    } else {
        COUNT(7);
    }
    restore_registers(m_d12a0);
    RTS();
END_ROUTINE(lib_wait)

ROUTINE(lib_fork)
    COUNT(22);
    save_registers(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1);
    A0 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 1);
    D2 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 2);
    A1 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 3);
    D0 = pack_words(saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 5),
                    saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 4));
    D1 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 6);
    D4 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 7);
    D3 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 8);
    TRAP0_AT(F_Fork, 0x11f62e);
    QV_TAIL(7, 10, (void)0, restore_registers(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1));
END_ROUTINE(lib_fork)

ROUTINE(lib_null)
    COUNT(1);
    RTS();
END_ROUTINE(lib_null)

ROUTINE(lib_sigmask)
    COUNT(6);
    save_registers(reg_d1);
    D0 = 0;
    D1 = saved_arg(reg_d1, 1);
    TRAP0_AT(F_SigMask, 0x11f650);
    QV_TAIL(5, 7, D0 = 0, restore_registers(reg_d1));
END_ROUTINE(lib_sigmask)

// SS_Opt (into the buffer arg), SS_Ready, SS_Size and SS_Pos (both stored at
// arg) and SS_EOF; any other code is refused.
ROUTINE(lib_getstat)
    save_registers(m_d12a0);
    D1 = saved_arg(m_d12a0, 1);
    D0 = saved_arg(m_d12a0, 2);
    switch (D1) {
    case SS_Opt:
        COUNT(9);
        A0 = saved_arg(m_d12a0, 3);
        goto path_answer;
    case SS_Ready:
        COUNT(10);
        goto ready;
    case SS_Size:
        COUNT(14);
        goto into_arg;
    case SS_Pos:
        COUNT(16);
        goto into_arg;
    case SS_EOF:
        COUNT(12);
        goto path_answer;
    default:
        COUNT(24);
        lib_errno = E_UnkSvc;
        D0 = minus_one;
        restore_registers(m_d12a0);
        RTS();
    }
  into_arg:
    TRAP0_AT(I_GetStt, 0x11f6a2);
    QV_TAIL(9, 7, (write32(saved_arg(m_d12a0, 3), D2), D0 = 0), restore_registers(m_d12a0));
  ready:
    TRAP0_AT(I_GetStt, 0x11f6b4);
    QV_TAIL(7, 7, D0 = D1, restore_registers(m_d12a0));
  path_answer:
    TRAP0_AT(I_GetStt, 0x11f6c6);
    QV_TAIL(5, 8, (void)0, restore_registers(m_d12a0));
END_ROUTINE(lib_getstat)

ROUTINE(lib_time)
    COUNT(6);
    save_registers(reg_d1 | reg_d2 | reg_d3 | reg_a0 | reg_a1);
    D0 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_a0 | reg_a1, 1);
    TRAP0_AT(F_Time, 0x11f7b6);
    {
        constexpr uint16_t mask = reg_d1 | reg_d2 | reg_d3 | reg_a0 | reg_a1;
        if (!cpu.flag_c) {
            COUNT(14);
            write32(saved_arg(mask, 2), D0);
            write32(saved_arg(mask, 3), D1);
            write16(saved_arg(mask, 4), uint16_t(D2));
            write32(saved_arg(mask, 5), D3);
            D0 = 0;
        } else {
            COUNT(8);
            fail_result();
        }
        restore_registers(mask);
    }
    RTS();
END_ROUTINE(lib_time)

// ---- signal intercept -------------------------------------------------------

ROUTINE(lib_intercept)
    save_registers(m_d12a0 | reg_a6);
    D0 = saved_arg(m_d12a0 | reg_a6, 1);
    intercept_handler = D0;
    if (D0 != 0) {
        COUNT(9);
        A0 = intercept_trampoline_at;
    } else {
        COUNT(10);
        A0 = 0;
    }
    A6 = A5;
    TRAP0_AT(F_Icpt, 0x11f2c0);
    QV_TAIL(6, 9, (void)0, restore_registers(m_d12a0 | reg_a6));
END_ROUTINE(lib_intercept)

// Entered by the kernel with D1 = the signal and A6 = the game's A5: calls
// the handler with the signal as its argument, then F$RTE.
ROUTINE(intercept_trampoline)
    COUNT(4);
    A5 = A6;
    push_args({D1});
    A0 = intercept_handler;
    CALL_GUEST_UNCHECKED_AT(A0, intercept_return_at);
    COUNT(2);
    A7 += 4;
    // F$RTE goes back to the interrupted code; its resume address is never reached.
    return os9_syscall(F_RTE, 0x11f2d6);
END_ROUTINE(intercept_trampoline)

// ---- CD file manager and audio ----------------------------------------------

// ss_play, ss_abort and ss_setstat_39 share the trap at 0x11faca.
ROUTINE(ss_play)
    COUNT(7);
    driver_enter(m_d12a0, true, SS_Play);
    A0 = saved_arg(m_d12a0, 2);
  LOOP(trap);
    TRAP0_AT(I_SetStt, 0x11face);
    QV_TAIL(6, 5, D0 = 0, restore_registers(m_d12a0));
  LABEL(abort, 0x11fa3e);
    COUNT(5);
    driver_enter(m_d12a0, false, SS_Abort);
    goto trap;
  LABEL(setstat_39, 0x11faa2);
    COUNT(5);
    driver_enter(m_d12a0, false, 0x39);   // a status code without a name
    goto trap;
END_ROUTINE(ss_play)

ROUTINE(sm_creat)
    COUNT(9);
    driver_enter(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_a0 | reg_a1, true, SS_SM);
    {
        constexpr uint16_t mask = reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_a0 | reg_a1;
        D2 = 0;
        set_word(D3, saved_arg(mask, 2));
        set_word(D4, saved_arg(mask, 3));
        A1 = saved_arg(mask, 4);
    }
    TRAP0_AT(I_SetStt, 0x11fc1e);
    QV_TAIL(4, 6, write32(A1, A0), restore_registers(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_a0 | reg_a1));
END_ROUTINE(sm_creat)

// sm_out and sm_off share the trap; sm_off lies above it.
ROUTINE(sm_out)
    COUNT(8);
    driver_enter(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_a0, true, SS_SM);
    D2 = 1;
    set_word(D3, saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_a0, 2));
    A0 = saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_a0, 3);
  LOOP(trap);
    TRAP0_AT(I_SetStt, 0x11fc4c);
    QV_TAIL(4, 6, D0 = 0, restore_registers(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_a0));
  LABEL(off, 0x11fc5e);
    COUNT(7);
    D0 = arg(1);
    save_registers(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_a0);
    set_word(D3, D1);
    set_word(D1, SS_SM);
    D2 = 2;
    AGAIN(trap);
END_ROUTINE(sm_out)

ROUTINE(sm_stat)
    COUNT(7);
    driver_enter(reg_d1 | reg_d2 | reg_d3 | reg_a0, true, SS_SM);
    D2 = 0;
    set_word(D3, saved_arg(reg_d1 | reg_d2 | reg_d3 | reg_a0, 2));
    TRAP0_AT(I_GetStt, 0x11fca6);
    if (!cpu.flag_c) {
        COUNT(4);
        D0 = A0;
    } else {
        COUNT(6);
        lib_errno = D1;
        D0 = 0;
    }
    restore_registers(reg_d1 | reg_d2 | reg_d3 | reg_a0);
    RTS();
END_ROUTINE(sm_stat)

ROUTINE(sc_atten)
    COUNT(7);
    driver_enter(reg_d1 | reg_d2 | reg_d3, true, SC_Atten);
    D2 = 0;
    D3 = saved_arg(reg_d1 | reg_d2 | reg_d3, 2);
    TRAP0_AT(I_SetStt, 0x11fcfa);
    QV_TAIL(5, 5, D0 = 0, restore_registers(reg_d1 | reg_d2 | reg_d3));
END_ROUTINE(sc_atten)

// ---- display control (I$SetStt SS_DC) --------------------------------------------

namespace {
constexpr uint16_t m_create = reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5;
constexpr uint16_t m_link = m_create | reg_d6;
constexpr uint16_t m_block = m_link | reg_d7 | reg_a0;

// D3.w, D4.w and D5.w from arguments 2 to 4.
void create_args(uint32_t function) {
    D2 = function;
    set_word(D3, saved_arg(m_create, 2));
    set_word(D4, saved_arg(m_create, 3));
    set_word(D5, saved_arg(m_create, 4));
}
}  // namespace

// dc_crfct and dc_crlct (above the trap) share one trap.
ROUTINE(dc_crfct)
    COUNT(9);
    driver_enter(m_create, true, SS_DC);
    create_args(0);
  LOOP(trap);
    TRAP0_AT(I_SetStt, 0x11fd2c);
    QV_TAIL(3, 6, (void)0, restore_registers(m_create));
  LABEL(crlct, 0x11fd3c);
    COUNT(10);
    driver_enter(m_create, true, SS_DC);
    create_args(6);
    AGAIN(trap);
END_ROUTINE(dc_crfct)

ROUTINE(dc_setstat_15)
    goto setup;
  LOOP(trap);
    TRAP0_AT(I_SetStt, 0x11fd84);
    QV_TAIL(4, 6, D0 = 0, restore_registers(reg_d1 | reg_d2 | reg_d3));
  setup:
    COUNT(8);
    driver_enter(reg_d1 | reg_d2 | reg_d3, true, SS_DC);
    D2 = 15;
    set_word(D3, saved_arg(reg_d1 | reg_d2 | reg_d3, 2));
    AGAIN(trap);
END_ROUTINE(dc_setstat_15)

ROUTINE(dc_setstat_19)
    COUNT(7);
    driver_enter(reg_d1 | reg_d2 | reg_d3, true, SS_DC);
    D2 = 19;
    set_word(D3, saved_arg(reg_d1 | reg_d2 | reg_d3, 2));
    TRAP0_AT(I_SetStt, 0x11fdda);
    QV_TAIL(3, 6, (void)0, restore_registers(reg_d1 | reg_d2 | reg_d3));
END_ROUTINE(dc_setstat_19)

// Linking, single instructions, the line signal and DC_Exec share one trap.
ROUTINE(dc_flnk)
    COUNT(9);
    driver_enter(m_link, true, SS_DC);
    D2 = 12;
    set_word(D3, saved_arg(m_link, 2));
    set_word(D4, saved_arg(m_link, 3));
    D5 = saved_arg(m_link, 4);
  LOOP(trap);
    TRAP0_AT(I_SetStt, 0x11fe02);
    QV_TAIL(4, 6, D0 = 0, restore_registers(m_link));
  LABEL(llnk, 0x11fe14);
    COUNT(11);
    driver_enter(m_link, true, SS_DC);
    D2 = 13;
    set_word(D3, saved_arg(m_link, 2));
    set_word(D4, saved_arg(m_link, 3));
    D5 = saved_arg(m_link, 4);
    set_word(D6, saved_arg(m_link, 5));
    AGAIN(trap);
  LABEL(write_lct_instr, 0x11fe28);
    COUNT(11);
    driver_enter(m_link, true, SS_DC);
    D2 = 10;
    set_word(D3, saved_arg(m_link, 2));
    set_word(D4, saved_arg(m_link, 3));
    D5 = saved_arg(m_link, 4);
    D6 = saved_arg(m_link, 5);
    AGAIN(trap);
  LABEL(write_fct_instr, 0x11fe3c);
    COUNT(10);
    driver_enter(m_link, true, SS_DC);
    D2 = 4;
    set_word(D3, saved_arg(m_link, 2));
    set_word(D4, saved_arg(m_link, 3));
    D5 = saved_arg(m_link, 4);
    AGAIN(trap);
  LABEL(line_signal, 0x11fe4c);
    COUNT(9);
    driver_enter(m_link, true, SS_DC);
    D2 = 17;
    set_word(D3, saved_arg(m_link, 2));
    set_word(D4, saved_arg(m_link, 3));
    AGAIN(trap);
  LABEL(exec, 0x11fe5c);
    COUNT(9);
    driver_enter(m_link, true, SS_DC);
    D2 = 14;
    set_word(D3, saved_arg(m_link, 2));
    set_word(D4, saved_arg(m_link, 3));
    AGAIN(trap);
END_ROUTINE(dc_flnk)

namespace {
// LCT block functions: D3.w to D7.w from arguments 2 to 6, A0 = argument 7.
void lct_block_args(uint32_t function) {
    D2 = function;
    set_word(D3, saved_arg(m_block, 2));
    set_word(D4, saved_arg(m_block, 3));
    set_word(D5, saved_arg(m_block, 4));
    set_word(D6, saved_arg(m_block, 5));
    set_word(D7, saved_arg(m_block, 6));
    A0 = saved_arg(m_block, 7);
}
}  // namespace

// The block reads and writes share one trap.
ROUTINE(dc_read_lct)
    COUNT(12);
    driver_enter(m_block, true, SS_DC);
    lct_block_args(7);
  LOOP(trap);
    TRAP0_AT(I_SetStt, 0x11fe98);
    QV_TAIL(4, 6, D0 = 0, restore_registers(m_block));
  LABEL(write_lct, 0x11feca);
    COUNT(13);
    driver_enter(m_block, true, SS_DC);
    lct_block_args(28);
    AGAIN(trap);
  LABEL(write_fct, 0x11feee);
    COUNT(11);
    driver_enter(m_block, true, SS_DC);
    D2 = 2;
    set_word(D3, saved_arg(m_block, 2));
    set_word(D4, saved_arg(m_block, 3));
    set_word(D5, saved_arg(m_block, 4));
    A0 = saved_arg(m_block, 5);
    AGAIN(trap);
END_ROUTINE(dc_read_lct)

// ---- pointer (SS_PT) and graphics cursor (SS_GC) ----------------------------------

ROUTINE(pt_read)
    COUNT(6);
    D0 = arg(1);
    D1 = arg(2);
    save_registers(m_d12a0);
    D1 = SS_PT;
    set_word(D2, 0);
    TRAP0_AT(I_GetStt, 0x11ff2a);
    QV_TAIL(15, 6,
            (write32(saved_arg(m_d12a0, 2), D0 & 0xFFFFu), write32(saved_arg(m_d12a0, 3), sign_extend16(D1 >> 16)),
             write32(saved_arg(m_d12a0, 4), sign_extend16(D1)), D0 = 0),
            restore_registers(m_d12a0));
END_ROUTINE(pt_read)

ROUTINE(pt_set_position)
    COUNT(9);
    driver_enter(reg_d1 | reg_d2 | reg_d3, true, SS_PT);
    D2 = 3;
    D3 = pack_words(saved_arg(reg_d1 | reg_d2 | reg_d3, 2), saved_arg(reg_d1 | reg_d2 | reg_d3, 3));
  LOOP(trap);
    TRAP0_AT(I_SetStt, 0x11ff76);
    QV_TAIL(4, 6, D0 = 0, restore_registers(reg_d1 | reg_d2 | reg_d3));
  LABEL(setstat_4, 0x11ff88);
    COUNT(10);
    driver_enter(reg_d1 | reg_d2 | reg_d3, true, SS_PT);
    D2 = 4;
    D3 = pack_words(saved_arg(reg_d1 | reg_d2 | reg_d3, 2), saved_arg(reg_d1 | reg_d2 | reg_d3, 3));
    AGAIN(trap);
END_ROUTINE(pt_set_position)

namespace {
constexpr uint16_t m_cursor = reg_d1 | reg_d2 | reg_d3;
// D3 = the low words of arguments 2 and 3, packed.
void cursor_pair(uint32_t function) {
    D2 = function;
    D3 = pack_words(saved_arg(m_cursor, 2), saved_arg(m_cursor, 3));
}
}  // namespace

// Every cursor function but the pattern shares one trap; gc_origin lies above it.
ROUTINE(gc_flash)
    COUNT(11);
    driver_enter(m_cursor, true, SS_GC);
    cursor_pair(6);
  LOOP(trap);
    TRAP0_AT(I_SetStt, 0x11fff0);
    QV_TAIL(4, 6, D0 = 0, restore_registers(m_cursor));
  LABEL(position, 0x11ffa8);
    COUNT(10);
    driver_enter(m_cursor, true, SS_GC);
    cursor_pair(0);
    goto trap;
  LABEL(show, 0x11ffc0);
    COUNT(6);
    driver_enter(m_cursor, false, SS_GC);
    D2 = 1;
    goto trap;
  LABEL(hide, 0x11ffcc);
    COUNT(6);
    driver_enter(m_cursor, false, SS_GC);
    D2 = 2;
    goto trap;
  LABEL(color, 0x11ffd8);
    COUNT(7);
    driver_enter(m_cursor, true, SS_GC);
    D2 = 4;
    D3 = saved_arg(m_cursor, 2);
    goto trap;
  LABEL(origin, 0x120044);
    COUNT(8);
    driver_enter(m_cursor, true, SS_GC);
    D2 = 5;
    D3 = saved_arg(m_cursor, 2);
    AGAIN(trap);
END_ROUTINE(gc_flash)

ROUTINE(gc_pattern)
    COUNT(14);
    driver_enter(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0, true, SS_GC);
    {
        constexpr uint16_t mask = reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0;
        D2 = 3;
        D3 = pack_words(saved_arg(mask, 2), saved_arg(mask, 3));
        D4 = pack_words(saved_arg(mask, 4), saved_arg(mask, 5));
        set_word(D5, saved_arg(mask, 6));
        A0 = saved_arg(mask, 7);
    }
    TRAP0_AT(I_SetStt, 0x120032);
    QV_TAIL(4, 6, D0 = 0, restore_registers(reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0));
END_ROUTINE(gc_pattern)
