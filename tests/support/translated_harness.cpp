#include "tests/support/translated_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/os9/events.h"

static int32_t harness_stop;
static uint32_t sentinel_address;
static std::vector<uint32_t> yield_pcs;

static uint32_t sentinel(uint32_t entry) {
    harness_stop = 1;
    return entry;
}

static RoutineInfo sentinel_info = {"harness_sentinel", 0, sentinel, nullptr, 0, 0};

void harness_reset() {
    std::vector<const RoutineInfo*> routines;
    uint32_t highest = translated_range_start;
    build_dispatch_array();
    for (size_t i = 0; i < entry_table_size(); i++) highest = std::max(highest, uint32_t(entry_table()[i].address));
    for (size_t i = 0; i < registered_routine_count(); i++) routines.push_back(registered_routine(i));
    sentinel_address = highest + 2;
    sentinel_info.start = sentinel_address;
    routines.push_back(&sentinel_info);
    build_dispatch_array_from(routines.data(), routines.size());
    guest_memory_init();
    cpu = CpuState{};
    // A fatal report raised as an exception leaves the run loops as they were.
    run_depth = 0;
    interp_depth = 0;
    yield_service = service_events;
    expected_a5 = 0;
    interp_only = 0;
}

uint32_t harness_sentinel() { return sentinel_address; }

GuestSnapshot take_snapshot() {
    GuestSnapshot s;
    s.cpu = cpu;
    s.memory.assign(guest_ram, guest_ram + guest_ram_size);
    return s;
}

void restore_snapshot(const GuestSnapshot& s) {
    cpu = s.cpu;
    std::memcpy(guest_ram, s.memory.data(), guest_ram_size);
}

static void no_service() {}
static void note_yield() { yield_pcs.push_back(cpu.pc); }

static void run_with(uint32_t entry, int64_t deadline, void (*service)()) {
    void (*saved)() = yield_service;
    yield_service = service;
    cpu.event_deadline = deadline;
    cpu.a[7] -= 4;
    guest_write32(cpu.a[7], sentinel_address);
    cpu.pc = entry;
    harness_stop = 0;
    run_until(&harness_stop);
    yield_service = saved;
}

void run_once(uint32_t entry) { run_with(entry, std::numeric_limits<int64_t>::max(), no_service); }

void run_guest(uint32_t entry) {
    cpu.a[7] -= 4;
    guest_write32(cpu.a[7], sentinel_address);
    cpu.pc = entry;
    harness_stop = 0;
    run_until(&harness_stop);
}

static void expect_same(const GuestSnapshot& first, const GuestSnapshot& second) {
    for (int i = 0; i < 8; i++) EXPECT_EQ(first.cpu.d[i], second.cpu.d[i]) << "D" << i;
    for (int i = 0; i < 8; i++) EXPECT_EQ(first.cpu.a[i], second.cpu.a[i]) << "A" << i;
    EXPECT_EQ(first.cpu.pc, second.cpu.pc) << "pc";
    EXPECT_EQ(first.cpu.flag_x, second.cpu.flag_x) << "X";
    EXPECT_EQ(first.cpu.flag_n, second.cpu.flag_n) << "N";
    EXPECT_EQ(first.cpu.flag_z, second.cpu.flag_z) << "Z";
    EXPECT_EQ(first.cpu.flag_v, second.cpu.flag_v) << "V";
    EXPECT_EQ(first.cpu.flag_c, second.cpu.flag_c) << "C";
    EXPECT_EQ(first.cpu.sr_system, second.cpu.sr_system) << "sr_system";
    EXPECT_EQ(first.cpu.instruction_count, second.cpu.instruction_count) << "instruction_count";
    EXPECT_EQ(first.cpu.yield_requested, second.cpu.yield_requested) << "yield_requested";
    int reported = 0;
    for (size_t i = 0; i < first.memory.size() && reported < 8; i++) {
        if (first.memory[i] != second.memory[i]) {
            ADD_FAILURE() << "guest byte " << std::hex << i << ": " << int(first.memory[i]) << " without yields, "
                          << int(second.memory[i]) << " with yields";
            reported++;
        }
    }
}

TwiceResult run_twice(uint32_t entry) {
    GuestSnapshot start = take_snapshot();
    run_once(entry);
    GuestSnapshot without_yields = take_snapshot();

    restore_snapshot(start);
    yield_pcs.clear();
    run_with(entry, std::numeric_limits<int64_t>::min(), note_yield);
    GuestSnapshot with_yields = take_snapshot();

    expect_same(without_yields, with_yields);
    TwiceResult result{int64_t(yield_pcs.size()), yield_pcs};
    restore_snapshot(without_yields);
    return result;
}
