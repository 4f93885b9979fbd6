#include <gtest/gtest.h>

#include "runtime/os9/kernel.h"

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
