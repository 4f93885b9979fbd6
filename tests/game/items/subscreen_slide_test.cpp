// The subscreen's slide: plane A's line table at every field of both slides
// against the test's own model, the hidden page written and chained, page_A
// back where it was, the attenuation sequence with and without help mode,
// and the subscreen buffer cleared after the slide out.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/items/subscreen_slide.h"
#include "tests/game/items/items_support.h"

namespace {

constexpr uint32_t subscreen_at = 0x300000;
constexpr uint32_t under_at = 0x1340000;   // above 16 MiB's 24-bit mask: taken as 0x340000
constexpr uint32_t table_at = 0x2C0000;
constexpr uint32_t lct0 = 0x2B0000, lct1 = 0x2B8000, head = 0x2A0000, path = 7;

// Checksum of the 240 line instructions, written into the log record of the
// dc_write_lct call as its eighth word.
uint32_t table_sum() {
    uint32_t s = 0;
    for (uint32_t i = 0; i < slide_lines; i++) s = s * 31 + guest_read32(table_at + 4 * i);
    return s;
}
uint32_t write_lct_double(uint32_t entry) {
    wide_log(entry);
    const uint32_t n = guest_read32(wide_log_at);
    guest_write32(wide_log_at + 4 + (n - 1) * wide_log_record + 4 * 8, table_sum());
    return pop32();
}

// The model's table for height s: lines 0..s-1 from the subscreen's last s
// lines, the rest from under's same lines.
uint32_t model_sum(uint32_t s) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < slide_lines; i++) {
        const uint32_t address = i < s ? subscreen_at + 416 * (240 - s + i) : under_at + 416 * i;
        sum = sum * 31 + ((address & 0xFFFFFF) | 0x40000000);
    }
    return sum;
}

class Slide : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        install_doubles({{attenuation_at, logging_double},
                         {dc_write_lct_at, write_lct_double},
                         {dc_llnk_at, logging_double},
                         {wait_for_line_event_at, logging_double}});
        guest_write32(wide_log_at, 0);
        plane_A_line_table = table_at;
        lct_A0 = lct0;
        lct_A1 = lct1;
        lct_A_head = head;
        video_path = path;
        for (uint32_t i = 0; i < 416 * 240; i += 97) guest_write8(subscreen_at + i, uint8_t(i | 1));
    }
    // The fields of a slide over the heights given, from page_A = page.
    static std::vector<WideCall> model(std::vector<uint32_t> heights, uint32_t page, bool help) {
        std::vector<WideCall> c;
        for (uint32_t s : heights) {
            if (!help) c.push_back({attenuation_at, {s / 2, 0, 0, 0, 0, 0, 0, 0}});
            const uint32_t target = page == 1 ? lct0 : lct1;
            c.push_back({dc_write_lct_at, {path, target, 0, 0, 240, 1, table_at, model_sum(s)}});
            c.push_back({dc_llnk_at, {path, head, 2, target, 0, 0, 0, 0}});
            c.push_back({wait_for_line_event_at, {0, 0, 0, 0, 0, 0, 0, 0}});
            page = 1 - page;
        }
        return c;
    }
    // The logged calls with only the arguments each callee takes.
    static std::vector<WideCall> calls() {
        std::vector<WideCall> c = wide_calls(8);
        guest_write32(wide_log_at, 0);
        for (WideCall& w : c) {
            const size_t n = w.entry == attenuation_at ? 1 : w.entry == dc_llnk_at ? 5 : w.entry == dc_write_lct_at ? 8 : 0;
            w.args.resize(n);
            w.args.resize(8, 0);
        }
        return c;
    }
};

TEST_F(Slide, InShowsTheSubscreenFromTheTopEightLinesAField) {
    for (bool help : {false, true}) {
        for (uint32_t page : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(help) + " page " + std::to_string(page));
            help_mode = help ? 1 : 0;
            page_A = page;
            LibCall c = call(scroll_on_subscreen_at, {subscreen_at, under_at});
            std::vector<uint32_t> heights;
            for (uint32_t s = 0; s < 240; s += 8) heights.push_back(s);
            std::vector<WideCall> want = model(heights, page, help);
            if (!help) want.push_back({attenuation_at, {127, 0, 0, 0, 0, 0, 0, 0}});
            EXPECT_EQ(calls(), want);
            EXPECT_EQ(page_A, page);
            expect_kept(c);
            EXPECT_TRUE(changed_outside(c, {{wide_log_at, wide_log_end}, {table_at, table_at + 960}}).empty());
        }
    }
}

TEST_F(Slide, OutUncoversThePictureAndClearsTheSubscreen) {
    for (bool help : {false, true}) {
        SCOPED_TRACE(help);
        help_mode = help ? 1 : 0;
        page_A = 1;
        for (uint32_t i = 0; i < 416 * 240; i += 97) guest_write8(subscreen_at + i, uint8_t(i | 1));
        LibCall c = call(scroll_off_subscreen_at, {subscreen_at, under_at});
        std::vector<uint32_t> heights;
        for (uint32_t s = 240; s > 0; s -= 8) heights.push_back(s);
        std::vector<WideCall> want = model(heights, 1, help);
        want.push_back({attenuation_at, {0, 0, 0, 0, 0, 0, 0, 0}});
        EXPECT_EQ(calls(), want);
        EXPECT_EQ(page_A, 1u);
        expect_kept(c);
        for (uint32_t i = 0; i < 416 * 240; i++) ASSERT_EQ(guest_read8(subscreen_at + i), 0u) << i;
        EXPECT_TRUE(changed_outside(c, {{wide_log_at, wide_log_end},
                                        {table_at, table_at + 960},
                                        {subscreen_at, subscreen_at + 416 * 240}})
                        .empty());
    }
}

}  // namespace
