// The map view: set_new_map's centring, limits and evenness; the line tables
// of init_map and move_map and the pages they alternate between.
#include <gtest/gtest.h>

#include "game/overworld/map_view.h"
#include "tests/game/overworld/overworld_support.h"

namespace {

class MapView : public OverworldTest {};

struct CentreCase {
    int16_t x, y, width, height;
    int32_t scroll_x, scroll_y, cursor_x, cursor_y;
};

TEST_F(MapView, SetNewMapCentresWithinTheLimitsAndEvens) {
    const CentreCase cases[] = {
        {90, 40, 20, 20, 0, 0, 100, 50},        // centre (100, 50)
        {590, 390, 20, 20, 320, 200, 280, 200}, // centre (600, 400): both limits
        {182, 110, 20, 20, 0, 0, 192, 120},     // centre (192, 120) exactly
        {291, 111, 20, 20, 108, 0, 192, 120},   // centre (301, 121): odd scroll evened
        {181, 109, 20, 20, 0, 0, 190, 118},     // centre (191, 119): odd cursor evened
        {-9, 0, 0, 0, 0, 0, -10, 0},            // negative odd goes down
        {-9, 0, 5, 0, 0, 0, -8, 0},             // width 5 adds 2
        {-9, 0, -5, 0, 0, 0, -12, 0},           // width -5 adds -2
        {511, 300, 3, 1, 320, 180, 192, 120},   // 512 - 192 = 320 is not past the limit
        {513, 319, 0, 2, 320, 200, 192, 120},   // x 513: scroll 321 -> 320, cursor 193 -> 192
    };
    for (const CentreCase& t : cases) {
        SCOPED_TRACE(testing::Message() << "x " << t.x << " y " << t.y << " w " << t.width << " h " << t.height);
        map_scroll_x = 77;
        map_scroll_y = 55;
        // Only the low words of the arguments count.
        LibCall c = call(set_new_map_at, {0xABCD0000u | uint16_t(t.x), 0x12340000u | uint16_t(t.y),
                                          0x77770000u | uint16_t(t.width), 0x99990000u | uint16_t(t.height)});
        EXPECT_EQ(map_scroll_x, t.scroll_x);
        EXPECT_EQ(map_scroll_y, t.scroll_y);
        EXPECT_EQ(map_cursor_x, t.cursor_x);
        EXPECT_EQ(map_cursor_y, t.cursor_y);
        EXPECT_EQ(saved_scroll_x, t.scroll_x);
        EXPECT_EQ(saved_scroll_y, t.scroll_y);
        EXPECT_EQ(saved_cursor_x, t.cursor_x);
        EXPECT_EQ(saved_cursor_y, t.cursor_y);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{test_a5 - 11242, test_a5 - 11234}, {test_a5 - 5554, test_a5 - 5530}}).empty());
    }
}

TEST_F(MapView, LineTablesStartAtTheScrollAndAlternatePages) {
    plane_B_buf0 = 0x01200000u | map_at;   // only the low 24 bits reach the instruction
    map_scroll_x = 320;
    map_scroll_y = 200;
    map_active = 0;
    LibCall c = call(init_map_at, {});
    expect_kept(c);
    EXPECT_GT(c.yields, 200) << "the table loop yields";
    call(move_map_at, {});
    map_scroll_x = 2;
    map_scroll_y = 0;
    call(move_map_at, {});
    std::vector<LctWrite> w = lct_writes();
    ASSERT_EQ(w.size(), 3u);
    const uint32_t base = 0x40000000u | map_at;
    EXPECT_EQ(w[0].page, test_lct_B0);
    EXPECT_EQ(w[0].first, base + 141120);
    EXPECT_EQ(w[0].last, base + 141120 + 168256);
    EXPECT_EQ(w[1].page, test_lct_B1);
    EXPECT_EQ(w[2].page, test_lct_B0);
    EXPECT_EQ(w[2].first, base + 2);
    for (const LctWrite& l : w) EXPECT_TRUE(l.steps) << "entries 704 apart";
    EXPECT_EQ(map_active, 0);
    // Each table waits for the field, then the page and the head's line 2.
    std::vector<LoggedCall> calls = logged_calls();
    ASSERT_EQ(calls.size(), 9u);
    for (int k = 0; k < 3; k++) {
        EXPECT_EQ(calls[3 * k].entry, wait_for_line_event_at);
        EXPECT_EQ(calls[3 * k + 1].entry, dc_write_lct_at);
        const uint32_t page = k == 1 ? test_lct_B1 : test_lct_B0;
        const uint32_t lct_args[] = {test_video_path, page, 0, 0, 240, 1};
        for (int a = 0; a < 6; a++) EXPECT_EQ(calls[3 * k + 1].args[a], lct_args[a]);
        EXPECT_EQ(calls[3 * k + 2].entry, dc_llnk_at);
        const uint32_t link_args[] = {test_video_path, test_lct_B_head, 2, page, 0};
        for (int a = 0; a < 5; a++) EXPECT_EQ(calls[3 * k + 2].args[a], link_args[a]);
    }
}

TEST_F(MapView, FlipWritesThePageMapActiveSelects) {
    for (int32_t active : {1, 0, 7}) {
        guest_write32(call_log_at, 0);
        guest_write32(lct_log_at, 0);
        map_active = active;
        LibCall c = call(flip_world_lcts_at, {text_area});
        expect_kept(c);
        EXPECT_EQ(map_active, 1 - active);
        ASSERT_EQ(lct_writes().size(), 1u);
        EXPECT_EQ(lct_writes()[0].page, active == 1 ? test_lct_B0 : test_lct_B1);
        EXPECT_EQ(logged_calls()[0].args[6], text_area);
    }
}

}  // namespace
