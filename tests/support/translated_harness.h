// The test harness of translated code. A routine runs through the run loop to
// a sentinel return address twice from the same state: once with the event
// deadline never reached and once with a yield at every loop back-edge. Both
// runs must end with identical registers, guest memory and host state; the
// second catches any host value kept across a yield. A wait's idle passes run
// one by one in the run without yields too: there a test's doubles change
// what a wait tests, which on the machine only a yield does.
//
//   harness_reset()                  clears guest memory and registers and builds
//                                    the dispatch array of every registered routine
//                                    and the harness's return sentinel
//   install_doubles(list)            serves test doubles (native stand-ins) at guest
//                                    entries in place of what the program registers
//                                    there; the list may be built at run time;
//                                    harness_reset takes them out again
//   run_twice(entry)                 runs `entry` both ways from the current state,
//                                    reports every difference as a test failure and
//                                    leaves the state of the run without yields (the
//                                    event deadline and yield service as it found them)
//   run_twice(entry, options)        the same with stack arguments pushed before and
//                                    popped after, host state (kernel, drivers, the
//                                    records of doubles) saved, put back before the
//                                    second run and compared after it, or one run only;
//                                    host_value(object) and host_stream(serializer)
//                                    make the host state's entries
//   run_twice(run, options)          the same for a run of the test's own (one that
//                                    ends at an exit, say): `run` runs the guest from
//                                    the current state and returns when it is done
//   run_once(entry), run_guest(entry)  one run: as the run without yields does it,
//                                    or with the deadline and yield service as they are
//   take_snapshot(), restore_snapshot(s), s.byte(address), changed_since(s, allowed),
//   expect_changes_only(s, allowed, what)
//                                    guest memory and registers at one moment, and
//                                    the guest bytes that differ from it now
//
// Snapshots and comparisons cost what a run writes, not the size of guest
// memory: they copy and compare only the pages whose dirty flags the guest
// write accessors and bulk helpers set (runtime/machine/machine_state.h). So
// tests write guest memory through those (never a store into guest_ram, apart
// from the 16 spare bytes past the end, which are always compared), and code
// under test never clears the dirty flags.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "runtime/machine/dispatch.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/state_stream.h"

// Builds the dispatch array from every registered routine plus the harness's
// own return sentinel, and clears guest memory and registers.
void harness_reset();

// The return address the harness pushes: reaching it ends a run.
uint32_t harness_sentinel();

// A native stand-in served at a guest entry in place of whatever routine the
// program registers there.
struct TestDouble {
    uint32_t address;
    NativeFunction function;
};

// Rebuilds the dispatch array from every registered routine except those that
// serve a double's address (as their start or a declared label), plus the
// doubles and the sentinel. Each call replaces the doubles of the last.
void install_doubles(const std::vector<TestDouble>& doubles);

// ---- snapshots ----------------------------------------------------------------

struct SnapshotPages;

// Registers and guest memory at one moment. Copies are cheap and share their
// pages; a snapshot keeps the old bytes of each page written after it.
struct GuestSnapshot {
    CpuState cpu;
    std::shared_ptr<SnapshotPages> pages;

    // Guest memory at the snapshot: the byte at `offset` into guest_ram (up to
    // guest_ram_size, the spare bytes included), and `count` bytes from one.
    uint8_t byte(uint32_t offset) const;
    std::vector<uint8_t> bytes(uint32_t offset, size_t count) const;
};

GuestSnapshot take_snapshot();
void restore_snapshot(const GuestSnapshot& snapshot);

// A guest address range [start, end).
struct GuestRange {
    uint32_t start;
    uint32_t end;
};

// Every offset into guest_ram, in order, whose byte differs now from the
// snapshot and lies in none of `allowed`.
std::vector<uint32_t> changed_since(const GuestSnapshot& before, const std::vector<GuestRange>& allowed = {});

// A test failure naming how many guest bytes changed outside `allowed` since
// `before` and listing the first of them.
void expect_changes_only(const GuestSnapshot& before, const std::vector<GuestRange>& allowed,
                         const std::string& what = "");

// Test failures for every register, the event deadline and every guest byte
// that differ now from `first`; `how` names the second run.
void expect_same_machine(const GuestSnapshot& first, const char* how);

// A wait's idle passes made at once against one by one: `entry` runs from
// `start` both ways, `prepare` (the test's guest state, yield service and
// deadline) before each; every difference of registers and guest memory and
// of the counts the yield service notes in `yields_at` is a test failure.
// Leaves the state of the run with the passes made at once.
void expect_idle_passes_unseen(const GuestSnapshot& start, uint32_t entry, const std::function<void()>& prepare,
                               std::vector<int64_t>& yields_at);

// ---- the twice-run ----------------------------------------------------------------

// State outside guest memory and registers that a run changes: saved before
// the first run, put back before the second, compared after it (unless
// `same` is empty) and left as the first run left it.
struct HostState {
    std::function<std::any()> save;
    std::function<void(const std::any&)> restore;
    std::function<bool(const std::any&, const std::any&)> same;
    const char* name;
};

// A host object (the records of a test's doubles, say), copied and compared with ==.
template <typename T>
HostState host_value(T& value, const char* name = "host value") {
    return HostState{[&value] { return std::any(value); },
                     [&value](const std::any& saved) { value = std::any_cast<const T&>(saved); },
                     [](const std::any& a, const std::any& b) {
                         return std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
                     },
                     name};
}

// State kept by serializer functions (the kernel's, the drivers'), compared
// byte for byte unless `compared` is false.
HostState host_stream(void (*serialize)(StateStream&), bool compared = true,
                      const char* name = "kernel and driver state");

// Written with all three fields named ({.args = ..., .twice = ..., .host = ...}):
// the compiler warns of a designated initializer that leaves one out.
struct RunOptions {
    std::vector<uint32_t> args;        // stack arguments of the call, pushed last first and popped after
    bool twice = true;                 // false: the run without yields only
    std::vector<HostState> host;       // host state both runs start from and must end alike
};

struct TwiceResult {
    CpuState before;                   // at entry, arguments pushed
    GuestSnapshot start;               // guest memory at entry
    uint32_t caller_sp;                // A7 before the arguments were pushed
    int64_t counts;                    // instruction counts the run without yields charged
    int64_t yields;                    // yields taken in the run with yields
    std::vector<uint32_t> yield_pcs;   // where each of them resumed
};

// Pushes the sentinel as return address and runs `entry` to it both ways from
// the current state; reports (as test failures) every register, host state
// and guest byte (the first of them listed) that differ. Leaves the state of
// the run without yields, with the event deadline and yield service as they were.
TwiceResult run_twice(uint32_t entry, const RunOptions& options = {});

// The same for a run of the test's own, which must leave the event deadline
// and the yield service as the harness sets them.
TwiceResult run_twice(const std::function<void()>& run, const RunOptions& options = {});

// One run from the current state, as the run without yields does it.
void run_once(uint32_t entry);

// One run from the current state as the player makes it: the yield service
// (the kernel's event pump) and the event deadline stay as they are.
void run_guest(uint32_t entry);
