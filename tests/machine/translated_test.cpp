// The contract between translated routines and the run loop, proved on a few
// routines of this test's own.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "runtime/host_services.h"
#include "runtime/machine/translated.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/translated_harness.h"

// ---- the test routines ------------------------------------------------------

// Below the main module: no A5 checks.
ROUTINE_DECL(t_outer, 0x0E1000);
ROUTINE_DECL(t_middle, 0x0E1100);
ROUTINE_DECL(t_inner, 0x0E1200);
ROUTINE_DECL(t_leaf, 0x0E1300);
ROUTINE_DECL(t_computed, 0x0E1400);
ROUTINE_DECL(t_switch, 0x0E1500, 0x0E1520, 0x0E1530);
ROUTINE_DECL(t_trap, 0x0E1600, 0x0E1610);
ROUTINE_DECL(t_stop, 0x0E1700);
ROUTINE_DECL(t_named_return, 0x0E1800, 0x0E1810);
ROUTINE_DECL(t_return_seen, 0x0E1900);
ROUTINE_DECL(t_poll, 0x0E1A00);
ROUTINE_DECL(t_wait, 0x0E1B00);
// In the main module: A5 is checked before each call.
ROUTINE_DECL(t_checked, 0x101000);

inline constexpr uint32_t counter_cell = 0x3000;   // t_middle counts its returns here
inline constexpr uint32_t flag_cell = 0x3010;      // what t_wait waits for
inline constexpr uint32_t news_cell = 0x3014;      // what t_poll takes in once after a yield

// Adds D3, D3-1, ..., 1 to successive longs from A0; D3 > 0.
ROUTINE(t_inner)
    COUNT(1);
  LOOP(next);
    COUNT(5);
    write32(A0, read32(A0) + D3);
    A0 += 4;
    D3 -= 1;
    if (D3 != 0) AGAIN(next);
    COUNT(1);
    RTS();
END_ROUTINE(t_inner)

// Runs t_inner twice over the buffer at A0 with count D3, saving D3 on the
// stack across the calls, and counts each return in counter_cell.
ROUTINE(t_middle)
    COUNT(3);
    push32(D3);
    push32(A0);
    CALL(t_inner);
    COUNT(4);
    write32(counter_cell, read32(counter_cell) + 1);
    A0 = read32(A7);
    D3 = read32(A7 + 4);
    CALL(t_inner);
    COUNT(4);
    write32(counter_cell, read32(counter_cell) + 1);
    A0 = pop32();
    D3 = pop32();
    RTS();
END_ROUTINE(t_middle)

// Calls t_middle and marks its own return in D7.
ROUTINE(t_outer)
    COUNT(1);
    CALL(t_middle);
    COUNT(2);
    D7 = 0x600D;
    RTS();
END_ROUTINE(t_outer)

ROUTINE(t_leaf)
    COUNT(2);
    D0 = 42;
    set_logic_flags(D0, long_size);
    RTS();
END_ROUTINE(t_leaf)

// JSR (A1): a computed call, then D6 records that it came back here.
ROUTINE(t_computed)
    COUNT(1);
    CALL_GUEST(A1);
    COUNT(2);
    D6 = D0 + 1;
    RTS();
END_ROUTINE(t_computed)

// JMP through the long at A0: 0x0E1520 and 0x0E1530 are this routine's own.
ROUTINE(t_switch)
    COUNT(2);
    JUMP(read32(A0));
  LABEL(first, 0x0E1520);
    COUNT(2);
    D0 = 1;
    RTS();
  LABEL(second, 0x0E1530);
    COUNT(2);
    D0 = 2;
    RTS();
END_ROUTINE(t_switch)

// F$ID through TRAP #0, resuming at the declared 0x0E1610.
ROUTINE(t_trap)
    COUNT(1);
    TRAP0_AT(F_ID, 0x0E1610);
    COUNT(1);
    D5 = cpu.flag_c;
    RTS();
END_ROUTINE(t_trap)

// Ends the outermost run loop after D3 passes of a loop.
ROUTINE(t_stop)
  LOOP(again);
    COUNT(2);
    D3 -= 1;
    if (D3 != 0) AGAIN(again);
    run_loop_stop = 1;
    RTS();
