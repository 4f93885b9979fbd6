// The module start-up from the kernel's start registers to main and the exit,
// on the synthetic main module, with the stream set-up and main as doubles.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "game/lib/startup.h"
#include "game/lib/streams.h"
#include "tests/game/routine_doubles.h"
#include "tests/os9/kernel_support.h"
#include "tests/support/fatal_capture.h"
#include "tests/support/vector_blocks.h"
#include "tools/discbuild/vorn_module.h"

namespace {

// What the double at main saw.
struct MainSeen {
    // Compares all fields, so that run_both can treat everything main saw as one value when it
    // sets its two runs side by side.
    bool operator==(const MainSeen&) const = default;
    int calls = 0;
    uint32_t argc = 0, argv = 0, envp = 0, a5 = 0, a6 = 0, a7 = 0;
    std::vector<std::string> args;
    std::vector<std::string> env;
    // Copies of the stream counters taken while main runs. They prove the order: set-up before
    // main, closing not until after it.
    int streams_before = 0, closes_before = 0;
};
MainSeen seen;
int stream_inits = 0;
int stream_closes = 0;

// Like the other doubles, it returns the address popped from the guest stack, which is what RTS
// does, so execution goes on in the caller.
uint32_t init_streams_double(uint32_t) {
    stream_inits++;
    // The real routine leaves carry clear too, so the start-up sees the same flag from the double.
    cpu.flag_c = 0;
    return pop32();
}

uint32_t close_all_double(uint32_t) {
    stream_closes++;
    return pop32();
}

uint32_t main_double(uint32_t) {
    seen.calls++;
    seen.argc = arg(1);
    seen.argv = arg(2);
    seen.envp = arg(3);
    seen.a5 = A5;
    seen.a6 = A6;
    seen.a7 = A7;
    seen.args.clear();
    seen.env.clear();
    // The limit of 16 keeps a wrong argc from sending the double through guest memory.
    for (uint32_t i = 0; i < seen.argc && i < 16; i++) seen.args.push_back(guest_string(guest_read32(seen.argv + 4 * i)));
    // The argument vector must end with a null pointer after argc entries, at offset 12 for an
    // argc of 3. A missing end is recorded as an extra argument, which makes the later comparison
    // fail with a readable text.
    if (guest_read32(seen.argv + 4 * seen.argc) != 0) seen.args.push_back("<vector not ended by 0>");
    // A null envp means no environment and is never followed; otherwise the strings are read up to
    // the null pointer that ends the vector.
    for (uint32_t i = 0; seen.envp != 0 && i < 16; i++) {
        uint32_t e = guest_read32(seen.envp + 4 * i);
        if (e == 0) break;
        seen.env.push_back(guest_string(e));
    }
    seen.streams_before = stream_inits;
    seen.closes_before = stream_closes;
    D0 = 77;   // main's result is not the exit status
    return pop32();
}

// Runs the whole start-up on a module built from a VornPlan. A test changes the plan first, then
// calls load, which also puts the doubles in place, and may call restart_with for each further set
// of parameters before run_both.
class LibStart : public KernelTest {
  protected:
    VornPlan plan;
    uint32_t data = 0;

    void load(const VornPlan& p) {
        std::vector<uint8_t> module = discbuild_vorn_module(p);
        load_main_module(module.data(), uint32_t(module.size()));
        // The start registers give A6 as the data area plus 0x8000, so the bias is taken off to
        // get the base.
        data = cpu.a[6] - 0x8000;
        install();
    }
    void install() {
        install_doubles({{lib_init_streams_at, init_streams_double},
                         {lib_close_all_streams_at, close_all_double},
                         {game_main_at, main_double}});
    }
    // Starts process 1 again with these parameters in a new data area.
    void restart_with(const std::string& parameters) {
        const uint32_t scratch = 0xE00000;
        put_guest_bytes(scratch, parameters);
        data = create_process(main_module_address, 1, scratch, uint32_t(parameters.size()), 0, 3);
        // The data area begins with two longs: the number of bytes above A5 and the number below
        // it. A5 therefore lies 8 bytes plus the lower part from the base. The expectation must
        // follow each new data area, since a run with another A5 is fatal.
        expected_a5 = data + 8 + guest_read32(data + 4);
    }
    // Works from the plan and not from guest memory, which makes it a second, independent source
    // for the expected A5.
    uint32_t a5() const { return data + 8 + plan.below; }

