// Assembled guest programs through the interpreter and the run loop: what a
// single step cannot show (yields in loops, leaving for and coming back from
// native code, nesting, system calls, every address interpreted).
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <limits>
#include <string>

#include "guest_programs/dbra_loop.h"
#include "guest_programs/dbra_spin.h"
#include "guest_programs/interp_mode.h"
#include "guest_programs/jump_loops.h"
#include "guest_programs/native_calls.h"
#include "guest_programs/runaway.h"
#include "guest_programs/system_call.h"
#include "runtime/host_services.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/translated_harness.h"

// ---- the native side ------------------------------------------------------------

ROUTINE_DECL(ip_after_leaf, 0x0E2100);
ROUTINE_DECL(ip_calls_guest, 0x0E2200);
ROUTINE_DECL(ip_native_first, 0x0E2300);
ROUTINE_DECL(ip_native_second, 0x0E2400);
ROUTINE_DECL(ip_loop, 0x0E2500);
ROUTINE_DECL(ip_calls_back, 0x0E2600);

// What interp_pc held inside ip_calls_guest, before and after its call back
// into interpreted code.
static uint32_t observed_interp_pc[2];

// The return point of an interpreted RTS: D2 = D1 + 0x100.
ROUTINE(ip_after_leaf)
    COUNT(2);
    D2 = D1 + 0x100;
    RTS();
END_ROUTINE(ip_after_leaf)

// Appends 2 to D1, calls (A1), appends 4.
ROUTINE(ip_calls_guest)
    COUNT(3);
    D1 = D1 << 4 | 2;
    observed_interp_pc[0] = interp_pc;
    CALL_GUEST(A1);
    COUNT(3);
    observed_interp_pc[1] = interp_pc;
    D1 = D1 << 4 | 4;
    RTS();
END_ROUTINE(ip_calls_guest)

// What "--interp" must not run: these addresses hold guest code of their own.
ROUTINE(ip_native_first)
    COUNT(2);
    D0 = 42;
    RTS();
END_ROUTINE(ip_native_first)

ROUTINE(ip_native_second)
    COUNT(2);
    D3 = 99;
    RTS();
END_ROUTINE(ip_native_second)

// Three passes of a loop that can yield, adding to D3.
ROUTINE(ip_loop)
    COUNT(1);
    D0 = 3;
  LOOP(again);
    COUNT(3);
    D3 += 1;
    D0 -= 1;
    if (D0 != 0) AGAIN(again);
    COUNT(1);
    RTS();
END_ROUTINE(ip_loop)

// Calls (A1).
ROUTINE(ip_calls_back)
    COUNT(1);
    CALL_GUEST(A1);
    COUNT(1);
    RTS();
END_ROUTINE(ip_calls_back)

// ---- helpers ----------------------------------------------------------------------

inline constexpr uint32_t program_at = 0x200000;   // outside the translated range

static void load(const uint8_t* bytes, size_t size, uint32_t at) { guest_copy_in(at, bytes, size); }

class InterpreterPrograms : public ::testing::Test {
  protected:
    void SetUp() override {
        harness_reset();
        set_name_table(nullptr, 0);
        A7 = 0x8000;
        interp_pc = 0;
        interp_leave = 0;
        interp_branch_taken = 0;
    }
    void TearDown() override {
        interp_only = 0;
        host_services = default_host_services();
    }
};

// ---- yields -------------------------------------------------------------------------

TEST_F(InterpreterPrograms, DbraLoopYieldsAtTheLoopHeadOnceTheDeadlineHasPassed) {
    load(guest_dbra_loop, guest_dbra_loop_size, program_at);
    cpu.event_deadline = 0;
    EXPECT_EQ(interp_run(program_at), program_at + 2);   // the loop head, after the first taken DBRA
    EXPECT_EQ(cpu.yield_requested, 1);
    EXPECT_EQ(D1, 1u);
    EXPECT_EQ(D0, 8u);
    EXPECT_EQ(cpu.instruction_count, 3);

    // Through the run loop: every taken DBRA yields at the head, and the result
    // is the same as without yields.
    harness_reset();
    A7 = 0x8000;
    load(guest_dbra_loop, guest_dbra_loop_size, program_at);
    TwiceResult r = run_twice(program_at);
    ASSERT_EQ(r.yields, 9);
    for (uint32_t pc : r.yield_pcs) EXPECT_EQ(pc, program_at + 2);
    EXPECT_EQ(D1, 10u);
    EXPECT_EQ(D0, 0xFFFFu);
    EXPECT_EQ(cpu.instruction_count, 1 + 10 * 2 + 1);
    EXPECT_EQ(cpu.pc, harness_sentinel());
}

