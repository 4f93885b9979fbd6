// The handlers of branches and control: Bcc, BRA, BSR, DBcc, Scc, JMP, JSR,
// LEA, PEA, RTS and NOP.
#include "runtime/machine/interpreter_internal.h"

namespace interp_detail {

// Each handler returns the address to go on from, with taken_branch, call_made or control_moved
// set in it when control leaves the straight line; a plain pc means the next instruction. Branch
// displacements count from the word after the opcode, so the base is saved before a displacement
// word is fetched. BSR and JSR share push_call, which puts the return address on the guest stack
// and also records it in call_return.
ALWAYS_INLINE void push_call(uint32_t return_address) {
    push32(return_address);
    call_return = return_address;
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
    // A counter of 2 goes to 1, then 0, then 0xFFFF, where the loop ends, so the body runs three
    // times. The upper half of the register is kept.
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
    // A low byte of 0 announces a displacement word. A low byte of 0xFE is -2, a branch to itself.
    const uint32_t displacement = (op & 0xFF) ? sign_extend_byte(op) : sign_extend_word(fetch16_at(pc));
    const uint32_t target = base + displacement;
    // Condition 1 is the BSR encoding. pc has already passed any displacement word, so it is the
    // return address.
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
    // Worked out before the push, since a target based on A7 must use the value A7 had before it
    // moved.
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
struct SetOnCondition {
    static constexpr Handler handler() {
        if constexpr (data_alterable(M)) return &set_handler<M>;
        else return nullptr;
    }
};

Handler family_handler(ConditionFamily, size_t index) { return family<ConditionFamily>[index]; }
Handler family_handler(ControlFamily, size_t index) { return family<ControlFamily>[index]; }
Handler family_handler(SetFamily, size_t index) { return family<SetFamily>[index]; }

}  // namespace interp_detail
