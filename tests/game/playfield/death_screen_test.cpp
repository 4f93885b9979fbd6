// The death and continue screen: the countdown's numbers and colours, the
// presses that continue (in the last tick too) and those that do not, the
// continue animation of n steps, the pages drawn and cleaned, and the
// filled rectangles with the erase areas they cover.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game/playfield/death_screen.h"
#include "tests/game/input_support.h"

namespace {

// A page is 416 × 240 = 99,840 bytes, one byte per pixel, so pixel (x, y) of page n lies at bank +
// 32 + n × 99,840 + 416 × y + x. The pixel checks below use this sum.
constexpr uint32_t bank = 0x200000;   // draw_buffer: page n at bank + 32 + n × 99,840
constexpr uint32_t images_at = 0x0B8400;
constexpr uint32_t macros_at = 0x0B8600;
constexpr uint32_t buttons_script_at = 0x0CE000;   // count, then the button value of each tick

// Gives every macro word an address of its own, so a logged sprite call tells which word was
// drawn: word 10 becomes 0x300A00. Nothing is stored at these addresses, because sprite_double
// only logs them.
uint32_t image_of(uint32_t word) { return 0x300000u + word * 0x100u; }

// go_find_hero_action(id) as specified: the index of the entry with that id, 15 when none has it.
uint32_t find_action_double(uint32_t entry) {
    log_call(entry);
    // The result is the index of the entry, not its id. With the table from SetUp, id 6 gives
    // index 0 and id 0 gives index 1, which are the values the tests expect in slot_action[0].
    uint32_t id = arg(1), index = 15;
    for (uint32_t i = 0; i < 15; i++)
        if (read8(hero_actions.address() + 6 * i) == (id & 0xFF)) {
            index = i;
            break;
        }
    slot_action[0] = uint8_t(index);
    return pop32();
}

// check_stick: the scripted button value of this tick (0 past the script).
uint32_t check_stick_double(uint32_t entry) {
    log_call(entry);
    // The call was logged just above, so the count already includes it and ticks are numbered from
    // 1. Emptying the call log therefore also restarts the button script at tick 1.
    uint32_t tick = uint32_t(calls_to(check_stick_at).size());
    uint32_t n = read32(buttons_script_at);
    // The long at the start of the script is the count n, so tick 1 reads offset 4 and tick n
    // reads offset 4 × n. Later ticks read 0, so an empty script means that nothing is ever
    // pressed.
    pointer_buttons = tick <= n ? read32(buttons_script_at + 4 * tick) : 0;
    return pop32();
}

// draw_sprite_rle, logged with the image to draw in place of argument 4.
uint32_t sprite_double(uint32_t entry) {
    log_call(entry);
    // The log starts with a long that counts the records, and the newest record is number count -
    // 1. Within a record argument k lies at offset 4 × k, so offset 16 is argument 4, which
    // LoggedCall shows as args[3].
    uint32_t at = call_log_at + 4 + (read32(call_log_at) - 1) * call_log_record;
    write32(at + 16, slot_frame[0]);
    // The slot's position goes into arguments 5 and 6, so the tests read it back as args[4] and
    // args[5].
    write32(at + 20, uint32_t(slot_x[0]));
    write32(at + 24, uint32_t(slot_y[0]));
    return pop32();
}

// color_font_draw, logged with the text's first four bytes in place of argument 6.
uint32_t colour_text_double(uint32_t entry) {
    log_call(entry);
    uint32_t at = call_log_at + 4 + (read32(call_log_at) - 1) * call_log_record;
    // The text is copied while the call runs, because a later number may be formatted into the
    // same buffer. A two-character number ends at its third byte, so the fourth byte copied here
    // is not part of it; readers mask it off.
    write32(at + 24, read32(arg(3)));
    return pop32();
}

// my_sprintf(buffer, width, value): decimal, leading zeros as blanks.
uint32_t sprintf_double(uint32_t entry) {
    log_call(entry);
    uint32_t buffer = arg(1), width = arg(2), value = arg(3);
    // Works from the last digit to the first. Value 5 in width 2 writes '5' at index 1, value
    // becomes 0, and index 0 gets a blank. The test i + 1 == width keeps the last digit even for
    // value 0, which gives " 0" and not two blanks.
    for (uint32_t i = width; i-- > 0;) {
        write8(buffer + i, uint8_t(i + 1 == width || value != 0 ? '0' + value % 10 : ' '));
        value /= 10;
    }
    write8(buffer + width, 0);
    return pop32();
}

// Switches page_A between 0 and 1 so that the code under test sees a real page change. Without it
// all draws would go to one page, and the tests of the page order would have nothing to follow.
uint32_t flip_double(uint32_t entry) {
    log_call(entry);
    page_A = 1 - page_A;
    return pop32();
}

// The field wait: a frame tick has come by its end.
uint32_t field_double(uint32_t entry) {
    log_call(entry);
    frame_tick = 1;
    return pop32();
}

// Packs the first three bytes as a big-endian long with a zero low byte, the form in which a
// logged text is compared. " 5" becomes 0x20350000. The text needs at least two characters, since
// text[2] is read too.
uint32_t text_long(const char* text) {
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8;
}

// Fixture for the whole screen and for its number and rectangle routines. A test sets the button
// script and the length of the continue action, runs the code, and then reads the call log and the
// globals. SetUp leaves an empty script and a continue action of three steps.
class DeathScreen : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        // The number, its erase and the filled rectangle are not in this list, so their own code
        // runs and writes real pixels into the bank. Sprites, texts and boxes leave only log
        // records.
        install_doubles({{go_find_hero_action_at, find_action_double},
                         {clear_buffer_416x240_at, clear_double},
                         {draw_outlined_box_at, recording_double},
                         {draw_sprite_rle_at, sprite_double},
                         {font_draw_at, recording_double},
                         {color_font_draw_at, colour_text_double},
                         {my_sprintf_at, sprintf_double},
                         {flip_A_at, flip_double},
                         {wait_for_line_event_at, field_double},
                         {check_stick_at, check_stick_double},
                         {play_sound_at, recording_double}});
        draw_buffer = bank;
        page_A = 0;
        slot_images = images_at;
        for (uint32_t w = 0; w < 24; w++) write32(images_at + 4 * w, image_of(w));
        // An action without steps starts with the end word itself, and the test with 0 steps
        // expects the image drawn for it. The loop above stops at word 23, so this entry is set
        // separately.
        write32(images_at + 4 * macro_end_word, image_of(macro_end_word));
        // Entry 0: the continue action (id 6), entry 1: action 0; the others unused.
        for (uint32_t i = 0; i < 15; i++) write8(hero_actions.address() + 6 * i, 0xFF);
        // An entry takes 6 bytes: the id at offset 0 and the address of its macro at offset 2. The
        // ids are placed so that index and id differ, which shows a mix-up of the two.
        write8(hero_actions.address() + 0, 6);
        write32(hero_actions.address() + 2, macros_at + 0x40);
        write8(hero_actions.address() + 6, 0);
        write32(hero_actions.address() + 8, macros_at);
        // Action 0 has two images, although the tests expect only word 4 to be drawn. If the
        // countdown loop stepped this macro, word 5 would turn up among the logged images.
        set_macro(macros_at, {4, 5});
        set_continue_steps(3);
        set_buttons({});
        frame_tick = 1;
    }
    // Writes a macro as 16-bit words closed by the end word, without which a reader would run on
    // into old memory. The two macros are 0x40 bytes apart, so the first has room for 31 words and
    // its end.
    static void set_macro(uint32_t at, const std::vector<uint16_t>& words) {
        for (size_t i = 0; i < words.size(); i++) write16(at + 2 * uint32_t(i), words[i]);
        write16(at + 2 * uint32_t(words.size()), uint16_t(macro_end_word));
    }
    // The continue action: images 10, 11, ... for n steps.
    static void set_continue_steps(uint32_t n) {
        std::vector<uint16_t> words;
        // Starting at 10 keeps these images apart from words 4 and 5 of action 0. The image table
        // is filled up to word 23, so n can be at most 14.
        for (uint32_t i = 0; i < n; i++) words.push_back(uint16_t(10 + i));
        set_macro(macros_at + 0x40, words);
    }
    // The button value of ticks 1, 2, ...
    static void set_buttons(const std::vector<uint32_t>& values) {
        write32(buttons_script_at, uint32_t(values.size()));
        for (size_t i = 0; i < values.size(); i++) write32(buttons_script_at + 4 + 4 * uint32_t(i), values[i]);
    }
    // Zeros for the ticks before the press, then the value: pressed_at(10) gives nine zeros and a
    // 1. The tick counts from 1, so 0 is not a valid argument.
    static std::vector<uint32_t> pressed_at(uint32_t tick, uint32_t value = 1) {
        std::vector<uint32_t> v(tick, 0);
        v[tick - 1] = value;
        return v;
    }
    LibCall death() { return call(init_death_at, {}); }
    static std::vector<uint32_t> drawn_images() {
        std::vector<uint32_t> out;
        for (const LoggedCall& c : calls_to(draw_sprite_rle_at)) out.push_back(c.args[3]);
        return out;
    }
    // The screen may change the globals in the 14,208 bytes below A5 and the draw buffer, with its
    // 32-byte head and both pages. A rectangle that ran past the second page would fail here.
    static void expect_writes_inside_the_screen(const LibCall& c) {
        expect_writes_only(c, {{test_a5 - 14208, test_a5}, {bank, bank + 32 + 2 * plane_A_page_size}});
    }
};

