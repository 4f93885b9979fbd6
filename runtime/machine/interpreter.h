// The 68000 interpreter: runs guest code that has no native translation (and,
// with "--interp", all guest code), one instruction at a time, decoded afresh
// from guest memory.
#pragma once

#include <cstdint>

#include "runtime/machine/flags.h"

struct StateStream;

// The guest address of the next instruction to interpret.
extern uint32_t interp_pc;
// Set when execution has moved to an address the run loop must dispatch.
extern int32_t interp_leave;
// Set during one step by a taken PC-relative transfer (Bcc, BRA, DBcc, JMP d(PC)).
extern int32_t interp_branch_taken;
// The number of interp_run calls active. Interpreted code that calls native
// code that calls interpreted code nests them; beyond the limit it is fatal.
extern int32_t interp_depth;
inline constexpr int32_t interp_depth_limit = 64;
// The passes of branches to themselves made at once, counted but not
// decoded, since the program started (host bookkeeping for the benchmarks).
extern int64_t interp_passes_skipped;

// A decoded operand.
enum EffectiveAddressKind : int32_t { ea_data_register = 0, ea_address_register = 1, ea_memory = 2, ea_immediate = 3 };
struct EffectiveAddress {
    int32_t kind;
    uint32_t address;          // ea_memory
    int32_t register_number;   // ea_data_register, ea_address_register
    uint32_t value;            // ea_immediate
};

// Bytes per operand size (0 byte, 1 word, 2 long).
inline constexpr uint32_t operand_sizes[3] = {1, 2, 4};

// Interprets from `start` until execution must leave the interpreter; returns
// the guest address at which the run loop continues. It yields at a taken
// PC-relative branch back once the deadline has passed, and, should the code
// run a field's worth of instructions past the deadline (or past its own
// start, if later) without one, at the next instruction boundary all the
// same. Re-entrant: the three state values above are put back as they were
// found.
uint32_t interp_run(uint32_t start);

// Executes the one instruction at interp_pc.
void interp_step();
// The same through the general decoder alone, without the table of handlers
// that interp_step and interp_run use: the reference the handlers are
// checked against.
void interp_step_decoded();

// Decodes the operand of a mode and register field, reading its extension
// words at interp_pc (and applying (An)+ and -(An)). False for mode 7 with
// register 5 to 7, which name no operand, and for a size other than 0 to 2.
bool interp_decode_ea(int mode, int register_number, int size, EffectiveAddress& out);
uint32_t interp_read_ea(const EffectiveAddress& ea, int size);
// Writes a data register's low bits of the size, an address register whole (a
// word sign-extended), memory big-endian; an immediate is not written.
void interp_write_ea(const EffectiveAddress& ea, int size, uint32_t value);
// base + displacement + index of the brief extension word at interp_pc.
uint32_t interp_index_ea(uint32_t base);

// JSR and BSR: pushes interp_pc and continues at target, natively when the
// target is translated.
void interp_call(uint32_t target);
// Every other transfer of control.
void interp_jump(uint32_t target);

// The 68000 condition codes 0 (T) to 15 (LE) on the current flags.
bool test_condition(int32_t condition);

// interp_pc, interp_leave, interp_branch_taken: 4 bytes each.
void interp_serialize(StateStream& stream);
