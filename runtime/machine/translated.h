// The toolkit in which translated routines are written.
//
// A routine is declared once, with its guest entry and any entries whose
// addresses guest data or a caller names (the game's routines all in one
// table, game/routine_table.h):
//
//     ROUTINE_DECL(lib_memset, 0x11ee08)
//     ROUTINE_DECL(lib_open, 0x11ef46, 0x11ef60)      // 0x11ef60: the resume address
//     ROUTINE_ENTRY(init_rtr, 0x103098)                // not built: only its entry
//
// and defined as a resumable body between ROUTINE(name) and END_ROUTINE(name):
//
//     ROUTINE(lib_memset)
//         COUNT(4);
//         ...
//       LOOP(fill);
//         COUNT(5);
//         write8(A3, uint8_t(D6)); A3 += 1; D7 -= 1;
//         if (D7 != 0) AGAIN(fill);
//         D0 = 0;
//         RTS();
//     END_ROUTINE(lib_memset)
//
// The body is one switch over the entry address. Every return point (after
// CALL, CALL_GUEST and TRAP0), every loop head (LOOP) and every declared label
// (LABEL, TRAP0_AT) is a case of it, and the compiler rejects a host local with
// an initialiser whose scope reaches past one of them ("jump to case label"):
// values that must survive a call or a yield live in guest registers or guest
// memory, and host temporaries live in a block of their own. Return points and
// loop heads get the first free even addresses after the routine's entry;
// END_ROUTINE registers the routine with all its entries, from which the entry
// table is built at start. Nothing in a body may use __COUNTER__ itself.
// What the compiler lets through, a `static` local (other than a static
// constexpr constant) and a host local without an initialiser, the host-state
// guard (tools/routine_guard, a CTest entry over game/ and bumper/) rejects.
//
// COUNT charges the emulated clock; call it before each straight-line block
// with the number of 68000 instructions in the block (calls, traps, branches
// and returns included). None of the other operations counts.
//
// One spelling per 68000 form:
//
//   BSR/JSR to a routine        CALL(name): always through the entry table, so
//                               any callee can be served by a test double and a
//                               routine not built yet is the run loop's fatal
//                               report. CALL_UNCHECKED leaves out the A5 check.
//   JSR (An), JSR through data  CALL_GUEST(address); CALL_GUEST_UNCHECKED_AT(
//                               address, label) when guest data names the
//                               return address
//   JMP (An), JMP through data  JUMP(address)
//   TRAP #0 with a call code    TRAP0(F_Exit), TRAP0_AT(code, label), with the
//                               names of runtime/os9/codes.h (F_, I_, SS_)
//   a loop that may yield       LOOP(head) ... AGAIN(head)
//   a wait only a yield ends    SKIP_IDLE_PASSES(head) before AGAIN(head)
//   DBRA Dn                     if (dbra(Dn)) goto head;  (or AGAIN); a loop
//                               entered at its DBRA tests at the head:
//                               LOOP(head); if (!dbra(Dn)) goto done;
//   SUBQ.W #1,Dn / BNE          if (count_down(Dn)) ...
//   (d8,An,Dn.W), ADDA.W Dn     word_indexed(base, Dn)
//   stack argument k (from 1)   arg(k) at entry, frame_arg(k) after LINK A6,
//                               saved_arg(mask, k) after MOVEM.L mask,-(A7),
//                               pushed_arg(longs, k) after pushes of longs
//   the arguments of a call     push_args({first, second, ...}), one argument
//                               too; push32/pop32 only for values kept on the
//                               stack. MOVE.L x,(A7) into the slots of the
//                               call before: rewrite_args({first, ...})
//   MOVEM.L                     save_registers(mask), restore_registers(mask);
//                               MOVEM.L -4n(A6) before UNLK A6:
//                               restore_registers_and_unlink_a6(mask)
//   LINK/UNLK A6                link_a6(displacement), unlink_a6()
//   LINK/UNLK A5                link_a5(displacement), unlink_a5(), a5_frame_arg(k)
//   MOVE.W/.B into a register   set_word(Dn, value), set_byte(Dn, value)
//   EXT.W/EXT.L                 sign_extend8, sign_extend16
//   a word read as signed       read16_signed(address): MOVE.W then EXT.L,
//                               or the operand of a signed compare
//   ADD, SUB, CMP with flags    add_with_flags, subtract_with_flags, compare
//   A5-relative globals         their names from the globals table; tables of
//                               the sprite slots indexed as slot_x[s] (the
//                               word-index rule), an entry's address as
//                               slot_x.element_address(s)
//   routines that differ in     one body, a macro of their file whose LOOPs
//   one operation               give each routine entries of its own; the
//                               difference a parameter, such as a host
//                               function with no resume point inside
//                               (RLE_DRAW_ROWS in game/core/rle_sprites.cpp)
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>

