// Tool drawing: the picture table from an image block, the drawing window's
// edges, the flashing of dropped items, the placeholders without pictures,
// an image past the table, a picture that breaks the stack, and the
// draw/erase balance of a taken and a deleted tool over the two pages.
#include <gtest/gtest.h>

#include "tests/game/items/hero_status_support.h"
#include "tests/support/fatal_capture.h"

namespace {

using namespace hero_status;

class ToolDrawing : public HeroStatusTest {
  protected:
    void SetUp() override {
        HeroStatusTest::SetUp();
        pf_x = 200;
        pf_y = 30;
    }
};

TEST_F(ToolDrawing, TheImageTableCountsEachOffsetFromTheCode) {
    const uint32_t block = 0x0B6000;
    for (uint32_t i = 0; i < 24; i++) guest_write32(block + 12 + 4 * i, i == 3 ? 0 : 0x40 * i + 2);
    LibCall c = call(load_tool_imagery_at, {block});
    for (uint32_t i = 0; i < 24; i++) EXPECT_EQ(tool_images[i], block + 156 + (i == 3 ? 0 : 0x40 * i + 2)) << i;
    expect_kept(c);
    EXPECT_TRUE(changed_elsewhere(c).empty());
}

TEST_F(ToolDrawing, AToolIsDrawnInsideTheWindowWithItsEdgesIncluded) {
    struct Case {
        int32_t vx, vy;
        bool inside;
    };
    for (const Case& k : {Case{-8, 0, true}, Case{99, 55, true}, Case{-9, 10, false}, Case{100, 10, false},
                          Case{10, -1, false}, Case{10, 56, false}}) {
        SCOPED_TRACE(testing::Message() << k.vx << ", " << k.vy);
        empty_table();
        place(4, 5, 14, int16_t(200 + k.vx), int16_t(30 + k.vy));
        guest_write32(call_log_at, 0);
        LibCall c = call(draw_tools_at, {99872});
        EXPECT_EQ(field8(4, tool_on_screen), k.inside ? 1 : 0);
        EXPECT_EQ(int16_t(field16(4, tool_view_x)), k.vx);
        EXPECT_EQ(int16_t(field16(4, tool_view_y)), k.vy);
        std::vector<std::vector<uint32_t>> drawn;
        if (k.inside) drawn.push_back({uint32_t(4 * k.vx), uint32_t(4 * k.vy), draw_buffer + 99872, row_offsets});
        EXPECT_EQ(calls_to(picture_of(14), 4), drawn);
        expect_kept(c);
    }
}

TEST_F(ToolDrawing, DroppedItemsFlashOnOddTimersBelow32AndNothingElseFlashes) {
    struct Case {
        uint8_t kind, image;
        uint16_t timer;
        bool drawn;
    };
    const Case cases[] = {{102, 2, 31, false}, {102, 2, 30, true}, {104, 4, 1, false}, {103, 3, 33, true},
                          {111, 11, 0, true},  {112, 12, 17, false}, {106, 6, 31, true}, {107, 7, 31, true},
                          {125, 25, 15, false}, {126, 26, 14, false}, {127, 27, 16, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.kind) << " timer " << k.timer);
        empty_table();
        place(0, k.kind, k.image, 210, 40, k.timer);
        guest_write32(call_log_at, 0);
        call(draw_tools_at, {32});
        EXPECT_EQ(logged_calls().size(), k.drawn ? 1u : 0u);
        EXPECT_EQ(field8(0, tool_on_screen), 1);
    }
}

