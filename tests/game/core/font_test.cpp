// Bitmap font: registering, the three string blitters and their drawers, and
// the width measure, against the reference renderer of the glyph format, with
// their instruction counts and both runs (no yields, a yield at every
// back-edge) alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/font.h"
#include "tests/game/lib_support.h"
#include "tests/game/reference_drawing.h"

namespace {

// Draws strings through the guest blitters into memory prefilled with an address-dependent pattern
// and compares the result with what render_text predicts from the same GlyphFont. SetUp writes the
// generated font at font_block and points the font globals at it, so a test has only to place a
// string and call an entry. expect_text checks the inked bytes and returns their ranges, which
// changed_outside then takes as the permitted changes.
constexpr uint32_t font_block = 0x280000;
constexpr uint32_t buffer = 0x300000;
constexpr uint32_t other_buffer = 0x340000;
constexpr uint32_t string_at = 0x2F0000;
constexpr int height = 27;

uint8_t pattern(uint32_t address) { return uint8_t(address * 3u + 0x21u); }

void put_text(uint32_t address, const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) guest_write8(address + uint32_t(i), uint8_t(text[i]));
    guest_write8(address + uint32_t(text.size()), 0);
}

// A linear congruential generator with 32-bit wraparound; next reduces the upper 16 bits modulo
// bound, so bound must not be 0. The fixed seed in make_font gives the same glyphs on each run.
struct Random {
    uint32_t state;
    uint32_t next(uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    }
};

// Fixed widths for the characters whose positions the tests work out by hand. The remaining ones
// fall in 1 to 13: 'C' is 67, 67 * 7 = 469, 469 % 13 = 1, so its width is 2.
int fixture_width(int c) {
    if (c == 'A') return 10;
    if (c == 'B') return 7;
    if (c == '|') return 7;
    if (c == ' ' || c == '~') return 0;
    return 1 + (c * 7) % 13;
}

// The fixture font: glyph rows of codes covering each character's width.
GlyphFont make_font() {
    GlyphFont f;
    Random r{99};
    for (int c = 32; c < 128; c++) {
        int w = fixture_width(c);
        f.width[c] = w;
        if (w == 0) continue;
        for (int row = 0; row < height; row++) {
            std::vector<uint8_t> codes;
            if (c == '|') {
                // Row 0 skips 3 columns, inks 2 and skips 2, which adds up to the width of 7; the
                // other rows are one skip of 7. The only bytes '|' writes are therefore at +3 and
                // +4.
                codes = row == 0 ? std::vector<uint8_t>{0x83, 0x00, 0x00, 0x82} : std::vector<uint8_t>{0x87};
            } else {
                int left = w;
                while (left > 0) {
                    if (r.next(2)) {
                        int n = 1 + int(r.next(uint32_t(left)));
                        codes.push_back(uint8_t(0x80 | n));
                        left -= n;
                    } else {
                        codes.push_back(uint8_t(r.next(128)));   // an ink pixel; the low bits mean nothing
                        left -= 1;
                    }
                    // 0x80 is a skip of no columns. It goes in only while columns remain, so the
                    // code that completes the width is still the last of its row.
                    if (left > 0 && r.next(9) == 0) codes.push_back(0x80);
                }
            }
            f.rows[c].push_back(codes);
        }
    }
    return f;
}

class FontTest : public LibTest {
  protected:
    GlyphFont font = make_font();

    void SetUp() override {
        LibTest::SetUp();
        write_font_block(font, font_block);
        font_height = height;
        font_stride = 416;
        font_offsets = font_block;
        // Offsets and widths are tables of 96 two-byte entries, for characters 32 to 127, hence
        // 192 bytes apiece before the glyph data.
        font_widths = font_block + 192;
        font_glyphs = font_block + 384;
        text_buffer = buffer;
        for (uint32_t b : {buffer, other_buffer})
            for (uint32_t a = b - 512; a < b + 416 * 240 + 512; a++) guest_write8(a, pattern(a));
    }

    // The buffer holds the ink pixels in `ink` and the pattern elsewhere.
    std::vector<std::pair<uint32_t, uint32_t>> expect_text(uint32_t into, const RenderedText& r, uint8_t ink) {
        std::vector<std::pair<uint32_t, uint32_t>> written;
        for (auto [x, y] : r.ink) {
            // The stride is fixed at 416 here, so this helper fits only drawing done with
            // font_stride at that value.
            uint32_t at = into + uint32_t(y) * 416 + uint32_t(x);
            EXPECT_EQ(guest_read8(at), ink) << x << "," << y;
            written.push_back({at, at + 1});
        }
        return written;
    }

    static void expect_all_kept_but_d0_d1(const LibCall& c) {
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
        EXPECT_EQ(A7, c.caller_sp);
    }
};

