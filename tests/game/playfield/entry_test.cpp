// The playfield entry: the geometry of a level from its table bytes, the line
// table and its first window, demo_playfield's set-up around the visit and
// its exits, playfield's hand-over, and the displays brought back by
// convert_palette, back_on_overworld and back_on_playfield. The bindings and
// the video driver are real; the routines of other subsystems are doubles.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/playfield/playfield_entry.h"
#include "game/playfield/scrolling.h"
#include "tests/game/playfield_support.h"
#include "tests/support/fatal_capture.h"

namespace {

constexpr uint32_t line_table = 0x210000;
// The table has 720 longs, one per display line, which is enough for three screens of 240 lines.
constexpr uint32_t line_table_end = line_table + 4 * 720;
constexpr uint32_t plane_A_at = 0x300000;
constexpr uint32_t plane_B_at = 0x480000;
constexpr uint32_t visit_record = 0x0C4000;   // what drop_sprite's double found
constexpr uint32_t visit_result = 0x0C4100;   // what it returns

// Builds the long expected in the line table: 0x40 in the top byte and the 24-bit address below
// it. Plane B's buffer gives 0x40480000.
uint32_t start_of(uint32_t buffer) { return 0x40000000u | (buffer & 0xFFFFFF); }

// clear_buffer_416x240 as the helper does it: 99,840 zero bytes.
uint32_t clear_page_double(uint32_t entry) {
    wide_log(entry);
    // Only the pixels are cleared. The 32 bytes before page 0 are not touched here, so when the
    // visit finds them zero, demo_playfield itself has cleared them.
    guest_fill(arg(1), 0, 99840);
    return pop32();
}

// drop_sprite: records its arguments and the state the set-up left, and
// ends the visit with the code the test put at visit_result.
uint32_t drop_sprite_double(uint32_t entry) {
    wide_log(entry);
    // The eight longs of plane A's head are joined by OR, so the one recorded value is zero only
    // if all 32 bytes are.
    uint32_t head_or = 0;
    for (uint32_t k = 0; k < 8; k++) head_or |= guest_read32(plane_A_buf0 + 4 * k);
    // The order fixes the offsets the tests read from visit_record: the scroll position at 12 and
    // 16, pf_x and pf_y at 20 and 24, the head at 28 and the stride at 32. A new value belongs at
    // the end, and the 40 bytes compared in ArgumentFourIsNeverRead must then grow.
    const uint32_t state[] = {pf_number,   text_buffer, pf_lct_page, uint32_t(int32_t(pf_scroll_x)),
                              uint32_t(int32_t(pf_scroll_y)), uint32_t(int32_t(pf_x)), uint32_t(int32_t(pf_y)),
                              head_or,     pf_stride,   pf_height};
    for (uint32_t k = 0; k < std::size(state); k++) guest_write32(visit_record + 4 * k, state[k]);
    // The visit's result is returned in D0, so the test decides how the visit ends by what it
    // writes to visit_result beforehand.
    cpu.d[0] = guest_read32(visit_result);
    return pop32();
}

// demo_playfield as playfield sees it: its ten arguments, D0 = 0x17.
uint32_t demo_playfield_double(uint32_t entry) {
    wide_log(entry);
    cpu.d[0] = 0x17;
    return pop32();
}

// install_palette: its arguments and the result of its last FCT write.
uint32_t install_palette_double(uint32_t entry) {
    wide_log(entry);
    cpu.d[0] = 0xFFFFFFFFu;
    return pop32();
}

// dim_lantern: the lantern one step down, as the room's contrast to reach.
uint32_t dim_lantern_double(uint32_t entry) {
    wide_log(entry);
    // The lowering is real so that a test can tell whether the caller reads the lantern before or
    // after this call.
    lantern_icf = int32_t(lantern_icf) - 1;
    return pop32();
}

// All the values that init_playfield_size derives, in one struct, so that a case compares them
// together. The members filled from positional lists must keep the order used in geometry() and in
// the case table.
struct Geometry {
    int32_t scroll_y_max, scroll_x_max;
    uint32_t env_index;
    uint8_t env_mode;
    uint32_t map_height, height_cells, height, map_width, width_cells, stride;
    bool operator==(const Geometry&) const = default;
};

// Prints the sizes as signed numbers, so that a failing case shows -240 and not 4294967056.
std::ostream& operator<<(std::ostream& o, const Geometry& g) {
    return o << "{y max " << g.scroll_y_max << ", x max " << g.scroll_x_max << ", env " << g.env_index << "/"
             << int(g.env_mode) << ", map h " << int32_t(g.map_height) << ", h cells " << int32_t(g.height_cells)
             << ", height " << int32_t(g.height) << ", map w " << int32_t(g.map_width) << ", w cells "
             << int32_t(g.width_cells) << ", stride " << int32_t(g.stride) << "}";
}

Geometry geometry() {
    return {pf_scroll_y_max, pf_scroll_x_max, pf_env_index, pf_env_mode, pf_map_height, pf_height_cells,
            pf_height,       pf_map_width,    pf_width_cells, pf_stride};
}

// Fixture with a real video path and four real line control tables, two for each plane. The tests
// can thus read back the instructions that were written, while drawing, fades, waits and the visit
// itself are only logged or imitated.
class PlayfieldEntry : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // The path must be open before the tables are created, because create_lct passes
        // video_path on.
        open_video_path();
        lct_A0 = create_lct(0, 480);
        lct_A1 = create_lct(0, 480);
        lct_B0 = create_lct(1, 480);
        lct_B1 = create_lct(1, 480);
        pf_line_table = line_table;
        plane_A_buf0 = plane_A_at;
        // Page 1 starts 32 + 99,840 bytes into the buffer. plane_A_buf1 points straight at its
        // pixels, while plane_A_buf0 points at the 32-byte head before page 0's.
        plane_A_buf1 = plane_A_at + 99872;
        plane_B_buf0 = plane_B_at;
        // Marks on both sides of the line table. A build that wrote one entry too many or started
        // one too early would change them.
        write32(line_table - 4, 0x5A5A5A5Au);
        write32(line_table_end, 0xA5A5A5A5u);
        // This flag outlives a single test. Left set by an earlier one, it would suppress the
        // message that the height test expects.
        tall_level_logged = false;
        install_doubles({{clear_area_experiences_at, logging_double},
                         {clear_buffer_416x240_at, clear_page_double},
                         {plane_A_over_B_at, logging_double},
                         {drop_sprite_at, drop_sprite_double},
                         {stop_music_at, logging_double},
                         {install_palette_at, install_palette_double},
                         {fade_up_plane_AB_at, logging_double},
                         {wait_for_line_event_at, logging_double},
                         {move_map_at, logging_double},
                         {reinit_lct_A_at, logging_double},
                         {reinit_lct_B_at, logging_double},
                         {dim_lantern_at, dim_lantern_double}});
    }
    uint32_t create_lct(uint32_t plane, uint32_t lines) {
        call(dc_crlct_at, {video_path, plane, lines, 0});
        return D0;
    }
    // Sizes are signed bytes that count screens of 384 × 240 pixels, so negative values are
    // possible and are tested.
    static void set_level(uint32_t n, int8_t width, int8_t height) {
        pf_width_table[n] = width;
        pf_height_table[n] = height;
    }
    // Reads the first of the eight entries in each of the 240 visible rows, which is where the
    // start address of the line is expected.
    static std::vector<uint32_t> column0(uint32_t lct) {
        std::vector<uint32_t> out;
        for (int32_t row = 0; row < 240; row++) out.push_back(lct_table[lct].entries[size_t(row) * 8]);
        return out;
    }
    static std::vector<uint32_t> table(uint32_t from, uint32_t n) {
        std::vector<uint32_t> t;
        for (uint32_t i = 0; i < n; i++) t.push_back(read32(line_table + 4 * (from + i)));
        return t;
    }
    // The table as the playfield builds it: entry i from scroll_x on.
    static std::vector<uint32_t> built(int32_t scroll_x, uint32_t stride, uint32_t from, uint32_t n) {
        std::vector<uint32_t> t;
        // Entry i points at the first visible pixel of image line i. With scroll x 160 and stride
        // 1152, entry 2 is 0x40480000 + 160 + 2304 = 0x404809A0. Unsigned arithmetic lets a
        // negative scroll wrap correctly.
        for (uint32_t i = from; i < from + n; i++) t.push_back(start_of(plane_B_at) + uint32_t(scroll_x) + i * stride);
        return t;
    }
    // The geometry globals form one block, from pf_scroll_y_max to the last byte of pf_stride.
    // Tests use it both to fill them and to allow their change.
    static std::vector<std::pair<uint32_t, uint32_t>> geometry_globals() {
        return {{uint32_t(pf_scroll_y_max.address()), uint32_t(pf_stride.address()) + 4}};
    }
};

