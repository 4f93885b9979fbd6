// The subscreen's frame: the background lines, the side pieces drawn from
// the random remainders through the module's two tables, the edges, corners
// and boxes in their order, and the same border for the same seed.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "game/items/subscreen_border.h"
#include "tests/game/items/items_support.h"
#include "tools/discbuild/vorn_module.h"

namespace {

// The border is drawn on this page; icons and boxes are merely logged, so the background lines are
// the one thing that reaches its pixels.
constexpr uint32_t buffer_at = 0x300000;
// Differs from buffer_at, so a border that leaves its own page in text_buffer is noticed.
constexpr uint32_t other_text_buffer = 0x2D0000;
constexpr uint32_t row_bytes = 416;

// Each piece gets its own address, 0x1000 apart, so the image address in a logged call can be
// turned back into the piece's number.
uint32_t image_of(uint32_t piece) { return 0x250000 + 0x1000 * piece; }

// The fixture logs icon and box calls, gives every piece a known image and writes the default
// tables, so a test can compare the whole ordered list of calls with one worked out from the seed.
class Border : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        install_doubles({{draw_rle_icon_at, logging_double}, {draw_outlined_box_at, logging_double}});
        guest_write32(wide_log_at, 0);
        for (uint32_t n = 0; n < 24; n++) subscreen_icons[n] = image_of(n);
        text_buffer = other_text_buffer;
        write_tables(vorn_default_left_edge_table(), vorn_default_right_edge_table());
    }
    static void write_tables(const std::array<int16_t, 8>& left, const std::array<int16_t, 8>& right) {
        for (uint32_t r = 0; r < 8; r++) {
            guest_write16(left_edge_table_at + 2 * r, uint16_t(left[r]));
            guest_write16(right_edge_table_at + 2 * r, uint16_t(right[r]));
        }
    }
    // Reading also empties the log, so a second read gives just the calls made since.
    static std::vector<WideCall> calls() {
        std::vector<WideCall> c = wide_calls(7);
        guest_write32(wide_log_at, 0);
        for (WideCall& w : c) {
            // Seven arguments are read for every call, as a box needs them, but an icon takes
            // four; the other three are whatever lay on the stack and would spoil the comparison.
            if (w.entry == draw_rle_icon_at) w.args.resize(4);
        }
        return c;
    }
};

// The random sequence as the game's generator makes it.
uint32_t next_random(uint32_t& seed) {
    // The product may pass 32 bits, but unsigned wrapping does not disturb the low 16 bits that
    // are kept. Seed 0 gives state 1 and answer 0; the next state is 415822 & 0xFFFF = 22606, with
    // answer 5651.
    seed = (seed * 415821u + 1) & 0xFFFF;
    return seed >> 2;
}

// What draw_border should ask for from this seed, with the default tables.
std::vector<WideCall> expected_border(uint32_t seed) {
    const uint32_t left_pieces[8] = {6, 8, 9, 7, 6, 8, 9, 7};
    const uint32_t right_pieces[8] = {10, 12, 13, 11, 10, 12, 13, 11};
    auto edge = [](uint32_t piece, uint32_t x, uint32_t y) {
        return WideCall{draw_rle_icon_at, {buffer_at, x, y, image_of(piece)}};
    };
    std::vector<WideCall> c;
    // The rows run from 40 to 220, sixteen in all, and use two random numbers each. From seed 0
    // the first remainder is 0, which gives left piece 6, and the second is 5651 % 32 = 19, which
    // gives the plain right piece 11.
    for (uint32_t y = 40; y <= 221; y += 12) {
        uint32_t r = next_random(seed) % 32;
        c.push_back(edge(r < 8 ? left_pieces[r] : 7, 24, y));
        // The left side must draw its number before the right, since both take from one sequence.
        r = next_random(seed) % 32;
        c.push_back(edge(r < 8 ? right_pieces[r] : 11, 124, y));
    }
    for (uint32_t x = 32; x < 132; x += 8) {
        c.push_back(edge(1, x, 28));
        c.push_back(edge(4, x, 221));
    }
    // Corners follow the edges and the boxes come last, because later drawing covers what lies
    // under it; the comparison therefore includes the order.
    c.push_back(edge(0, 12, 28));
    c.push_back(edge(1, 124, 28));
    c.push_back(edge(2, 132, 28));
    c.push_back(edge(3, 24, 221));
    c.push_back(edge(5, 124, 221));
    for (const SubscreenBox& b : subscreen_boxes)
        c.push_back({draw_outlined_box_at, {buffer_at, b.left, b.top, b.right, b.bottom, b.fill, b.outline}});
    return c;
}

