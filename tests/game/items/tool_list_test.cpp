// The subscreen's tool list: the fixed order with the lamp and canteen
// following the grade held, get_first_item's fall-backs, and the highlight's
// moves through the synthetic module's stick table.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/items/tool_list.h"
#include "tests/game/items/items_support.h"
#include "tools/discbuild/vorn_module.h"

namespace {

// These tests call the tool list routines on prepared item quantities, list entries, count and
// selection, then read those same globals back. The fixture resets that shared state before each
// test and writes the stick table into guest memory, because the highlight moves look up their
// handler there. Filling turns quantities into a list, the first-item call turns the selection
// into a list index, and the move call turns an index and a stick code into the next index. Most
// tests also check that nothing outside the list, count and selection was written.
class ToolList : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        hold({});
        // List and count start with junk rather than as an empty list, so the first fill case,
        // with nothing held, passes only if the routine writes the count of 0 itself.
        for (uint32_t i = 0; i < tool_list_size; i++) tool_list[i] = 0xEE;
        tool_count = 0x5555;
        selected_tool = no_tool;
        const std::array<int16_t, 9> table = vorn_default_stick_move_table();
        // Each entry is a signed 16-bit offset from stick_move_base, stored two bytes apart and
        // indexed by stick code 0 to 8.
        for (uint32_t k = 0; k < 9; k++) guest_write16(stick_move_table_at + 2 * k, uint16_t(table[k]));
    }
    // item_quantity: 3 for the items held, 0 for the rest.
    static void hold(std::vector<uint32_t> items) {
        // Clearing first makes each call replace what was held before, so cases in one loop do not
        // leak into each other.
        for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 0;
        for (uint32_t i : items) item_quantity[i] = 3;
    }
    static std::vector<uint32_t> listed() {
        std::vector<uint32_t> l;
        for (uint32_t i = 0; i < tool_list_size; i++) l.push_back(tool_list[i]);
        return l;
    }
    static void set_list(std::vector<uint32_t> items) {
        // Entries past the given items become no_tool. The count takes the full number given, so a
        // caller should pass no more than tool_list_size items.
        for (uint32_t i = 0; i < tool_list_size; i++) tool_list[i] = uint8_t(i < items.size() ? items[i] : no_tool);
        tool_count = int32_t(items.size());
    }
    std::vector<uint32_t> changed_here(const LibCall& c) {
        // These three ranges are the writes the list routines may make; whatever remains in the
        // result is an unexpected change.
        return changed_outside_data(c, {bytes_of(tool_list, tool_list_size), bytes_of(tool_count, 4),
                                        bytes_of(selected_tool, 1)});
    }
};

std::vector<uint32_t> padded(std::vector<uint32_t> l) {
    while (l.size() < tool_list_size) l.push_back(no_tool);
    return l;
}

TEST_F(ToolList, FillListsTheHeldToolsInTheirFixedOrder) {
    struct Case {
        std::vector<uint32_t> held;
        uint32_t selected_before, selected_after;
        std::vector<uint32_t> list;
    };
    // With 0 to 12 all held, only lamp 2 and canteen 11 appear, each in its fixed place, which
    // gives ten entries. Items 13 and 20 are held in the third case but never listed. A selected
    // canteen is regraded even with nothing held: 11 becomes 12 while the list stays empty.
    const std::vector<Case> cases = {
        {{}, no_tool, no_tool, {}},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 5, 5, {8, 7, 6, 5, 9, 4, 2, 3, 10, 11}},
        {{3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 20}, 8, 8, {8, 7, 6, 5, 9, 4, 3, 10, 12}},
        // The lamp follows the best grade held, a selected lamp with it.
        {{1, 2, 7}, 1, 2, {7, 2}},
        {{0, 1}, 0, 1, {1}},
        {{0}, 2, 0, {0}},
        {{0, 7}, 7, 7, {7, 0}},
        // The canteen: 11 with the water of life, else 12.
        {{11, 12}, 12, 11, {11}},
        {{12}, 11, 12, {12}},
        {{}, 11, 12, {}},
        {{4}, 12, 12, {4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.held) + " selected " + std::to_string(k.selected_before));
        hold(k.held);
        selected_tool = uint8_t(k.selected_before);
        LibCall c = call(fill_tool_list_at, {});
        EXPECT_EQ(listed(), padded(k.list));
        EXPECT_EQ(tool_count, int32_t(k.list.size()));
        EXPECT_EQ(selected_tool, k.selected_after);
        expect_kept(c);
        EXPECT_TRUE(changed_here(c).empty());
    }
}

