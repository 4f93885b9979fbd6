// The subscreen's drawing: load_menu_icons' pointers from the block's offset
// tables, the whole subscreen's calls in their order and places (entries by
// list index, counts for items 5 to 8 in the left column only, the status
// rows, permanent tools, sword and shield), the counts as my_sprintf formats
// them, and numbers outside the icon sets left undrawn.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/items/subscreen.h"
#include "tests/game/items/items_support.h"
#include "tools/discbuild/vorn_module.h"

namespace {

// The drawing calls here go to doubles that log their arguments, so no test looks at pixels;
// buffer_at matters as an argument to recognise in the log. block_at is where the icon loader
// finds its block.
constexpr uint32_t buffer_at = 0x300000;
constexpr uint32_t block_at = 0x200000;

// Made-up picture addresses, one per icon number and different for the two sets. An image pointer
// in the log thus names its set and index: 0x251500 can only be item icon 21.
uint32_t item_image(uint32_t k) { return 0x250000 + 0x100 * k; }
uint32_t edge_image(uint32_t k) { return 0x260000 + 0x100 * k; }

// font_draw, logged with the text's first four bytes in place of its address.
uint32_t font_double(uint32_t entry) {
    wide_log(entry);
    // wide_log has already counted this call, so its record is number n - 1. The first long of the
    // log is the count, and a record starts with the entry, which puts the third argument at +12.
    const uint32_t n = guest_read32(wide_log_at);
    // The bytes are read during the call, so whatever is written to that text memory later cannot
    // change what was logged.
    guest_write32(wide_log_at + 4 + (n - 1) * wide_log_record + 12, guest_read32(arg(3)));
    return pop32();
}

// Packs four characters with the first in the high byte, the way guest_read32 returns them: "  8"
// with its terminator becomes 0x20203800. The literals spell out the \0 because it is one of the
// four bytes compared.
uint32_t text4(const char* s) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v = v << 8 | uint8_t(s[i]);
    return v;
}

// The two callees take the buffer at opposite ends: first for an icon, last for a text.
WideCall icon(uint32_t x, uint32_t y, uint32_t image) { return {draw_rle_icon_at, {buffer_at, x, y, image}}; }
WideCall text(uint32_t x, uint32_t y, const char* s) { return {font_draw_at, {x, y, text4(s), buffer_at}}; }
WideCall one_arg(uint32_t entry) { return {entry, {buffer_at, 0, 0, 0}}; }

// Runs the guest's drawing routines with their leaf calls replaced by doubles, then compares the
// log with an expected list. Order counts as much as the arguments, since whole vectors are
// compared.
class SubscreenDrawing : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        install_doubles({{draw_rle_icon_at, logging_double},
                         {font_draw_at, font_double},
                         {clear_buffer_416x240_at, logging_double},
                         {draw_border_at, logging_double},
                         {load_font_at, logging_double}});
        guest_write32(wide_log_at, 0);
        // The pointers are set directly, so the drawing tests do not depend on load_menu_icons
        // having run.
        for (uint32_t k = 0; k < 24; k++) {
            item_icons[k] = item_image(k);
            subscreen_icons[k] = edge_image(k);
        }
        const std::array<int16_t, 4> table = vorn_default_item_count_table();
        for (uint32_t k = 0; k < 4; k++) guest_write16(item_count_table_at + 2 * k, uint16_t(table[k]));
        // With every quantity at zero, only the items a test gives a quantity can appear among the
        // entries and permanent tools.
        for (uint32_t i = 0; i < 27; i++) item_quantity[i] = 0;   // the 26 items and the shield
        life_hearts = 0;
        set_list({});
        subscreen_icon_logged = false;
    }
    static void set_list(std::vector<uint32_t> items) {
        // Slots past the given items hold 99, which is beyond the 24 icons, so an unused slot
        // cannot pass for a real entry. Only ten items are stored, though tool_count takes the
        // full size.
        for (uint32_t i = 0; i < 10; i++) tool_list[i] = uint8_t(i < items.size() ? items[i] : 99);
        tool_count = int32_t(items.size());
    }
    // The calls, each with the arguments its callee takes.
    static std::vector<WideCall> calls() {
        // Reading the log also empties it, so each call returns just what was drawn since the last
        // one. A second call without drawing in between gives an empty list.
        std::vector<WideCall> c = wide_calls(4);
        guest_write32(wide_log_at, 0);
        // The remaining callees take one argument. The other three words are whatever lay on the
        // stack and are zeroed to match one_arg.
        for (WideCall& w : c)
            if (w.entry != draw_rle_icon_at && w.entry != font_draw_at) w.args = {w.args[0], 0, 0, 0};
        return c;
    }
    // What draw_initial_subscreen draws after the list entries.
    static std::vector<WideCall> status_and_tools(const char* rubies, const char* hearts, const char* oil,
                                                  std::vector<WideCall> tools, uint32_t sword, uint32_t shield) {
        // Rows stand 23 lines apart from y 42, with the number 4 lines above its picture's y. Row
        // 3 gives 42 + 69 = 111 and 107. The drawing order is row 3, row 2, row 4, not top to
        // bottom.
        std::vector<WideCall> c = {icon(182, 111, item_image(21)), text(205, 107, rubies),
                                   icon(182, 88, item_image(20)),  text(205, 84, hearts),
                                   icon(182, 134, item_image(19)), text(205, 130, oil)};
        c.insert(c.end(), tools.begin(), tools.end());
        c.push_back(icon(278, 97, edge_image(sword)));
        c.push_back(icon(278, 126, edge_image(shield)));
        return c;
    }
    LibCall draw() { return call(draw_initial_subscreen_at, {buffer_at}); }
};