// ---- the geometry ------------------------------------------------------------------------

TEST_F(PlayfieldEntry, TheGeometryFollowsFromTheLevelsWidthAndHeightInScreens) {
    struct GeometryCase {
        const char* what;
        int8_t width, height;
        Geometry expected;
    };
    const uint32_t neg60 = uint32_t(-60), neg240 = uint32_t(-240);
    // A level of w × h screens has a stride of 384 × w, 96 × w cells across and 60 × h down. Two
    // or more screens across give a scroll range of 384 × (w - 1) and none downwards, even when h
    // is 2. The product is cut to a signed word: 85 × 384 = 32,640 fits, while 86 × 384 = 33,024
    // turns into -32,512 and is treated like a level without a range.
    const GeometryCase cases[] = {
        {"one screen", 1, 1, {0, 0, 0, 1, 60, 60, 240, 96, 96, 384}},
        {"3 wide", 3, 1, {0, 768, 2, 1, 60, 60, 240, 288, 288, 1152}},
        {"3 high", 1, 3, {480, 0, 2, 0, 180, 180, 720, 96, 96, 384}},
        {"2 wide and 2 high: the horizontal range only", 2, 2, {0, 384, 1, 1, 60, 120, 480, 192, 192, 768}},
        {"127 high: the 16-bit product holds", 1, 127, {30240, 0, 126, 0, 7620, 7620, 30480, 96, 96, 384}},
        {"-1 high", 1, -1, {0, 0, 0, 1, 60, neg60, neg240, 96, 96, 384}},
        {"86 wide: the product cut to 16 bits is negative", 86, 1,
         {0, 0, 0, 1, 60, 60, 240, 96, uint32_t(-8128), uint32_t(-32512)}},
        {"85 wide, the widest that fits", 85, 1, {0, 84 * 384, 84, 1, 60, 60, 240, 8160, 8160, 32640}},
        {"none at all", 0, 0, {0, 0, 0, 1, 60, 0, 0, 96, 0, 0}},
    };
    for (const GeometryCase& k : cases) {
        SCOPED_TRACE(k.what);
        set_level(5, k.width, k.height);
        // All the globals get a value that no case expects, so one that the routine failed to set
        // would show up.
        for (uint32_t a = uint32_t(pf_scroll_y_max.address()); a < uint32_t(pf_stride.address()) + 4; a++)
            write8(a, 0xEE);
        LibCall c = call(init_playfield_size_at, {5});
        EXPECT_EQ(geometry(), k.expected);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, geometry_globals()).empty());
    }
}

