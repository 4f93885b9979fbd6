// The handlers of the shifts and rotates (register forms) and of the bit
// operations BTST, BCHG, BCLR and BSET.
#include "runtime/machine/interpreter_internal.h"
#include "runtime/machine/shifts.h"

namespace interp_detail {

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

template <int K, int S, int M>
struct BitOperation {   // K: the type (BTST, BCHG, BCLR, BSET); S: 1 for an immediate bit number
    static constexpr Handler handler() {
        if constexpr (data_alterable(M)) return &bit_handler<uint32_t(K), S == 1, M>;
        else return nullptr;
    }
};

Handler family_handler(ShiftFamily, size_t index) { return family<ShiftFamily>[index]; }
Handler family_handler(BitFamily, size_t index) { return family<BitFamily>[index]; }

}  // namespace interp_detail