    // Runs from lib_start to F$Exit, with the event deadline and yield
    // service as they are; returns the exit status.
    int32_t run_to_exit() {
        // What the doubles record is cleared for each run, so the second run of run_both does not
        // add to the first.
        seen = MainSeen{};
        stream_inits = 0;
        stream_closes = 0;
        // Stays -1 if no exit is raised, a value none of the tests expects.
        int32_t status = -1;
        int32_t stop = 0;
        try {
            // Nothing sets stop here; the normal way out is the ProgramExit exception, and coming
            // back from this call is a failure.
            run_until(&stop);
            ADD_FAILURE() << "the start-up came back";
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        // The exit leaves the run loop by an exception, so the depth is put back by hand before
        // the next run.
        run_depth = 0;
        cpu.pc = 0;   // stale after an exit raised through the run loop: no part of the result
        return status;
    }
    // Both ways, without yields and with one at every back-edge; the same end.
    int32_t run_both() {
        int32_t status = -1;
        // The status, the record of main and the counters live in host variables, outside guest
        // memory, so they are named here to be compared between the two runs.
        run_twice([&] { status = run_to_exit(); },
                  {.args = {},
                   .twice = true,
                   .host = {host_value(status, "the exit status"), host_value(seen, "what main saw"),
                            host_value(stream_inits, "the stream set-ups"),
                            host_value(stream_closes, "the stream closes")}});
        return status;
    }
};

TEST_F(LibStart, NoParametersGiveTheModuleNameAndExitZero) {
    load(plan);
    uint32_t pc = cpu.pc;
    EXPECT_EQ(pc, lib_start_at);
    // The stack grows downwards, so main must later see an A7 below this one.
    uint32_t top_a7 = cpu.a[7];
    EXPECT_EQ(run_both(), 0);
    ASSERT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.argc, 1u);
    EXPECT_EQ(seen.args, std::vector<std::string>({"cdi_vorn"}));
    EXPECT_EQ(seen.envp, 0u);   // environ keeps the stream's value (none here)
    EXPECT_EQ(seen.a5, expected_a5);
    EXPECT_EQ(seen.a5, a5());
    EXPECT_EQ(seen.a6, 0u);
    EXPECT_EQ(seen.streams_before, 1);
    EXPECT_EQ(seen.closes_before, 0);
    EXPECT_EQ(stream_closes, 1);
    EXPECT_LT(seen.a7, top_a7);