// The text and colour of the number for a countdown value.
struct Number {
    uint32_t text, colour;
    bool operator==(const Number&) const = default;
};
// The digit is the countdown divided by 16 and the colour drops by one every two counts. For 88
// that is digit 5 and 8 / 2 + 1 = colour 5; for 79 it is digit 4 and 15 / 2 + 1 = colour 8. There
// is one digit only, so values must stay below 160.
Number number_for(int32_t countdown) {
    const char text[3] = {' ', char('0' + countdown / 16), 0};
    return {text_long(text), uint32_t((countdown % 16) / 2 + 1)};
}

std::vector<Number> numbers_drawn() {
    std::vector<Number> out;
    // color_font_draw's record holds the text in args[5] and the colour in args[4]. The mask drops
    // the byte after the terminator so that the rest compares equal to text_long.
    for (const LoggedCall& c : calls_to(color_font_draw_at)) out.push_back({c.args[5] & 0xFFFFFF00u, c.args[4]});
    return out;
}

// The countdown starts at 88 and loses one per tick. Tick 88 brings it to 0 and leaves the loop
// before drawing, so there are 88 stick reads but only 87 draws and flips in the loop.
TEST_F(DeathScreen, WithoutAPressTheCountdownRunsOutInTheEightyEighthTick) {
    LibCall c = death();
    EXPECT_EQ(D0, death_game_over);
    ASSERT_EQ(calls_to(check_stick_at).size(), 88u);
    EXPECT_EQ(calls_to(check_stick_at)[0].args[0], stick_direction.address());
    // Both first screens show 88, then ticks 1 to 87 show 87 down to 1; 0 is never drawn.
    std::vector<Number> expected = {number_for(88), number_for(88)};
    for (int32_t left = 87; left >= 1; left--) expected.push_back(number_for(left));
    EXPECT_EQ(numbers_drawn(), expected);
    // These literal values check number_for itself, which otherwise would be compared only with
    // the code under test. Countdown n of the loop is at index 2 + 87 - n, after the two first
    // screens; n = 80 is at index 9.
    EXPECT_EQ(expected[0], (Number{text_long(" 5"), 5}));
    EXPECT_EQ(expected[2 + 87 - 80], (Number{text_long(" 5"), 1}));
    EXPECT_EQ(expected[2 + 87 - 79], (Number{text_long(" 4"), 8}));
    EXPECT_EQ(expected[2 + 87 - 64], (Number{text_long(" 4"), 1}));
    EXPECT_EQ(expected[2 + 87 - 15], (Number{text_long(" 0"), 8}));
    EXPECT_EQ(expected.back(), (Number{text_long(" 0"), 1}));
    // One flip lies between the two first screens and one belongs to each of the 87 ticks that
    // draw.
    EXPECT_EQ(calls_to(flip_A_at).size(), 1u + 87u);
    EXPECT_TRUE(calls_to(play_sound_at).empty());
    EXPECT_EQ(continue_countdown, 0u);
    EXPECT_EQ(continue_chosen, 0);
    EXPECT_EQ(slot_action[0], 1) << "action 0";
    for (uint32_t image : drawn_images()) EXPECT_EQ(image, image_of(4)) << "the first word of action 0";
    EXPECT_EQ(slot_x[0], 49);
    EXPECT_EQ(slot_y[0], 22);
    EXPECT_EQ(slot_screen_x[0], 49);
    EXPECT_EQ(slot_screen_y[0], 22);
    expect_writes_inside_the_screen(c);
}

