// Locked doors, the opening of areas and the permanent tools: the door table
// against every key flag, the area index table with and without scrolling,
// check_if_have_tool's rules in their order, and pick_up_perm_tool's blocks
// through a table laid out by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "game/items/keys.h"
#include "game/items/perm_tools.h"
#include "tests/game/items/items_support.h"
#include "tests/support/fatal_capture.h"
#include "tools/discbuild/vorn_module.h"

namespace {

using Keys = ItemsTest;

// Walks five cells through playfields 0 to 71. A pair in the map must answer 0 with no flags set,
// 0 with every flag but its own, and 1 with its own flag alone. Any other pair answers 1 at once.
// Flag 133 is listed for two doors, so one key opens both.
TEST_F(Keys, EachLockedDoorWantsItsOwnKeyFlag) {
    // (cell, playfield) -> key flag, as the doors are listed.
    const std::map<std::pair<uint32_t, uint32_t>, uint32_t> doors = {
        {{79, 11}, 128}, {{84, 0}, 129},  {{94, 21}, 130}, {{84, 18}, 131}, {{94, 41}, 132}, {{79, 28}, 133},
        {{94, 29}, 133}, {{79, 46}, 134}, {{84, 51}, 135}, {{94, 59}, 136}, {{94, 69}, 137}, {{79, 0}, 138}};
    // Cells 79, 84 and 94 have doors; 80 and 0 have none, so they must answer 1 in every
    // playfield.
    for (uint32_t cell : {79u, 84u, 94u, 80u, 0u}) {
        for (uint32_t pf = 0; pf < 72; pf++) {
            auto door = doors.find({cell, pf});
            SCOPED_TRACE(std::to_string(cell) + " in " + std::to_string(pf));
            clear_flags();
            LibCall c = call(check_for_key_at, {cell, pf});
            EXPECT_EQ(D0, door == doors.end() ? 1u : 0u);
            expect_kept(c);
            EXPECT_TRUE(changed_outside_data(c).empty());
            // Without a door there is no flag to test, and door->second must not be read from the
            // end iterator.
            if (door == doors.end()) continue;
            // Every other key flag set: still locked.
            for (uint32_t i = 0; i < 32; i++) experiences[i] = 0xFF;
            // Clears just this door's bit. Flag 133 is bit 5 of byte 16, so the mask is 0xDF.
            experiences[door->second / 8] &= uint8_t(~(1u << (door->second % 8)));
            call(check_for_key_at, {cell, pf});
            EXPECT_EQ(D0, 0u);
            clear_flags();
            set_flag(door->second);
            call(check_for_key_at, {cell, pf});
            EXPECT_EQ(D0, 1u);
        }
    }
}

// 0x154 has 84 as its low byte and 0x10000 has 0 as its low word, so a narrower compare would find
// the door {84, 0} and answer 0. The last call shows that this door really is locked with the same
// flags.
TEST_F(Keys, ArgumentsAreComparedAsWholeLongs) {
    clear_flags();
    call(check_for_key_at, {0x100 + 84, 0});
    EXPECT_EQ(D0, 1u);
    call(check_for_key_at, {84, 0x10000});
    EXPECT_EQ(D0, 1u);
    call(check_for_key_at, {84, 0});
    EXPECT_EQ(D0, 0u);
}

class Areas : public ItemsTest {
  protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // Each 18-byte hotspot record gets words that depend on its index, so the logged arguments
        // tell which record was read. Sign extension would turn the third word into 0xFFFF8000 +
        // i.
        for (uint32_t i = 0; i < 16; i++) {
            area_flags[i] = 0;
            const uint32_t at = hotspots.address() + 18 * i;
            guest_write16(at + 8, uint16_t(100 + i));
            guest_write16(at + 10, uint16_t(200 + i));
            guest_write16(at + 12, uint16_t(0x8000 + i));   // zero-extended, not signed
            guest_write16(at + 14, uint16_t(40 + i));
        }
    }
};

