// Hotspots and labels: the edges of a hotspot, the order of the scan, closed
// areas, a label kept across hotspots of one area and replaced for another,
// the map restored byte for byte, and labels that do not fit.
#include <gtest/gtest.h>

#include "game/overworld/hotspots.h"
#include "tests/game/overworld/overworld_support.h"

namespace {

// Hotspot 3 and 7 share area 4; 5 overlaps 3 with area 9; 9 is closed.
const Hotspot spot3 = {100, 50, 32, 20, 200, 100, 40, 30, 4};
const Hotspot spot5 = {400, 300, 24, 10, 220, 110, 60, 60, 9};
const Hotspot spot7 = {100, 50, 32, 20, 300, 100, 40, 30, 4};
const Hotspot spot9 = {0, 0, 8, 8, 500, 10, 10, 10, 2};

class Hotspots : public OverworldTest {
  protected:
    void SetUp() override {
        OverworldTest::SetUp();
        put_hotspot(3, spot3, 1);
        put_hotspot(5, spot5, 2);
        put_hotspot(7, spot7, 3);
        put_hotspot(9, spot9, 4);
        for (uint32_t i : {3u, 5u, 7u}) area_flags[i] = 1;
        current_label = no_label;
    }
    // The cursor's map point, part cursor and part scroll.
    static void at(int32_t x, int32_t y) {
        map_scroll_x = x / 3;
        map_scroll_y = y / 4;
        map_cursor_x = x - x / 3;
        map_cursor_y = y - y / 4;
    }
    LibCall check() {
        LibCall c = call(check_world_hotspots_at, {});
        expect_kept(c);
        EXPECT_TRUE(stray_writes(c).empty());
        return c;
    }
};

TEST_F(Hotspots, EdgesAreInsideLeftAndTopOutsideRightAndBottom) {
    struct Case {
        int32_t x, y, hit;
    };
    const Case cases[] = {
        {200, 100, 3}, {199, 100, -1}, {200, 99, -1}, {239, 129, 3}, {240, 120, 5},  // 240 is 5's, not 3's
        {219, 129, 3}, {220, 110, 3},  // overlap: the lower index
        {279, 169, 5}, {280, 150, -1}, {250, 170, -1}, {505, 15, -1},             // 9 is closed
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "(" << t.x << ", " << t.y << ")");
        guest_write32(call_log_at, 0);
        current_label = no_label;
        at(t.x, t.y);
        check();
        EXPECT_EQ(current_label, t.hit);
        if (t.hit >= 0) {
            EXPECT_TRUE(label_drawn(t.hit == 3 ? spot3 : spot5, t.hit == 3 ? 1 : 2));
            call(noshow_label_at, {});
        }
        EXPECT_TRUE(map_clean());
    }
}

TEST_F(Hotspots, AllUnlockedOpensClosedAreasAndTheSumsAreWords) {
    all_unlocked = 1;
    at(505, 15);
    check();
    EXPECT_EQ(current_label, 9);
    EXPECT_TRUE(label_drawn(spot9, 4));
    call(noshow_label_at, {});
    all_unlocked = 0;
    // left + width wraps to a small word: nothing is inside.
    put_hotspot(0, {0, 0, 4, 4, 4, 0, 0xFFFE, 100, 1}, 0);
    area_flags[0] = 1;
    current_label = no_label;
    at(5, 5);
    check();
    EXPECT_EQ(current_label, no_label);
}

TEST_F(Hotspots, OneAreaKeepsItsLabelAnotherReplacesIt) {
    at(210, 110);
    check();
    ASSERT_EQ(current_label, 3);
    EXPECT_TRUE(label_drawn(spot3, 1));
    // Hotspot 7, same area: nothing drawn, the index stays 3.
    at(310, 110);
    GuestSnapshot same = take_snapshot();
    check();
    EXPECT_EQ(current_label, 3);
    expect_changes_only(same, {{test_sp - stack_scratch, test_sp}}, "same area");
    EXPECT_TRUE(label_drawn(spot3, 1));
    // Hotspot 5, another area: 3's pixels back, 5's label drawn.
    at(270, 150);
    check();
    EXPECT_EQ(current_label, 5);
    EXPECT_TRUE(label_drawn(spot5, 2));
    call(restore_label_at, {5});
    EXPECT_TRUE(map_clean()) << "3's pixels came back when 5 took over";
    call(show_label_at, {5});
    // Off every hotspot: taken away.
    at(10, 10);
    check();
    EXPECT_EQ(current_label, no_label);
    EXPECT_TRUE(map_clean());
    // No label and no hit: nothing drawn or restored.
    GuestSnapshot none = take_snapshot();
    check();
    expect_changes_only(none, {{test_sp - stack_scratch, test_sp}}, "no label, no hit");
}

TEST_F(Hotspots, IndexSixteenAndNoshowLabel) {
    GuestSnapshot s = take_snapshot();
    call(show_label_at, {no_hotspot});
    call(restore_label_at, {no_hotspot});
    expect_changes_only(s, {{test_sp - stack_scratch, test_sp}}, "index 16");
    at(210, 110);
    check();
    LibCall c = call(noshow_label_at, {});
    expect_kept(c);
    EXPECT_EQ(current_label, 3) << "noshow_label leaves the index";
    EXPECT_TRUE(map_clean());
}

TEST_F(Hotspots, InitialAreasCopiesTheSixteenFlags) {
    for (uint32_t i = 0; i < 16; i++) {
        initial_area_flags[i] = uint8_t(i % 3 == 0 ? 1 : 0);
        area_flags[i] = 1;
    }
    LibCall c = call(initial_areas_at, {});
    expect_kept(c);
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(area_flags[i], i % 3 == 0 ? 1 : 0) << i;
    EXPECT_TRUE(changed_outside(c, {{test_a5 - 11778, test_a5 - 11762}}).empty());
}

TEST_F(Hotspots, LabelsThatDoNotFitAreNotDrawn) {
    const Hotspot bad[] = {
        {100, 50, 30, 20, 0, 0, 50, 50, 1},    // width not a multiple of 4
        {100, 50, 64, 40, 0, 0, 50, 50, 1},    // 2,560 bytes: more than a slot
        {690, 50, 16, 20, 0, 0, 50, 50, 1},    // past the row
        {100, 430, 16, 20, 0, 0, 50, 50, 1},   // past the last row
    };
    area_flags[0] = 1;
    for (const Hotspot& h : bad) {
        put_hotspot(0, h, 1);
        current_label = no_label;
        at(10, 10);
        check();
        EXPECT_EQ(current_label, 0) << "the hit still counts";
        EXPECT_TRUE(map_clean());
        at(600, 400);
        check();
        EXPECT_TRUE(map_clean());
    }
    put_hotspot(0, {100, 50, 16, 20, 0, 0, 50, 50, 1}, 35);   // slot past area_data_buf
    current_label = no_label;
    at(10, 10);
    check();
    EXPECT_TRUE(map_clean());
    const Hotspot last = {100, 50, 16, 20, 0, 0, 50, 50, 1};
    put_hotspot(0, last, 34);   // the last slot that fits
    current_label = no_label;
    check();
    EXPECT_TRUE(label_drawn(last, 34));
}

}  // namespace
