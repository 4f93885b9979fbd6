// The scrolled background: the edge test with its scroll steps and pushes,
// the four steps, the window update and the rebuilds of both planes' line
// starts, with the real bindings and video driver.
#include <gtest/gtest.h>

#include <vector>

#include "game/playfield/scrolling.h"
#include "tests/game/core_support.h"

namespace {

// Room for 720 entries of four bytes, so the table ends at 0x300B40. The guard long written there
// still lies below the sprite table at 0x301000, and the two tables can't overlap.
constexpr uint32_t line_table = 0x300000;
constexpr uint32_t line_table_end = line_table + 4 * 720;
constexpr uint32_t sprite_line_table = 0x301000;

// Gives each test an open video path, two LCT pages for each plane, a short head LCT for plane B
// and both line tables at fixed addresses. The tests follow one path: the steps and the edge test
// change the scroll values and the line table, the window update copies 240 entries into the page
// not shown and links the head to it, and the rebuilds refill the tables and both pages.
class Scrolling : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The path has to be open first, because create_lct passes video_path to each call.
        open_video_path();
        lct_A0 = create_lct(0, 480);
        lct_A1 = create_lct(0, 480);
        lct_B0 = create_lct(1, 480);
        lct_B1 = create_lct(1, 480);
        lct_B_head = create_lct(1, 4);
        pf_line_table = line_table;
        plane_A_line_table = sprite_line_table;
        plane_A_buf0 = 0x01200000;   // the display start keeps the low 24 bits
        plane_A_buf1 = 0x01218620;
        plane_B_buf0 = 0x00280000;
        // Guard longs around the line table.
        write32(line_table - 4, 0x5A5A5A5Au);
        write32(line_table_end, 0xA5A5A5A5u);
    }
    // Returns the number the call leaves in D0, which the tests also use as the index into
    // lct_table. A page asked for with 480 lines is compared with 240 entries, one per row of its
    // record.
    uint32_t create_lct(uint32_t plane, uint32_t lines) {
        call(dc_crlct_at, {video_path, plane, lines, 0});
        return D0;
    }
    // Puts 0x40 in the top byte above a 24-bit address: buffer 0x01218620 becomes 0x40218620.
    static uint32_t start_of(uint32_t buffer) { return 0x40000000u | (buffer & 0xFFFFFF); }
    // The line table as the playfield builds it.
    static std::vector<uint32_t> built_table(int32_t scroll_x, uint32_t stride, uint32_t lines = 720) {
        // Entry i is the start of plane B's buffer plus the horizontal scroll in bytes plus i
        // strides. With scroll 12 and stride 768, entry 2 is 0x40280000 + 12 + 1536 = 0x4028060C.
        std::vector<uint32_t> t;
        for (uint32_t i = 0; i < lines; i++) t.push_back(start_of(plane_B_buf0) + uint32_t(scroll_x) + i * stride);
        return t;
    }
    static void put_table(const std::vector<uint32_t>& t) {
        for (size_t i = 0; i < t.size(); i++) write32(line_table + 4 * uint32_t(i), t[i]);
    }
    static std::vector<uint32_t> table(uint32_t n = 720) {
        std::vector<uint32_t> t;
        for (uint32_t i = 0; i < n; i++) t.push_back(read32(line_table + 4 * i));
        return t;
    }
    static std::vector<uint32_t> column0(uint32_t lct) {
        std::vector<uint32_t> out;
        // Each row holds eight entries, so row times 8 picks its first one, where the line start
        // goes.
        for (int32_t row = 0; row < lct_table[lct].lines; row++) out.push_back(lct_table[lct].entries[size_t(row) * 8]);
        return out;
    }
    // Copies the entries of every LCT, so that a later comparison also catches a write to a table
    // the test doesn't name.
    static std::vector<std::vector<uint32_t>> all_lcts() {
        std::vector<std::vector<uint32_t>> out;
        for (const LctRecord& l : lct_table) out.push_back(l.entries);
        return out;
    }
    template <typename G>
    static GuestRange range_of(const G& g, uint32_t bytes = 4) {
        return {uint32_t(g.address()), uint32_t(g.address()) + bytes};
    }
    // The memory a step or the edge test may change. The 16 bytes at hero_position take in the
    // view and map coordinates, and slot_x and slot_y count with their first element only. Of the
    // line table just the first 240 entries are allowed, so a write to entry 240 or beyond fails
    // the test.
    static std::vector<std::pair<uint32_t, uint32_t>> scroll_state() {
        std::vector<std::pair<uint32_t, uint32_t>> r;
        for (GuestRange g : {range_of(pf_x), range_of(pf_y), range_of(pf_scroll_x), range_of(pf_scroll_y),
                             range_of(hero_position, 16), range_of(slot_x), range_of(slot_y)})
            r.push_back({g.start, g.end});
        r.push_back({line_table, line_table + 4 * 240});
        return r;
    }
};