TEST_F(InterpreterPrograms, OnlyPcRelativeJumpsBackYield) {
    struct Case {
        const char* loop;
        uint32_t entry;
        int64_t yields;   // with D0 = 5: four jumps back
    } cases[] = {{"JMP (A0)", program_at, 0}, {"JMP head(PC)", program_at + 4, 4}};
    for (const Case& c : cases) {
        harness_reset();
        A7 = 0x8000;
        load(guest_jump_loops, guest_jump_loops_size, program_at);
        D0 = 5;
        TwiceResult r = run_twice(c.entry);
        EXPECT_EQ(r.yields, c.yields) << c.loop;
        for (uint32_t pc : r.yield_pcs) EXPECT_EQ(pc, program_at + 8) << c.loop;
        EXPECT_EQ(D1, 5u) << c.loop;
        EXPECT_EQ(cpu.pc, harness_sentinel()) << c.loop;
    }

    // Interpreted directly with the deadline passed, the JMP (A0) loop runs to
    // its end: five passes are far from a field's worth of instructions.
    harness_reset();
    A7 = 0x8000;
    load(guest_jump_loops, guest_jump_loops_size, program_at);
    D0 = 5;
    push32(harness_sentinel());
    cpu.event_deadline = std::numeric_limits<int64_t>::min();
    EXPECT_EQ(interp_run(program_at), harness_sentinel());
    EXPECT_EQ(cpu.yield_requested, 0);
    EXPECT_EQ(D1, 5u);
}

// Runaway code yields once it has run a field's worth of instructions past the
// deadline (or past its own start, when it started later) without a yield,
// at that instruction boundary; resumed, it runs on.
TEST_F(InterpreterPrograms, RunawayCodeYieldsAFieldsWorthPastTheDeadline) {
    constexpr uint32_t zeroed = 0x600000;
    struct Case {
        const char* what;
        uint32_t entry;
        int64_t deadline;   // relative to the count at the start
    } cases[] = {{"JMP (A0) to itself, deadline ahead", program_at, 1000},
                 {"JMP (A0) to itself, deadline long past", program_at, -1000000},
                 {"run through zeroed memory, deadline ahead", program_at + 4, 1000},
                 {"run through zeroed memory, deadline long past", program_at + 4, -1000000}};
    for (const Case& c : cases) {
        harness_reset();
        A7 = 0x8000;
        load(guest_runaway, guest_runaway_size, program_at);
        A1 = zeroed;
        cpu.instruction_count = 5000000;
        cpu.event_deadline = cpu.instruction_count + c.deadline;
        const int64_t from = std::max(cpu.event_deadline, cpu.instruction_count);
        const uint32_t next = interp_run(c.entry);
        EXPECT_EQ(cpu.yield_requested, 1) << c.what;
        EXPECT_EQ(cpu.instruction_count, from + field_period) << c.what;
        if (c.entry == program_at) {
            EXPECT_EQ(next, program_at + 12) << c.what;   // the JMP (A0)
        } else {
            // BRA.W and JMP (A1), then one ORI.B #0,D0 of 4 bytes per instruction.
            const int64_t in_zeroes = cpu.instruction_count - 5000000 - 2;
            EXPECT_EQ(next, zeroed + 4 * uint32_t(in_zeroes)) << c.what;
        }

        // Resumed where it yielded, it yields again a field's worth later.
        cpu.yield_requested = 0;
        cpu.event_deadline = cpu.instruction_count + 10;
        const int64_t again_from = cpu.event_deadline;
        interp_run(next);
        EXPECT_EQ(cpu.yield_requested, 1) << c.what;
        EXPECT_EQ(cpu.instruction_count, again_from + field_period) << c.what;
    }
}

