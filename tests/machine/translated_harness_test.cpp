// The test harness itself: its snapshots see every byte written since, and
// its twice-run reports every difference between the two runs, on pages
// either run alone wrote, in registers and in host state.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/translated_harness.h"

namespace {

constexpr uint32_t quirk_at = 0x0E1900;    // a double that does something else on its second run
constexpr uint32_t record_at = 0x0E1904;   // a double that records its arguments on the host

int runs;                          // runs of the quirky double
uint32_t quirk_first, quirk_second;   // where it writes on its first and on its second run
uint32_t quirk_d2;                 // what it adds to D2 on its second run
std::vector<uint32_t> records;     // what the recording double saw

uint32_t return_from_double() {
    uint32_t to = guest_read32(cpu.a[7]);
    cpu.a[7] += 4;
    return to;
}

uint32_t quirk(uint32_t) {
    runs++;
    guest_write8(runs == 1 ? quirk_first : quirk_second, 0x5A);
    if (runs == 2) cpu.d[2] += quirk_d2;
    cpu.instruction_count += 3;
    return return_from_double();
}

uint32_t record(uint32_t) {
    uint32_t sum = 0;
    for (uint32_t k = 1; k <= 3; k++) sum += guest_read32(cpu.a[7] + 4 * k);
    records.push_back(sum);
    cpu.d[0] = sum;
    guest_write32(0x6000, sum);
    return return_from_double();
}

class Harness : public ::testing::Test {
  protected:
    void SetUp() override {
        harness_reset();
        install_doubles({{quirk_at, quirk}, {record_at, record}});
        cpu.a[7] = 0x8000;
        runs = 0;
        quirk_first = quirk_second = 0x4000;
        quirk_d2 = 0;
        records.clear();
    }
};

TEST_F(Harness, SnapshotsSeeEveryWriteSinceAndRestoreIt) {
    guest_fill(0x10000, 0x11, 0x3000);
    guest_write8(0xFFFFFF, 0x22);
    GuestSnapshot first = take_snapshot();
    guest_write32(0x10FFE, 0xA1A2A3A4);   // across a page boundary
    guest_copy_in(0xFFFFFE, "\x31\x32\x33\x34", 4);   // wraps round to 0
    cpu.d[3] = 7;
    GuestSnapshot second = take_snapshot();
    guest_fill(0x11000, 0x44, 2);
    guest_write16(0x200000, 0xBEEF);

    EXPECT_EQ(first.byte(0x10FFF), 0x11);
    EXPECT_EQ(first.byte(0x11000), 0x11);
    EXPECT_EQ(first.byte(0xFFFFFF), 0x22);
    EXPECT_EQ(first.byte(0x000001), 0x00);
    EXPECT_EQ(second.byte(0x10FFF), 0xA2);
    EXPECT_EQ(second.byte(0x11000), 0xA3);
    EXPECT_EQ(second.byte(0x11001), 0xA4);
    EXPECT_EQ(second.bytes(0xFFFFFE, 2), (std::vector<uint8_t>{0x31, 0x32}));
    EXPECT_EQ(second.byte(0x200000), 0x00);

    const std::vector<uint32_t> since_second = {0x11000, 0x11001, 0x200000, 0x200001};
    EXPECT_EQ(changed_since(second), since_second);
    EXPECT_EQ(changed_since(second, {{0x11000, 0x11001}, {0x200001, 0x200002}}),
              (std::vector<uint32_t>{0x11001, 0x200000}));
    EXPECT_EQ(changed_since(first).size(), 10u);

    restore_snapshot(first);
    EXPECT_EQ(cpu.d[3], 0u);
    EXPECT_TRUE(changed_since(first).empty());
    EXPECT_EQ(guest_read32(0x10FFE), 0x11111111u);
    EXPECT_EQ(guest_read16(0x200000), 0u);
    EXPECT_EQ(guest_read16(0xFFFFFE), 0x0022u);
    // The later snapshot still holds its own moment.
    EXPECT_EQ(changed_since(second).size(), 8u);
    restore_snapshot(second);
    EXPECT_EQ(cpu.d[3], 7u);
    EXPECT_EQ(guest_read32(0x10FFE), 0xA1A2A3A4u);
    EXPECT_EQ(guest_read16(0x200000), 0u);
}

TEST_F(Harness, SpareBytesStoredDirectlyAreSeen) {
    GuestSnapshot before = take_snapshot();
    guest_ram[guest_memory_size + 3] = 0x77;
    EXPECT_EQ(changed_since(before), (std::vector<uint32_t>{uint32_t(guest_memory_size + 3)}));
    restore_snapshot(before);
    EXPECT_EQ(guest_ram[guest_memory_size + 3], 0);
}

TEST_F(Harness, AResetSeenByALiveSnapshot) {
    guest_write32(0x30000, 0x12345678);
    GuestSnapshot before = take_snapshot();
    harness_reset();
    EXPECT_EQ(changed_since(before), (std::vector<uint32_t>{0x30000, 0x30001, 0x30002, 0x30003}));
    EXPECT_EQ(before.byte(0x30003), 0x78);
}

TEST_F(Harness, ChangesOutsideTheAllowedRangesAreCountedAndListed) {
    GuestSnapshot before = take_snapshot();
    guest_fill(0x20000, 0xFF, 20);
    guest_write8(0x50000, 1);
    expect_changes_only(before, {{0x20000, 0x20014}, {0x50000, 0x50001}}, "fill");   // passes
    static GuestSnapshot at_start;
    at_start = before;
    EXPECT_NONFATAL_FAILURE(expect_changes_only(at_start, {{0x20000, 0x20004}}, "fill"),
                            "fill: 17 guest bytes differ; the first:\n  byte 20004: 0 before, ff after");
    EXPECT_NONFATAL_FAILURE(expect_changes_only(at_start, {{0x20000, 0x20010}}, "fill"),
                            "fill: 5 guest bytes differ; the first:\n  byte 20010: 0 before, ff after\n  byte 20011");
    EXPECT_NONFATAL_FAILURE(expect_changes_only(at_start, {{0x20000, 0x20010}}, "fill"),
                            "byte 50000: 0 before, 1 after");
}

// The runs write the same byte: nothing to report, and the state left is the run's.
TEST_F(Harness, TwoAlikeRunsPassAndLeaveTheRunsState) {
    cpu.d[5] = 9;
    TwiceResult r = run_twice(quirk_at);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(guest_read8(0x4000), 0x5A);
    EXPECT_EQ(r.counts, 3);
    EXPECT_EQ(r.yields, 0);
    EXPECT_EQ(r.before.d[5], 9u);
    EXPECT_EQ(r.start.byte(0x4000), 0);
    EXPECT_EQ(cpu.a[7], 0x8000u);
    EXPECT_EQ(cpu.pc, harness_sentinel());
}

// A page that only one of the runs writes is compared, and the state left is
// that of the run without yields.
TEST_F(Harness, APageOnlyTheRunWithoutYieldsWritesIsReported) {
    quirk_first = 0x4000;
    quirk_second = 0x7123;
    EXPECT_NONFATAL_FAILURE(run_twice(quirk_at), "2 guest bytes differ");
    EXPECT_EQ(guest_read8(0x4000), 0x5A);
    EXPECT_EQ(guest_read8(0x7123), 0x00);
}

TEST_F(Harness, APageOnlyTheRunWithYieldsWritesIsReported) {
    quirk_first = 0x4000;
    quirk_second = 0x901234;
    EXPECT_NONFATAL_FAILURE(run_twice(quirk_at), "byte 901234: 0 without yields, 5a with yields");
    EXPECT_EQ(guest_read8(0x4000), 0x5A);
    EXPECT_EQ(guest_read8(0x901234), 0x00);
}

TEST_F(Harness, ARegisterTheRunsLeaveDifferentIsReported) {
    quirk_d2 = 1;
    EXPECT_NONFATAL_FAILURE(run_twice(quirk_at), "D2 with yields");
    EXPECT_EQ(cpu.d[2], 0u);
}

TEST_F(Harness, ArgumentsArePushedAndPoppedAndHostStateIsPutBackBetweenTheRuns) {
    TwiceResult r = run_twice(record_at, {.args = {1, 20, 300}, .twice = true, .host = {host_value(records)}});
    EXPECT_EQ(records, (std::vector<uint32_t>{321}));   // the first run's record, once
    EXPECT_EQ(cpu.d[0], 321u);
    EXPECT_EQ(cpu.a[7], 0x8000u);
    EXPECT_EQ(r.caller_sp, 0x8000u);
    EXPECT_EQ(r.before.a[7], 0x8000u - 12);
    EXPECT_EQ(r.start.byte(0x8000 - 12 + 3), 1);   // the arguments are part of the start
    EXPECT_EQ(changed_since(r.start, {{0x8000 - 16, 0x8000}}), (std::vector<uint32_t>{0x6002, 0x6003}));

    run_twice(record_at, {.args = {2, 2, 2}, .twice = false, .host = {}});
    EXPECT_EQ(records, (std::vector<uint32_t>{321, 6}));
}

TEST_F(Harness, HostStateTheRunsLeaveDifferentIsReported) {
    static int host_counter;
    host_counter = 0;
    EXPECT_NONFATAL_FAILURE(run_twice(
                                [] {
                                    run_guest(quirk_at);
                                    host_counter += runs;
                                },
                                {.args = {}, .twice = true, .host = {host_value(host_counter, "the counter")}}),
                            "the counter differs with yields");
    EXPECT_EQ(host_counter, 1);   // as the first run left it
}

}  // namespace
