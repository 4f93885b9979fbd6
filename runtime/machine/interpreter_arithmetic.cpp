// The handlers of arithmetic and logic: ADD, SUB, AND, OR, EOR, CMP and their
// address-register, immediate and quick forms, CLR, NEG, NOT, TST, EXT, MULU
// and MULS.
#include "runtime/machine/flags.h"
#include "runtime/machine/interpreter_internal.h"

namespace interp_detail {

// Each handler runs one opcode: it gets pc just past the opcode word, reads operands through it,
// which moves it over the extension words, and returns it as the address to go on from. Operation,
// size S (0 byte, 1 word, 2 long) and addressing mode M are template arguments, so those choices
// are settled at compile time. combine does the operation and sets the flags for several handlers.
// The structs at the end turn operation, size and mode into a handler address, or nullptr where
// there is none, and family_handler looks it up by index.
template <int K, int S>
ALWAYS_INLINE uint32_t combine(uint32_t d, uint32_t s) {
    // The fourth argument is the extend bit added in, zero for these instructions. The last is
    // false for CMP, which on the 68000 leaves X as it was.
    if constexpr (K == op_add) return add_flags(d, s, S, 0, true);
    else if constexpr (K == op_sub) return subtract_flags(d, s, S, 0, true);
    else if constexpr (K == op_cmp) return subtract_flags(d, s, S, 0, false);
    else {
        const uint32_t r = K == op_and ? (d & s) : K == op_or ? (d | s) : (d ^ s);
        set_logic_flags(r, S);
        return r;
    }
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
        // AND and OR commute, so the swapped order is harmless. The register is cut to the operand
        // size first: for a byte AND, 0x123456F0 enters as 0xF0, and with a source of 0x0F only
        // the low byte changes, to zero.
        set_data_register(int(reg), S, combine<K, S>(s, cpu.d[reg] & size_masks[S]));
    }
    return pc;
}

// ADD, SUB, AND, OR and EOR of a data register into an operand.
template <int K, int S, int M>
Step to_operand_handler(uint32_t pc, uint32_t op) {
    // One Place serves the read and the write, so extension words are consumed once and a
    // postincrement or predecrement is not applied twice.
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
    // A word of 0x8000 becomes 0xFFFF8000, so ADDA.W with it lowers the address by 0x8000.
    if constexpr (S == 1) s = sign_extend_word(s);
    // The register is used after the source has been read, so for ADDA.L (A0)+,A0 the sum starts
    // from the stepped A0.
    uint32_t& a = cpu.a[(op >> 9) & 7];
    if constexpr (K == op_add) a += s;
    else if constexpr (K == op_sub) a -= s;
    else subtract_flags(a, s, 2, 0, false);
    return pc;
}

// ORI, ANDI, SUBI, ADDI, EORI and CMPI to an operand.
template <int K, int S, int M>
Step immediate_handler(uint32_t pc, uint32_t op) {
    // The immediate lies before the operand's own extension words, so it must be fetched before
    // Place is built. A byte immediate still takes a whole word, of which the low byte counts.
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
    // Subtracting from zero gives the NEG flags too: byte 0x01 becomes 0xFF with a borrow, and
    // 0x00 stays 0x00 without one.
    place.write(subtract_flags(0, place.read(), S, 0, true));
    return pc;
}

template <int S, int M>
Step not_handler(uint32_t pc, uint32_t op) {
    const Place<M, S> place(pc, op & 7);
    // The complement is made in 32 bits, so byte 0x0F gives 0xFFFFFFF0 and has to be cut to 0xF0.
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

Step extend_word_handler(uint32_t pc, uint32_t op) {
    const int reg = int(op & 7);
    // Only the low word is replaced: 0x12345680 becomes 0x1234FF80.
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

template <bool Signed, int M>
Step multiply_handler(uint32_t pc, uint32_t op) {
    const uint32_t s = source_of<M, 1>(pc, op & 7);
    uint32_t& d = cpu.d[(op >> 9) & 7];
    d = Signed ? multiply_signed(d, s) : multiply_unsigned(d, s);
    return pc;
}

template <int K, int S, int M>
struct ToRegister {   // K: add, sub, and, or, cmp
    static constexpr Handler handler() {
        if constexpr (K == op_eor) return nullptr;
        else return &to_register_handler<K, S, M>;
    }
};
// With a data register as operand, the to-operand encodings of ADD, SUB, AND and OR mean ADDX,
// SUBX, ABCD, SBCD or EXG instead, so they get nullptr and are left to the general decoder; EOR
// uses that slot itself.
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
struct Multiply {   // K: 1 signed
    static constexpr Handler handler() { return &multiply_handler<K == 1, M>; }
};

// The unnamed first argument only selects the table by its type. The index is used as given, so
// the caller must keep it within the table.
Handler family_handler(ToRegisterFamily, size_t index) { return family<ToRegisterFamily>[index]; }
Handler family_handler(ToOperandFamily, size_t index) { return family<ToOperandFamily>[index]; }
Handler family_handler(AddressRegisterFamily, size_t index) { return family<AddressRegisterFamily>[index]; }
Handler family_handler(ImmediateFamily, size_t index) { return family<ImmediateFamily>[index]; }
Handler family_handler(QuickFamily, size_t index) { return family<QuickFamily>[index]; }
Handler family_handler(UnaryFamily, size_t index) { return family<UnaryFamily>[index]; }
Handler family_handler(MultiplyFamily, size_t index) { return family<MultiplyFamily>[index]; }

}  // namespace interp_detail
