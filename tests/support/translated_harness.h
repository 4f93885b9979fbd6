// Runs translated routines through the run loop, twice: once with the event
// deadline never reached and once with a yield at every loop back-edge. Both
// runs must end with identical registers and guest memory.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/machine/machine_state.h"

// Builds the dispatch array from every registered routine plus the harness's
// own return sentinel, and clears guest memory and registers.
void harness_reset();

// The return address the harness pushes: reaching it ends a run.
uint32_t harness_sentinel();

struct GuestSnapshot {
    CpuState cpu;
    std::vector<uint8_t> memory;
};
GuestSnapshot take_snapshot();
void restore_snapshot(const GuestSnapshot& snapshot);

struct TwiceResult {
    int64_t yields;                  // yields taken in the second run
    std::vector<uint32_t> yield_pcs; // where each of them resumed
};

// Pushes the sentinel as return address, runs `entry` to it both ways from the
// current state, and reports (as test failures) every register and the first
// guest bytes that differ. Leaves the state of the run without yields.
TwiceResult run_twice(uint32_t entry);

// One run from the current state, as the run without yields does it.
void run_once(uint32_t entry);

// One run from the current state as the player makes it: the yield service
// (the kernel's event pump) and the event deadline stay as they are.
void run_guest(uint32_t entry);
