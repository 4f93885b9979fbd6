// Switching the emulated player on: guest memory, the entry table, the kernel,
// the drivers and the emulated clock, in the order the start-up needs. The
// program, the tests, the benchmarks and the fuzzers all start the player
// here; what differs between them comes in as parts.
#pragma once

#include <cstdint>

struct PowerOnParts {
    // Builds the entry table and the dispatch array; null: from every
    // registered routine (build_dispatch_array).
    void (*build_entry_table)() = nullptr;
    // The host's window and presenter, after the kernel and before the
    // drivers; its result is not looked at. Null: none.
    int32_t (*host_init)() = nullptr;
    // Places the main module in guest memory and creates process 1, between
    // the two starts of the clock. Null: no module.
    void (*load_main_module)() = nullptr;
};

// The processor cleared (registers, flags, instruction count 0), guest memory
// zeroed, the entry table, os9_init, host_init, video_init,
// audio_init (which opens the host's sound output), cd_reset, init_timers,
// the main module, and init_timers again: the first CD sector and the first
// field then fall due 53,333 and 66,666 counts after the clock's start.
void power_on(const PowerOnParts& parts);