END_ROUTINE(t_stop)

// JSR (A1) with the return address 0x0E1810 that guest data names.
ROUTINE(t_named_return)
    COUNT(1);
    CALL_GUEST_UNCHECKED_AT(A1, 0x0E1810);
    COUNT(2);
    D6 = D5 + 1;
    RTS();
END_ROUTINE(t_named_return)

// D5 = its own return address, after a loop of D3 passes that may yield.
ROUTINE(t_return_seen)
  LOOP(again);
    COUNT(2);
    D3 -= 1;
    if (D3 != 0) AGAIN(again);
    D5 = read32(A7);
    RTS();
END_ROUTINE(t_return_seen)

// D0 = the flag; news that came with a yield make the next calls longer, one
// piece of news each.
ROUTINE(t_poll)
    COUNT(2);
    if (read32(news_cell) != 0) {
        COUNT(7);
        write32(news_cell, read32(news_cell) - 1);
    }
    COUNT(3);
    D0 = read32(flag_cell);
    RTS();
END_ROUTINE(t_poll)

// Polls until the flag is set.
ROUTINE(t_wait)
    COUNT(1);
  LOOP(wait);
    COUNT(3);
    CALL(t_poll);
    COUNT(2);
    if (D0 == 0) {
        SKIP_IDLE_PASSES(wait);
        AGAIN(wait);
    }
    COUNT(1);
    RTS();
END_ROUTINE(t_wait)

ROUTINE(t_checked)
    COUNT(1);
    CALL(t_leaf);
    COUNT(1);
    RTS();
END_ROUTINE(t_checked)

// ---- helpers --------------------------------------------------------------------

static uint32_t return_point(uint32_t start, const uint32_t* labels, uint32_t label_count, uint32_t k) {
    return auto_entry_address(start, labels, label_count, k);
}

static NativeFunction function_at(uint32_t address) {
    for (size_t i = 0; i < entry_table_size(); i++)
        if (entry_table()[i].address == address) return entry_table()[i].function;
    return nullptr;
}

class Translated : public ::testing::Test {
  protected:
    void SetUp() override {
        harness_reset();
        set_name_table(nullptr, 0);
        A7 = 0x8000;
    }
};

// ---- yields, calls and unwinding ----------------------------------------------

TEST_F(Translated, YieldThreeFramesDeepResumesInnermostAndReturnsThroughEachReturnPoint) {
    A0 = 0x4000;
    D3 = 5;
    TwiceResult r = run_twice(t_outer_at);

    // Two passes of 5 + 4 + 3 + 2 + 1 over the first five longs.
    const uint32_t expected[5] = {10, 8, 6, 4, 2};
    for (int i = 0; i < 5; i++) EXPECT_EQ(guest_read32(0x4000 + 4 * i), expected[i]) << i;
    EXPECT_EQ(guest_read32(0x4000 + 20), 0u);
    EXPECT_EQ(guest_read32(counter_cell), 2u);
    EXPECT_EQ(D7, 0x600Du);
    EXPECT_EQ(D3, 5u);
    EXPECT_EQ(A0, 0x4000u);
    EXPECT_EQ(A7, 0x8000u);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    // t_outer 1 + 2 around t_middle's 3 + 4 + 4 around two t_inner runs of 1 + 5 * 5 + 1.
    EXPECT_EQ(cpu.instruction_count, 68);

    // Every one of the four back-edges of each pass yields, resuming at t_inner's loop head.
    uint32_t head = return_point(t_inner_at, nullptr, 0, 1);
    ASSERT_EQ(r.yields, 8);
    for (uint32_t pc : r.yield_pcs) EXPECT_EQ(pc, head);
    EXPECT_EQ(function_at(head), t_inner);
}

TEST_F(Translated, ReturnPointsAreEntriesOfTheirOwnRoutine) {
    // t_middle's two return points, t_outer's one, t_inner's loop head.
    EXPECT_EQ(function_at(0x0E1102), t_middle);
    EXPECT_EQ(function_at(0x0E1104), t_middle);
    EXPECT_EQ(function_at(0x0E1106), nullptr);
    EXPECT_EQ(function_at(0x0E1002), t_outer);
    EXPECT_EQ(function_at(0x0E1202), t_inner);
    // Automatic entries skip declared labels: t_trap's only automatic entry would
    // be 0x0E1602, its declared resume address 0x0E1610 is its own too.
    EXPECT_EQ(function_at(0x0E1610), t_trap);
    EXPECT_EQ(function_at(0x0E1520), t_switch);
    EXPECT_EQ(function_at(0x0E1530), t_switch);
}

