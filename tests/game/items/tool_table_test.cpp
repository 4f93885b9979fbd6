// The tool table: placing into the first free record, deletion with the
// erasure it owes, the set-up of a visit (wares on the shop, permanent tools
// not yet owned), and the timers: a bomb's fuse, a dropped item's lifetime
// and a sold ware's restock, with a full table losing the restock.
#include <gtest/gtest.h>

#include "tests/game/items/hero_status_support.h"

namespace {

using namespace hero_status;

// Fixture for the record table itself. Tests fill records through place(), run one table routine
// and read the fields back; set_place() describes where a permanent tool lies.
class ToolTable : public HeroStatusTest {
  protected:
    void SetUp() override {
        HeroStatusTest::SetUp();
        // The high word is deliberately set: view positions must come from the low 16 bits, so a
        // map x of 0x20 gives 0x20 - 5 = 27.
        pf_x = 0x10005;
        pf_y = 7;
    }
    // Writes one 6-byte entry: image and playfield as bytes, then x and y as 16-bit words that may
    // be negative.
    static void set_place(uint32_t i, uint8_t image, uint8_t playfield, int16_t x, int16_t y) {
        const uint32_t a = perm_tools.address() + 6 * i;
        guest_write8(a, image);
        guest_write8(a + 1, playfield);
        guest_write16(a + 2, uint16_t(x));
        guest_write16(a + 4, uint16_t(y));
    }
};

TEST_F(ToolTable, APlacedToolTakesTheFirstFreeRecordWithItsViewAtThePlayfield) {
    place(0, 3, 0, 0, 0);
    // Free by kind is not enough. A record that still owes an erasure must not be reused, so the
    // new tool goes past record 1 into record 2.
    guest_write8(tool_record(1) + tool_erase_left, 2);   // removed, still on a page
    guest_write8(tool_record(2) + 17, 0x5A);              // the spare byte
    // The arguments carry stray high bits to show how much of each one is used. Kind 111 is 0x0B +
    // 100, x is 0x20, y is 3, the image is 0x77 and the timer 0x50.
    LibCall c = call(add_to_playfield_tools_at, {0x101, 0xFFFFFF0B, 0x12340020, 0x56780003, 0x177, 0xAB0050});
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(field8(1, tool_kind), tool_free);
    EXPECT_EQ(field8(2, tool_kind), 111);
    EXPECT_EQ(field16(2, tool_map_x), 0x20);
    EXPECT_EQ(field16(2, tool_map_y), 3);
    EXPECT_EQ(int16_t(field16(2, tool_view_x)), 0x20 - 5);
    EXPECT_EQ(int16_t(field16(2, tool_view_y)), 3 - 7);
    // The last view position starts equal to the current one, so a new tool does not begin with a
    // move.
    EXPECT_EQ(field16(2, tool_last_view_x), field16(2, tool_view_x));
    EXPECT_EQ(field16(2, tool_last_view_y), field16(2, tool_view_y));
    EXPECT_EQ(field8(2, tool_image), 0x77);
    EXPECT_EQ(field16(2, tool_timer), 0x50);
    EXPECT_EQ(field8(2, 17), 0x5A);
    expect_kept(c);
    EXPECT_TRUE(changed_elsewhere(c).empty());
}

TEST_F(ToolTable, AFullTableRefusesAndChangesNothing) {
    for (uint32_t i = 0; i < tool_records; i++) place(i, 102, 2, int16_t(i), 0, 80);
    GuestSnapshot before = take_snapshot();
    call(add_to_playfield_tools_at, {1, 2, 3, 4, 2, 80});
    EXPECT_EQ(D0, 0u);
    expect_changes_only(before, {{A7 - 0x100, A7}}, "a full table");
}

TEST_F(ToolTable, DeletingAShownToolOwesOneErasureAndAnUnshownOneIsFreeAtOnce) {
    place(3, 102, 2, 0, 0);
    guest_write8(tool_record(3) + tool_on_screen, 1);
    place(4, 102, 2, 0, 0);
    // 0x103 names record 3, as only the low byte counts. That record was on screen, so it keeps an
    // erase count of 2, while record 4 was not shown and can be reused at once.
    call(delete_tool_at, {0x103});
    call(delete_tool_at, {4});
    EXPECT_EQ(field8(3, tool_kind), tool_free);
    EXPECT_EQ(field8(3, tool_erase_left), 2);
    EXPECT_EQ(field8(4, tool_kind), tool_free);
    EXPECT_EQ(field8(4, tool_erase_left), 0);
}

TEST_F(ToolTable, TheShopGetsItsWaresFirstThenTheUnownedToolsOfThePlayfield) {
    // Playfield 9 keeps all 54 permanent tools out of the way, so just the entries set below can
    // match.
    for (uint32_t i = 0; i < 54; i++) set_place(i, 0, 9, 0, 0);
    set_place(5, 14, 4, 60, 20);
    set_place(7, 15, 4, 61, 21);   // owned
    set_place(9, 16, 3, 62, 22);   // another playfield
    set_place(40, 0, 4, -3, 44);
    guest_write32(owned_answers + 4 * 7, 1);
    // Leftovers of the previous visit: a dropped item and an erasure still owed. The set-up has to
    // wipe both, or the first ware would not get record 0 and record 6 would stay blocked.
    place(0, 102, 2, 9, 9, 80);
    guest_write8(tool_record(6) + tool_erase_left, 1);
    LibCall c = call(create_playfield_tools_at, {4});
    struct Want {
        uint8_t kind, image;
        int16_t x, y;
    };
    // Wares come first, in the order bombs, ropes, oil, then the permanent tools by index with
    // their index as kind. Tool 40 also shows that a negative x survives.
    const Want want[] = {{106, 6, 34, 47}, {108, 8, 77, 32}, {107, 7, 47, 32}, {5, 14, 60, 20}, {40, 0, -3, 44}};
    for (uint32_t i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(field8(i, tool_kind), want[i].kind);
        EXPECT_EQ(field8(i, tool_image), want[i].image);
        EXPECT_EQ(int16_t(field16(i, tool_map_x)), want[i].x);
        EXPECT_EQ(int16_t(field16(i, tool_map_y)), want[i].y);
        EXPECT_EQ(field16(i, tool_timer), 0);
    }
    for (uint32_t i = 5; i < tool_records; i++) {
        EXPECT_EQ(field8(i, tool_kind), tool_free) << i;
        EXPECT_EQ(field8(i, tool_erase_left), 0) << i;
    }
    // Ownership is asked only for tools of this playfield, so 9 is missing from the list, while 7
    // is asked about and then left out.
    EXPECT_EQ(calls_to(check_if_have_tool_at, 1), (std::vector<std::vector<uint32_t>>{{5}, {7}, {40}}));
    expect_kept(c);
}

TEST_F(ToolTable, AwayFromTheShopNoWaresArePlaced) {
    for (uint32_t i = 0; i < 54; i++) set_place(i, 0, 9, 0, 0);
    set_place(2, 13, 3, 1, 2);
    call(create_playfield_tools_at, {3});
    EXPECT_EQ(field8(0, tool_kind), 2);
    EXPECT_EQ(field8(1, tool_kind), tool_free);
}

TEST_F(ToolTable, ABombExplodesOnThe31stUpdateAndItsRecordIsDeleted) {
    // The timer counts down once per update and the tool expires when it reaches 1: 32 - 31 = 1.
    // The same rule gives 79 updates for a timer of 80 and 15 for one of 16.
    place(2, 106, 6, 10, 10, 32);
    guest_write8(tool_record(2) + tool_on_screen, 1);
    int n = 0;
    for (n = 1; n <= 40; n++) {
        // The log is cleared before each update, so the explosion found belongs to update n. If
        // none came, the loop would end with n at 41.
        guest_write32(call_log_at, 0);
        call(update_tools_at, {});
        if (!calls_to(explode_bomb_at, 1).empty()) break;
    }
    EXPECT_EQ(n, 31);
    EXPECT_EQ(calls_to(explode_bomb_at, 1), (std::vector<std::vector<uint32_t>>{{2}}));
    EXPECT_EQ(field8(2, tool_erase_left), 2);   // delete_tool after the explosion
}

TEST_F(ToolTable, ADroppedItemVanishesOnThe79thUpdate) {
    place(0, 103, 3, 10, 10, 80);
    int n = 0;
    for (n = 1; n <= 90; n++) {
        call(update_tools_at, {}, n % 10 == 0);
        if (field8(0, tool_kind) == tool_free) break;
    }
    EXPECT_EQ(n, 79);
    EXPECT_TRUE(calls_to(explode_bomb_at, 1).empty());
}

TEST_F(ToolTable, ASoldWareComesBackOnThe15thUpdateInAnotherRecord) {
    struct Case {
        uint8_t image, kind, ware_kind;
    };
    // Placeholders 125, 126 and 127 bring back wares 106, 108 and 107, so the last digits do not
    // run in parallel.
    for (const Case& k : {Case{25, 125, 106}, Case{26, 126, 108}, Case{27, 127, 107}}) {
        SCOPED_TRACE(int(k.image));
        empty_table();
        place(0, k.kind, k.image, 34, 47, 16);
        guest_write8(tool_record(0) + tool_on_screen, 1);
        int n = 0;
        for (n = 1; n <= 20; n++) {
            call(update_tools_at, {}, n >= 14);
            if (field8(0, tool_kind) == tool_free) break;
        }
        EXPECT_EQ(n, 15);
        // The ware is placed before its placeholder is deleted, so it cannot take record 0 and
        // lands in record 1.
        EXPECT_EQ(field8(1, tool_kind), k.ware_kind);
        EXPECT_EQ(field16(1, tool_timer), 0);
    }
}

TEST_F(ToolTable, ARestockIntoAFullTableIsLostAndThePlaceholderStillGoes) {
    for (uint32_t i = 0; i < tool_records; i++) place(i, 5, 14, 0, 0);
    // A timer of 2 reaches 1 on the first update. Placement comes before deletion, so the table is
    // still full at that moment and the ware is lost, although record 7 becomes free right after.
    place(7, 125, 25, 34, 47, 2);
    call(update_tools_at, {});
    EXPECT_EQ(field8(7, tool_kind), tool_free);
    for (uint32_t i = 0; i < tool_records; i++) {
        EXPECT_EQ(field8(i, tool_kind), i == 7 ? tool_free : 5) << i;
    }
}

TEST_F(ToolTable, ATimerOf1RunsOutToZeroAndNeverExpiresAndTheBombsWareNeverExplodes) {
    // Expiry needs the count to arrive at 1 from above. A timer that starts at 1 drops to 0
    // without expiring, and 0 means no timer, which is how the bombs ware can share kind 106 with
    // a live bomb.
    place(0, 102, 2, 0, 0, 1);
    place(1, 106, 6, 34, 47, 0);
    for (int n = 0; n < 3; n++) call(update_tools_at, {});
    EXPECT_EQ(field8(0, tool_kind), 102);
    EXPECT_EQ(field16(0, tool_timer), 0);
    EXPECT_EQ(field8(1, tool_kind), 106);
    EXPECT_TRUE(calls_to(explode_bomb_at, 1).empty());
}

TEST_F(ToolTable, EachWarePlacesItsToolAndAnswersWithThePlacement) {
    struct Case {
        uint32_t entry;
        uint8_t kind, image;
        int16_t x, y;
        uint16_t timer;
    };
    // A ware and its placeholder share one position. Wares have no timer, placeholders get 16 and
    // so last until the 15th update.
    const Case cases[] = {{add_bombs_to_buy_at, 106, 6, 34, 47, 0}, {add_fake_bombs_at, 125, 25, 34, 47, 16},
                          {add_ropes_to_buy_at, 108, 8, 77, 32, 0}, {add_fake_ropes_at, 126, 26, 77, 32, 16},
                          {add_oil_to_buy_at, 107, 7, 47, 32, 0},   {add_fake_oil_at, 127, 27, 47, 32, 16}};
    for (const Case& k : cases) {
        empty_table();
        call(k.entry, {});
        EXPECT_EQ(D0, 1u);
        EXPECT_EQ(field8(0, tool_kind), k.kind);
        EXPECT_EQ(field8(0, tool_image), k.image);
        EXPECT_EQ(int16_t(field16(0, tool_map_x)), k.x);
        EXPECT_EQ(int16_t(field16(0, tool_map_y)), k.y);
        EXPECT_EQ(field16(0, tool_timer), k.timer);
    }
    // With no free record the placement answers 0, and the ware routine passes that on.
    for (uint32_t i = 0; i < tool_records; i++) place(i, 5, 14, 0, 0);
    call(add_fake_oil_at, {});
    EXPECT_EQ(D0, 0u);
}

}  // namespace
