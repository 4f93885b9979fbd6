// Tool pickups: the weapon reach laid over the table (length, mirroring, the
// row and column limits, one tool per frame), what sprite_hits_tool does with
// each kind of tool through the module's case tables, and the capped
// additions of buy_item and more_items.
#include <gtest/gtest.h>

#include "tests/game/items/hero_status_support.h"
#include "tools/discbuild/vorn_module.h"

namespace {

using namespace hero_status;

// Base of the collision data that SetUp hangs on cmap_table[0]. It holds one 58-byte record per
// image, and weapon() fills the last two bytes of a record: the weapon cell at 56 and the length
// at 57.
constexpr uint32_t collision_block = 0x0B4000;

// Fixture for both halves of a touch: check_tool_collision, which finds the tool, and
// sprite_hits_tool, which acts on it. SetUp puts playfield (100, 50) and hero slot 0 at (10, 5),
// so a weapon cell at column c, row r lands on map position (110 + c, 55 + r).
class ToolPickups : public HeroStatusTest {
  protected:
    void SetUp() override {
        HeroStatusTest::SetUp();
        const auto wares = vorn_default_ware_table();
        // Both case tables are written as 16-bit offsets, not addresses. sprite_hits_tool picks
        // its handler through them, so they must be in guest memory before a test runs it.
        for (uint32_t i = 0; i < 3; i++) guest_write16(ware_table_at + 2 * i, uint16_t(wares[i]));
        const auto pickups = vorn_default_pickup_table();
        for (uint32_t i = 0; i < 13; i++) guest_write16(pickup_table_at + 2 * i, uint16_t(pickups[i]));
        cmap_table[0] = collision_block;
        pf_x = 100;
        pf_y = 50;
        slot_x[0] = 10;
        slot_y[0] = 5;
        // Facing 2 leaves the reach unmirrored and 6 mirrors it. Playfield 2 is an ordinary one; 4
        // is the shop, where the same kinds 106 to 108 are wares for sale.
        hero_facing = 2;
        pf_number = 2;
        weapon_mode = 1;
        slot_hit_power[0] = 3;
        // Starting every quantity at 5 makes the outcomes easy to tell apart: one item picked up
        // reads 6, a purchase of three reads 8.
        for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 5;
        rubies = 50;
        life_hearts = 3;
        slot_damage[0] = 3;
        // -1 stands for no requested animation, so a refusal that asks for one (10 when the rubies
        // are short) can be told from one that stays silent.
        pending_animation = -1;
    }
    // The hero's current image with its weapon cell v and length L.
    static void weapon(uint32_t image, uint8_t cell, uint8_t length) {
        guest_write32(image_answer, image);
        // For image 7 the cell is at 58 * 7 + 56 = 462, so at 0x0B41CE. The cell number packs row
        // * 18 + column.
        guest_write8(collision_block + 58 * image + 56, cell);
        guest_write8(collision_block + 58 * image + 57, length);
    }
    // Puts a recorder in place of sprite_hits_tool, so a test sees which tool was touched while
    // the tool itself stays in the table. Tests of the outcomes leave this out and run the real
    // routine.
    void with_hits_logged() {
        std::vector<TestDouble> d = {{get_image_number_at, answer_double},
                                     {play_sound_at, recording_double},
                                     {sprite_hits_tool_at, recording_double}};
        install_doubles(d);
    }
};

TEST_F(ToolPickups, TheReachCoversItsColumnsOfOneRowWithTheLimitsIncluded) {
    with_hits_logged();
    // v = 2 * 18 + 2: column 2, row 2; L = 4. X0 = 2 + 100 + 10 = 112, Y = 2 + 50 + 5 = 57.
    struct Case {
        const char* what;
        int16_t x, y;
        bool touched;
    };
    // The limits come in pairs, the last position that touches and the first that misses. With X0
    // = 112, Y = 57 and L = 4 the touched columns are 109 to 115 and the rows 52 to 59, so the
    // reach extends three columns to the left of the weapon, five rows above and two below.
    const Case cases[] = {
        {"Y = map_y - 2", 112, 59, true},  {"Y = map_y + 5", 112, 52, true},  {"Y = map_y + 6", 112, 51, false},
        {"Y = map_y - 3", 112, 60, false}, {"X0 = map_x + 3", 109, 57, true}, {"X0 = map_x + 4", 108, 57, false},
        {"map_x = X0 + L - 1", 115, 57, true}, {"map_x = X0 + L", 116, 57, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The recorded touch removes nothing, so the previous case's tool has to be cleared here.
        empty_table();
        weapon(7, 2 * 18 + 2, 4);
        place(0, 102, 2, k.x, k.y, 80);
        // A touch in weapon mode 1 spends the hit power. Without this reset the cases after the
        // first touch would end before any tool is tested.
        slot_hit_power[0] = 3;
        guest_write32(call_log_at, 0);
        LibCall c = call(check_tool_collision_at, {});
        std::vector<std::vector<uint32_t>> hits;
        // The first argument is the index of the tool's record. The second is 0, the value with
        // which sprite_hits_tool acts; a low byte of 1 there makes it return at once.
        if (k.touched) hits.push_back({0, 0});
        EXPECT_EQ(calls_to(sprite_hits_tool_at, 2), hits);
        EXPECT_EQ(calls_to(play_sound_at, 1).size(), k.touched ? 1u : 0u);
        // The power drops from 3 straight to 0: one touch uses up the whole blow rather than one
        // point of it.
        EXPECT_EQ(slot_hit_power[0], k.touched ? 0 : 3);
        expect_kept(c);
    }
}

TEST_F(ToolPickups, FacingLeftMirrorsTheReach) {
    with_hits_logged();
    hero_facing = 6;
    weapon(1, 2, 4);   // c = 2 mirrors to 12: columns 122 to 125 of row 55
    // In the 18-column grid, cells 2 to 5 reflect to 12 to 15. Column 126 is one past the mirrored
    // reach and 125 is its last column, so the hit on record 1 fixes the right end; an unmirrored
    // reach would end at 115 and touch neither.
    place(0, 102, 2, 126, 55, 80);
    place(1, 102, 2, 125, 55, 80);
    call(check_tool_collision_at, {});
    EXPECT_EQ(calls_to(sprite_hits_tool_at, 1), (std::vector<std::vector<uint32_t>>{{1}}));
}

TEST_F(ToolPickups, NothingIsTestedWithoutHitPowerOrReachAndOneToolPerFrame) {
    with_hits_logged();
    weapon(1, 0, 4);   // columns 110 to 113 of row 55
    // Records 2 and 5 both lie within the reach. The scan stops at its first hit, so the lower
    // record wins and 5 has to wait for a later call.
    place(2, 102, 2, 110, 55, 80);
    place(5, 102, 2, 111, 55, 80);
    // Without hit power the routine leaves before it even asks for the image number, hence the
    // completely empty log.
    slot_hit_power[0] = 0;
    call(check_tool_collision_at, {});
    EXPECT_TRUE(logged_calls().empty());
    slot_hit_power[0] = 1;
    // The length belongs to the image, so here the image number has to be fetched first. That one
    // call is logged, and a length of 0 then ends the test before any tool or sound.
    weapon(1, 0, 0);
    call(check_tool_collision_at, {});
    EXPECT_EQ(entries(), (std::vector<uint32_t>{get_image_number_at}));
    guest_write32(call_log_at, 0);
    weapon(1, 0, 4);
    weapon_mode = 2;
    call(check_tool_collision_at, {});
    EXPECT_EQ(calls_to(sprite_hits_tool_at, 1), (std::vector<std::vector<uint32_t>>{{2}}));
    EXPECT_EQ(slot_hit_power[0], 1);   // kept outside weapon mode 1
}

// All three tools stand on the same spot inside the reach, so the record reported shows which ones
// were passed over: the bomb in record 0 and the placeholder in record 1.
TEST_F(ToolPickups, BurningBombsAwayFromTheShopAndPlaceholdersAreSkipped) {
    with_hits_logged();
    weapon(1, 0, 4);
    place(0, 106, 6, 110, 55, 20);
    place(1, 125, 25, 110, 55, 10);
    place(2, 108, 8, 110, 55, 0);
    call(check_tool_collision_at, {});
    EXPECT_EQ(calls_to(sprite_hits_tool_at, 1), (std::vector<std::vector<uint32_t>>{{2}}));
    guest_write32(call_log_at, 0);
    // The first call spent the hit power, so it is restored before the second one.
    slot_hit_power[0] = 1;
    // The bomb's record is unchanged, its timer of 20 included. The playfield number alone turns
    // kind 106 from a burning bomb into a ware that can be touched.
    pf_number = 4;
    call(check_tool_collision_at, {});
    EXPECT_EQ(calls_to(sprite_hits_tool_at, 1), (std::vector<std::vector<uint32_t>>{{0}}));
}

// One touch and its outcome. `set` adjusts the defaults just before the call and `check` reads the
// state after it. `removed` tells whether the touched record is freed, which for a ware means that
// it was sold.
struct HitCase {
    const char* what;
    uint32_t playfield;
    uint8_t kind, image;
    std::function<void()> set;
    std::function<void()> check;
    bool removed;
};

TEST_F(ToolPickups, EachTouchedToolHasItsOutcome) {
    // Wares come in threes: bombs cost 20 (98 + 3 stops at 99, rubies 20 to 0), oil costs 5 (5 to
    // 8, rubies 50 to 45) and ropes cost 10 (50 to 40). A sale leaves a placeholder in record 1. A
    // heart takes 2 off the damage and stops at 0, so 3 becomes 1 and 1 becomes 0. Dropped items
    // go even when nothing is gained, as with rubies already at 999.
    const HitCase cases[] = {
        {"one ruby", 2, 102, 2, [] {}, [] { EXPECT_EQ(rubies, 51); }, true},
        {"five rubies", 2, 103, 3, [] {}, [] { EXPECT_EQ(rubies, 55); }, true},
        {"ten rubies near the cap", 2, 104, 4, [] { rubies = 995; }, [] { EXPECT_EQ(rubies, 999); }, true},
        {"ten rubies at the cap", 2, 104, 4, [] { rubies = 999; }, [] { EXPECT_EQ(rubies, 999); }, true},
        {"oil", 2, 107, 7, [] {}, [] { EXPECT_EQ(item_quantity[19], 6); }, true},
        {"item 6", 2, 106, 6, [] { pf_number = 2; }, [] { EXPECT_EQ(item_quantity[6], 6); }, true},
        {"item 5", 2, 105, 5, [] {}, [] { EXPECT_EQ(item_quantity[5], 6); }, true},
        {"a heart", 2, 111, 11, [] {}, [] { EXPECT_EQ(slot_damage[0], 1); }, true},
        {"a heart at damage 1", 2, 111, 11, [] { slot_damage[0] = 1; }, [] { EXPECT_EQ(slot_damage[0], 0); }, true},
        {"the water with a canteen", 2, 112, 12, [] { canteen = 1; water_of_life = 0; },
         [] { EXPECT_EQ(water_of_life, 1); EXPECT_EQ(slot_damage[0], 0); }, true},
        {"the water without a canteen", 2, 112, 12, [] { canteen = 0; water_of_life = 0; },
         [] { EXPECT_EQ(water_of_life, 0); EXPECT_EQ(slot_damage[0], 0); }, true},
        {"an image with no action", 2, 108, 8, [] {}, [] {}, true},
        {"an image past the table", 2, 120, 20, [] {}, [] {}, true},
        {"the bombs ware", 4, 106, 6, [] { rubies = 20; item_quantity[7] = 98; },
         [] { EXPECT_EQ(item_quantity[7], 99); EXPECT_EQ(rubies, 0); EXPECT_EQ(field8(1, tool_kind), 125); }, true},
        {"the oil ware", 4, 107, 7, [] {},
         [] { EXPECT_EQ(item_quantity[19], 8); EXPECT_EQ(rubies, 45); EXPECT_EQ(field8(1, tool_kind), 127); }, true},
        {"the ropes ware", 4, 108, 8, [] {},
         [] { EXPECT_EQ(item_quantity[8], 8); EXPECT_EQ(rubies, 40); EXPECT_EQ(field8(1, tool_kind), 126); }, true},
        {"a ware at its cap", 4, 108, 8, [] { item_quantity[8] = 99; },
         [] { EXPECT_EQ(rubies, 50); EXPECT_EQ(pending_animation, -1); }, false},
        {"a ware without the rubies", 4, 106, 6, [] { rubies = 19; },
         [] { EXPECT_EQ(rubies, 19); EXPECT_EQ(pending_animation, 10); EXPECT_EQ(item_quantity[7], 5); }, false},
        {"a dropped item on the shop", 4, 102, 2, [] {}, [] { EXPECT_EQ(rubies, 50); }, false},
    };
    for (const HitCase& k : cases) {
        SCOPED_TRACE(k.what);
        empty_table();
        pf_number = k.playfield;
        // The handlers change these shared values, so each case begins from the same state, and
        // `set` must run after this block for its changes to survive.
        for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 5;
        rubies = 50;
        slot_damage[0] = 3;
        pending_animation = -1;
        place(0, k.kind, k.image, 34, 47);
        k.set();
        // Only the low bytes of the arguments count: 0x100 names record 0, and 0x200 is a second
        // argument of 0, so the touch is carried out.
        LibCall c = call(sprite_hits_tool_at, {0x100, 0x200});
        k.check();
        EXPECT_EQ(field8(0, tool_kind), k.removed ? tool_free : k.kind);
        // A removed tool's record is free by kind but still owes an erasure. A refused ware or a
        // skipped item keeps both its kind and a count of 0.
        EXPECT_EQ(field8(0, tool_erase_left), k.removed ? 1 : 0);
        expect_kept(c);
    }
}

TEST_F(ToolPickups, APermanentToolGoesToItsPickupAndAHeartContainerAlwaysAddsAHeart) {
    // The answer of pick_up_perm_tool is judged by its low byte: 1 and 0x101 remove the tool, 0
    // leaves kind 17 in place. The extra heart (3 to 4) and the cleared damage do not depend on
    // the answer.
    for (uint32_t answer : {1u, 0u, 0x101u}) {
        SCOPED_TRACE(answer);
        empty_table();
        life_hearts = 3;
        slot_damage[0] = 4;
        guest_write32(perm_answer, answer);
        place(0, 17, 0, 10, 10);
        guest_write32(call_log_at, 0);
        call(sprite_hits_tool_at, {0, 0});
        EXPECT_EQ(calls_to(pick_up_perm_tool_at, 1), (std::vector<std::vector<uint32_t>>{{17}}));
        EXPECT_EQ(life_hearts, 4);
        EXPECT_EQ(slot_damage[0], 0);
        EXPECT_EQ(field8(0, tool_kind), (answer & 0xFF) == 1 ? tool_free : 17);
    }
}

TEST_F(ToolPickups, ASkippedCallDoesNothingAndAnUnservedTargetGoesToTheRunLoop) {
    place(0, 102, 2, 10, 10);
    GuestSnapshot before = take_snapshot();
    // The low byte of 0x301 is 1, which skips the touch. The snapshot allows changes only in the
    // 256 bytes below the stack pointer, so record 0, the rubies and the log must all stay as they
    // were.
    call(sprite_hits_tool_at, {0, 0x301});
    expect_changes_only(before, {{A7 - 0x100, A7}}, "a skipped touch");
    // The case tables lead to computed addresses. Each handler must be declared as a label of
    // sprite_hits_tool, the one for images without an action included.
    EXPECT_TRUE(label_declared(sprite_hits_tool_labels, pickup_nothing_at));
    for (uint32_t h : {buy_bombs_at, buy_ropes_at, buy_oil_at, pickup_ruby_at, pickup_rubies5_at, pickup_rubies10_at,
                       pickup_oil_at, pickup_heart_at, pickup_water_at, pickup_item6_at, pickup_item5_at})
        EXPECT_TRUE(label_declared(sprite_hits_tool_labels, h)) << std::hex << h;
    // The manifest must place the table at the address where SetUp writes it, or the fixture would
    // be filling memory that the module does not use.
    const VornManifestRow* row = vorn_manifest_row("pickup_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->where, int64_t(pickup_table_at));
}

TEST_F(ToolPickups, TheSyntheticCaseTablesLeadEachImageToItsHandler) {
    const auto wares = vorn_default_ware_table();
    const uint32_t purchases[] = {buy_bombs_at, buy_oil_at, buy_ropes_at};   // images 6, 7, 8
    // An entry is a signed offset from ware_table_base, and index 0 stands for image 6. The order
    // is bombs, oil, ropes, which differs from the order in which the shop lays them out.
    for (uint32_t i = 0; i < 3; i++) EXPECT_EQ(ware_table_base + uint32_t(int32_t(wares[i])), purchases[i]) << i;
    const auto pickups = vorn_default_pickup_table();
    const uint32_t n = pickup_nothing_at;
    // The index is the image number itself, from 0 to 12. Images 0, 1 and 8 to 10 share the
    // handler that does nothing.
    const uint32_t handlers[] = {n, n, pickup_ruby_at, pickup_rubies5_at, pickup_rubies10_at, pickup_item5_at,
                                 pickup_item6_at, pickup_oil_at, n, n, n, pickup_heart_at, pickup_water_at};
    for (uint32_t i = 0; i < 13; i++)
        EXPECT_EQ(pickup_table_base + uint32_t(int32_t(pickups[i])), handlers[i]) << i;
    const VornManifestRow* row = vorn_manifest_row("ware_table");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->where, int64_t(ware_table_at));
    // Widths are in bytes, two for each 16-bit entry.
    EXPECT_EQ(row->width, 2 * ware_entries);
    EXPECT_EQ(vorn_manifest_row("pickup_table")->width, 2 * pickup_entries);
}

TEST_F(ToolPickups, BuyingPaysInFullAndCapsAndAQuantityAboveTheCapComesDown) {
    struct Case {
        const char* what;
        uint16_t quantity, rubies_held;
        uint32_t price, max;
        uint32_t result;
        uint16_t quantity_after, rubies_after;
    };
    // buy_item takes the item, the price and the cap, adds three and answers 2 when bought, 3 at
    // the cap and 4 when the rubies are short. Capped: 98 + 3 = 101 becomes 99 and the full 20 is
    // still paid. Only a quantity equal to the cap is refused, so 120 goes through: 5 rubies are
    // paid and the quantity falls to 99.
    const Case cases[] = {
        {"a purchase", 10, 30, 20, 99, 2, 13, 10},     {"capped", 98, 20, 20, 99, 2, 99, 0},
        {"exact price", 4, 5, 5, 99, 2, 7, 0},         {"one ruby short", 4, 4, 5, 99, 4, 4, 4},
        {"at the cap", 99, 50, 5, 99, 3, 99, 50},      {"above the cap", 120, 50, 5, 99, 2, 99, 45},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        empty_table();
        item_quantity[5] = k.quantity;
        rubies = k.rubies_held;
        LibCall c = call(buy_item_at, {5, k.price, k.max});
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(item_quantity[5], k.quantity_after);
        EXPECT_EQ(rubies, k.rubies_after);
        EXPECT_EQ(field8(0, tool_kind), tool_free);   // item 5 places no placeholder
        expect_kept(c);
    }
}

TEST_F(ToolPickups, MoreItemsAddsUpToTheCapAndAQuantityAboveItComesDown) {
    struct Case {
        uint16_t before;
        uint32_t n, max;
        uint16_t after;
    };
    // The sum is cut to the cap whatever the start: 995 + 10 = 1005 becomes 999, 10 + 5 stays 15,
    // and 150 + 1 comes down to 99 although something was added.
    for (const Case& k : {Case{995, 10, 999, 999}, Case{999, 10, 999, 999}, Case{10, 5, 999, 15}, Case{98, 1, 99, 99},
                          Case{150, 1, 99, 99}}) {
        SCOPED_TRACE(k.before);
        item_quantity[21] = k.before;
        LibCall c = call(more_items_at, {21, k.n, k.max});
        EXPECT_EQ(item_quantity[21], k.after);
        EXPECT_TRUE(changed_elsewhere(c).empty());
    }
}

}  // namespace