TEST_F(Areas, EachAreaOpensItsIndexAndScrollsOnlyWhenShownAndClosedBefore) {
    // Indexed by area - 11: area 11 uses flag and hotspot 3, area 12 uses 14, area 22 uses 8.
    const uint32_t index[12] = {3, 14, 10, 6, 5, 13, 11, 4, 2, 1, 7, 8};
    for (uint32_t area = 11; area <= 22; area++) {
        SCOPED_TRACE(area);
        const uint32_t i = index[area - 11];
        clear_log();
        LibCall c = call(open_up_area_at, {area, 1});
        expect_kept(c);
        EXPECT_EQ(area_flags[i], 1);
        EXPECT_EQ(wide_calls(4),
                  std::vector<WideCall>({logged(set_new_map_at, {100 + i, 200 + i, 0x8000 + i, 40 + i})}));
        EXPECT_TRUE(changed_outside_data(c, {{area_flags.element_address(i), area_flags.element_address(i) + 1}})
                        .empty());
        // Open already: no scrolling.
        clear_log();
        // The flag is now 1, so the same call with show set must log nothing. The log was cleared
        // just before, or the first scroll would still be in it.
        call(open_up_area_at, {area, 1});
        EXPECT_TRUE(wide_calls(4).empty());
    }
    // 0, 9, 12 and 15 are the indexes missing from the table, so their flags must still be 0 after
    // all twelve areas have been opened.
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(area_flags[i], (i == 0 || i == 9 || i == 12 || i == 15) ? 0 : 1) << i;
}

TEST_F(Areas, WithoutShowOnlyTheFlagIsSetAndNumbersOutsideTheTableChangeNothing) {
    LibCall c = call(open_up_area_at, {12, 0});
    EXPECT_EQ(area_flags[14], 1);
    EXPECT_TRUE(wide_calls(4).empty());
    // The low word of area - 11 must be 0 to 11. 10 gives 0xFFFF and 23 gives 12, both outside;
    // 0x1000A and 0x10017 give the same low words and are refused too.
    for (uint32_t area : {0u, 10u, 23u, 0xFFFFFFFFu, 0x1000Au, 0x10017u}) {
        SCOPED_TRACE(area);
        c = call(open_up_area_at, {area, 1});
        expect_kept(c);
        EXPECT_TRUE(changed_outside_data(c).empty());
    }
    // A flag of 2 is not "open": the area scrolls and becomes 1.
    area_flags[3] = 2;
    call(open_up_area_at, {11, 1});
    EXPECT_EQ(area_flags[3], 1);
    // The log has not been cleared since SetUp, so a count of 1 also shows that the numbers
    // outside the table scrolled nothing. changed_outside_data could not show that, because it
    // lets writes to the log pass.
    EXPECT_EQ(wide_calls(4).size(), 1u);
    // The index is the low word of area - 11: 0x1000B is area 11.
    area_flags[3] = 0;
    call(open_up_area_at, {0x1000B, 0});
    EXPECT_EQ(area_flags[3], 1);
}

using HaveTool = ItemsTest;

// One call of check_if_have_tool. Result 1 means the tool is left out, because it is taken, held
// or not yet revealed; 0 means it is there to be found.
struct HaveCase {
    const char* what;
    uint32_t tool;
    std::vector<uint32_t> flags;
    std::vector<uint32_t> items;   // held (26 = the shield)
    uint32_t result;
};