TEST_F(PlayfieldEntry, TheLowWordOfThePlayfieldNumberIndexesTheTablesSigned) {
    set_level(5, 3, 1);
    // The number is 0x00010005; the upper word is ignored and level 5 is used.
    call(init_playfield_size_at, {0x00010005});
    EXPECT_EQ(uint32_t(pf_stride), 1152u);
    // Index -1: the byte before each table (the last of the height table, for the width).
    pf_height_table[71] = 2;
    write8(pf_height_table.address() - 1, 1);
    // 0xFFFF is read as -1. For the width that is the last byte of the height table, set to 2, so
    // the stride is 2 × 384 = 768. For the height it is the byte before that table, set to 1, so
    // the height is 240.
    call(init_playfield_size_at, {0xFFFF});
    EXPECT_EQ(uint32_t(pf_stride), 768u);
    EXPECT_EQ(uint32_t(pf_height), 240u);
}

TEST_F(PlayfieldEntry, AHeightOutsideOneToThreeScreensIsLoggedOnce) {
    LogCapture log;
    for (int8_t h : {1, 2, 3}) {
        set_level(4, 1, h);
        call(init_playfield_size_at, {4});
    }
    EXPECT_EQ(log.text(), "");
    // Only the first odd height is reported, whatever the level: playfield 4 writes the message
    // and playfield 6 with -1 stays silent. Once the flag is cleared below, a height of 0 is
    // reported as well.
    set_level(4, 1, 127);
    call(init_playfield_size_at, {4});
    set_level(6, 1, -1);
    call(init_playfield_size_at, {6});
    EXPECT_EQ(log.text(), "playfield 4 is 127 screens high; its line table holds 720 lines\n");
    tall_level_logged = false;
    set_level(6, 1, 0);
    call(init_playfield_size_at, {6});
    EXPECT_NE(log.text().find("playfield 6 is 0 screens high"), std::string::npos) << log.text();
}