std::vector<WideCall> joined(std::vector<WideCall> a, const std::vector<WideCall>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(SubscreenDrawing, LoadMenuIconsTurnsEachSetsOffsetsIntoAddresses) {
    for (uint32_t k = 0; k < 24; k++) {
        guest_write32(block_at + 12 + 4 * k, 40 * k);
        // Offset 5 of the second set is zero, to show that a zero offset is turned into an address
        // like the others and not kept as null. The differing strides, 40 and 3, reveal a mix-up
        // between the sets.
        guest_write32(block_at + 7686 + 12 + 4 * k, k == 5 ? 0 : 1000 + 3 * k);
    }
    menu_icons_loaded = 0;
    menu_icons_set = 0;
    LibCall c = call(load_menu_icons_at, {block_at});
    for (uint32_t k = 0; k < 24; k++) {
        // Offsets count from the end of the table: 12 bytes of header and 24 longs make 108. For k
        // = 2 the picture is at block_at + 108 + 80.
        EXPECT_EQ(item_icons[k], block_at + 108 + 40 * k) << k;
        EXPECT_EQ(subscreen_icons[k], block_at + 7686 + 108 + (k == 5 ? 0 : 1000 + 3 * k)) << k;
    }
    EXPECT_EQ(icon_save_buffer, block_at + 21703);
    EXPECT_EQ(calls(), (std::vector<WideCall>{{load_font_at, {block_at + 12546, 0, 0, 0}}}));
    EXPECT_EQ(menu_icons_loaded, 1u);
    EXPECT_EQ(menu_icons_set, 1u);
    expect_kept(c);
    // The second range spans icon_save_buffer to the end of item_icons, 24 pointers of 4 bytes.
    // The new subscreen_icons pointers must fall inside it too, or they would be reported here.
    EXPECT_TRUE(changed_outside(c, {{wide_log_at, wide_log_end},
                                    {icon_save_buffer.address(), item_icons.address() + 96},
                                    {menu_icons_loaded.address(), menu_icons_loaded.address() + 1},
                                    {menu_icons_set.address(), menu_icons_set.address() + 1}})
                    .empty());
}

TEST_F(SubscreenDrawing, AFullListDrawsEveryEntryByIndexAndCountsOnlyItemsFiveToEightOnTheLeft) {
    // Items 5 to 8 stand at 0 to 3; 6 again at 7 gets no count; entry 4 (item
    // 9) is used up and skipped without moving the others.
    set_list({8, 7, 6, 5, 9, 4, 2, 6, 10, 11});
    // Each quantity equals its item number, so a count drawn for the wrong item shows. Item 9
    // keeps zero, which is what makes entry 4 vanish.
    for (uint32_t k : {8u, 7u, 6u, 5u, 4u, 2u, 10u, 11u}) item_quantity[k] = uint16_t(k);
    // Three digits fill the whole field; shorter numbers are padded on the left with spaces.
    item_quantity[7] = 123;
    rubies = 999;
    life_hearts = 5;
    item_19 = 40;
    LibCall c = draw();
    // Entry i stands at x 32 for i below 5 and 101 from there on, y 49 + 29 * (i % 5); its count
    // is 27 to the right and 4 up. Entry 7 is thus at (101, 107). Nothing is drawn at (32, 165),
    // the place of entry 4.
    const std::vector<WideCall> list = {
        icon(32, 49, item_image(8)),   text(59, 45, "  8\0"),  icon(32, 78, item_image(7)), text(59, 74, "123\0"),
        icon(32, 107, item_image(6)),  text(59, 103, "  6\0"), icon(32, 136, item_image(5)),
        text(59, 132, "  5\0"),        icon(101, 49, item_image(4)), icon(101, 78, item_image(2)),
        icon(101, 107, item_image(6)), icon(101, 136, item_image(10)), icon(101, 165, item_image(11))};
    EXPECT_EQ(calls(), joined(joined({one_arg(clear_buffer_416x240_at), one_arg(draw_border_at)}, list),
                              status_and_tools("999\0", "  5\0", " 40\0", {}, 14, 17)));
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{wide_log_at, wide_log_end}}).empty());
}