TEST_F(DeathScreen, BothFirstScreensAreDrawnIntoTheTwoPagesInTurn) {
    // The state flags start out set, so the zeros expected at the end can only come from the
    // screen's own set-up.
    hero_jumping = 1;
    hero_falling = 1;
    hero_thrusting = 1;
    hero_sprite_info_19 = 1;
    hero_macro_started = 1;
    // Step 5 lies beyond the end of action 0's macro. The first sprite must still be word 4, which
    // shows that the set-up returns to step 0 before it draws.
    slot_macro_index[0] = 5;
    set_buttons(pressed_at(1));
    // With no steps, a press in tick 1 ends the loop in that same tick, so little follows the
    // set-up in the log.
    set_continue_steps(0);
    death();
    std::vector<LoggedCall> calls = logged_calls();
    // Up to the loop's first check_stick: the set-up of both pages.
    std::vector<uint32_t> entries;
    std::vector<LoggedCall> boxes, clears, texts;
    for (const LoggedCall& k : calls) {
        // The first stick read marks the start of the loop. Draws after it belong to ticks and
        // would spoil the comparison of the set-up's order.
        if (k.entry == check_stick_at) break;
        entries.push_back(k.entry);
        if (k.entry == draw_outlined_box_at) boxes.push_back(k);
        if (k.entry == clear_buffer_416x240_at) clears.push_back(k);
        if (k.entry == font_draw_at) texts.push_back(k);
    }
    // Both screens make the same calls in the same order. The number is formatted just before
    // color_font_draw, which takes the finished text.
    const std::vector<uint32_t> screen = {draw_outlined_box_at, draw_sprite_rle_at, font_draw_at, my_sprintf_at,
                                          color_font_draw_at};
    std::vector<uint32_t> expected = {go_find_hero_action_at, clear_buffer_416x240_at};
    expected.insert(expected.end(), screen.begin(), screen.end());
    // The second screen is cleared only after the flip and the field wait, so that the page being
    // redrawn is the one no longer shown.
    expected.insert(expected.end(), {flip_A_at, wait_for_line_event_at, clear_buffer_416x240_at});
    expected.insert(expected.end(), screen.begin(), screen.end());
    EXPECT_EQ(entries, expected);
    const uint32_t page1 = bank + 32 + plane_A_page_size, page0 = bank + 32;
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0].args[0], page1) << "page 1 is drawn first: page 0 is shown";
    EXPECT_EQ(clears[1].args[0], page0);
    ASSERT_EQ(boxes.size(), 2u);
    // The page, then the corners (96, 80) and (288, 148), then the last two arguments. The text at
    // (104, 104) and the number at (254, 104) both start inside this box.
    const uint32_t box[] = {page1, 96, 80, 288, 148, 1, 3};
    for (int i = 0; i < 7; i++) EXPECT_EQ(boxes[0].args[i], box[i]) << i;
    EXPECT_EQ(boxes[1].args[0], page0);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].args[0], 104u);
    EXPECT_EQ(texts[0].args[1], 104u);
    EXPECT_EQ(texts[0].args[2], death_text.address());
    EXPECT_EQ(texts[0].args[3], page1);
    // These two checks stop the test before the [0] below could read from an empty vector.
    ASSERT_FALSE(calls_to(draw_sprite_rle_at).empty());
    ASSERT_FALSE(calls_to(color_font_draw_at).empty());
    LoggedCall first_sprite = calls_to(draw_sprite_rle_at)[0];
    EXPECT_EQ(first_sprite.args[0], page1);
    EXPECT_EQ(first_sprite.args[1], 0u);
    EXPECT_EQ(first_sprite.args[2], 416u);
    EXPECT_EQ(first_sprite.args[3], image_of(4));
    EXPECT_EQ(first_sprite.args[4], 49u);
    EXPECT_EQ(first_sprite.args[5], 22u);
    LoggedCall first_number = calls_to(color_font_draw_at)[0];
    EXPECT_EQ(first_number.args[0], 254u);
    EXPECT_EQ(first_number.args[1], 104u);
    EXPECT_EQ(first_number.args[3], page1);
    // hero_thrusting is left out here, since it is 1 after a continue, as the test of the continue
    // animation expects.
    EXPECT_EQ(hero_jumping, 0);
    EXPECT_EQ(hero_falling, 0);
    EXPECT_EQ(hero_sprite_info_19, 0);
}

