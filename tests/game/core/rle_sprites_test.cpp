// Run-length sprites and icons: every drawer against the reference decoder
// of the image format, byte for byte over the whole buffer,
// with its instruction counts, and both runs (no yields, a yield at every
// back-edge) alike.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/rle_sprites.h"
#include "tests/game/lib_support.h"
#include "tests/game/reference_drawing.h"

namespace {

// Draws run-length images of 56 rows by 72 columns through the guest drawers and checks the result
// against decode_rle. The fixture fills the buffer and a margin of 512 bytes on each side with an
// address pattern, so stray writes and wrongly drawn skips are visible. place() stores an image
// and points a slot at it; expect_drawn() then calls the drawer and compares pixels, instruction
// counts, yields and registers, so place() has to come first. Some tests spell out small images
// and their results by hand, without the decoder.
constexpr uint32_t buffer = 0x200000;
constexpr uint32_t buffer_bytes = 416 * 240;
// Lies past the buffer's end margin, which stops at 0x218800, so the fill in SetUp does not reach
// the image.
constexpr uint32_t image_at = 0x260000;

// The factor 13 gives neighbouring bytes different values. The shifted term changes the series
// every 512 bytes, where the low byte of the product alone would repeat after 256.
uint8_t pattern(uint32_t address) { return uint8_t(address * 13u + (address >> 9)); }
std::string pattern_byte(uint32_t address) { return std::string(1, char(pattern(address))); }

// A small deterministic generator for the fixtures.
struct Random {
    uint32_t state;
    // Steps a 32-bit linear congruential state, which wraps, and uses its upper half because the
    // low bits of such a generator repeat quickly. bound must not be 0. Seed 1 first gives an
    // upper half of 16838, so next(8) returns 6.
    uint32_t next(uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    }
};

// An image of 56 rows, each a random mix of skips (0x80 among them) and
// literal runs whose pixel values include 0 and bytes with bit 7 set.
std::vector<uint8_t> mixed_image(uint32_t seed) {
    Random r{seed};
    std::vector<uint8_t> out;
    for (int row = 0; row < 56; row++) {
        uint32_t left = 72;
        int kind = int(r.next(8));
        if (kind == 0) {
            // 0x80 + 72, a single skip over the whole row.
            out.push_back(0xC8);
            continue;
        }
        if (kind == 1) {
            // A literal code stands for one pixel more than its value, so 0x47 (71) announces all
            // 72.
            out.push_back(0x47);
            for (int i = 0; i < 72; i++) out.push_back(uint8_t(r.next(256)));
            continue;
        }
        while (left > 0) {
            // n never exceeds left, so the row closes at exactly 72 columns: with 5 left, next(5)
            // gives 0 to 4 and n is 1 to 5.
            uint32_t n = 1 + r.next(left < 20 ? left : 20);
            if (r.next(2)) {
                out.push_back(uint8_t(0x80 | n));
                // A skip of zero pixels, which a drawer must read without moving on, so left is
                // not reduced for it.
                if (r.next(5) == 0) out.push_back(0x80);
            } else {
                out.push_back(uint8_t(n - 1));
                for (uint32_t i = 0; i < n; i++) out.push_back(r.next(4) == 0 ? 0 : uint8_t(r.next(256)));
            }
            left -= n;
        }
    }
    return out;
}

// row must encode exactly 72 columns, since nothing here pads or checks it.
std::vector<uint8_t> repeated_rows(const std::vector<uint8_t>& row) {
    std::vector<uint8_t> out;
    for (int i = 0; i < 56; i++) out.insert(out.end(), row.begin(), row.end());
    return out;
}

struct DrawerInfo {
    const char* name;
    uint32_t entry;
    bool mirror;
    bool cycle;
    // Instructions spent outside the rows and their codes; the mirrored drawers take one more.
    int64_t setup;
};
const DrawerInfo drawers[] = {
    {"draw_sprite_rle", draw_sprite_rle_at, false, false, 23},
    {"draw_sprite_rle_mirrored", draw_sprite_rle_mirrored_at, true, false, 24},
    {"draw_sprite_flash", draw_sprite_flash_at, false, true, 23},
    {"draw_sprite_flash_mirrored", draw_sprite_flash_mirrored_at, true, true, 24},
};

class RleSprites : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        for (uint32_t a = buffer - 512; a < buffer + buffer_bytes + 512; a++) guest_write8(a, pattern(a));
        for (uint32_t s = 0; s < 21; s++) {
            slot_x[s] = int32_t(0x100 + s);   // far off: a wrong slot shows
            slot_y[s] = int32_t(0x200 + s);
            slot_frame[s] = 0x700000;
        }
    }

    // Images share one fixed address, so a new call also replaces the image of slots placed
    // earlier.
    void place(uint32_t slot, int32_t x, uint32_t y_word, const std::vector<uint8_t>& image) {
        for (size_t i = 0; i < image.size(); i++) guest_write8(image_at + uint32_t(i), image[i]);
        slot_x[slot] = x;
        slot_y[slot] = int32_t(0x7FFF0000u | y_word);   // the high word is not part of the position
        slot_frame[slot] = image_at;
    }

    // Draws with the given drawer and checks every byte of the buffer and
    // its margins against the decoded image placed at `origin`.
    void expect_drawn(const DrawerInfo& dr, const std::vector<uint8_t>& image, uint32_t slot, uint32_t origin,
                      uint8_t first_colour = 0) {
        SCOPED_TRACE(dr.name);
        GuestSnapshot before = take_snapshot();
        LibCall c = call(dr.entry, {buffer, slot, 416});
        // The second argument is the instruction cost of one literal pixel: 5 where the colour
        // cycles, 2 where the byte is copied.
        RleDecoded d = decode_rle(image, dr.cycle ? 5 : 2);
        std::vector<uint8_t> expected = before.bytes(buffer - 512, buffer_bytes + 1024);
        std::vector<std::pair<uint32_t, uint32_t>> written;
        uint32_t colour = first_colour;
        for (size_t n = 0; n < d.order.size(); n++) {
            auto [row, column] = d.order[n];
            // Mirroring sends column 0 to 71 but keeps the image's drawing order, so cycling
            // colours run from right to left.
            uint32_t at = origin + 416 * uint32_t(row) + uint32_t(dr.mirror ? 71 - column : column);
            expected[at - (buffer - 512)] = dr.cycle ? uint8_t(colour) : uint8_t(d.pixel[row * 72 + column]);
            // The first pixel takes the counter as it is and the wrap applies from the second on:
            // 13 is followed by 6, 7, 0.
            colour = (colour + 1) & 7;
            written.push_back({at, at + 1});
        }
        for (uint32_t a = buffer - 512; a < buffer + buffer_bytes + 512; a++)
            ASSERT_EQ(guest_read8(a), expected[a - (buffer - 512)]) << std::hex << "at " << a - buffer;
        EXPECT_TRUE(changed_outside(c, written).empty());
        // The last terms are the fixed cost of the 56 rows, 112 + 55 + 2 = 169, the same for the
        // four drawers.
        EXPECT_EQ(c.counts, dr.setup + d.code_counts + 56 * 2 + 55 + 2);
        EXPECT_EQ(c.yields, d.back_edges);
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
        EXPECT_EQ(A7, c.caller_sp);
        // The low words end at -1, as a 68000 counted loop leaves its counter; the upper halves
        // are not checked.
        EXPECT_EQ(D0 & 0xFFFF, 0xFFFFu);
        EXPECT_EQ(D1 & 0xFFFF, 0xFFFFu);
    }
};