TEST_F(HaveTool, EachRuleLeavesTheToolOutAtItsFirstTestThatHolds) {
    // Many cases come in pairs that differ in one flag or item, so a test that looks at a
    // neighbour's fails. Tool 48 with flag 154 answers 1 when item 3 is held and 0 when it is not,
    // while item 3 does nothing for tool 49. For tools 46 and 47 the held items alone decide.
    const HaveCase cases[] = {
        {"key 0 not taken", 0, {}, {}, 0},
        {"key 0 taken", 0, {128}, {}, 1},
        {"key 4 taken", 4, {132}, {}, 1},
        {"key 4 with another key", 4, {128, 133}, {}, 0},
        {"key 5 not revealed", 5, {}, {}, 1},
        {"key 5 revealed", 5, {161}, {}, 0},
        {"key 5 revealed and taken", 5, {161, 133}, {}, 1},
        {"key 5 taken, not revealed", 5, {133}, {}, 1},
        {"key 10 revealed", 10, {166}, {}, 0},
        {"key 10 with key 9's reveal", 10, {165}, {}, 1},
        {"tool 13 hidden", 13, {}, {}, 1},
        {"tool 13 shown", 13, {167}, {}, 0},
        {"tool 17 shown", 17, {168}, {}, 0},
        {"tool 19 shown", 19, {169}, {}, 0},
        {"tool 21 shown", 21, {170}, {}, 0},
        {"tool 22 hidden by 170 only", 22, {170}, {}, 1},
        {"tool 22 shown", 22, {171}, {}, 0},
        {"tool 25 shown", 25, {172}, {}, 0},
        {"tool 25 hidden", 25, {167, 168, 169, 170, 171}, {}, 1},
        {"tool 48 held", 48, {154}, {3}, 1},
        {"tool 48 revealed", 48, {154}, {}, 0},
        {"tool 48 not revealed", 48, {}, {}, 1},
        {"tool 49 revealed", 49, {155}, {3}, 0},
        {"tool 50 canteen held", 50, {156}, {12}, 1},
        {"tool 50 water held", 50, {156}, {11}, 0},
        {"tool 50 item 13", 50, {156}, {13}, 1},
        {"tool 51 shield", 51, {157}, {26}, 1},
        {"tool 51 revealed", 51, {157}, {}, 0},
        {"tool 52 sword", 52, {158}, {23}, 1},
        {"tool 52 revealed", 52, {158}, {24}, 0},
        {"tool 53 lamp", 53, {159}, {2}, 1},
        {"tool 53 revealed", 53, {159}, {1}, 0},
        {"tool 45 held", 45, {160}, {10}, 1},
        {"tool 45 revealed", 45, {160}, {}, 0},
        {"tool 45 not revealed", 45, {}, {}, 1},
        {"tool 47 lamp 1", 47, {}, {1}, 1},
        {"tool 47 neither", 47, {}, {2}, 0},
        {"tool 46 item 9", 46, {}, {9}, 1},
        {"tool 46 item 14", 46, {}, {14}, 1},
        {"tool 46 neither", 46, {}, {}, 0},
        {"tool 11", 11, {139}, {}, 0},
        {"tool 30", 30, {}, {}, 0},
        {"tool 54", 54, {}, {}, 0},
        {"tool -1", 0xFFFFFFFFu, {}, {}, 0},
        {"tool 0x100", 0x100, {}, {}, 0},
    };
    for (const HaveCase& k : cases) {
        SCOPED_TRACE(k.what);
        clear_flags();
        // Flags and quantities are rebuilt for each case, since leftovers from the one before
        // could satisfy an earlier rule.
        for (uint32_t n : k.flags) set_flag(n);
        for (uint32_t i = 0; i < 27; i++) item_quantity[i] = 0;
        for (uint32_t i : k.items) item_quantity[i] = 1;
        LibCall c = call(check_if_have_tool_at, {k.tool});
        EXPECT_EQ(D0, k.result);
        expect_kept(c);
        EXPECT_TRUE(changed_outside_data(c).empty());
    }
}