// A DBRA spin and a wait on a BRA to itself take their passes as one by one
// would, whatever the deadline: the yield comes at the first pass that
// branches back at or past the deadline, with the counter and the count the
// passes before it leave.
TEST_F(InterpreterPrograms, SpinsYieldAtTheDeadlineAsStepByStep) {
    // The interpreter's rule taken one instruction at a time: the count and
    // the pc at which interpretation from `start` stops.
    struct Stop {
        int64_t count;
        uint32_t pc;
        uint32_t d0;
        int32_t yielded;
    };
    auto by_steps = [](uint32_t start, int64_t deadline) {
        interp_pc = start;
        interp_leave = 0;
        int64_t count = cpu.instruction_count;
        for (;;) {
            count += 1;
            interp_branch_taken = 0;
            const uint32_t at = interp_pc;
            interp_step();
            if (interp_branch_taken && interp_pc <= at && count >= deadline) return Stop{count, interp_pc, D0, 1};
            if (interp_leave) return Stop{count, interp_pc, D0, 0};
        }
    };
    auto set_up = [](int64_t deadline) {
        harness_reset();
        A7 = 0x8000;
        load(guest_dbra_spin, guest_dbra_spin_size, program_at);
        push32(harness_sentinel());
        D0 = 0xABCD0000 | 999;
        cpu.event_deadline = deadline;
    };
    for (uint32_t entry : {program_at, program_at + 10}) {   // the DBRA spin, the BRA wait
        for (int64_t deadline : {-5, 0, 1, 2, 3, 700, 1000, 1001, 1002, 1003, 5000}) {
            set_up(deadline);
            const Stop want = by_steps(entry, deadline);
            set_up(deadline);
            const uint32_t pc = interp_run(entry);
            EXPECT_EQ(cpu.instruction_count, want.count) << entry << " " << deadline;
            EXPECT_EQ(pc, want.pc) << entry << " " << deadline;
            EXPECT_EQ(D0, want.d0) << entry << " " << deadline;
            EXPECT_EQ(cpu.yield_requested, want.yielded) << entry << " " << deadline;
        }
    }
    // Without a deadline in the way the spin runs out: 1 + 1000 passes + 2.
    harness_reset();
    A7 = 0x8000;
    load(guest_dbra_spin, guest_dbra_spin_size, program_at);
    D0 = 999;
    TwiceResult r = run_twice(program_at);
    EXPECT_EQ(r.yields, 999);   // every pass that branches back, with the deadline passed
    EXPECT_EQ(D0, 0xFFFFu);
    EXPECT_EQ(D1, 1u);
    EXPECT_EQ(cpu.instruction_count, 1 + 1000 + 2);
}

// ---- leaving for native code and coming back -------------------------------------

TEST_F(InterpreterPrograms, RtsIntoTheTranslatedRangeLeaves) {
    load(guest_native_calls, guest_native_calls_size, program_at);
    push32(ip_after_leaf_at);

    // Step by step: the RTS sets interp_leave and goes to the translated address.
    interp_pc = program_at + 4;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(interp_leave, 0) << i;
        interp_step();
    }
    interp_step();
    EXPECT_EQ(interp_leave, 1);
    EXPECT_EQ(interp_pc, ip_after_leaf_at);

    // Run: interp_run returns that address after the four instructions.
    interp_leave = 0;
    A7 = 0x8000 - 4;
    D1 = 0;
    cpu.instruction_count = 100;
    EXPECT_EQ(interp_run(program_at + 4), ip_after_leaf_at);
    EXPECT_EQ(cpu.instruction_count, 104);
    EXPECT_EQ(D1, 6u);
    EXPECT_EQ(A7, 0x8000u);

    // Through the run loop the native routine runs and returns to the sentinel.
    harness_reset();
    A7 = 0x8000;
    load(guest_native_calls, guest_native_calls_size, program_at);
    run_twice(program_at + 8);
    EXPECT_EQ(D1, 6u);
    EXPECT_EQ(D2, 0x106u);
    EXPECT_EQ(A7, 0x8000u);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    EXPECT_EQ(cpu.instruction_count, 3 + 3 + 2);   // BRA.W, PEA, BRA.S; the leaf; ip_after_leaf
}

