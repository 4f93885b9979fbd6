// Memory fill and move.
#include <gtest/gtest.h>

#include <vector>

#include "game/lib/memory.h"
#include "tests/game/lib_support.h"

namespace {

class Memory : public LibTest {};

TEST_F(Memory, FillStoresTheLowByte) {
    uint32_t dst = text_area;
    guest_fill(dst, 0xEE, 8);
    // Only the low byte of the fill value counts: 0x1234 stores 0x34. The 0xEE laid down
    // beforehand shows where the fill stops, as the sixth byte must still hold it.
    LibCall c = call(lib_memset_at, {dst, 0x1234, 5});
    EXPECT_EQ(D0, 0u);
    for (uint32_t i = 0; i < 5; i++) EXPECT_EQ(guest_read8(dst + i), 0x34) << i;
    EXPECT_EQ(guest_read8(dst + 5), 0xEE);
    EXPECT_EQ(c.counts, 13 + 5 * 5);
    EXPECT_TRUE(changed_outside(c, {{dst, dst + 5}}).empty());
    expect_kept(c);
    EXPECT_EQ(c.yields, 5);   // one per byte

    // A count of zero costs the fixed 13 counts and stores nothing, so the first byte keeps 0x34
    // from the call above instead of taking 0x77.
    c = call(lib_memset_at, {dst, 0x77, 0});
    EXPECT_EQ(guest_read8(dst), 0x34);
    EXPECT_EQ(c.counts, 13);
    EXPECT_EQ(c.yields, 0);
    EXPECT_TRUE(changed_outside(c).empty());
}

// Every case against a copy through a host buffer; the counts from the
// argument parities.
TEST_F(Memory, MoveEqualsCopyThroughABuffer) {
    struct Case {
        int32_t dst_offset;   // from the source
        uint32_t src;
        uint32_t count;
    };
    const Case cases[] = {
        {2, 0x0B0000, 16},  {-2, 0x0B0000, 16}, {1, 0x0B0000, 16},  {-1, 0x0B0000, 16},
        {0x100, 0x0B0000, 17}, {0x100, 0x0B0001, 17}, {0x100, 0x0B0001, 16}, {0x101, 0x0B0000, 9},
        {-0x100, 0x0B0100, 19}, {-0x101, 0x0B0101, 22}, {6, 0x0B0001, 30}, {-6, 0x0B0011, 31},
        {4, 0x0B0000, 1},   {0x200, 0x0B0002, 2}, {0x200, 0x0B0000, 6}, {-3, 0x0B0010, 13},
    };
    for (const Case& k : cases) {
        // The offset is added as a signed number, so a negative one puts the destination below the
        // source. Sources and destinations must stay inside the 0x400 bytes from 0x0AFF00, because
        // expected is indexed by address minus that base.
        uint32_t src = k.src, dst = uint32_t(int32_t(k.src) + k.dst_offset);
        for (uint32_t i = 0; i < 0x400; i++) guest_write8(0x0AFF00 + i, uint8_t(i * 7 + 3));
        std::vector<uint8_t> expected(0x400);
        for (uint32_t i = 0; i < 0x400; i++) expected[i] = guest_read8(0x0AFF00 + i);
        // The source is read out in full before anything is stored, so the expected bytes are
        // right for overlapping ranges too.
        std::vector<uint8_t> buffer(k.count);
        for (uint32_t i = 0; i < k.count; i++) buffer[i] = guest_read8(src + i);
        for (uint32_t i = 0; i < k.count; i++) expected[dst + i - 0x0AFF00] = buffer[i];

        LibCall c = call(lib_memmove_at, {dst, src, k.count});
        for (uint32_t i = 0; i < 0x400; i++)
            ASSERT_EQ(guest_read8(0x0AFF00 + i), expected[i]) << std::hex << "dst " << dst << " src " << src << " at " << i;
        // D0 is compared as well: the move returns no value and gives back D0 to D7 and A0 to A6
        // as they were.
        for (int r = 0; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
        EXPECT_TRUE(changed_outside(c, {{dst, dst + k.count}}).empty());

        int64_t n = k.count, expected_counts;
        // Cost of a move from an even source to an even destination: 2 per long, then 2 for a
        // left-over word and 2 for a left-over byte. For 19 bytes that is 32 + 8 + 2 + 2 = 44.
        auto even = [](int64_t m) { return 32 + 2 * (m / 4) + ((m / 2) % 2 ? 2 : 0) + (m % 2 ? 2 : 0); };
        if ((dst ^ src) & 1) expected_counts = 28 + 2 * n;
        else if (src & 1) expected_counts = 3 + even(n - 1);
        else expected_counts = even(n);
        EXPECT_EQ(c.counts, expected_counts) << std::hex << "dst " << dst << " src " << src << std::dec << " n " << n;
        // The loops go back once per byte of a byte-wise move but the one that
        // aligns the source, or once per long of a block move.
        int64_t expected_yields;
        // A destination below the source is copied upwards from src, otherwise downwards from src
        // + count. An odd starting end costs one byte outside the yielding loop: 9 bytes from
        // 0x0B0000 to 0x0B0101 start at 0x0B0009 and yield 8 times.
        if ((dst ^ src) & 1) expected_yields = n - ((dst < src ? src : src + k.count) & 1);
        else expected_yields = (src & 1 ? n - 1 : n) / 4;
        EXPECT_EQ(c.yields, expected_yields) << std::hex << "dst " << dst << " src " << src << std::dec << " n " << n;
    }
}

TEST_F(Memory, MoveOfNothingChangesNothing) {
    put(text_area, "abcdef");
    LibCall c = call(lib_memmove_at, {text_area + 1, text_area, 0});
    EXPECT_EQ(c.counts, 9);
    EXPECT_TRUE(changed_outside(c).empty());
    for (int r = 0; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]);
    // Equal addresses end the call early: 16 counts, where an even move of 6 bytes would take 36.
    c = call(lib_memmove_at, {text_area, text_area, 6});
    EXPECT_EQ(c.counts, 16);
    EXPECT_TRUE(changed_outside(c).empty());
    EXPECT_EQ(D0, c.before.d[0]);
}

TEST_F(Memory, LongLoopsPayForTheirCounterExtension) {
    // 65,536 longs forwards between even addresses: 3 more counts.
    uint32_t n = 0x40000;
    LibCall c = call(lib_memmove_at, {0x200000, 0x300000, n});
    EXPECT_EQ(c.counts, 32 + 2 * (n / 4) + 3);
    // 65,537 bytes between addresses of different parity, backwards.
    c = call(lib_memmove_at, {0x300001, 0x300000, 0x10001});
    // The destination is one byte above the source, so the ranges overlap and the copy must run
    // downwards. The extra 3 counts come once, not per byte.
    EXPECT_EQ(c.counts, 28 + 2 * 0x10001 + 3);
}

}  // namespace