class PickUp : public ItemsTest {
  protected:
    // The synthetic module's table: the blocks as the game's tools reach them.
    void SetUp() override {
        ItemsTest::SetUp();
        const std::array<int16_t, 54> table = vorn_default_perm_tool_table();
        for (uint32_t t = 0; t < 54; t++) guest_write16(perm_tool_table_at + 2 * t, uint16_t(table[t]));
        // Starting at 5 separates the possible outcomes: 1 if the routine sets the quantity, 6 if
        // it adds one, 5 if it leaves it alone.
        for (uint32_t i = 0; i < 27; i++) item_quantity[i] = 5;
        // 54 records of 6 bytes. The filler differs from playfield number 33, so a recorded
        // playfield shows.
        for (uint32_t i = 0; i < 324; i++) perm_tools[i] = 0xEE;
        for (uint32_t i = 0; i < 16; i++) area_flags[i] = 0;
        clear_flags();
        pf_number = 33;
        leave_playfield = 0;
    }
    static WideCall got(uint32_t item) { return logged(tell_what_got_at, {item}); }
    // Only the tool and its position vary between the expected placements; the other three
    // arguments are the same in each.
    static WideCall placed(uint32_t tool, uint32_t x, uint32_t y) {
        return logged(add_to_playfield_tools_at, {0, tool, x, y, 22, 0});
    }
};

TEST_F(PickUp, AToolNumberAbove53ChangesNothingAndIsLoggedOnce) {
    // One capture spans all three calls, so the single message allowed is the one for tool 54; 200
    // and 255 must add none.
    LogCapture log;
    for (uint32_t t : {54u, 200u, 255u}) {
        SCOPED_TRACE(t);
        LibCall c = call(pick_up_perm_tool_at, {t});
        EXPECT_EQ(D0, 1u);
        expect_kept(c);
        EXPECT_TRUE(changed_outside_data(c).empty());
        EXPECT_TRUE(wide_calls(1).empty());
    }
    const std::string& text = log.text();
    const size_t first = text.find("permanent tool 54 taken");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("permanent tool", first + 1), std::string::npos) << text;
}

TEST_F(PickUp, EveryBlockDoesWhatItsToolMeans) {
    // `leaves` expects leave_playfield to become 1. `records` expects the current playfield number
    // in byte 1 of the tool's own record in perm_tools.
    struct Case {
        uint32_t tool;
        uint32_t result;
        std::vector<uint32_t> flags;       // set afterwards
        int item;                          // set to 1, or -1
        std::vector<WideCall> calls;
        bool leaves, records;
    };
    // The flag set along with a placement is the one that makes check_if_have_tool show the placed
    // tool: taking 45 sets 172 and places tool 25. The zeros for tools 12 and 22 are hotspot words
    // this fixture does not fill.
    const Case cases[] = {
        {0, 1, {128}, -1, {}, false, false},
        {7, 1, {135}, -1, {}, false, false},
        {10, 1, {138}, -1, {}, false, false},
        {12, 0, {140}, -1, {logged(set_new_map_at, {0, 0, 0, 0})}, true, false},
        {22, 0, {150}, -1, {logged(set_new_map_at, {0, 0, 0, 0})}, true, false},
        {23, 0, {}, -1, {}, true, false},
        {24, 0, {}, -1, {logged(get_water_of_life_at, {})}, false, false},
        {45, 1, {172}, 10, {got(10), placed(25, 68, 27)}, false, true},
        {46, 1, {}, 14, {got(14)}, false, false},
        {47, 1, {}, 18, {got(18)}, false, false},
        {48, 1, {169}, 3, {got(3), placed(19, 75, 107)}, false, true},
        {49, 1, {167}, 4, {got(4), placed(13, 80, 39)}, false, true},
        {50, 1, {}, 13, {got(13)}, false, false},
        {51, 1, {170}, 16, {got(16), placed(21, 64, 45)}, false, true},
        {52, 1, {168}, 17, {got(17), placed(17, 69, 143)}, false, true},
        {53, 1, {171}, 15, {got(15), placed(22, 57, 44)}, false, true},
        {30, 1, {}, -1, {}, false, false},
        {200, 1, {}, -1, {}, false, false},
        {0x100 + 45, 1, {172}, 10, {got(10), placed(25, 68, 27)}, false, true},   // the low byte
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tool);
        // Every case needs an empty log, clear flags and quantities of 5 again, so the fixture is
        // set up anew each time round.
        SetUp();
        LibCall c = call(pick_up_perm_tool_at, {k.tool});
        EXPECT_EQ(D0, k.result);
        expect_kept(c);
        std::vector<WideCall> calls = wide_calls(6);
        // Six arguments are read for each call because a placement has six. Shorter calls are cut
        // to the expected length, since what lies beyond their own arguments means nothing. A
        // wrong number of calls still fails the comparison.
        for (size_t i = 0; i < calls.size() && i < k.calls.size(); i++) calls[i].args.resize(k.calls[i].args.size());
        EXPECT_EQ(calls, k.calls);
        for (uint32_t n = 0; n < 256; n++)
            EXPECT_EQ(flag(n), std::find(k.flags.begin(), k.flags.end(), n) != k.flags.end()) << n;
        // An item of -1 matches no index, so all 27 quantities must then still be 5.
        for (uint32_t i = 0; i < 27; i++) EXPECT_EQ(item_quantity[i], int(i) == k.item ? 1 : 5) << i;
        EXPECT_EQ(leave_playfield, k.leaves ? 1 : 0);
        // The routine uses only the low byte: 0x12D is tool 45, whose playfield byte is at offset
        // 6 * 45 + 1 = 271.
        const uint32_t t = k.tool & 0xFF;
        std::vector<std::pair<uint32_t, uint32_t>> allowed = {bytes_of(experiences, 32), bytes_of(item_quantity, 54),
                                                              bytes_of(area_flags, 16), bytes_of(leave_playfield, 1)};
        if (k.records) {
            EXPECT_EQ(perm_tools[6 * t + 1], 33);
            allowed.push_back({perm_tools.address() + 6 * t + 1, perm_tools.address() + 6 * t + 2});
        }
        EXPECT_TRUE(changed_outside_data(c, allowed).empty());
    }
}