#include "runtime/machine/alu.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/flags.h"
#include "runtime/machine/guest_globals.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/syscall.h"

// ---- registers and memory -------------------------------------------------

inline constexpr uint32_t& D0 = cpu.d[0];
inline constexpr uint32_t& D1 = cpu.d[1];
inline constexpr uint32_t& D2 = cpu.d[2];
inline constexpr uint32_t& D3 = cpu.d[3];
inline constexpr uint32_t& D4 = cpu.d[4];
inline constexpr uint32_t& D5 = cpu.d[5];
inline constexpr uint32_t& D6 = cpu.d[6];
inline constexpr uint32_t& D7 = cpu.d[7];
inline constexpr uint32_t& A0 = cpu.a[0];
inline constexpr uint32_t& A1 = cpu.a[1];
inline constexpr uint32_t& A2 = cpu.a[2];
inline constexpr uint32_t& A3 = cpu.a[3];
inline constexpr uint32_t& A4 = cpu.a[4];
inline constexpr uint32_t& A5 = cpu.a[5];
inline constexpr uint32_t& A6 = cpu.a[6];
inline constexpr uint32_t& A7 = cpu.a[7];

inline uint8_t read8(uint32_t address) { return guest_read8(address); }
inline uint16_t read16(uint32_t address) { return guest_read16(address); }
inline uint32_t read32(uint32_t address) { return guest_read32(address); }
inline void write8(uint32_t address, uint8_t value) { guest_write8(address, value); }
inline void write16(uint32_t address, uint16_t value) { guest_write16(address, value); }
inline void write32(uint32_t address, uint32_t value) { guest_write32(address, value); }

// Word and byte writes to a register keep its upper bits (MOVE.W, MOVE.B).
inline void set_word(uint32_t& reg, uint32_t value) { reg = (reg & 0xFFFF0000u) | (value & 0xFFFFu); }
inline void set_byte(uint32_t& reg, uint32_t value) { reg = (reg & 0xFFFFFF00u) | (value & 0xFFu); }

// The stack: PUSH and POP move longs, as MOVE.L Rn,-(A7) and (A7)+,Rn do.
inline void push32(uint32_t value) {
    cpu.a[7] -= 4;
    guest_write32(cpu.a[7], value);
}
inline uint32_t pop32() {
    uint32_t value = guest_read32(cpu.a[7]);
    cpu.a[7] += 4;
    return value;
}
// The long arguments of a stack call, written in call order and pushed last
// first; gives how many were pushed.
inline uint32_t push_args(std::initializer_list<uint32_t> args) {
    for (const uint32_t* it = args.end(); it != args.begin();) push32(*--it);
    return uint32_t(args.size());
}
// The long arguments of the next call written over those of the call before,
// in call order from A7 up, without moving A7.
inline void rewrite_args(std::initializer_list<uint32_t> args) {
    uint32_t at = cpu.a[7];
    for (uint32_t value : args) {
        guest_write32(at, value);
        at += 4;
    }
}
// Argument k (from 1) of a stack call, as the routine sees it at entry with
// nothing yet pushed: the long at A7 + 4k.
inline uint32_t arg(int k) { return guest_read32(cpu.a[7] + 4u * uint32_t(k)); }
// Argument k once the routine has pushed `longs` longs of its own.
inline uint32_t pushed_arg(int longs, int k) { return guest_read32(cpu.a[7] + 4u * uint32_t(longs + k)); }
// The long n longs above A7 (0: the one on top), as n*4(A7) reads it.
inline uint32_t stack_long(int n) { return guest_read32(cpu.a[7] + 4u * uint32_t(n)); }