// ---- the line table ------------------------------------------------------------------------

TEST_F(PlayfieldEntry, TheLineTableIsBuiltForTheImagesLinesAtMost720AndItsWindowGoesIntoLctB0) {
    struct TableCase {
        const char* what;
        uint32_t height, stride;
        int32_t scroll_x, scroll_y;
        uint32_t built;
    };
    // The number of entries built is the height taken as unsigned, at most 720. So 30,480 lines
    // give 720, and -240, which is 4294967056 unsigned, gives 720 too. Scroll y 480 is the last
    // position whose 240 lines still fit in the table.
    const TableCase cases[] = {
        {"3 wide at scroll x 160", 240, 1152, 160, 0, 240},
        {"3 high at the bottom", 720, 384, 0, 480, 720},
        {"127 screens high", 30480, 384, 0, 0, 720},
        {"-1 screens high: the unsigned loop is cut at the table's end", uint32_t(-240), 384, 0, 0, 720},
        {"no lines", 0, 384, 0, 0, 0},
    };
    for (const TableCase& k : cases) {
        SCOPED_TRACE(k.what);
        // Every entry starts with a value of its own, so an entry that was not built can be
        // recognised by its index.
        for (uint32_t i = 0; i < 720; i++) write32(line_table + 4 * i, 0x4C000000u + i);
        pf_height = k.height;
        pf_stride = k.stride;
        pf_scroll_x = k.scroll_x;
        pf_scroll_y = k.scroll_y;
        auto b1 = column0(lct_B1);
        LibCall c = call(init_playfield_at, {});
        std::vector<uint32_t> e = built(k.scroll_x, k.stride, 0, k.built);
        // Entries past the built ones must keep their old values. With no lines at all the whole
        // table stays as it was.
        for (uint32_t i = k.built; i < 720; i++) e.push_back(0x4C000000u + i);
        EXPECT_EQ(table(0, 720), e);
        EXPECT_EQ(read32(line_table_end), 0xA5A5A5A5u);
        EXPECT_EQ(read32(line_table - 4), 0x5A5A5A5Au);
        // The window is copied from the table at scroll_y whether or not those entries were just
        // built, so with no lines table B0 receives the old entries 0 to 239.
        EXPECT_EQ(column0(lct_B0), std::vector<uint32_t>(e.begin() + k.scroll_y, e.begin() + k.scroll_y + 240));
        EXPECT_EQ(column0(lct_B1), b1) << "the other page is left alone";
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{line_table, line_table_end}}).empty());
    }
}

// ---- demo_playfield ---------------------------------------------------------------------

