// The kernel's state record: its layout byte for byte, the round trip, and
// records that are damaged.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "runtime/machine/state_stream.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/nvr_files.h"
#include "tests/os9/kernel_support.h"

// Where the parts of the record lie, for a free list of n blocks.
struct RecordLayout {
    size_t free_count = 0, high_water, processes, current, alarms, next_alarm, video, cd, paths, modules,
           module_count, fork, next_pid, size;
    explicit RecordLayout(size_t n) {
        high_water = 4 + 8 * n;
        processes = high_water + 4;
        current = processes + 4 * 1436;
        alarms = current + 4;
        next_alarm = alarms + 16 * 32;
        video = next_alarm + 4;
        cd = video + 8;
        paths = cd + 8;
        modules = paths + 32 * 144;
        module_count = modules + 16 * 44;
        fork = module_count + 4;
        next_pid = fork + 128;
        size = next_pid + 4;
    }
};

static uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
static uint64_t le64(const std::vector<uint8_t>& b, size_t at) {
    return uint64_t(le32(b, at)) | uint64_t(le32(b, at + 4)) << 32;
}
static void put_le32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

static std::vector<uint8_t> kernel_bytes() {
    StateStream s = state_writer();
    os9_serialize(s);
    return s.buffer;
}

class KernelState : public KernelTest {
  protected:
    // A kernel with something in every part of its record.
    void populate() {
        mem_alloc(0x100, nullptr);
        uint32_t hole = mem_alloc(0x40, nullptr);
        mem_alloc(0x100, nullptr);
        mem_free(hole, 0x40);   // two free blocks
        ProcessRecord& p = process_table[0];
        queue_signal(1, 500);
        queue_signal(1, 0x12345678);
        p.intercept_pc = 0x0E8100;
        p.intercept_a6 = 0x141000;
        p.signal_mask = 2;
        p.context_depth = 2;
        for (int c = 0; c < 2; c++) {
            for (int i = 0; i < 8; i++) {
                p.contexts[c].d[i] = 0xD0000000u + uint32_t(c * 16 + i);
                p.contexts[c].a[i] = 0xA0000000u + uint32_t(c * 16 + i);
            }
            p.contexts[c].pc = 0x0E2000 + uint32_t(c);
            p.contexts[c].ccr = uint8_t(0x11 + c);
            p.contexts[c].sr_system = 0x20;
        }
        process_table[1].active = 1;
        process_table[1].pid = 2;
        alarm_table[3] = Alarm{1, 2, 7, 505, 0x123456789AB, 250000};
        next_alarm_id = 8;
        next_video_time = 0x1111111122;
        next_cd_time = 0x3333333344;
        path_table[3].type = path_cd_file;
        path_table[3].cd_slot = 4;
        std::snprintf(path_table[3].name, sizeof path_table[3].name, "/cd/data.rtf");
        path_table[4].type = path_nvr;
        std::snprintf(path_table[4].name, sizeof path_table[4].name, "/nvr");
        module_count = 2;
        module_directory[0] = {"cdi_vorn", 0x100000, 0x3A000, 1};
        module_directory[1] = {"cdi_bumper", 0x0E0000, 0x12000, 3};
        fork_block.state = 1;
        fork_block.child_pid = 2;
        fork_block.module = 0x0E0000;
        fork_block.child_cpu.d[0] = 2;
        fork_block.child_cpu.a[7] = 0x150000;
        fork_block.child_cpu.pc = 0x0E0054;
        fork_block.child_cpu.flag_z = 1;
        fork_block.child_cpu.instruction_count = 77;
        fork_block.exit_status = 0xBEEF;
        next_pid = 3;
        current_process = &process_table[1];
    }
};