TEST_F(SubscreenDrawing, AnEmptyListStillDrawsTheStatusRowsToolsSwordAndShield) {
    for (uint32_t k = 13; k <= 18; k++) item_quantity[k] = 1;
    // A missing tool leaves its own place empty: 16 still starts the lower row at x 182 instead of
    // moving up.
    item_quantity[15] = 0;
    LibCall c = draw();
    const std::vector<WideCall> tools = {icon(182, 172, item_image(13)), icon(231, 172, item_image(14)),
                                         icon(182, 201, item_image(16)), icon(231, 201, item_image(17)),
                                         icon(281, 201, item_image(18))};
    EXPECT_EQ(calls(), joined({one_arg(clear_buffer_416x240_at), one_arg(draw_border_at)},
                              status_and_tools("  0\0", "  0\0", "  0\0", tools, 14, 17)));
    expect_kept(c);
}

TEST_F(SubscreenDrawing, TheSwordAndShieldShowTheirCurrentForms) {
    struct Case {
        uint16_t upgrade1, upgrade2, shield;
        uint32_t sword_icon, shield_icon;
    };
    // The first upgrade outranks the second: with both set the sword is icon 16, the same as with
    // the first alone. The shield has two pictures, 17 for form 0 and 18 for forms 1 and 2.
    const Case cases[] = {{0, 0, 0, 14, 17}, {0, 1, 1, 15, 18}, {1, 0, 0, 16, 17}, {1, 1, 2, 16, 18}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.upgrade1) + std::to_string(k.upgrade2) + std::to_string(k.shield));
        sword_upgrade1 = k.upgrade1;
        sword_upgrade2 = k.upgrade2;
        shield = k.shield;
        call(draw_sword_at, {buffer_at});
        call(draw_shield_at, {buffer_at});
        EXPECT_EQ(calls(), (std::vector<WideCall>{icon(278, 97, edge_image(k.sword_icon)),
                                                  icon(278, 126, edge_image(k.shield_icon))}));
    }
}

TEST_F(SubscreenDrawing, CountsAreDrawnForTheLeftColumnOnlyWhateverTheItem) {
    set_list({5, 6, 7, 8, 5, 5, 6, 7, 8});
    for (uint32_t k = 5; k <= 8; k++) item_quantity[k] = uint16_t(10 * k);
    // 0x100 must act as entry 0. Entry 4 is the last with a count, at y 45 + 116 = 161. Entry 5
    // also holds item 5 but gets none because of its column, and entry 9 lies past the list.
    for (uint32_t i : {0x100u, 3u, 4u, 5u, 9u}) {   // index by its low byte
        SCOPED_TRACE(i);
        LibCall c = call(draw_item_quantity_at, {i, buffer_at});
        const uint32_t index = i & 0xFF;
        if (index < 5) {
            const char* expected = index == 3 ? " 80\0" : " 50\0";
            EXPECT_EQ(calls(), (std::vector<WideCall>{text(59, 45 + 29 * index, expected)}));
        } else {
            EXPECT_TRUE(calls().empty());
        }
        expect_kept(c);
    }
}

