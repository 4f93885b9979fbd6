#include "runtime/machine/interpreter.h"

#include "runtime/host_services.h"
#include "runtime/machine/alu.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/state_stream.h"
#include "runtime/os9/syscall.h"

uint32_t interp_pc;
int32_t interp_leave;
int32_t interp_branch_taken;
int32_t interp_depth;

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
    case ea_data_register: {
        uint32_t& r = cpu.d[ea.register_number];
        r = (r & ~size_masks[size]) | (value & size_masks[size]);
        break;
    }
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
    case 0:
        cpu.d[reg] = (cpu.d[reg] & ~size_masks[size]) | (value & size_masks[size]);
        return;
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
ALWAYS_INLINE void set_data_register(int reg, int size, uint32_t value) {
    cpu.d[reg] = (cpu.d[reg] & ~size_masks[size]) | (value & size_masks[size]);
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

ALWAYS_INLINE void step() {
    opcode_address = interp_pc;
    execute(fetch16());
}

}  // namespace

// ---- the interfaces -----------------------------------------------------------------

uint32_t interp_run(uint32_t start) {
    // Guest code can make native code call it back without end; the host stack cannot.
    if (interp_depth >= interp_depth_limit)
        fatal_error("interpreter: nested %d levels deep at %06x", interp_depth, start & guest_address_mask);
    interp_depth += 1;
    const uint32_t saved_pc = interp_pc;
    const int32_t saved_leave = interp_leave;
    const int32_t saved_branch_taken = interp_branch_taken;
    interp_leave = 0;
    interp_pc = start;
    // The translated range as one unsigned test, empty with "--interp".
    const uint32_t range_start = recomp_header.range_start;
    const uint32_t range_size = interp_only ? 0 : recomp_header.range_end - range_start;
    for (;;) {
        if (interp_pc - range_start < range_size) break;
        cpu.instruction_count += 1;
        interp_branch_taken = 0;
        const uint32_t at = interp_pc;
        step();
        // Only a taken PC-relative transfer back (or to itself) yields.
        if (interp_branch_taken && interp_pc <= at && cpu.instruction_count >= cpu.event_deadline) {
            cpu.yield_requested = 1;
            break;
        }
        if (interp_leave) break;
    }
    const uint32_t next = interp_pc;
    interp_pc = saved_pc;
    interp_leave = saved_leave;
    interp_branch_taken = saved_branch_taken;
    interp_depth -= 1;
    return next;
}

void interp_step() { step(); }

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
