// Buffer clears, erases and the 704-wide rectangle save and restore: byte-exact
// results against pictures worked out here, counts, and both runs (no yields,
// a yield at every back-edge) alike.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/buffer_clears.h"
#include "tests/game/lib_support.h"

namespace {

// The areas lie far enough apart that the largest fill, 0x40000 bytes from buffer, ends at
// 0x240000, well short of map_buffer.
constexpr uint32_t buffer = 0x200000;
constexpr uint32_t table = 0x1F0000;
constexpr uint32_t map_buffer = 0x300000;
constexpr uint32_t image = 0x340000;
constexpr uint32_t save_area = 0x350000;

// Non-zero bytes, different from one address to the next.
uint8_t pattern(uint32_t address) { return uint8_t((address * 7u + (address >> 8) * 3u) | 1u); }
void fill_pattern(uint32_t start, uint32_t count) {
    for (uint32_t a = start; a < start + count; a++) guest_write8(a, pattern(a));
}

struct EraseCase {
    const char* name;
    uint32_t entry;
    std::vector<uint32_t> args;   // x, y, buffer[, line_offset, rows_minus_one]
    uint32_t first_line;          // of the erased rectangle (by a 416 stride table)
    uint32_t first_column;
    uint32_t width;
    uint32_t rows;
    int64_t counts;
};

class BufferClears : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        // The row-offset table of the 416-byte-wide layers.
        row_offsets = table;
        // One 32-bit offset per line, 240 lines, so the last line starts at 239 * 416 = 99424.
        for (uint32_t i = 0; i < 240; i++) guest_write32(table + 4 * i, 416 * i);
    }
    // Every register but the scratch pair as before the call.
    static void expect_all_kept_but_d0_d1(const LibCall& c) {
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        // A0 and A1 must survive too, which is stricter than expect_kept, where they count as
        // scratch.
        for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
        EXPECT_EQ(A7, c.caller_sp);
    }
    // The picture an erase must leave: the pattern with a rectangle of zeros.
    static void expect_erased(const EraseCase& k, const LibCall& c, uint32_t start) {
        std::vector<std::pair<uint32_t, uint32_t>> rect;
        for (uint32_t r = 0; r < k.rows; r++) rect.push_back({start + 416 * r, start + 416 * r + k.width});
        // The scan takes in one extra line on either side of the 99840-byte layer, so an erase
        // that strays just past an edge is caught. Callers must have filled that margin with the
        // pattern.
        for (uint32_t a = buffer - 416; a < buffer + 99840 + 416; a++) {
            bool inside = false;
            for (auto& span : rect) inside = inside || (a >= span.first && a < span.second);
            // A failed assert leaves this helper only; the calling test carries on with its
            // remaining checks.
            ASSERT_EQ(guest_read8(a), inside ? 0 : pattern(a)) << k.name << std::hex << " at " << a - buffer;
        }
        EXPECT_TRUE(changed_outside(c, rect).empty()) << k.name;
    }
};

TEST_F(BufferClears, WholeBufferClears) {
    struct Case {
        uint32_t entry;
        uint32_t bytes;
        int64_t counts;
        int64_t passes;
    };
    // The passes follow from the bytes cleared in each: 92160 / 48 = 1920 and 99840 / 32 = 3120.
    // The counts are 3 a pass plus a fixed part: 3 * 1920 + 18 = 5778 and 3 * 3120 + 14 = 9374.
    const Case cases[] = {
        {clear_buffer_384x240_at, 92160, 5778, 1920},
        {clear_buffer_416x240_at, 99840, 9374, 3120},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bytes);
        // Sixteen patterned bytes on each side make an overrun of even one byte visible.
        fill_pattern(buffer - 16, k.bytes + 32);
        LibCall c = call(k.entry, {buffer});
        for (uint32_t i = 0; i < k.bytes; i++) ASSERT_EQ(guest_read8(buffer + i), 0) << i;
        EXPECT_EQ(guest_read8(buffer - 1), pattern(buffer - 1));
        EXPECT_EQ(guest_read8(buffer + k.bytes), pattern(buffer + k.bytes));
        EXPECT_TRUE(changed_outside(c, {{buffer, buffer + k.bytes}}).empty());
        EXPECT_EQ(c.counts, k.counts);
        // The last pass falls out of the loop without taking the back-edge, hence one yield fewer
        // than passes.
        EXPECT_EQ(c.yields, k.passes - 1);
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(D1, 0u);
        expect_all_kept_but_d0_d1(c);
    }
}