// ---- the edge test -------------------------------------------------------------------

struct EdgeCase {
    const char* what;
    int32_t prev_x, prev_y, view_x, view_y;
    // In each case the change in view equals the map's change minus the steps taken. A scroll step
    // moves the view against the scroll and leaves the map position alone, while a push moves view
    // and map together.
    int32_t scroll_x, scroll_x_max, scroll_y, scroll_y_max;
    // after: the view, the map's change, the scroll steps taken, the result
    int32_t view_x_after, view_y_after, map_dx, map_dy, steps_x, steps_y;
    // Not a plain sign that something moved: rising at the top puts the hero back at the previous
    // position and still gives 0.
    uint32_t result;
};

TEST_F(Scrolling, TheEdgeTestScrollsOrPushesOneUnitPerUnitMoved) {
    const EdgeCase cases[] = {
        {"three units down on a level that scrolls down", 60, 45, 60, 48, 0, 0, 0, 480, 60, 45, 0, 0, 0, 3, 1},
        {"the same at the bottom of the level", 60, 45, 60, 48, 0, 0, 480, 480, 60, 48, 0, 0, 0, 0, 0},
        {"below the screen at the bottom: pushed up", 60, 58, 60, 62, 0, 0, 480, 480, 60, 59, 0, -3, 0, 0, 1},
        {"the last step down to the limit", 60, 45, 60, 48, 0, 0, 472, 480, 60, 46, 0, 0, 0, 2, 1},
        {"rising at the top: back to the frame's start", 30, 16, 32, 12, 0, 0, 0, 480, 30, 16, -2, 4, 0, 0, 0},
        {"scrolling up", 60, 22, 60, 19, 0, 0, 240, 480, 60, 22, 0, 0, 0, -3, 1},
        {"one screen wide, walking into the right side", 93, 30, 97, 30, 0, 0, 0, 0, 94, 30, -3, 0, 0, 0, 1},
        {"one screen wide, walking into the left side", 2, 30, -1, 30, 0, 0, 0, 0, 1, 30, 2, 0, 0, 0, 1},
        {"standing at view x 60 without moving", 60, 30, 60, 30, 0, 384, 0, 0, 60, 30, 0, 0, 0, 0, 0},
        {"scrolling right", 52, 30, 55, 30, 0, 384, 0, 0, 52, 30, 0, 0, 3, 0, 1},
        {"scrolling right up to the limit", 52, 30, 55, 30, 376, 384, 0, 0, 53, 30, 0, 0, 2, 0, 1},
        {"scrolling left down to 0", 44, 30, 41, 30, 8, 384, 0, 0, 43, 30, 0, 0, -2, 0, 1},
        {"more passes than scroll steps", 50, 30, 55, 33, 0, 384, 0, 0, 52, 33, 0, 0, 3, 0, 1},
        {"a push before the limit is reached", 93, 30, 97, 30, 384, 384, 0, 0, 94, 30, -3, 0, 0, 0, 1},
    };
    // Three things end the scrolling in these cases. The distance moved bounds it, so standing at
    // view x 60 takes no step. The scroll limit bounds it: 376 of 384 leaves room for 8, which is
    // two steps of 4. And to the right it stops at view x 52, so moving from 50 to 55 takes three
    // steps, not five.
    for (const EdgeCase& k : cases) {
        SCOPED_TRACE(k.what);
        // The offsets keep map and view coordinates far apart, so a mix-up of the two shows in the
        // results.
        const int32_t map_x = 1000 + k.view_x, map_y = 500 + k.view_y;
        hero_prev_view_x = k.prev_x;
        hero_prev_view_y = k.prev_y;
        hero_view_x = k.view_x;
        hero_view_y = k.view_y;
        hero_map_x = map_x;
        hero_map_y = map_y;
        slot_x[0] = k.view_x - 8;
        slot_y[0] = k.view_y - 14;
        pf_scroll_x = k.scroll_x;
        // One unit of pf_x is four of pf_scroll_x, and the same holds vertically. The pairs must
        // start out in step, because the checks below expect both to move together.
        pf_x = k.scroll_x / 4;
        pf_scroll_y = k.scroll_y;
        pf_y = k.scroll_y / 4;
        pf_scroll_x_max = k.scroll_x_max;
        pf_scroll_y_max = k.scroll_y_max;
        std::vector<uint32_t> t = built_table(k.scroll_x, 768);
        put_table(t);
        auto lcts = all_lcts();
        LibCall c = call(check_screen_edges_at, {});
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(int32_t(hero_view_x), k.view_x_after);
        EXPECT_EQ(int32_t(hero_view_y), k.view_y_after);
        EXPECT_EQ(int32_t(slot_x[0]), k.view_x_after - 8);
        EXPECT_EQ(int32_t(slot_y[0]), k.view_y_after - 14);
        EXPECT_EQ(int32_t(hero_map_x), map_x + k.map_dx);
        EXPECT_EQ(int32_t(hero_map_y), map_y + k.map_dy);
        EXPECT_EQ(int32_t(pf_x), k.scroll_x / 4 + k.steps_x);
        EXPECT_EQ(int32_t(pf_scroll_x), k.scroll_x + 4 * k.steps_x);
        EXPECT_EQ(int32_t(pf_y), k.scroll_y / 4 + k.steps_y);
        EXPECT_EQ(int32_t(pf_scroll_y), k.scroll_y + 4 * k.steps_y);
        // Vertical steps leave the table alone, as they only change which entry the window starts
        // at. A step to the left adds a negative number as unsigned: two steps add 0xFFFFFFF8,
        // which wraps round to minus 8.
        for (uint32_t i = 0; i < 240; i++) t[i] += uint32_t(4 * k.steps_x);
        EXPECT_EQ(table(), t) << "the window's entries follow a horizontal step";
        EXPECT_EQ(all_lcts(), lcts) << "no LCT is written";
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, scroll_state()).empty());
    }
}

