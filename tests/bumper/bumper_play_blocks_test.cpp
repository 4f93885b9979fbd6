// The intro program's header-block lookup, play control block and lists,
// and typed memory with a hidden size.
#include <gtest/gtest.h>

#include "tests/bumper/bumper_support.h"

namespace {

// Checks how the intro program finds items in a header block, carves its play control block and
// lists, and hands out typed memory. key_block lays out a small block in guest memory and find
// runs bumper_find_item on it; the tests then bend single fields to reach the refusals. The list
// and control block tests share one cursor, a guest long holding the next free address, which each
// builder moves on.
class BumperBlocks : public BumperTest {
  protected:
    static constexpr uint32_t block = bumper_text;

    // A header block by key: n entries with keys `keys`, entry i's data at 0x400 + 4i.
    void key_block(const std::vector<int32_t>& keys, uint32_t relocations = 0) {
        // Clears all 2,324 bytes so that entries left from an earlier case cannot answer a search.
        guest_fill(block, 0, 2324);
        guest_write32(block, 0xBABEFACE);
        guest_write32(block + 4, uint32_t(keys.size()));
        guest_write32(block + 8, relocations);
        // 0 here selects numeric keys; the test by name stores 1.
        guest_write32(block + 12, 0);
        for (uint32_t i = 0; i < keys.size(); i++) {
            // Entries are 10 bytes each from offset 16: entry 2 has its key at 36 and its data
            // offset at 40.
            guest_write32(block + 16 + 10 * i, uint32_t(keys[i]));
            guest_write32(block + 16 + 10 * i + 4, 0x400 + 4 * i);
        }
    }
    uint32_t find(uint32_t name_or_key) {
        D0 = block;
        D1 = name_or_key;
        BumperCall r = call(bumper_find_item_at);
        expect_kept_but_d0(r, {1});
        return D0;
    }
};

TEST_F(BumperBlocks, TheSearchReachesEveryKeyOfThirteenButNotTheFirstOfFourteen) {
    for (uint32_t n : {0u, 1u, 2u, 5u, 13u, 14u}) {
        std::vector<int32_t> keys;
        for (uint32_t i = 0; i < n; i++) keys.push_back(int32_t(10 * (i + 1)));
        key_block(keys);
        for (uint32_t i = 0; i < n; i++) {
            // A hit returns the block's address plus the stored offset, so key 30, entry 2, gives
            // block + 0x408.
            const uint32_t expected = (n == 14 && i == 0) ? 0 : block + 0x400 + 4 * i;
            EXPECT_EQ(find(uint32_t(keys[i])), expected) << n << " keys, key " << keys[i];
        }
        EXPECT_EQ(find(5), 0u) << n << " keys";
        // A negative key, which would be a huge number if read as unsigned.
        EXPECT_EQ(find(uint32_t(-7)), 0u);
    }
}

TEST_F(BumperBlocks, BadTagsAndBlocksReachingPastTheBufferGiveZero) {
    key_block({10, 20, 30});
    guest_write32(block, 0xBABEFACF);
    EXPECT_EQ(find(20), 0u);
    key_block({10, 20, 30});
    // 300 entries need 16 + 3,000 = 3,016 bytes.
    guest_write32(block + 4, 300);   // a directory past the 2,324 bytes
    EXPECT_EQ(find(20), 0u);
    key_block({10, 20, 30}, 1);
    // The relocation table follows the three entries, at 16 + 30. A long at 2322 would end at
    // 2326, two bytes past the buffer.
    guest_write32(block + 16 + 30, 2322);   // a relocated long past the end
    EXPECT_EQ(find(20), 0u);
    EXPECT_EQ(guest_read32(block + 8), 1u) << "nothing applied";
    // 600 relocations of 4 bytes take 2,400 bytes, more than the whole block.
    key_block({10, 20, 30}, 600);   // a relocation table past the end
    EXPECT_EQ(find(20), 0u);
}

TEST_F(BumperBlocks, RelocationsApplyOnce) {
    key_block({10, 20}, 2);
    guest_write32(block + 16 + 20, 0x500);
    guest_write32(block + 16 + 24, 0x504);
    // A relocated long holds an offset from the block's start and becomes an address when the
    // block's own address is added.
    guest_write32(block + 0x500, 0x40);
    guest_write32(block + 0x504, 0x80);
    EXPECT_EQ(find(20), block + 0x404);
    EXPECT_EQ(guest_read32(block + 0x500), block + 0x40);
    EXPECT_EQ(guest_read32(block + 0x504), block + 0x80);
    // The count drops to 0 once the relocations are applied, and that is what keeps the next
    // search from adding the address twice.
    EXPECT_EQ(guest_read32(block + 8), 0u);
    EXPECT_EQ(find(10), block + 0x400);
    EXPECT_EQ(guest_read32(block + 0x500), block + 0x40) << "not relocated again";
}

TEST_F(BumperBlocks, LookupByName) {
    const std::vector<std::string> names = {"COLN", "COLS", "FRMC", "FSIZ", "PAL1"};   // ascending
    guest_fill(block, 0, 2324);
    guest_write32(block, 0xBABEFACE);
    guest_write32(block + 4, uint32_t(names.size()));
    guest_write32(block + 12, 1);
    for (uint32_t i = 0; i < names.size(); i++) {
        // In a block by name, the entry's first long is the offset of the name's text instead of a
        // key.
        guest_write32(block + 16 + 10 * i, 0x300 + 8 * i);
        put(block + 0x300 + 8 * i, names[i]);
        guest_write32(block + 16 + 10 * i + 4, 0x600 + 4 * i);
    }
    for (uint32_t i = 0; i < names.size(); i++) {
        put(bumper_text + 0x1000, names[i]);
        EXPECT_EQ(find(bumper_text + 0x1000), block + 0x600 + 4 * i) << names[i];
    }
    put(bumper_text + 0x1000, "NONE");
    EXPECT_EQ(find(bumper_text + 0x1000), 0u);
}

TEST_F(BumperBlocks, VideoMemoryCarriesItsTotalAndGoesBack) {
    for (uint32_t size : {14352u, 0u, 13u}) {
        D0 = size;
        D1 = 0x80;
        BumperCall r = call(bumper_alloc_video_memory_at);
        ASSERT_NE(D0, 0u);
        // Four bytes for the hidden total are added and the sum is rounded up to 16: 0 gives 16,
        // 13 gives 32 and 14,352 gives 14,368.
        const uint32_t total = (size + 19) & ~15u;
        EXPECT_EQ(guest_read32(D0 - 4), total) << size;
        expect_kept_but_d0(r, {1});
        // D0 still holds the address just allocated, which is the argument of the release.
        BumperCall f = call(bumper_free_memory_at);
        EXPECT_EQ(D0, 0u);
        expect_kept_but_d0(f, {1});
    }
    EXPECT_EQ(guest_read32(0), 0u);
}

TEST_F(BumperBlocks, ListsAndTheControlBlockCarveAtTheCursor) {
    const uint32_t cursor = bumper_text + 0x2000, area = bumper_text + 0x3000;
    guest_write32(cursor, area);
    D0 = 302;
    D1 = 2;
    call(bumper_make_pcl_at, {0, 128, cursor});
    EXPECT_EQ(D0, area);
    EXPECT_EQ(guest_read32(area + 10), area + 28);
    EXPECT_EQ(guest_read32(area + 14), 2u);
    EXPECT_EQ(guest_read16(area + 4), 302);
    // The cursor moves past the 28-byte list and its two sectors of 2,324 bytes, 4,648 together.
    EXPECT_EQ(guest_read32(cursor), area + 28 + 4648);

    D0 = 0;
    D1 = 0;
    call(bumper_make_pcl_at, {7, 128, cursor});
    EXPECT_EQ(guest_read32(D0 + 10), 0u) << "no buffer for 0 sectors";
    EXPECT_EQ(guest_read32(D0 + 14), 0u);
    EXPECT_EQ(guest_read32(D0 + 18), 7u);

    const uint32_t pcb_at = guest_read32(cursor);
    // Filled with a non-zero byte so that the zeroing of the channel lists can be seen.
    guest_fill(pcb_at, 0xEE, 346);
    D0 = 300;
    D1 = 1;
    call(bumper_make_pcb_at, {0x00018001, 0x8000, 128, cursor});
    EXPECT_EQ(D0, pcb_at);
    EXPECT_EQ(guest_read16(pcb_at + 2), 300);
    EXPECT_EQ(guest_read32(pcb_at + 4), 1u);
    EXPECT_EQ(guest_read32(pcb_at + 8), 0x00018001u);
    EXPECT_EQ(guest_read16(pcb_at + 12), 0x8000);
    // The lists fill the block after its 26-byte head: 128 bytes from 26, 128 from 154 and 64 from
    // 282, which ends at 346.
    EXPECT_EQ(guest_read32(pcb_at + 14), pcb_at + 26);
    EXPECT_EQ(guest_read32(pcb_at + 18), pcb_at + 282);
    EXPECT_EQ(guest_read32(pcb_at + 22), pcb_at + 154);
    for (uint32_t k = 26; k < 346; k++) ASSERT_EQ(guest_read8(pcb_at + k), 0) << k;
    EXPECT_EQ(guest_read32(cursor), pcb_at + 346);

    // A cursor holding 0: the kernel's memory.
    guest_write32(cursor, 0);
    D0 = 0;
    D1 = 1;
    call(bumper_make_pcl_at, {0, 129, cursor});
    EXPECT_NE(D0, 0u);
    // The cursor must stay 0, or a later call would take it for an address to carve from.
    EXPECT_EQ(guest_read32(cursor), 0u);
    // The buffer carries the hidden total of typed memory: one sector of 2,324 bytes gives 2,336.
    EXPECT_EQ(guest_read32(guest_read32(D0 + 10) - 4), (2324u + 19) & ~15u);
}

}  // namespace