// A buffer at the top of guest memory wraps to address 0 by the addressing
// rule; the spare bytes behind guest memory are never touched.
TEST_F(BufferClears, ClearWrapsAtTheEndOfGuestMemory) {
    // Only 0x100 bytes fit below 0x1000000; the other 99840 - 256 = 99584 must land from address 0
    // on.
    const uint32_t top = 0xFFFF00;
    fill_pattern(top, 0x100);
    fill_pattern(0, 0x20000);
    // The marker goes straight into guest_ram, past the guest's address range, because guest
    // addresses wrap and cannot reach these bytes. A wide write that ran over the end instead of
    // wrapping would destroy it.
    for (size_t i = guest_memory_size; i < guest_ram_size; i++) guest_ram[i] = 0x5A;
    LibCall c = call(clear_buffer_416x240_at, {top});
    for (uint32_t a = top; a < 0x1000000; a++) ASSERT_EQ(guest_read8(a), 0) << std::hex << a;
    for (uint32_t a = 0; a < 99840 - 0x100; a++) ASSERT_EQ(guest_read8(a), 0) << std::hex << a;
    EXPECT_EQ(guest_read8(99840 - 0x100), pattern(99840 - 0x100));
    for (size_t i = guest_memory_size; i < guest_ram_size; i++) EXPECT_EQ(guest_ram[i], 0x5A) << i;
    EXPECT_TRUE(changed_outside(c, {{top, 0x1000000}, {0, 99840 - 0x100}}).empty());
}

TEST_F(BufferClears, Erases) {
    const EraseCase cases[] = {
        {"16x4 at 0,0", erase_block_16x4_at, {0, 0, buffer}, 0, 0, 16, 4, 29},
        {"16x4 on the last lines", erase_block_16x4_at, {100, 59, buffer}, 236, 400, 16, 4, 29},
        {"16x16", erase_block_16x16_at, {3, 7, buffer}, 28, 12, 16, 16, 65},
        {"16x16 at the right edge", erase_block_16x16_at, {100, 56, buffer}, 224, 400, 16, 16, 65},
        {"32x32", erase_block_32x32_at, {5, 3, buffer}, 12, 20, 32, 32, 117},
        {"32x32 on the last lines", erase_block_32x32_at, {96, 52, buffer}, 208, 384, 32, 32, 117},
        {"sprite area, two rows", erase_sprite_area_at, {2, 1, buffer, 0, 1}, 4, 8, 72, 2, 7 + 17 + 2 * 5 + 2},
        {"hero area", erase_sprite_area_at, {86, 46, buffer, 0, 55}, 184, 344, 72, 56, 7 + 17 + 56 * 5 + 2},
        {"sprite area with a line offset", erase_sprite_area_at, {1, 2, buffer, 3 * 416 + 2, 4}, 11, 6, 72, 5,
         7 + 17 + 5 * 5 + 2},
    };
    for (const EraseCase& k : cases) {
        // Filled afresh for each case, since the zeros of the previous erase would hide a missing
        // write or look like a stray one.
        fill_pattern(buffer - 416, 99840 + 2 * 416);
        std::vector<uint32_t> args = k.args;
        LibCall c;
        // The arguments are passed as a braced list, which a vector cannot be unpacked into, so
        // the three- and five-argument forms are spelled out.
        if (args.size() == 3) c = call(k.entry, {args[0], args[1], args[2]});
        else c = call(k.entry, {args[0], args[1], args[2], args[3], args[4]});
        expect_erased(k, c, buffer + 416 * k.first_line + k.first_column);
        EXPECT_EQ(c.counts, k.counts) << k.name;
        EXPECT_EQ(c.yields, int64_t(k.rows) - 1) << k.name;
        expect_all_kept_but_d0_d1(c);
    }
}