TEST_F(KernelState, RecordLayoutByteForByte) {
    populate();
    std::vector<uint8_t> b = kernel_bytes();
    ASSERT_EQ(free_list.size(), 2u);
    RecordLayout at(2);
    ASSERT_EQ(b.size(), at.size);
    EXPECT_EQ(le32(b, 0), 2u);
    EXPECT_EQ(le32(b, 4), free_list[0].start);
    EXPECT_EQ(le32(b, 8), free_list[0].size);
    EXPECT_EQ(le32(b, 12), free_list[1].start);
    EXPECT_EQ(le32(b, at.high_water), ram_high_water);

    size_t p = at.processes;
    EXPECT_EQ(le32(b, p + 0), 1u);
    EXPECT_EQ(le32(b, p + 4), 1u);
    EXPECT_EQ(le32(b, p + 8), 500u);
    EXPECT_EQ(le32(b, p + 12), 0x12345678u);
    EXPECT_EQ(le32(b, p + 264), 2u);
    EXPECT_EQ(le32(b, p + 268), 0x0E8100u);
    EXPECT_EQ(le32(b, p + 272), 0x141000u);
    EXPECT_EQ(le32(b, p + 276), 2u);
    size_t c1 = p + 280 + 72;
    EXPECT_EQ(le32(b, c1), 0xD0000010u);
    EXPECT_EQ(le32(b, c1 + 32 + 28), 0xA0000017u);
    EXPECT_EQ(le32(b, c1 + 64), 0x0E2001u);
    EXPECT_EQ(b[c1 + 68], 0x12);
    EXPECT_EQ(b[c1 + 69], 0x20);
    EXPECT_EQ(b[c1 + 70], 0);
    EXPECT_EQ(le32(b, p + 1432), 2u);
    EXPECT_EQ(le32(b, p + 1436 + 4), 2u);   // the second record's pid
    EXPECT_EQ(le32(b, at.current), 1u);

    size_t a = at.alarms + 3 * 32;
    EXPECT_EQ(le32(b, a), 1u);
    EXPECT_EQ(le32(b, a + 4), 2u);
    EXPECT_EQ(le32(b, a + 8), 7u);
    EXPECT_EQ(le32(b, a + 12), 505u);
    EXPECT_EQ(le64(b, a + 16), 0x123456789ABu);
    EXPECT_EQ(le64(b, a + 24), 250000u);
    EXPECT_EQ(le32(b, at.next_alarm), 8u);
    EXPECT_EQ(le64(b, at.video), 0x1111111122u);
    EXPECT_EQ(le64(b, at.cd), 0x3333333344u);

    size_t t = at.paths + 3 * 144;
    EXPECT_EQ(le32(b, at.paths), 1u);   // path 0: console
    EXPECT_EQ(le32(b, t), 2u);
    EXPECT_EQ(le32(b, t + 4), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[t + 16])), "/cd/data.rtf");
    EXPECT_EQ(le32(b, t + 144), 3u);

    size_t m = at.modules + 44;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[m])), "cdi_bumper");
    EXPECT_EQ(le32(b, m + 32), 0x0E0000u);
    EXPECT_EQ(le32(b, m + 36), 0x12000u);
    EXPECT_EQ(le32(b, m + 40), 3u);
    EXPECT_EQ(le32(b, at.module_count), 2u);

    EXPECT_EQ(le32(b, at.fork), 1u);
    EXPECT_EQ(le32(b, at.fork + 4), 2u);
    EXPECT_EQ(le32(b, at.fork + 8), 0x0E0000u);
    EXPECT_EQ(le32(b, at.fork + 12), 0u);
    CpuState running = cpu;
    cpu = fork_block.child_cpu;
    uint8_t record[cpu_record_size];
    cpu_to_record(record);
    cpu = running;
    EXPECT_EQ(std::memcmp(&b[at.fork + 16], record, cpu_record_size), 0);
    EXPECT_EQ(le32(b, at.fork + 120), 0u);
    EXPECT_EQ(le32(b, at.fork + 124), 0xBEEFu);
    EXPECT_EQ(le32(b, at.next_pid), 3u);
}

TEST_F(KernelState, RoundTripRestoresEveryPart) {
    populate();
    std::vector<uint8_t> saved = kernel_bytes();
    os9_init();
    next_video_time = next_cd_time = 0;
    ASSERT_NE(kernel_bytes(), saved);
    StateStream reader = state_reader(saved.data(), saved.size());
    os9_serialize(reader);
    EXPECT_FALSE(reader.failed);
    EXPECT_EQ(reader.read_position, saved.size());
    EXPECT_EQ(kernel_bytes(), saved);
    EXPECT_EQ(current_process, &process_table[1]);
    EXPECT_EQ(fork_block.child_cpu.pc, 0x0E0054u);
    EXPECT_EQ(fork_block.child_cpu.instruction_count, 77);
    EXPECT_EQ(free_list.size(), 2u);
    EXPECT_EQ(next_cd_time, 0x3333333344);
    EXPECT_STREQ(module_directory[1].name, "cdi_bumper");
}

