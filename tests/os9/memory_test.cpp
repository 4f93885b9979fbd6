#include <gtest/gtest.h>

#include "runtime/os9/kernel.h"
#include "tests/os9/kernel_support.h"
#include "tests/support/fatal_capture.h"

class FreeList : public ::testing::Test {
  protected:
    void SetUp() override {
        guest_memory_init();
        free_list = {{0x140000, 0xDC0000}};
        ram_high_water = 0x140000;
    }
};

TEST_F(FreeList, FirstFitInSixteenByteUnitsZeroed) {
    guest_fill(0x140000, 0xAA, 64);
    uint32_t granted = 0;
    EXPECT_EQ(mem_alloc(17, &granted), 0x140000u);
    EXPECT_EQ(granted, 32u);
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(guest_read8(0x140000 + i), 0) << i;
    EXPECT_EQ(guest_read8(0x140020), 0xAA);   // beyond the block: untouched
    EXPECT_EQ(mem_alloc(0, &granted), 0x140020u);
    EXPECT_EQ(granted, 16u);
    EXPECT_EQ(mem_high_water(), 0x140030u);
    EXPECT_EQ(mem_alloc(0xDC0000, nullptr), 0u);   // too large now
}

TEST_F(FreeList, FreedBlocksMergeWithTheirNeighbours) {
    uint32_t a = mem_alloc(0x100, nullptr);
    uint32_t b = mem_alloc(0x100, nullptr);
    uint32_t c = mem_alloc(0x100, nullptr);
    mem_free(a, 0x100);
    mem_free(c, 0x100);   // merges with the rest of the memory
    ASSERT_EQ(free_list.size(), 2u);
    EXPECT_EQ(free_list[0].start, a);
    EXPECT_EQ(free_list[1].start, c);
    EXPECT_EQ(mem_alloc(0x80, nullptr), a);   // first fit: the hole at the start
    mem_free(a, 0x80);
    mem_free(b, 0x100);
    ASSERT_EQ(free_list.size(), 1u);
    EXPECT_EQ(free_list[0].start, 0x140000u);
    EXPECT_EQ(free_list[0].size, 0xDC0000u);
    EXPECT_EQ(mem_high_water(), 0x140300u);   // never goes down
    mem_free(0, 0x100);
    mem_free(0x200000, 0);
    EXPECT_EQ(free_list.size(), 1u);
}

TEST(SignalQueue, QueuesForActiveProcessesOnly) {
    for (ProcessRecord& p : process_table) p = ProcessRecord{};
    process_table[0].active = 1;
    process_table[0].pid = 1;
    current_process = &process_table[0];
    EXPECT_EQ(current_pid(), 1);
    queue_signal(1, 500);
    queue_signal(7, 501);   // no such process: dropped
    for (int i = 0; i < 70; i++) queue_signal(1, 1000 + uint32_t(i));
    EXPECT_EQ(process_table[0].signal_count, 64);
    EXPECT_EQ(process_table[0].signal_queue[0], 500u);
    EXPECT_EQ(process_table[0].signal_queue[63], 1062u);
    current_process = nullptr;
    EXPECT_EQ(current_pid(), 1);
}

TEST_F(FreeList, SizesNearFourGigabytesDoNotWrapToSmallBlocks) {
    uint32_t granted = 0;
    EXPECT_EQ(mem_alloc(0xFFFFFFF5, &granted), 0u);
    EXPECT_EQ(granted, 0u);
    mem_free(0x200000, 0xFFFFFFF5);   // would be 4 GiB: ignored
    ASSERT_EQ(free_list.size(), 1u);
    EXPECT_EQ(free_list[0].size, 0xDC0000u);
}

class MemoryCalls : public KernelTest {};

TEST_F(MemoryCalls, RequestGrantsSixteenByteUnitsZeroed) {
    guest_fill(0x140000, 0xEE, 0x100);
    struct Case {
        uint32_t d0;
        uint32_t address, granted;
    };
    const Case cases[] = {
        {17, 0x140000, 32},
        {0, 0x140020, 16},
        {0xFFFFFFFF, 0x140030, 0x40000},   // -1 asks for 256 KiB
    };
    for (const Case& c : cases) {
        D0 = c.d0;
        cpu.flag_c = 1;
        EXPECT_EQ(call(F_SRqMem), return_pc);
        EXPECT_EQ(cpu.flag_c, 0);
        EXPECT_EQ(A2, c.address) << c.d0;
        EXPECT_EQ(D0, c.granted) << c.d0;
    }
    for (uint32_t i = 0; i < 0x30; i++) EXPECT_EQ(guest_read8(0x140000 + i), 0) << i;
    EXPECT_EQ(mem_high_water(), 0x140030u + 0x40000);
}

TEST_F(MemoryCalls, RequestWithoutRoomFailsAndTypedRequestsShareThePool) {
    D0 = 0xDC0001;
    D1 = 0x12340000;
    A2 = 0x5555;
    call(F_SRqMem);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(D1, 0x12340000u | 207);
    EXPECT_EQ(A2, 0x5555u);

    log_level = 2;
    LogCapture log;
    D0 = 0x100;
    D1 = 0x81;
    call(F_SRqCMem);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(A2, 0x140000u);
    EXPECT_EQ(D0, 0x100u);
    D0 = 0x10;
    call(F_SRqMem);
    EXPECT_EQ(A2, 0x140100u);
    EXPECT_NE(log.text().find("F$SRqCMem 100 type 81 -> 140000"), std::string::npos) << log.text();
    EXPECT_NE(log.text().find("F$SRqMem 10 -> 140100"), std::string::npos) << log.text();
}

TEST_F(MemoryCalls, ReturnedMemoryMergesBack) {
    D0 = 0x100;
    call(F_SRqMem);
    uint32_t first = A2;
    D0 = 0x100;
    call(F_SRqMem);
    uint32_t second = A2;
    for (uint32_t a : {first, second}) {
        A2 = a;
        D0 = 0xF1;   // rounded up to 0x100
        cpu.flag_c = 1;
        call(F_SRtMem);
        EXPECT_EQ(cpu.flag_c, 0);
    }
    ASSERT_EQ(free_list.size(), 1u);
    EXPECT_EQ(free_list[0].start, 0x140000u);
    EXPECT_EQ(free_list[0].size, 0xDC0000u);
    A2 = 0;   // ignored
    D0 = 0x100;
    call(F_SRtMem);
    EXPECT_EQ(free_list.size(), 1u);
}