TEST_F(FontTest, LoadFontRegistersTheBlock) {
    // SetUp already stored 27 and 416, so both are cleared first; otherwise the checks would pass
    // even if load_font left them alone.
    font_height = 0;
    font_stride = 0;
    LibCall c = call(load_font_at, {0x123456});
    EXPECT_EQ(uint32_t(font_height), 27u);
    EXPECT_EQ(uint32_t(font_stride), 416u);
    EXPECT_EQ(uint32_t(font_offsets), 0x123456u);
    EXPECT_EQ(uint32_t(font_widths), 0x123456u + 192);
    EXPECT_EQ(uint32_t(font_glyphs), 0x123456u + 384);
    EXPECT_EQ(c.counts, 16);
    EXPECT_TRUE(changed_outside(c, {{font_height.address(), font_glyphs.address() + 4}}).empty());
    expect_all_kept_but_d0_d1(c);
}

TEST_F(FontTest, BlittersMatchTheReferenceRenderer) {
    struct Blitter {
        const char* name;
        uint32_t entry;
        uint8_t ink;
        // A coloured blitter takes the colour as a fourth argument; 0x1234 is passed and 0x34
        // expected, so only its low byte reaches the buffer.
        bool coloured;
    };
    const Blitter blitters[] = {
        {"font_blit", font_blit_at, 7, false},
        {"color_font_blit", color_font_blit_at, 0x34, true},
        {"font_erase_blit", font_erase_blit_at, 12, false},
    };
    const std::string texts[] = {"AB", "Hello, World!", "a b~c", "|", "{}[]^_`@0123456789", " "};
    for (const Blitter& b : blitters)
        for (const std::string& text : texts) {
            SCOPED_TRACE(testing::Message() << b.name << " \"" << text << "\"");
            put_text(string_at, text);
            GuestSnapshot start = take_snapshot();
            LibCall c = b.coloured ? call(b.entry, {20, 30, string_at, 0x1234})
                                   : call(b.entry, {20, 30, string_at});
            RenderedText r = render_text(font, text, 20, 30);
            EXPECT_TRUE(changed_outside(c, expect_text(buffer, r, b.ink)).empty());
            EXPECT_EQ(c.counts, r.counts);
            EXPECT_EQ(c.yields, r.back_edges);
            expect_all_kept_but_d0_d1(c);
            restore_snapshot(start);
        }
}

TEST_F(FontTest, EmptyStringDrawsNothing) {
    put_text(string_at, "");
    LibCall c = call(font_blit_at, {5, 5, string_at});
    EXPECT_TRUE(changed_outside(c).empty());
    // 13 is spent once per call, 4 on fetching a character, here just the terminator, and 2 on
    // leaving; the sum in StrideAndHeightFromTheGlobals has the same terms around its glyphs.
    EXPECT_EQ(c.counts, 13 + 4 + 2);
    c = call(font_string_width_at, {string_at});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 5 + 6);
}

TEST_F(FontTest, SecondGlyphStartsWidthPlusOneRight) {
    put_text(string_at, "AB");
    call(font_blit_at, {0, 0, string_at});
    // 'A' is 10 wide, so the pen moves 10 + 1 and 'B' starts at x = 11. The measure counts the gap
    // after the last character too: 11 + 8 = 19.
    RenderedText a = render_text(font, "A", 0, 0), b = render_text(font, "B", 11, 0);
    expect_text(buffer, a, 7);
    expect_text(buffer, b, 7);
    EXPECT_EQ(render_text(font, "AB", 0, 0).ink.size(), a.ink.size() + b.ink.size());
    LibCall c = call(font_string_width_at, {string_at});
    EXPECT_EQ(D0, 19u);
    EXPECT_EQ(c.counts, 5 + 2 * 11 + 6);
    expect_all_kept_but_d0_d1(c);
}

TEST_F(FontTest, GlyphRowWritesOnlyItsInkColumns) {
    put_text(string_at, "|");
    LibCall c = call(font_blit_at, {100, 50, string_at});
    uint32_t row = buffer + 50 * 416 + 100;
    EXPECT_EQ(guest_read8(row + 3), 7);
    EXPECT_EQ(guest_read8(row + 4), 7);
    EXPECT_TRUE(changed_outside(c, {{row + 3, row + 5}}).empty());
}

// A zero-width character neither draws nor moves the pen, yet measures 1.
TEST_F(FontTest, ZeroWidthCharacters) {
    put_text(string_at, "A~B");
    LibCall c = call(font_blit_at, {0, 0, string_at});
    RenderedText r = render_text(font, "AB", 0, 0);
    EXPECT_TRUE(changed_outside(c, expect_text(buffer, r, 7)).empty());
    c = call(font_string_width_at, {string_at});
    // 11 for 'A', 1 for '~' and 8 for 'B' make 20, one more than the pen moves when drawing.
    EXPECT_EQ(D0, 20u);
    EXPECT_EQ(c.counts, 5 + 3 * 11 + 6);
}