TEST_F(PlayfieldEntry, DemoPlayfieldPreparesTheLevelThenRunsTheVisitAndStopsTheMusic) {
    set_level(5, 3, 1);
    // Page 0's head, a long inside page 0 and the last long of page 1 are made dirty, so that
    // clearing too little is noticed at either end.
    for (uint32_t k = 0; k < 8; k++) write32(plane_A_at + 4 * k, 0x11111111u);
    write32(plane_A_at + 32 + 1000, 0x22222222u);
    write32(plane_A_buf1 + 99836, 0x33333333u);
    // This and the page number 7 are values the set-up has to replace; the visit must find plane
    // B's buffer and page 0.
    text_buffer = 0;
    pf_lct_page = 7;
    guest_write32(visit_result, 3);
    // The view is given in cells of 4 pixels: 40 cells across make scroll x 160, and 5 down make
    // 20, which is cut to 0 on a level one screen high. The last two arguments reach drop_sprite
    // as the low bytes 1 and 0xFF.
    LibCall c = call(demo_playfield_at, {5, 9, 1, 0, 20, 31, 40, 5, 0x101, 0x1FF});
    EXPECT_EQ(D0, 3u);
    std::vector<WideCall> calls = wide_calls(6);
    std::vector<uint32_t> entries;
    for (const WideCall& w : calls) entries.push_back(w.entry);
    // Both pages are cleared before the visit begins, and the music stops only after it has
    // returned.
    EXPECT_EQ(entries, (std::vector<uint32_t>{clear_area_experiences_at, clear_buffer_416x240_at,
                                              clear_buffer_416x240_at, plane_A_over_B_at, drop_sprite_at,
                                              stop_music_at}));
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].args[0], plane_A_at + 32) << "page 0's pixels";
    EXPECT_EQ(calls[2].args[0], plane_A_at + 99872) << "page 1's pixels";
    EXPECT_EQ(calls[4].args, (std::vector<uint32_t>{9, 1, 20, 31, 1, 0xFF})) << "drop_sprite's arguments";
    // What the visit found: the level, its scroll clamped to the one axis, blank pages.
    EXPECT_EQ(read32(visit_record), 5u) << "pf_number";
    EXPECT_EQ(read32(visit_record + 4), plane_B_at) << "text_buffer";
    EXPECT_EQ(read32(visit_record + 8), 0u) << "pf_lct_page";
    EXPECT_EQ(read32(visit_record + 12), 160u) << "pf_scroll_x";
    EXPECT_EQ(read32(visit_record + 16), 0u) << "pf_scroll_y: 20 lines, clamped";
    EXPECT_EQ(read32(visit_record + 20), 40u) << "pf_x";
    EXPECT_EQ(read32(visit_record + 24), 0u) << "pf_y";
    EXPECT_EQ(read32(visit_record + 28), 0u) << "plane A's head";
    EXPECT_EQ(read32(visit_record + 32), 1152u);
    EXPECT_EQ(read32(plane_A_at + 32 + 1000), 0u);
    EXPECT_EQ(read32(plane_A_buf1 + 99836), 0u);
    EXPECT_EQ(table(0, 240), built(160, 1152, 0, 240));
    EXPECT_EQ(column0(lct_B0), built(160, 1152, 0, 240));
    // The visit saw page 0, so the 1 was set after drop_sprite returned.
    EXPECT_EQ(uint32_t(pf_lct_page), 1u) << "after the visit";
    EXPECT_EQ(uint32_t(pf_number), 5u);
    expect_kept(c);
}

TEST_F(PlayfieldEntry, TheStartViewIsClampedAtTheTopOnly) {
    struct ViewCase {
        const char* what;
        int8_t width, height;
        int32_t view_x, view_y;
        int32_t scroll_x, scroll_y, x, y;
    };
    // The scroll is 4 × the view, cut to the level's maximum, and pf_x and pf_y are the scroll
    // divided by 4 again. 200 cells make 800, cut to 384, which is 96 cells; 500 down make 2000,
    // cut to 480, which is 120. There is no lower limit, so -3 stays -12 pixels.
    const ViewCase cases[] = {
        {"200 cells on a level 2 wide", 2, 1, 200, 0, 384, 0, 96, 0},
        {"10 cells down on a level 2 wide and 2 high", 2, 2, 0, 10, 0, 0, 0, 0},
        {"one screen: whatever the view", 1, 1, 30, 40, 0, 0, 0, 0},
        {"3 high, past the bottom", 1, 3, 5, 500, 0, 480, 0, 120},
        {"3 high, inside", 1, 3, 0, 33, 0, 132, 0, 33},
        {"a negative start view is kept", 3, 1, -3, -2, -12, -8, -3, -2},
    };
    for (const ViewCase& k : cases) {
        SCOPED_TRACE(k.what);
        set_level(8, k.width, k.height);
        // Empties the log between the cases, as SetUp runs only once for all of them.
        guest_write32(wide_log_at, 0);
        call(demo_playfield_at, {8, 1, 1, 0, 2, 3, uint32_t(k.view_x), uint32_t(k.view_y), 0, 0});
        EXPECT_EQ(int32_t(read32(visit_record + 12)), k.scroll_x);
        EXPECT_EQ(int32_t(read32(visit_record + 16)), k.scroll_y);
        EXPECT_EQ(int32_t(read32(visit_record + 20)), k.x);
        EXPECT_EQ(int32_t(read32(visit_record + 24)), k.y);
        EXPECT_EQ(int32_t(pf_scroll_x), k.scroll_x);
        EXPECT_EQ(int32_t(pf_y), k.y);
    }
}

