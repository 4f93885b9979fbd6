// Dispatch cost: direct calls between translated routines, computed calls
// through a thunk, yields through the run loop, and unwinds that come back
// through return-point entries. Prints operations per second for each.
#include <cstdio>
#include <cstring>
#include <limits>

#include "bench/timed_run.h"
#include "runtime/machine/translated.h"

ROUTINE_DECL(bench_leaf, 0x0E0200);
ROUTINE_DECL(bench_direct_calls, 0x0E0300);
ROUTINE_DECL(bench_computed_calls, 0x0E0400);
ROUTINE_DECL(bench_loop, 0x0E0500);
ROUTINE_DECL(bench_unwinding_calls, 0x0E0600);

inline constexpr uint32_t thunk_address = 0x200000;

ROUTINE(bench_leaf)
    COUNT(2);
    D0 += 1;
    RTS();
END_ROUTINE(bench_leaf)

// D2 direct calls of bench_leaf.
ROUTINE(bench_direct_calls)
  LOOP(again);
    COUNT(1);
    CALL(bench_leaf);
    COUNT(2);
    D2 -= 1;
    if (D2 != 0) AGAIN(again);
    RTS();
END_ROUTINE(bench_direct_calls)

// D2 calls of bench_leaf through a JMP thunk in guest memory.
ROUTINE(bench_computed_calls)
  LOOP(again);
    COUNT(1);
    CALL_GUEST(thunk_address);
    COUNT(2);
    D2 -= 1;
    if (D2 != 0) AGAIN(again);
    RTS();
END_ROUTINE(bench_computed_calls)

// A loop of D3 passes: with the deadline passed every pass yields.
ROUTINE(bench_loop)
  LOOP(again);
    COUNT(2);
    D3 -= 1;
    if (D3 != 0) AGAIN(again);
    RTS();
END_ROUTINE(bench_loop)

// D2 calls of a one-pass bench_loop that yields: each call unwinds to the run
// loop and comes back through this routine's return point.
ROUTINE(bench_unwinding_calls)
  LOOP(again);
    COUNT(2);
    D3 = 2;
    CALL(bench_loop);
    COUNT(2);
    D2 -= 1;
    if (D2 != 0) AGAIN(again);
    RTS();
END_ROUTINE(bench_unwinding_calls)

static double run(uint32_t entry, uint32_t count, int64_t deadline) {
    cpu = CpuState{};
    A7 = 0x10000;
    D2 = count;
    D3 = count;
    cpu.event_deadline = deadline;
    return timed_run(entry);
}

static void report(const char* what, uint32_t entry, uint32_t count, int64_t deadline) {
    run(entry, count / 10, deadline);   // warm up
    double seconds = run(entry, count, deadline);
    std::printf("%-44s %12.1f million/s  %7.2f ns each\n", what, count / seconds / 1e6, seconds * 1e9 / count);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    uint32_t n = quick ? 100000 : 50000000;
    guest_memory_init();
    build_dispatch_array();
    yield_service = no_service;
    guest_write16(thunk_address, 0x4EF9);
    guest_write32(thunk_address + 2, bench_leaf_at);

    const int64_t never = std::numeric_limits<int64_t>::max();
    report("direct calls (CALL, RTS)", bench_direct_calls_at, n, never);
    report("computed calls through a thunk", bench_computed_calls_at, n, never);
    report("yields through the run loop", bench_loop_at, n, 0);
    report("calls that yield, unwind and return", bench_unwinding_calls_at, n / 2, 0);
    return 0;
}