TEST_F(SubscreenDrawing, DrawAnItemPlacesThePictureAndNumberByRow) {
    for (uint32_t row : {0u, 2u, 5u}) {
        SCOPED_TRACE(row);
        // 0x70016 keeps only 0x16, which is icon 22; using the full long would index far outside
        // the set.
        call(draw_an_item_at, {buffer_at, 0x70016, row, 7});   // icon by its low 16 bits
        EXPECT_EQ(calls(), (std::vector<WideCall>{icon(182, 42 + 23 * row, item_image(22)),
                                                  text(205, 38 + 23 * row, "  7\0")}));
    }
}

TEST_F(SubscreenDrawing, NumbersOutsideTheIconSetsAreNotDrawnAndLoggedOnce) {
    // A list entry with item 30 (as a saved game could hold) and a count above 10.
    set_list({8, 30, 7});
    // A count of 40 with ten slots checks that the loop is bounded by the list's size and not by
    // tool_count alone.
    tool_count = 40;
    for (uint32_t i = 3; i < 10; i++) tool_list[i] = 4;
    item_quantity[8] = 1;
    item_quantity[7] = 2;
    item_quantity[4] = 1;
    // Item 30 gets a quantity, so it is its missing picture, not a zero count, that leaves it
    // undrawn.
    guest_write16(item_quantity.element_address(30), 1);
    const uint32_t beyond = tool_list.address() + 10;   // what an eleventh entry would read
    // Item 4 has a picture and a quantity, so reading an eleventh entry would add an icon to the
    // log and fail the comparison.
    guest_write8(beyond, 4);
    LibCall c = draw();
    // The skipped entry 1 keeps its place: item 7 is still drawn at entry 2's y of 107.
    std::vector<WideCall> list = {icon(32, 49, item_image(8)), text(59, 45, "  1\0"), icon(32, 107, item_image(7)),
                                  text(59, 103, "  2\0")};
    for (uint32_t i = 3; i < 10; i++) list.push_back(icon(i < 5 ? 32 : 101, 49 + 29 * (i % 5), item_image(4)));
    EXPECT_EQ(calls(), joined(joined({one_arg(clear_buffer_416x240_at), one_arg(draw_border_at)}, list),
                              status_and_tools("  0\0", "  0\0", "  0\0", {}, 14, 17)));
    EXPECT_TRUE(subscreen_icon_logged);
    expect_kept(c);

    // Icon 24 is the first number past the set. The picture is dropped, but the number is still
    // drawn at row 3.
    call(draw_an_item_at, {buffer_at, 24, 3, 12});
    EXPECT_EQ(calls(), (std::vector<WideCall>{text(205, 107, " 12\0")}));
}

TEST_F(SubscreenDrawing, TheSyntheticModuleCarriesTheCountTable) {
    const VornManifestRow* row = vorn_manifest_row("item_count_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->where, int64_t(item_count_table_at));
    EXPECT_EQ(row->width, 8u);
    const std::vector<uint8_t> m = discbuild_vorn_module(VornPlan{});
    const uint32_t base = item_count_table_at - vorn_module_address;
    for (uint32_t k = 0; k < 4; k++) {
        // The table words are big-endian and signed. Widening through int32_t keeps the sign, so a
        // negative offset would still add up correctly in 32-bit arithmetic.
        const int16_t word = int16_t(uint16_t(m[base + 2 * k] << 8 | m[base + 2 * k + 1]));
        EXPECT_EQ(item_count_base + uint32_t(int32_t(word)), item_count_at) << k;
    }
    EXPECT_TRUE(label_declared(draw_initial_subscreen_labels, item_count_at));
    // The menu icon block's parts, end to end.
    uint32_t at = 0;
    // The names are in block order and at sums the widths so far, so a gap or overlap fails at the
    // part where it begins. The closing check catches bytes left over at the end.
    for (const char* name : {"menu_item_icon_set", "menu_edge_icon_set", "menu_font", "menu_icon_save_area"}) {
        SCOPED_TRACE(name);
        const VornManifestRow* part = vorn_manifest_row(name);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->kind, vorn_menu_block);
        EXPECT_EQ(part->where, int64_t(at));
        at += part->width;
    }
    EXPECT_EQ(at, menu_block_bytes);
}

}  // namespace
