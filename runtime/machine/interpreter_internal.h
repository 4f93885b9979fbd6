// What the interpreter's units share: guest memory and register access,
// operand decoding in the general decoder's form and in the handlers' form,
// the condition codes, and the handler table's results and families. Private
// to runtime/machine/interpreter*.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "runtime/host_services.h"
#include "runtime/machine/alu.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"

#define ALWAYS_INLINE [[gnu::always_inline]] inline

namespace interp_detail {

// The address of the opcode being executed, for reports.
extern uint32_t opcode_address;

ALWAYS_INLINE uint32_t sign_extend_byte(uint32_t value) { return uint32_t(int32_t(int8_t(uint8_t(value)))); }
ALWAYS_INLINE uint32_t sign_extend_word(uint32_t value) { return uint32_t(int32_t(int16_t(uint16_t(value)))); }

[[noreturn]] void unsupported(uint32_t opcode);

// ---- guest memory ---------------------------------------------------------------

ALWAYS_INLINE uint32_t fetch16() {
    const uint32_t word = guest_read16(interp_pc);
    interp_pc += 2;
    return word;
}

ALWAYS_INLINE uint32_t fetch32() {
    const uint32_t value = guest_read32(interp_pc);
    interp_pc += 4;
    return value;
}

ALWAYS_INLINE uint32_t read_memory(int size, uint32_t address) {
    switch (size) {
    case 0: return guest_read8(address);
    case 1: return guest_read16(address);
    default: return guest_read32(address);
    }
}

// Every guest write of an interpreted instruction: first reported to the
// smooth-motion recorder while it records, then made.
ALWAYS_INLINE void write_memory(int size, uint32_t address, uint32_t value) {
    if (smooth_write_recording) [[unlikely]]
        host_services.smooth_record_write(address, operand_sizes[size], value & size_masks[size]);
    switch (size) {
    case 0: guest_write8(address, uint8_t(value)); break;
    case 1: guest_write16(address, uint16_t(value)); break;
    default: guest_write32(address, value); break;
    }
}

ALWAYS_INLINE void push32(uint32_t value) {
    cpu.a[7] -= 4;
    write_memory(2, cpu.a[7], value);
}

ALWAYS_INLINE uint32_t pop32() {
    const uint32_t value = guest_read32(cpu.a[7]);
    cpu.a[7] += 4;
    return value;
}

// Register n of the order D0..D7, A0..A7.
ALWAYS_INLINE uint32_t& register_at(uint32_t n) { return n < 8 ? cpu.d[n] : cpu.a[n - 8]; }

// Stores the whole register even when only its low bits change: a narrower
// store would keep the host from forwarding it to the next full read of the
// register.
ALWAYS_INLINE void set_data_register(int reg, int size, uint32_t value) {
    uint32_t merged = (cpu.d[reg] & ~size_masks[size]) | (value & size_masks[size]);
    asm("" : "+r"(merged));
    cpu.d[reg] = merged;
}

// ---- operands ---------------------------------------------------------------------

ALWAYS_INLINE uint32_t index_address(uint32_t base) {
    const uint32_t extension = fetch16();
    uint32_t index = register_at(extension >> 12);
    if (!(extension & 0x800)) index = sign_extend_word(index);
    return base + sign_extend_byte(extension) + index;
}

// (An)+ and -(An) move by the operand size, and by 2 for a byte through A7.
ALWAYS_INLINE uint32_t address_step(int reg, int size) { return size == 0 && reg == 7 ? 2 : operand_sizes[size]; }

ALWAYS_INLINE bool decode(int mode, int reg, int size, EffectiveAddress& ea) {
    ea = EffectiveAddress{};
    ea.kind = ea_memory;
    switch (mode) {
    case 0:
        ea.kind = ea_data_register;
        ea.register_number = reg;
        return true;
    case 1:
        ea.kind = ea_address_register;
        ea.register_number = reg;
        return true;
    case 2:
        ea.address = cpu.a[reg];
        return true;
    case 3:
        ea.address = cpu.a[reg];
        cpu.a[reg] += address_step(reg, size);
        return true;
    case 4:
        cpu.a[reg] -= address_step(reg, size);
        ea.address = cpu.a[reg];
        return true;
    case 5:
        ea.address = cpu.a[reg] + sign_extend_word(fetch16());
        return true;
    case 6:
        ea.address = index_address(cpu.a[reg]);
        return true;
    default:
        break;
    }
    switch (reg) {
    case 0:
        ea.address = sign_extend_word(fetch16());
        return true;
    case 1:
        ea.address = fetch32();
        return true;
    case 2: {
        const uint32_t base = interp_pc;
        ea.address = base + sign_extend_word(fetch16());
        return true;
    }
    case 3:
        ea.address = index_address(interp_pc);
        return true;
    case 4:
        ea.kind = ea_immediate;
        ea.value = size == 2 ? fetch32() : fetch16() & size_masks[size];
        return true;
    default:
        return false;
    }
}

ALWAYS_INLINE uint32_t read_operand(const EffectiveAddress& ea, int size) {
    switch (ea.kind) {
    case ea_data_register: return cpu.d[ea.register_number] & size_masks[size];
    case ea_address_register: return cpu.a[ea.register_number] & size_masks[size];
    case ea_memory: return read_memory(size, ea.address);
    default: return ea.value;
    }
}

ALWAYS_INLINE void write_operand(const EffectiveAddress& ea, int size, uint32_t value) {
    switch (ea.kind) {
    case ea_data_register: set_data_register(ea.register_number, size, value); break;
    case ea_address_register:
        cpu.a[ea.register_number] = size == 2 ? value : size == 1 ? sign_extend_word(value) : sign_extend_byte(value);
        break;
    case ea_memory: write_memory(size, ea.address, value); break;
    default: break;
    }
}

// The operand of a mode and register field; an operand that does not exist
// (mode 7, register 5 to 7) is an unsupported opcode.
ALWAYS_INLINE EffectiveAddress operand(uint32_t opcode, int mode, int reg, int size) {
    EffectiveAddress ea;
    if (!decode(mode, reg, size, ea)) unsupported(opcode);
    return ea;
}

// The operand named by the opcode's low six bits.
ALWAYS_INLINE EffectiveAddress low_operand(uint32_t opcode, int size) {
    return operand(opcode, (opcode >> 3) & 7, opcode & 7, size);
}

// A source operand's value, decoded and read in one (the same as decoding and
// reading, with the common register and address-register modes taken first).
ALWAYS_INLINE uint32_t source_value(uint32_t opcode, int mode, int reg, int size) {
    switch (mode) {
    case 0: return cpu.d[reg] & size_masks[size];
    case 1: return cpu.a[reg] & size_masks[size];
    case 2: return read_memory(size, cpu.a[reg]);
    case 3: {
        const uint32_t address = cpu.a[reg];
        cpu.a[reg] = address + address_step(reg, size);
        return read_memory(size, address);
    }
    case 4: {
        const uint32_t address = cpu.a[reg] - address_step(reg, size);
        cpu.a[reg] = address;
        return read_memory(size, address);
    }
    default: return read_operand(operand(opcode, mode, reg, size), size);
    }
}

// A destination operand written without being read first (MOVE, CLR, Scc).
ALWAYS_INLINE void write_destination(uint32_t opcode, int mode, int reg, int size, uint32_t value) {
    switch (mode) {
    case 0: set_data_register(reg, size, value); return;
    case 2: write_memory(size, cpu.a[reg], value); return;
    case 3: {
        const uint32_t address = cpu.a[reg];
        cpu.a[reg] = address + address_step(reg, size);
        write_memory(size, address, value);
        return;
    }
    case 4: {
        const uint32_t address = cpu.a[reg] - address_step(reg, size);
        cpu.a[reg] = address;
        write_memory(size, address, value);
        return;
    }
    default: write_operand(operand(opcode, mode, reg, size), size, value); return;
    }
}

// ---- condition codes -----------------------------------------------------------

ALWAYS_INLINE bool condition(uint32_t c) {
    switch (c & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !cpu.flag_c && !cpu.flag_z;
    case 3: return cpu.flag_c || cpu.flag_z;
    case 4: return !cpu.flag_c;
    case 5: return cpu.flag_c;
    case 6: return !cpu.flag_z;
    case 7: return cpu.flag_z;
    case 8: return !cpu.flag_v;
    case 9: return cpu.flag_v;
    case 10: return !cpu.flag_n;
    case 11: return cpu.flag_n;
    case 12: return cpu.flag_n == cpu.flag_v;
    case 13: return cpu.flag_n != cpu.flag_v;
    case 14: return !cpu.flag_z && cpu.flag_n == cpu.flag_v;
    default: return cpu.flag_z || cpu.flag_n != cpu.flag_v;
    }
}

// The general decoder: one instruction at interp_pc, decoded field by field.
// It serves every opcode the handler table has no handler of its own for.
void general_step();

// ---- the handler table ---------------------------------------------------------
//
// One handler per opcode, chosen from the opcode's bits alone (once, before
// the first instruction is interpreted) and specialised by operation, operand
// size and addressing mode; the register numbers are taken from the opcode as
// it runs. The translated range is still tested before every instruction (a
// subtraction and a compare on locals). A handler is given the
// address after the opcode word, reads its extension words from there and
// returns the address of the next instruction. It touches neither interp_pc
// nor the instruction count: what the run loop must do after it (the yield
// rule, a native call, anything that leaves the machine) it says in the upper
// half of the result. No guest code is kept: every instruction is fetched
// from guest memory as it runs.

using Step = uint64_t;
constexpr Step taken_branch = Step(1) << 32;   // a taken PC-relative transfer, for the yield rule
constexpr Step call_made = Step(2) << 32;      // JSR or BSR pushed call_return; the target follows
constexpr Step control_moved = Step(4) << 32;  // RTS or JMP: any other transfer
constexpr Step for_general = Step(8) << 32;    // the opcode is the general decoder's

using Handler = Step (*)(uint32_t pc, uint32_t op);

// Marks the arm of a branch that decides where execution goes, so that the
// compiler keeps it a branch: the host predicts a branch, so the next
// instruction's fetch need not wait for the flags or the counter that decide
// it, as it would for a conditional move.
#define KEEP_BRANCH() asm volatile("")

// The return address the last call handler pushed.
extern uint32_t call_return;

// Addressing modes by the mode and register fields.
enum ModeClass : int {
    m_dn, m_an, m_ind, m_post, m_pre, m_disp, m_index, m_abs_w, m_abs_l, m_pc_disp, m_pc_index, m_imm,
    mode_class_count
};
constexpr int mode_class(uint32_t mode, uint32_t reg) { return mode < 7 ? int(mode) : reg <= 4 ? 7 + int(reg) : -1; }
constexpr bool alterable_memory(int m) { return m >= m_ind && m <= m_abs_l; }
constexpr bool data_alterable(int m) { return m == m_dn || alterable_memory(m); }
constexpr bool control_mode(int m) { return m == m_ind || (m >= m_disp && m <= m_pc_index); }

ALWAYS_INLINE uint32_t fetch16_at(uint32_t& pc) {
    const uint32_t word = guest_read16(pc);
    pc += 2;
    return word;
}

ALWAYS_INLINE uint32_t fetch32_at(uint32_t& pc) {
    const uint32_t value = guest_read32(pc);
    pc += 4;
    return value;
}

ALWAYS_INLINE uint32_t index_at(uint32_t& pc, uint32_t base) {
    const uint32_t extension = fetch16_at(pc);
    uint32_t index = register_at(extension >> 12);
    if (!(extension & 0x800)) index = sign_extend_word(index);
    return base + sign_extend_byte(extension) + index;
}

// The address of a memory operand, as decode() finds it.
template <int M, int S>
ALWAYS_INLINE uint32_t address_of(uint32_t& pc, uint32_t reg) {
    if constexpr (M == m_ind) {
        return cpu.a[reg];
    } else if constexpr (M == m_post) {
        const uint32_t address = cpu.a[reg];
        cpu.a[reg] = address + address_step(int(reg), S);
        return address;
    } else if constexpr (M == m_pre) {
        const uint32_t address = cpu.a[reg] - address_step(int(reg), S);
        cpu.a[reg] = address;
        return address;
    } else if constexpr (M == m_disp) {
        return cpu.a[reg] + sign_extend_word(fetch16_at(pc));
    } else if constexpr (M == m_index) {
        return index_at(pc, cpu.a[reg]);
    } else if constexpr (M == m_abs_w) {
        return sign_extend_word(fetch16_at(pc));
    } else if constexpr (M == m_abs_l) {
        return fetch32_at(pc);
    } else if constexpr (M == m_pc_disp) {
        const uint32_t base = pc;
        return base + sign_extend_word(fetch16_at(pc));
    } else {
        static_assert(M == m_pc_index);
        const uint32_t base = pc;
        return index_at(pc, base);
    }
}

// A source operand's value, as decode() and read_operand() give it.
template <int M, int S>
ALWAYS_INLINE uint32_t source_of(uint32_t& pc, uint32_t reg) {
    if constexpr (M == m_dn) return cpu.d[reg] & size_masks[S];
    else if constexpr (M == m_an) return cpu.a[reg] & size_masks[S];
    else if constexpr (M == m_imm) return S == 2 ? fetch32_at(pc) : fetch16_at(pc) & size_masks[S];
    else return read_memory(S, address_of<M, S>(pc, reg));
}

// An operand read and then written back: a data register or memory.
template <int M, int S>
struct Place {
    uint32_t reg;
    uint32_t address = 0;
    ALWAYS_INLINE Place(uint32_t& pc, uint32_t r) : reg(r) {
        if constexpr (M != m_dn) address = address_of<M, S>(pc, r);
    }
    ALWAYS_INLINE uint32_t read() const {
        if constexpr (M == m_dn) return cpu.d[reg] & size_masks[S];
        else return read_memory(S, address);
    }
    ALWAYS_INLINE void write(uint32_t value) const {
        if constexpr (M == m_dn) set_data_register(int(reg), S, value);
        else write_memory(S, address, value);
    }
};

// A destination written without being read first.
template <int M, int S>
ALWAYS_INLINE void put(uint32_t& pc, uint32_t reg, uint32_t value) {
    if constexpr (M == m_dn) set_data_register(int(reg), S, value);
    else write_memory(S, address_of<M, S>(pc, reg), value);
}

// The operations between two values of one size.
enum Operation : int { op_add, op_sub, op_and, op_or, op_eor, op_cmp };

// ---- families of handlers ----------------------------------------------------------

// A family's handlers for every combination of its parameters, flattened
// into one index: Family::at<I>() is the handler of combination I, or null
// where that combination has none.
template <typename Family, size_t... I>
constexpr std::array<Handler, sizeof...(I)> handlers_of(std::index_sequence<I...>) {
    return {Family::template at<I>()...};
}
template <typename Family>
inline constexpr std::array<Handler, Family::count> family = handlers_of<Family>(std::make_index_sequence<Family::count>{});

constexpr size_t modes = mode_class_count;

// The handlers and the makers of handlers the families name, defined with
// their groups: moves (interpreter_moves.cpp), arithmetic and logic
// (interpreter_arithmetic.cpp), shifts and bit operations
// (interpreter_bits.cpp), branches and control (interpreter_control.cpp).
template <int S, int M, int D>
Step move_handler(uint32_t pc, uint32_t op);
template <uint32_t C>
Step branch_handler(uint32_t pc, uint32_t op);
template <uint32_t C>
Step decrement_branch_handler(uint32_t pc, uint32_t op);
template <uint32_t Type, uint32_t Direction, int S, bool CountInRegister>
Step shift_handler(uint32_t pc, uint32_t op);
template <int K, int S, int M>
struct ToRegister;
template <int K, int S, int M>
struct ToOperand;
template <int K, int S, int M>
struct AddressRegister;
template <int K, int S, int M>
struct Immediate;
template <int K, int S, int M>
struct Quick;
template <int K, int S, int M>
struct Unary;
template <int K, int S, int M>
struct MoveMultiple;
template <int K, int S, int M>
struct BitOperation;
template <int K, int S, int M>
struct ControlOperation;
template <int K, int S, int M>
struct Multiply;
template <int K, int S, int M>
struct SetOnCondition;

struct MoveFamily {   // size, source mode, destination mode
    static constexpr size_t count = 3 * modes * modes;
    static constexpr size_t index(int s, int m, int d) { return (size_t(s) * modes + size_t(m)) * modes + size_t(d); }
    template <size_t I>
    static constexpr Handler at() {
        constexpr int S = int(I / (modes * modes)), M = int(I / modes % modes), D = int(I % modes);
        if constexpr (D == m_dn || D == m_an || alterable_memory(D)) return &move_handler<S, M, D>;
        else return nullptr;
    }
};

// Operation, size and mode, for the families of two-operand operations.
template <template <int, int, int> class Maker, int Operations, int Sizes>
struct OperationFamily {
    static constexpr size_t count = size_t(Operations) * Sizes * modes;
    static constexpr size_t index(int k, int s, int m) { return (size_t(k) * Sizes + size_t(s)) * modes + size_t(m); }
    template <size_t I>
    static constexpr Handler at() {
        return Maker<int(I / (Sizes * modes)), int(I / modes % Sizes), int(I % modes)>::handler();
    }
};

using ToRegisterFamily = OperationFamily<ToRegister, 6, 3>;
using ToOperandFamily = OperationFamily<ToOperand, 6, 3>;
using AddressRegisterFamily = OperationFamily<AddressRegister, 3, 2>;
using ImmediateFamily = OperationFamily<Immediate, 6, 3>;
using QuickFamily = OperationFamily<Quick, 2, 3>;
using UnaryFamily = OperationFamily<Unary, 4, 3>;
using MoveMultipleFamily = OperationFamily<MoveMultiple, 2, 2>;
using BitFamily = OperationFamily<BitOperation, 4, 2>;
using ControlFamily = OperationFamily<ControlOperation, 4, 1>;
using MultiplyFamily = OperationFamily<Multiply, 2, 1>;
using SetFamily = OperationFamily<SetOnCondition, 1, 1>;

struct ConditionFamily {   // branches, then decrements and branches, by condition
    static constexpr size_t count = 32;
    template <size_t I>
    static constexpr Handler at() {
        if constexpr (I < 16) return &branch_handler<uint32_t(I)>;
        else return &decrement_branch_handler<uint32_t(I - 16)>;
    }
};

struct ShiftFamily {   // type, direction, size, count in a register
    static constexpr size_t count = 4 * 2 * 3 * 2;
    static constexpr size_t index(uint32_t type, uint32_t direction, int s, bool in_register) {
        return ((size_t(type) * 2 + direction) * 3 + size_t(s)) * 2 + (in_register ? 1 : 0);
    }
    template <size_t I>
    static constexpr Handler at() {
        return &shift_handler<uint32_t(I / 12), uint32_t(I / 6 % 2), int(I / 2 % 3), (I % 2) == 1>;
    }
};

// A family's handler of an index (null where that combination has none), from
// the family's table in the unit of its handlers.
Handler family_handler(MoveFamily, size_t index);
Handler family_handler(ToRegisterFamily, size_t index);
Handler family_handler(ToOperandFamily, size_t index);
Handler family_handler(AddressRegisterFamily, size_t index);
Handler family_handler(ImmediateFamily, size_t index);
Handler family_handler(QuickFamily, size_t index);
Handler family_handler(UnaryFamily, size_t index);
Handler family_handler(MoveMultipleFamily, size_t index);
Handler family_handler(BitFamily, size_t index);
Handler family_handler(ControlFamily, size_t index);
Handler family_handler(MultiplyFamily, size_t index);
Handler family_handler(SetFamily, size_t index);
Handler family_handler(ConditionFamily, size_t index);
Handler family_handler(ShiftFamily, size_t index);

// The handlers outside the families.
Step moveq_handler(uint32_t pc, uint32_t op);
Step link_handler(uint32_t pc, uint32_t op);
Step unlink_handler(uint32_t pc, uint32_t op);
Step swap_handler(uint32_t pc, uint32_t op);
template <int Form>
Step exchange_handler(uint32_t pc, uint32_t op);
Step extend_word_handler(uint32_t pc, uint32_t op);
Step extend_long_handler(uint32_t pc, uint32_t op);
Step return_handler(uint32_t, uint32_t);
Step nop_handler(uint32_t pc, uint32_t);

}  // namespace interp_detail