// ---- the steps --------------------------------------------------------------------------

TEST_F(Scrolling, EachStepMovesItsScrollByOneUnitAndTheHorizontalOnesTheWindowsEntries) {
    struct StepCase {
        uint32_t entry;
        int32_t dx, dy;
    };
    const StepCase cases[] = {{inc_pf_x_at, 1, 0}, {dec_pf_x_at, -1, 0}, {inc_pf_y_at, 0, 1}, {dec_pf_y_at, 0, -1}};
    for (const StepCase& k : cases) {
        SCOPED_TRACE(k.entry);
        pf_x = 10;
        pf_scroll_x = 40;
        pf_y = 20;
        pf_scroll_y = 80;
        std::vector<uint32_t> t = built_table(40, 1152);
        // Adding 4 gives 0x41000002, so the carry reaches the top byte and isn't masked off. A
        // step back gives 0x40FFFFFA.
        t[7] = 0x40FFFFFEu;   // the address part carries into the whole long
        put_table(t);
        LibCall c = call(k.entry, {});
        EXPECT_EQ(int32_t(pf_x), 10 + k.dx);
        EXPECT_EQ(int32_t(pf_scroll_x), 40 + 4 * k.dx);
        EXPECT_EQ(int32_t(pf_y), 20 + k.dy);
        EXPECT_EQ(int32_t(pf_scroll_y), 80 + 4 * k.dy);
        // With dx at 0 the expected table stays as it was, so this also proves that the vertical
        // steps write no entry.
        for (uint32_t i = 0; i < 240; i++) t[i] += uint32_t(4 * k.dx);
        EXPECT_EQ(table(), t);
        EXPECT_EQ(read32(line_table - 4), 0x5A5A5A5Au);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, scroll_state()).empty());
    }
}

