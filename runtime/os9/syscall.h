// The one entry of guest system calls (TRAP #0 and its code word).
#pragma once

#include <cstdint>

#include "runtime/os9/codes.h"

// Returns the guest address at which execution continues: `return_pc` for a
// call that returns normally, the handler's address when the call delivered a
// signal, the interrupted address for F$RTE, 0xFFFFFFFE when a child exits.
uint32_t os9_syscall(uint32_t code, uint32_t return_pc);

// One flag per call code (modulo 256) already logged as unknown.
extern bool unimplemented_logged[256];