// -1 as a long: what the C libraries' calls and the system calls answer on
// failure.
inline constexpr uint32_t minus_one = 0xFFFFFFFFu;

// MOVEM.L masks: bit n is Dn, bit 8 + n is An.
enum RegisterMask : uint16_t {
    reg_d0 = 1 << 0, reg_d1 = 1 << 1, reg_d2 = 1 << 2, reg_d3 = 1 << 3,
    reg_d4 = 1 << 4, reg_d5 = 1 << 5, reg_d6 = 1 << 6, reg_d7 = 1 << 7,
    reg_a0 = 1 << 8, reg_a1 = 1 << 9, reg_a2 = 1 << 10, reg_a3 = 1 << 11,
    reg_a4 = 1 << 12, reg_a5 = 1 << 13, reg_a6 = 1 << 14,
};

// MOVEM.L <mask>,-(A7): the lowest register ends at the lowest address.
inline void save_registers(uint16_t mask) {
    for (int r = 15; r >= 0; r--)
        if (mask & (1u << r)) push32(r < 8 ? cpu.d[r] : cpu.a[r - 8]);
}
// Argument k (from 1) after MOVEM.L <mask>,-(A7) at entry.
inline uint32_t saved_arg(uint16_t mask, int k) { return pushed_arg(std::popcount(mask), k); }
// The word `offset` bytes into what lay on top of the stack before
// MOVEM.L <mask>,-(A7) (an exception frame, say).
inline uint32_t saved_word(uint16_t mask, uint32_t offset) {
    return guest_read16(cpu.a[7] + 4u * uint32_t(std::popcount(mask)) + offset);
}

// MOVEM.L (A7)+,<mask>: the counterpart of save_registers.
inline void restore_registers(uint16_t mask) {
    for (int r = 0; r < 16; r++)
        if (mask & (1u << r)) {
            uint32_t value = pop32();
            if (r < 8) cpu.d[r] = value;
            else cpu.a[r - 8] = value;
        }
}

// LINK A6,#displacement and UNLK A6.
inline void link_a6(int32_t displacement) {
    push32(cpu.a[6]);
    cpu.a[6] = cpu.a[7];
    cpu.a[7] += uint32_t(displacement);
}
inline void unlink_a6() {
    cpu.a[7] = cpu.a[6];
    cpu.a[6] = pop32();
}
// MOVEM.L -4n(A6),<mask> and UNLK A6: the n registers that save_registers
// put right below the frame, read back in place.
inline void restore_registers_and_unlink_a6(uint16_t mask) {
    cpu.a[7] = cpu.a[6] - 4u * uint32_t(std::popcount(mask));
    restore_registers(mask);
    unlink_a6();
}
// Argument k (from 1) of a routine that has set up its frame with LINK A6: 4 + 4k(A6).
inline uint32_t frame_arg(int k) { return guest_read32(cpu.a[6] + 4u + 4u * uint32_t(k)); }

// Frame locals: the slots of a routine's frame are named once, beside the
// routine, as globals.def names globals, and read and written by name:
//     FRAME_LOCAL(shot_x, -16, i32)     // the long at -16(A6), after LINK A6
//     shot_x = 5;  D0 = uint32_t(shot_x);  push_args({shot_x.address()});
// INTRO_FRAME_LOCAL names one of the intro program's frames, whose register is A5.
// (Each name is the file's own: internal linkage.)
#define FRAME_LOCAL(name, offset, type) static constexpr GuestGlobal<type, offset, 6> name{};
#define INTRO_FRAME_LOCAL(name, offset, type) static constexpr GuestGlobal<type, offset, 5> name{};
// A table of `count` elements in the frame, indexed as the globals' tables are.
#define FRAME_ARRAY(name, offset, type, count) static constexpr GuestArray<type, offset, count, 6> name{};
#define INTRO_FRAME_ARRAY(name, offset, type, count) static constexpr GuestArray<type, offset, count, 5> name{};

