// The system calls as the dispatcher's table holds them. Each reads its
// arguments from `cpu`, sets the results and the carry flag, and returns the
// guest address at which execution continues.
#pragma once

#include <cstdint>

#include "runtime/machine/machine_state.h"

using SystemCall = uint32_t (*)(uint32_t return_pc);

// Carry clear: the call succeeded.
inline uint32_t os9_ok(uint32_t return_pc) {
    cpu.flag_c = 0;
    return return_pc;
}
// Carry set and the error number in D1.w; the upper half of D1 is kept.
inline uint32_t os9_error(uint32_t error, uint32_t return_pc) {
    cpu.flag_c = 1;
    cpu.d[1] = (cpu.d[1] & 0xFFFF0000u) | (error & 0xFFFFu);
    return return_pc;
}

// Copies a name from guest memory up to 0x00, 0x0A, 0x0D or 0x20, at most size - 1 bytes.
void read_guest_string(uint32_t address, char* out, int32_t size);
// A copy of a guest text that is safe in a log line: bytes outside 0x20 to 0x7E become '?'.
void printable_copy(const char* text, char* out, int32_t size);

// Clock.
uint32_t sys_alarm(uint32_t return_pc);
uint32_t sys_time(uint32_t return_pc);

// Processes and signals.
uint32_t sys_fork(uint32_t return_pc);
uint32_t sys_wait(uint32_t return_pc);
uint32_t sys_exit(uint32_t return_pc);
uint32_t sys_send(uint32_t return_pc);
uint32_t sys_icpt(uint32_t return_pc);
uint32_t sys_sleep(uint32_t return_pc);
uint32_t sys_rte(uint32_t return_pc);
uint32_t sys_sigmask(uint32_t return_pc);
// Carry clear, then the current process's deliverable signal, if any, is
// delivered: returns the handler's address, or return_pc when none was.
uint32_t deliver_after(uint32_t return_pc);

// Memory and modules.
uint32_t sys_link(uint32_t return_pc);
uint32_t sys_load(uint32_t return_pc);
uint32_t sys_srqmem(uint32_t return_pc);
uint32_t sys_srtmem(uint32_t return_pc);
uint32_t sys_srqcmem(uint32_t return_pc);

// Paths.
uint32_t sys_dup(uint32_t return_pc);
uint32_t sys_create(uint32_t return_pc);
uint32_t sys_open(uint32_t return_pc);
uint32_t sys_delete(uint32_t return_pc);
uint32_t sys_seek(uint32_t return_pc);
uint32_t sys_read(uint32_t return_pc);
uint32_t sys_write(uint32_t return_pc);
uint32_t sys_readln(uint32_t return_pc);
uint32_t sys_writln(uint32_t return_pc);
uint32_t sys_getstt(uint32_t return_pc);
uint32_t sys_setstt(uint32_t return_pc);
uint32_t sys_close(uint32_t return_pc);