TEST_F(BufferClears, SpriteAreaOfNoRowsMinusOneWritesNothing) {
    fill_pattern(buffer, 99840);
    // A last argument of 0 returns early instead of erasing one row; 1 erases two. The count is
    // the 7 and 2 of the full formula without its 17 and its row part, and D0 is left as it was.
    LibCall c = call(erase_sprite_area_at, {2, 2, buffer, 0, 0});
    EXPECT_TRUE(changed_outside(c).empty());
    EXPECT_EQ(c.counts, 9);
    EXPECT_EQ(c.yields, 0);
    expect_all_kept_but_d0_d1(c);
    EXPECT_EQ(D0, c.before.d[0]);
}

// The line comes from the table; the step between rows is always 416.
TEST_F(BufferClears, EraseTakesTheLineFromTheTable) {
    for (uint32_t i = 0; i < 240; i++) guest_write32(table + 4 * i, 1000 * i + 8);
    fill_pattern(buffer, 0x40000);
    LibCall c = call(erase_block_16x4_at, {1, 2, buffer});
    uint32_t start = buffer + 8000 + 8 + 4;
    std::vector<std::pair<uint32_t, uint32_t>> rect;
    for (uint32_t r = 0; r < 4; r++) rect.push_back({start + 416 * r, start + 416 * r + 16});
    for (auto& span : rect)
        for (uint32_t a = span.first; a < span.second; a++) EXPECT_EQ(guest_read8(a), 0);
    EXPECT_TRUE(changed_outside(c, rect).empty());
}

// An erase row that crosses the end of guest memory continues at address 0.
TEST_F(BufferClears, EraseWrapsAtTheEndOfGuestMemory) {
    // The first 16-byte row splits evenly here, 8 bytes below the end and 8 from address 0.
    const uint32_t near_top = 0xFFFFF8;
    fill_pattern(0xFFF000, 0x1000);
    fill_pattern(0, 0x1000);
    for (size_t i = guest_memory_size; i < guest_ram_size; i++) guest_ram[i] = 0x5A;
    LibCall c = call(erase_block_16x4_at, {0, 0, near_top});
    for (uint32_t a = near_top; a < 0x1000000; a++) EXPECT_EQ(guest_read8(a), 0) << std::hex << a;
    std::vector<std::pair<uint32_t, uint32_t>> rows{{near_top, 0x1000000}, {0, 8}};
    for (uint32_t r = 1; r < 4; r++) {
        // Guest addresses have 24 bits, so the later rows are reduced the same way: 0xFFFFF8 + 416
        // = 0x1000198 becomes 0x198.
        uint32_t row = (near_top + 416 * r) & 0xFFFFFF;
        rows.push_back({row, row + 16});
    }
    for (auto& span : rows)
        for (uint32_t a = span.first; a < span.second; a++) EXPECT_EQ(guest_read8(a), 0) << std::hex << a;
    for (size_t i = guest_memory_size; i < guest_ram_size; i++) EXPECT_EQ(guest_ram[i], 0x5A) << i;
    EXPECT_TRUE(changed_outside(c, rows).empty());
}

struct RectCase {
    uint32_t width;
    uint32_t height;
};

