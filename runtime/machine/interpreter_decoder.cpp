// The general decoder: one instruction decoded field by field, line by line
// of the opcode map. It runs every opcode the handler table leaves to it (the
// system and exception instructions among them: TRAP, CHK, ILLEGAL, the moves
// to and from SR and CCR, RTR) and is the reference the handlers are checked
// against.
#include "runtime/machine/dispatch.h"
#include "runtime/machine/flags.h"
#include "runtime/machine/interpreter_internal.h"
#include "runtime/machine/log.h"
#include "runtime/os9/syscall.h"

namespace interp_detail {

// general_step notes the opcode's address here, fetches the opcode word, which moves interp_pc
// past it, and hands it to execute, which picks a function by the top four bits. These functions
// fetch extension words in instruction order and change cpu directly, so once they return
// interp_pc already stands at the next instruction unless interp_jump, interp_call or trap moved
// it. Taken branches also set interp_branch_taken, and a system call that resumes elsewhere sets
// interp_leave. Sizes are coded 0 byte, 1 word, 2 long; a size field of 3 often marks a different
// instruction.
uint32_t opcode_address;

// Reports opcode_address, as interp_pc may be past the opcode and its extension words by now.
// Being noreturn, it lets callers go without a return after it.
[[noreturn]] void unsupported(uint32_t opcode) {
    fatal_error("interpreter: unsupported opcode %04x at %06x", opcode, opcode_address & guest_address_mask);
}

namespace {

// ADDX, SUBX and NEGX only ever clear Z: a zero result keeps the previous Z.
ALWAYS_INLINE uint32_t with_extend_z(uint8_t previous_z, uint32_t result) {
    // previous_z must be saved before the flag helper runs, as the helper overwrites flag_z. In a
    // two-long subtraction whose low half is nonzero and high half zero, Z stays clear, so it
    // speaks for the whole 64-bit value.
    if (result == 0) cpu.flag_z = previous_z;
    return result;
}

// ---- line 0: immediates, bit operations, MOVEP ---------------------------------

void bit_operation(uint32_t op, uint32_t bit) {
    const uint32_t type = (op >> 6) & 3;   // BTST, BCHG, BCLR, BSET
    // A data register takes the bit number modulo 32, memory takes it modulo 8 within one byte:
    // bit 10 is bit 10 of a register but bit 2 of a memory byte.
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
    // Z reports the bit as it was before the change; BTST, type 0, stops here and writes nothing.
    cpu.flag_z = (value & mask) == 0;
    if (type == 1) write_operand(ea, 0, value ^ mask);
    else if (type == 2) write_operand(ea, 0, value & ~mask);
    else if (type == 3) write_operand(ea, 0, value | mask);
}

// Moves a word or long through every second byte address, high byte first. Storing 0x11223344 at
// 0x1000 puts 0x11 at 0x1000, 0x22 at 0x1002, 0x33 at 0x1004 and 0x44 at 0x1006. Neither the
// address register nor the flags change.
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
    // logic takes 0 for OR, 1 for AND and anything else for EOR, so only kind 5 needs mapping; the
    // arithmetic kinds never use logic_kind.
    const uint32_t logic_kind = kind == 5 ? 2 : kind;   // OR, AND, EOR
    // The operand field for an immediate cannot be a destination, so here it names CCR for a byte
    // and SR for a word.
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
    // The source is fully read first: its extension words come before the destination's, and its
    // register steps take effect before the destination address is formed.
    const uint32_t value = source_value(op, (op >> 3) & 7, op & 7, size);
    // The destination has its fields the other way round from the source: register in bits 9 to
    // 11, mode in bits 6 to 8.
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
        // With a long store, mask 0x8001 and A0 at 0x1000, A7 goes to 0xFFC and D0 to 0xFF8, where
        // A0 ends.
        for (uint32_t bit = 0; bit < 16; bit++) {
            if (!(mask & (1u << bit))) continue;
            address -= step;
            write_memory(size, address, register_at(15 - bit));
        }
        cpu.a[reg] = address;
        return;
    }
    // low_operand would step the register by one operand, so postincrement takes the register
    // directly and steps it once at the end.
    uint32_t address = mode == 3 ? cpu.a[reg] : low_operand(op, size).address;
    for (uint32_t bit = 0; bit < 16; bit++) {
        if (!(mask & (1u << bit))) continue;
        if (to_registers) {
            const uint32_t value = read_memory(size, address);
            // Words fill the whole register, data registers included: 0x8000 loads as 0xFFFF8000.
            register_at(bit) = size == 1 ? sign_extend_word(value) : value;
        } else {
            write_memory(size, address, register_at(bit));
        }
        address += step;
    }
    // Comes after the loop, so if the base register is itself in the list, the final address
    // replaces the value loaded into it.
    if (mode == 3) cpu.a[reg] = address;
}