// ---- the window -------------------------------------------------------------------------

TEST_F(Scrolling, WindowUpdatesAlternateBetweenThePagesAndChainTheHeadToTheOneWritten) {
    pf_scroll_y = 8;
    std::vector<uint32_t> t = built_table(0, 384);
    put_table(t);
    // pf_scroll_y counts table entries directly: at 8 the window is entries 8 to 247.
    std::vector<uint32_t> window(t.begin() + 8, t.begin() + 248);
    // Page 0 is taken as shown, so the update must fill lct_B1, leave lct_B0 untouched, link the
    // head to lct_B1 and then store 1.
    pf_lct_page = 0;
    auto b0 = column0(lct_B0);
    LibCall c = call(update_pf_lct_at, {});
    EXPECT_EQ(column0(lct_B1), window);
    EXPECT_EQ(column0(lct_B0), b0);
    EXPECT_EQ(lct_cell(lct_B_head, 2, 7), lct_jump(lct_B1, 0));
    EXPECT_EQ(uint32_t(pf_lct_page), 1u);
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{pf_lct_page.address(), pf_lct_page.address() + 4}}).empty());

    pf_scroll_y = 12;
    std::vector<uint32_t> later(t.begin() + 12, t.begin() + 252);
    call(update_pf_lct_at, {});
    EXPECT_EQ(column0(lct_B0), later);
    EXPECT_EQ(column0(lct_B1), window);
    EXPECT_EQ(lct_cell(lct_B_head, 2, 7), lct_jump(lct_B0, 0));
    EXPECT_EQ(uint32_t(pf_lct_page), 0u);

    // The new page number is 1 minus the old one. That swaps 0 and 1, but turns 5 into -4, which
    // reads as 0xFFFFFFFC.
    pf_lct_page = 5;   // any value but 1 names lct_B1
    call(update_pf_lct_at, {});
    EXPECT_EQ(column0(lct_B1), later);
    EXPECT_EQ(lct_cell(lct_B_head, 2, 7), lct_jump(lct_B1, 0));
    EXPECT_EQ(uint32_t(pf_lct_page), 0xFFFFFFFCu);
}

// ---- the rebuilds -----------------------------------------------------------------------

TEST_F(Scrolling, PlaneAsPagesGetALineStartPerLineFromTheirBuffers) {
    auto before = all_lcts();
    LibCall c = call(reinit_lct_A_at, {});
    std::vector<uint32_t> page0, page1;
    for (uint32_t i = 0; i < 240; i++) {
        // Page 0 starts 32 bytes into its buffer and page 1 at the very start of its own. Both
        // advance 416 bytes per line.
        page0.push_back(start_of(plane_A_buf0 + 32) + 416 * i);
        page1.push_back(start_of(plane_A_buf1) + 416 * i);
    }
    EXPECT_EQ(column0(lct_A0), page0);
    EXPECT_EQ(column0(lct_A1), page1);
    std::vector<uint32_t> held;
    for (uint32_t i = 0; i < 240; i++) held.push_back(read32(sprite_line_table + 4 * i));
    EXPECT_EQ(held, page1) << "the table keeps page 1's starts";
    auto after = all_lcts();
    // Puts the old first column back into the new snapshot. If the two then match, nothing but
    // those cells was changed.
    for (uint32_t l : {uint32_t(lct_A0), uint32_t(lct_A1)})
        for (size_t row = 0; row < 240; row++) after[l][row * 8] = before[l][row * 8];
    EXPECT_EQ(after, before) << "only column 0 of plane A's pages changes";
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{sprite_line_table, sprite_line_table + 960}}).empty());
}