TEST_F(ToolList, AddUsesTheLowByteAndSkipsWhatIsNotHeld) {
    hold({7});
    set_list({4, 5});
    // The argument is 0x1234507, whose low byte is 7. Items 4 and 5 are already listed though not
    // held, and adding does not check them again.
    call(add_to_tool_list_at, {0x1234500 + 7});
    EXPECT_EQ(listed(), padded({4, 5, 7}));
    EXPECT_EQ(tool_count, 3);
    call(add_to_tool_list_at, {6});
    EXPECT_EQ(listed(), padded({4, 5, 7}));
    EXPECT_EQ(tool_count, 3);
}

TEST_F(ToolList, HighlightChecksMoveOnlyTheirOwnKindOfSelection) {
    struct Case {
        uint32_t entry, argument, before, after;
    };
    // The lamp check reacts to selections 0, 1 and 2, the canteen check to 11 and 12. The new
    // value is taken as given, even a lower grade: 0x301 has low byte 1, so lamp 2 becomes 1.
    const std::vector<Case> cases = {
        {check_lamp_highlight_at, 2, 0, 2},      {check_lamp_highlight_at, 2, 1, 2},
        {check_lamp_highlight_at, 0x301, 2, 1},  {check_lamp_highlight_at, 2, 3, 3},
        {check_lamp_highlight_at, 2, no_tool, no_tool},
        {check_canteen_highlight_at, 11, 12, 11}, {check_canteen_highlight_at, 12, 11, 12},
        {check_canteen_highlight_at, 11, 10, 10}, {check_canteen_highlight_at, 11, no_tool, no_tool},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.entry) + " " + std::to_string(k.before));
        selected_tool = uint8_t(k.before);
        LibCall c = call(k.entry, {k.argument});
        EXPECT_EQ(selected_tool, k.after);
        EXPECT_TRUE(changed_here(c).empty());
    }
}

TEST_F(ToolList, FirstItemFindsTheSelectionOrFallsBack) {
    struct Case {
        std::vector<uint32_t> held;
        uint32_t selected_before;
        uint32_t index, selected_after;
    };
    // The index is a position in the refilled list, not an item number. Holding 3, 7 and 8 gives
    // the list 8, 7, 3, so selection 3 is found at index 2.
    const std::vector<Case> cases = {
        {{3, 7, 8}, 3, 2, 3},
        {{3, 7, 8}, 8, 0, 8},
        {{3, 7, 8}, no_tool, 0, 8},
        {{3, 7, 8}, 5, 0, 8},              // used up: the first tool
        {{}, 5, no_tool, no_tool},
        {{}, no_tool, no_tool, no_tool},
        {{1, 2, 7, 12}, 1, 1, 2},          // the lamp follows the grade
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 11, 9, 11},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.held) + " selected " + std::to_string(k.selected_before));
        hold(k.held);
        selected_tool = uint8_t(k.selected_before);
        LibCall c = call(get_first_item_at, {1});
        EXPECT_EQ(D0, k.index);
        EXPECT_EQ(selected_tool, k.selected_after);
        expect_kept(c);
        EXPECT_TRUE(changed_here(c).empty());
    }
}

TEST_F(ToolList, FirstItemWithoutRefillTakesTheListAsItIs) {
    hold({3, 7, 8, 13});
    // This list differs from the 8, 7, 3 that a refill would give, so index 1 for item 7 and the
    // unchanged entries both show that argument 0 skips the refill.
    set_list({3, 7});
    selected_tool = 7;
    call(get_first_item_at, {0});
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(listed(), padded({3, 7}));
    // A held tool that is not listed (a restored game) counts as none: the
    // search stops at the listed entries.
    selected_tool = 13;
    tool_list[2] = 13;
    call(get_first_item_at, {0});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(selected_tool, 3u);
    // A count past the list's ten entries still searches only those.
    set_list({3, 7, 8, 3, 7, 8, 3, 7, 8, 3});
    tool_count = 40;
    selected_tool = 13;
    call(get_first_item_at, {0});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(selected_tool, 3u);
}

