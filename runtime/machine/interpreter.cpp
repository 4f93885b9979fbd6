// The run loop, the handler table and the entry points. The handlers live
// with their instruction groups in interpreter_*.cpp, the general decoder in
// interpreter_decoder.cpp, what they share in interpreter_internal.h.
#include "runtime/machine/interpreter.h"

#include <array>
#include <cstdint>
#include <limits>

#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter_internal.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/state_stream.h"
#include "runtime/os9/kernel.h"

uint32_t interp_pc;
int32_t interp_leave;
int32_t interp_branch_taken;
int32_t interp_depth;
int64_t interp_passes_skipped;

using namespace interp_detail;

namespace interp_detail {

uint32_t call_return;

}  // namespace interp_detail

namespace {

Step general_handler(uint32_t, uint32_t) { return for_general; }

// ---- choosing each opcode's handler ----------------------------------------------

inline Handler or_general(Handler h) { return h ? h : general_handler; }

template <typename Family>
inline Handler of(int k, int s, int m) {
    if (m < 0) return general_handler;
    return or_general(family_handler(Family{}, Family::index(k, s, m)));
}

// The handler of an opcode: the one the general decoder's own reading of the
// opcode leads to, where a handler exists for it.
Handler choose_handler(uint32_t op) {
    const int size = int((op >> 6) & 3);
    const uint32_t mode = (op >> 3) & 7;
    const int low = mode_class(mode, op & 7);   // the operand of the low six bits, -1 when none
    switch (op >> 12) {
    case 0x0: {
        if (op & 0x100) {
            if (mode == 1) return general_handler;   // MOVEP
            return of<BitFamily>(int((op >> 6) & 3), 0, low);
        }
        const uint32_t kind = (op >> 9) & 7;
        if (kind == 4) return of<BitFamily>(int((op >> 6) & 3), 1, low);
        if (kind == 7 || size == 3) return general_handler;
        if ((op & 0x3F) == 0x3C) return general_handler;   // to CCR and SR, or an immediate destination
        static constexpr int operations[8] = {op_or, op_and, op_sub, op_add, -1, op_eor, op_cmp, -1};
        return of<ImmediateFamily>(operations[kind], size, low);
    }
    case 0x1:
    case 0x2:
    case 0x3: {
        const int s = (op >> 12) == 1 ? 0 : (op >> 12) == 2 ? 2 : 1;
        const int destination = mode_class((op >> 6) & 7, (op >> 9) & 7);
        if (low < 0 || destination < 0) return general_handler;
        return or_general(family_handler(MoveFamily{}, MoveFamily::index(s, low, destination)));
    }
    case 0x4: {
        if (op & 0x100) return size == 3 ? of<ControlFamily>(0, 0, low) : general_handler;   // LEA; CHK
        switch ((op >> 9) & 7) {
        case 1: return size == 3 ? general_handler : of<UnaryFamily>(0, size, low);   // CLR
        case 2: return size == 3 ? general_handler : of<UnaryFamily>(1, size, low);   // NEG
        case 3: return size == 3 ? general_handler : of<UnaryFamily>(2, size, low);   // NOT
        case 4:
            if (size == 0) return general_handler;   // NBCD
            if (size == 1) return mode == 0 ? swap_handler : of<ControlFamily>(1, 0, low);   // PEA
            if (mode == 0) return size == 2 ? extend_word_handler : extend_long_handler;
            return of<MoveMultipleFamily>(0, size - 2, low);
        case 5: return size == 3 ? general_handler : of<UnaryFamily>(3, size, low);   // TST; TAS, ILLEGAL
        case 6: return size < 2 ? general_handler : of<MoveMultipleFamily>(1, size - 2, low);
        case 7:
            switch ((op >> 3) & 0x1F) {
            case 0x08:
            case 0x09: return general_handler;   // TRAP
            case 0x0A: return link_handler;
            case 0x0B: return unlink_handler;
            case 0x0E: return op == 0x4E71 ? nop_handler : op == 0x4E75 ? return_handler : general_handler;
            default: break;
            }
            if ((op & 0xC0) == 0x80) return of<ControlFamily>(3, 0, low);   // JSR
            if ((op & 0xC0) == 0xC0) return of<ControlFamily>(2, 0, low);   // JMP
            return general_handler;
        default: return general_handler;   // NEGX, MOVE from SR
        }
    }
    case 0x5:
        if ((op & 0xF8) == 0xC8) return family_handler(ConditionFamily{}, 16 + ((op >> 8) & 15));   // DBcc
        if (size == 3) return of<SetFamily>(0, 0, low);
        return of<QuickFamily>((op & 0x100) ? 1 : 0, size, low);
    case 0x6: return family_handler(ConditionFamily{}, (op >> 8) & 15);
    case 0x7: return moveq_handler;
    case 0x8:
    case 0xC: {
        const bool and_line = (op >> 12) == 0xC;
        if (size == 3) return and_line ? of<MultiplyFamily>((op & 0x100) ? 1 : 0, 0, low) : general_handler;
        if (!and_line && (op & 0x1F0) == 0x100) return general_handler;   // SBCD
        if (and_line) {
            switch (op & 0x1F8) {
            case 0x100:
            case 0x108: return general_handler;   // ABCD
            case 0x140: return exchange_handler<0>;
            case 0x148: return exchange_handler<1>;
            case 0x188: return exchange_handler<2>;
            default: break;
            }
        }
        const int k = and_line ? op_and : op_or;
        return (op & 0x100) ? of<ToOperandFamily>(k, size, low) : of<ToRegisterFamily>(k, size, low);
    }
    case 0x9:
    case 0xD: {
        const int k = (op >> 12) == 0x9 ? op_sub : op_add;
        if (size == 3) return of<AddressRegisterFamily>(k == op_add ? 0 : 1, (op & 0x100) ? 1 : 0, low);
        if (op & 0x100) return mode < 2 ? general_handler : of<ToOperandFamily>(k, size, low);   // ADDX, SUBX
        return of<ToRegisterFamily>(k, size, low);
    }
    case 0xB:
        if (size == 3) return of<AddressRegisterFamily>(2, (op & 0x100) ? 1 : 0, low);   // CMPA
        if (!(op & 0x100)) return of<ToRegisterFamily>(op_cmp, size, low);
        if (mode == 1) return general_handler;   // CMPM
        return of<ToOperandFamily>(op_eor, size, low);
    case 0xE:
        if (size == 3) return general_handler;   // memory shifts
        return family_handler(ShiftFamily{}, ShiftFamily::index((op >> 3) & 3, (op >> 8) & 1, size, (op & 0x20) != 0));
    default: return general_handler;   // lines A and F
    }
}

std::array<Handler, 0x10000> handler_table;
bool handler_table_built;

void build_handler_table() {
    for (uint32_t op = 0; op < 0x10000; op++) handler_table[op] = choose_handler(op);
    handler_table_built = true;
}

ALWAYS_INLINE void ensure_handler_table() {
    if (!handler_table_built) [[unlikely]] build_handler_table();
}

// A branch to itself (a delay loop on DBcc, or a wait on BRA, Bcc or JMP
// d(PC)): nothing it reads can change while it spins, so the passes that
// would branch again before the deadline or the watchdog (and so could not
// yield) are made at once, each counted, and for DBcc each taking one from
// the counter, exactly as one by one. Returns the count.
[[gnu::noinline]] int64_t spin_on(uint32_t at, int64_t count, int64_t deadline, int64_t watchdog) {
    const uint32_t op = guest_read16(at);
    int64_t passes = int64_t(1) << 24;   // a bound on a wait with no deadline in sight
    const bool decrements = (op & 0xF0F8) == 0x50C8;   // DBcc
    if (decrements) passes = int64_t(cpu.d[op & 7] & 0xFFFF);   // passes left that branch back
    if (deadline - 1 - count < passes) passes = deadline - 1 - count;
    if (watchdog - 1 - count < passes) passes = watchdog - 1 - count;
    if (passes <= 0) return count;
    if (decrements) {
        uint32_t& r = cpu.d[op & 7];
        r = (r & 0xFFFF0000) | ((r - uint32_t(passes)) & 0xFFFF);
    }
    interp_passes_skipped += passes;
    return count + passes;
}

// The count at which interpreted code that has run a field's worth of
// instructions past the deadline without a yield (counted from the later of
// the deadline and the start of this interpretation; any yield ends it)
// yields all the same.
int64_t watchdog_count(int64_t deadline, int64_t started) {
    const int64_t since = deadline > started ? deadline : started;
    return since > std::numeric_limits<int64_t>::max() - field_period ? std::numeric_limits<int64_t>::max()
                                                                      : since + field_period;
}

}  // namespace

