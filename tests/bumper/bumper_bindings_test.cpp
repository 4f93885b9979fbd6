// The intro program's bindings against the real kernel and drivers.
#include <gtest/gtest.h>

#include "tests/bumper/bumper_support.h"

namespace {

class BumperBindings : public BumperTest {
  protected:
    uint32_t open_csd() {
        D0 = put(bumper_text + 0x400, "/nvr/csd");
        D1 = 1;
        BumperCall r = call(bumper_open_at, {}, false);
        expect_kept_but_d0(r);
        return D0;
    }
};

TEST_F(BumperBindings, AFailureKeepsAllOfD1InErrno) {
    D0 = 9;   // no such path
    D1 = 0x00123456;
    BumperCall r = call(bumper_ss_play_at);
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(bumper_errno), 0x00120000u | E_BPNum) << "the PCB's high word above the error";
    expect_kept_but_d0(r);
    EXPECT_TRUE(changed_outside(r, {{bumper_errno.address(), bumper_errno.address() + 4}}).empty());

    D0 = 9;
    D1 = 0xABCD0000;
    call(bumper_ss_abort_at);
    EXPECT_EQ(uint32_t(bumper_errno), 0xABCD0000u | E_BPNum);
}

TEST_F(BumperBindings, OpenReadToTheEndSeekAndClose) {
    compare_kernel = false;
    const uint32_t path = open_csd();
    ASSERT_LT(path, 0x100u);
    bumper_errno = 0x5555;
    int lines = 0;
    for (; lines < 20; lines++) {
        D0 = path;
        D1 = bumper_text;
        BumperCall r = call(bumper_readln_at, {256}, false);
        expect_kept_but_d0(r);
        if (D0 == 0) break;
        ASSERT_NE(D0, 0xFFFFFFFFu);
        EXPECT_EQ(guest_read8(bumper_text + D0 - 1), 0x0D);
    }
    EXPECT_EQ(lines, 8) << "the runtime's eight CSD lines";
    EXPECT_EQ(uint32_t(bumper_errno), 0x5555u) << "the end of the file leaves errno alone";

    struct Seek {
        uint32_t offset, whence;
        int64_t expected;   // -1: the failure
    };
    D0 = path;
    call(bumper_get_position_at, {}, false);
    const uint32_t size = D0;
    for (const Seek s : {Seek{10, 0, 10}, Seek{uint32_t(-4), 1, 6}, Seek{uint32_t(-10), 0x102, int64_t(size) - 10},
                         Seek{0, 0x100, 0}, Seek{5, 3, -1}}) {
        bumper_errno = 0;
        D0 = path;
        D1 = s.offset;
        BumperCall r = call(bumper_lseek_at, {s.whence}, false);
        expect_kept_but_d0(r);
        if (s.expected < 0) {
            EXPECT_EQ(D0, 0xFFFFFFFFu);
            EXPECT_EQ(uint32_t(bumper_errno), E_BMode);
        } else {
            EXPECT_EQ(D0, uint32_t(s.expected)) << s.whence;
            D0 = path;
            call(bumper_get_position_at, {}, false);
            EXPECT_EQ(D0, uint32_t(s.expected));
        }
    }
    D0 = path;
    BumperCall r = call(bumper_close_at, {}, false);
    EXPECT_EQ(D0, path) << "close returns the path it was given";
    expect_kept_but_d0(r);
    D0 = path;
    call(bumper_close_at, {}, false);
    EXPECT_EQ(D0, 0xFFFFFFFFu);
}

