// Colour cycling: the step routines of the background and the sprite ranges
// against the worked example, the disabled ranges and a model of the rule,
// and the builders of both tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/playfield/colour_cycling.h"
#include "tests/game/core_support.h"

namespace {

// One of the two tables with its range tables.
struct CycleTable {
    const char* name;
    uint32_t entry;
    // Number of ranges in the range tables and number of longs in the colour table; loops and the
    // bounds of the allowed changes are built from these two.
    uint32_t ranges, entries;
    // Each function gives the guest address of one table and is called at the moment of use. The
    // colours are longs, the other four are parallel arrays of 16-bit words indexed by range.
    uint32_t (*colours)(), (*first)(), (*period)(), (*countdown)(), (*count)();
};
const CycleTable background = {"background", cycle_bg_colors_at, 6, 16,
                               [] { return uint32_t(bg_cycle_colors.address()); },
                               [] { return uint32_t(bg_cycle_first.address()); },
                               [] { return uint32_t(bg_cycle_period.address()); },
                               [] { return uint32_t(bg_cycle_countdown.address()); },
                               [] { return uint32_t(bg_cycle_count.address()); }};
// With 32 entries from register 48 on, the register number that fill gives wraps: entry 15 has
// register 63 and entry 16 has register 0.
const CycleTable sprites = {"sprites", cycle_sprite_colors_at, 4, 32,
                            [] { return uint32_t(sprite_cycle_colors.address()); },
                            [] { return uint32_t(sprite_cycle_first.address()); },
                            [] { return uint32_t(sprite_cycle_period.address()); },
                            [] { return uint32_t(sprite_cycle_countdown.address()); },
                            [] { return uint32_t(sprite_cycle_count.address()); }};

// first counts entries from 1, so 0 can mean a disabled range. The range {3, 4, 2, 1} covers
// entries 3 to 6, which are indexes 2 to 5 here.
struct Range {
    uint16_t first, count, period, countdown;
};

// The rule as specified, on host copies.
void model_step(std::vector<uint32_t>& colours, std::vector<Range>& ranges) {
    // Ranges are taken in table order and in place, so where two overlap the later one moves
    // colours the earlier one has just placed. A range that can step must end inside the table,
    // since the indexes below are not checked.
    for (Range& r : ranges) {
        // This comes before the countdown is touched, so a disabled range keeps its countdown. The
        // signed reading makes a count such as 0x8003 negative and so disabled.
        if (int16_t(r.count) < 2 || r.period == 0 || r.first == 0) continue;
        // Decrementing before the test means 1 steps on this call, while 0 wraps to 0xFFFF and
        // does not step.
        r.countdown = uint16_t(r.countdown - 1);
        if (r.countdown != 0) continue;
        r.countdown = r.period;
        uint32_t e = uint16_t(r.first - 1), n = uint32_t(int16_t(r.count));
        // The last colour is kept aside because the loop overwrites its entry first.
        uint32_t last = colours[e + n - 1] & 0xFFFFFF;
        // Going from the top down, each entry reads its lower neighbour before that one is
        // overwritten. With first 3 and count 4, index 5 takes 4, 4 takes 3, 3 takes 2, and then
        // index 2 takes the saved colour of 5.
        for (uint32_t k = n - 1; k >= 1; k--)
            colours[e + k] = (colours[e + k] & 0xFF000000u) | (colours[e + k - 1] & 0xFFFFFF);
        colours[e] = (colours[e] & 0xFF000000u) | last;
    }
}

class ColourCycling : public CoreTest {
  protected:
    // Distinct colours under the table's own register bytes.
    static std::vector<uint32_t> fill(const CycleTable& t) {
        std::vector<uint32_t> colours;
        // The top byte is 0x80 plus a register number, from 0xB0 for entry 0. The low 24 bits
        // differ in every entry, so a colour moved to the wrong place shows up in a comparison.
        for (uint32_t i = 0; i < t.entries; i++)
            colours.push_back((0x80u + ((48 + i) & 63)) << 24 | (((0x10101u * (i + 1)) ^ 0xA05Au) & 0xFFFFFF));
        put_colours(t, colours);
        return colours;
    }
    static void put_colours(const CycleTable& t, const std::vector<uint32_t>& colours) {
        for (size_t i = 0; i < colours.size(); i++) write32(t.colours() + 4 * uint32_t(i), colours[i]);
    }
    static std::vector<uint32_t> colours_of(const CycleTable& t) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < t.entries; i++) out.push_back(read32(t.colours() + 4 * i));
        return out;
    }
    static void put_ranges(const CycleTable& t, const std::vector<Range>& ranges) {
        for (uint32_t r = 0; r < t.ranges; r++) {
            // Ranges not listed are written as zeros, which disables them and clears what an
            // earlier case in the same test left there.
            Range v = r < ranges.size() ? ranges[r] : Range{0, 0, 0, 0};
            write16(t.first() + 2 * r, v.first);
            write16(t.count() + 2 * r, v.count);
            write16(t.period() + 2 * r, v.period);
            write16(t.countdown() + 2 * r, v.countdown);
        }
    }
    static std::vector<uint16_t> countdowns(const CycleTable& t) {
        std::vector<uint16_t> out;
        for (uint32_t r = 0; r < t.ranges; r++) out.push_back(read16(t.countdown() + 2 * r));
        return out;
    }
    // One step: every register but D0 and D1 kept; only the colours and the
    // countdowns may change.
    void step(const CycleTable& t) {
        LibCall c = call(t.entry, {});
        expect_kept(c);
        // A0 and A1 are compared here by name, in addition to what expect_kept looks at.
        EXPECT_EQ(A0, c.before.a[0]);
        EXPECT_EQ(A1, c.before.a[1]);
        // The end addresses are exclusive. The first, count and period tables are not listed, so a
        // step that wrote to them would fail here.
        EXPECT_TRUE(changed_outside(c, {{t.colours(), t.colours() + 4 * t.entries},
                                        {t.countdown(), t.countdown() + 2 * t.ranges}})
                        .empty());
    }
};