TEST_F(DeathScreen, OneOrTwoContinueButBothAtOnceDoNot) {
    struct Case {
        uint32_t buttons;
        uint32_t result;
        size_t ticks;
    };
    // A press in tick 10 is followed by the three steps of the continue action, hence 10 + 3 ticks
    // and result 23. Value 3, both at once, counts as no press, so the countdown runs its full 88
    // ticks and the result is 22.
    const Case cases[] = {{1, 23, 10 + 3}, {2, 23, 10 + 3}, {3, 22, 88}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.buttons);
        // SetUp runs once for all the cases, so each must empty the log itself. Otherwise
        // check_stick_double would go on counting from the last case and miss the scripted press.
        write32(call_log_at, 0);
        page_A = 0;
        set_buttons(pressed_at(10, k.buttons));
        death();
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(calls_to(check_stick_at).size(), k.ticks);
        if (k.result == 23) {
            ASSERT_EQ(calls_to(play_sound_at).size(), 1u) << "the sound of the first press";
            EXPECT_EQ(calls_to(play_sound_at)[0].args[0], 0u);
            // Ticks 1 to 9 took one each, and the tick of the press took none: 79 is left.
            EXPECT_EQ(continue_countdown, 88u - 9u) << "the countdown stopped in the tick of the press";
            EXPECT_EQ(slot_action[0], 0) << "action 6";
        } else {
            EXPECT_TRUE(calls_to(play_sound_at).empty());
        }
    }
}