// LINK A5,#displacement and UNLK A5 (the intro program's frame register).
inline void link_a5(int32_t displacement) {
    push32(cpu.a[5]);
    cpu.a[5] = cpu.a[7];
    cpu.a[7] += uint32_t(displacement);
}
inline void unlink_a5() {
    cpu.a[7] = cpu.a[5];
    cpu.a[5] = pop32();
}
// Stack argument k (from 1) of a routine that has set up its frame with LINK A5: 4 + 4k(A5).
inline uint32_t a5_frame_arg(int k) { return guest_read32(cpu.a[5] + 4u + 4u * uint32_t(k)); }

// EXT: the sign of a byte or word carried into the upper bits.
inline uint32_t sign_extend8(uint32_t value) { return uint32_t(int32_t(int8_t(uint8_t(value)))); }
inline uint32_t sign_extend16(uint32_t value) { return uint32_t(int32_t(int16_t(uint16_t(value)))); }
// The signed word at `address`; as a long it is the word sign-extended.
inline int32_t read16_signed(uint32_t address) { return int16_t(guest_read16(address)); }

// (d8,An,Dn.W) and ADDA.W Dn,An: the base plus the sign-extended low word of
// the index register.
inline uint32_t word_indexed(uint32_t base, uint32_t index) { return base + sign_extend16(index); }

// DBRA: the low word counts down and the loop goes on until it passes 0, so
// a counter of n runs the body n + 1 times (n = 0xFFFF: 65,536 times).
inline bool dbra(uint32_t& reg) {
    set_word(reg, reg - 1);
    return (reg & 0xFFFFu) != 0xFFFFu;
}

// SUBQ.W #1 and BNE: a count of n runs the body n times (n = 0: 65,536 times).
inline bool count_down(uint32_t& reg) {
    set_word(reg, reg - 1);
    return (reg & 0xFFFFu) != 0;
}

// ---- condition codes --------------------------------------------------------

// Operand widths for the flag helpers.
enum OperandSize : int { byte_size = 0, word_size = 1, long_size = 2 };

inline uint32_t sized(uint32_t value, OperandSize size) { return value & size_masks[size]; }
inline uint8_t top_bit(uint32_t value, OperandSize size) { return (value & sign_bits[size]) ? 1 : 0; }

// ADD, CMP and SUB: the rules of flags.h, which the interpreter shares.
// (set_logic_flags, for MOVE, TST, AND, OR, EOR, NOT and CLR, and the MULU.W and
// MULS.W helpers multiply_unsigned and multiply_signed come from there too.)

// ADD: result = destination + source; sets X N Z V C.
inline uint32_t add_with_flags(uint32_t destination, uint32_t source, OperandSize size) {
    return add_flags(destination, source, size, 0, true);
}

// CMP: flags of destination - source, X unchanged.
inline void compare(uint32_t destination, uint32_t source, OperandSize size) {
    subtract_flags(destination, source, size, 0, false);
}

// SUB: result = destination - source; sets X N Z V C.
inline uint32_t subtract_with_flags(uint32_t destination, uint32_t source, OperandSize size) {
    return subtract_flags(destination, source, size, 0, true);
}

// ---- routine declarations -----------------------------------------------------

template <typename... Labels>
constexpr std::array<uint32_t, sizeof...(Labels)> routine_labels(Labels... labels) {
    return {uint32_t(labels)...};
}

template <size_t N>
constexpr bool label_declared(const std::array<uint32_t, N>& labels, uint32_t address) {
    for (uint32_t l : labels)
        if (l == address) return true;
    return false;
}

inline bool native_serves(NativeFunction function, uint32_t address) {
    return in_translated_range(address) && !(address & 1) &&
           dispatch_array[(address - recomp_header.range_start) / 2] == function;
}

// Main-module routines compare A5 with the main process's before each call;
// the intro program, below the main module, carries no such check.
inline void check_a5(uint32_t call_pc) {
    if (cpu.a[5] != expected_a5) report_a5_changed(call_pc);
}

// A routine built here: its function, entry and labels.
#define ROUTINE_DECL(name, entry, ...)              \
    uint32_t name(uint32_t);                        \
    inline constexpr uint32_t name##_at = (entry); \
    inline constexpr auto name##_labels = routine_labels(__VA_ARGS__);

// A routine that is not built here: only its entry, which CALL reaches through
// the entry table.
#define ROUTINE_ENTRY(name, entry) inline constexpr uint32_t name##_at = (entry);

