/*
 * Checks the video line decoder and the line mixer against arithmetic written out a second time
 * here. Decoding tests put code bytes into guest memory, set the global `decoder` registers,
 * decode a line and compare `decoded_line` and the moved display address with an expected line of
 * 384 source pixels, each shown as two output pixels. Mixing tests fill `decoded_line` directly or
 * by decoding, call `mix_line` and compare a row of `frame_buffer`. The SSE2 and AVX2 kernels are
 * also called on plain buffers, and AVX2 is used just where the host has it. Registers, guest
 * memory and the random sequence are shared state, so tests reset or rewrite the registers they
 * depend on before each line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "runtime/cdi/video_vectors.h"
#include "tests/cdi/video_test_support.h"
#include "tests/support/fatal_capture.h"

// The test's own arithmetic, written from the definitions.
static int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Levels 16 to 235 stretch to 0 to 255: 16 gives 0, 126 gives 110 * 255 / 219 = 128, and 235 gives
// 255. The inner clamp takes sums above 255, the outer one takes levels below 16 or above 235.
static int expand(int v) { return clamp255((clamp255(v) - 16) * 255 / 219); }
// Weights the distance from black, which is level 16. Weight 63 leaves a level as it is and weight
// 0 gives 16; level 235 at weight 31 gives 219 * 31 / 63 + 16 = 123. The division truncates toward
// zero, so levels below 16 round up toward black.
static int weigh(int c, int w) { return (c - 16) * w / 63 + 16; }
// Channel 0 is red in bits 16 to 23, channel 1 green and channel 2 blue. The shift binds tighter
// than the mask, so the mask applies to the shifted value.
static int channel(uint32_t colour, int c) { return int(colour >> (16 - 8 * c) & 0xFF); }
static uint32_t rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
static uint32_t expanded_colour(uint32_t c) {
    return rgb(expand(channel(c, 0)), expand(channel(c, 1)), expand(channel(c, 2)));
}

// One sequence runs through the whole program and nothing starts it again, so the data a test gets
// depends on which tests ran before it. A failure seen in a full run may need that same run to
// appear again.
static uint32_t test_seed = 99;
// A linear congruential step in 32 bits, where the overflow wraps by design. Multiplier and
// increment are both odd, so the lowest bit flips on each call; higher bits repeat much later.
static uint32_t random_u32() {
    test_seed = test_seed * 1664525u + 1013904223u;
    return test_seed;
}

// The colour table is filled after the reset, so the random entries are what a test sees whatever
// the reset leaves there. With random colours a wrong index almost surely shows up as a wrong
// pixel.
class PlaneDecoding : public ::testing::Test {
  protected:
    void SetUp() override {
        video_test_reset();
        // The mask keeps the top byte zero, because pixels are compared as whole 32-bit values.
        for (uint32_t& c : decoder.clut) c = random_u32() & 0xFFFFFF;
    }
    // Decodes one line of `plane` from `address` and checks the display address after it.
    void decode(int plane, uint32_t address, uint32_t advance) {
        // Tests that decode several lines from one place rely on this: decoding moves the
        // register, so it has to be put back before each line.
        decoder.plane[plane].display_address = address;
        decode_plane_line(plane);
        // The sum is not cut to 24 bits. A line of 384 bytes from 0xFFFF80 must leave 0x1000100 in
        // the register although its bytes were read from the start of memory. The check is not
        // fatal, so the pixel checks after it still run.
        EXPECT_EQ(decoder.plane[plane].display_address, address + advance);
    }
    // Source colour n must fill output pixels 2n and 2n + 1. A failed ASSERT leaves this helper
    // but not the calling test, which goes on with its next step.
    void expect_pairs(int plane, const std::vector<uint32_t>& source) {
        ASSERT_EQ(source.size(), 384u);
        for (int x = 0; x < 768; x++)
            ASSERT_EQ(decoded_line[plane].pixels[x], source[size_t(x / 2)]) << "plane " << plane << " x " << x;
    }
};

TEST_F(PlaneDecoding, ClutCodingsAndTheirOffsets) {
    const uint32_t at = 0x200000;
    // 37 is odd, so the first 256 bytes take each byte value once. Bit 7 is therefore both set and
    // clear in the data, which is what tells the 0xFF mask from the 0x7F mask.
    for (uint32_t i = 0; i < 384; i++) guest_write8(at + i, uint8_t(i * 37 + 5));
    struct Case {
        int plane;
        uint32_t icm;
        uint32_t mask, offset;
    };
    // Plane A's coding sits in the low four bits of `icm` and plane B's in bits 8 to 11. For
    // coding 3 the plane picks the half of the colour table; for coding 4 bit 22 picks it on
    // either plane, which the last two cases show on plane B.
    const Case cases[] = {
        {0, 0x000001, 0xFF, 0},     // CLUT8
        {0, 0x000003, 0x7F, 0},     // CLUT7
        {1, 0x000300, 0x7F, 128},   // CLUT7 on plane B: the upper half
        {0, 0x000004, 0x7F, 0},     // coding 4, bit 22 clear
        {0, 0x400004, 0x7F, 128},   // coding 4, bit 22 set
        {1, 0x400400, 0x7F, 128},
        {1, 0x000400, 0x7F, 0},
    };
    for (const Case& c : cases) {
        decoder.icm = c.icm;
        decode(c.plane, at, 384);
        std::vector<uint32_t> expected;
        // Byte 4 is 4 * 37 + 5 = 153, or 0x99. CLUT8 takes entry 153, the 7-bit codings take entry
        // 25, and with the offset of 128 they come to entry 153 again.
        for (uint32_t i = 0; i < 384; i++) expected.push_back(decoder.clut[(guest_read8(at + i) & c.mask) + c.offset]);
        SCOPED_TRACE(c.icm);
        expect_pairs(c.plane, expected);
        // The decoded line must also carry its own coding, since the mixer reads it to tell
        // whether a plane is off.
        EXPECT_EQ(decoded_line[c.plane].coding, int32_t(c.plane ? c.icm >> 8 & 0xF : c.icm & 0xF));
    }
}

// A byte holds two 4-bit indices, the high one first. At normal resolution 192 bytes make the 384
// source pixels, each doubled; at double resolution 384 bytes make 768 separate output pixels, so
// `expect_pairs` does not fit that form.
TEST_F(PlaneDecoding, Clut4AtBothResolutions) {
    const uint32_t at = 0x210000;
    for (uint32_t i = 0; i < 384; i++) guest_write8(at + i, uint8_t(random_u32()));
    // Both planes get coding 11, so plane A can stay at normal resolution while plane B goes to
    // double.
    decoder.icm = 0x0B0B;
    decode(0, at, 192);
    std::vector<uint32_t> expected;
    // A byte 0x3A gives source colours 3 and 10, which means output pixels 3, 3, 10, 10.
    for (uint32_t i = 0; i < 192; i++) {
        expected.push_back(decoder.clut[guest_read8(at + i) >> 4]);
        expected.push_back(decoder.clut[guest_read8(at + i) & 15]);
    }
    expect_pairs(0, expected);
    // Double resolution on plane B: one output pixel per nibble, upper CLUT half.
    decoder.plane[1].display_parameters = 0x100;
    decode(1, at, 384);
    for (int x = 0; x < 768; x++) {
        // Output pixel 5 comes from byte 2 and, being odd, from its low nibble.
        uint8_t byte = guest_read8(at + uint32_t(x / 2));
        uint32_t nibble = x % 2 ? byte & 15 : byte >> 4;
        ASSERT_EQ(decoded_line[1].pixels[x], decoder.clut[nibble + 128]) << x;
    }
    // A CLUT entry changed between lines shows on the next line, at both resolutions.
    for (uint32_t entry : {0u, 7u, 15u}) {
        // Both halves change because plane A looks up entries 0 to 15 and plane B entries 128 to
        // 143. A decoder that kept colours or pairs of colours from the line before would fail
        // here.
        decoder.clut[entry] = decoder.clut[128 + entry] = 0x123456 + entry;
        decode(0, at, 192);
        decode(1, at, 384);
        for (int x = 0; x < 768; x++) {
            uint8_t byte = guest_read8(at + uint32_t(x / 2));
            ASSERT_EQ(decoded_line[1].pixels[x], decoder.clut[(x % 2 ? byte & 15 : byte >> 4) + 128]) << entry << " " << x;
            // At normal resolution one byte spans four output pixels. Pixel 6 comes from byte 1,
            // and 6 % 4 = 2 selects the low nibble.
            uint8_t source = guest_read8(at + uint32_t(x / 4));
            ASSERT_EQ(decoded_line[0].pixels[x], decoder.clut[x % 4 < 2 ? source >> 4 : source & 15]) << entry << " " << x;
        }
    }
}

// DYUV as defined: deltas from the table, U and V averaged for the first pixel of a pair.
static uint32_t reference_yuv(int y, int u, int v) {
    // Red and blue stay unclamped until green has been worked out from them; clamping earlier
    // would change green for strong colours. With U and V at 128 all three equal Y, since 1000 -
    // 299 - 114 = 587. Divisions truncate toward zero, also for negative terms, and the decoder
    // has to match that.
    int r = y + (v - 128) * 1371 / 1000;
    int b = y + (u - 128) * 1733 / 1000;
    int g = (1000 * y - 299 * r - 114 * b) / 587;
    return rgb(clamp255(r), clamp255(g), clamp255(b));
}

TEST_F(PlaneDecoding, DyuvFollowsTheDeltaTableAndMatrix) {
    // The table works modulo 256, so its upper half acts as negative steps: 255 is -1 and 252 is
    // -4. Y of 16 with nibble 15 gives 271 % 256 = 15.
    const int delta[16] = {0, 1, 4, 9, 16, 27, 44, 79, 128, 177, 212, 229, 240, 247, 252, 255};
    const uint32_t at = 0x220000;
    for (uint32_t i = 0; i < 384; i++) guest_write8(at + i, uint8_t(random_u32() >> 8));
    for (int plane = 0; plane < 2; plane++) {
        decoder.icm = 0x0505;
        // Packed as Y, U, V from the top: 0x10F020 starts plane B at Y 16, U 240, V 32. The two
        // planes get different starts, so using the other plane's register would fail.
        decoder.plane[plane].dyuv_start = plane ? 0x10F020 : 0x801080;
        decode(plane, at, 384);
        int y = int(decoder.plane[plane].dyuv_start >> 16), u = int(decoder.plane[plane].dyuv_start >> 8 & 0xFF),
            v = int(decoder.plane[plane].dyuv_start & 0xFF);
        std::vector<uint32_t> expected;
        // Two bytes make two pixels. The high nibbles step U (first byte) and V (second byte), the
        // low nibbles step Y once for each pixel.
        for (uint32_t i = 0; i < 384; i += 2) {
            int b0 = guest_read8(at + i), b1 = guest_read8(at + i + 1);
            int u2 = (u + delta[b0 >> 4]) % 256, v2 = (v + delta[b1 >> 4]) % 256;
            int y1 = (y + delta[b0 & 15]) % 256, y2 = (y1 + delta[b1 & 15]) % 256;
            // The average is taken from the already wrapped values. U of 240 with a step of 44
            // wraps to 28, and the first pixel uses (240 + 28) / 2 = 134, not a value near 262.
            expected.push_back(reference_yuv(y1, (u + u2) / 2, (v + v2) / 2));
            expected.push_back(reference_yuv(y2, u2, v2));
            // The second pixel's values start the next pair, so one wrong step would spoil the
            // rest of the line.
            u = u2;
            v = v2;
            y = y2;
        }
        expect_pairs(plane, expected);
    }
}

TEST_F(PlaneDecoding, DyuvWithoutDeltasFromBlackStaysBlack) {
    // Nothing is written at this address here. The test relies on memory reading as zero after the
    // reset, as nibble 0 is the step of 0.
    const uint32_t at = 0x230000;
    decoder.icm = 0x0005;
    decoder.plane[0].dyuv_start = 0x108080;
    decode(0, at, 384);
    expect_pairs(0, std::vector<uint32_t>(384, 0x101010));
}

TEST_F(PlaneDecoding, YuvToRgbInIntegers) {
    // Neutral chroma leaves Y in all three channels, at black and at full level; no range
    // expansion happens at this stage, it belongs to the mixer.
    EXPECT_EQ(yuv_to_rgb(16, 128, 128), 0x101010u);
    EXPECT_EQ(yuv_to_rgb(235, 128, 128), 0xEBEBEBu);
    // R = 100 + 127 * 1371 / 1000 = 274 -> 255; B = 100 - 128 * 1733 / 1000 = -121 -> 0;
    // G from the unclamped values: (100000 - 299 * 274 + 114 * 121) / 587 = 54.
    EXPECT_EQ(yuv_to_rgb(100, 0, 255), rgb(255, 54, 0));
    // R = -175, B = -221: G = (299 * 175 + 114 * 221) / 587 = 132.
    EXPECT_EQ(yuv_to_rgb(0, 0, 0), rgb(0, 132, 0));
    // Every input against the reference.
    for (int y = 0; y < 256; y += 5)
        for (int u = 0; u < 256; u += 3)
            for (int v = 0; v < 256; v += 7) ASSERT_EQ(yuv_to_rgb(y, u, v), reference_yuv(y, u, v));
}

// The decoder's DYUV colours for every U and V: with every delta 0 each
// pixel of a line is the colour of the start values.
TEST_F(PlaneDecoding, DyuvColoursForEveryChromaPair) {
    const uint32_t at = 0x260000;
    // Zero bytes make each step 0, so Y, U and V keep their start values along the line.
    guest_fill(at, 0, 384);
    decoder.icm = 0x05;
    // Y of 0 and 255 push many chroma pairs below 0 or above 255, so the clamps are covered as
    // well as the range between.
    for (int y : {0, 16, 100, 235, 255})
        for (int u = 0; u < 256; u++)
            for (int v = 0; v < 256; v++) {
                decoder.plane[0].dyuv_start = uint32_t(y << 16 | u << 8 | v);
                // Set again for each colour because the decoder moves it by 384 bytes a line and
                // would soon leave the cleared memory.
                decoder.plane[0].display_address = at;
                decode_plane_line(0);
                // With no steps the averaged first pixel equals the unaveraged last one: (u + u) /
                // 2 is u. Checking both ends covers both ways a pixel is made.
                ASSERT_EQ(decoded_line[0].pixels[0], reference_yuv(y, u, v)) << y << " " << u << " " << v;
                ASSERT_EQ(decoded_line[0].pixels[767], reference_yuv(y, u, v)) << y << " " << u << " " << v;
            }
}

// Both DYUV line kernels: a line without deltas is the colour of its start
// values, for every U and V at Y from 0 to 255; random lines from random
// start values follow the walk of the deltas and yuv_to_rgb.
TEST_F(PlaneDecoding, DyuvLineKernelsFollowTheWalkAndYuvToRgb) {
    using Kernel = void (*)(const uint8_t*, uint32_t, uint32_t*);
    // The kernels take 384 bytes, the packed start value and a target for 384 colours. They do not
    // double the pixels, so these checks compare one colour per source pixel.
    std::vector<Kernel> kernels = {dyuv_line_sse2};
    if (host_has_avx2()) kernels.push_back(dyuv_line_avx2);
    static constexpr int delta[16] = {0, 1, 4, 9, 16, 27, 44, 79, 128, 177, 212, 229, 240, 247, 252, 255};
    std::vector<uint8_t> bytes(384);
    std::vector<uint32_t> got(384);
    for (Kernel kernel : kernels) {
        std::fill(bytes.begin(), bytes.end(), 0);
        // The 18 levels from 0 to 255 are each run with the 65,536 pairs of U and V. That many
        // lines is why just a few positions of each are compared.
        for (int y = 0; y < 256; y += 15)
            for (int uv = 0; uv < 65536; uv++) {
                kernel(bytes.data(), uint32_t(y << 16 | uv), got.data());
                const uint32_t want = yuv_to_rgb(y, uv >> 8, uv & 0xFF);
                // The first pair, the pixels on both sides of position 16, and the last pixel of
                // the line.
                for (int i : {0, 1, 15, 16, 383}) ASSERT_EQ(got[size_t(i)], want) << y << " " << uv << " " << i;
            }
        for (int round = 0; round < 2000; round++) {
            for (uint8_t& b : bytes) b = uint8_t(random_u32() >> 8);
            const uint32_t start = random_u32() & 0xFFFFFF;
            kernel(bytes.data(), start, got.data());
            int y = int(start >> 16), u = int(start >> 8 & 0xFF), v = int(start & 0xFF);
            // Each turn is one pair, so 192 turns cover the 384 bytes. `yuv_to_rgb` serves as the
            // reference here because other tests hold it to the written-out matrix; what is under
            // test is the walk of the steps.
            for (int i = 0; i < 192; i++) {
                const int b0 = bytes[size_t(2 * i)], b1 = bytes[size_t(2 * i + 1)];
                const int u_new = (u + delta[b0 >> 4]) % 256, v_new = (v + delta[b1 >> 4]) % 256;
                const int y1 = (y + delta[b0 & 15]) % 256, y2 = (y1 + delta[b1 & 15]) % 256;
                ASSERT_EQ(got[size_t(2 * i)], yuv_to_rgb(y1, (u + u_new) / 2, (v + v_new) / 2)) << round << " " << i;
                ASSERT_EQ(got[size_t(2 * i + 1)], yuv_to_rgb(y2, u_new, v_new)) << round << " " << i;
                y = y2;
                u = u_new;
                v = v_new;
            }
        }
    }
}

// Both widening kernels: each of 384 colours into its two pixels.
TEST_F(PlaneDecoding, WideningKernelsDoubleEachColour) {
    using Kernel = void (*)(uint32_t*);
    // A widening kernel works in place: 384 colours lie at the front of a buffer of 768 and must
    // end up spread over all of it.
    std::vector<Kernel> kernels = {widen_pixels_sse2};
    if (host_has_avx2()) kernels.push_back(widen_pixels_avx2);
    std::vector<uint32_t> line(768), compact(384);
    for (Kernel kernel : kernels) {
        // Full 32-bit values, so the top byte has to be carried along as well.
        for (uint32_t& c : compact) c = random_u32();
        std::copy(compact.begin(), compact.end(), line.begin());
        // The result overlaps its source: colour 1 lies at index 1, where the second copy of
        // colour 0 must go. A kernel that stores over a colour before it has read it fails this
        // check.
        kernel(line.data());
        for (int x = 0; x < 768; x++) ASSERT_EQ(line[size_t(x)], compact[size_t(x / 2)]) << x;
    }
}

// An RGB555 pixel is 16 bits wide, with the high byte from plane A's line and the low byte from
// plane B's. Plane A must be decoded first, since plane B needs the address at which that line
// began and not where plane A's register stands afterwards.
TEST_F(PlaneDecoding, Rgb555TakesPlaneABytesAtPlaneAsLineStart) {
    const uint32_t a_at = 0x240000, b_at = 0x250000;
    for (uint32_t i = 0; i < 384; i++) {
        guest_write8(a_at + i, uint8_t(random_u32() >> 12));
        guest_write8(b_at + i, uint8_t(random_u32() >> 12));
    }
    decoder.icm = 0x0101;   // plane A CLUT8 advances past its line first
    decode(0, a_at, 384);
    decode(1, b_at, 384);
    EXPECT_EQ(decoder.plane[0].display_address, a_at + 384);   // not moved by plane B
    for (int x = 0; x < 768; x++) {
        // The top bit is the transparency bit and three 5-bit fields follow, each moved to the top
        // of its 8-bit channel. 0x8421 gives colour 0x080808 with transparency 1; the largest
        // channel value is 31 * 8 = 248.
        uint32_t value = uint32_t(guest_read8(a_at + uint32_t(x / 2))) << 8 | guest_read8(b_at + uint32_t(x / 2));
        uint32_t colour = (value >> 10 & 31) * (1u << 19) + (value >> 5 & 31) * (1u << 11) + (value & 31) * 8;
        ASSERT_EQ(decoded_line[1].pixels[x], colour) << x;
        ASSERT_EQ(decoded_line[1].transparency[x], value >> 15) << x;
    }
    // The transparency bytes are cleared for the next line of any coding.
    decoder.icm = 0x0301;
    // Coding 3 has no transparency bit. Bytes left over from the RGB555 line would make pixels
    // transparent in modes 2 and 10 or opaque against the rule.
    decode(1, b_at, 384);
    for (int x = 0; x < 768; x++) ASSERT_EQ(decoded_line[1].transparency[x], 0) << x;
}

TEST_F(PlaneDecoding, RunLengthRunCutAtTheEndIsLoggedOnce) {
    LogCapture log;
    const uint32_t at = 0x290000;
    // Two runs of 250 in a line of 384: the first leaves 134 pixels, so the second is shortened
    // but both its bytes still count as read.
    guest_write8(at, 0x83);
    guest_write8(at + 1, 250);
    guest_write8(at + 2, 0x84);
    guest_write8(at + 3, 250);   // 134 pixels left: cut
    decoder.icm = 0x03;
    // In these tests the value 2 in the display parameters selects run-length decoding for the
    // plane.
    decoder.plane[0].display_parameters = 2;
    // The same line twice, from the same address, so that a second message would have its chance
    // to appear.
    decode(0, at, 4);
    decode(0, at, 4);
    EXPECT_NE(log.text().find("run-length line at 290000: a run cut at the end of the line\n"), std::string::npos);
    // The second search starts one character after the first match. Were there no match at all
    // this line would pass too, which is why the check above it is needed.
    EXPECT_EQ(log.text().find("cut at the end", log.text().find("cut at the end") + 1), std::string::npos);
}

// A code below 0x80 is one source pixel. A code from 0x80 up is a run of the colour in its low
// bits, with the length in the next byte, and length 0 means to the end of the line. Each case
// lists the codes, the bytes the decoder must take and the runs they stand for.
TEST_F(PlaneDecoding, RunLengthRules) {
    struct Case {
        const char* what;
        uint32_t icm;
        int plane;
        std::vector<uint8_t> codes;
        uint32_t consumed;
        std::vector<std::pair<int, uint32_t>> runs;   // (source pixels, CLUT index), in order
    };
    // 400 single codes for a line of 384, so 16 valid codes lie beyond the end and must be neither
    // drawn nor counted.
    std::vector<uint8_t> singles(400);
    for (size_t i = 0; i < singles.size(); i++) singles[i] = uint8_t(i % 128);
    std::vector<std::pair<int, uint32_t>> single_runs;
    for (uint32_t i = 0; i < 384; i++) single_runs.push_back({1, i % 128});
    // In the third case 1 + 3 + 1 pixels go first, and the run of length 0 fills the other 379. In
    // the cut case 200 pixels leave 184 of the 250 asked for, and the byte 0x55 after it stays
    // unread.
    const Case cases[] = {
        {"one run to the end", 0x03, 0, {0x85, 0x00}, 2, {{384, 5}}},
        {"upper half on plane B", 0x0300, 1, {0x85, 0x00}, 2, {{384, 133}}},
        {"singles and counted runs", 0x03, 0, {0x01, 0x82, 0x03, 0x7F, 0x90, 0x00}, 6, {{1, 1}, {3, 2}, {1, 0x7F}, {379, 0x10}}},
        {"a run cut at the end", 0x03, 0, {0x83, 200, 0x84, 250, 0x55}, 4, {{200, 3}, {184, 4}}},
        {"codes past the line are not read", 0x03, 0, singles, 384, single_runs},
        {"CLUT8 masks bit 7 too", 0x01, 0, {0xFF, 0x00}, 2, {{384, 0x7F}}},
        {"DYUV plane decodes by the CLUT", 0x05, 0, {0x81, 0x00}, 2, {{384, 1}}},
    };
    const uint32_t at = 0x260000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the codes of the case before, which used the same address.
        guest_fill(at, 0x00, 1024);
        for (size_t i = 0; i < c.codes.size(); i++) guest_write8(at + uint32_t(i), c.codes[i]);
        decoder.icm = c.icm;
        decoder.plane[c.plane].display_parameters = 0x000002;
        decode(c.plane, at, c.consumed);
        std::vector<uint32_t> expected;
        for (auto [count, index] : c.runs)
            for (int i = 0; i < count; i++) expected.push_back(decoder.clut[index]);
        expect_pairs(c.plane, expected);
    }
}

// With coding 11 a run-length code holds two 3-bit colours, bits 4 to 6 for the left output pixel
// and bits 0 to 2 for the right. Bit 7 still marks a run, and its length counts source pixels, so
// a run repeats the pair of colours.
TEST_F(PlaneDecoding, RunLengthClut4GivesTwoColoursPerPixel) {
    const uint32_t at = 0x270000;
    guest_write8(at, 0xB5);   // run: colours 3 and 5
    guest_write8(at + 1, 10);
    guest_write8(at + 2, 0x47);   // single: colours 4 and 7
    guest_write8(at + 3, 0xA1);   // run to the end: 2 and 1
    guest_write8(at + 4, 0);
    decoder.icm = 0x0B00;
    decoder.plane[1].display_parameters = 2;
    decode(1, at, 5);
    // Source pixel 10 is the single code, so output pixels 20 and 21 are entries 4 and 7 of plane
    // B's upper half, 132 and 135.
    for (int x = 0; x < 768; x++) {
        int source = x / 2;
        uint32_t first = source < 10 ? 3 : source == 10 ? 4 : 2;
        uint32_t second = source < 10 ? 5 : source == 10 ? 7 : 1;
        ASSERT_EQ(decoded_line[1].pixels[x], decoder.clut[(x % 2 ? second : first) + 128]) << x;
    }
}

// Run-length lines of every make against a plain decoding of the codes:
// singles, runs of 1 to 64 source pixels, runs of 0 (to the end), runs cut at
// the end, lines near the top of memory, both planes, both CLUT banks and
// CLUT3. Every pixel of the line is checked, over pixels left by a line before.
TEST_F(PlaneDecoding, RunLengthLinesMatchAPlainDecoding) {
    struct Make {
        int plane;
        uint32_t icm;
        bool clut3;
        uint32_t offset;
    };
    // Seven makes against the other cycles of 4, 9 and 13 rounds: none shares a factor with 7, so
    // over 700 rounds each make meets the long runs, the addresses near the top and the lines of
    // singles alone.
    const Make makes[] = {
        {0, 0x000003, false, 0},   {1, 0x000300, false, 128}, {0, 0x000004, false, 0},
        {0, 0x400004, false, 128}, {1, 0x400400, false, 128}, {0, 0x00000B, true, 0},
        {1, 0x000B00, true, 128},
    };
    for (int round = 0; round < 700; round++) {
        SCOPED_TRACE(round);
        const Make& make = makes[size_t(round) % std::size(makes)];
        // One round in nine starts within the last 256 bytes of memory, so its codes can go on at
        // address 0. The others vary the start by up to 63 bytes to cover different alignments.
        const uint32_t at = round % 9 == 8 ? 0xFFFF00u + random_u32() % 0xF0 : 0x240000u + random_u32() % 64;
        const int longest = round % 4 == 0 ? 200 : 64;
        std::vector<uint8_t> codes;
        std::vector<uint8_t> source;   // each source pixel's code byte
        uint32_t consumed = 0;
        // Builds the codes and their meaning side by side: `codes` goes to guest memory, `source`
        // notes for each source pixel the code it came from, and `consumed` counts the bytes the
        // decoder must take.
        while (source.size() < 384) {
            const uint32_t r = random_u32();
            const uint8_t b = uint8_t(r >> 8);
            if ((r & 3) != 0 || round % 13 == 12) {
                codes.push_back(b & 0x7F);
                source.push_back(b & 0x7F);
                consumed += 1;
                continue;
            }
            int n = int(r >> 16) % longest + 1;
            // About one run in sixteen gets length 0. It fills the line in `source`, so it also
            // ends this loop.
            if ((r >> 28) == 0) n = 0;
            codes.push_back(b | 0x80);
            codes.push_back(uint8_t(n));
            consumed += 2;
            // A run longer than the rest of the line stops at 384, yet its two bytes have been
            // counted already.
            const size_t end = n == 0 ? 384 : std::min<size_t>(384, source.size() + size_t(n));
            source.resize(end, uint8_t(b | 0x80));
        }
        // Random codes after the line's last one. A decoder that goes on too far moves its address
        // beyond `consumed`, or draws pixels that do not belong there.
        for (int i = 0; i < 32; i++) codes.push_back(uint8_t(random_u32()));   // past the line's end
        for (size_t i = 0; i < codes.size(); i++) guest_write8(at + uint32_t(i), codes[i]);
        // One random colour over the whole line first, so a pixel the decoder leaves out shows the
        // old value and fails.
        std::fill(std::begin(decoded_line[make.plane].pixels), std::end(decoded_line[make.plane].pixels), random_u32());
        decoder.icm = make.icm;
        decoder.plane[make.plane].display_parameters = 2;
        LogCapture log;
        decode(make.plane, at, consumed);
        for (int x = 0; x < 768; x++) {
            const uint8_t b = source[size_t(x / 2)];
            // Code 0xB5 means entries 3 and 5 for the left and right pixel in the CLUT3 form, and
            // entry 0x35 for both in the others. The run bit kept in `source` is masked off here.
            const uint32_t index = make.clut3 ? (x % 2 ? b & 7u : b >> 4 & 7u) : b & 0x7Fu;
            ASSERT_EQ(decoded_line[make.plane].pixels[x], decoder.clut[index + make.offset]) << "x " << x;
        }
    }
}

// Both run-length kernels against the codes' meaning: singles, runs, runs of
// 0 and runs cut at the line's end, with CLUT3's two colours per source pixel
// and the others' one; the bytes taken and the cut.
TEST_F(PlaneDecoding, RunLengthKernelsFollowTheCodes) {
    using Kernel = uint32_t (*)(const uint8_t*, const uint32_t*, bool, uint32_t*, bool&);
    // A kernel takes the codes, the 128 colours of one table half, the CLUT3 flag and the target.
    // It returns the number of code bytes taken and reports a cut run through its last argument.
    // Choosing the half is left to the caller.
    std::vector<Kernel> kernels = {run_length_line_sse2};
    if (host_has_avx2()) kernels.push_back(run_length_line_avx2);
    std::vector<uint32_t> colours(128);
    for (uint32_t& c : colours) c = random_u32() & 0xFFFFFF;
    for (Kernel kernel : kernels)
        for (int round = 0; round < 2000; round++) {
            SCOPED_TRACE(round);
            const bool clut3 = round % 2 == 1;
            const int longest = round % 4 < 2 ? 255 : 30;
            std::vector<uint8_t> codes, source;   // each source pixel's code byte
            bool cut = false;
            while (source.size() < 384) {
                const uint32_t r = random_u32();
                const uint8_t b = uint8_t(r >> 8);
                if ((r & 1) != 0) {
                    codes.push_back(b & 0x7F);
                    source.push_back(b & 0x7F);
                    continue;
                }
                const int n = (r >> 28) == 0 ? 0 : int(r >> 16) % longest + 1;
                codes.push_back(b | 0x80);
                codes.push_back(uint8_t(n));
                const size_t rest = 384 - source.size();
                // A run that fits exactly is not cut: with 134 pixels left, length 134 gives false
                // and 135 gives true. A cut ends the loop, so the flag keeps the result for the
                // line's last run.
                cut = n > int(rest);
                source.resize(n == 0 || cut ? 384 : source.size() + size_t(n), uint8_t(b | 0x80));
            }
            // Noted before the padding. The longest line is 384 runs of length 1, or 768 bytes,
            // and the padding fills the buffer to 784, which leaves 16 readable bytes even after
            // that one.
            const size_t taken = codes.size();
            while (codes.size() < 2 * 384 + 16) codes.push_back(uint8_t(random_u32()));   // past the line
            // The colours have a zero top byte, so the fill value can never pass for one and an
            // unwritten pixel fails. The 48 entries after the line are spare room whose content is
            // not checked.
            std::vector<uint32_t> out(768 + 48, 0xDEADBEEF);
            // Starts as the opposite of the right answer, so a kernel that sets the flag just for
            // cut lines fails on the others.
            bool got_cut = !cut;
            ASSERT_EQ(kernel(codes.data(), colours.data(), clut3, out.data(), got_cut), taken);
            ASSERT_EQ(got_cut, cut);
            // CLUT3 gives two colours per source pixel and fills 768 entries. The other codings
            // give 384, which are widened in a separate step.
            for (int x = 0; x < (clut3 ? 768 : 384); x++) {
                const uint8_t b = source[size_t(clut3 ? x / 2 : x)];
                const uint32_t index = clut3 ? (x % 2 ? b & 7u : b >> 4 & 7u) : b & 0x7Fu;
                ASSERT_EQ(out[size_t(x)], colours[index]) << "x " << x;
            }
        }
}

// Off and unsupported differ: a plane that is off keeps its old pixels, while an unsupported
// coding clears the line to 0. Neither moves the display address.
TEST_F(PlaneDecoding, OffAndUnsupportedCodings) {
    const uint32_t at = 0x280000;
    decoder.icm = 0x01;
    decode(0, at, 384);
    // A copy of a properly decoded line, as the buffer itself is what must stay unchanged.
    std::vector<uint32_t> before(decoded_line[0].pixels, decoded_line[0].pixels + 768);
    decoder.icm = 0x00;   // off: the pixels and the address stay
    decode(0, at, 0);
    EXPECT_EQ(decoded_line[0].coding, 0);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), decoded_line[0].pixels));
    for (uint32_t coding : {2u, 6u, 7u, 8u, 9u, 10u, 12u, 15u}) {
        decoder.icm = coding << 8;
        decode(1, at, 0);
        for (int x = 0; x < 768; x++) ASSERT_EQ(decoded_line[1].pixels[x], 0u) << coding;
    }
}

TEST_F(PlaneDecoding, LinesNearTheTopOfMemoryWrapToAddressZero) {
    LogCapture log;
    // The writes pass 0xFFFFFF too, so the test relies on `guest_write8` wrapping as the decoder
    // must: byte 128 of the line lies at address 0.
    for (uint32_t i = 0; i < 384; i++) guest_write8(0xFFFF80 + i, uint8_t(i));   // wraps after 128 bytes
    decoder.icm = 0x01;
    decode(0, 0xFFFF80, 384);
    std::vector<uint32_t> expected;
    for (uint32_t i = 0; i < 384; i++) expected.push_back(decoder.clut[i & 0xFF]);
    expect_pairs(0, expected);
    decoder.plane[0].display_parameters = 2;
    // Here the wrap falls between the two bytes of one code. The run of length 0 fills the line
    // with entry 5, and the address moves by 2.
    guest_write8(0xFFFFFF, 0x85);   // a run code whose count byte is at address 0
    guest_write8(0x000000, 0x00);
    decode(0, 0xFFFFFF, 2);
    expect_pairs(0, std::vector<uint32_t>(384, decoder.clut[5]));
    // Both lines above wrapped, yet the message may appear just once.
    size_t first = log.text().find("runs past the end of memory");
    EXPECT_NE(first, std::string::npos);
    EXPECT_EQ(log.text().find("runs past the end of memory", first + 1), std::string::npos);
}

// A line of a field that is not shown is skipped: the display addresses move
// and the log-once messages come exactly as decoding the line would make them.
TEST_F(PlaneDecoding, SkippingALineDoesToTheDecoderWhatDecodingDoes) {
    // Each case runs twice from the same state, once decoded and once skipped. The pixels are not
    // compared, since a skipped line has none to show.
    struct Case {
        const char* what;
        int plane;
        uint32_t icm;
        uint32_t parameters;   // display parameters of the plane
        uint32_t address;
    };
    const Case cases[] = {
        {"CLUT8", 0, 0x000001, 0, 0x200000},
        {"CLUT7 on plane B", 1, 0x000300, 0, 0x200000},
        {"coding 4 with bit 22", 0, 0x400004, 0, 0x200000},
        {"DYUV", 0, 0x000005, 0, 0x200000},
        {"CLUT4 at normal resolution", 0, 0x00000B, 0, 0x200000},
        {"CLUT4 at double resolution", 0, 0x00000B, 0x100, 0x200000},
        {"RGB555 on plane B", 1, 0x000101, 0, 0x200000},
        {"RGB555 with plane A's line past the top of memory", 1, 0x000100, 0, 0x200000},   // plane A off
        {"a line past the top of memory", 0, 0x000001, 0, 0xFFFF80},
        {"run-length CLUT7 with a cut run", 0, 0x000003, 2, 0x290000},
        {"run-length CLUT4 on plane B", 1, 0x000B00, 2, 0x290000},
        {"run-length codes past the top of memory", 0, 0x000003, 2, 0xFFFFFE},
        {"plane off", 0, 0x000000, 0, 0x200000},
        {"unsupported coding", 0, 0x000002, 0, 0x200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t after[2][2];
        std::string logged[2];
        for (int skip = 0; skip < 2; skip++) {
            // Both passes need the same start, and that includes the messages that are logged
            // once: if the first pass used them up, the second would log nothing and the texts
            // would differ.
            video_test_reset();
            for (uint32_t i = 0; i < 0x1000; i++) guest_write8(0x200000 + i, uint8_t(i * 37 + 5));
            // Run-length codes: runs of 200, the second one cut, and single pixels.
            const uint8_t codes[] = {0x83, 200, 0x11, 0x84, 250, 0x12, 0x13};
            // The same codes at two places, the second running over the top of memory after two
            // bytes. Runs of 200 and 1 leave 183 pixels, so the run of 250 is cut and the last two
            // codes are never reached.
            for (uint32_t i = 0; i < sizeof codes; i++) {
                guest_write8(0x290000 + i, codes[i]);
                guest_write8(0xFFFFFE + i, codes[i]);
            }
            decoder.icm = c.icm;
            decoder.plane[c.plane].display_parameters = c.parameters;
            decoder.plane[c.plane].display_address = c.address;
            // Plane A's address is chosen by words in the case's name. Renaming that case without
            // care would silently drop its special address, and it would then test an ordinary
            // line.
            decoder.plane[0].display_address = std::string(c.what).find("plane A's line") != std::string::npos
                                                   ? 0xFFFF00
                                                   : decoder.plane[0].display_address;
            LogCapture log;
            // Plane A first, as a field does: plane B's RGB555 takes plane A's line start.
            if (c.plane == 1) {
                if (skip) skip_plane_line(0);
                else decode_plane_line(0);
            }
            if (skip) skip_plane_line(c.plane);
            else decode_plane_line(c.plane);
            after[skip][0] = decoder.plane[0].display_address;
            after[skip][1] = decoder.plane[1].display_address;
            logged[skip] = log.text();
        }
        // Both registers are compared, because in the plane B cases plane A's line was handled
        // too.
        EXPECT_EQ(after[1][0], after[0][0]);
        EXPECT_EQ(after[1][1], after[0][1]);
        EXPECT_EQ(logged[1], logged[0]);
    }
    // The cases reach both messages, so that the comparison covers them.
    video_test_reset();
    // The loop above would also pass if no case logged anything, as two empty texts are equal.
    // This part shows that skipping really gives both messages.
    LogCapture log;
    decoder.plane[0].display_address = 0xFFFF80;
    decoder.icm = 0x000001;
    skip_plane_line(0);
    guest_write8(0x290000, 0x83);
    guest_write8(0x290001, 250);
    guest_write8(0x290002, 0x84);
    guest_write8(0x290003, 250);
    decoder.plane[0].display_parameters = 2;
    decoder.plane[0].display_address = 0x290000;
    decoder.icm = 0x000003;
    skip_plane_line(0);
    // Two run codes of two bytes each, the second one cut: four bytes taken.
    EXPECT_EQ(decoder.plane[0].display_address, 0x290004u);
    EXPECT_NE(log.text().find("runs past the end of memory"), std::string::npos);
    EXPECT_NE(log.text().find("a run cut at the end of the line"), std::string::npos);
}

// Run-length lines of every make: long stretches of single pixels, runs of 0
// (to the end), runs cut at the end, lines of 2,000 codes, near the top of
// memory: a hidden line ends where the decoded one does, cut or not.
TEST_F(PlaneDecoding, HiddenRunLengthLinesEndWhereDecodedOnesDo) {
    for (int round = 0; round < 400; round++) {
        SCOPED_TRACE(round);
        // The 4,200 bytes written below reach past the top of memory from any of the high
        // addresses, so those rounds hold codes on both sides of the wrap.
        const uint32_t at = round % 7 == 6 ? 0xFFF000u + random_u32() % 0xE00 : 0x200000u + random_u32() % 64;
        // Drawn once per round, so some lines are nearly all singles and others nearly all runs,
        // which gives very different line lengths in bytes.
        const int singles_percent = int(random_u32() % 101);
        std::vector<uint8_t> bytes(4200);
        for (size_t i = 0; i < bytes.size(); i++) {
            const uint32_t r = random_u32();
            if (int(r % 100) < singles_percent) bytes[i] = uint8_t(r >> 8 & 0x7F);
            else bytes[i] = uint8_t(0x80 | (r >> 8 & 0x7F));
            // A zero byte has two meanings by its place: as a code it is one pixel of entry 0, as
            // a length it runs to the end of the line.
            if ((r >> 20 & 15) == 0) bytes[i] = 0;   // as a run's count: to the end of the line
        }
        // Code and length are both 0x80 here. Three runs of 128 fill the 384 pixels exactly, so
        // the line takes 6 bytes and is not cut.
        if (round % 5 == 0) std::fill(bytes.begin(), bytes.end(), uint8_t(0x80));   // run codes of 128
        if (round % 11 == 0) std::fill(bytes.begin(), bytes.end(), uint8_t(0x05));   // never ends by width
        uint32_t after[2];
        bool cut[2];
        for (int skip = 0; skip < 2; skip++) {
            video_test_reset();
            for (size_t i = 0; i < bytes.size(); i++) guest_write8(at + uint32_t(i), bytes[i]);
            // One round in three uses the form with two colours per source pixel. Code lengths are
            // the same in both forms, so the end of the line must be found alike.
            decoder.icm = round % 3 ? 0x000003 : 0x00000B;
            decoder.plane[0].display_parameters = 2;
            decoder.plane[0].display_address = at;
            LogCapture log;
            if (skip) skip_plane_line(0);
            else decode_plane_line(0);
            after[skip] = decoder.plane[0].display_address;
            cut[skip] = log.text().find("a run cut") != std::string::npos;
        }
        EXPECT_EQ(after[1], after[0]);
        EXPECT_EQ(cut[1], cut[0]);
    }
}

// Mixing. Lines are set directly; `paired` is derived from the content.
static void set_line(int plane, int32_t coding, const std::vector<uint32_t>& pixels, const std::vector<uint8_t>& bytes) {
    // An empty `bytes` means transparency 0 along the line.
    DecodedLine& line = decoded_line[plane];
    line.coding = coding;
    bool paired = true;
    for (int x = 0; x < 768; x++) {
        line.pixels[x] = pixels[size_t(x)];
        line.transparency[x] = bytes.empty() ? 0 : bytes[size_t(x)];
        // A line is paired when each odd pixel equals its left neighbour in colour and in
        // transparency byte. One differing pixel clears the flag for the whole line. The flag has
        // to be true to the content, since a mixer may use it to treat two pixels as one.
        if (x % 2 && (line.pixels[x] != line.pixels[x - 1] || line.transparency[x] != line.transparency[x - 1]))
            paired = false;
    }
    line.paired = paired;
}

// Takes over the reset and the random colour table.
class LineMixing : public PlaneDecoding {};

// Transparency by mode: key match, transparency byte, region flags.
static bool expected_transparent(uint32_t mode, bool key, bool byte, bool f0, bool f1) {
    // Modes 9 to 12 are the opposites of 1 to 4, but 13 and 14 are not the opposites of 5 and 6.
    // Mode 5 is transparent if either flag or key holds, mode 13 unless both hold, so with the
    // flag set and no key match both are transparent.
    switch (mode) {
    case 0: return true;
    case 1: return key;
    case 2: return byte;
    case 3: return f0;
    case 4: return f1;
    case 5: return f0 || key;
    case 6: return f1 || key;
    case 9: return !key;
    case 10: return !byte;
    case 11: return !f0;
    case 12: return !f1;
    case 13: return !f0 || !key;
    case 14: return !f1 || !key;
    default: return false;   // 7, 8, 15
    }
}

TEST_F(LineMixing, TheSixteenTransparencyModes) {
    // Plane B in four stretches: key match without and with the byte set,
    // no match without and with it. The key ignores the low two bits of each
    // channel and the masked bits.
    const uint32_t key = 0x404040, colour_b = 0x80A020, colour_a = 0x20C060, backdrop = 0x1;   // blue at level 126
    std::vector<uint32_t> pixels_b(768);
    std::vector<uint8_t> bytes_b(768);
    for (int x = 0; x < 768; x++) {
        int stretch = x / 192;
        // Both colours match the key 0x404040: 0x434143 differs in the low two bits of its
        // channels, 0x40C040 in green's top bit, which the mask leaves out. They change every
        // second pixel, so the line stays paired.
        pixels_b[size_t(x)] = stretch < 2 ? ((x / 2) % 2 == 0 ? 0x434143u : 0x40C040u) : colour_b;
        bytes_b[size_t(x)] = uint8_t(stretch % 2);
    }
    for (uint32_t mode = 0; mode < 16; mode++) {
        // Values 0 to 3 are the four settings of the two flags, written through region registers.
        // Value 4 expects the same as 0 but leaves the registers as the reset made them.
        for (int flags = 0; flags < 5; flags++) {   // 4: both flags clear with no region register at all
            bool f0 = flags & 1, f1 = flags & 2;
            for (bool mixing : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "mode " << mode << " flags " << flags << " mixing " << mixing);
                video_test_reset();
                set_line(0, 3, std::vector<uint32_t>(768, colour_a), {});
                set_line(1, 1, pixels_b, bytes_b);
                decoder.plane[1].transparent_colour = key;
                decoder.plane[1].mask_colour = 0x008000;   // green's top bit is not compared
                decoder.backdrop = backdrop;
                decoder.plane_order = 1;   // B in front
                // Mixing: plane A always transparent, so a clear plane B shows the backdrop.
                decoder.tcr = mixing ? mode << 8 : 0x800008 | mode << 8;
                if (flags < 4) {
                    // Operation 8 clears a region flag and 9 sets it, bit 16 names the flag and
                    // the low bits give the position. At position 0 the setting holds for the
                    // whole line.
                    decoder.region[0] = (8u | f0) << 20 | 0 << 16;
                    decoder.region[1] = (8u | f1) << 20 | 1 << 16;
                }
                mix_line(3);
                for (int stretch = 0; stretch < 4; stretch++) {
                    // The first two pixels and the last of each stretch, so that a change of rule
                    // one pixel early or late is seen.
                    for (int x : {stretch * 192, stretch * 192 + 1, stretch * 192 + 191}) {
                        bool clear = expected_transparent(mode, stretch < 2, stretch % 2, f0, f1);
                        // An opaque plane B shows itself in both forms, since a transparent plane
                        // A adds nothing when mixing. A clear plane B shows the backdrop when
                        // mixing and plane A otherwise. No weights are set here, so the test
                        // relies on the reset leaving ones that do not change a colour.
                        uint32_t shown = !clear ? pixels_b[size_t(x)] : mixing ? rgb(16, 16, 126) : colour_a;
                        ASSERT_EQ(frame_buffer[3 * 768 + x], expanded_colour(shown)) << "x " << x;
                    }
                }
            }
        }
    }
}

// Whole lines of random content against the definitions, pixel by pixel,
// for every pair of transparency modes, both display forms, both plane
// orders, lines in pairs and not, with keys matching here and there and
// transparency bytes set here and there.
TEST_F(LineMixing, RandomLinesUnderEveryRule) {
    // 0x404040 and 0x434143 match the same key, as the low two bits of a channel are not compared.
    // Random colours alone would hardly ever match one.
    const uint32_t palette[] = {0x404040, 0x434143, 0x20C060, 0x80A020, 0xEBEBEB, 0x101010, 0x7F00FF, 0x00FF7F};
    for (int round = 0; round < 64; round++) {
        // 7 is odd, so plane B also passes through all sixteen modes. Round 5 pairs mode 5 on
        // plane A with 38 % 16 = 6 on plane B.
        const uint32_t mode_a = round % 16, mode_b = (round * 7 + 3) % 16;
        for (bool mixing : {true, false}) {
            for (bool paired : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "modes " << mode_a << " " << mode_b << " mixing " << mixing
                                                  << " paired " << paired);
                video_test_reset();
                std::vector<uint32_t> pixels[2] = {std::vector<uint32_t>(768), std::vector<uint32_t>(768)};
                std::vector<uint8_t> bytes[2] = {std::vector<uint8_t>(768), std::vector<uint8_t>(768)};
                for (int p = 0; p < 2; p++)
                    for (int x = 0; x < 768; x++) {
                        // Odd pixels copy their left neighbour, colour and byte, which makes
                        // `set_line` find the line paired.
                        if (paired && x % 2) {
                            pixels[p][size_t(x)] = pixels[p][size_t(x - 1)];
                            bytes[p][size_t(x)] = bytes[p][size_t(x - 1)];
                            continue;
                        }
                        uint32_t r = random_u32();
                        pixels[p][size_t(x)] = r & 1 ? palette[r >> 8 & 7] : (r >> 8) & 0xFFFFFF;
                        bytes[p][size_t(x)] = uint8_t(r >> 4 & 1);
                    }
                set_line(0, 3, pixels[0], bytes[0]);
                set_line(1, round % 5 == 4 ? 0 : 1, pixels[1], bytes[1]);   // now and then plane B off
                // Plane A has full weight in two rounds of three and a random one otherwise, so
                // both the unchanged and the scaled colours are covered.
                const int weight[2] = {round % 3 ? 63 : int(random_u32() % 64), int(random_u32() % 64)};
                decoder.plane[0].icf = weight[0];
                decoder.plane[1].icf = weight[1];
                decoder.plane[0].transparent_colour = 0x404040;
                decoder.plane[1].transparent_colour = palette[round % 8];
                // 0x030303 covers bits that are never compared, so it must make no difference.
                // Plane B's mask takes green's top bit out of the comparison.
                decoder.plane[0].mask_colour = round % 2 ? 0x030303 : 0;
                decoder.plane[1].mask_colour = 0x008000;
                decoder.backdrop = uint32_t(round % 16);
                decoder.plane_order = uint32_t(round / 16 % 2);
                decoder.tcr = (mixing ? 0 : 0x800000) | mode_b << 8 | mode_a;
                // With no region operations both flags stay clear, which is why the reference
                // below is given false for them.
                for (uint32_t& r : decoder.region) r = 0;
                mix_line(5);
                // Backdrop bit 3 picks level 235 or 126, and bits 2, 1 and 0 switch red, green and
                // blue on.
                const int level = decoder.backdrop & 8 ? 235 : 126;
                const int backdrop[3] = {decoder.backdrop & 4 ? level : 16, decoder.backdrop & 2 ? level : 16,
                                         decoder.backdrop & 1 ? level : 16};
                for (int x = 0; x < 768; x++) {
                    bool clear[2];
                    for (int p = 0; p < 2; p++) {
                        const uint32_t care = ~decoder.plane[p].mask_colour & 0xFCFCFC;
                        const bool key = ((pixels[p][size_t(x)] ^ decoder.plane[p].transparent_colour) & care) == 0;
                        // A plane that is off is transparent whatever its mode says.
                        clear[p] = decoded_line[p].coding == 0 ||
                                   expected_transparent(p ? mode_b : mode_a, key, bytes[p][size_t(x)] != 0, false, false);
                    }
                    const int front = decoder.plane_order == 1 ? 1 : 0;
                    int out[3];
                    for (int c = 0; c < 3; c++) {
                        const int a = weigh(channel(pixels[0][size_t(x)], c), weight[0]);
                        const int b = weigh(channel(pixels[1][size_t(x)], c), weight[1]);
                        int v;
                        // The backdrop is shown unweighted, and just where both planes are
                        // transparent. When mixing, a transparent plane counts as black, level 16,
                        // and one 16 is taken off the sum: 126 + 126 - 16 = 236. Without mixing
                        // the front plane wins if it is opaque, otherwise the other one.
                        if (clear[0] && clear[1]) v = backdrop[c];
                        else if (mixing) v = (clear[0] ? 16 : a) + (clear[1] ? 16 : b) - 16;
                        else v = !clear[front] ? (front ? b : a) : (front ? a : b);
                        // Sums can leave the 8-bit range: 235 + 235 - 16 = 454, which comes out as
                        // 255.
                        out[c] = expand(v);
                    }
                    ASSERT_EQ(frame_buffer[5 * 768 + x], rgb(out[0], out[1], out[2])) << "x " << x;
                }
            }
        }
    }
}

// The two vector mixers give the same bits (where the host has AVX2).
TEST_F(LineMixing, TheVectorMixersAgree) {
    if (!host_has_avx2()) GTEST_SKIP() << "no AVX2 on this host";
    std::vector<uint32_t> pixels[2] = {std::vector<uint32_t>(768), std::vector<uint32_t>(768)};
    std::vector<uint8_t> bytes[2] = {std::vector<uint8_t>(768), std::vector<uint8_t>(768)};
    std::vector<uint32_t> with_sse2(768), with_avx2(768);
    for (int round = 0; round < 2000; round++) {
        // The jobs are built by hand and do not pass through the decoder's registers, so the
        // mixers meet combinations of flags that the other tests may not reach.
        MixJob job;
        const bool paired = round & 1;
        for (int p = 0; p < 2; p++) {
            for (int x = 0; x < 768; x++) {
                uint32_t r = random_u32();
                pixels[p][size_t(x)] = paired && x % 2 ? pixels[p][size_t(x - 1)] : r & 0xFFFFFF;
                bytes[p][size_t(x)] = paired && x % 2 ? bytes[p][size_t(x - 1)] : uint8_t(r >> 24 & 1);
            }
            const uint32_t r = random_u32();
            // The braces fill the members in the order `MixJob` declares them, so reordering that
            // struct changes what is tested here. The key colour is taken from the plane's own
            // pixels to be sure of at least one match, and the shorter mask 0xF0F0F0 makes more
            // colours match.
            job.plane[p] = {pixels[p].data(), bytes[p].data(), pixels[p][size_t(r % 768)], r & 0x10 ? 0xFCFCFCu : 0xF0F0F0u,
                            int32_t(r >> 8 & 63), (r & 7) != 0, (r & 0x100) != 0, (r & 0x200) != 0, (r & 0x400) != 0,
                            (r & 0x800) != 0};
        }
        job.backdrop = random_u32() & 0xFFFFFF;
        job.mixing = round & 2;
        job.b_in_front = round & 4;
        job.paired = paired;
        mix_line_sse2(job, with_sse2.data());
        mix_line_avx2(job, with_avx2.data());
        ASSERT_EQ(with_sse2, with_avx2) << "round " << round;
    }
}

// A compact job (384 source pixels and bytes per plane) mixes to the bits of
// the paired job of the same lines, with SSE2 and with AVX2.
TEST_F(LineMixing, CompactLinesMixAsTheirPairedLines) {
    std::vector<uint32_t> wide[2] = {std::vector<uint32_t>(768), std::vector<uint32_t>(768)};
    std::vector<uint8_t> wide_bytes[2] = {std::vector<uint8_t>(768), std::vector<uint8_t>(768)};
    std::vector<uint32_t> source[2] = {std::vector<uint32_t>(384), std::vector<uint32_t>(384)};
    std::vector<uint8_t> source_bytes[2] = {std::vector<uint8_t>(384), std::vector<uint8_t>(384)};
    std::vector<uint32_t> paired_out(768), compact_out(768);
    using Mixer = void (*)(const MixJob&, uint32_t*);
    std::vector<Mixer> mixers = {mix_line_sse2};
    if (host_has_avx2()) mixers.push_back(mix_line_avx2);
    for (int round = 0; round < 1000; round++) {
        MixJob paired, compact;
        for (int p = 0; p < 2; p++) {
            for (int x = 0; x < 384; x++) {
                uint32_t r = random_u32();
                // One random colour goes to place x of the compact line and to places 2x and 2x +
                // 1 of the wide one. About half are 0x404040, so that the key often matches.
                source[p][size_t(x)] = wide[p][size_t(2 * x)] = wide[p][size_t(2 * x + 1)] =
                    r & 0x100 ? 0x404040 : r >> 8 & 0xFFFFFF;
                source_bytes[p][size_t(x)] = wide_bytes[p][size_t(2 * x)] = wide_bytes[p][size_t(2 * x + 1)] =
                    uint8_t(r & 1);
            }
            const uint32_t r = random_u32();
            paired.plane[p] = {wide[p].data(), wide_bytes[p].data(), r & 0x10 ? 0x404040u : source[p][r % 384],
                               0xFCFCFCu, int32_t(r >> 8 & 63), (r & 7) != 0, (r & 0x100) != 0, (r & 0x200) != 0,
                               (r & 0x400) != 0, (r & 0x800) != 0};
            // The whole plane is copied and just the two pointers are replaced, so key, mask,
            // weight and flags cannot differ between the two jobs.
            compact.plane[p] = paired.plane[p];
            compact.plane[p].pixels = source[p].data();
            compact.plane[p].bytes = source_bytes[p].data();
        }
        paired.backdrop = compact.backdrop = random_u32() & 0xFFFFFF;
        paired.mixing = compact.mixing = round & 2;
        paired.b_in_front = compact.b_in_front = round & 4;
        // A compact job is marked as paired as well. It reads 384 entries per plane but still
        // writes 768 pixels.
        paired.paired = compact.paired = true;
        compact.compact = true;
        for (Mixer mix : mixers) {
            mix(paired, paired_out.data());
            mix(compact, compact_out.data());
            ASSERT_EQ(compact_out, paired_out) << "round " << round;
        }
    }
}

// Lines decoded for a shown field (compact where they can be) mix to the
// bits of the same lines decoded in full, for pairs of codings on the two
// planes under random transparency, weights, plane order and pixel hold.
TEST_F(LineMixing, ShownLinesMixAsFullyDecodedOnes) {
    struct Form {
        const char* what;
        uint32_t icm;
        uint32_t parameters[2];
    };
    // The first name is plane A's form and the second plane B's, matching the low and high coding
    // in `icm` and the two parameters. Which plane lies in front is random and does not follow the
    // word "over".
    const Form forms[] = {
        {"run-length CLUT3 over CLUT4", 0x000B0B, {0x002, 0x000}},
        {"CLUT4 over run-length CLUT3", 0x000B0B, {0x000, 0x002}},
        {"CLUT4 double over CLUT7", 0x000B03, {0x100, 0x000}},
        {"CLUT7 over CLUT4 double", 0x000B03, {0x000, 0x100}},
        {"run-length CLUT7 over DYUV", 0x000503, {0x002, 0x000}},
        {"run-length CLUT7 over run-length CLUT3", 0x000B03, {0x002, 0x002}},
        {"CLUT4 double over CLUT4 double", 0x000B0B, {0x100, 0x100}},
        {"CLUT8 over RGB 5:5:5", 0x000101, {0x000, 0x000}},
    };
    const uint32_t at[2] = {0x210000, 0x230000};
    LogCapture log;
    for (int round = 0; round < 400; round++) {
        const Form& form = forms[size_t(round) % std::size(forms)];
        SCOPED_TRACE(::testing::Message() << form.what << ", round " << round);
        for (int p = 0; p < 2; p++)
            for (uint32_t i = 0; i < 800; i++) {
                const uint32_t r = random_u32();
                // About half of the bytes are zero. As run lengths they fill the line, and as DYUV
                // codes they keep the colour. 800 bytes hold even the longest run-length line, 768
                // bytes.
                guest_write8(at[p] + i, uint8_t(r & 0x400 ? 0 : r >> 8));
            }
        const uint32_t r = random_u32();
        decoder.icm = form.icm;
        decoder.tcr = (r & 0xF) | (r >> 4 & 0xF) << 8 | (r & 0x100 ? 0x800000u : 0u);
        decoder.plane_order = r >> 9 & 1;
        for (int p = 0; p < 2; p++) {
            PlaneRegisters& plane = decoder.plane[p];
            plane.display_parameters = form.parameters[p];
            plane.icf = int32_t(random_u32() & 63);
            // Taken from the colour table, so that looked-up pixels can match the key.
            plane.transparent_colour = decoder.clut[random_u32() % 256];
            plane.mask_colour = 0;
            // Three random bits are compared with the plane's number: 0 holds plane A, 1 holds
            // plane B, and the other six values hold neither. The two are never held in the same
            // round.
            plane.mosaic_on = (r >> 10 & 7) == uint32_t(p);
            plane.mosaic_factor = 2 + int32_t(r >> 13 & 3);
            plane.dyuv_start = random_u32() & 0xFFFFFF;
        }
        std::vector<uint32_t> shown(768), full(768);
        for (bool whole : {false, true}) {
            for (int p = 0; p < 2; p++) {
                // The first pass moved the registers, so both passes must start from the same
                // addresses. Plane A goes first because RGB555 on plane B needs its line start.
                decoder.plane[p].display_address = at[p];
                if (whole) decode_plane_line(p);
                else decode_shown_plane_line(p);
            }
            mix_line(0);
            (whole ? full : shown).assign(frame_buffer, frame_buffer + 768);
        }
        ASSERT_EQ(shown, full);
    }
}

TEST_F(LineMixing, ContributionFactorsWeighAndAddBothPlanes) {
    std::vector<uint32_t> a(768), b(768);
    for (int x = 0; x < 768; x++) {
        // Colours change every second pixel, so the lines are paired and any break in a pair comes
        // from the regions alone.
        int i = x / 2;
        a[size_t(x)] = rgb(i & 255, 255 - (i & 255), (i * 7) & 255);
        b[size_t(x)] = rgb((i * 3) & 255, i & 255, 128);
    }
    const int weights[][2] = {{63, 63}, {0, 63}, {1, 17}, {31, 0}, {62, 40}, {63, 0}};
    for (auto [wa, wb] : weights) {
        for (bool regions : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "weights " << wa << " " << wb << " regions " << regions);
            set_line(0, 3, a, {});
            set_line(1, 3, b, {});
            decoder.tcr = 0x0808;   // both opaque, mixed
            decoder.plane[0].icf = wa;
            decoder.plane[1].icf = wb;
            for (uint32_t& r : decoder.region) r = 0;
            // Region registers change the weights at odd positions: A to 20 at 101, B to 45 at 301.
            if (regions) {
                // Operation 4 sets plane A's weight and 6 plane B's, with the weight from bit 10
                // up and the position in the low bits. Position 101 is the right half of the pair
                // 100 and 101, so the two pixels need different weights although their colours are
                // equal.
                decoder.region[0] = 4u << 20 | 20 << 10 | 101;
                decoder.region[1] = 6u << 20 | 45 << 10 | 301;
            }
            mix_line(0);
            for (int x = 0; x < 768; x++) {
                int w_a = regions && x >= 101 ? 20 : wa, w_b = regions && x >= 301 ? 45 : wb;
                int out[3];
                for (int c = 0; c < 3; c++)
                    out[c] = expand(weigh(channel(a[size_t(x)], c), w_a) + weigh(channel(b[size_t(x)], c), w_b) - 16);
                ASSERT_EQ(frame_buffer[x], rgb(out[0], out[1], out[2])) << x;
            }
        }
    }
}

TEST_F(LineMixing, BlackAndFullLevelsAndIcfZero) {
    set_line(0, 3, std::vector<uint32_t>(768, 0x101010), {});
    set_line(1, 0, std::vector<uint32_t>(768, 0xFFFFFF), {});
    decoder.tcr = 0x0008;   // plane A opaque, plane B off
    mix_line(0);
    EXPECT_EQ(frame_buffer[0], 0u);
    set_line(0, 3, std::vector<uint32_t>(768, 0xEBEBEB), {});
    mix_line(0);
    EXPECT_EQ(frame_buffer[767], 0xFFFFFFu);
    decoder.plane[0].icf = 0;   // an opaque plane weighted 0 is black
    mix_line(0);
    EXPECT_EQ(frame_buffer[100], 0u);
    // Mode 0 makes plane A transparent: with plane B off the backdrop shows.
    decoder.tcr = 0;
    // Both planes are transparent now. Plane A's weight is still 0, yet the backdrop comes out
    // white, so weights must not touch it.
    decoder.backdrop = 0xF;
    mix_line(0);
    EXPECT_EQ(frame_buffer[5], 0xFFFFFFu);
}

TEST_F(LineMixing, PlaneOrderDecidesWithoutMixing) {
    const uint32_t ca = 0x3050A0, cb = 0xA05030, key = 0x111111;
    // Just the low three bits count, and of these the value 1 puts plane B in front. 9 therefore
    // acts as 1, while 2 and 7 act as 0.
    for (uint32_t order : {0u, 1u, 2u, 7u, 9u}) {
        for (int opaque = 0; opaque < 4; opaque++) {
            bool a_opaque = opaque & 1, b_opaque = opaque & 2;
            SCOPED_TRACE(::testing::Message() << "order " << order << " opaque " << opaque);
            set_line(0, 3, std::vector<uint32_t>(768, a_opaque ? ca : key), {});
            set_line(1, 3, std::vector<uint32_t>(768, b_opaque ? cb : key), {});
            decoder.plane[0].transparent_colour = key;
            decoder.plane[1].transparent_colour = key;
            decoder.plane[0].icf = 50;
            decoder.plane[1].icf = 20;
            // Mode 1 on both planes makes the key colour transparent, and bit 23 turns mixing off.
            decoder.tcr = 0x800101;
            decoder.plane_order = order;
            decoder.backdrop = 0xA;   // green at full level
            mix_line(0);
            bool b_front = (order & 7) == 1;
            uint32_t expected;
            if (!a_opaque && !b_opaque)
                expected = rgb(0, 255, 0);
            else {
                // The front plane shows if it is opaque, otherwise the one behind it. Weights
                // apply without mixing too: red 0xA0 of plane B at weight 20 becomes 61 and
                // expands to 52.
                bool use_b = b_front ? b_opaque : !a_opaque;
                uint32_t c = use_b ? cb : ca;
                int w = use_b ? 20 : 50;
                expected = rgb(expand(weigh(channel(c, 0), w)), expand(weigh(channel(c, 1), w)),
                               expand(weigh(channel(c, 2), w)));
            }
            EXPECT_EQ(frame_buffer[0], expected);
            EXPECT_EQ(frame_buffer[767], expected);
        }
    }
}

TEST_F(LineMixing, BackdropColours) {
    set_line(0, 0, std::vector<uint32_t>(768, 0), {});
    set_line(1, 0, std::vector<uint32_t>(768, 0), {});
    for (uint32_t backdrop = 0; backdrop < 16; backdrop++) {
        decoder.backdrop = backdrop;
        mix_line(239);
        // Backdrop 5 gives red and blue at half level, 0x800080. Value 8 has the full level but no
        // colour bit, so it is black like 0.
        int level = backdrop & 8 ? 255 : 128;   // 235 and 126 expanded
        uint32_t expected = rgb(backdrop & 4 ? level : 0, backdrop & 2 ? level : 0, backdrop & 1 ? level : 0);
        EXPECT_EQ(frame_buffer[239 * 768 + 400], expected) << backdrop;
    }
}

TEST_F(LineMixing, PixelHoldRepeatsEveryFactorSourcePixels) {
    std::vector<uint32_t> a(768), b(768);
    for (int x = 0; x < 768; x++) {
        // Neighbouring output pixels differ on plane A, so holding the wrong one of a pair would
        // be seen. Plane B changes just once per source pixel.
        a[size_t(x)] = rgb(16 + x % 200, 100, 100);   // every output pixel different
        b[size_t(x)] = rgb(50, 16 + (x / 2) % 200, 60);
    }
    decoder.tcr = 0x800808;   // A in front, opaque
    for (auto [on, factor] : {std::pair{1, 2}, {1, 3}, {0, 5}, {1, 1}, {1, 0}}) {
        SCOPED_TRACE(::testing::Message() << "on " << on << " factor " << factor);
        set_line(0, 11, a, {});
        set_line(1, 3, b, {});
        decoder.plane[0].mosaic_on = on;
        decoder.plane[0].mosaic_factor = factor;
        mix_line(0);
        int hold = on ? factor : 1;
        for (int x = 0; x < 768; x++) {
            // The factor counts source pixels, each two output pixels wide. With factor 3, pixels
            // 6 to 11 all show pixel 6. Factors 0 and 1 hold nothing, and a factor has no effect
            // while the hold is switched off.
            int source = hold > 1 ? (x / (2 * hold)) * 2 * hold : x;
            ASSERT_EQ(frame_buffer[x], expanded_colour(a[size_t(source)])) << x;
        }
    }
    // Plane B held behind a transparent plane A, factor 2: pixels 0-3 show
    // pixel 0, pixels 4-7 pixel 4.
    decoder.tcr = 0x800800;
    decoder.plane[0].mosaic_on = 0;
    decoder.plane[1].mosaic_on = 1;
    decoder.plane[1].mosaic_factor = 2;
    mix_line(0);
    for (int x = 0; x < 8; x++) EXPECT_EQ(frame_buffer[x], expanded_colour(b[size_t(x < 4 ? 0 : 4)])) << x;
}

TEST_F(LineMixing, RegionListsEndAtOperationZeroAndTwoListsSetOneFlagEach) {
    set_line(0, 3, std::vector<uint32_t>(768, 0x808080), {});
    set_line(1, 3, std::vector<uint32_t>(768, 0x202020), {});
    decoder.tcr = 0x800803;   // plane A transparent while flag 0 is set; B opaque behind
    // An operation 0 at the head of the list: no region effect at all.
    decoder.region[0] = 0;
    // This operation would set flag 0 at pixel 10, but the 0 before it has already ended the list.
    decoder.region[1] = 9u << 20 | 10;
    mix_line(0);
    EXPECT_EQ(frame_buffer[700], expanded_colour(0x808080));
    // One list: set flag 0 at 10, clear it at 20 (registers in order).
    decoder.region[0] = 9u << 20 | 10;
    // The clearing acts from pixel 21, so plane B shows through at pixels 10 to 20.
    decoder.region[1] = 8u << 20 | 21;
    mix_line(0);
    EXPECT_EQ(frame_buffer[9], expanded_colour(0x808080));
    EXPECT_EQ(frame_buffer[10], expanded_colour(0x202020));
    EXPECT_EQ(frame_buffer[20], expanded_colour(0x202020));
    EXPECT_EQ(frame_buffer[21], expanded_colour(0x808080));
    // Two lists (ICM bit 19): registers 4-7 set flag 1 whatever their bit 16.
    for (uint32_t& r : decoder.region) r = 0;
    decoder.icm = 1u << 19 | 0x0303;
    // Bit 16 is 0, which would name flag 0 in a single list, yet flag 1 is set from pixel 33.
    // Registers 0 to 3 are all 0, so this also shows that an empty first list does not stop the
    // second.
    decoder.region[4] = 9u << 20 | 0 << 16 | 33;
    decoder.tcr = 0x800804;   // plane A transparent while flag 1 is set
    mix_line(0);
    EXPECT_EQ(frame_buffer[32], expanded_colour(0x808080));
    EXPECT_EQ(frame_buffer[33], expanded_colour(0x202020));
    decoder.tcr = 0x800803;   // flag 0 never set
    // The same registers with plane A now depending on flag 0: it stays opaque, so the second list
    // did not set that flag as well.
    mix_line(0);
    EXPECT_EQ(frame_buffer[500], expanded_colour(0x808080));
}