TEST_F(Scrolling, AfterHorizontalStepsOnATallLevelTheRebuildBringsEveryEntryUpToDate) {
    pf_height = 480;
    pf_stride = 768;
    pf_scroll_x = 0;
    pf_x = 0;
    pf_scroll_y = 0;
    pf_lct_page = 1;
    // A marker just past the 480 entries in use, to show that the rebuild stops at pf_height.
    write32(line_table + 4 * 480, 0x77777777u);
    call(reinit_lct_B_at, {});
    EXPECT_EQ(table(480), built_table(0, 768, 480));
    for (int n = 0; n < 3; n++) call(inc_pf_x_at, {});
    std::vector<uint32_t> stepped = table(480);
    // Three steps add 12 bytes to the first 240 entries only. The lower half keeps its old starts,
    // so scrolling down after a horizontal step needs a rebuild first.
    for (uint32_t i = 0; i < 480; i++)
        EXPECT_EQ(stepped[i], built_table(i < 240 ? 12 : 0, 768, 480)[i]) << "only entries 0 to 239 follow " << i;
    // Links the head to lct_B1 to agree with page 1. The rebuild fills both pages with the same
    // window, so it has no need to switch, and both this link and pf_lct_page must survive it.
    call(dc_llnk_at, {video_path, lct_B_head, 2, lct_B1, 0});
    uint32_t chain = lct_cell(lct_B_head, 2, 7);
    LibCall c = call(reinit_lct_B_at, {});
    std::vector<uint32_t> rebuilt = built_table(12, 768, 480);
    EXPECT_EQ(table(480), rebuilt);
    EXPECT_EQ(read32(line_table + 4 * 480), 0x77777777u) << "nothing past pf_height";
    std::vector<uint32_t> window(rebuilt.begin(), rebuilt.begin() + 240);
    EXPECT_EQ(column0(lct_B0), window);
    EXPECT_EQ(column0(lct_B1), window);
    EXPECT_EQ(uint32_t(pf_lct_page), 1u);
    EXPECT_EQ(lct_cell(lct_B_head, 2, 7), chain);
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{line_table, line_table + 4 * 480}}).empty());
}

TEST_F(Scrolling, TheRebuildFillsAtMostTheTablesRoomAndShowsTheWindowFromPfScrollY) {
    struct RebuildCase {
        uint32_t height;
        int32_t scroll_y;
        uint32_t built;
    };
    // Heights above 720 are cut to the table's room. 0x80000000 counts as a large unsigned height,
    // not a negative one, so it also builds 720 entries. Scroll 480 shows the last full window,
    // entries 480 to 719.
    const RebuildCase cases[] = {{720, 480, 720}, {1000, 0, 720}, {0x80000000u, 240, 720}, {0, 0, 0}, {239, 0, 239}};
    for (const RebuildCase& k : cases) {
        SCOPED_TRACE(k.height);
        std::vector<uint32_t> old;
        // The top byte 0x4C differs from the 0x40 of a built entry, so entries left alone can be
        // told from new ones.
        for (uint32_t i = 0; i < 720; i++) old.push_back(0x4C000000u + i);
        put_table(old);
        pf_height = k.height;
        pf_stride = 384;
        pf_scroll_x = 0;
        pf_scroll_y = k.scroll_y;
        LibCall c = call(reinit_lct_B_at, {});
        std::vector<uint32_t> e = built_table(0, 384, k.built);
        e.insert(e.end(), old.begin() + k.built, old.end());
        EXPECT_EQ(table(), e);
        EXPECT_EQ(read32(line_table_end), 0xA5A5A5A5u) << "the long after the table";
        // The window is 240 entries long even when fewer were built. At height 239 its last row
        // shows the old entry 0x4C0000EF, and at height 0 all of its rows are old.
        std::vector<uint32_t> window(e.begin() + k.scroll_y, e.begin() + k.scroll_y + 240);
        EXPECT_EQ(column0(lct_B0), window);
        EXPECT_EQ(column0(lct_B1), window);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{line_table, line_table_end}}).empty());
    }
}

}  // namespace