// ---- the interfaces -----------------------------------------------------------------

uint32_t interp_run(uint32_t start) {
    // Guest code can make native code call it back without end; the host stack cannot.
    if (interp_depth >= interp_depth_limit)
        fatal_error("interpreter: nested %d levels deep at %06x", interp_depth, start & guest_address_mask);
    ensure_handler_table();
    interp_depth += 1;
    const uint32_t saved_pc = interp_pc;
    const int32_t saved_leave = interp_leave;
    const int32_t saved_branch_taken = interp_branch_taken;
    interp_leave = 0;
    interp_pc = start;
    // The translated range as one unsigned test, empty with "--interp".
    const uint32_t range_start = recomp_header.range_start;
    const uint32_t range_size = interp_only ? 0 : recomp_header.range_end - range_start;
    // The program counter, the clock and the deadline live here while the
    // handlers run; the clock is written back whenever anything else may read
    // it or move it (a system call, a native call, a fatal report).
    uint32_t pc = start;
    int64_t count = cpu.instruction_count;
    const int64_t started = count;
    int64_t deadline = cpu.event_deadline;
    int64_t watchdog = watchdog_count(deadline, started);
    for (;;) {
        if (pc - range_start < range_size) break;
        count += 1;
        const uint32_t at = pc;
        const uint32_t op = guest_read16(at);
        const Step result = handler_table[op](at + 2, op);
        pc = uint32_t(result);
        if (uint32_t(result >> 32) & ~uint32_t(control_moved >> 32)) {
            if (result & taken_branch) {
                // Only a taken PC-relative transfer back (or to itself) yields.
                if (pc <= at) {
                    if (count >= deadline) {
                        cpu.yield_requested = 1;
                        break;
                    }
                    if (pc == at) count = spin_on(at, count, deadline, watchdog);
                }
            } else if (!(result & call_made) || pc - range_start < range_size) {
                // A native call or the general decoder: either may run other
                // code, read the clock or move it.
                cpu.instruction_count = count;
                bool leave;
                if (result & call_made) {
                    // A result other than the return address (a yield, an
                    // unwind, a signal) goes to the run loop.
                    const uint32_t return_address = call_return;
                    interp_pc = return_address;
                    pc = call_guest(pc);
                    leave = pc != return_address;
                } else {
                    interp_pc = at;
                    interp_branch_taken = 0;
                    general_step();
                    pc = interp_pc;
                    leave = interp_leave != 0;
                    if (interp_branch_taken && pc <= at && cpu.instruction_count >= cpu.event_deadline) {
                        cpu.yield_requested = 1;
                        leave = true;
                    }
                }
                count = cpu.instruction_count;
                deadline = cpu.event_deadline;
                watchdog = watchdog_count(deadline, started);
                if (leave) break;
            }
        }
        // Runaway code that never branches back relative to the pc (a JMP (A0)
        // to itself, a run through zeroed memory) yields all the same.
        if (count >= watchdog) [[unlikely]] {
            cpu.yield_requested = 1;
            break;
        }
    }
    cpu.instruction_count = count;
    interp_pc = saved_pc;
    interp_leave = saved_leave;
    interp_branch_taken = saved_branch_taken;
    interp_depth -= 1;
    return pc;
}