// After 87 ticks the countdown is 1. Tick 88 would end the game, but the press is acted on before
// the count is lowered, so it must win. The order of these two steps decides the result.
TEST_F(DeathScreen, ThePressInTheLastTickStillContinues) {
    set_buttons(pressed_at(88));
    LibCall c = death();
    EXPECT_EQ(D0, death_continue);
    EXPECT_EQ(calls_to(check_stick_at).size(), 88u + 3u);
    EXPECT_EQ(continue_countdown, 1u);
    std::vector<Number> numbers = numbers_drawn();
    // Two first screens, the 87 ticks before the press, then the tick of the press and the three
    // ticks of the animation.
    ASSERT_EQ(numbers.size(), 2u + 87u + 4u);
    // Starts at index 88, the draw of tick 87 with countdown 1, so that the four later draws are
    // compared with the same value.
    for (size_t i = 2 + 87 - 1; i < numbers.size(); i++)
        EXPECT_EQ(numbers[i], (Number{text_long(" 0"), 1})) << "the number keeps its last value and colour";
    expect_writes_inside_the_screen(c);
}

TEST_F(DeathScreen, TheContinueAnimationShowsEachStepThenStepZeroAgain) {
    struct Case {
        uint32_t steps;
        std::vector<uint32_t> images;   // drawn from the tick of the press on
    };
    // The tick of the press already draws step 0, and n more ticks follow, so n + 1 images are
    // listed. With three steps they are 10, 11, 12 and 10 again; with none, the one image is that
    // of the end word.
    const Case cases[] = {
        {3, {image_of(10), image_of(11), image_of(12), image_of(10)}},
        {1, {image_of(10), image_of(10)}},
        {0, {image_of(macro_end_word)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.steps);
        write32(call_log_at, 0);
        page_A = 0;
        set_continue_steps(k.steps);
        set_buttons(pressed_at(20));
        death();
        EXPECT_EQ(D0, death_continue);
        EXPECT_EQ(calls_to(check_stick_at).size(), 20u + k.steps) << "n ticks after the press";
        std::vector<uint32_t> images = drawn_images();
        ASSERT_GE(images.size(), k.images.size());
        // The images before the press belong to action 0 and vary in number, so only the end of
        // the list is compared. The size check above keeps the iterator inside the vector.
        std::vector<uint32_t> tail(images.end() - ptrdiff_t(k.images.size()), images.end());
        EXPECT_EQ(tail, k.images);
        EXPECT_EQ(slot_macro_index[0], 0u);
        EXPECT_EQ(continue_pose_done, 1);
        EXPECT_EQ(hero_thrusting, 1);
    }
}

TEST_F(DeathScreen, LaterPressesChangeNothing) {
    // The first press is in tick 5 and the run ends in tick 8, so all three ticks of the animation
    // carry a further press. If one were acted on, the sound and the search would repeat or the
    // animation would start again.
    set_buttons({0, 0, 0, 0, 1, 2, 1, 1});
    death();
    EXPECT_EQ(D0, death_continue);
    EXPECT_EQ(calls_to(check_stick_at).size(), 5u + 3u);
    EXPECT_EQ(calls_to(play_sound_at).size(), 1u);
    EXPECT_EQ(calls_to(go_find_hero_action_at).size(), 2u) << "action 0, then action 6 once";
    std::vector<uint32_t> images = drawn_images();
    std::vector<uint32_t> tail(images.end() - 4, images.end());
    EXPECT_EQ(tail, (std::vector<uint32_t>{image_of(10), image_of(11), image_of(12), image_of(10)}));
}

TEST_F(DeathScreen, EachTickDrawsTheHiddenPageAndCleansTheOneJustHidden) {
    set_buttons(pressed_at(2));
    set_continue_steps(1);
    // Each page starts filled; the cleaning shows as colour 1.
    guest_fill(bank, 0xEE, 32 + 2 * plane_A_page_size);
    // The same doubles as in SetUp, except that the page clear is only recorded. The 0xEE fill
    // thus survives the set-up, and a changed pixel can only come from the cleaning.
    install_doubles({{go_find_hero_action_at, find_action_double},
                     {clear_buffer_416x240_at, recording_double},
                     {draw_outlined_box_at, recording_double},
                     {draw_sprite_rle_at, sprite_double},
                     {font_draw_at, recording_double},
                     {color_font_draw_at, colour_text_double},
                     {my_sprintf_at, sprintf_double},
                     {flip_A_at, flip_double},
                     {wait_for_line_event_at, field_double},
                     {check_stick_at, check_stick_double},
                     {play_sound_at, recording_double}});
    death();
    EXPECT_EQ(D0, death_continue);
    // Ticks 1 to 3 draw pages 0, 1, 0; the first screens drew 1 and 0.
    std::vector<uint32_t> pages;
    // Turns the page address back into a number: bank + 32 gives 0 and bank + 32 + 99,840 gives 1.
    for (const LoggedCall& k : calls_to(draw_sprite_rle_at)) pages.push_back((k.args[0] - bank - 32) / plane_A_page_size);
    EXPECT_EQ(pages, (std::vector<uint32_t>{1, 0, 0, 1, 0}));
    // Both pages were cleaned (page 0 after the first flip, then the page
    // hidden at each tick but the last): the hero's and the number's areas.
    for (uint32_t page = 0; page < 2; page++) {
        uint32_t base = bank + 32 + page * plane_A_page_size;
        for (uint32_t y = 80; y < 150; y++)
            for (uint32_t x = 190; x < 295; x++) {
                // The two areas overlap at x 254 to 267 on rows 104 to 131, so a pixel there may
                // be wiped by either. The scan reaches past both areas on all sides and so catches
                // a fill that is too large.
                bool hero = x >= 200 && x <= 267 && y >= 88 && y <= 144;
                bool number = x >= 254 && x <= 285 && y >= 104 && y <= 131;
                ASSERT_EQ(read8(base + 416 * y + x), hero || number ? 1 : 0xEE)
                    << "page " << page << " (" << x << ", " << y << ")";
            }
    }
}

// ---- the rectangles --------------------------------------------------------------------

TEST_F(DeathScreen, FilledRectanglesCoverWholeLongsRowByRow) {
    constexpr uint32_t buffer = bank + 32;
    struct Case {
        uint32_t x1, y1, x2, y2, colour;
        std::vector<std::pair<uint32_t, uint32_t>> spans;   // [first byte, last byte + 1) written
    };
    // Builds the byte ranges a fill should write, one per row. The drift moves each further row by
    // that many bytes: from (10, 3) with drift -4 the rows start at 1258, 1670 and 2082, which is
    // 412 apart.
    auto rows = [](uint32_t x_first, uint32_t x_end, uint32_t y1, uint32_t y2, int32_t drift = 0) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (uint32_t y = y1; y <= y2; y++) {
            int32_t shift = drift * int32_t(y - y1);
            out.push_back({uint32_t(int32_t(416 * y + x_first) + shift), uint32_t(int32_t(416 * y + x_end) + shift)});
        }
        return out;
    };
    // Longs start at x1, x1 + 4 and so on up to x2, so the last one may reach x2 + 3: 254 to 282
    // gives 8 longs and ends at 285. Colour 0x1234 shows that only the low byte, 0x34, reaches the
    // pixels.
    const Case cases[] = {
        // The hero's erase: 17 longs on 57 rows, x 200 to 267.
        {200, 88, 264, 144, 1, rows(200, 268, 88, 144)},
        // The number's erase: x 254 to 285, rows 104 to 131.
        {254, 104, 282, 131, 0x1234, rows(254, 286, 104, 131)},
        // One row, one long.
        {8, 0, 8, 0, 5, rows(8, 12, 0, 0)},
        // A width that is no multiple of 4: rows 412 bytes apart.
        {10, 3, 17, 5, 2, rows(10, 18, 3, 5, -4)},
        // Nothing below x1 or above y1.
        {30, 10, 26, 12, 7, {}},
        {30, 10, 40, 9, 7, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x1) + " " + std::to_string(k.x2) + " " + std::to_string(k.y1));
        // 0xEE is none of the colours used, so every byte written counts as changed. The snapshot
        // comes after this fill, which would otherwise be reported as a change itself.
        guest_fill(bank, 0xEE, 32 + plane_A_page_size);
        GuestSnapshot before = take_snapshot();
        LibCall c = call(draw_filled_rect_at, {k.x1, k.y1, k.x2, k.y2, buffer, k.colour});
        expect_kept(c);
        std::vector<uint32_t> expected;
        for (auto [from, to] : k.spans)
            for (uint32_t i = from; i < to; i++) expected.push_back(buffer + i);
        // The routine's own stack use below the caller's stack pointer is left out, so what
        // remains must be exactly the rectangle.
        std::vector<uint32_t> changed = changed_since(before, {{c.before.a[7] - stack_scratch, c.caller_sp}});
        EXPECT_EQ(changed, expected);
        for (uint32_t at : changed) {
            ASSERT_EQ(read8(at), k.colour & 0xFF);
        }
    }
}

