// Line drawing: the listed pixel sets, a reference drawer written here from
// the stepping rule for many more lines, the instruction counts of every
// case, and both runs (no yields, a yield at every back-edge) alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "game/core/line_drawing.h"
#include "tests/game/lib_support.h"

namespace {

constexpr uint32_t buffer = 0x300000;

using Points = std::vector<std::pair<int, int>>;

// The stepping rule: major length + 1 pixels; after each, one step along the
// major axis, 64 into the accumulator, and a minor step (less the threshold)
// when it reaches (major × 64) / minor.
struct Reference {
    Points points;
    int64_t minor_steps = 0;
};
Reference reference_line(int x0, int y0, int x1, int y1) {
    Reference r;
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    int sx = x1 > x0 ? 1 : -1, sy = y1 > y0 ? 1 : -1;
    if (dx == 0 || dy == 0) {
        int n = dx > dy ? dx : dy;
        for (int i = 0; i <= n; i++) r.points.push_back({x0 + (dx ? sx * i : 0), y0 + (dy ? sy * i : 0)});
        return r;
    }
    bool x_major = dx >= dy;
    int major = x_major ? dx : dy, minor = x_major ? dy : dx;
    int threshold = (major * 64) / minor, acc = 0, x = x0, y = y0;
    for (int i = 0; i <= major; i++) {
        r.points.push_back({x, y});
        if (x_major) x += sx;
        else y += sy;
        acc += 64;
        if (acc >= threshold) {
            acc -= threshold;
            r.minor_steps++;
            if (x_major) y += sy;
            else x += sx;
        }
    }
    return r;
}

int64_t line_counts(int x0, int y0, int x1, int y1, int64_t minor_steps) {
    int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    if (dx == 0 && dy == 0) return 13 + 2 + 1 + 2;
    if (dx == 0) return 13 + 2 + 2 + 3 * (dy + 1) + 2;
    if (dy == 0) return 13 + 2 + 3 + (x0 < x1 ? 2 : 3) * (dx + 1) + 2;
    int major = dx >= dy ? dx : dy;
    return 13 + 2 + (y0 > y1 ? 6 : 5) + 2 + (x0 < x1 ? 4 : 5) + 7 + 6 * (major + 1) + 2 * minor_steps + 2;
}

uint8_t pattern(uint32_t address) { return uint8_t(address * 5u + 0x11u); }

class LineDrawing : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        text_buffer = buffer;
    }

    // Draws the line and requires exactly `points` in colour, nothing else
    // changed, the counts and the kept registers.
    void expect_line(int x0, int y0, int x1, int y1, const Points& points, int64_t counts) {
        SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ")-(" << x1 << "," << y1 << ")");
        for (uint32_t a = buffer - 1024; a < buffer + 416 * 240 + 1024; a++) guest_write8(a, pattern(a));
        LibCall c = call(draw_line_at, {uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1), 0xABCDEF5Au});
        std::vector<std::pair<uint32_t, uint32_t>> written;
        for (auto [x, y] : points) {
            uint32_t at = buffer + uint32_t(y) * 416 + uint32_t(x);
            EXPECT_EQ(guest_read8(at), 0x5A) << x << "," << y;
            written.push_back({at, at + 1});
        }
        EXPECT_TRUE(changed_outside(c, written).empty());
        EXPECT_EQ(c.counts, counts);
        EXPECT_EQ(c.yields, int64_t(points.size()) - 1);
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        for (int r = 0; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
        EXPECT_EQ(A7, c.caller_sp);
    }
};

TEST_F(LineDrawing, ListedLines) {
    struct Case {
        int x0, y0, x1, y1;
        Points points;
        int64_t minor_steps;
    };
    Points long_flat;
    for (int x = 0; x < 100; x++) long_flat.push_back({x, 0});
    long_flat.push_back({100, 1});
    Points near_diagonal;
    for (int i = 0; i <= 66; i++) near_diagonal.push_back({i, i});
    const Case cases[] = {
        {5, 7, 5, 7, {{5, 7}}, 0},
        {0, 0, 10, 3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}, {10, 3}}, 3},
        {10, 3, 0, 0, {{10, 3}, {9, 3}, {8, 3}, {7, 3}, {6, 2}, {5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 1}, {0, 0}}, 3},
        {0, 0, 3, 10, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}, {1, 5}, {1, 6}, {2, 7}, {2, 8}, {2, 9}, {3, 10}}, 3},
        // The minor step after the last pixel is taken (and paid for) too.
        {0, 0, 5, 5, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, 6},
        {0, 0, 100, 1, long_flat, 1},
        {0, 0, 66, 65, near_diagonal, 67},
        {3, 9, 3, 2, {{3, 9}, {3, 8}, {3, 7}, {3, 6}, {3, 5}, {3, 4}, {3, 3}, {3, 2}}, 0},
        {3, 2, 3, 5, {{3, 2}, {3, 3}, {3, 4}, {3, 5}}, 0},
        {7, 4, 10, 4, {{7, 4}, {8, 4}, {9, 4}, {10, 4}}, 0},
        {10, 4, 7, 4, {{10, 4}, {9, 4}, {8, 4}, {7, 4}}, 0},
        {415, 239, 0, 239, {}, 0},
    };
    for (const Case& k : cases) {
        Points points = k.points;
        if (points.empty())
            for (int x = 415; x >= 0; x--) points.push_back({x, 239});
        expect_line(k.x0, k.y0, k.x1, k.y1, points, line_counts(k.x0, k.y0, k.x1, k.y1, k.minor_steps));
    }
}

// Lines in every direction and slope across the buffer.
TEST_F(LineDrawing, LinesMatchTheReferenceDrawer) {
    uint32_t state = 12345;
    auto next = [&](int bound) {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % uint32_t(bound));
    };
    for (int i = 0; i < 40; i++) {
        int x0 = next(416), y0 = next(240), x1 = next(416), y1 = next(240);
        if (i % 5 == 0) y1 = std::min(239, y0 + next(3));
        if (i % 7 == 0) x1 = std::min(415, x0 + next(3));
        Reference r = reference_line(x0, y0, x1, y1);
        // The minor axis may take one step more than its length: keep such a
        // line inside the buffer.
        bool inside = true;
        for (auto [x, y] : r.points) inside = inside && x >= 0 && x < 416 && y >= 0 && y < 240;
        if (!inside) continue;
        expect_line(x0, y0, x1, y1, r.points, line_counts(x0, y0, x1, y1, r.minor_steps));
    }
}

// y0 is multiplied as its low word, unsigned; x0 is added as a long.
TEST_F(LineDrawing, StartAddressTakesTheLowWordOfY) {
    for (uint32_t a = buffer - 16; a < buffer + 3 * 416; a++) guest_write8(a, 0);
    LibCall c = call(draw_line_at, {uint32_t(-2), 0x10002, uint32_t(-2), 0x10002, 9});
    EXPECT_EQ(guest_read8(buffer + 2 * 416 - 2), 9);
    EXPECT_TRUE(changed_outside(c, {{buffer + 2 * 416 - 2, buffer + 2 * 416 - 1}}).empty());
}

}  // namespace