TEST_F(InterpreterPrograms, InterpretedCodeCallsNativeCodeThatCallsInterpretedCode) {
    static int blits_begun, blits_ended;
    static uint32_t blit_call_site;
    blits_begun = blits_ended = 0;
    host_services.smooth_begin_blit = [](uint32_t call_site, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {
        blits_begun++;
        blit_call_site = call_site;
    };
    host_services.smooth_end_blit = [] { blits_ended++; };
    load(guest_native_calls, guest_native_calls_size, program_at);
    interp_pc = 0xABCDEF;   // the values the outermost interpretation must put back
    interp_leave = 0;
    interp_branch_taken = 0;

    run_twice(program_at);
    EXPECT_EQ(D1, 0x12345u);   // outer, native, inner, native, outer in this order
    EXPECT_EQ(A7, 0x8000u);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    // BRA.W, MOVEQ, LEA, JSR; 3 native; inner 3; 3 native; LSL, ADDQ, RTS.
    EXPECT_EQ(cpu.instruction_count, 4 + 3 + 3 + 3 + 3);

    // Inside the native routine interp_pc was the outer program's return
    // address, and the nested interpretation put it back.
    const uint32_t return_address = program_at + 0x20;   // after the JSR in `outer`
    EXPECT_EQ(observed_interp_pc[0], return_address);
    EXPECT_EQ(observed_interp_pc[1], return_address);
    EXPECT_EQ(interp_pc, 0xABCDEFu);
    EXPECT_EQ(interp_leave, 0);

    // Only the native call into interpreted code is an interpreted blit (once per run).
    EXPECT_EQ(blits_begun, 2);
    EXPECT_EQ(blits_ended, 2);
    EXPECT_EQ(blit_call_site, ip_calls_guest_at + 2);   // its return point, pushed by CALL_GUEST
}

TEST_F(InterpreterPrograms, NativeCalleeThatYieldsLeavesAndItsReturnComesBackInterpreted) {
    load(guest_native_calls, guest_native_calls_size, program_at);
    cpu.event_deadline = 0;
    push32(harness_sentinel());
    // The JSR's native callee yields at its loop head: interp_run hands that on.
    const uint32_t loop_head = auto_entry_address(ip_loop_at, nullptr, 0, 1);
    EXPECT_EQ(interp_run(program_at + 12), loop_head);
    EXPECT_EQ(cpu.yield_requested, 1);
    EXPECT_EQ(guest_read32(A7), program_at + 0x40);   // the return address after the JSR in `call_loop` waits

    harness_reset();
    A7 = 0x8000;
    load(guest_native_calls, guest_native_calls_size, program_at);
    D1 = 1;
    TwiceResult r = run_twice(program_at + 12);
    EXPECT_EQ(r.yields, 2);
    EXPECT_EQ(D3, 3u);
    EXPECT_EQ(D1, 0x17u);
    EXPECT_EQ(cpu.pc, harness_sentinel());
}

TEST_F(InterpreterPrograms, EndlessNestingThroughNativeCodeIsFatalNotAHostStackOverflow) {
    load(guest_native_calls, guest_native_calls_size, program_at);
    A1 = program_at + 16;
    EXPECT_EQ(fatal_message_of([] { run_once(program_at + 16); }), "interpreter: nested 64 levels deep at 200010");
    // Each level left its return addresses on the guest stack: the interpreted
    // JSR's and the native CALL_GUEST's.
    EXPECT_EQ(A7, 0x8000u - 4 - 64 * 8);
}

// ---- system calls -------------------------------------------------------------------

TEST_F(InterpreterPrograms, TrapZeroCallsTheSystemWithTheAddressAfterItsCodeWord) {
    std::memset(unimplemented_logged, 0, sizeof unimplemented_logged);   // unknown calls are logged once per code
    LogCapture log;
    load(guest_system_call, guest_system_call_size, program_at);
    D1 = 0x12340000;
    run_twice(program_at);
    // The call is made for code $fe with return address program_at + 4 (the
    // log names the TRAP, 4 bytes before it) and fails with E$UnkSvc ...
    EXPECT_NE(log.text().find("unimplemented OS-9 call $fe at 200000 (?): returning E$UnkSvc"), std::string::npos)
        << log.text();
    EXPECT_EQ(D1, 0x123400D0u);
    // ... and execution goes on at that address: SCS sees the carry, MOVEQ runs.
    EXPECT_EQ(D5 & 0xFF, 0xFFu);
    EXPECT_EQ(D6, 7u);
    EXPECT_EQ(cpu.instruction_count, 4);
    EXPECT_EQ(cpu.pc, harness_sentinel());
}

// ---- "--interp" ----------------------------------------------------------------------

TEST_F(InterpreterPrograms, InterpOnlyInterpretsTranslatedAddresses) {
    static int32_t stop;
    // The guest bytes at the two translated addresses, not their native functions.
    load(guest_interp_mode, guest_interp_mode_size, ip_native_first_at);
    const uint8_t second[] = {0x76, 0x03, 0x4E, 0x75};   // MOVEQ #3,D3; RTS
    load(second, sizeof second, ip_native_second_at);
    // Where it returns to: BRA.S to itself, which yields with the deadline passed.
    const uint8_t pad[] = {0x60, 0xFE};
    load(pad, sizeof pad, 0x300000);
    push32(0x300000);
    interp_only = 1;
    cpu.event_deadline = 0;
    cpu.pc = ip_native_first_at;
    stop = 0;
    yield_service = [] { stop = 1; };
    run_until(&stop);
    EXPECT_EQ(D0, 7u);
    EXPECT_EQ(D3, 3u);
    EXPECT_EQ(D4, 9u);
    EXPECT_EQ(cpu.pc, 0x300000u);
    // MOVEQ, JSR, MOVEQ, RTS, BSR, MOVEQ, RTS, RTS, BRA.
    EXPECT_EQ(cpu.instruction_count, 9);

    // A computed call interprets too.
    D0 = 0;
    push32(0x300000);
    EXPECT_EQ(call_guest(ip_native_first_at), 0x300000u);
    EXPECT_EQ(D0, 7u);
}
