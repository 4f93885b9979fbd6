#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/osd.h"

class Osd : public ::testing::Test {
  protected:
    std::vector<uint32_t> pixels = std::vector<uint32_t>(768 * 240, 0xFFFFFF);
    void SetUp() override { osd_fields_left = 0; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * 768 + size_t(x)]; }
    // Glyph bit (r, k) of character j as drawn.
    bool lit(int j, int r, int k) const { return at(40 + (6 * j + k) * 4, 20 + 2 * r) == 0xFFE860; }
};

TEST_F(Osd, MessagesAreCutAndLastOneHundredFiftyShownFields) {
    show_osd_message("STATE %d SAVED", 3);
    EXPECT_STREQ(osd_text, "STATE 3 SAVED");
    EXPECT_EQ(osd_fields_left, 150);
    std::string longer(80, 'X');
    show_osd_message("%s", longer.c_str());
    EXPECT_EQ(std::string(osd_text), std::string(63, 'X'));
    for (int i = 0; i < 149; i++) draw_osd(pixels.data(), 768, 240);
    EXPECT_EQ(osd_fields_left, 1);
    show_osd_message("RUN-AHEAD %d", 3);   // a new message starts a new count
    EXPECT_EQ(osd_fields_left, 150);
    for (int i = 0; i < 150; i++) draw_osd(pixels.data(), 768, 240);
    std::fill(pixels.begin(), pixels.end(), 0xFFFFFFu);
    draw_osd(pixels.data(), 768, 240);   // gone
    EXPECT_EQ(at(32, 16), 0xFFFFFFu);
}

TEST_F(Osd, DrawsDarkenedBackgroundAndGlyphBlocks) {
    show_osd_message("a0-");
    draw_osd(pixels.data(), 768, 240);
    // Background: rows 16..37, columns 32 .. len*24+48 (3 characters: 120).
    EXPECT_EQ(at(32, 16), 0x3F3F3Fu);
    EXPECT_EQ(at(119, 37), 0x3F3F3Fu);
    EXPECT_EQ(at(120, 20), 0xFFFFFFu);
    EXPECT_EQ(at(31, 20), 0xFFFFFFu);
    EXPECT_EQ(at(40, 15), 0xFFFFFFu);
    EXPECT_EQ(at(40, 38), 0xFFFFFFu);
    // "a" drawn as "A": rows 0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11.
    const uint8_t a_rows[7] = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
    const uint8_t zero_rows[7] = {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E};
    for (int r = 0; r < 7; r++)
        for (int k = 0; k < 5; k++) {
            EXPECT_EQ(lit(0, r, k), (a_rows[r] & (0x10 >> k)) != 0) << r << "," << k;
            EXPECT_EQ(lit(1, r, k), (zero_rows[r] & (0x10 >> k)) != 0) << r << "," << k;
            EXPECT_FALSE(lit(2, r, k));   // "-" is a gap
        }
    // A block is 4 x 2 pixels.
    EXPECT_EQ(at(43, 21), 0x3F3F3Fu);
    EXPECT_EQ(at(44, 20), 0xFFE860u);
    EXPECT_EQ(at(47, 21), 0xFFE860u);
    EXPECT_EQ(at(44, 22), 0x3F3F3Fu);
}

TEST_F(Osd, ClipsToTheGivenSize) {
    std::vector<uint32_t> small(60 * 24, 0x808080);
    show_osd_message("WWWWWWWWWW");
    draw_osd(small.data(), 60, 24);
    EXPECT_EQ(small[size_t(23) * 60 + 33], 0x202020u);
    EXPECT_EQ(small[size_t(23) * 60 + 59], 0xFFE860u);   // W's right column, cut at the edge
    EXPECT_EQ(small[size_t(15) * 60 + 59], 0x808080u);
}