// Only trap number 0 is served. The word after it is the system call code, and os9_syscall returns
// where to go on; an address other than the following instruction raises interp_leave.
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
        // LINK A6,#-8 with A7 at 0x1000 saves the old A6 at 0xFFC, points A6 there and leaves A7
        // at 0xFF4.
        cpu.a[7] += displacement;
        return;
    }
    case 0x0B: {   // UNLK
        const uint32_t frame = cpu.a[reg];
        const uint32_t saved = guest_read32(frame);
        // Both values were read before this, so A7 may be overwritten; for UNLK A7 the later
        // assignment wins and A7 gets the saved value.
        cpu.a[7] = frame + 4;
        cpu.a[reg] = saved;
        return;
    }
    case 0x0E:
        if (op == 0x4E71) return;                       // NOP
        if (op == 0x4E75) { interp_jump(pop32()); return; }   // RTS
        if (op == 0x4E77) {                             // RTR
            // RTR finds a word on the stack, of which the low byte goes to CCR, and the return
            // address above it.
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
        // The mask ignores bit 0, so 0x3A and 0x3B both match: PC with displacement and PC with
        // index.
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
            // The compare is signed, so a value of 0xFFFF is -1 and fails. The operand has been
            // read by now, so interp_pc is the address after the instruction.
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
            // Read as a word, though only the low byte reaches CCR, so a postincrement steps by 2.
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
            // A decimal subtraction from zero: with X clear, 0x25 gives 0x75 and a borrow.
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
            // In this group the size field runs one higher than usual: 2 is word, 3 is long.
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
            // ILLEGAL sits among the TAS encodings, so it is caught first. It reports the address
            // of the opcode itself, unlike CHK, which reports the one after.
            if (op == 0x4AFC) report_cpu_exception(vector_illegal_instruction, opcode_address & guest_address_mask);
            const EffectiveAddress ea = low_operand(op, 0);   // TAS
            const uint32_t value = read_operand(ea, 0);
            // The flags describe the byte before its top bit is set: 0x00 gives Z and is stored as
            // 0x80.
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
    // Conditions 0 and 1 are always true and always false, so their slots are given to BRA and
    // BSR.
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
    // Bit 8 sends the result to the operand. line_b calls with it set, so EOR always takes this
    // way.
    if (op & 0x100) write_operand(ea, size, r);
    else set_data_register(reg, size, r);
}

// ABCD and SBCD: Dy,Dx or -(Ay),-(Ax).
void bcd(uint32_t op, uint8_t (*helper)(uint8_t, uint8_t)) {
    const int rx = (op >> 9) & 7, ry = op & 7;
    if (op & 8) {
        // The source register is stepped and read before the destination's. With the same register
        // twice, say A0 at 0x1002, the source is the byte at 0x1001 and the destination the one at
        // 0x1000.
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
        // An add between two data registers is already covered by the other direction, so modes 0
        // and 1 encode the extend forms here.
        if (mode < 2) {   // ADDX, SUBX
            const uint8_t z = cpu.flag_z;
            if (mode == 0) {
                // flag_x is passed by value before apply runs, so the old X goes in even though
                // the call sets a new one.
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
        // Taken after the operand is read, since that moves interp_pc over the extension words.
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
        // Source first, then destination: with one register for both, two neighbouring operands
        // are compared and the register moves by two.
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
    // ABCD and EXG occupy modes 0 and 1, which AND does not need as a store; whatever is left is
    // treated as AND.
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
        // The table holds three sizes for each direction and two directions for each type; type 1,
        // direction 1, word is entry (1*2+1)*3+1 = 10.
        write_operand(ea, 1, shift_rotate_table[(type * 2 + direction) * 3 + 1](value, 1));
        return;
    }
    const uint32_t field = (op >> 9) & 7;
    // A register count is taken modulo 64, so 64 shifts by 0 and 65 by 1; in the opcode field 0
    // stands for 8.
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
        // Scc with mode 1 would write to an address register; that encoding is DBcc and must be
        // taken out before line_5.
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

}  // namespace

// interp_pc must stand at an opcode on entry. Its address is saved first, because fetch16 moves
// interp_pc on.
void general_step() {
    opcode_address = interp_pc;
    execute(fetch16());
}

}  // namespace interp_detail
