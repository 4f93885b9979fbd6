// The highlight of a subscreen entry: the cell saved, framed and put back
// byte for byte, the icon beside the grid and its 24 by 24 erase square, the
// name on one line or two, with the grid positions of both columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/items/subscreen.h"
#include "game/items/subscreen_icons.h"
#include "game/items/tool_list.h"
#include "tests/game/items/items_support.h"

namespace {

// Separate guest areas for the picture, the saved cell and the names. other_text_buffer differs
// from buffer_at on purpose: a routine that redirects text_buffer and forgets to restore it is
// then noticed.
constexpr uint32_t buffer_at = 0x300000;
constexpr uint32_t save_at = 0x2F0000;
constexpr uint32_t names_at = 0x2E0000;
constexpr uint32_t other_text_buffer = 0x2D0000;
constexpr uint32_t buffer_size = subscreen_row_bytes * 240;

uint32_t pixel(uint32_t x, uint32_t y) { return guest_read8(buffer_at + subscreen_row_bytes * y + x); }
// Neighbouring pixels differ by 7 across and 13 down, modulo 256, so a cell copied back one pixel
// or one line off does not match.
uint8_t pattern(uint32_t x, uint32_t y) { return uint8_t(x * 7 + y * 13 + 1); }

// draw_outlined_box as a stand-in: the rectangle filled with the fill colour,
// so that the put-back shows; logged like the other doubles.
uint32_t box_double(uint32_t entry) {
    wide_log(entry);
    const uint32_t b = arg(1), left = arg(2), top = arg(3), right = arg(4), bottom = arg(5), fill = arg(6);
    // Both ends are inclusive: 29 to 57 is 29 pixels. The frame colour, argument 7, is logged but
    // not painted, so the whole cell reads as the fill colour.
    for (uint32_t y = top; y <= bottom; y++)
        for (uint32_t x = left; x <= right; x++) guest_write8(b + subscreen_row_bytes * y + x, uint8_t(fill));
    return pop32();
}

// Runs the highlight routines on a patterned buffer. The log shows which box, icons and texts were
// asked for; the pixels show the saving, putting back and erasing, because icon and font calls
// leave the buffer alone.
class Highlight : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        install_doubles({{draw_outlined_box_at, box_double},
                         {draw_rle_icon_at, logging_double},
                         {font_draw_at, logging_double},
                         {font_erase_at, logging_double}});
        guest_write32(wide_log_at, 0);
        for (uint32_t y = 0; y < 240; y++)
            for (uint32_t x = 0; x < subscreen_row_bytes; x++)
                guest_write8(buffer_at + subscreen_row_bytes * y + x, pattern(x, y));
        icon_save_buffer = save_at;
        text_buffer = other_text_buffer;
        // Places beside the grid depend on this height h: the icon is at y 28 + (h + 1) / 2, here
        // 42, and a second name line at 25 + h, here 52.
        font_height = 27;
        for (uint32_t n = 0; n < 24; n++) item_icons[n] = 0x250000 + 0x100 * n;
        // Item n's name: one line, except item 9's.
        for (uint32_t n = 0; n < 26; n++) {
            // Each item has 0x40 bytes for two strings, and got_texts holds a pair of pointers per
            // item, hence 8 bytes a step. An empty second string makes a one-line name.
            const uint32_t first = names_at + 0x40 * n, second = first + 0x20;
            guest_write32(got_texts.element_address(8 * n), first);
            guest_write32(got_texts.element_address(8 * n + 4), second);
            guest_write8(first, 'A');
            guest_write8(first + 1, 0);
            guest_write8(second, n == 9 ? 'B' : 0);
            guest_write8(second + 1, 0);
        }
        const uint32_t tools[10] = {8, 7, 6, 5, 9, 4, 2, 3, 10, 11};
        for (uint32_t i = 0; i < 10; i++) tool_list[i] = uint8_t(tools[i]);
        tool_count = 10;
    }
    static std::vector<WideCall> calls() {
        std::vector<WideCall> c = wide_calls(7);
        guest_write32(wide_log_at, 0);
        return c;
    }
    static WideCall box(uint32_t l, uint32_t t, uint32_t r, uint32_t b) {
        return {draw_outlined_box_at, {buffer_at, l, t, r, b, subscreen_ground, highlight_frame}};
    }
    static WideCall icon(uint32_t x, uint32_t y, uint32_t item) {
        return {draw_rle_icon_at, {buffer_at, x, y, 0x250000 + 0x100 * item, 0, 0, 0}};
    }
    // The entry is a parameter because drawing and erasing a name take the same arguments, so one
    // helper describes both.
    static WideCall text(uint32_t entry, uint32_t y, uint32_t item, uint32_t line) {
        return {entry, {item_name_x, y, names_at + 0x40 * item + 0x20 * line, buffer_at, 0, 0, 0}};
    }
    // Only the buffer, the save area and the log may change.
    static std::vector<uint32_t> changed_elsewhere(const LibCall& c) {
        return changed_outside(c, {{buffer_at, buffer_at + buffer_size},
                                   {save_at, save_at + cell_size * cell_size},
                                   {wide_log_at, wide_log_end}});
    }
};