TEST_F(ToolDrawing, AnImagePastTheTableIsNotDrawnAndLoggedOnce) {
    tool_image_logged = false;
    LogCapture log;
    place(0, 5, 24, 210, 40);
    place(1, 5, 200, 211, 40);
    call(draw_tools_at, {32});
    call(draw_tools_at, {32});
    EXPECT_TRUE(logged_calls().empty());
    EXPECT_NE(log.text().find("image 24"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("image 200"), std::string::npos) << log.text();
}

TEST_F(ToolDrawing, APictureThatBreaksTheStackIsFatalNamingTheImage) {
    // MOVEA.L (A7)+,A0; ADDQ.L #4,A7; JMP (A0): returns four bytes too high.
    const uint32_t code = 0x0B2000;
    const uint16_t words[] = {0x205F, 0x588F, 0x4ED0};
    for (uint32_t i = 0; i < 3; i++) guest_write16(code + 2 * i, words[i]);
    tool_images[13] = code;
    place(0, 5, 13, 210, 40);
    const std::string message = fatal_message_of([this] { call(draw_tools_at, {32}, false); });
    EXPECT_NE(message.find("tool image 13"), std::string::npos) << message;
}

// A picture routine in 68000 code, run by the interpreter: one pixel of
// colour 9 at (x, y) of the buffer, so the argument order shows on the page.
void put_mark_routine(uint32_t at) {
    const uint16_t words[] = {0x206F, 0x000C,    // MOVEA.L 12(A7),A0   the buffer
                              0x222F, 0x0008,    // MOVE.L 8(A7),D1     y
                              0xC2FC, 0x01A0,    // MULU.W #416,D1
                              0xD1C1,            // ADDA.L D1,A0
                              0xD1EF, 0x0004,    // ADDA.L 4(A7),A0     x
                              0x10BC, 0x0009,    // MOVE.B #9,(A0)
                              0x4E75};           // RTS
    for (uint32_t i = 0; i < sizeof words / 2; i++) guest_write16(at + 2 * i, words[i]);
}

TEST_F(ToolDrawing, AnInterpretedPictureGetsItsPositionAndPageInOrder) {
    put_mark_routine(0x0B2100);
    tool_images[9] = 0x0B2100;
    place(3, 5, 9, 210, 33);   // view (10, 3): pixel (40, 12)
    LibCall c = call(draw_tools_at, {99872});
    EXPECT_EQ(guest_read8(draw_buffer + 99872 + 416 * 12 + 40), 9);
    expect_kept(c);
    tool_images[0] = 0x0B2100;
    life_hearts = 1;
    slot_damage[0] = 0;
    call(draw_life_hearts_at, {32});   // heart 0 at column 10, row 3: pixel (40, 12)
    EXPECT_EQ(guest_read8(draw_buffer + 32 + 416 * 12 + 40), 9);
}

// One frame as the playfield loop runs it on the pages: draw on the page not
// shown, flip, then erase on the page shown before the flip. Gives the
// erasures of the frame as (page, x, y).
std::vector<std::vector<uint32_t>> frame(HeroStatusTest& t, uint32_t& shown, const std::function<void()>& after_draw) {
    (void)t;
    guest_write32(call_log_at, 0);
    const uint32_t build = (1 - shown) * 99840 + 32;
    run_twice(draw_tools_at, {.args = {build}, .twice = true, .host = {}});
    after_draw();
    const uint32_t before = shown;
    shown = 1 - shown;
    run_twice(erase_tools_at, {.args = {before * 99840 + 32}, .twice = true, .host = {}});
    std::vector<std::vector<uint32_t>> erased;
    for (const LoggedCall& c : logged_calls())
        if (c.entry == erase_block_16x16_at) erased.push_back({c.args[2] - draw_buffer, c.args[0], c.args[1]});
    return erased;
}

TEST_F(ToolDrawing, ATakenToolIsErasedFromBothPagesBeforeItsRecordIsFree) {
    place(0, 102, 2, 210, 40, 80);
    uint32_t shown = 0;
    auto e1 = frame(*this, shown, [] {});
    EXPECT_TRUE(e1.empty());   // nothing was on the page erased yet
    auto e2 = frame(*this, shown, [] {});
    EXPECT_EQ(e2, (std::vector<std::vector<uint32_t>>{{99872, 10, 10}}));
    // Frame 3: drawn on page 1, then taken after the draw.
    auto e3 = frame(*this, shown, [] {
        guest_write8(tool_record(0) + tool_kind, tool_free);
        guest_write8(tool_record(0) + tool_erase_left, 1);
    });
    EXPECT_EQ(e3, (std::vector<std::vector<uint32_t>>{{32, 10, 10}}));
    EXPECT_EQ(field8(0, tool_erase_left), 2);
    auto e4 = frame(*this, shown, [] {});
    EXPECT_EQ(e4, (std::vector<std::vector<uint32_t>>{{99872, 10, 10}}));
    EXPECT_EQ(field8(0, tool_erase_left), 0);
    EXPECT_EQ(field8(0, tool_on_screen), 0);
    auto e5 = frame(*this, shown, [] {});
    EXPECT_TRUE(e5.empty());
    EXPECT_TRUE(calls_to(picture_of(2), 4).empty());
}

TEST_F(ToolDrawing, AToolDeletedWhileShownNeedsOnlyTheErasureOfItsFrame) {
    place(0, 102, 2, 210, 40, 80);
    uint32_t shown = 0;
    frame(*this, shown, [] {});
    frame(*this, shown, [] {});
    // Deleted before the draw of the next frame (as update_tools does).
    run_twice(delete_tool_at, {.args = {0}, .twice = true, .host = {}});
    EXPECT_EQ(field8(0, tool_erase_left), 2);
    auto e = frame(*this, shown, [] {});
    EXPECT_TRUE(calls_to(picture_of(2), 4).empty());
    EXPECT_EQ(e, (std::vector<std::vector<uint32_t>>{{32, 10, 10}}));
    EXPECT_EQ(field8(0, tool_erase_left), 0);
    EXPECT_EQ(field8(0, tool_on_screen), 0);
    EXPECT_TRUE(frame(*this, shown, [] {}).empty());
}

}  // namespace
