#include "runtime/machine/interpreter.h"

#include <array>
#include <cstddef>
#include <limits>
#include <utility>

#include "runtime/host_services.h"
#include "runtime/machine/alu.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/shifts.h"
#include "runtime/machine/state_stream.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"

uint32_t interp_pc;
int32_t interp_leave;
int32_t interp_branch_taken;
int32_t interp_depth;
int64_t interp_passes_skipped;

#define ALWAYS_INLINE [[gnu::always_inline]] inline

namespace {

// The address of the opcode being executed, for reports.
uint32_t opcode_address;

ALWAYS_INLINE uint32_t sign_extend_byte(uint32_t value) { return uint32_t(int32_t(int8_t(uint8_t(value)))); }
ALWAYS_INLINE uint32_t sign_extend_word(uint32_t value) { return uint32_t(int32_t(int16_t(uint16_t(value)))); }

[[noreturn]] void unsupported(uint32_t opcode) {
    fatal_error("interpreter: unsupported opcode %04x at %06x", opcode, opcode_address & guest_address_mask);
}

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

// Writes the low bits of the size into a data register, keeping the rest.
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

// ADDX, SUBX and NEGX only ever clear Z: a zero result keeps the previous Z.
ALWAYS_INLINE uint32_t with_extend_z(uint8_t previous_z, uint32_t result) {
    if (result == 0) cpu.flag_z = previous_z;
    return result;
}

// ---- line 0: immediates, bit operations, MOVEP ---------------------------------

void bit_operation(uint32_t op, uint32_t bit) {
    const uint32_t type = (op >> 6) & 3;   // BTST, BCHG, BCLR, BSET
    if (((op >> 3) & 7) == 0) {
        uint32_t& r = cpu.d[op & 7];
        const uint32_t mask = 1u << (bit & 31);
        cpu.flag_z = (r & mask) == 0;
        if (type == 1) r ^= mask;
        else if (type == 2) r &= ~mask;
        else if (type == 3) r |= mask;
        return;
    }
    const EffectiveAddress ea = low_operand(op, 0);
    const uint32_t value = read_operand(ea, 0);
    const uint32_t mask = 1u << (bit & 7);
    cpu.flag_z = (value & mask) == 0;
    if (type == 1) write_operand(ea, 0, value ^ mask);
    else if (type == 2) write_operand(ea, 0, value & ~mask);
    else if (type == 3) write_operand(ea, 0, value | mask);
}

void movep(uint32_t op) {
    const uint32_t address = cpu.a[op & 7] + sign_extend_word(fetch16());
    uint32_t& r = cpu.d[(op >> 9) & 7];
    switch ((op >> 6) & 3) {
    case 0:
        r = (r & 0xFFFF0000) | uint32_t(guest_read8(address)) << 8 | guest_read8(address + 2);
        break;
    case 1:
        r = uint32_t(guest_read8(address)) << 24 | uint32_t(guest_read8(address + 2)) << 16 |
            uint32_t(guest_read8(address + 4)) << 8 | guest_read8(address + 6);
        break;
    case 2:
        write_memory(0, address, r >> 8);
        write_memory(0, address + 2, r);
        break;
    default:
        write_memory(0, address, r >> 24);
        write_memory(0, address + 2, r >> 16);
        write_memory(0, address + 4, r >> 8);
        write_memory(0, address + 6, r);
        break;
    }
}

uint32_t logic(uint32_t kind, uint32_t d, uint32_t s) {
    return kind == 0 ? d | s : kind == 1 ? d & s : d ^ s;
}

void line_0(uint32_t op) {
    if (op & 0x100) {
        if (((op >> 3) & 7) == 1) movep(op);
        else bit_operation(op, cpu.d[(op >> 9) & 7]);
        return;
    }
    const uint32_t kind = (op >> 9) & 7;   // ORI, ANDI, SUBI, ADDI, bits, EORI, CMPI, -
    if (kind == 4) {
        bit_operation(op, fetch16() & 0xFF);
        return;
    }
    const int size = (op >> 6) & 3;
    if (kind == 7 || size == 3) unsupported(op);
    const uint32_t logic_kind = kind == 5 ? 2 : kind;   // OR, AND, EOR
    if ((op & 0x3F) == 0x3C && (kind == 0 || kind == 1 || kind == 5) && size < 2) {
        if (size == 0) set_ccr_byte(uint8_t(logic(logic_kind, ccr_byte(), fetch16() & 0xFF)));
        else set_status_register(uint16_t(logic(logic_kind, status_register(), fetch16())));
        return;
    }
    const uint32_t immediate = size == 2 ? fetch32() : fetch16() & size_masks[size];
    const EffectiveAddress ea = low_operand(op, size);
    const uint32_t d = read_operand(ea, size);
    switch (kind) {
    case 2: write_operand(ea, size, subtract_flags(d, immediate, size, 0, true)); break;
    case 3: write_operand(ea, size, add_flags(d, immediate, size, 0, true)); break;
    case 6: subtract_flags(d, immediate, size, 0, false); break;
    default: {
        const uint32_t r = logic(logic_kind, d, immediate);
        set_logic_flags(r, size);
        write_operand(ea, size, r);
        break;
    }
    }
}

// ---- lines 1 to 3: MOVE and MOVEA ----------------------------------------------

ALWAYS_INLINE void move(uint32_t op, int size) {
    const uint32_t value = source_value(op, (op >> 3) & 7, op & 7, size);
    const int mode = (op >> 6) & 7, reg = (op >> 9) & 7;
    if (mode == 1) {
        cpu.a[reg] = size == 2 ? value : size == 1 ? sign_extend_word(value) : sign_extend_byte(value);
        return;
    }
    set_logic_flags(value, size);
    write_destination(op, mode, reg, size, value);
}

// ---- line 4 -----------------------------------------------------------------------

void movem(uint32_t op, bool to_registers) {
    const uint32_t mask = fetch16();
    const int size = (op & 0x40) ? 2 : 1;
    const uint32_t step = operand_sizes[size];
    const int mode = (op >> 3) & 7, reg = op & 7;
    if (!to_registers && mode == 4) {
        // Bit 0 stands for A7 and bit 15 for D0; stored downwards from A7 to D0.
        // The register is updated at the end, so storing it stores its old value.
        uint32_t address = cpu.a[reg];
        for (uint32_t bit = 0; bit < 16; bit++) {
            if (!(mask & (1u << bit))) continue;
            address -= step;
            write_memory(size, address, register_at(15 - bit));
        }
        cpu.a[reg] = address;
        return;
    }
    uint32_t address = mode == 3 ? cpu.a[reg] : low_operand(op, size).address;
    for (uint32_t bit = 0; bit < 16; bit++) {
        if (!(mask & (1u << bit))) continue;
        if (to_registers) {
            const uint32_t value = read_memory(size, address);
            register_at(bit) = size == 1 ? sign_extend_word(value) : value;
        } else {
            write_memory(size, address, register_at(bit));
        }
        address += step;
    }
    if (mode == 3) cpu.a[reg] = address;
}

void trap(uint32_t op) {
    if (op & 0xF) unsupported(op);
    const uint32_t code = fetch16();
    const uint32_t resume = interp_pc;
    const uint32_t next = os9_syscall(code, resume);
    interp_pc = next;
    if (next != resume) interp_leave = 1;
}

void line_4e(uint32_t op) {
    const int reg = op & 7;
    switch ((op >> 3) & 0x1F) {
    case 0x08:
    case 0x09: trap(op); return;
    case 0x0A: {   // LINK
        const uint32_t displacement = sign_extend_word(fetch16());
        push32(cpu.a[reg]);
        cpu.a[reg] = cpu.a[7];
        cpu.a[7] += displacement;
        return;
    }
    case 0x0B: {   // UNLK
        const uint32_t frame = cpu.a[reg];
        const uint32_t saved = guest_read32(frame);
        cpu.a[7] = frame + 4;
        cpu.a[reg] = saved;
        return;
    }
    case 0x0E:
        if (op == 0x4E71) return;                       // NOP
        if (op == 0x4E75) { interp_jump(pop32()); return; }   // RTS
        if (op == 0x4E77) {                             // RTR
            const uint32_t ccr = guest_read16(cpu.a[7]);
            cpu.a[7] += 2;
            set_ccr_byte(uint8_t(ccr));
            interp_jump(pop32());
            return;
        }
        unsupported(op);
    default:
        break;
    }
    if ((op & 0xC0) == 0x80) {   // JSR
        interp_call(low_operand(op, 2).address);
        return;
    }
    if ((op & 0xC0) == 0xC0) {   // JMP; PC-relative targets count as taken branches
        interp_jump(low_operand(op, 2).address);
        if ((op & 0x3E) == 0x3A) interp_branch_taken = 1;
        return;
    }
    unsupported(op);
}

void line_4(uint32_t op) {
    const int size = (op >> 6) & 3;
    const int mode = (op >> 3) & 7;
    const int reg = op & 7;
    if (op & 0x100) {
        if (size == 2) {   // CHK.W
            const int32_t bound = int16_t(uint16_t(read_operand(low_operand(op, 1), 1)));
            const int32_t value = int16_t(uint16_t(cpu.d[(op >> 9) & 7]));
            if (value < 0 || value > bound) report_cpu_exception(vector_chk, interp_pc & guest_address_mask);
        } else if (size == 3) {   // LEA
            cpu.a[(op >> 9) & 7] = low_operand(op, 2).address;
        } else {
            unsupported(op);
        }
        return;
    }
    switch ((op >> 9) & 7) {
    case 0:
        if (size == 3) {   // MOVE from SR
            write_operand(low_operand(op, 1), 1, status_register());
        } else {           // NEGX
            const EffectiveAddress ea = low_operand(op, size);
            const uint8_t z = cpu.flag_z;
            write_operand(ea, size, with_extend_z(z, subtract_flags(0, read_operand(ea, size), size, cpu.flag_x, true)));
        }
        return;
    case 1:   // CLR
        if (size == 3) unsupported(op);
        write_operand(low_operand(op, size), size, 0);
        set_logic_flags(0, size);
        return;
    case 2:
        if (size == 3) {   // MOVE to CCR
            set_ccr_byte(uint8_t(read_operand(low_operand(op, 1), 1)));
        } else {           // NEG
            const EffectiveAddress ea = low_operand(op, size);
            write_operand(ea, size, subtract_flags(0, read_operand(ea, size), size, 0, true));
        }
        return;
    case 3:
        if (size == 3) {   // MOVE to SR
            set_status_register(uint16_t(read_operand(low_operand(op, 1), 1)));
        } else {           // NOT
            const EffectiveAddress ea = low_operand(op, size);
            const uint32_t r = ~read_operand(ea, size) & size_masks[size];
            set_logic_flags(r, size);
            write_operand(ea, size, r);
        }
        return;
    case 4:
        if (size == 0) {   // NBCD
            const EffectiveAddress ea = low_operand(op, 0);
            write_operand(ea, 0, alu_sbcd(0, uint8_t(read_operand(ea, 0))));
        } else if (size == 1) {
            if (mode == 0) {   // SWAP
                const uint32_t r = cpu.d[reg] << 16 | cpu.d[reg] >> 16;
                cpu.d[reg] = r;
                set_logic_flags(r, 2);
            } else {           // PEA
                push32(low_operand(op, 2).address);
            }
        } else if (mode == 0) {   // EXT.W, EXT.L
            if (size == 2) {
                set_data_register(reg, 1, sign_extend_byte(cpu.d[reg]));
                set_logic_flags(cpu.d[reg], 1);
            } else {
                cpu.d[reg] = sign_extend_word(cpu.d[reg]);
                set_logic_flags(cpu.d[reg], 2);
            }
        } else {
            movem(op, false);
        }
        return;
    case 5:
        if (size == 3) {
            if (op == 0x4AFC) report_cpu_exception(vector_illegal_instruction, opcode_address & guest_address_mask);
            const EffectiveAddress ea = low_operand(op, 0);   // TAS
            const uint32_t value = read_operand(ea, 0);
            set_logic_flags(value, 0);
            write_operand(ea, 0, value | 0x80);
        } else {   // TST
            set_logic_flags(read_operand(low_operand(op, size), size), size);
        }
        return;
    case 6:
        if (size < 2) unsupported(op);
        movem(op, true);
        return;
    default:
        line_4e(op);
        return;
    }
}

// ---- line 5: ADDQ, SUBQ, Scc, DBcc -------------------------------------------------

ALWAYS_INLINE void decrement_and_branch(uint32_t op) {   // DBcc
    const uint32_t base = interp_pc;
    const uint32_t displacement = sign_extend_word(fetch16());
    if (condition((op >> 8) & 15)) return;
    uint32_t& r = cpu.d[op & 7];
    const uint32_t count = (r - 1) & 0xFFFF;
    r = (r & 0xFFFF0000) | count;
    if (count != 0xFFFF) {
        interp_branch_taken = 1;
        interp_jump(base + displacement);
    }
}

void line_5(uint32_t op) {
    const int size = (op >> 6) & 3;
    const int mode = (op >> 3) & 7;
    const int reg = op & 7;
    if (size == 3) {   // Scc (DBcc is taken before)
        write_destination(op, mode, reg, 0, condition((op >> 8) & 15) ? 0xFF : 0);
        return;
    }
    const uint32_t data = ((op >> 9) & 7) ? (op >> 9) & 7 : 8;
    const bool subtract = op & 0x100;
    if (mode == 1) {   // to an address register: all 32 bits, no flags
        cpu.a[reg] = subtract ? cpu.a[reg] - data : cpu.a[reg] + data;
        return;
    }
    const EffectiveAddress ea = low_operand(op, size);
    const uint32_t d = read_operand(ea, size);
    write_operand(ea, size, subtract ? subtract_flags(d, data, size, 0, true) : add_flags(d, data, size, 0, true));
}

// ---- line 6: BRA, BSR, Bcc ---------------------------------------------------------

ALWAYS_INLINE void line_6(uint32_t op) {
    const uint32_t base = interp_pc;
    const uint32_t displacement = (op & 0xFF) ? sign_extend_byte(op) : sign_extend_word(fetch16());
    const uint32_t target = base + displacement;
    const uint32_t c = (op >> 8) & 15;
    if (c == 1) {
        interp_call(target);
        return;
    }
    if (c == 0 || condition(c)) {
        interp_branch_taken = 1;
        interp_jump(target);
    }
}

// ---- lines 8, 9, B, C, D: arithmetic and logic --------------------------------

// OR, AND, EOR between a data register and an operand, either direction.
void logic_with_register(uint32_t op, uint32_t kind) {
    const int size = (op >> 6) & 3;
    const int reg = (op >> 9) & 7;
    const EffectiveAddress ea = low_operand(op, size);
    const uint32_t r = logic(kind, read_operand(ea, size), cpu.d[reg] & size_masks[size]);
    set_logic_flags(r, size);
    if (op & 0x100) write_operand(ea, size, r);
    else set_data_register(reg, size, r);
}

// ABCD and SBCD: Dy,Dx or -(Ay),-(Ax).
void bcd(uint32_t op, uint8_t (*helper)(uint8_t, uint8_t)) {
    const int rx = (op >> 9) & 7, ry = op & 7;
    if (op & 8) {
        const uint32_t s = read_operand(operand(op, 4, ry, 0), 0);
        const EffectiveAddress destination = operand(op, 4, rx, 0);
        write_operand(destination, 0, helper(uint8_t(read_operand(destination, 0)), uint8_t(s)));
    } else {
        set_data_register(rx, 0, helper(uint8_t(cpu.d[rx]), uint8_t(cpu.d[ry])));
    }
}

// ADD, ADDA, ADDX (line D) and SUB, SUBA, SUBX (line 9).
ALWAYS_INLINE void add_subtract(uint32_t op, bool subtract) {
    const int size = (op >> 6) & 3;
    const int reg = (op >> 9) & 7;
    if (size == 3) {   // ADDA, SUBA: a word source sign-extended, no flags
        const int source_size = (op & 0x100) ? 2 : 1;
        uint32_t s = read_operand(low_operand(op, source_size), source_size);
        if (source_size == 1) s = sign_extend_word(s);
        cpu.a[reg] = subtract ? cpu.a[reg] - s : cpu.a[reg] + s;
        return;
    }
    auto apply = [subtract, size](uint32_t d, uint32_t s, uint32_t extend) {
        return subtract ? subtract_flags(d, s, size, extend, true) : add_flags(d, s, size, extend, true);
    };
    const int mode = (op >> 3) & 7;
    if (op & 0x100) {
        if (mode < 2) {   // ADDX, SUBX
            const uint8_t z = cpu.flag_z;
            if (mode == 0) {
                set_data_register(reg, size, with_extend_z(z, apply(cpu.d[reg], cpu.d[op & 7], cpu.flag_x)));
            } else {
                const uint32_t s = read_operand(operand(op, 4, op & 7, size), size);
                const EffectiveAddress destination = operand(op, 4, reg, size);
                const uint32_t d = read_operand(destination, size);
                write_operand(destination, size, with_extend_z(z, apply(d, s, cpu.flag_x)));
            }
            return;
        }
        const EffectiveAddress ea = low_operand(op, size);
        write_operand(ea, size, apply(read_operand(ea, size), cpu.d[reg], 0));
        return;
    }
    const uint32_t s = read_operand(low_operand(op, size), size);
    set_data_register(reg, size, apply(cpu.d[reg], s, 0));
}

void line_8(uint32_t op) {
    const int size = (op >> 6) & 3;
    if (size == 3) {   // DIVU.W, DIVS.W, with the address after the instruction
        const uint32_t divisor = read_operand(low_operand(op, 1), 1);
        const uint32_t after = interp_pc & guest_address_mask;
        if (op & 0x100) alu_divs_w(int32_t((op >> 9) & 7), divisor, after);
        else alu_divu_w(int32_t((op >> 9) & 7), divisor, after);
        return;
    }
    if ((op & 0x1F0) == 0x100) {
        bcd(op, alu_sbcd);
        return;
    }
    logic_with_register(op, 0);
}

void line_b(uint32_t op) {
    const int size = (op >> 6) & 3;
    const int reg = (op >> 9) & 7;
    if (size == 3) {   // CMPA: all 32 bits, a word source sign-extended
        const int source_size = (op & 0x100) ? 2 : 1;
        uint32_t s = read_operand(low_operand(op, source_size), source_size);
        if (source_size == 1) s = sign_extend_word(s);
        subtract_flags(cpu.a[reg], s, 2, 0, false);
        return;
    }
    if (!(op & 0x100)) {   // CMP
        const uint32_t s = read_operand(low_operand(op, size), size);
        subtract_flags(cpu.d[reg], s, size, 0, false);
        return;
    }
    if (((op >> 3) & 7) == 1) {   // CMPM (Ay)+,(Ax)+
        const uint32_t s = read_operand(operand(op, 3, op & 7, size), size);
        const uint32_t d = read_operand(operand(op, 3, reg, size), size);
        subtract_flags(d, s, size, 0, false);
        return;
    }
    logic_with_register(op, 2);   // EOR
}

void line_c(uint32_t op) {
    const int size = (op >> 6) & 3;
    const int rx = (op >> 9) & 7, ry = op & 7;
    if (size == 3) {   // MULU.W, MULS.W
        const uint32_t s = read_operand(low_operand(op, 1), 1);
        cpu.d[rx] = (op & 0x100) ? multiply_signed(cpu.d[rx], s) : multiply_unsigned(cpu.d[rx], s);
        return;
    }
    switch (op & 0x1F8) {
    case 0x100:
    case 0x108: bcd(op, alu_abcd); return;
    case 0x140: {   // EXG Dx,Dy
        const uint32_t t = cpu.d[rx];
        cpu.d[rx] = cpu.d[ry];
        cpu.d[ry] = t;
        return;
    }
    case 0x148: {   // EXG Ax,Ay
        const uint32_t t = cpu.a[rx];
        cpu.a[rx] = cpu.a[ry];
        cpu.a[ry] = t;
        return;
    }
    case 0x188: {   // EXG Dx,Ay
        const uint32_t t = cpu.d[rx];
        cpu.d[rx] = cpu.a[ry];
        cpu.a[ry] = t;
        return;
    }
    default: logic_with_register(op, 1); return;
    }
}

// ---- line E: shifts and rotates ----------------------------------------------------

void line_e(uint32_t op) {
    const int size = (op >> 6) & 3;
    const uint32_t direction = (op >> 8) & 1;
    if (size == 3) {   // a memory word shifted by 1
        if (op & 0x800) unsupported(op);
        const uint32_t type = (op >> 9) & 3;
        const EffectiveAddress ea = low_operand(op, 1);
        const uint32_t value = read_operand(ea, 1);
        write_operand(ea, 1, shift_rotate_table[(type * 2 + direction) * 3 + 1](value, 1));
        return;
    }
    const uint32_t field = (op >> 9) & 7;
    const uint32_t count = (op & 0x20) ? cpu.d[field] & 63 : field ? field : 8;
    const uint32_t type = (op >> 3) & 3;
    const int reg = op & 7;
    const uint32_t r = shift_rotate_table[(type * 2 + direction) * 3 + uint32_t(size)](cpu.d[reg] & size_masks[size], count);
    set_data_register(reg, size, r);
}

ALWAYS_INLINE void execute(uint32_t op) {
    switch (op >> 12) {
    case 0x0: line_0(op); return;
    case 0x1: move(op, 0); return;
    case 0x2: move(op, 2); return;
    case 0x3: move(op, 1); return;
    case 0x4: line_4(op); return;
    case 0x5:
        if ((op & 0xF8) == 0xC8) decrement_and_branch(op);
        else line_5(op);
        return;
    case 0x6: line_6(op); return;
    case 0x7:   // MOVEQ
        cpu.d[(op >> 9) & 7] = sign_extend_byte(op);
        set_logic_flags(sign_extend_byte(op), 2);
        return;
    case 0x8: line_8(op); return;
    case 0x9: add_subtract(op, true); return;
    case 0xB: line_b(op); return;
    case 0xC: line_c(op); return;
    case 0xD: add_subtract(op, false); return;
    case 0xE: line_e(op); return;
    default: unsupported(op);   // lines A and F
    }
}

// The general decoder above: one instruction at interp_pc, decoded field by
// field. It serves every opcode the table below has no handler of its own for.
void general_step() {
    opcode_address = interp_pc;
    execute(fetch16());
}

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
uint32_t call_return;

Step general_handler(uint32_t, uint32_t) { return for_general; }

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

template <int K, int S>
ALWAYS_INLINE uint32_t combine(uint32_t d, uint32_t s) {
    if constexpr (K == op_add) return add_flags(d, s, S, 0, true);
    else if constexpr (K == op_sub) return subtract_flags(d, s, S, 0, true);
    else if constexpr (K == op_cmp) return subtract_flags(d, s, S, 0, false);
    else {
        const uint32_t r = K == op_and ? (d & s) : K == op_or ? (d | s) : (d ^ s);
        set_logic_flags(r, S);
        return r;
    }
}

ALWAYS_INLINE void push_call(uint32_t return_address) {
    push32(return_address);
    call_return = return_address;
}

// ---- the handlers ------------------------------------------------------------------

// MOVE and MOVEA.
template <int S, int M, int D>
Step move_handler(uint32_t pc, uint32_t op) {
    const uint32_t value = source_of<M, S>(pc, op & 7);
    const uint32_t reg = (op >> 9) & 7;
    if constexpr (D == m_an) {
        cpu.a[reg] = S == 2 ? value : S == 1 ? sign_extend_word(value) : sign_extend_byte(value);
    } else {
        set_logic_flags(value, S);
        put<D, S>(pc, reg, value);
    }
    return pc;
}

Step moveq_handler(uint32_t pc, uint32_t op) {
    const uint32_t value = sign_extend_byte(op);
    cpu.d[(op >> 9) & 7] = value;
    set_logic_flags(value, 2);
    return pc;
}

// ADD, SUB, AND, OR and CMP of an operand into a data register.
template <int K, int S, int M>
Step to_register_handler(uint32_t pc, uint32_t op) {
    const uint32_t s = source_of<M, S>(pc, op & 7);
    const uint32_t reg = (op >> 9) & 7;
    if constexpr (K == op_cmp) {
        combine<K, S>(cpu.d[reg], s);
    } else if constexpr (K == op_add || K == op_sub) {
        set_data_register(int(reg), S, combine<K, S>(cpu.d[reg], s));
    } else {
        set_data_register(int(reg), S, combine<K, S>(s, cpu.d[reg] & size_masks[S]));
    }
    return pc;
}

// ADD, SUB, AND, OR and EOR of a data register into an operand.
template <int K, int S, int M>
Step to_operand_handler(uint32_t pc, uint32_t op) {
    const Place<M, S> place(pc, op & 7);
    const uint32_t reg = (op >> 9) & 7;
    const uint32_t d = place.read();
    if constexpr (K == op_add || K == op_sub) place.write(combine<K, S>(d, cpu.d[reg]));
    else place.write(combine<K, S>(d, cpu.d[reg] & size_masks[S]));
    return pc;
}

// ADDA, SUBA and CMPA: all 32 bits, a word source sign-extended.
template <int K, int S, int M>
Step address_register_handler(uint32_t pc, uint32_t op) {
    uint32_t s = source_of<M, S>(pc, op & 7);
    if constexpr (S == 1) s = sign_extend_word(s);
    uint32_t& a = cpu.a[(op >> 9) & 7];
    if constexpr (K == op_add) a += s;
    else if constexpr (K == op_sub) a -= s;
    else subtract_flags(a, s, 2, 0, false);
    return pc;
}

// ORI, ANDI, SUBI, ADDI, EORI and CMPI to an operand.
template <int K, int S, int M>
Step immediate_handler(uint32_t pc, uint32_t op) {
    const uint32_t immediate = S == 2 ? fetch32_at(pc) : fetch16_at(pc) & size_masks[S];
    const Place<M, S> place(pc, op & 7);
    const uint32_t d = place.read();
    if constexpr (K == op_cmp) combine<K, S>(d, immediate);
    else place.write(combine<K, S>(d, immediate));
    return pc;
}

// ADDQ and SUBQ; to an address register all 32 bits and no flags.
template <bool Subtract, int S, int M>
Step quick_handler(uint32_t pc, uint32_t op) {
    const uint32_t data = ((op >> 9) & 7) ? (op >> 9) & 7 : 8;
    if constexpr (M == m_an) {
        uint32_t& a = cpu.a[op & 7];
        a = Subtract ? a - data : a + data;
    } else {
        const Place<M, S> place(pc, op & 7);
        const uint32_t d = place.read();
        place.write(Subtract ? subtract_flags(d, data, S, 0, true) : add_flags(d, data, S, 0, true));
    }
    return pc;
}

template <int S, int M>
Step clear_handler(uint32_t pc, uint32_t op) {
    put<M, S>(pc, op & 7, 0);
    set_logic_flags(0, S);
    return pc;
}

template <int S, int M>
Step negate_handler(uint32_t pc, uint32_t op) {
    const Place<M, S> place(pc, op & 7);
    place.write(subtract_flags(0, place.read(), S, 0, true));
    return pc;
}

template <int S, int M>
Step not_handler(uint32_t pc, uint32_t op) {
    const Place<M, S> place(pc, op & 7);
    const uint32_t r = ~place.read() & size_masks[S];
    set_logic_flags(r, S);
    place.write(r);
    return pc;
}

template <int S, int M>
Step test_handler(uint32_t pc, uint32_t op) {
    set_logic_flags(source_of<M, S>(pc, op & 7), S);
    return pc;
}

template <int M>
Step set_handler(uint32_t pc, uint32_t op) {   // Scc
    put<M, 0>(pc, op & 7, condition((op >> 8) & 15) ? 0xFF : 0);
    return pc;
}

template <uint32_t C>
Step decrement_branch_handler(uint32_t pc, uint32_t op) {   // DBcc
    const uint32_t base = pc;
    const uint32_t displacement = sign_extend_word(fetch16_at(pc));
    if (condition(C)) {
        KEEP_BRANCH();
        return pc;
    }
    uint32_t& r = cpu.d[op & 7];
    const uint32_t count = (r - 1) & 0xFFFF;
    r = (r & 0xFFFF0000) | count;
    if (count == 0xFFFF) {
        KEEP_BRANCH();
        return pc;
    }
    return taken_branch | uint32_t(base + displacement);
}

template <uint32_t C>
Step branch_handler(uint32_t pc, uint32_t op) {   // BRA, BSR, Bcc
    const uint32_t base = pc;
    const uint32_t displacement = (op & 0xFF) ? sign_extend_byte(op) : sign_extend_word(fetch16_at(pc));
    const uint32_t target = base + displacement;
    if constexpr (C == 1) {
        push_call(pc);
        return call_made | target;
    } else {
        if (C == 0 || condition(C)) return taken_branch | target;
        KEEP_BRANCH();
        return pc;
    }
}

template <int M>
Step jump_handler(uint32_t pc, uint32_t op) {
    const uint32_t target = address_of<M, 2>(pc, op & 7);
    if constexpr (M == m_pc_disp || M == m_pc_index) return taken_branch | target;
    else return control_moved | target;
}

template <int M>
Step jump_subroutine_handler(uint32_t pc, uint32_t op) {
    const uint32_t target = address_of<M, 2>(pc, op & 7);
    push_call(pc);
    return call_made | target;
}

template <int M>
Step load_address_handler(uint32_t pc, uint32_t op) {
    cpu.a[(op >> 9) & 7] = address_of<M, 2>(pc, op & 7);
    return pc;
}

template <int M>
Step push_address_handler(uint32_t pc, uint32_t op) {
    push32(address_of<M, 2>(pc, op & 7));
    return pc;
}

Step return_handler(uint32_t, uint32_t) { return control_moved | pop32(); }
Step nop_handler(uint32_t pc, uint32_t) { return pc; }

Step link_handler(uint32_t pc, uint32_t op) {
    const uint32_t displacement = sign_extend_word(fetch16_at(pc));
    const uint32_t reg = op & 7;
    push32(cpu.a[reg]);
    cpu.a[reg] = cpu.a[7];
    cpu.a[7] += displacement;
    return pc;
}

Step unlink_handler(uint32_t pc, uint32_t op) {
    const uint32_t reg = op & 7;
    const uint32_t frame = cpu.a[reg];
    const uint32_t saved = guest_read32(frame);
    cpu.a[7] = frame + 4;
    cpu.a[reg] = saved;
    return pc;
}

Step swap_handler(uint32_t pc, uint32_t op) {
    uint32_t& d = cpu.d[op & 7];
    d = d << 16 | d >> 16;
    set_logic_flags(d, 2);
    return pc;
}

Step extend_word_handler(uint32_t pc, uint32_t op) {
    const int reg = int(op & 7);
    set_data_register(reg, 1, sign_extend_byte(cpu.d[reg]));
    set_logic_flags(cpu.d[reg], 1);
    return pc;
}

Step extend_long_handler(uint32_t pc, uint32_t op) {
    uint32_t& d = cpu.d[op & 7];
    d = sign_extend_word(d);
    set_logic_flags(d, 2);
    return pc;
}

template <int Form>   // 0 Dx,Dy; 1 Ax,Ay; 2 Dx,Ay
Step exchange_handler(uint32_t pc, uint32_t op) {
    uint32_t& x = Form == 1 ? cpu.a[(op >> 9) & 7] : cpu.d[(op >> 9) & 7];
    uint32_t& y = Form == 0 ? cpu.d[op & 7] : cpu.a[op & 7];
    const uint32_t t = x;
    x = y;
    y = t;
    return pc;
}

template <bool Signed, int M>
Step multiply_handler(uint32_t pc, uint32_t op) {
    const uint32_t s = source_of<M, 1>(pc, op & 7);
    uint32_t& d = cpu.d[(op >> 9) & 7];
    d = Signed ? multiply_signed(d, s) : multiply_unsigned(d, s);
    return pc;
}

// MOVEM, as movem() does it.
template <bool ToRegisters, int S, int M>
Step move_multiple_handler(uint32_t pc, uint32_t op) {
    const uint32_t mask = fetch16_at(pc);
    const uint32_t step = operand_sizes[S];
    const uint32_t reg = op & 7;
    if constexpr (!ToRegisters && M == m_pre) {
        // Bit 0 stands for A7 and bit 15 for D0; the register is updated at the end.
        uint32_t address = cpu.a[reg];
        for (uint32_t bits = mask; bits; bits &= bits - 1) {
            address -= step;
            write_memory(S, address, register_at(15 - uint32_t(__builtin_ctz(bits))));
        }
        cpu.a[reg] = address;
    } else {
        uint32_t address;
        if constexpr (M == m_post) address = cpu.a[reg];
        else address = address_of<M, S>(pc, reg);
        for (uint32_t bits = mask; bits; bits &= bits - 1) {
            const uint32_t n = uint32_t(__builtin_ctz(bits));
            if constexpr (ToRegisters) {
                const uint32_t value = read_memory(S, address);
                register_at(n) = S == 1 ? sign_extend_word(value) : value;
            } else {
                write_memory(S, address, register_at(n));
            }
            address += step;
        }
        if constexpr (M == m_post) cpu.a[reg] = address;
    }
    return pc;
}

// The register forms of the shifts and rotates, with the helpers' own bodies.
template <uint32_t Type, uint32_t Direction, int S, bool CountInRegister>
Step shift_handler(uint32_t pc, uint32_t op) {
    const uint32_t field = (op >> 9) & 7;
    const uint32_t count = CountInRegister ? cpu.d[field] & 63 : field ? field : 8;
    const int reg = int(op & 7);
    const uint32_t r = shift_body::by_type<Type, Direction>(cpu.d[reg] & size_masks[S], count, 8 * operand_sizes[S]);
    set_data_register(reg, S, r);
    return pc;
}

// BTST, BCHG, BCLR and BSET, with the bit number from the opcode's register
// or from an immediate word.
template <uint32_t Type, bool Immediate, int M>
Step bit_handler(uint32_t pc, uint32_t op) {
    const uint32_t bit = Immediate ? fetch16_at(pc) & 0xFF : cpu.d[(op >> 9) & 7];
    if constexpr (M == m_dn) {
        uint32_t& r = cpu.d[op & 7];
        const uint32_t mask = 1u << (bit & 31);
        cpu.flag_z = (r & mask) == 0;
        if constexpr (Type == 1) r ^= mask;
        else if constexpr (Type == 2) r &= ~mask;
        else if constexpr (Type == 3) r |= mask;
    } else {
        const uint32_t address = address_of<M, 0>(pc, op & 7);
        const uint32_t value = guest_read8(address);
        const uint32_t mask = 1u << (bit & 7);
        cpu.flag_z = (value & mask) == 0;
        if constexpr (Type == 1) write_memory(0, address, value ^ mask);
        else if constexpr (Type == 2) write_memory(0, address, value & ~mask);
        else if constexpr (Type == 3) write_memory(0, address, value | mask);
    }
    return pc;
}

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

template <int K, int S, int M>
struct ToRegister {   // K: add, sub, and, or, cmp
    static constexpr Handler handler() {
        if constexpr (K == op_eor) return nullptr;
        else return &to_register_handler<K, S, M>;
    }
};
template <int K, int S, int M>
struct ToOperand {   // K: add, sub, and, or, eor; EOR also into a data register
    static constexpr Handler handler() {
        if constexpr (K != op_cmp && (alterable_memory(M) || (K == op_eor && M == m_dn)))
            return &to_operand_handler<K, S, M>;
        else return nullptr;
    }
};
template <int K, int S, int M>
struct AddressRegister {   // K: add, sub, cmp (as 0, 1, 2); S: 0 word, 1 long
    static constexpr Handler handler() {
        if constexpr (K < 3) return &address_register_handler<K == 0 ? op_add : K == 1 ? op_sub : op_cmp, S + 1, M>;
        else return nullptr;
    }
};
template <int K, int S, int M>
struct Immediate {
    static constexpr Handler handler() {
        if constexpr (data_alterable(M)) return &immediate_handler<K, S, M>;
        else return nullptr;
    }
};
template <int K, int S, int M>
struct Quick {   // K: 0 ADDQ, 1 SUBQ
    static constexpr Handler handler() {
        if constexpr (data_alterable(M) || M == m_an) return &quick_handler<K == 1, S, M>;
        else return nullptr;
    }
};
template <int K, int S, int M>
struct Unary {   // K: 0 CLR, 1 NEG, 2 NOT, 3 TST
    static constexpr Handler handler() {
        if constexpr (K == 3) {
            if constexpr (M == m_dn || (M >= m_ind && M <= m_pc_index)) return &test_handler<S, M>;
            else return nullptr;
        } else if constexpr (data_alterable(M)) {
            if constexpr (K == 0) return &clear_handler<S, M>;
            else if constexpr (K == 1) return &negate_handler<S, M>;
            else return &not_handler<S, M>;
        } else {
            return nullptr;
        }
    }
};
template <int K, int S, int M>
struct MoveMultiple {   // K: 0 to memory, 1 to registers; S: 0 word, 1 long
    static constexpr Handler handler() {
        constexpr bool to_memory = M == m_pre || M == m_ind || (M >= m_disp && M <= m_abs_l);
        constexpr bool to_registers = M == m_post || control_mode(M);
        if constexpr (K == 0 && to_memory) return &move_multiple_handler<false, S + 1, M>;
        else if constexpr (K == 1 && to_registers) return &move_multiple_handler<true, S + 1, M>;
        else return nullptr;
    }
};
template <int K, int S, int M>
struct BitOperation {   // K: the type (BTST, BCHG, BCLR, BSET); S: 1 for an immediate bit number
    static constexpr Handler handler() {
        if constexpr (data_alterable(M)) return &bit_handler<uint32_t(K), S == 1, M>;
        else return nullptr;
    }
};
template <int K, int S, int M>
struct ControlOperation {   // K: 0 LEA, 1 PEA, 2 JMP, 3 JSR
    static constexpr Handler handler() {
        if constexpr (!control_mode(M)) return nullptr;
        else if constexpr (K == 0) return &load_address_handler<M>;
        else if constexpr (K == 1) return &push_address_handler<M>;
        else if constexpr (K == 2) return &jump_handler<M>;
        else return &jump_subroutine_handler<M>;
    }
};
template <int K, int S, int M>
struct Multiply {   // K: 1 signed
    static constexpr Handler handler() { return &multiply_handler<K == 1, M>; }
};
template <int K, int S, int M>
struct SetOnCondition {
    static constexpr Handler handler() {
        if constexpr (data_alterable(M)) return &set_handler<M>;
        else return nullptr;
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

// ---- choosing each opcode's handler ----------------------------------------------

inline Handler or_general(Handler h) { return h ? h : general_handler; }

template <typename Family>
inline Handler of(int k, int s, int m) {
    if (m < 0) return general_handler;
    return or_general(family<Family>[Family::index(k, s, m)]);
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
        return or_general(family<MoveFamily>[MoveFamily::index(s, low, destination)]);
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
        if ((op & 0xF8) == 0xC8) return family<ConditionFamily>[16 + ((op >> 8) & 15)];   // DBcc
        if (size == 3) return of<SetFamily>(0, 0, low);
        return of<QuickFamily>((op & 0x100) ? 1 : 0, size, low);
    case 0x6: return family<ConditionFamily>[(op >> 8) & 15];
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
        return family<ShiftFamily>[ShiftFamily::index((op >> 3) & 3, (op >> 8) & 1, size, (op & 0x20) != 0)];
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