// Wide-call args past the routines' own are whatever the stack held: compare
// only those the callee takes.
std::vector<WideCall> trimmed(std::vector<WideCall> calls) {
    for (WideCall& c : calls) {
        const size_t n = c.entry == draw_outlined_box_at ? 7 : 4;
        // Cutting to the callee's own count drops the stray stack words; growing back to 7 with
        // zeros gives the shape that icon and text build.
        c.args.resize(n);
        c.args.resize(7, 0);
    }
    return calls;
}

TEST_F(Highlight, EntryZeroIsFramedNamedAndPutBackByteForByte) {
    LibCall c = call(highlight_item_at, {0x300, buffer_at});   // index by its low byte
    // The frame comes first because its fill would wipe out an icon drawn earlier in the cell. The
    // item is then drawn twice, in the cell and beside the grid.
    EXPECT_EQ(trimmed(calls()), (std::vector<WideCall>{box(29, 46, 57, 74), icon(32, 49, 8), icon(182, 42, 8),
                                                       text(font_draw_at, 38, 8, 0)}));
    expect_kept(c);
    EXPECT_TRUE(changed_elsewhere(c).empty());
    for (uint32_t y = 46; y <= 74; y++)
        for (uint32_t x = 29; x <= 57; x++) {
            // The save area holds the pattern while the screen holds the fill colour, so the cell
            // must have been copied before the box was drawn.
            ASSERT_EQ(guest_read8(save_at + cell_size * (y - 46) + (x - 29)), pattern(x, y)) << x << "," << y;
            ASSERT_EQ(pixel(x, y), subscreen_ground);
        }
    EXPECT_EQ(pixel(28, 46), pattern(28, 46));
    EXPECT_EQ(pixel(58, 74), pattern(58, 74));

    c = call(unhighlight_item_at, {0, buffer_at});
    EXPECT_EQ(trimmed(calls()), (std::vector<WideCall>{text(font_erase_at, 38, 8, 0)}));
    expect_kept(c);
    EXPECT_TRUE(changed_elsewhere(c).empty());
    EXPECT_EQ(text_buffer, other_text_buffer);
    // The window covers entry 0's cell and the erase square together: the cell is back to the
    // pattern, and just the 24 by 24 square at (182, 42) has the ground colour.
    for (uint32_t y = 30; y <= 90; y++)
        for (uint32_t x = 20; x <= 230; x++) {
            const bool square = x >= 182 && x <= 205 && y >= 42 && y <= 65;
            ASSERT_EQ(pixel(x, y), square ? subscreen_ground : pattern(x, y)) << x << "," << y;
        }
}

TEST_F(Highlight, RightColumnEntryAndATwoLineName) {
    tool_list[7] = 9;
    call(highlight_item_at, {7, buffer_at});
    // Entry 7 is row 2 of the right column: icon at (101, 107), with the box starting 3 pixels
    // left of and above it and ending 28 further on. A two-line name starts at y 28 instead of 38.
    EXPECT_EQ(trimmed(calls()), (std::vector<WideCall>{box(98, 104, 126, 132), icon(101, 107, 9), icon(182, 42, 9),
                                                       text(font_draw_at, 28, 9, 0), text(font_draw_at, 52, 9, 1)}));
    call(unhighlight_item_at, {7, buffer_at});
    EXPECT_EQ(trimmed(calls()), (std::vector<WideCall>{text(font_erase_at, 28, 9, 0), text(font_erase_at, 52, 9, 1)}));
    for (uint32_t y = 104; y <= 132; y++)
        for (uint32_t x = 98; x <= 126; x++) ASSERT_EQ(pixel(x, y), pattern(x, y)) << x << "," << y;
}