    // The globals the start-up records, read with the final A5.
    A5 = expected_a5;
    EXPECT_EQ(uint32_t(module_base), main_module_address);
    EXPECT_EQ(uint32_t(data_size[1]), uint32_t(data_size[0]));
    // The size is rounded up to a multiple of 16: a sum of 0x5101 becomes 0x5110, while 0x5100
    // stays.
    EXPECT_EQ(uint32_t(data_size[0]), (plan.mem + plan.stack + 256 + 15) & ~15u);
    EXPECT_EQ(uint16_t(inherited_paths), 3);
    EXPECT_EQ(uint32_t(start_a4), 0u);   // attribute bit 0x20 clear
    // The stack lies above the globals and grows down towards them, so its limit is the end of the
    // part above A5.
    EXPECT_EQ(uint32_t(stack_limit), a5() + plan.above);
    // The 12 bytes are those of a call to the stack check: its argument, the return address and
    // the saved A0, 4 each.
    EXPECT_EQ(uint32_t(stack_low_water), uint32_t(stack_base) - 12 - uint32_t(stack_probe_size));
    EXPECT_EQ(guest_string(exec_path_variable.address()), "PATH");
    // The jump table copied up to A5 + 32 with its relocated thunks.
    EXPECT_EQ(guest_read16(jt_fork.address()), 0x4EF9);
    // 0x4EF9 is the 68000's JMP to an absolute long address, so the target follows 2 bytes into
    // the thunk.
    EXPECT_EQ(guest_read32(jt_fork.address() + 2), 0x11f5d0u);
    EXPECT_EQ(guest_read16(jt_signal_handler.address()), 0x4EF9);
    EXPECT_EQ(guest_read32(jt_signal_handler.address() + 2), 0x101cd6u);
    EXPECT_EQ(guest_read32(A5), 0u);   // reserved bytes untouched
}

struct ParameterCase {
    const char* what;
    std::string parameters;
    std::vector<std::string> args;
    std::vector<std::string> env;
};

TEST_F(LibStart, ParameterForms) {
    // The first argument depends on the form. A command line gets the module's name, and so does
    // an exec block that has arguments but no environment; a block with an environment, or with
    // neither, keeps its own name.
    const ParameterCase cases[] = {
        {"command line a b", "a b\r", {"cdi_vorn", "a", "b"}, {}},
        {"odd size with a last word of 0 is a command line", std::string("ab\0\0\0", 5), {"cdi_vorn", "ab"}, {}},
        {"exec block without arguments or environment", exec_block("kid", {}, {}), {"kid"}, {}},
        {"exec block with an odd-length name", exec_block("kids", {}, {}), {"kids"}, {}},
        {"exec block with arguments but no environment", exec_block("kid", {"x", "yy"}, {}),
         {"cdi_vorn", "x", "yy"}, {}},
        {"exec block with one argument", exec_block("kid", {"x"}, {}), {"cdi_vorn", "x"}, {}},
        {"exec block with arguments and environment", exec_block("kid", {"x", "yy"}, {"A=1", "PATH=/dd"}),
         {"kid", "x", "yy"}, {"A=1", "PATH=/dd"}},
        {"exec block with environment only", exec_block("kid", {}, {"HOME=/h0"}), {"kid"}, {"HOME=/h0"}},
    };
    load(plan);
    for (const ParameterCase& c : cases) {
        SCOPED_TRACE(c.what);
        restart_with(c.parameters);
        EXPECT_EQ(run_both(), 0);
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.argc, c.args.size());
        EXPECT_EQ(seen.args, c.args);
        EXPECT_EQ(seen.env, c.env);
        EXPECT_EQ(seen.a5, expected_a5);
        // An exec block has an even size and ends in a zero word. "a b\r" has 4 bytes but ends in
        // a carriage return, and "ab" with three zeros has 5 bytes, so both are command lines. The
        // size test comes first, so the indexing from the end stays in range.
        bool block = c.parameters.size() % 2 == 0 && c.parameters.size() >= 2 &&
                     c.parameters[c.parameters.size() - 1] == 0 && c.parameters[c.parameters.size() - 2] == 0;
        A5 = expected_a5;
        if (block) {
            // For a block, main's third argument and the global environ must be the same pointer,
            // even when the block has no environment strings.
            EXPECT_EQ(uint32_t(lib_environ), seen.envp);
        } else {
            EXPECT_EQ(seen.envp, 0u);
        }
    }
}

// The vector-form table the intro program's start-up runs too.
TEST_F(LibStart, VectorBlocksOfTheSharedTable) {
    load(plan);
    for (const VectorBlockCase& c : vector_block_cases()) {
        SCOPED_TRACE(c.what);
        restart_with(c.block);
        EXPECT_EQ(run_both(), 0);
        ASSERT_EQ(seen.calls, 1);
        EXPECT_EQ(seen.args, vector_block_args(c, "cdi_vorn"));
        EXPECT_EQ(seen.env, c.env);
    }
}

TEST_F(LibStart, AttributeBitRecordsStartRegisterA4) {
    // 0xA0 contains bit 0x20, the one that makes the start-up record A4.
    plan.attr = 0xA0;
    load(plan);
    struct Case {
        uint32_t a4;
        uint32_t recorded;
    } cases[] = {{0x123456, 0x123456}, {0, 0xCAFEF00D}};
    for (const Case& c : cases) {
        restart_with("");
        // A zero A4 makes the start-up record the long at address 0 instead. The marker is written
        // in both cases, so the first also shows that a non-zero A4 takes precedence.
        guest_write32(0, 0xCAFEF00D);
        cpu.a[4] = c.a4;
        EXPECT_EQ(run_both(), 0);
        A5 = expected_a5;
        EXPECT_EQ(uint32_t(start_a4), c.recorded);
    }
}