TEST_F(DeathScreen, TheNumbersEraseAreaLiesInsideTheBoxAndPastTwoWideGlyphs) {
    // The fill's last long ends at x 285: beyond two glyphs of 14 pixels
    // from x 254, before the box's outline at x 288.
    EXPECT_EQ((death_number_erase_x2 - death_number_x) % 4, 0u);
    // In numbers, 282 + 3 = 285 must reach at least 254 + 28 - 1 = 281 and stay below 288. Moving
    // the number, the erase or the box means checking both limits again, or digits stay behind or
    // the outline is wiped.
    EXPECT_GE(death_number_erase_x2 + 3, death_number_x + 2 * 14 - 1);
    EXPECT_LT(death_number_erase_x2 + 3, death_box_x2);
    guest_fill(bank, 0xEE, 32 + plane_A_page_size);
    // The argument is the page's offset within the draw buffer, not an address: 32 is page 0, and
    // 32 + 99,840 is page 1.
    LibCall c = call(erase_death_number_at, {32});
    for (uint32_t y = 100; y < 136; y++)
        for (uint32_t x = 250; x < 292; x++) {
            bool inside = x >= 254 && x <= 285 && y >= 104 && y <= 131;
            ASSERT_EQ(read8(bank + 32 + 416 * y + x), inside ? 1 : 0xEE) << x << ", " << y;
        }
    expect_writes_only(c, {{bank + 32, bank + 32 + plane_A_page_size}});
}