TEST_F(PickUp, AnAreaToolScrollsToItsHotspotOnce) {
    // Tool 12 opens area index 14, so its hotspot record starts 252 bytes into the table.
    const uint32_t at = hotspots.address() + 18 * 14;
    guest_write16(at + 8, 11);
    guest_write16(at + 10, 22);
    guest_write16(at + 12, 33);
    guest_write16(at + 14, 44);
    call(pick_up_perm_tool_at, {12});
    EXPECT_EQ(wide_calls(4), std::vector<WideCall>({logged(set_new_map_at, {11, 22, 33, 44})}));
    EXPECT_EQ(area_flags[14], 1);
    clear_log();
    // The area flag is already 1, so the second call must not scroll, yet it still answers 0.
    call(pick_up_perm_tool_at, {12});
    EXPECT_TRUE(wide_calls(4).empty());
    EXPECT_EQ(D0, 0u);
}

// Checks the table three ways: its manifest row, its bytes in a module built from the default
// plan, and the code addresses its entries lead to.
TEST_F(PickUp, TheSyntheticModuleCarriesTheTable) {
    const VornManifestRow* row = vorn_manifest_row("perm_tool_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->where, int64_t(perm_tool_table_at));
    EXPECT_EQ(row->width, 108u);
    const std::vector<uint8_t> m = discbuild_vorn_module(VornPlan{});
    const std::array<int16_t, 54> table = vorn_default_perm_tool_table();
    // The manifest gives a guest address; subtracting the module's load address turns it into an
    // offset into the built bytes.
    const uint32_t base = perm_tool_table_at - vorn_module_address;
    for (uint32_t t = 0; t < 54; t++) {
        // Entries are signed words, high byte first: FF FE reads as -2.
        EXPECT_EQ(int16_t(uint16_t(m[base + 2 * t] << 8 | m[base + 2 * t + 1])), table[t]) << t;
        // Each entry is an offset from perm_tool_block_base. It is sign-extended before the
        // unsigned addition, so a negative one wraps round to an address below the base. The sum
        // must be a label declared for pick_up_perm_tool.
        EXPECT_TRUE(label_declared(pick_up_perm_tool_labels, perm_tool_block_base + uint32_t(int32_t(table[t]))))
            << t;
    }
}

}  // namespace