TEST_F(KernelState, NoHostFileIsPartOfTheRecord) {
    put_string(0x5000, "/nvr/save1");
    A0 = 0x5000;
    D0 = 3;
    call(0x83);
    ASSERT_EQ(cpu.flag_c, 0);
    int32_t p = int32_t(D0);
    ASSERT_NE(path_table[p].nvr_file, 0);
    std::vector<uint8_t> b = kernel_bytes();
    RecordLayout at(free_list.size());
    for (size_t i = 8; i < 16; i++) EXPECT_EQ(b[at.paths + 144 * size_t(p) + i], 0) << i;

    // A restore of the same path keeps its file (run-ahead's snapshot around hidden fields).
    StateStream reader = state_reader(b.data(), b.size());
    os9_serialize(reader);
    EXPECT_NE(path_table[p].nvr_file, 0);
    // A restore in which that path is something else drops the file unwritten.
    std::vector<uint8_t> other = b;
    put_le32(other, at.paths + 144 * size_t(p), path_nil);
    StateStream second = state_reader(other.data(), other.size());
    os9_serialize(second);
    EXPECT_FALSE(second.failed);
    EXPECT_EQ(path_table[p].type, path_nil);
    EXPECT_EQ(path_table[p].nvr_file, 0);
    EXPECT_EQ(save_blocker(), nullptr);
    EXPECT_EQ(read_host_file("save1"), "<missing>");
}

TEST_F(KernelState, DamagedRecordsAreRefusedWhole) {
    populate();
    std::vector<uint8_t> good = kernel_bytes();
    RecordLayout at(2);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"more free blocks than bytes", [](std::vector<uint8_t>& b) { put_le32(b, 0, 0x10000000); }},
        {"free blocks out of order", [](std::vector<uint8_t>& b) { put_le32(b, 12, 4); }},
        {"an empty free block", [](std::vector<uint8_t>& b) { put_le32(b, 8, 0); }},
        {"65 queued signals", [&](std::vector<uint8_t>& b) { put_le32(b, at.processes + 264, 65); }},
        {"17 contexts", [&](std::vector<uint8_t>& b) { put_le32(b, at.processes + 1432, 17); }},
        {"a negative mask", [&](std::vector<uint8_t>& b) { put_le32(b, at.processes + 276, 0xFFFFFFFF); }},
        {"current process 4", [&](std::vector<uint8_t>& b) { put_le32(b, at.current, 4); }},
        {"alarm signal 65536", [&](std::vector<uint8_t>& b) { put_le32(b, at.alarms + 3 * 32 + 12, 0x10000); }},
        {"path type 9", [&](std::vector<uint8_t>& b) { put_le32(b, at.paths + 144 * 5, 9); }},
        {"path 1 not the console", [&](std::vector<uint8_t>& b) { put_le32(b, at.paths + 144, path_nil); }},
        {"disc file slot 16", [&](std::vector<uint8_t>& b) { put_le32(b, at.paths + 144 * 3 + 4, 16); }},
        {"unterminated path name",
         [&](std::vector<uint8_t>& b) { std::memset(&b[at.paths + 144 * 3 + 16], 'x', 128); }},
        {"unterminated module name", [&](std::vector<uint8_t>& b) { std::memset(&b[at.modules], 'x', 32); }},
        {"17 modules", [&](std::vector<uint8_t>& b) { put_le32(b, at.module_count, 17); }},
        {"fork state 3", [&](std::vector<uint8_t>& b) { put_le32(b, at.fork, 3); }},
        {"cut short", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        os9_init();
        ProcessRecord* before_current = current_process;
        std::vector<uint8_t> before = kernel_bytes();
        StateStream reader = state_reader(bad.data(), bad.size());
        os9_serialize(reader);
        EXPECT_TRUE(reader.failed) << c.what;
        EXPECT_EQ(kernel_bytes(), before) << c.what;
        EXPECT_EQ(current_process, before_current) << c.what;
    }
}