TEST_F(FontTest, DrawersSwapTextBufferForTheCall) {
    struct Drawer {
        const char* name;
        uint32_t entry;
        uint8_t ink;
        int64_t own;
        bool coloured;
    };
    const Drawer drawers[] = {
        {"font_draw", font_draw_at, 7, 9 + 4, false},
        {"color_font_draw", color_font_draw_at, 0x34, 10 + 4, true},
        {"font_erase", font_erase_at, 12, 9 + 4, false},
    };
    const std::string text = "Gloam 42";
    put_text(string_at, text);
    for (const Drawer& d : drawers) {
        SCOPED_TRACE(d.name);
        GuestSnapshot start = take_snapshot();
        LibCall c = d.coloured ? call(d.entry, {40, 200, string_at, other_buffer, 0x1234})
                               : call(d.entry, {40, 200, string_at, other_buffer});
        RenderedText r = render_text(font, text, 40, 200);
        EXPECT_TRUE(changed_outside(c, expect_text(other_buffer, r, d.ink)).empty());
        // The blitter drew into other_buffer through text_buffer; the old address must be back on
        // return, since a direct blitter call draws wherever text_buffer points.
        EXPECT_EQ(uint32_t(text_buffer), buffer);
        EXPECT_EQ(c.counts, d.own + r.counts);
        EXPECT_EQ(c.yields, r.back_edges);
        expect_all_kept_but_d0_d1(c);
        restore_snapshot(start);
    }
}

TEST_F(FontTest, EraseRestoresABackgroundOfTwelve) {
    // On a uniform background of 12 a byte of 7 can only be ink, so counting the sevens gives the
    // number of pixels drawn.
    for (uint32_t a = buffer; a < buffer + 416 * 240; a++) guest_write8(a, 12);
    put_text(string_at, "Erase me");
    call(font_draw_at, {8, 100, string_at, buffer});
    size_t inked = render_text(font, "Erase me", 8, 100).ink.size();
    ASSERT_GT(inked, 0u);
    size_t sevens = 0;
    for (uint32_t a = buffer; a < buffer + 416 * 240; a++) sevens += guest_read8(a) == 7;
    EXPECT_EQ(sevens, inked);
    call(font_erase_at, {8, 100, string_at, buffer});
    for (uint32_t a = buffer; a < buffer + 416 * 240; a++) ASSERT_EQ(guest_read8(a), 12) << a - buffer;
}

// Rows follow font_stride and the glyph height from font_height.
TEST_F(FontTest, StrideAndHeightFromTheGlobals) {
    font_stride = 500;
    put_text(string_at, "|");
    LibCall c = call(font_blit_at, {2, 3, string_at});
    uint32_t row = buffer + 3 * 500 + 2;
    EXPECT_TRUE(changed_outside(c, {{row + 3, row + 5}}).empty());
    EXPECT_EQ(guest_read8(row + 3), 7);
    // A 2-row font: the glyph's second row is its last; the next glyph starts
    // on the first row again, width + 1 to the right.
    font_stride = 416;
    font_height = 2;
    put_text(string_at, "||");
    c = call(font_blit_at, {0, 0, string_at});
    EXPECT_TRUE(changed_outside(c, {{buffer + 3, buffer + 5}, {buffer + 11, buffer + 13}}).empty());
    EXPECT_EQ(guest_read8(buffer + 11), 7);
    // A skip costs 7, an ink pixel 6, and the code completing the width 1 more. Row 0 is thus 7 +
    // 6 + 6 + 8, plus 7 to reach the next row, 34; the last row is 8 plus 10 to finish the glyph,
    // 18. The call totals 13 + 2 * (17 + 34 + 18) + 6 = 157.
    const int64_t first_row = (2 + 5) + (2 + 4) + (2 + 4) + (2 + 5 + 1) + 7, last_row = (2 + 5 + 1) + 10;
    EXPECT_EQ(c.counts, 13 + 2 * (4 + 7 + 6 + first_row + last_row) + 4 + 2);
}

}  // namespace

namespace {

// Bytes outside 32-127 index next to the width table through the signed
// 16-bit offset: 31 reads the offset table's last entry, 128 the first word
// of the glyph data.
TEST_F(FontTest, CharactersOutsideTheTableReadTheNeighbours) {
    // (31 - 32) * 2 = -2 from the width table at +192 gives +190, and (128 - 32) * 2 = 192 gives
    // +384. The measure still adds 1 to the word it finds there.
    put_text(string_at, "\x1F");
    call(font_string_width_at, {string_at});
    EXPECT_EQ(D0, uint32_t(guest_read16(font_block + 190)) + 1);
    put_text(string_at, "\x80");
    call(font_string_width_at, {string_at});
    EXPECT_EQ(D0, uint32_t(guest_read16(font_block + 384)) + 1);
}

}  // namespace