TEST_F(Border, EdgeDrawsThePieceByTheLow16BitsOfItsNumber) {
    // The high word 5 must be ignored, so piece 3 is drawn.
    LibCall c = call(draw_edge_at, {0x50003, 40, 221, buffer_at});
    EXPECT_EQ(calls(), (std::vector<WideCall>{{draw_rle_icon_at, {buffer_at, 40, 221, image_of(3)}}}));
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{wide_log_at, wide_log_end}}).empty());
}

TEST_F(Border, SidesFollowTheSeedAndTheBackgroundFillsTheList) {
    std::set<uint32_t> pieces;
    for (uint32_t seed : {0u, 1u, 0x1234u, 0xBEEFu, 77u, 4000u}) {
        SCOPED_TRACE(seed);
        random_seed = seed;
        LibCall c = call(draw_border_at, {buffer_at});
        const std::vector<WideCall> got = calls();
        EXPECT_EQ(got, expected_border(seed));
        for (const WideCall& w : got)
            if (w.entry == draw_rle_icon_at) pieces.insert((w.args[3] - 0x250000) / 0x1000);
        uint32_t s = seed;
        // Sixteen rows with two numbers each move the seed on by 32 steps, and it has to be
        // written back in that state.
        for (int k = 0; k < 32; k++) next_random(s);
        EXPECT_EQ(random_seed, s);
        EXPECT_EQ(text_buffer, other_text_buffer);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{wide_log_at, wide_log_end},
                                        {buffer_at, buffer_at + row_bytes * 240},
                                        {random_seed.address(), random_seed.address() + 4}})
                        .empty());
        for (uint32_t y = 20; y <= 230; y++)
            for (uint32_t x = 0; x < 200; x++) {
                // The ground covers x 27 to 124 and y 28 to 221, both ends included; around it the
                // page must still be 0.
                const bool ground = y >= 28 && y <= 221 && x >= 27 && x <= 124;
                ASSERT_EQ(guest_read8(buffer_at + row_bytes * y + x), ground ? list_ground : 0u) << x << "," << y;
            }
    }
    // Every handler of both sides was reached.
    for (uint32_t p = 6; p <= 13; p++) EXPECT_TRUE(pieces.count(p)) << p;
}

TEST_F(Border, TheTablesAreReadAtRunTime) {
    // All remainders 0..7 to piece 9 on the left and 13 on the right.
    std::array<int16_t, 8> left{}, right{};
    // A table entry is the distance from the side's base to a handler, not a piece number, so the
    // tables are filled with differences of addresses.
    left.fill(int16_t(left_piece_9_at - left_edge_base));
    right.fill(int16_t(right_piece_13_at - right_edge_base));
    write_tables(left, right);
    random_seed = 0x1234;
    call(draw_border_at, {buffer_at});
    uint32_t seed = 0x1234;
    const std::vector<WideCall> got = calls();
    for (uint32_t row = 0; row < 16; row++) {
        // The two values are set from left to right, which keeps the order of the sequence: left
        // first, then right.
        const uint32_t l = next_random(seed) % 32, r = next_random(seed) % 32;
        EXPECT_EQ(got[2 * row].args[3], image_of(l < 8 ? 9 : 7)) << row;
        EXPECT_EQ(got[2 * row + 1].args[3], image_of(r < 8 ? 13 : 11)) << row;
    }
}

TEST_F(Border, TheSyntheticModuleCarriesBothTables) {
    const std::vector<uint8_t> m = discbuild_vorn_module(VornPlan{});
    struct Table {
        const char* name;
        uint32_t at, base;
        std::array<int16_t, 8> words;
    };
    for (const Table& t : {Table{"left_edge_table", left_edge_table_at, left_edge_base, vorn_default_left_edge_table()},
                           Table{"right_edge_table", right_edge_table_at, right_edge_base,
                                 vorn_default_right_edge_table()}}) {
        SCOPED_TRACE(t.name);
        const VornManifestRow* row = vorn_manifest_row(t.name);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->where, int64_t(t.at));
        EXPECT_EQ(row->width, 16u);
        for (uint32_t r = 0; r < 8; r++) {
            // The module's bytes start at vorn_module_address, so a table's place in the vector is
            // its address less that start.
            const uint32_t o = t.at - vorn_module_address + 2 * r;
            // Words are stored with the high byte first and are signed.
            EXPECT_EQ(int16_t(uint16_t(m[o] << 8 | m[o + 1])), t.words[r]) << r;
            // The offset is widened with its sign before it is added, so a negative one reaches
            // back from the base. Each target has to be a label declared for draw_border, or the
            // jump would lead to a place the native code does not know.
            EXPECT_TRUE(label_declared(draw_border_labels, t.base + uint32_t(int32_t(t.words[r])))) << r;
        }
    }
}

}  // namespace