TEST_F(Translated, ACalleeReturningElsewhereUnwindsTheCaller) {
    // Entered directly with a yield due, t_middle hands back t_inner's loop head
    // instead of continuing at its own return point.
    A0 = 0x4000;
    D3 = 3;
    cpu.event_deadline = 0;
    A7 -= 4;
    guest_write32(A7, harness_sentinel());
    uint32_t next = t_middle(t_middle_at);
    EXPECT_EQ(next, return_point(t_inner_at, nullptr, 0, 1));
    EXPECT_EQ(cpu.yield_requested, 1);
    EXPECT_EQ(guest_read32(A7), 0x0E1102u);   // t_middle's return point waits on the guest stack
    EXPECT_EQ(guest_read32(counter_cell), 0u);
}

TEST_F(Translated, ComputedCallRunsNativeTargetAndComesBack) {
    A1 = t_leaf_at;
    run_twice(t_computed_at);
    EXPECT_EQ(D0, 42u);
    EXPECT_EQ(D6, 43u);
    EXPECT_EQ(A7, 0x8000u);
}

TEST_F(Translated, ComputedCallToANamedReturnAddressComesBackThere) {
    A1 = t_return_seen_at;
    D3 = 3;
    run_twice(t_named_return_at);
    EXPECT_EQ(D5, 0x0E1810u);
    EXPECT_EQ(D6, 0x0E1811u);
    EXPECT_EQ(A7, 0x8000u);
    EXPECT_EQ(function_at(0x0E1810), t_named_return);
}

TEST_F(Translated, ComputedJumpToOwnLabelStaysInTheFunction) {
    struct Case {
        uint32_t target;
        uint32_t d0;
    } cases[] = {{0x0E1520, 1}, {0x0E1530, 2}};
    for (const Case& c : cases) {
        harness_reset();
        A7 = 0x8000;
        guest_write32(0x5000, c.target);
        A0 = 0x5000;
        push32(0xABCDE0);
        // Entered directly, the function itself reaches the RTS: it returns the pushed address.
        EXPECT_EQ(t_switch(t_switch_at), 0xABCDE0u) << std::hex << c.target;
        EXPECT_EQ(D0, c.d0);
        EXPECT_EQ(cpu.instruction_count, 4);
    }
}

TEST_F(Translated, ComputedJumpElsewhereGoesBackToTheRunLoop) {
    guest_write32(0x5000, t_leaf_at);
    A0 = 0x5000;
    push32(0xABCDE0);
    EXPECT_EQ(t_switch(t_switch_at), t_leaf_at);
    EXPECT_EQ(A7, 0x8000u - 4);

    // Through the run loop the jump ends in t_leaf, which returns to the sentinel.
    harness_reset();
    A7 = 0x8000;
    guest_write32(0x5000, t_leaf_at);
    A0 = 0x5000;
    run_twice(t_switch_at);
    EXPECT_EQ(D0, 42u);
    EXPECT_EQ(cpu.pc, harness_sentinel());
}

TEST_F(Translated, TrapZeroGoesToTheSystemCallAndResumesAtItsAddress) {
    D0 = 0x77;
    D1 = 0x12340000;
    cpu.flag_c = 1;
    run_twice(t_trap_at);
    EXPECT_EQ(D5, 0u);   // F$ID: carry clear, D0 = 1, D1 = 0, then the code after the trap ran
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(D1, 0u);
    EXPECT_EQ(cpu.pc, harness_sentinel());
}

// ---- thunks -----------------------------------------------------------------------

// A chain of `hops` JMP absolute-long thunks from 0x200000 ending at `target`.
static uint32_t write_thunks(int hops, uint32_t target) {
    for (int i = 0; i < hops; i++) {
        uint32_t at = 0x200000 + 0x10 * uint32_t(i);
        guest_write16(at, 0x4EF9);
        guest_write32(at + 2, i + 1 < hops ? at + 0x10 : target);
    }
    return 0x200000;
}