void interp_step() {
    ensure_handler_table();
    const uint32_t at = interp_pc;
    const uint32_t op = guest_read16(at);
    const Step result = handler_table[op](at + 2, op);
    if (result & for_general) {
        general_step();
        return;
    }
    const uint32_t next = uint32_t(result);
    if (result & taken_branch) interp_branch_taken = 1;
    if (result & call_made) {
        interp_pc = call_return;
        if (interp_only || !in_translated_range(next)) {
            interp_pc = next;
            return;
        }
        const uint32_t r = call_guest(next);
        interp_pc = r;
        if (r != call_return) interp_leave = 1;
        return;
    }
    if (result & (taken_branch | control_moved)) interp_jump(next);
    else interp_pc = next;
}

void interp_step_decoded() { general_step(); }

bool interp_decode_ea(int mode, int register_number, int size, EffectiveAddress& out) {
    if (size < 0 || size > 2) return false;
    return decode(mode & 7, register_number & 7, size, out);
}

uint32_t interp_read_ea(const EffectiveAddress& ea, int size) { return read_operand(ea, size); }

void interp_write_ea(const EffectiveAddress& ea, int size, uint32_t value) { write_operand(ea, size, value); }

uint32_t interp_index_ea(uint32_t base) { return index_address(base); }

void interp_jump(uint32_t target) {
    interp_pc = target;
    if (!interp_only && in_translated_range(target)) interp_leave = 1;
}

void interp_call(uint32_t target) {
    const uint32_t return_address = interp_pc;
    push32(return_address);
    if (interp_only || !in_translated_range(target)) {
        interp_pc = target;
        return;
    }
    // The native callee may itself run interpreted code; a result other than
    // the return address (a yield, an unwind, a signal) goes to the run loop.
    const uint32_t next = call_guest(target);
    interp_pc = next;
    if (next != return_address) interp_leave = 1;
}

bool test_condition(int32_t c) { return condition(uint32_t(c)); }

void interp_serialize(StateStream& stream) {
    serialize_u32(stream, interp_pc);
    serialize_i32(stream, interp_leave);
    serialize_i32(stream, interp_branch_taken);
    if (stream.mode == state_read && ((interp_leave & ~1) || (interp_branch_taken & ~1))) stream.failed = true;
}
