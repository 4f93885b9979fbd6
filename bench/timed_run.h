// The benchmarks' way of timing translated code: the routine under test
// returns into bench_stop, which ends the run loop. Included by one source
// file per benchmark program.
#pragma once

#include <chrono>
#include <cstdint>

#include "runtime/machine/translated.h"

ROUTINE_DECL(bench_stop, 0x0E0100);
static int32_t stop_flag;

ROUTINE(bench_stop)
    stop_flag = 1;
    return bench_stop_at;
END_ROUTINE(bench_stop)

// A yield service that does nothing, for runs without an event pump.
static void no_service() {}

// Runs `entry` with the stack as the caller set it up (the return into
// bench_stop is pushed here) until it returns; the seconds taken.
static double timed_run(uint32_t entry) {
    push32(bench_stop_at);
    cpu.pc = entry;
    stop_flag = 0;
    auto start = std::chrono::steady_clock::now();
    run_until(&stop_flag);
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}