TEST_F(ToolList, MovesStayInTheirColumnAndOffEmptyEntries) {
    const uint32_t up = 8, down = 4, left = 6, right = 2, none = 0;
    struct Case {
        uint32_t tools, stick, index, result;
    };
    // Indices 0 to 4 form the left column and 5 to 9 the right, so a sideways move adds or
    // subtracts 5. With seven tools, right from 1 gives 6, but right from 2 would reach the empty
    // 7 and gives no_tool. Up or down at a column's end returns the same index instead. Only low
    // bytes count: stick 0x108 acts as 8, up, and moves 3 to 2.
    const std::vector<Case> cases = {
        // Three tools, entries 0..2.
        {3, down, 0, 1}, {3, down, 1, 2}, {3, down, 2, no_tool}, {3, up, 2, 1}, {3, up, 0, 0},
        {3, right, 0, no_tool}, {3, right, 2, no_tool}, {3, left, 1, no_tool}, {3, none, 1, no_tool},
        // Seven tools, 0..4 and 5..6.
        {7, right, 1, 6}, {7, right, 0, 5}, {7, right, 2, no_tool}, {7, left, 6, 1}, {7, left, 5, 0},
        {7, down, 5, 6}, {7, down, 6, no_tool}, {7, up, 5, 5}, {7, up, 6, 5}, {7, down, 4, 4},
        {7, right, 6, no_tool}, {7, left, 3, no_tool},
        // Ten tools: the ends of the right column.
        {10, down, 9, 9}, {10, down, 8, 9}, {10, up, 5, 5}, {10, left, 9, 4}, {10, right, 4, 9},
        // Diagonals do not move; a code above 8 gives the index back.
        {10, 1, 3, no_tool}, {10, 3, 3, no_tool}, {10, 5, 3, no_tool}, {10, 7, 3, no_tool},
        {10, 9, 3, 3}, {10, 0xFF, 6, 6}, {10, 0x108, 3, 2},
        // No list.
        {0, down, no_tool, no_tool}, {10, down, 0x100 + no_tool, no_tool},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.tools) + " tools, stick " + std::to_string(k.stick) + " from " +
                     std::to_string(k.index));
        // The same item fills every entry, since the expected results depend on how many entries
        // are filled and not on which tools they hold.
        set_list(std::vector<uint32_t>(k.tools, 7));
        LibCall c = call(find_next_item_at, {k.stick, k.index});
        // Only the low byte of D0 is the result here, while the first-item tests compare the whole
        // register.
        EXPECT_EQ(D0 & 0xFF, k.result);
        EXPECT_EQ(A7, c.caller_sp);
        EXPECT_TRUE(changed_here(c).empty());
    }
}

TEST_F(ToolList, TheStickTableIsReadAtRunTime) {
    // Up-right taken as right: the handler the table names.
    guest_write16(stick_move_table_at + 2 * 1, uint16_t(move_right_at - stick_move_base));
    set_list({7, 7, 7, 7, 7, 7, 7});
    // From index 1 of seven entries, a right move gives 1 + 5 = 6; with the default table, code 1
    // is a diagonal and gives no_tool.
    call(find_next_item_at, {1, 1});
    EXPECT_EQ(D0 & 0xFF, 6u);
}

TEST_F(ToolList, TheSyntheticModuleCarriesTheStickTable) {
    const VornManifestRow* row = vorn_manifest_row("stick_move_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->where, int64_t(stick_move_table_at));
    // Nine entries of two bytes make 18.
    EXPECT_EQ(row->width, 18u);
    const std::vector<uint8_t> m = discbuild_vorn_module(VornPlan{});
    const std::array<int16_t, 9> table = vorn_default_stick_move_table();
    // The module image starts at vorn_module_address, so subtracting it turns the table's guest
    // address into an offset in the byte vector.
    const uint32_t base = stick_move_table_at - vorn_module_address;
    for (uint32_t k = 0; k < 9; k++) {
        // The bytes are joined high byte first, then reinterpreted as signed so that negative
        // offsets compare equal.
        EXPECT_EQ(int16_t(uint16_t(m[base + 2 * k] << 8 | m[base + 2 * k + 1])), table[k]) << k;
        // Sign extension before the unsigned addition lets a negative offset reach a handler below
        // the base. Each resulting address must be a declared label of the move routine.
        EXPECT_TRUE(label_declared(find_next_item_labels, stick_move_base + uint32_t(int32_t(table[k])))) << k;
    }
}

}  // namespace
