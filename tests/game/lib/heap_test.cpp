// The heap: arena, growth through F$SRqMem, tags, merging and release.
#include <gtest/gtest.h>

#include "game/lib/heap.h"
#include "tests/game/lib_support.h"

namespace {

class Heap : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        write32(heap_base.address(), heap_arena.address());
        write32(heap_base.address() + 4, 0);
        heap_release_cursor = area(0);
        heap_release_min = 256;
    }
    static uint32_t area(int k) { return test_a5 - 368 - 8u * uint32_t(k); }
    static uint32_t bytes_for(uint32_t units) { return (units - 1) * 8; }   // a request of that many units
};

TEST_F(Heap, ZeroBytesLeaveTheHeapIdle) {
    LibCall c = call(lib_malloc_at, {0});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 7);
    EXPECT_EQ(uint32_t(heap_freep), 0u);
    EXPECT_TRUE(changed_outside(c).empty());
    c = call(lib_free_at, {test_a5 - 632});   // before the first allocation
    EXPECT_EQ(c.counts, 6);
    EXPECT_TRUE(changed_outside(c).empty());
}

TEST_F(Heap, FirstAllocationCutsTheArenaEnd) {
    LibCall c = call(lib_malloc_at, {10});
    EXPECT_EQ(D0, test_a5 - 632);
    EXPECT_EQ(guest_read32(test_a5 - 640), heap_tag);
    EXPECT_EQ(guest_read32(test_a5 - 636), 3u);
    EXPECT_EQ(guest_read32(test_a5 - 1640), test_a5 - 1648);   // the arena links back to heap_base
    EXPECT_EQ(guest_read32(test_a5 - 1636), 125u);
    EXPECT_EQ(uint32_t(heap_freep), test_a5 - 1648);
    EXPECT_EQ(c.counts, 19 + 6 + 3 + 4);
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{test_a5 - 1652, test_a5 - 1648}, {test_a5 - 1640, test_a5 - 1632},
                                    {test_a5 - 640, test_a5 - 632}})
                    .empty());

    // Freeing merges it back into the arena; a second free changes nothing.
    uint32_t block = D0;
    c = call(lib_free_at, {block});
    EXPECT_EQ(guest_read32(test_a5 - 1636), 128u);
    EXPECT_EQ(c.counts, 19 + 17 + (32 + 11 + 6 + 4));
    c = call(lib_free_at, {block});
    EXPECT_EQ(c.counts, 13 + 17);
    EXPECT_TRUE(changed_outside(c).empty());
    c = call(lib_free_at, {0});
    EXPECT_EQ(c.counts, 8);
    c = call(lib_free_at, {0x0C0000});   // neither the arena nor a recorded area
    EXPECT_TRUE(changed_outside(c).empty());
}

TEST_F(Heap, GrowthAsksForWholeFourKilobyteSteps) {
    call(lib_malloc_at, {bytes_for(120)});   // leaves 8 units of the arena
    uint32_t before = mem_high_water();
    LibCall c = call(lib_malloc_at, {bytes_for(114)});
    ASSERT_NE(D0, 0u);
    uint32_t first = read32(area(0));
    EXPECT_EQ(read32(area(0) + 4), 512u);   // 4,096 bytes
    EXPECT_EQ(uint32_t(last_srqmem_size), 4096u);
    EXPECT_GE(first, before);
    EXPECT_EQ(D0, first + 8 * (512 - 114) + 8);
    expect_kept(c);

    // 626 units need 8,192 bytes; the new area follows the first and joins its entry.
    c = call(lib_malloc_at, {bytes_for(626)});
    ASSERT_NE(D0, 0u);
    EXPECT_EQ(uint32_t(last_srqmem_size), 8192u);
    EXPECT_EQ(read32(area(0)), first);
    EXPECT_EQ(read32(area(0) + 4), 512u + 1024u);
    EXPECT_EQ(read32(area(1)), 0u);
}

TEST_F(Heap, AFreeBlockCoveringAnAreaGivesItBack) {
    std::vector<FreeBlock> kernel_before = free_list;
    LibCall c = call(lib_malloc_at, {2000});
    uint32_t block = D0;
    uint32_t a = read32(area(0));
    ASSERT_NE(a, 0u);
    EXPECT_EQ(block, a + 8 * (512 - 251) + 8);
    c = call(lib_free_at, {block});
    EXPECT_EQ(read32(area(0)), 0u);
    EXPECT_EQ(read32(area(0) + 4), 0u);
    ASSERT_EQ(free_list.size(), kernel_before.size());
    for (size_t i = 0; i < free_list.size(); i++) {
        EXPECT_EQ(free_list[i].start, kernel_before[i].start);
        EXPECT_EQ(free_list[i].size, kernel_before[i].size);
    }
    expect_kept(c);
    // The arena is all that is left, linked to heap_base.
    EXPECT_EQ(read32(test_a5 - 1648), test_a5 - 1640);
    EXPECT_EQ(read32(test_a5 - 1640), test_a5 - 1648);
}

TEST_F(Heap, ASmallMergedBlockIsNotReleased) {
    heap_release_min = 600;
    call(lib_malloc_at, {2000});
    uint32_t block = D0;
    uint32_t a = read32(area(0));
    call(lib_free_at, {block});
    EXPECT_EQ(read32(area(0)), a);
    EXPECT_EQ(read32(area(0) + 4), 512u);
}

TEST_F(Heap, AFullAreaTableRefusesTheGrowth) {
    for (int k = 0; k < 32; k++) {
        write32(area(k), 0x0C0000 + 0x100u * uint32_t(k));
        write32(area(k) + 4, 1);
    }
    std::vector<FreeBlock> kernel_before = free_list;
    LibCall c = call(lib_malloc_at, {2000});
    EXPECT_EQ(D0, 0u);
    ASSERT_EQ(free_list.size(), kernel_before.size());
    EXPECT_EQ(free_list[0].start, kernel_before[0].start);
    EXPECT_EQ(free_list[0].size, kernel_before[0].size);
    expect_kept(c);

    // heap_record_area alone: no entry matches after all 32.
    write32(0x0D0000 + 4, 512);
    c = call(heap_record_area_at, {0x0D0000});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 522);
}

TEST_F(Heap, AdjacentAreasInTwoEntriesAreBothReturned) {
    // Two areas obtained separately and recorded in entries 0 and 1, then
    // one free block covering both.
    uint32_t granted = 0;
    uint32_t a = mem_alloc(8192, &granted);
    ASSERT_EQ(granted, 8192u);
    write32(area(0), a);
    write32(area(0) + 4, 512);
    write32(area(1), a + 4096);
    write32(area(1) + 4, 512);
    write32(a, heap_tag);
    write32(a + 4, 1024);
    call(lib_malloc_at, {10});   // the heap is in use
    std::vector<FreeBlock> kernel_before = free_list;
    LibCall c = call(lib_free_at, {a + 8});
    EXPECT_EQ(read32(area(0)), 0u);
    EXPECT_EQ(read32(area(1)), 0u);
    EXPECT_EQ(mem_alloc(8192, nullptr), a);   // the kernel has the 8 KB back in one piece
    expect_kept(c);
}

}  // namespace
