// Outlined boxes and signs, the door test and the lantern: the box's frame
// and fill pixel by pixel (with the real line drawing), low boxes without
// fill, the got sign's geometry, the flag sequence of a sign from pending to
// taken out, the locked door's wait, and the lantern's course and relighting.
#include <gtest/gtest.h>

#include "tests/game/items/hero_status_support.h"

namespace {

using namespace hero_status;

// The pixel tests draw at this address instead of on a game page; a row is 416 bytes, one byte per
// pixel.
constexpr uint32_t box_buffer = 0x300000;

// The fixture replaces text measuring, text drawing, the button wait, the key test and set_icf
// with doubles, but leaves the box and line drawing real, so boxes can be checked in memory. Tests
// that care about the arguments of a box install a recording double over it themselves.
class Signs : public HeroStatusTest {
  protected:
    void SetUp() override {
        HeroStatusTest::SetUp();
        std::vector<TestDouble> d = {{font_string_width_at, width_double},
                                     {font_draw_at, recording_double},
                                     {wait_for_button_press_music_at, press_double},
                                     {check_for_key_at, answer_double},
                                     {set_icf_at, recording_double}};
        install_doubles(d);
        // A recognisable value that is not the box's page: drawing a box has to give it back,
        // which the first test checks.
        text_buffer = 0x0BEEF0;
    }
    // The button wait: pointer_buttons as a press leaves it.
    static uint32_t press_double(uint32_t entry) {
        log_call(entry);
        // The press is left standing on purpose, so that a routine that fails to clear it after
        // its wait is found out by the checks for 0.
        pointer_buttons = 1;
        return pop32();
    }
    static uint8_t pixel(uint32_t buffer, int x, int y) { return guest_read8(buffer + 416 * uint32_t(y) + uint32_t(x)); }
    // The box as it must look: frame of two pixels, the rest fill; 0xEE outside.
    static void expect_box(uint32_t buffer, int l, int t, int r, int b, uint8_t fill, uint8_t outline) {
        for (int y = t - 1; y <= b + 1; y++)
            for (int x = l - 1; x <= r + 1; x++) {
                uint8_t want = 0xEE;
                if (x >= l && x <= r && y >= t && y <= b) {
                    const bool frame = x <= l + 1 || x >= r - 1 || y <= t + 1 || y >= b - 1;
                    want = frame ? outline : fill;
                }
                ASSERT_EQ(pixel(buffer, x, y), want) << x << ", " << y;
            }
    }
    static void paint(uint32_t buffer, int l, int t, int r, int b) {
        for (int y = t - 1; y <= b + 1; y++)
            for (int x = l - 1; x <= r + 1; x++) guest_write8(buffer + 416 * uint32_t(y) + uint32_t(x), 0xEE);
    }
};

TEST_F(Signs, ABoxHasATwoPixelFrameAroundItsFillAndGivesTextBufferBack) {
    struct Case {
        int l, t, r, b;
    };
    for (const Case& k : {Case{10, 20, 40, 35}, Case{5, 5, 12, 8}, Case{5, 5, 12, 7}, Case{30, 40, 31, 41}}) {
        SCOPED_TRACE(testing::Message() << k.l << "," << k.t << " - " << k.r << "," << k.b);
        paint(box_buffer, k.l, k.t, k.r, k.b);
        LibCall c = call(draw_outlined_box_at, {box_buffer, uint32_t(k.l), uint32_t(k.t), uint32_t(k.r), uint32_t(k.b), 1, 3});
        expect_box(box_buffer, k.l, k.t, k.r, k.b, 1, 3);
        EXPECT_EQ(text_buffer, 0x0BEEF0u);
        expect_kept(c);
    }
}

TEST_F(Signs, ABoxOfHeightThreeOrLessGetsNoFillLines) {
    // Height 3 with a distinct outline: the rings cover every line; the inner
    // ring's lines fall at top+1 and bottom-1, so no pixel keeps 0xEE.
    paint(box_buffer, 10, 10, 30, 13);
    // Lines are recorded here instead of drawn, since the pixels cannot show whether a fill line
    // was drawn and then covered by the frame.
    std::vector<TestDouble> d = {{draw_line_at, recording_double}};
    install_doubles(d);
    call(draw_outlined_box_at, {box_buffer, 10, 10, 30, 13, 1, 3});
    size_t fills = 0;
    // The fifth argument of a line is its colour: 1 is the fill and 3 the outline, so the two
    // kinds can be told apart.
    for (const LoggedCall& c : logged_calls()) fills += c.args[4] == 1;
    EXPECT_EQ(fills, 0u);
    // Two rings of four lines each.
    EXPECT_EQ(logged_calls().size(), 8u);
    guest_write32(call_log_at, 0);
    call(draw_outlined_box_at, {box_buffer, 10, 10, 30, 14, 1, 3});
    fills = 0;
    for (const LoggedCall& c : logged_calls()) fills += c.args[4] == 1;
    EXPECT_EQ(fills, 1u);
}

TEST_F(Signs, AClearedBoxIsZeroThroughout) {
    paint(box_buffer, 128, 100, 256, 138);
    // Fill and outline both 0 is how a sign is taken out again, so the frame has to vanish
    // together with the inside.
    call(draw_outlined_box_at, {box_buffer, 128, 100, 256, 138, 0, 0});
    expect_box(box_buffer, 128, 100, 256, 138, 0, 0);
}

TEST_F(Signs, TheGotSignCentresItsTwoTextsAsAPair) {
    std::vector<TestDouble> d = {{font_string_width_at, width_double}, {font_draw_at, recording_double},
                                 {draw_outlined_box_at, recording_double}};
    install_doubles(d);
    guest_write32(width_answers, 60);
    guest_write32(width_answers + 4, 41);
    // The low word, 3, chooses the item; its pointers lie at 8 * 3 = 24 and 28 in got_texts. The
    // high word must have no effect.
    got_item = 0x10003;
    guest_write32(got_texts.address() + 24, got_text_a);
    guest_write32(got_texts.address() + 28, got_text_b);
    LibCall c = call(display_got_sign_at, {99872});
    EXPECT_EQ(got_sign_left, 120);
    EXPECT_EQ(got_sign_right, 264);
    const uint32_t page = draw_buffer + 99872;
    // The texts are 60 and 41 pixels wide with a gap of 4: the first starts at 140 and the second
    // at 140 + 60 + 4 = 204. The pair ends at 245, which puts its middle at about 192, also the
    // middle of the box from 120 to 264.
    EXPECT_EQ(calls_to(draw_outlined_box_at, 7), (std::vector<std::vector<uint32_t>>{{page, 120, 100, 264, 138, 1, 3}}));
    EXPECT_EQ(calls_to(font_draw_at, 4),
              (std::vector<std::vector<uint32_t>>{{140, 104, got_text_a, page}, {204, 104, got_text_b, page}}));
    expect_kept(c);
    // Taken out where it was drawn, whatever got_item says now.
    got_item = 5;
    guest_write32(call_log_at, 0);
    got_sign_state = 2;
    call(take_out_got_sign_at, {32});
    EXPECT_EQ(calls_to(draw_outlined_box_at, 7),
              (std::vector<std::vector<uint32_t>>{{draw_buffer + 32, 120, 100, 264, 138, 0, 0}}));
    EXPECT_EQ(got_sign_state, 0);
}

TEST_F(Signs, TheFixedSignsDrawTheirBoxesAndTexts) {
    std::vector<TestDouble> d = {{font_draw_at, recording_double}, {draw_outlined_box_at, recording_double}};
    install_doubles(d);
    const uint32_t p = draw_buffer + 32;
    struct Case {
        uint32_t entry;
        std::vector<uint32_t> box;
        std::vector<std::vector<uint32_t>> texts;
    };
    const Case cases[] = {
        {display_rubies_sign_at, {p, 128, 85, 260, 150, 1, 3},
         {{142, 90, rubies_text1.address(), p}, {158, 115, rubies_text2.address(), p}}},
        {bring_up_locked_sign_at, {p, 128, 100, 256, 138, 1, 3}, {{160, 104, locked_text.address(), p}}},
        {display_clean_disc_sign_at, {p, 128, 85, 274, 150, 1, 3},
         {{144, 90, clean_disc_text1.address(), p}, {156, 115, clean_disc_text2.address(), p}}},
        {take_out_rubies_sign_at, {p, 128, 85, 260, 150, 0, 0}, {}},
        {take_out_locked_sign_at, {p, 128, 100, 256, 138, 0, 0}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.entry);
        guest_write32(call_log_at, 0);
        // A value that no routine writes: bringing up the locked sign must turn it into 0 and
        // taking it out into 1, while the other signs have to leave the 7 alone.
        locked_sign_done = 7;
        LibCall c = call(k.entry, {32});
        EXPECT_EQ(calls_to(draw_outlined_box_at, 7), (std::vector<std::vector<uint32_t>>{k.box}));
        EXPECT_EQ(calls_to(font_draw_at, 4), k.texts);
        const uint8_t done = k.entry == bring_up_locked_sign_at ? 0 : k.entry == take_out_locked_sign_at ? 1 : 7;
        EXPECT_EQ(locked_sign_done, done);
        expect_kept(c);
    }
}

TEST_F(Signs, ASignGoesFromPendingToShownAnsweredAndTakenOutOnTheRightPage) {
    std::vector<TestDouble> d = {{font_draw_at, recording_double}, {draw_outlined_box_at, recording_double},
                                 {wait_for_button_press_music_at, press_double}};
    install_doubles(d);
    // Requested twice before it is shown: shown once.
    call(tell_what_got_at, {0});
    call(tell_what_got_at, {0});
    rubies_sign_pending = 1;
    rubies_sign_pending = 1;
    EXPECT_EQ(got_sign_pending, 1);
    EXPECT_EQ(got_item, 0);
    uint32_t shown = 0;
    std::vector<std::vector<uint32_t>> boxes;
    // The loop plays the part of the game's frame: draw on the hidden page, change pages, wait for
    // the button, then step each sign's state for the page that is built next.
    for (int f = 0; f < 3; f++) {
        guest_write32(call_log_at, 0);
        // The hidden page is the one not shown: with page 0 shown this is 99840 + 32 = 99872.
        const uint32_t build = (1 - shown) * 99840 + 32;
        if (rubies_sign_pending) call(display_rubies_sign_at, {build});
        if (got_sign_pending) call(display_got_sign_at, {build});
        const uint32_t before = shown;
        // The pages change before the waits, or the player would be asked for a button while the
        // sign is still on the hidden page.
        shown = 1 - shown;
        if (rubies_sign_pending) call(wait_rubies_sign_at, {});
        if (got_sign_pending) call(wait_got_sign_at, {});
        EXPECT_EQ(pointer_buttons, 0u);
        const uint32_t next = before * 99840 + 32;
        // State 1 lets one frame pass, because the next page to be built never had the sign. A
        // frame later, in state 2, the page with the sign is hidden again and can be cleared.
        if (rubies_sign_state == 1) {
            rubies_sign_state = 2;
        } else if (rubies_sign_state == 2) {
            call(take_out_rubies_sign_at, {next});
        }
        if (got_sign_state == 1) {
            got_sign_state = 2;
        } else if (got_sign_state == 2) {
            call(take_out_got_sign_at, {next});
        }
        // Kept for each box are the frame number, the page's offset and the fill, where 1 means
        // drawn and 0 taken out.
        for (auto& b : calls_to(draw_outlined_box_at, 7)) boxes.push_back({uint32_t(f), b[0] - draw_buffer, b[5]});
        if (f == 0) {
            EXPECT_EQ(rubies_sign_pending, 0);
            EXPECT_EQ(got_sign_pending, 0);
            EXPECT_EQ(calls_to(wait_for_button_press_music_at, 0).size(), 2u);
        }
    }
    // Frame 0 draws both on page 1; frame 1 takes both out of page 1; frame 2 nothing.
    EXPECT_EQ(boxes, (std::vector<std::vector<uint32_t>>{{0, 99872, 1}, {0, 99872, 1}, {1, 99872, 0}, {1, 99872, 0}}));
    EXPECT_EQ(rubies_sign_state, 0);
    EXPECT_EQ(got_sign_state, 0);
}

TEST_F(Signs, DoorsOpenWithTheSwitchOrTheKeyAndALockedOneWaitsOnTheShownPage) {
    std::vector<TestDouble> d = {{check_for_key_at, answer_double},
                                 {bring_up_locked_sign_at, recording_double},
                                 {wait_for_button_press_music_at, press_double}};
    install_doubles(d);
    struct Case {
        const char* what;
        uint32_t unlocked, key, page;
        uint32_t result;
        std::vector<uint32_t> calls;
    };
    // Only the low byte of the key answer counts: 0x201 opens the door and 0x100 does not,
    // although both are nonzero. With all doors unlocked the key is not even asked for.
    const Case cases[] = {
        {"all unlocked", 1, 0, 0, 1, {}},
        {"the key held", 0, 0x201, 0, 1, {check_for_key_at}},
        {"locked, page 0 shown", 0, 0x100, 0, 0, {check_for_key_at, bring_up_locked_sign_at, wait_for_button_press_music_at}},
        {"locked, page 1 shown", 0, 0, 1, 0, {check_for_key_at, bring_up_locked_sign_at, wait_for_button_press_music_at}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        guest_write32(call_log_at, 0);
        all_unlocked = k.unlocked;
        guest_write32(key_answer, k.key);
        page_A = k.page;
        // The 2 shows who touches the buttons: an opening door leaves it, while a locked one ends
        // with 0 after the press has set 1.
        pointer_buttons = 2;
        LibCall c = call(can_open_door_at, {37, 4});
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(entries(), k.calls);
        if (!k.calls.empty()) {
            EXPECT_EQ(calls_to(check_for_key_at, 2), (std::vector<std::vector<uint32_t>>{{37, 4}}));
        }
        if (k.result == 0) {
            // The locked sign goes on the page that page_A names as shown, not on the hidden one,
            // because the routine waits on the spot and no page change comes in between.
            EXPECT_EQ(calls_to(bring_up_locked_sign_at, 1),
                      (std::vector<std::vector<uint32_t>>{{k.page * 99840 + 32}}));
            EXPECT_EQ(pointer_buttons, 0u);
        } else {
            EXPECT_EQ(pointer_buttons, 2u);
        }
        expect_kept(c);
    }
}

// The lantern tests use the shared fixture without the doubles of Signs; the brightness test
// installs its own recording of set_icf.
class Lantern : public HeroStatusTest {};

TEST_F(Lantern, ALightingFromDarknessRisesByOddStepsThenStaysFull) {
    for (uint16_t lamp : {0, 1, 2}) {
        SCOPED_TRACE(lamp);
        item_lamp1 = lamp == 1;
        item_lamp2 = lamp == 2;
        lantern_level = 0;
        call(light_lantern_at, {});
        // The second lamp gives 1280, the first 640, and no lamp still 320.
        const int32_t peak = lamp == 2 ? 1280 : lamp == 1 ? 640 : 320;
        EXPECT_EQ(lantern_peak, peak);
        // Lighting sets the level to peak + 32 minus the old level, so from darkness it begins 32
        // above the peak.
        EXPECT_EQ(lantern_level, peak + 32);
        for (int32_t step = 0; step < 31; step++) {
            call(dim_lantern_at, {}, step % 10 == 0);
            // Above the peak the brightness is 63 - 2 * (level - peak). The first dim brings the
            // level to peak + 31 and so 63 - 62 = 1; each further one adds 2, up to 61 just before
            // the peak.
            ASSERT_EQ(lantern_icf, 2 * step + 1) << step;
        }
        call(dim_lantern_at, {});
        EXPECT_EQ(lantern_icf, 63);
        EXPECT_EQ(lantern_level, peak);
    }
}

TEST_F(Lantern, TheFallEndsInDarknessThatStays) {
    lantern_peak = 320;
    lantern_level = 32;
    call(dim_lantern_at, {});
    // Below 32 the brightness is twice the level: 32 drops to 31, which gives 62.
    EXPECT_EQ(lantern_icf, 62);
    lantern_level = 1;
    call(dim_lantern_at, {});
    EXPECT_EQ(lantern_icf, 0);
    call(dim_lantern_at, {});
    EXPECT_EQ(lantern_level, 0);
    EXPECT_EQ(lantern_icf, 0);
    // A negative level must end at 0 in one step and must not go on counting down.
    lantern_level = -40;   // a level above a new peak + 32, reflected
    call(dim_lantern_at, {});
    EXPECT_EQ(lantern_level, 0);
}

TEST_F(Lantern, RelightingReflectsTheLevel) {
    struct Case {
        int32_t before, after, next_level, next_icf;
    };
    // The peak is 1280, so the new level is 1312 minus the old. 1300 becomes 12, then 11 with
    // brightness 22: a lantern relit while still rising falls dark soon. 10 becomes 1302, then
    // 1301, which is 21 above the peak, and 63 - 42 = 21.
    for (const Case& k : {Case{1000, 312, 311, 63}, Case{1300, 12, 11, 22}, Case{10, 1302, 1301, 21}}) {
        SCOPED_TRACE(k.before);
        item_lamp2 = 1;
        lantern_level = k.before;
        call(light_lantern_at, {});
        EXPECT_EQ(lantern_level, k.after);
        call(dim_lantern_at, {});
        EXPECT_EQ(lantern_level, k.next_level);
        EXPECT_EQ(lantern_icf, k.next_icf);
    }
}

TEST_F(Lantern, TheBrightnessGoesToBothPageTablesFullOnTheGlovesFlashFrames) {
    std::vector<TestDouble> d = {{set_icf_at, recording_double}};
    install_doubles(d);
    lct_B0 = 0x0C8000;
    lct_B1 = 0x0C9000;
    lantern_icf = 21;
    for (uint32_t glove : {0u, 1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(glove);
        guest_write32(call_log_at, 0);
        glove_timer = glove;
        LibCall c = call(lantern_brightness_at, {0x77});
        // Glove timer values 2 and 4 give full brightness and the others tried keep the lantern's
        // 21, which makes the light flash on alternate frames.
        const uint32_t level = glove == 2 || glove == 4 ? 63 : 21;
        EXPECT_EQ(calls_to(set_icf_at, 3),
                  (std::vector<std::vector<uint32_t>>{{0x0C8000, 1, level}, {0x0C9000, 1, level}}));
        expect_kept(c);
    }
}

}  // namespace
