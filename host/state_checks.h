// What a state file may hold: the checks that tell a state this program could
// have written from one that only passes the checksum. They apply to state
// files alone; run-ahead's snapshots and the put-back of the running machine
// are the program's own and are restored unchecked.
#pragma once

#include <cstdint>

#include "runtime/machine/machine_state.h"

// A cpu record (the first bytes of a payload) as cpu_to_record writes it:
// each flag 0 or 1, only the valid bits of the system byte, the reserved bytes
// 0 and no yield pending beyond 0 or 1. Null, or what is wrong.
const char* cpu_record_fault(const uint8_t record[cpu_record_size]);

// The machine as a state file has just restored it, against itself: every
// time and deadline against its clock, and every register set a run can
// resume with (the cpu, each saved signal context, each intercept handler)
// against the entry table, the memory the kernel hands out and the main
// module's A5, which must be `running_a5` (the running program's expected A5,
// the same for every state of this disc). Null when it is sound, or what is
// wrong.
const char* restored_state_fault(uint32_t running_a5);

// Whether a run can resume at pc: a resume point of the entry table (any
// address of a module while everything is interpreted), or guest code outside
// the translated range in memory the kernel handed out.
bool state_resume_pc_sound(uint32_t pc);
// Whether an address lies in memory the kernel handed out (no free block holds it).
bool state_address_allocated(uint32_t address);