// Keeps the register byte of entry and takes only the low 24 bits of colour, which is how a colour
// moves between entries.
uint32_t with_colour(uint32_t entry, uint32_t colour) { return (entry & 0xFF000000u) | (colour & 0xFFFFFF); }

TEST_F(ColourCycling, TheWorkedExampleStepsAtOnceThenEverySecondCall) {
    for (const CycleTable* t : {&background, &sprites}) {
        SCOPED_TRACE(t->name);
        std::vector<uint32_t> c = fill(*t);
        // First 3, count 4, period 2, countdown 1: the countdown goes 1 to 0 and reloads to 2,
        // then 2 to 1, then 1 to 0 again, so calls one and three step.
        put_ranges(*t, {{3, 4, 2, 1}});
        step(*t);
        std::vector<uint32_t> e = c;
        e[2] = with_colour(c[2], c[5]);
        e[3] = with_colour(c[3], c[2]);
        e[4] = with_colour(c[4], c[3]);
        e[5] = with_colour(c[5], c[4]);
        EXPECT_EQ(colours_of(*t), e);
        EXPECT_EQ(countdowns(*t)[0], 2);
        step(*t);
        EXPECT_EQ(colours_of(*t), e) << "the second call only counts down";
        EXPECT_EQ(countdowns(*t)[0], 1);
        step(*t);
        // After two rotations each colour sits two places on, wrapping within the four. The
        // expectation is built from the untouched copy c, so no line depends on an entry already
        // changed.
        e[2] = with_colour(c[2], c[4]);
        e[3] = with_colour(c[3], c[5]);
        e[4] = with_colour(c[4], c[2]);
        e[5] = with_colour(c[5], c[3]);
        EXPECT_EQ(colours_of(*t), e);
        EXPECT_EQ(countdowns(*t)[0], 2);
    }
}

TEST_F(ColourCycling, TwoEntriesSwapAndRangesThatCannotStepChangeNothing) {
    struct Case {
        Range range;
        bool swaps;
        uint16_t countdown_after;
        const char* what;
    };
    // First 5 is index 4. A countdown still at 1 in the cases that cannot step shows the range was
    // passed over before counting, since a counted one would read 0 or its reloaded period.
    const Case cases[] = {
        {{5, 2, 1, 1}, true, 1, "count 2 swaps at each step"},
        {{5, 1, 1, 1}, false, 1, "count 1: countdown untouched"},
        {{5, 0, 1, 1}, false, 1, "count 0"},
        {{5, 0x8003, 1, 1}, false, 1, "a count of 32,768 or more reads as negative"},
        {{5, 3, 0, 1}, false, 1, "period 0 disables the range"},
        {{0, 3, 1, 1}, false, 1, "first 0 disables the range"},
        {{5, 3, 4, 0}, false, 0xFFFF, "a countdown at 0 wraps and waits 65,536 calls"},
        {{5, 3, 4, 3}, false, 2, "counting down"},
    };
    for (const CycleTable* t : {&background, &sprites}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(t->name) + ": " + k.what);
            std::vector<uint32_t> c = fill(*t);
            put_ranges(*t, {k.range});
            step(*t);
            std::vector<uint32_t> e = c;
            if (k.swaps) {
                e[4] = with_colour(c[4], c[5]);
                e[5] = with_colour(c[5], c[4]);
            }
            EXPECT_EQ(colours_of(*t), e);
            EXPECT_EQ(countdowns(*t)[0], k.countdown_after);
        }
    }
}