TEST_F(Translated, ThunkChainsOfOneToThreeHopsReachTheNativeFunction) {
    for (int hops = 1; hops <= 3; hops++) {
        harness_reset();
        set_name_table(nullptr, 0);
        A7 = 0x8000;
        uint32_t start = write_thunks(hops, t_leaf_at);
        run_twice(start);
        EXPECT_EQ(D0, 42u) << hops;
        EXPECT_EQ(cpu.instruction_count, 2 + hops) << hops;   // one count per thunk
    }
}

TEST_F(Translated, TheFourthHopIsNotLookedUp) {
    uint32_t start = write_thunks(4, t_leaf_at);
    A7 -= 4;
    guest_write32(A7, harness_sentinel());
    cpu.pc = start;
    int32_t stop = 0;
    EXPECT_EQ(fatal_message_of([&] { run_until(&stop); }), "jump to unrecompiled code address 0e1300");

    uint32_t pc = start;
    EXPECT_EQ(resolve_native(&pc), nullptr);
    EXPECT_EQ(pc, t_leaf_at);
}

TEST_F(Translated, ComputedCallThroughThunks) {
    A1 = write_thunks(2, t_leaf_at);
    run_twice(t_computed_at);
    EXPECT_EQ(D6, 43u);
    EXPECT_EQ(cpu.instruction_count, 1 + 2 + 2 + 2);

    harness_reset();
    A7 = 0x8000;
    A1 = write_thunks(4, t_leaf_at);
    cpu.pc = t_computed_at;
    EXPECT_EQ(fatal_message_of([] { run_once(t_computed_at); }), "call to unrecompiled code address 0e1300");
}

TEST_F(Translated, ResolveNativeLeavesPcAtTheFirstAddressWhenTheSlotIsEmpty) {
    // A thunk outside the range into an address of the range that nothing serves:
    // the thunk itself is what gets interpreted.
    write_thunks(1, 0x0E1302);
    uint32_t pc = 0x200000;
    EXPECT_EQ(resolve_native(&pc), nullptr);
    EXPECT_EQ(pc, 0x200000u);
    EXPECT_EQ(cpu.instruction_count, 1);
}

// ---- addresses the run loop cannot serve natively --------------------------

TEST_F(Translated, AddressesOutsideTheRangeGoToTheInterpreter) {
    // Guest code at each address, interpreted up to its RTS to the sentinel. Just
    // below the range there is room for the RTS only: the next address is translated.
    struct Case {
        uint32_t pc;
        std::vector<uint8_t> code;
        uint32_t d0;
        int64_t instructions;
    } cases[] = {
        {0x0E0046, {0x4E, 0x75}, 0, 1},                      // RTS
        {0x0E0047, {0x4E, 0x75}, 0, 1},                      // at an odd address
        {0x120056, {0x70, 0x05, 0x4E, 0x75}, 5, 2},           // MOVEQ #5,D0; RTS
        {0x200000, {0x70, 0x09, 0x52, 0x80, 0x4E, 0x75}, 10, 3},   // MOVEQ #9,D0; ADDQ.L #1,D0; RTS
    };
    for (const Case& c : cases) {
        harness_reset();
        A7 = 0x8000;
        guest_copy_in(c.pc, c.code.data(), c.code.size());
        run_twice(c.pc);
        EXPECT_EQ(cpu.pc, harness_sentinel()) << std::hex << c.pc;
        EXPECT_EQ(D0, c.d0) << std::hex << c.pc;
        EXPECT_EQ(A7, 0x8000u) << std::hex << c.pc;
        EXPECT_EQ(cpu.instruction_count, c.instructions) << std::hex << c.pc;
    }
}

TEST_F(Translated, UnservedAddressesInsideTheRangeAreFatal) {
    for (uint32_t pc : {0x0E1301u, 0x0E1304u, 0x0E0048u}) {
        cpu.pc = pc;
        int32_t stop = 0;
        char expected[64];
        std::snprintf(expected, sizeof expected, "jump to unrecompiled code address %06x", pc);
        EXPECT_EQ(fatal_message_of([&] { run_until(&stop); }), expected);
    }
    EXPECT_EQ(fatal_message_of([] { call_guest(0x0E1304); }), "call to unrecompiled code address 0e1304");
}