TEST_F(PlayfieldEntry, EveryExitButTheWonGameStopsTheMusicAndTheCodeIsTheResult) {
    set_level(2, 1, 1);
    for (int32_t code : {1, 5, 0, -1, 22, 23, -2}) {
        SCOPED_TRACE(code);
        guest_write32(wide_log_at, 0);
        guest_write32(visit_result, uint32_t(code));
        pf_lct_page = 0;
        LibCall c = call(demo_playfield_at, {2, 4, 0, 0, 1, 1, 0, 0, 0, 0});
        EXPECT_EQ(D0, uint32_t(code));
        std::vector<WideCall> calls = wide_calls(0);
        ASSERT_FALSE(calls.empty());
        // Code -2 is the won game, after which the visit is the last call logged. The other codes,
        // negative -1 among them, end with stop_music.
        EXPECT_EQ(calls.back().entry, code == -2 ? drop_sprite_at : stop_music_at);
        EXPECT_EQ(uint32_t(pf_lct_page), 1u);
        expect_kept(c);
    }
}

TEST_F(PlayfieldEntry, ArgumentFourIsNeverRead) {
    set_level(3, 3, 1);
    guest_write32(visit_result, 2);
    std::vector<std::vector<uint8_t>> results;
    for (uint32_t fourth : {0u, 0xDEADBEEFu, 0x80000000u}) {
        // All three runs start from the same memory, log included, so a difference in the results
        // can come only from the fourth argument.
        GuestSnapshot start = take_snapshot();
        call(demo_playfield_at, {3, 2, 1, fourth, 7, 8, 9, 10, 1, 2});
        std::vector<uint8_t> state;
        for (uint32_t a = uint32_t(test_a5 - 14208); a < test_a5; a++) state.push_back(read8(a));
        for (uint32_t a = line_table; a < line_table_end; a++) state.push_back(read8(a));
        for (uint32_t a = visit_record; a < visit_record + 40; a++) state.push_back(read8(a));
        // One byte of each entry is kept, and likewise of D0 and of drop_sprite's arguments. The
        // line table itself is compared in full above.
        for (uint32_t e : column0(lct_B0)) state.push_back(uint8_t(e));
        state.push_back(uint8_t(D0));
        std::vector<WideCall> calls = wide_calls(6);
        // The visit is the fifth call, after the experiences, the two page clears and
        // plane_A_over_B.
        for (uint32_t v : calls.at(4).args) state.push_back(uint8_t(v));
        results.push_back(state);
        restore_snapshot(start);
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
}

TEST_F(PlayfieldEntry, PlayfieldHandsItsTenArgumentsOnWithTheLastTwoAsLowBytes) {
    install_doubles({{demo_playfield_at, demo_playfield_double}});
    // The first eight values all differ, so a swapped pair would show. 0xFFFFFF80 must arrive as
    // 0x80, without its sign extended.
    LibCall c = call(playfield_at, {1, 2, 3, 4, 5, 6, 7, 8, 0x1234, 0xFFFFFF80u});
    std::vector<WideCall> calls = wide_calls(10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (WideCall{demo_playfield_at, {1, 2, 3, 4, 5, 6, 7, 8, 0x34, 0x80}}));
    EXPECT_EQ(D0, 0x17u);
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{wide_log_at, wide_log_end}}).empty());
}

// ---- the palette and the displays brought back -------------------------------------------

TEST_F(PlayfieldEntry, ConvertPaletteInstallsPlaneBsPaletteAndPassesTheResultOn) {
    LibCall c = call(convert_palette_at, {});
    std::vector<WideCall> calls = wide_calls(3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (WideCall{install_palette_at,
                                  {fct_B, uint32_t(palette_buffer.address()), uint32_t(clut_B.address())}}));
    // The double returns -1, and that value must still be in D0 at the end.
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    expect_kept(c);
}

TEST_F(PlayfieldEntry, BackOnOverworldFadesUpAndShowsTheMapBetweenTwoFieldWaits) {
    LibCall c = call(back_on_overworld_at, {});
    std::vector<WideCall> calls = wide_calls(0);
    std::vector<uint32_t> entries;
    for (const WideCall& w : calls) entries.push_back(w.entry);
    // The map is moved after one field wait and is followed by another, with the fade started
    // before both.
    EXPECT_EQ(entries, (std::vector<uint32_t>{fade_up_plane_AB_at, wait_for_line_event_at, move_map_at,
                                              wait_for_line_event_at}));
    expect_kept(c);
}