TEST_F(BufferClears, RectangleSaveAndRestore) {
    const RectCase cases[] = {{4, 1}, {12, 3}, {64, 10}, {704, 2}, {200, 40}};
    for (const RectCase& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height);
        const uint32_t dest = map_buffer + 704 * 5 + 16;
        fill_pattern(map_buffer, 704 * 60);
        for (uint32_t i = 0; i < k.width * k.height; i++) guest_write8(image + i, uint8_t(0x80 ^ i ^ (i >> 8)));
        // Eight bytes more than the save needs, so that a save running too far overwrites an 0xEE.
        guest_fill(save_area, 0xEE, k.width * k.height + 8);
        // Taken after the fills and before the blit: this is the picture the restore has to bring
        // back.
        GuestSnapshot before = take_snapshot();

        LibCall c = call(blit_rect_save_704_at, {image, dest, save_area, k.width, k.height});
        uint32_t longs = k.width / 4;
        // Each long costs 3 and each row 3 more, so a 4x1 rectangle gives 13 + (1 + 3 + 2) + 2 =
        // 21. The restore below has one move fewer per long and gives 12 + (1 + 2 + 2) + 2 = 19.
        EXPECT_EQ(c.counts, 13 + int64_t(k.height) * (1 + 3 * longs + 2) + 2);
        // One yield for each long moved except the last: 12x3 is 3 * 3 - 1 = 8.
        EXPECT_EQ(c.yields, int64_t(k.height) * longs - 1);
        std::vector<std::pair<uint32_t, uint32_t>> rows;
        for (uint32_t r = 0; r < k.height; r++) {
            for (uint32_t i = 0; i < k.width; i++) {
                uint32_t at = dest + 704 * r + i;
                ASSERT_EQ(guest_read8(at), guest_read8(image + k.width * r + i)) << "row " << r << " byte " << i;
                // The image and the save area are packed, with width bytes to a row, while the map
                // steps by 704. The saved bytes must be those that lay under the image before it
                // was drawn.
                ASSERT_EQ(guest_read8(save_area + k.width * r + i), pattern(at)) << "row " << r << " byte " << i;
            }
            rows.push_back({dest + 704 * r, dest + 704 * r + k.width});
        }
        EXPECT_EQ(guest_read8(save_area + k.width * k.height), 0xEE);
        rows.push_back({save_area, save_area + k.width * k.height});
        EXPECT_TRUE(changed_outside(c, rows).empty());
        expect_kept(c);   // D0, D1, A0 and A1 are scratch

        c = call(restore_rect_704_at, {dest, save_area, k.width, k.height});
        EXPECT_EQ(c.counts, 12 + int64_t(k.height) * (1 + 2 * longs + 2) + 2);
        EXPECT_EQ(c.yields, int64_t(k.height) * longs - 1);
        // Compares all 60 lines rather than the rectangle alone, so it proves both that the old
        // bytes are back and that the restore touched nothing around them.
        for (uint32_t a = map_buffer; a < map_buffer + 704 * 60; a++)
            ASSERT_EQ(guest_read8(a), before.byte(a)) << std::hex << a;
        expect_kept(c);   // D0, D1, A0 and A1 are scratch
    }
}

// A width of 6 moves one long per row but steps 698 after it: the rows
// drift by 2 bytes each.
TEST_F(BufferClears, WidthNotAMultipleOfFourDrifts) {
    fill_pattern(map_buffer, 704 * 8);
    for (uint32_t i = 0; i < 32; i++) guest_write8(image + i, uint8_t(0xC0 + i));
    LibCall c = call(blit_rect_save_704_at, {image, map_buffer, save_area, 6, 3});
    // The save area advances only by the bytes moved, 3 rows of 4, not by the width of 6.
    std::vector<std::pair<uint32_t, uint32_t>> changed{{save_area, save_area + 12}};
    for (uint32_t r = 0; r < 3; r++) {
        // Each row moves 4 bytes and then skips 704 - 6 = 698, so the rows start at 0, 702 and
        // 1404.
        uint32_t at = map_buffer + 702 * r;
        for (uint32_t i = 0; i < 4; i++) {
            // The source also advances by 4 a row, so row 1 begins with image byte 4, value 0xC4,
            // rather than byte 6.
            EXPECT_EQ(guest_read8(at + i), 0xC0 + 4 * r + i) << r;
            EXPECT_EQ(guest_read8(save_area + 4 * r + i), pattern(at + i)) << r;
        }
        changed.push_back({at, at + 4});
    }
    EXPECT_TRUE(changed_outside(c, changed).empty());
    // The width divides down to 6 / 4 = 1 long, so the usual formula holds: 13 + 3 * 6 + 2 = 33.
    EXPECT_EQ(c.counts, 13 + 3 * (1 + 3 + 2) + 2);
}

}  // namespace