TEST_F(DeathScreen, TheNumberIsTheCountdownInSecondsInAColourThatChangesEverySecondTick) {
    struct Case {
        uint32_t countdown;
        const char* text;
        uint32_t colour;
    };
    // A digit lasts 16 counts and runs through colours 8 to 1, two counts each: 79 and 78 have
    // colour 8 and 77 has 13 / 2 + 1 = 7. The cases sit on both sides of the digit changes at 80,
    // 64 and 16.
    const Case cases[] = {{88, " 5", 5}, {87, " 5", 4}, {80, " 5", 1}, {79, " 4", 8}, {78, " 4", 8},
                          {77, " 4", 7}, {64, " 4", 1}, {63, " 3", 8}, {16, " 1", 1}, {15, " 0", 8},
                          {14, " 0", 8}, {1, " 0", 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.countdown);
        write32(call_log_at, 0);
        continue_countdown = k.countdown;
        LibCall c = call(draw_death_number_at, {32 + plane_A_page_size});
        std::vector<LoggedCall> formats = calls_to(my_sprintf_at);
        ASSERT_EQ(formats.size(), 1u);
        EXPECT_EQ(formats[0].args[1], 2u);
        EXPECT_EQ(formats[0].args[2], k.countdown / 16);
        std::vector<LoggedCall> texts = calls_to(color_font_draw_at);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].args[0], 254u);
        EXPECT_EQ(texts[0].args[1], 104u);
        EXPECT_EQ(texts[0].args[2], formats[0].args[0]) << "the formatted text";
        EXPECT_EQ(texts[0].args[3], bank + 32 + plane_A_page_size);
        EXPECT_EQ(texts[0].args[4], k.colour);
        EXPECT_EQ(texts[0].args[5] & 0xFFFFFF00u, text_long(k.text));
        expect_kept(c);
        // Drawing the number must leave the countdown and all other globals alone, so no range is
        // allowed here.
        expect_writes_only(c, {});
    }
}

}  // namespace