TEST_F(Translated, InterpretOnlySendsEveryAddressToTheInterpreter) {
    // At t_leaf's address: MOVEQ #7,D0 and BRA.S to itself, which yields with
    // the deadline passed. The native t_leaf would set D0 to 42.
    static int32_t stop;
    const uint8_t code[] = {0x70, 0x07, 0x60, 0xFE};
    guest_copy_in(t_leaf_at, code, sizeof code);
    interp_only = 1;
    cpu.event_deadline = 0;
    cpu.pc = t_leaf_at;
    stop = 0;
    yield_service = [] { stop = 1; };
    run_until(&stop);
    EXPECT_EQ(D0, 7u);
    EXPECT_EQ(cpu.pc, t_leaf_at + 2);

    D0 = 0;
    EXPECT_EQ(call_guest(t_leaf_at), t_leaf_at + 2u);
    EXPECT_EQ(D0, 7u);
    interp_only = 0;
}

TEST_F(Translated, BadEntryIsFatalAndNamesTheRoutine) {
    static const RecompName names[] = {{0x0E1000, "outer"}, {0x0E1300, "leaf"}};
    set_name_table(names, 2);
    EXPECT_EQ(fatal_message_of([] { t_leaf(0x0E1340); }), "bad entry 0e1340 into function 0e1300 (leaf)");
    EXPECT_EQ(fatal_message_of([] { t_middle(0x0E1106); }), "bad entry 0e1106 into function 0e1100 (outer)");
}

TEST_F(Translated, MainModuleRoutinesCheckA5BeforeTheirCalls) {
    A5 = 0x150000;
    expected_a5 = 0x150000;
    run_twice(t_checked_at);
    EXPECT_EQ(D0, 42u);

    harness_reset();
    A7 = 0x8000;
    A5 = 0x150004;
    expected_a5 = 0x150000;
    EXPECT_EQ(fatal_message_of([] { run_once(t_checked_at); }), "A5 changed (00150004, expected 00150000) at 101000");
    EXPECT_EQ(D0, 0u);   // the call was not made

    // Below the main module nothing is checked.
    harness_reset();
    A7 = 0x8000;
    A5 = 0x150004;
    expected_a5 = 0x150000;
    A0 = 0x4000;
    D3 = 1;
    run_twice(t_outer_at);
    EXPECT_EQ(D7, 0x600Du);
}

TEST_F(Translated, RunUntilReturnsAtOnceWhenAlreadyStopped) {
    int32_t stop = 1;
    cpu.pc = t_leaf_at;
    run_until(&stop);
    EXPECT_EQ(cpu.pc, t_leaf_at);
    EXPECT_EQ(cpu.instruction_count, 0);
    EXPECT_EQ(run_depth, 0);
}

TEST_F(Translated, OuterYieldsServeStateRequestAndRunAheadOnlyAtDepthOne) {
    static int state_calls, ahead_calls;
    state_calls = ahead_calls = 0;
    HostServices saved = host_services;
    host_services.service_state_request = [] { state_calls++; };
    host_services.run_ahead = [] { ahead_calls++; };
    A0 = 0x4000;
    D3 = 3;
    TwiceResult r = run_twice(t_inner_at);
    EXPECT_EQ(r.yields, 2);
    EXPECT_EQ(state_calls, 2);
    EXPECT_EQ(ahead_calls, 2);

    // One level down (as inside a child's run), yields are served without them.
    state_calls = ahead_calls = 0;
    harness_reset();
    A7 = 0x8000;
    A0 = 0x4000;
    D3 = 3;
    run_depth = 1;
    run_twice(t_inner_at);
    run_depth = 0;
    EXPECT_EQ(state_calls, 0);
    EXPECT_EQ(ahead_calls, 0);
    host_services = saved;
}