TEST_F(LibStart, SmallAboveCopiesNoJumpTable) {
    // The jump table goes to A5 + 32, so with only 16 bytes above A5 there is no room for any of
    // it and the long there stays 0.
    plan.above = 16;
    plan.mem = 0x5000;
    load(plan);
    EXPECT_EQ(run_both(), 0);
    A5 = expected_a5;
    EXPECT_EQ(uint32_t(stack_limit), a5() + 16);
    EXPECT_EQ(guest_read32(A5 + 32), 0u);
}

TEST_F(LibStart, StackOverflowWritesTheTextAndExitsWithOne) {
    // The data area ends 248 bytes above the jump table: the 252-byte probe fails.
    plan.mem = 8 + plan.below + plan.above;
    plan.stack = 0;
    load(plan);
    LogCapture log;
    EXPECT_EQ(run_both(), 1);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_EQ(stream_closes, 0);   // lib_exit_now closes nothing
    EXPECT_NE(log.text().find("[console] **** STACK OVERFLOW ****"), std::string::npos) << log.text();
}

TEST_F(LibStart, A5DifferentFromTheKernelsIsFatal) {
    load(plan);
    // The host's expectation is moved, not the guest's register: the start-up computes its usual
    // A5 and the comparison fails by 2.
    expected_a5 += 2;
    // With the latest possible deadline no event comes due before the A5 comparison.
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    std::string message = fatal_message_of([&] { run_to_exit(); });
    // The fatal error ends run_to_exit before its own reset of the depth, so it is done here.
    run_depth = 0;
    EXPECT_NE(message.find("A5 changed"), std::string::npos) << message;
}

// ---- the small start-up routines ---------------------------------------------

class LibStartRoutines : public KernelTest {};

TEST_F(LibStartRoutines, SetupA5BuildsTheWorldAndKeepsRegisters) {
    // The copied length is what lies beyond the 32 reserved bytes: 56 above gives 24, 35 gives 3,
    // and 32 or less gives none.
    struct Case {
        uint32_t above, below;
        int64_t copied;
    } cases[] = {{32 + 24, 64, 24}, {32, 64, 0}, {8, 64, 0}, {32 + 3, 16, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.above);
        harness_reset();
        const uint32_t data = 0x20000, params = 0x30000;
        guest_write32(data, c.above);
        guest_write32(data + 4, c.below);
        for (uint32_t i = 0; i < 64; i++) guest_write8(data + 8 + i, uint8_t(0x80 + i));
        // At the start A5 and A7 both point at the parameters. The routine needs A5 for the
        // globals, so it hands the parameter pointer on in A6, as checked below.
        A5 = params;
        A7 = params;
        A6 = data + 0x8000;
        for (int i = 0; i < 8; i++) cpu.d[i] = 0x1000u * uint32_t(i + 1);
        for (int i = 0; i < 5; i++) cpu.a[i] = 0x2000u * uint32_t(i + 1);
        GuestSnapshot before = take_snapshot();
        run_twice(lib_setup_a5_at);
        uint32_t a5 = data + 8 + c.below;
        EXPECT_EQ(A5, a5);
        EXPECT_EQ(A6, params);
        EXPECT_EQ(A7, params);
        for (int i = 0; i < 8; i++) EXPECT_EQ(cpu.d[i], 0x1000u * uint32_t(i + 1)) << "D" << i;
        for (int i = 0; i < 5; i++) EXPECT_EQ(cpu.a[i], 0x2000u * uint32_t(i + 1)) << "A" << i;
        EXPECT_EQ(guest_read32(a5 - 2732), c.above);
        for (uint32_t i = 0; i < uint32_t(c.copied); i++) EXPECT_EQ(guest_read8(a5 + 32 + i), uint8_t(0x80 + i));
        // Besides the copied bytes and the stored size, only the 80 bytes of stack below the
        // parameters may change.
        expect_changes_only(before,
                            {{a5 + 32, a5 + 32 + uint32_t(c.copied)}, {a5 - 2732, a5 - 2728}, {params - 80, params}},
                            "setup");
        // 2 counts per byte copied.
        static int64_t fixed = -1;
        // The first case sets the baseline, 24 copied bytes taking off 48 counts, and later cases
        // must match it. It has to stay a case with at least 32 bytes above A5, because smaller
        // ones are not held to this cost.
        if (fixed < 0) fixed = cpu.instruction_count - 2 * c.copied;
        if (c.above >= 32) {
            EXPECT_EQ(cpu.instruction_count - 2 * c.copied, fixed);
        }
    }
}

