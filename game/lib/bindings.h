// The game library's bindings of OS-9 system calls and of the CD-i drivers'
// set-status and get-status functions. Each loads the registers its call
// wants from the stack arguments, issues TRAP #0 and turns the carry into a
// result: a value in D0, or -1 with the error in lib_errno.
//
// Bindings that share one trap and tail are one routine: its first entry is
// declared with all the group's entries, and the other members are declared
// with their own entry and reach the same routine.
#pragma once

#include "runtime/machine/translated.h"

// ---- OS-9 system calls ----------------------------------------------------
ROUTINE_DECL(lib_srqmem_size, 0x11ee2e, 0x11ee3e);
ROUTINE_DECL(lib_srtmem_quiet, 0x11ee54, 0x11ee64);
ROUTINE_DECL(lib_open, 0x11ef46, 0x11ef60);
ROUTINE_DECL(lib_close, 0x11ef64, 0x11ef74);
ROUTINE_DECL(lib_create, 0x11efb8, 0x11efd8);
ROUTINE_DECL(lib_delete, 0x11f056, 0x11f06a);
ROUTINE_DECL(lib_alarm_delete, 0x11f082, 0x11f092);
ROUTINE_DECL(lib_alarm_cycle, 0x11f0d0, 0x11f0c0);
ROUTINE_DECL(lib_srqcmem, 0x11f144, 0x11f158);
ROUTINE_DECL(lib_load, 0x11f170, 0x11f190);
ROUTINE_DECL(lib_getpid, 0x11f1e0, 0x11f1ec);
ROUTINE_DECL(lib_read, 0x11f2d6, 0x11f2f0);
ROUTINE_DECL(lib_readln, 0x11f2fe, 0x11f318);
ROUTINE_DECL(lib_write, 0x11f320, 0x11f33a);
ROUTINE_DECL(lib_writeln, 0x11f340, 0x11f35a);
ROUTINE_DECL(lib_lseek, 0x11f360, 0x11f38e, 0x11f398, 0x11f3a8);
ROUTINE_DECL(lib_srqmem, 0x11f492, 0x11f4a0);
ROUTINE_DECL(lib_srtmem, 0x11f4b0, 0x11f4c4);
ROUTINE_DECL(lib_attach, 0x11f4ce, 0x11f4ea);
ROUTINE_DECL(lib_load_module, 0x11f4f6, 0x11f512);
ROUTINE_DECL(lib_detach, 0x11f514, 0x11f528);
ROUTINE_DECL(lib_send, 0x11f54a, 0x11f55e);
ROUTINE_DECL(lib_wait, 0x11f562, 0x11f576);
ROUTINE_DECL(lib_fork, 0x11f5d0, 0x11f62e);
ROUTINE_DECL(lib_null, 0x11f63c);
ROUTINE_DECL(lib_sigmask, 0x11f63e, 0x11f650);
ROUTINE_DECL(lib_getstat, 0x11f662, 0x11f6a2, 0x11f6b4, 0x11f6c6);
ROUTINE_DECL(lib_time, 0x11f7a0, 0x11f7b6);

// ---- signal intercept -------------------------------------------------------
ROUTINE_DECL(lib_intercept, 0x11f2a0, 0x11f2c0);
ROUTINE_DECL(intercept_trampoline, 0x11f2c6, 0x11f2d0);
inline constexpr uint32_t intercept_return_at = 0x11f2d0;   // the handler's return into the trampoline

// ---- CD file manager and audio ----------------------------------------------
ROUTINE_DECL(ss_play, 0x11fa28, 0x11fa3e, 0x11faa2, 0x11face);
ROUTINE_DECL(ss_abort, 0x11fa3e);
ROUTINE_DECL(ss_setstat_39, 0x11faa2);
ROUTINE_DECL(sm_creat, 0x11fbfe, 0x11fc1e);
ROUTINE_DECL(sm_out, 0x11fc30, 0x11fc5e, 0x11fc4c);
ROUTINE_DECL(sm_off, 0x11fc5e);
ROUTINE_DECL(sm_stat, 0x11fc8e, 0x11fca6);
ROUTINE_DECL(sc_atten, 0x11fce2, 0x11fcfa);

// ---- display control ----------------------------------------------------------
ROUTINE_DECL(dc_crfct, 0x11fd0c, 0x11fd3c, 0x11fd2c);
ROUTINE_DECL(dc_crlct, 0x11fd3c);
ROUTINE_DECL(dc_setstat_15, 0x11fdb2, 0x11fd84);
ROUTINE_DECL(dc_setstat_19, 0x11fdc2, 0x11fdda);
ROUTINE_DECL(dc_flnk, 0x11fde2, 0x11fe14, 0x11fe28, 0x11fe3c, 0x11fe4c, 0x11fe5c, 0x11fe02);
ROUTINE_DECL(dc_llnk, 0x11fe14);
ROUTINE_DECL(dc_write_lct_instr, 0x11fe28);
ROUTINE_DECL(dc_write_fct_instr, 0x11fe3c);
ROUTINE_DECL(dc_line_signal, 0x11fe4c);
ROUTINE_DECL(dc_exec, 0x11fe5c);
ROUTINE_DECL(dc_read_lct, 0x11fe6c, 0x11feca, 0x11feee, 0x11fe98);
ROUTINE_DECL(dc_write_lct, 0x11feca);
ROUTINE_DECL(dc_write_fct, 0x11feee);

// ---- pointer and graphics cursor ----------------------------------------------
ROUTINE_DECL(pt_read, 0x11ff16, 0x11ff2a);
ROUTINE_DECL(pt_set_position, 0x11ff58, 0x11ff88, 0x11ff76);
ROUTINE_DECL(pt_setstat_4, 0x11ff88);
ROUTINE_DECL(gc_flash, 0x11ff98, 0x11ffa8, 0x11ffc0, 0x11ffcc, 0x11ffd8, 0x120044, 0x11fff0);
ROUTINE_DECL(gc_position, 0x11ffa8);
ROUTINE_DECL(gc_show, 0x11ffc0);
ROUTINE_DECL(gc_hide, 0x11ffcc);
ROUTINE_DECL(gc_color, 0x11ffd8);
ROUTINE_DECL(gc_origin, 0x120044);
ROUTINE_DECL(gc_pattern, 0x120002, 0x120032);