// Several ranges, some overlapping and with different periods, over many
// calls: the tables follow the rule in range order and the register bytes of
// every entry stay where they were.
TEST_F(ColourCycling, OverlappingRangesFollowTheRuleInRangeOrderAndKeepTheRegisterBytes) {
    struct Setting {
        const CycleTable* table;
        std::vector<Range> ranges;
    };
    // Each setting fills all the ranges of its table, 6 and 4, because countdowns returns one
    // value per range and the vectors are compared whole. On the third call all four sprite ranges
    // step, so their order matters there.
    const Setting settings[] = {
        {&background, {{1, 4, 1, 1}, {3, 5, 3, 2}, {9, 8, 2, 2}, {16, 1, 1, 1}, {12, 5, 5, 5}, {2, 3, 0, 1}}},
        {&sprites, {{1, 16, 1, 1}, {17, 16, 2, 1}, {10, 12, 3, 3}, {31, 2, 1, 1}}},
    };
    for (const Setting& s : settings) {
        SCOPED_TRACE(s.table->name);
        std::vector<uint32_t> model = fill(*s.table);
        std::vector<uint32_t> registers;
        for (uint32_t v : model) registers.push_back(v >> 24);
        std::vector<Range> ranges = s.ranges;
        put_ranges(*s.table, ranges);
        // Seven calls are enough for the slowest range, period and countdown 5, to step once. The
        // model carries its state from call to call, so the first mismatch ends the test.
        for (int n = 0; n < 7; n++) {
            step(*s.table);
            model_step(model, ranges);
            ASSERT_EQ(colours_of(*s.table), model) << "call " << n;
            std::vector<uint16_t> expected_countdowns;
            for (const Range& r : ranges) expected_countdowns.push_back(r.countdown);
            ASSERT_EQ(countdowns(*s.table), expected_countdowns) << "call " << n;
        }
        // Compared with the bytes noted before the first call, independently of the model.
        std::vector<uint32_t> after = colours_of(*s.table);
        for (size_t i = 0; i < after.size(); i++) EXPECT_EQ(after[i] >> 24, registers[i]) << i;
    }
}

TEST_F(ColourCycling, TheBackgroundTableTakesPaletteColours112To127AsLoadsOfRegisters48To63) {
    // 128 colours of three bytes each. Colour 112 starts at byte 3 * 112 = 336, and its three
    // bytes are then given fixed values for the literal check.
    for (uint32_t i = 0; i < 384; i++) write8(uint32_t(palette_buffer.address()) + i, uint8_t(i * 7 + 3));
    write8(uint32_t(palette_buffer.address()) + 336, 0x10);
    write8(uint32_t(palette_buffer.address()) + 337, 0x20);
    write8(uint32_t(palette_buffer.address()) + 338, 0x30);
    const uint32_t colours = uint32_t(bg_cycle_colors.address());
    LibCall c = call(read_bg_cycle_colors_at, {});
    // Register 48 gives 0x80 + 48 = 0xB0, followed by the three colour bytes. Comparing bytes pins
    // down their order in memory without going through read32.
    EXPECT_EQ(get(colours, 4), std::string("\xB0\x10\x20\x30", 4));
    for (uint32_t i = 0; i < 16; i++) {
        uint32_t at = uint32_t(palette_buffer.address()) + 3 * (112 + i);
        uint32_t e = (0xB0u + i) << 24 | uint32_t(read8(at)) << 16 | uint32_t(read8(at + 1)) << 8 | read8(at + 2);
        EXPECT_EQ(read32(colours + 4 * i), e) << i;
    }
    EXPECT_EQ(read8(colours + 60), 0xBF);
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{colours, colours + 64}}).empty());
}

TEST_F(ColourCycling, TheSpriteTableCopiesFctAEntries110To141FromThePaletteBlock) {
    const uint32_t block = 0x310000;
    palette_block = block;
    // 130 longs reach just far enough: the last one copied is at index 98 + 31 = 129.
    for (uint32_t k = 0; k < 130; k++) write32(block + 4 * k, (0x80u + (k & 63)) << 24 | (k * 0x030507u));
    const uint32_t colours = uint32_t(sprite_cycle_colors.address());
    LibCall c = call(read_sprite_cycle_colors2_at, {});
    for (uint32_t i = 0; i < 32; i++) EXPECT_EQ(read32(colours + 4 * i), read32(block + 392 + 4 * i)) << i;
    // Ties the offset 392 to the entry number: the block begins at entry 12, so entry 110 is long
    // 98, at byte 4 * 98 = 392.
    EXPECT_EQ(read32(colours), read32(block + 4 * (110 - 12)));
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{colours, colours + 128}}).empty());
}

}  // namespace