TEST_F(Highlight, MovingPutsTheOldCellBackBeforeTheNewIsSaved) {
    call(highlight_item_at, {3, buffer_at});
    call(unhighlight_item_at, {3, buffer_at});
    call(highlight_item_at, {8, buffer_at});
    // There is one save area for all entries. Highlighting entry 8 overwrites it, so entry 3 can
    // only be whole again if it was put back first.
    for (uint32_t y = 133; y <= 161; y++)
        for (uint32_t x = 29; x <= 57; x++) ASSERT_EQ(pixel(x, y), pattern(x, y)) << x << "," << y;   // entry 3
    const uint32_t top = 46 + 29 * 3;
    for (uint32_t y = top; y < top + 29; y++)
        for (uint32_t x = 98; x <= 126; x++) {
            ASSERT_EQ(guest_read8(save_at + cell_size * (y - top) + (x - 98)), pattern(x, y));
            ASSERT_EQ(pixel(x, y), subscreen_ground);
        }
}

TEST_F(Highlight, AnItemWithoutPictureOrNameGetsOnlyItsFrameAndIsLoggedOnce) {
    // Pictures exist for items 0 to 23 and names for 0 to 25, so 24 lacks only the picture and 26
    // lacks both. 0x80 would turn negative if the list byte were read as signed.
    for (uint32_t item : {24u, 26u, 0x80u}) {
        SCOPED_TRACE(item);
        // Cleared for each item, so that every one of them has to set the flag itself.
        subscreen_icon_logged = false;
        tool_list[2] = uint8_t(item);
        call(highlight_item_at, {2, buffer_at});
        std::vector<WideCall> expected = {box(29, 104, 57, 132)};
        if (item == 24) expected.push_back(text(font_draw_at, 38, 24, 0));   // item 24 has a name
        EXPECT_EQ(trimmed(calls()), expected);
        EXPECT_TRUE(subscreen_icon_logged);
        call(unhighlight_item_at, {2, buffer_at});
        expected.clear();
        if (item == 24) expected.push_back(text(font_erase_at, 38, 24, 0));
        EXPECT_EQ(trimmed(calls()), expected);
        // The cell is saved and put back even when there was no picture to draw in it.
        for (uint32_t y = 104; y <= 132; y++)
            for (uint32_t x = 29; x <= 57; x++) ASSERT_EQ(pixel(x, y), pattern(x, y)) << x << "," << y;
    }
}

TEST_F(Highlight, PlacesBesideTheGridFollowTheFontHeight) {
    // h = 20: (h + 1) / 2 = 10, icon at y 38, erase square y 38..61, one-line
    // name at 34, second line at 45.
    font_height = 20;
    call(draw_selected_icon_at, {5, buffer_at});
    call(draw_item_name_at, {0, buffer_at});
    tool_list[1] = 9;
    // Entry 1 now has the two-line name. Its first line stays at y 28 whatever the font height;
    // only the second moves, to 25 + 20 = 45.
    call(erase_item_name_at, {1, buffer_at});
    EXPECT_EQ(trimmed(calls()), (std::vector<WideCall>{icon(182, 38, 4), text(font_draw_at, 34, 8, 0),
                                                       text(font_erase_at, 28, 9, 0), text(font_erase_at, 45, 9, 1)}));
    LibCall c = call(erase_selected_icon_at, {buffer_at});
    EXPECT_EQ(text_buffer, other_text_buffer);
    expect_kept(c);
    for (uint32_t y = 30; y <= 70; y++)
        for (uint32_t x = 175; x <= 215; x++) {
            const bool square = x >= 182 && x <= 205 && y >= 38 && y <= 61;
            ASSERT_EQ(pixel(x, y), square ? subscreen_ground : pattern(x, y)) << x << "," << y;
        }
}

}  // namespace