#define ROUTINE(name)                                                                   \
    namespace {                                                                         \
    constexpr int name##_counter_base_ = __COUNTER__;                                   \
    }                                                                                   \
    uint32_t name(uint32_t entry_) {                                                    \
        [[maybe_unused]] static constexpr uint32_t routine_start_ = name##_at;          \
        [[maybe_unused]] static constexpr const auto& routine_labels_ = name##_labels;  \
        [[maybe_unused]] static constexpr int counter_base_ = name##_counter_base_;     \
        [[maybe_unused]] static constexpr NativeFunction self_ = name;                  \
    resume_:                                                                            \
        __attribute__((unused));                                                        \
        switch (entry_) {                                                               \
        default:                                                                        \
            report_bad_entry(entry_, routine_start_);                                   \
        case routine_start_:

#define END_ROUTINE(name) QV_END_ROUTINE_(name, false)

// The end of a test program's stand-in: a routine served at its entry in place
// of the game's own there, built or not (runtime/machine/dispatch.h).
#define END_DOUBLE(name) QV_END_ROUTINE_(name, true)

#define QV_END_ROUTINE_(name, stand_in)                                                              \
        }                                                                                            \
        }                                                                                            \
        namespace {                                                                                  \
        constexpr int name##_counter_end_ = __COUNTER__;                                             \
        const RoutineInfo name##_info_ = {#name,                                                     \
                                          name##_at,                                                 \
                                          name,                                                      \
                                          name##_labels.data(),                                      \
                                          uint32_t(name##_labels.size()),                            \
                                          uint32_t(name##_counter_end_ - name##_counter_base_ - 1),  \
                                          (stand_in)};                                               \
        [[maybe_unused]] const bool name##_registered_ = (register_routine(&name##_info_), true);    \
        }

// The address of the routine's automatic entry number `counter`.
#define QV_AUTO_ENTRY_(counter)                                                                      \
    auto_entry_address(routine_start_, routine_labels_.data(), uint32_t(routine_labels_.size()), \
                       uint32_t((counter) - counter_base_))

#define QV_RESUME_AT_(address) \
    [[fallthrough]];           \
    case (address):

// ---- control flow -------------------------------------------------------------

// Adds the block's 68000 instruction count to the emulated clock.
#define COUNT(n) (cpu.instruction_count += (n))

// BSR/JSR to a routine by name, through the entry table. CALL_UNCHECKED leaves
// out the A5 check (the start-up before A5 holds the global pointer, the
// arithmetic helpers).
#define CALL(callee) QV_CALL_GUEST_(callee##_at, QV_AUTO_ENTRY_(__COUNTER__), true)
#define CALL_UNCHECKED(callee) QV_CALL_GUEST_(callee##_at, QV_AUTO_ENTRY_(__COUNTER__), false)

// JSR through a register or memory: the target is computed before the push.
#define CALL_GUEST(target) QV_CALL_GUEST_((target), QV_AUTO_ENTRY_(__COUNTER__), true)
#define CALL_GUEST_UNCHECKED(target) QV_CALL_GUEST_((target), QV_AUTO_ENTRY_(__COUNTER__), false)
// The same with a return address that guest data names (declared in ROUTINE_DECL).
#define CALL_GUEST_UNCHECKED_AT(target, resume)                                                   \
    static_assert(label_declared(routine_labels_, (resume)), "return address not declared"); \
    QV_CALL_GUEST_((target), (resume), false)
#define QV_CALL_GUEST_(target, return_point, checked)                                     \
    do {                                                                                  \
        uint32_t to_ = (target);                                                          \
        if constexpr ((checked) && routine_start_ >= main_module_address) check_a5((return_point) - 2); \
        push32(return_point);                                                             \
        uint32_t next_ = call_guest(to_);                                                 \
        if (next_ != (return_point)) return next_;                                        \
    } while (0);                                                                          \
    QV_RESUME_AT_(return_point)

// TRAP #0 with its call code; TRAP0_AT when the resume address is a declared label.
#define TRAP0(code) QV_TRAP0_((code), QV_AUTO_ENTRY_(__COUNTER__))
#define TRAP0_AT(code, resume)                                                          \
    static_assert(label_declared(routine_labels_, (resume)), "resume address not declared"); \
    QV_TRAP0_((code), (resume))
#define QV_TRAP0_(code, resume)                              \
    do {                                                     \
        uint32_t next_ = os9_syscall((code), (resume));      \
        if (next_ != (resume)) return next_;                 \
    } while (0);                                             \
    QV_RESUME_AT_(resume)

// The head of a loop that AGAIN closes; an entry where a yield resumes.
#define LOOP(label) QV_LOOP_(label, QV_AUTO_ENTRY_(__COUNTER__))
#define QV_LOOP_(label, head)               \
    enum : uint32_t { label##_head_ = (head) }; \
    QV_RESUME_AT_(label##_head_) label : __attribute__((unused))

// A label at an address that guest data or a caller names (declared in ROUTINE_DECL).
#define LABEL(label, address)                                                            \
    static_assert(label_declared(routine_labels_, (address)), "label address not declared"); \
    enum : uint32_t { label##_head_ = (address) };                                       \
    QV_RESUME_AT_(label##_head_) label : __attribute__((unused))

// The backward branch that closes a loop: yields when the clock has reached the
// next event, else goes on at the loop head.
#define AGAIN(label)                                           \
    do {                                                       \
        if (cpu.instruction_count >= cpu.event_deadline) {     \
            cpu.yield_requested = 1;                           \
            return label##_head_;                              \
        }                                                      \
        goto label;                                            \
    } while (0)

// A wait on what only a yield can change (a flag that a signal handler sets,
// the pointer, a play's status): SKIP_IDLE_PASSES(head) where the pass
// branches back (before AGAIN(head)). The passes that would test again before
// the deadline, and find everything as it was, are made at once, each
// charging what a pass charges: the next pass is then the one that reaches the
// deadline and yields, at the count one by one would reach, as the
// interpreter does for a branch to itself. A pass's counts are measured: once
// two passes in a row cost the same within one stretch between yields (the
// deadline the same, the machine not put back since), the next passes are
// taken to cost that too. The first pass of a stretch takes in what the yield
// changed; the passes after it find everything as it was. Two waits that
// share a slot of the table only measure less often. Off (idle_fast_forward),
// the passes run one by one (tests compare the two).
inline bool idle_fast_forward = true;

// The passes of `counts` each before the deadline, at most 2^24 at once (for
// a deadline out of sight).
inline void skip_idle_passes(int64_t counts) {
    if (!idle_fast_forward || cpu.instruction_count >= cpu.event_deadline) return;
    const int64_t left = cpu.event_deadline - cpu.instruction_count;
    if (left <= counts) return;
    int64_t passes = (left - 1) / counts;
    if (passes > int64_t(1) << 24) passes = int64_t(1) << 24;
    cpu.instruction_count += passes * counts;
}

struct IdlePassMark {
    uint32_t head;
    uint32_t epoch;
    int64_t count;      // at the last back-edge
    int64_t deadline;   // then
    int64_t pass;       // the pass that ended there, 0 when not measured
};
inline IdlePassMark idle_pass_marks[64];
inline constexpr int64_t longest_idle_pass = 1 << 16;
inline void skip_measured_idle_passes(uint32_t head) {
    IdlePassMark& mark = idle_pass_marks[head >> 1 & 63];
    const bool same_stretch = mark.head == head && mark.epoch == idle_pass_epoch && mark.deadline == cpu.event_deadline;
    int64_t pass = cpu.instruction_count - mark.count;
    if (!same_stretch || pass <= 0 || pass > longest_idle_pass) pass = 0;
    if (pass != 0 && pass == mark.pass) skip_idle_passes(pass);
    mark = {head, idle_pass_epoch, cpu.instruction_count, cpu.event_deadline, pass};
}
#define SKIP_IDLE_PASSES(head) skip_measured_idle_passes(head##_head_)

// JMP through a register or a table: straight to one of this routine's own
// entries, anywhere else through the run loop.
#define JUMP(target)                           \
    do {                                       \
        uint32_t to_ = (target);               \
        if (native_serves(self_, to_)) {       \
            entry_ = to_;                      \
            goto resume_;                      \
        }                                      \
        return to_;                            \
    } while (0)

#define RTS() return pop32()
