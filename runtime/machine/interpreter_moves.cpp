// The handlers of the moves: MOVE, MOVEA, MOVEQ, MOVEM, LINK, UNLK, SWAP, EXG.
#include "runtime/machine/flags.h"
#include "runtime/machine/interpreter_internal.h"

namespace interp_detail {

// MOVE and MOVEA.
template <int S, int M, int D>
Step move_handler(uint32_t pc, uint32_t op) {
    // The source is evaluated in full before the destination: both take extension words from the
    // same pc, source words first, and a step of the source register must be visible when the
    // destination uses that register. In MOVE (A0)+,(A0)+ the write lands one operand after the
    // read.
    const uint32_t value = source_of<M, S>(pc, op & 7);
    const uint32_t reg = (op >> 9) & 7;
    if constexpr (D == m_an) {
        // MOVEA replaces the whole address register and leaves the flags alone; the word 0x8000
        // becomes 0xFFFF8000.
        cpu.a[reg] = S == 2 ? value : S == 1 ? sign_extend_word(value) : sign_extend_byte(value);
    } else {
        set_logic_flags(value, S);
        put<D, S>(pc, reg, value);
    }
    return pc;
}

Step moveq_handler(uint32_t pc, uint32_t op) {
    // The operand is the opcode's low byte, so 0xFF gives 0xFFFFFFFF, and the flags describe the
    // full long.
    const uint32_t value = sign_extend_byte(op);
    cpu.d[(op >> 9) & 7] = value;
    set_logic_flags(value, 2);
    return pc;
}

Step link_handler(uint32_t pc, uint32_t op) {
    const uint32_t displacement = sign_extend_word(fetch16_at(pc));
    const uint32_t reg = op & 7;
    push32(cpu.a[reg]);
    // The register points at its own saved value, so this must follow the push and precede the
    // move of A7. With A7 = 0x1000 and a displacement of -8, the old value goes to 0xFFC, the
    // register becomes 0xFFC and A7 ends at 0xFF4.
    cpu.a[reg] = cpu.a[7];
    cpu.a[7] += displacement;
    return pc;
}

Step unlink_handler(uint32_t pc, uint32_t op) {
    const uint32_t reg = op & 7;
    const uint32_t frame = cpu.a[reg];
    const uint32_t saved = guest_read32(frame);
    // A7 is set first: if the opcode names A7 itself, the saved long must be what remains.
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

template <int Form>   // 0 Dx,Dy; 1 Ax,Ay; 2 Dx,Ay
Step exchange_handler(uint32_t pc, uint32_t op) {
    uint32_t& x = Form == 1 ? cpu.a[(op >> 9) & 7] : cpu.d[(op >> 9) & 7];
    uint32_t& y = Form == 0 ? cpu.d[op & 7] : cpu.a[op & 7];
    const uint32_t t = x;
    x = y;
    y = t;
    return pc;
}

template Step exchange_handler<0>(uint32_t, uint32_t);
template Step exchange_handler<1>(uint32_t, uint32_t);
template Step exchange_handler<2>(uint32_t, uint32_t);

// MOVEM, as movem() does it.
template <bool ToRegisters, int S, int M>
Step move_multiple_handler(uint32_t pc, uint32_t op) {
    // The register mask is the first extension word, so it is fetched before address_of reads any
    // words of the address.
    const uint32_t mask = fetch16_at(pc);
    const uint32_t step = operand_sizes[S];
    const uint32_t reg = op & 7;
    if constexpr (!ToRegisters && M == m_pre) {
        // Bit 0 stands for A7 and bit 15 for D0; the register is updated at the end.
        uint32_t address = cpu.a[reg];
        // Each pass clears the lowest set bit. Mask 0x8001 writes A7 at address - 4, then D0 at
        // address - 8, so D0 ends lowest in memory. An empty mask writes nothing and leaves the
        // register as it was.
        for (uint32_t bits = mask; bits; bits &= bits - 1) {
            address -= step;
            write_memory(S, address, register_at(15 - uint32_t(__builtin_ctz(bits))));
        }
        cpu.a[reg] = address;
    } else {
        uint32_t address;
        // address_of would advance the register by one operand only, while here it must move past
        // all the registers transferred.
        if constexpr (M == m_post) address = cpu.a[reg];
        else address = address_of<M, S>(pc, reg);
        for (uint32_t bits = mask; bits; bits &= bits - 1) {
            const uint32_t n = uint32_t(__builtin_ctz(bits));
            if constexpr (ToRegisters) {
                const uint32_t value = read_memory(S, address);
                // A word load fills the whole register, data registers included.
                register_at(n) = S == 1 ? sign_extend_word(value) : value;
            } else {
                write_memory(S, address, register_at(n));
            }
            address += step;
        }
        // Stored after the loop, so the final address replaces a value loaded into this same
        // register.
        if constexpr (M == m_post) cpu.a[reg] = address;
    }
    return pc;
}

template <int K, int S, int M>
struct MoveMultiple {   // K: 0 to memory, 1 to registers; S: 0 word, 1 long
    static constexpr Handler handler() {
        constexpr bool to_memory = M == m_pre || M == m_ind || (M >= m_disp && M <= m_abs_l);
        constexpr bool to_registers = M == m_post || control_mode(M);
        // The family counts sizes from 0 for word, while the handlers use 1 for word and 2 for
        // long, hence S + 1.
        if constexpr (K == 0 && to_memory) return &move_multiple_handler<false, S + 1, M>;
        else if constexpr (K == 1 && to_registers) return &move_multiple_handler<true, S + 1, M>;
        else return nullptr;
    }
};

// The unnamed first argument only selects the overload. The index is not checked and must be below
// the family's count.
Handler family_handler(MoveFamily, size_t index) { return family<MoveFamily>[index]; }
Handler family_handler(MoveMultipleFamily, size_t index) { return family<MoveMultipleFamily>[index]; }

}  // namespace interp_detail