TEST_F(RleSprites, EveryDrawerMatchesTheReferenceDecoder) {
    const std::vector<std::vector<uint8_t>> images = {
        mixed_image(1), mixed_image(77), repeated_rows({0xC8}),
        repeated_rows({0x47, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
                       25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
                       49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 0xFF}),
    };
    for (const DrawerInfo& dr : drawers)
        for (size_t i = 0; i < images.size(); i++) {
            SCOPED_TRACE(i);
            place(3, 5, 6, images[i]);
            // The first colour is the low byte, 2; the other bytes are filled so that using them
            // would show.
            hero_draw_count = 0x12345602u;
            expect_drawn(dr, images[i], 3, buffer + 24 * 416 + 20, 2);
        }
}

// The last slot, a negative x and the bottom rows of the buffer.
TEST_F(RleSprites, LastSlotNegativeXAndTheBufferEnd) {
    std::vector<uint8_t> image = mixed_image(5);
    for (const DrawerInfo& dr : drawers) {
        place(20, -1, 46, image);
        hero_draw_count = 7;
        expect_drawn(dr, image, 20, buffer + 184 * 416 - 4, 7);
        // 86 * 4 + 71 = 415, so the bottom right pixel is the last byte of the buffer. The counter
        // is not set again: expecting 7 once more shows that drawing leaves it alone.
        place(0, 86, 46, image);
        expect_drawn(dr, image, 0, buffer + 184 * 416 + 344, 7);
    }
}

TEST_F(RleSprites, TransparentImageLeavesTheBuffer) {
    place(1, 2, 2, repeated_rows({0xC8}));
    for (const DrawerInfo& dr : drawers) {
        LibCall c = call(dr.entry, {buffer, 1, 416});
        EXPECT_TRUE(changed_outside(c).empty()) << dr.name;
        // Each row is one skip code at 8 instructions, so a setup of 23 gives 23 + 448 + 169 =
        // 640.
        EXPECT_EQ(c.counts, dr.setup + 56 * 8 + 56 * 2 + 55 + 2) << dr.name;
    }
}