TEST_F(LibStartRoutines, StackCheckAcceptsOrKeepsTheLowWater) {
    // The size is negative because the stack grows down. A7 starts at 0x8000; less the argument,
    // return address and saved A0 it is 0x7FF4, and less 0x100 it is 0x7EF4. That is above 0x7000,
    // so the first mark stays, but below 0x7F00, so the second moves.
    struct Case {
        uint32_t low_water, limit;
        int32_t size;
        uint32_t expected_low_water;
    } cases[] = {
        {0x7000, 0x6000, -0x100, 0x7000},          // above the low-water mark: nothing
        {0x7F00, 0x6000, -0x100, 0x8000 - 12 - 0x100},   // a new low-water mark: A7 after saving A0, plus size
        {0x7F00, 0x8000 - 12 - 0x100, -0x100, 0x8000 - 12 - 0x100},   // exactly the limit is accepted
    };
    for (const Case& c : cases) {
        harness_reset();
        const uint32_t a5 = 0x40000;
        A5 = a5;
        expected_a5 = a5;
        guest_write32(a5 - 2728, c.low_water);
        guest_write32(a5 - 2732, c.limit);
        A7 = 0x8000;
        push_args({uint32_t(c.size)});
        A0 = 0xA0A0;
        GuestSnapshot before = take_snapshot();
        run_twice(lib_stack_check_at);
        EXPECT_EQ(guest_read32(a5 - 2728), c.expected_low_water);
        EXPECT_EQ(A0, 0xA0A0u);
        // The return address is gone but the argument is still on the stack: removing it is left
        // to the caller.
        EXPECT_EQ(A7, 0x8000u - 4);
        expect_changes_only(before, {{a5 - 2728, a5 - 2724}, {0x8000 - 16, 0x8000}}, "check");
    }
}

TEST_F(LibStartRoutines, CopyMsgStopsAfterTheZero) {
    put_guest_string(0x3000, "hello");
    // The text and its zero fill 0x3000 to 0x3005, so a copy that ran one byte too far would carry
    // this X to 0x4006.
    guest_write8(0x3006, 'X');
    A0 = 0x3000;
    A1 = 0x4000;
    A7 = 0x8000;
    GuestSnapshot before = take_snapshot();
    run_twice(lib_copy_msg_at);
    EXPECT_EQ(guest_string(0x4000), "hello");
    // Both pointers end one past the zero, not on it.
    EXPECT_EQ(A0, 0x3006u);
    EXPECT_EQ(A1, 0x4006u);
    expect_changes_only(before, {{0x4000, 0x4006}, {0x8000 - 4, 0x8000}}, "copy");
}

TEST_F(LibStartRoutines, WriteErrWritesALineToPathTwoAndKeepsD1Low) {
    LogCapture log;
    // The carriage return ends the line: what follows it in the same string must not reach the
    // console.
    put_guest_string(0x3000, "trouble\rnot this");
    A0 = 0x3000;
    A7 = 0x8000;
    D1 = 0x12345678;
    run_once(lib_write_err_at);
    // Only the low word of D1 is held to its old value; the upper word may change.
    EXPECT_EQ(D1 & 0xFFFF, 0x5678u);
    EXPECT_EQ(A0, 0x3000u);
    EXPECT_NE(log.text().find("[console] trouble"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("not this"), std::string::npos) << log.text();
}

TEST_F(LibStartRoutines, ExitNowEndsWithTheStatusAtOnce) {
    A7 = 0x8000;
    push_args({5});
    // The call is laid out by hand, argument first and then a return address, because the routine
    // leaves through ProgramExit and never comes back to the sentinel.
    push32(harness_sentinel());
    cpu.pc = lib_exit_now_at;
    int32_t status = -1;
    int32_t stop = 0;
    try {
        run_until(&stop);
    } catch (const ProgramExit& e) {
        status = e.status;
    }
    run_depth = 0;
    EXPECT_EQ(status, 5);
    EXPECT_EQ(D0, 5u);
    EXPECT_EQ(D1, 5u);
}

}  // namespace