TEST_F(BumperBindings, MemoryLinkInterceptAndMask) {
    D0 = 100;
    BumperCall r = call(bumper_srqmem_at);
    ASSERT_NE(D0, 0xFFFFFFFFu);
    EXPECT_GE(uint32_t(bumper_last_srqmem_size), 100u);
    expect_kept_but_d0(r);
    const uint32_t block = D0;
    D0 = bumper_last_srqmem_size;
    D1 = block;
    r = call(bumper_srtmem_at);
    EXPECT_EQ(D0, uint32_t(bumper_last_srqmem_size)) << "D0 left as loaded";
    expect_kept_but_d0(r);

    D0 = 4096;
    D1 = 0x80;
    r = call(bumper_srqcmem_at);
    EXPECT_NE(D0, 0xFFFFFFFFu);
    expect_kept_but_d0(r);

    D0 = put(bumper_text, "no_such_module");
    D1 = 0;
    r = call(bumper_attach_at);
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(uint32_t(bumper_errno) & 0xFFFF, E_MNF);
    expect_kept_but_d0(r);

    D0 = put(bumper_text, "anything");
    D1 = 0x0101;
    r = call(bumper_unload_at);
    EXPECT_EQ(D0, (bumper_text & 0xFFFF0000u) | 0x0101) << "D0 as loaded";

    D0 = 0x0e0e50;
    r = call(bumper_intercept_at);
    EXPECT_EQ(D0, 0x0e0e50u);
    EXPECT_EQ(uint32_t(bumper_intercept_handler), 0x0e0e50u);
    D0 = 0;
    call(bumper_intercept_at);
    EXPECT_EQ(uint32_t(bumper_intercept_handler), 0u);

    D0 = 1;
    r = call(bumper_sigmask_at);
    EXPECT_EQ(D0, 0u);
    expect_kept_but_d0(r);

    D0 = 124;
    D1 = 4;
    r = call(bumper_setsys_at);
    EXPECT_NE(D0, 0xFFFFFFFFu);
    expect_kept_but_d0(r);
}

// The sleep as bumper_sleep_seconds hands it on.
uint32_t slept_d0 = 0;
uint32_t t_sleep(uint32_t) {
    COUNT(1);
    slept_d0 = D0;
    return pop32();
}

TEST_F(BumperBindings, SleepSecondsSetsBit31AndCountsIn256ths) {
    install_doubles({{bumper_sleep_at, t_sleep}});
    for (const auto& [seconds, d0] : {std::pair<uint32_t, uint32_t>{1, 0x80000100}, {0, 0x80000000}, {3, 0x80000300}}) {
        D0 = seconds;
        run_twice(bumper_sleep_seconds_at, {.args = {}, .twice = true, .host = {host_value(slept_d0)}});
        EXPECT_EQ(slept_d0, d0) << seconds;
    }
}

// A signal handler that notes its argument, A6 and return address; and a
// caller that sends signal 500 to process 1 (itself) as F$Send does.
struct HandlerNote {
    uint32_t signal = 0, a6 = 0, return_address = 0, calls = 0;
    bool operator==(const HandlerNote&) const = default;
};
HandlerNote handler_note;
uint32_t t_handler(uint32_t) {
    COUNT(1);
    handler_note = {D0, A6, guest_read32(A7), handler_note.calls + 1};
    D3 = 0x0BADBAD0;   // dropped by F$RTE
    return pop32();
}
uint32_t t_send(uint32_t) {
    COUNT(1);
    D0 = 1;
    D1 = 500;
    return os9_syscall(F_Send, pop32());
}

TEST_F(BumperBindings, TheInterceptEntryRunsTheHandlerAndEndsTheSignalWithRte) {
    install_doubles({{0x0e5100, t_handler}, {0x0e5200, t_send}});
    D0 = 0x0e5100;
    call(bumper_intercept_at);
    handler_note = HandlerNote{};
    A6 = 0x12345678;
    const uint32_t d3 = D3;
    run_twice(0x0e5200, {.args = {}, .twice = true, .host = {host_value(handler_note), host_stream(save_drivers)}});
    EXPECT_EQ(handler_note.signal, 500u);
    EXPECT_EQ(handler_note.a6, bumper_a6) << "the A6 that F$Icpt recorded";
    EXPECT_EQ(handler_note.return_address, 0x0e2b8au);
    EXPECT_EQ(handler_note.calls, 1u);
    EXPECT_EQ(A6, 0x12345678u) << "F$RTE restores the interrupted registers";
    EXPECT_EQ(D3, d3);
}

TEST_F(BumperBindings, ErrorReturnSetsOnlyTheCarry) {
    cpu.flag_c = 0;
    cpu.flag_z = 1;
    call(bumper_error_return_at);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(cpu.flag_z, 1);
}

TEST_F(BumperBindings, ExitEndsTheProcessWithTheLowWordOfTheStatus) {
    for (uint32_t entry : {bumper_exit_at, bumper_exit_now_at}) {
        D0 = 0x10203;
        A7 = bumper_sp;
        push32(harness_sentinel());
        int32_t status = -1;
        try {
            run_guest(entry);
        } catch (const ProgramExit& e) {
            status = e.status;
        }
        EXPECT_EQ(status & 0xFFFF, 0x0203);
    }
}

}  // namespace