TEST_F(PlayfieldEntry, BackOnPlayfieldInALitRoomRestoresBothPlanesLinesAndFadesUp) {
    dark_room = 0;
    lantern_icf = 20;
    // set_icf is doubled here as well, so that any contrast step made in a lit room would appear
    // in the log. Neither dim_lantern nor set_icf may be called.
    install_doubles({{reinit_lct_A_at, logging_double},
                     {reinit_lct_B_at, logging_double},
                     {fade_up_plane_AB_at, logging_double},
                     {dim_lantern_at, dim_lantern_double},
                     {set_icf_at, logging_double}});
    LibCall c = call(back_on_playfield_at, {0x1234});
    std::vector<uint32_t> entries;
    for (const WideCall& w : wide_calls(0)) entries.push_back(w.entry);
    EXPECT_EQ(entries, (std::vector<uint32_t>{reinit_lct_A_at, reinit_lct_B_at, fade_up_plane_AB_at}));
    EXPECT_EQ(int32_t(lantern_icf), 20);
    expect_kept(c);
}

TEST_F(PlayfieldEntry, BackOnPlayfieldInADarkRoomStepsPlaneAToFullAndPlaneBToTheLantern) {
    install_doubles({{reinit_lct_A_at, logging_double},
                     {reinit_lct_B_at, logging_double},
                     {fade_up_plane_AB_at, logging_double},
                     {dim_lantern_at, dim_lantern_double},
                     {set_icf_at, logging_double}});
    dark_room = 1;
    // Small numbers that differ are enough here, because set_icf only logs them and no real table
    // is written.
    lct_A0 = 3;
    lct_A1 = 4;
    lct_B0 = 5;
    lct_B1 = 6;
    // The lantern before dim_lantern, which lowers it by one.
    for (int32_t lantern : {21, 0, -4, 64, 200}) {
        SCOPED_TRACE(lantern);
        guest_write32(wide_log_at, 0);
        lantern_icf = lantern;
        LibCall c = call(back_on_playfield_at, {});
        std::vector<WideCall> expected = {{reinit_lct_A_at, {}}, {reinit_lct_B_at, {}}, {dim_lantern_at, {}}};
        // In each level both tables of plane A come first, then those of plane B as long as the
        // lantern allows it. The two planes therefore brighten together, and plane B stops early.
        for (uint32_t level = 0; level < 64; level++) {
            expected.push_back({set_icf_at, {3, 0, level}});
            expected.push_back({set_icf_at, {4, 0, level}});
            if (int32_t(level) <= lantern - 1) {
                expected.push_back({set_icf_at, {5, 1, level}});
                expected.push_back({set_icf_at, {6, 1, level}});
            }
        }
        std::vector<WideCall> calls = wide_calls(3);
        // wide_calls reads three arguments from every record, but the first three routines take
        // none. What their records hold there means nothing and is dropped before the comparison.
        for (WideCall& w : calls)
            if (w.entry != set_icf_at) w.args.clear();
        ASSERT_EQ(calls.size(), expected.size());
        EXPECT_EQ(calls, expected);
        expect_kept(c);
    }
}

TEST_F(PlayfieldEntry, InADarkRoomPlaneAEndsAtContrast63AndPlaneBAtTheLanternWithinOneCall) {
    // set_icf is not doubled here, so the contrast really goes into the tables. dim_lantern only
    // logs, so the lantern keeps the value the test gives it.
    install_doubles({{reinit_lct_A_at, logging_double},
                     {reinit_lct_B_at, logging_double},
                     {dim_lantern_at, logging_double}});
    dark_room = 1;
    for (int32_t lantern : {20, -1}) {
        SCOPED_TRACE(lantern);
        // Puts a known instruction into row 0, column 1 of all four tables before each case. The
        // second case needs this to show that plane B was left alone, since the first one has
        // overwritten it.
        for (uint32_t lct : {uint32_t(lct_A0), uint32_t(lct_A1), uint32_t(lct_B0), uint32_t(lct_B1)})
            call(dc_write_lct_instr_at, {video_path, lct, 0, 1, 0x10000001u});
        lantern_icf = lantern;
        call(back_on_playfield_at, {});
        EXPECT_EQ(lct_cell(lct_A0, 0, 1), 0xDB00003Fu);
        EXPECT_EQ(lct_cell(lct_A1, 0, 1), 0xDB00003Fu);
        // With the lantern at 20 the last level written is 0x14, giving 0xDC000014. With -1 no
        // level qualifies, and the instruction written above must still be there.
        uint32_t b = lantern < 0 ? 0x10000001u : 0xDC000000u | uint32_t(lantern);
        EXPECT_EQ(lct_cell(lct_B0, 0, 1), b);
        EXPECT_EQ(lct_cell(lct_B1, 0, 1), b);
    }
}

}  // namespace
