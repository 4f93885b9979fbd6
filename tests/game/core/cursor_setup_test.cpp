// The cursor set-up: the calls in their order with their arguments, the
// cursor and pointer the driver holds afterwards, and the counts.
#include <gtest/gtest.h>

#include "game/core/cursor_setup.h"
#include "tests/game/core_support.h"

namespace {

// Runs the cursor set-up twice over, once against recording doubles and once against the real
// bindings. The first test checks what is asked of each binding and what each step costs; the
// second checks what the driver state holds once the requests have been carried out. The fixture
// opens a video path for both, which the first test replaces with a marker value.
class CursorSetup : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        open_video_path();
    }
};

TEST_F(CursorSetup, TheCallsInTheirOrder) {
    // An arbitrary path number: finding it as the first argument of each call shows that the
    // set-up passes the global on.
    video_path = 0x0000ABCDu;
    const uint32_t bindings[] = {gc_pattern_at, gc_color_at, gc_flash_at, gc_position_at,
                                 gc_origin_at,  gc_hide_at,  pt_setstat_4_at, pt_set_position_at};
    install_doubles({{gc_pattern_at, recording_double}, {gc_color_at, recording_double},
                     {gc_flash_at, recording_double}, {gc_position_at, recording_double},
                     {gc_origin_at, recording_double}, {gc_hide_at, recording_double},
                     {pt_setstat_4_at, recording_double}, {pt_set_position_at, recording_double}});
    write32(call_log_at, 0);
    LibCall c = call(initialize_cursor_at, {});
    std::vector<LoggedCall> calls = logged_calls();
    ASSERT_EQ(calls.size(), 8u);
    const uint32_t p = 0xABCD, pattern = uint32_t(cursor_pattern.address());
    // One list per call, in the order of bindings. The pattern call carries the 16 x 16 size and
    // the address of the shape, not the shape itself.
    const std::vector<uint32_t> args[] = {{p, 0, 0, 16, 16, 0, pattern}, {p, 0x80008080u}, {p, 0, 0}, {p, 0, 0},
                                          {p, 16},                        {p},             {p, 0, 0}, {p, 0, 0}};
    // The counts of each step, its call included, and 2 for the return.
    const int64_t step_counts[] = {12, 4, 6, 6, 5, 3, 6, 6};
    uint32_t clock = uint32_t(c.before.instruction_count);
    for (size_t i = 0; i < 8; i++) {
        EXPECT_EQ(calls[i].entry, bindings[i]) << i;
        // The listed arguments are compared and no others, so the length of a list sets how far
        // the check goes.
        for (size_t k = 0; k < args[i].size(); k++) EXPECT_EQ(calls[i].args[k], args[i][k]) << i << " arg " << k;
        EXPECT_EQ(int64_t(calls[i].clock - clock), step_counts[i]) << "step " << i + 1;
        clock = calls[i].clock;
    }
    EXPECT_EQ(int64_t(uint32_t(c.before.instruction_count + c.counts) - clock), 2);
    EXPECT_EQ(c.counts, 50);
    // The low half is 8, the number of the last of the eight calls: the set-up returns without
    // loading D0 again.
    EXPECT_EQ(D0, 0x5A5A0008u) << "D0 as the last binding left it";
    expect_kept(c);
    EXPECT_TRUE(changed_outside_data(c).empty());
}

TEST_F(CursorSetup, TheDriverHoldsAHiddenCursorOfThePatternAndThePointerAtTheOrigin) {
    // The cursor starts shown and the pointer away from the origin, so that the zeros expected
    // below must come from the set-up.
    graphics_cursor.shown = 1;
    pointer_position = PointerPosition{100, 50};
    LibCall c = call(initialize_cursor_at, {});
    EXPECT_EQ(graphics_cursor.shown, 0);
    EXPECT_EQ(graphics_cursor.width, 16);
    EXPECT_EQ(graphics_cursor.lines, 16);
    EXPECT_EQ(graphics_cursor.hotspot_x, 0);
    EXPECT_EQ(graphics_cursor.hotspot_y, 0);
    EXPECT_EQ(graphics_cursor.x, 0);
    EXPECT_EQ(graphics_cursor.y, 0);
    EXPECT_EQ(graphics_cursor.origin_x, 0);
    // The origin call has the single argument 16 after the path, which the driver holds as x 0 and
    // y 16.
    EXPECT_EQ(graphics_cursor.origin_y, 16);
    EXPECT_EQ(graphics_cursor.colour, 0x80008080u);
    for (uint32_t i = 0; i < 16; i++) EXPECT_EQ(graphics_cursor.pattern[i], uint16_t(cursor_pattern[i])) << i;
    EXPECT_EQ(pointer_position.x, 0);
    EXPECT_EQ(pointer_position.y, 0);
    expect_kept(c);
    // The shape was copied: changing the module data afterwards changes nothing.
    uint16_t first = graphics_cursor.pattern[0];
    // The complement differs from the old word in every bit, so a driver that kept a reference to
    // the module data would fail the next check.
    cursor_pattern[0] = uint16_t(~first);
    EXPECT_EQ(graphics_cursor.pattern[0], first);
}

}  // namespace