TEST_F(Translated, RunLoopRunsUntilStoppedAndTakesEveryYield) {
    static int yields;
    yields = 0;
    yield_service = [] { yields++; };
    cpu.event_deadline = 0;
    D3 = 4;
    push32(harness_sentinel());
    cpu.pc = t_stop_at;
    run_loop();
    run_loop_stop = 0;
    EXPECT_EQ(yields, 3);
    EXPECT_EQ(run_depth, 0);
    EXPECT_EQ(cpu.pc, harness_sentinel());
    EXPECT_EQ(cpu.instruction_count, 8);
    EXPECT_EQ(cpu.yield_requested, 0);
}

// ---- waits whose idle passes are made at once ----------------------------------

// At each yield: the count, news for two polls, the flag after `left` yields,
// the deadline on by `step`.
struct PollYields {
    static inline int32_t left;
    static inline int64_t step;
    static inline std::vector<int64_t> at;
    static void service() {
        at.push_back(cpu.instruction_count);
        guest_write32(news_cell, 2);
        if (--left == 0) guest_write32(flag_cell, 1);
        if (cpu.event_deadline != std::numeric_limits<int64_t>::min()) cpu.event_deadline += step;
    }
};

TEST_F(Translated, AWaitThatCallsMakesItsIdlePassesAtOnceWithTheCountsOfThePassesOneByOne) {
    const GuestSnapshot start = take_snapshot();
    struct Case {
        int64_t first;   // the deadline's distance from the entry
        int64_t step;
        int32_t yields;
        int32_t news;    // passes at the start that take in news
    };
    const Case cases[] = {
        {-5, 66666, 1, 0},   {0, 66666, 2, 2},   {1, 1, 3, 1},       {17, 17, 3, 0},    {30, 29, 2, 2},
        {40, 1000, 4, 0},    {1000, 66666, 3, 1}, {66666, 66667, 5, 2}, {int64_t(1) << 26, 66666, 2, 0},
        {std::numeric_limits<int64_t>::min(), 0, 4, 2},   // a yield at every back-edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        expect_idle_passes_unseen(start, t_wait_at, [&c] {
            guest_write32(flag_cell, 0);
            guest_write32(news_cell, uint32_t(c.news));
            PollYields::left = c.yields;
            PollYields::step = c.step;
            yield_service = PollYields::service;
            cpu.event_deadline = c.first == std::numeric_limits<int64_t>::min() ? c.first
                                                                              : cpu.instruction_count + c.first;
        }, PollYields::at);
        EXPECT_EQ(PollYields::at.size(), size_t(c.yields));
    }
}

// The passes are measured only between two back-edges of the same wait, in
// the same stretch between yields, of a machine not put back since.
TEST_F(Translated, IdlePassesAreMeasuredOnlyWithinOneStretchOfOneWait) {
    const bool saved_fast = idle_fast_forward;
    idle_fast_forward = true;
    enum Change { none, other_deadline, other_wait, put_back, other_pass };
    struct Case {
        Change change;
        bool skips;
    };
    const Case cases[] = {{none, true}, {other_deadline, false}, {other_wait, false}, {put_back, false},
                          {other_pass, false}};
    const uint32_t head = 0x0E1B10, other_head = head + 2 * 64;   // the same slot
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.change));
        cpu.event_deadline = 100000;
        cpu.instruction_count = 1000;
        skip_measured_idle_passes(head);
        cpu.instruction_count += 40;
        skip_measured_idle_passes(head);
        cpu.instruction_count += c.change == other_pass ? 41 : 40;
        if (c.change == other_deadline) cpu.event_deadline += 1;
        if (c.change == put_back) {
            uint8_t record[cpu_record_size];
            cpu_to_record(record);
            cpu_from_record(record);
        }
        const int64_t before = cpu.instruction_count;
        skip_measured_idle_passes(c.change == other_wait ? other_head : head);
        if (c.skips) {
            EXPECT_GT(cpu.instruction_count, before);
            EXPECT_LT(cpu.instruction_count, cpu.event_deadline);
            EXPECT_GE(cpu.instruction_count + 40, cpu.event_deadline);
            EXPECT_EQ((cpu.instruction_count - before) % 40, 0);
        } else {
            EXPECT_EQ(cpu.instruction_count, before);
        }
    }
    idle_fast_forward = saved_fast;
}