TEST_F(RleSprites, OneRunAndItsMirror) {
    // Four literal pixels and a skip of 68 (0xC4) make up the 72 columns.
    std::vector<uint8_t> image = {0x03, 0xA1, 0xB2, 0xC3, 0xD4, 0xC4};
    for (int i = 1; i < 56; i++) image.push_back(0xC8);
    place(2, 0, 0, image);
    LibCall c = call(draw_sprite_rle_at, {buffer, 2, 416});
    EXPECT_EQ(get(buffer, 4), "\xA1\xB2\xC3\xD4");
    EXPECT_TRUE(changed_outside(c, {{buffer, buffer + 4}}).empty());
    EXPECT_EQ(c.counts, 23 + (4 * 2 + 6) + 8 + 55 * 8 + 56 * 2 + 55 + 2);
    c = call(draw_sprite_rle_mirrored_at, {buffer, 2, 416});
    // Columns 0 to 3 land on 71 to 68, so in memory the run reads backwards.
    EXPECT_EQ(get(buffer + 68, 4), "\xD4\xC3\xB2\xA1");
    EXPECT_TRUE(changed_outside(c, {{buffer + 68, buffer + 72}}).empty());
}

TEST_F(RleSprites, CycleColoursStartFromTheCounter) {
    // Row 0 is 3 drawn, 1 skipped, 2 drawn, 66 skipped. The nines must not appear in the buffer,
    // since these drawers replace the pixel values.
    std::vector<uint8_t> image = {0x02, 9, 9, 9, 0x81, 0x01, 9, 9, 0xC2};
    image.push_back(0x00);
    image.push_back(9);
    image.push_back(0xC7);
    for (int i = 2; i < 56; i++) image.push_back(0xC8);
    place(4, 0, 0, image);
    hero_draw_count = 13;
    call(draw_sprite_flash_at, {buffer, 4, 416});
    // From 13 the colours are 13, 6, 7, then 0 and 1 after the gap. The explicit lengths matter: a
    // plain literal that begins with a zero byte would become an empty string.
    EXPECT_EQ(get(buffer, 6), std::string("\x0D\x06\x07", 3) + pattern_byte(buffer + 3) + std::string("\x00\x01", 2));
    // The colour carries on into the next row instead of starting again.
    EXPECT_EQ(guest_read8(buffer + 416), 2);
    hero_draw_count = 5;
    call(draw_sprite_flash_mirrored_at, {buffer, 4, 416});
    EXPECT_EQ(get(buffer + 66, 6),
              std::string("\x01\x00", 2) + pattern_byte(buffer + 68) + std::string("\x07\x06\x05", 3));
}

TEST_F(RleSprites, SlotYKeepsFourteenBits) {
    std::vector<uint8_t> image = {0x00, 0x42, 0xC7};
    for (int i = 1; i < 56; i++) image.push_back(0xC8);
    place(6, 1, 0xC005, image);
    LibCall c = call(draw_sprite_rle_at, {buffer, 6, 416});
    EXPECT_EQ(guest_read8(buffer + 20 * 416 + 4), 0x42);
    EXPECT_TRUE(changed_outside(c, {{buffer + 20 * 416 + 4, buffer + 20 * 416 + 5}}).empty());
}

TEST_F(RleSprites, IconAtAPixelPosition) {
    std::vector<uint8_t> image = mixed_image(9);
    for (size_t i = 0; i < image.size(); i++) guest_write8(image_at + uint32_t(i), image[i]);
    // Unlike slot positions, x and y count single pixels here: 2 * 416 + 10 = 842.
    LibCall c = call(draw_rle_icon_at, {buffer, 10, 0x12340002u, image_at});   // y: the low word
    RleDecoded d = decode_rle(image, 2);
    std::vector<std::pair<uint32_t, uint32_t>> written;
    for (auto [row, column] : d.order) {
        uint32_t at = buffer + 842 + 416 * uint32_t(row) + uint32_t(column);
        EXPECT_EQ(guest_read8(at), d.pixel[row * 72 + column]);
        written.push_back({at, at + 1});
    }
    EXPECT_TRUE(changed_outside(c, written).empty());
    EXPECT_EQ(c.counts, 11 + d.code_counts + 56 * 2 + 55 + 2);
    EXPECT_EQ(c.yields, d.back_edges);
    for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
    for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
    EXPECT_EQ(D0 & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(D1 & 0xFFFF, 0xFFFFu);
}

}  // namespace
