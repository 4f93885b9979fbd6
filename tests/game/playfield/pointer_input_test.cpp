// Pointer input: the stick directions and the re-centring of check_stick,
// the jump direction, the help script (counts, commands, the spoken wait, a
// real press, the end code), the demo record, and the button waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/playfield/pointer_input.h"
#include "tests/game/input_support.h"

namespace {

// The two result longs lie side by side, which lets the write checks cover both with one
// eight-byte range from direction_at.
constexpr uint32_t direction_at = 0x0B8000;
constexpr uint32_t buttons_at = 0x0B8004;
// A marker that is no valid direction or button value. It tells an answer of zero, which was
// written, from a result that was left alone.
constexpr uint32_t untouched = 0xEEEEEEEEu;
constexpr uint32_t script_at = 0x0B9000;   // a help script of the test's own
constexpr uint32_t far_handler = 0x10bef0;   // an entry outside retrieve_help_state
// Index into the longs at double_results_at. A test stores there what the double is to return.
enum ResultSlot : uint32_t { delayed_wait_slot };

uint32_t delayed_wait_double(uint32_t entry) { return answering_double(entry, delayed_wait_slot); }

// Code reached by a JMP with retrieve_help_state's frame still linked: it
// records the jump and returns for the routine.
uint32_t far_handler_double(uint32_t entry) {
    log_call(entry);
    // This does the work of UNLK and RTS: the stack goes back to the frame, the saved A6 is
    // popped, and the next long is the return address of retrieve_help_state's caller. Without it
    // the caller would come back with the wrong A6 and A7.
    cpu.a[7] = cpu.a[6];
    cpu.a[6] = pop32();
    return pop32();
}

// The routines under test run against doubles that log their calls, and pointer reads are answered
// from a list set by each test. Both playback routines are doubled here too, so a check_stick test
// sees which one was chosen without running it.
class PointerInput : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        install_doubles({{pt_read_at, pt_read_double},
                         {pt_set_position_at, recording_double},
                         {retrieve_help_state_at, recording_double},
                         {retrieve_mkt_demo_at, recording_double},
                         {attenuation_at, recording_double},
                         {set_help_off_at, recording_double},
                         {start_music_at, recording_double},
                         {restart_music_at, recording_double},
                         {delayed_wait_at, delayed_wait_double},
                         {screen_dimmer_at, recording_double},
                         {wait_for_line_event_at, recording_double}});
        write32(direction_at, untouched);
        write32(buttons_at, untouched);
    }
    // The help's doubles: the real check_stick path is not used.
    void use_real_help() {
        // retrieve_help_state_at is missing from this list on purpose: the real routine has to run
        // for the script tests.
        install_doubles({{pt_read_at, pt_read_double},
                         {attenuation_at, recording_double},
                         {set_help_off_at, recording_double},
                         {start_music_at, recording_double},
                         {far_handler, far_handler_double}});
        // The routine finds its handlers through this table in guest memory, as 16-bit distances
        // from help_command_base, so the table must be filled before any command byte is played.
        for (uint32_t c = 0; c < help_commands; c++)
            write16(help_command_table_at + 2 * c, uint16_t(std::vector<int16_t>{14, 50, 84, 98, 112, 144}[c]));
    }
    // check_stick gets only the address for the direction; the buttons go to the global
    // pointer_buttons. The help routine below takes an address for each.
    LibCall stick() { return call(check_stick_at, {direction_at}); }
    LibCall help_step() { return call(retrieve_help_state_at, {direction_at, buttons_at}); }
    static std::vector<GuestRange> pointer_globals() {
        return {range_of(pointer_buttons), range_of(pointer_x),      range_of(pointer_y),
                range_of(pointer_prev_x),  range_of(pointer_prev_y), range_of(direction_at, 4)};
    }
};

// ---- check_stick ------------------------------------------------------------------

TEST_F(PointerInput, TheMotionSinceTheLastReadGivesOneOfNineDirections) {
    struct Case {
        int32_t dx, dy;
        uint32_t code;
    };
    // Directions run clockwise from 1 (up-right) to 8 (up), and y grows downwards. Any sideways
    // motion gives at least plain left or right; it becomes a diagonal from 3 down but already
    // from 2 up, so (1, 2) is 2 while (1, -2) is 1. With no sideways motion a single step up or
    // down is enough.
    const Case cases[] = {
        {1, 2, 2},   {1, 3, 3},    {1, -1, 2},  {1, -2, 1},  {9, 40, 3},   {9, -40, 1}, {-1, -2, 7}, {-1, -1, 6},
        {-1, 2, 6},  {-1, 3, 5},   {-30, 0, 6}, {0, 1, 4},   {0, -1, 8},   {0, 0, 0},   {0, 50, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.dx) + ", " + std::to_string(k.dy));
        // The log is emptied for each case, since the counts below refer to one call.
        write32(call_log_at, 0);
        // From 100 every motion in the table ends inside the limits, so no case is disturbed by a
        // re-centre.
        pointer_prev_x = 100;
        pointer_prev_y = 100;
        // Odd device coordinates: the halving drops the low bit.
        set_pointer_script({{0x8000, uint32_t(2 * (100 + k.dx) + 1), uint32_t(2 * (100 + k.dy) + 1)}});
        LibCall c = stick();
        EXPECT_EQ(read32(direction_at), k.code);
        EXPECT_EQ(pointer_x, 100 + k.dx);
        EXPECT_EQ(pointer_y, 100 + k.dy);
        // The position just read becomes the reference for the next call; otherwise one motion
        // would be reported again and again.
        EXPECT_EQ(pointer_prev_x, 100 + k.dx);
        EXPECT_EQ(pointer_prev_y, 100 + k.dy);
        EXPECT_EQ(uint32_t(pointer_buttons), 0u) << "bit 15 of the state is not a button";
        EXPECT_TRUE(calls_to(pt_set_position_at).empty());
        ASSERT_EQ(calls_to(pt_read_at).size(), 1u);
        EXPECT_EQ(calls_to(pt_read_at)[0].args[0], 7u) << "video_path";
        EXPECT_EQ(calls_to(pt_read_at)[0].args[1], pointer_buttons.address());
        expect_kept(c);
        expect_writes_only(c, pointer_globals());
    }
}

TEST_F(PointerInput, ThePointerIsPutBackToTheMiddleJustPastTheLimits) {
    struct Case {
        int32_t x, y;
        bool recentred;
    };
    // The last values that stay are 20 and 364 in x, and 20 and 220 in y. Each pair tests a limit
    // and the first value past it.
    const Case cases[] = {{364, 100, false}, {365, 100, true}, {20, 100, false}, {19, 100, true},
                          {100, 220, false}, {100, 221, true}, {100, 20, false}, {100, 19, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + ", " + std::to_string(k.y));
        write32(call_log_at, 0);
        // With the reference on the position itself the motion is zero, so the direction must be 0
        // even in the cases that move the pointer.
        pointer_prev_x = k.x;
        pointer_prev_y = k.y;
        set_pointer_script({{0x8000, uint32_t(2 * k.x), uint32_t(2 * k.y)}});
        LibCall c = stick();
        std::vector<LoggedCall> moves = calls_to(pt_set_position_at);
        if (k.recentred) {
            ASSERT_EQ(moves.size(), 1u);
            EXPECT_EQ(moves[0].args[0], 7u);
            // The device counts in steps half as large as the game's: 384 and 240 there are 192
            // and 120 in pointer_x and pointer_y.
            EXPECT_EQ(moves[0].args[1], 384u);
            EXPECT_EQ(moves[0].args[2], 240u);
            EXPECT_EQ(pointer_x, 192);
            EXPECT_EQ(pointer_y, 120);
        } else {
            EXPECT_TRUE(moves.empty());
            EXPECT_EQ(pointer_x, k.x);
            EXPECT_EQ(pointer_y, k.y);
        }
        // The reference has to jump to the middle with the position, or the next call would take
        // the re-centre for a push of the stick.
        EXPECT_EQ(pointer_prev_x, pointer_x);
        EXPECT_EQ(pointer_prev_y, pointer_y);
        EXPECT_EQ(read32(direction_at), 0u);
        expect_writes_only(c, pointer_globals());
    }
}

TEST_F(PointerInput, TheCallThatReCentresKeepsItsDirectionAndTheNextMeasuresFromTheMiddle) {
    pointer_prev_x = 360;
    pointer_prev_y = 120;
    // The first read is x = 366, six to the right of 360 and past 364. The second is (195, 115),
    // which is (3, -5) from the middle; measured from 366 it would be far to the left and give 7.
    set_pointer_script({{0x8000, 2 * 366, 2 * 120}, {0x8000, 384 + 2 * 3, 240 - 2 * 5}});
    stick();
    EXPECT_EQ(read32(direction_at), 2u) << "right, from the motion before the re-centre";
    EXPECT_EQ(pointer_prev_x, 192);
    EXPECT_EQ(pointer_prev_y, 120);
    stick();
    EXPECT_EQ(read32(direction_at), 1u) << "(3, -5) from the middle: up-right";
}

TEST_F(PointerInput, TheButtonValueIsTheStateBitsZeroAndOne) {
    // The last state, 7, has bit 2 set as well. That bit must be dropped, leaving 3.
    for (uint32_t state : {0x8000u, 0x8001u, 0x8002u, 0x8003u, 0x0007u}) {
        SCOPED_TRACE(state);
        pointer_prev_x = 192;
        pointer_prev_y = 120;
        set_pointer_script({{state, 384, 240}});
        stick();
        EXPECT_EQ(uint32_t(pointer_buttons), state & 3);
    }
}

TEST_F(PointerInput, PlaybackAnswersInPlaceOfThePointerAndHelpComesFirst) {
    struct Case {
        uint8_t help, demo;
        uint32_t entry;
    };
    // The last case has both modes on, which is the one that shows the order of the two tests.
    const Case cases[] = {{1, 0, retrieve_help_state_at}, {0, 1, retrieve_mkt_demo_at}, {1, 1, retrieve_help_state_at}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.entry);
        write32(call_log_at, 0);
        help_mode = k.help;
        demo_mode = k.demo;
        LibCall c = stick();
        std::vector<LoggedCall> made = logged_calls();
        ASSERT_EQ(made.size(), 1u) << "no pointer read";
        EXPECT_EQ(made[0].entry, k.entry);
        EXPECT_EQ(made[0].args[0], direction_at);
        // The playback routine receives the address of pointer_buttons, so its answer lands where
        // a real read would have put the buttons.
        EXPECT_EQ(made[0].args[1], pointer_buttons.address());
        // The doubles write nothing, so an empty list shows that check_stick itself leaves the
        // position and its reference alone during playback.
        expect_writes_only(c, {});
    }
}

// ---- fix_jump_stick ---------------------------------------------------------------

TEST_F(PointerInput, FourCallsAtRestReArmAStraightJumpEvenWithPushesBetween) {
    // The record is four longs: the stick at 0, the jump direction at 4, the side of the last bend
    // at 8 and the count of calls at rest at 12. A jump direction of 8 is straight, 1 is bent
    // right and 7 is bent left.
    constexpr uint32_t record = 0x0B8100;
    auto fix = [&](uint32_t stick) {
        write32(record, stick);
        LibCall c = call(fix_jump_stick_at, {record});
        expect_kept(c);
        expect_writes_only(c, {range_of(record, 16)});
    };
    write32(record + 4, 1);   // bent right
    write32(record + 8, 1);
    write32(record + 12, 0);
    // Pushes between the rests neither raise nor reset the count: it goes 1, 1, 2, 2, 3. Only a
    // call with the stick at 0 adds to it.
    const uint32_t sticks[] = {0, 6, 0, 2, 0};
    const uint32_t counts[] = {1, 1, 2, 2, 3};
    for (size_t i = 0; i < 5; i++) {
        fix(sticks[i]);
        EXPECT_EQ(read32(record + 12), counts[i]) << i;
        EXPECT_EQ(read32(record + 4), 1u) << "a left push never bends after a bend to the right";
    }
    // At the fourth rest the jump goes back to 8 and the count starts again from 0.
    fix(0);
    EXPECT_EQ(read32(record + 4), 8u) << "the fourth call at rest";
    EXPECT_EQ(read32(record + 12), 0u);
    EXPECT_EQ(read32(record + 8), 1u) << "the last bend stays";
}

TEST_F(PointerInput, AStraightJumpBendsOnceToTheSidePushedButNotBack) {
    constexpr uint32_t record = 0x0B8100;
    struct Case {
        uint32_t jump, last, stick;
        uint32_t jump_after, last_after;
    };
    // Sticks 5, 6 and 7 all bend to 7, and 1, 2 and 3 all bend to 1. A bend needs a straight jump
    // and a last bend that is 0 or the same side: with last 1, stick 6 leaves the jump at 8 and
    // the last bend at 1.
    const Case cases[] = {
        {8, 0, 5, 7, 7}, {8, 0, 6, 7, 7}, {8, 0, 7, 7, 7}, {8, 0, 1, 1, 1}, {8, 0, 2, 1, 1}, {8, 0, 3, 1, 1},
        {8, 7, 6, 7, 7}, {8, 1, 2, 1, 1},                                     // the same side again
        {8, 1, 6, 8, 1}, {8, 1, 7, 8, 1}, {8, 7, 2, 8, 7}, {8, 7, 1, 8, 7},   // the other side: refused
        {8, 0, 4, 8, 0}, {8, 0, 8, 8, 0}, {8, 0, 9, 8, 0},                    // no side
        {7, 0, 2, 7, 0}, {1, 0, 6, 1, 0},                                     // already bent
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.jump) + " " + std::to_string(k.last) + " " + std::to_string(k.stick));
        write32(record, k.stick);
        write32(record + 4, k.jump);
        write32(record + 8, k.last);
        // Starting from 2 shows both kinds of error, a count that is raised and one that is
        // cleared.
        write32(record + 12, 2);
        LibCall c = call(fix_jump_stick_at, {record});
        EXPECT_EQ(read32(record + 4), k.jump_after);
        EXPECT_EQ(read32(record + 8), k.last_after);
        EXPECT_EQ(read32(record + 12), 2u) << "a push leaves the count";
        EXPECT_EQ(read32(record), k.stick);
        expect_writes_only(c, {range_of(record, 16)});
    }
}

// ---- retrieve_help_state ------------------------------------------------------------

class HelpScript : public PointerInput {
  protected:
    void SetUp() override {
        PointerInput::SetUp();
        // This has to follow the base set-up, which puts a double in place of the very routine
        // these tests run.
        use_real_help();
        help_mode = 1;
        // An arbitrary but recognisable number: the end code must hand this value to start_music.
        current_music = 12;
    }
    // The bytes are stored as given, with no end code added, so a script that is meant to end must
    // bring its own 255.
    void script(const std::vector<uint8_t>& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) write8(script_at + uint32_t(i), bytes[i]);
        help_script_ptr = script_at;
    }
    struct Answer {
        uint32_t direction, buttons;
        bool operator==(const Answer&) const = default;
    };
    // Both results are marked before the call, so an answer the routine fails to write comes back
    // as 0xEEEEEEEE and not as the previous step's value.
    Answer step() {
        write32(direction_at, untouched);
        write32(buttons_at, untouched);
        help_step();
        return {read32(direction_at), read32(buttons_at)};
    }
};

TEST_F(HelpScript, ACountAnswersItsInputOnThatManyCallsAndZeroAndOneAnswerOnce) {
    // A step is a count and an input byte, with the direction in the low five bits and the buttons
    // in the top three. 0x22 is direction 2 with buttons 1, 0x43 is 3 with 2, and 0xE1 is 1 with
    // 7, held for five calls. Counts 0 and 1 both give one answer.
    script({0, 0x22, 1, 0x43, 5, 0xE1, 0x80 + 7, 255});
    std::vector<Answer> expected = {{2, 1}, {3, 2}, {1, 7}, {1, 7}, {1, 7}, {1, 7}, {1, 7}, {0, 0}};
    for (size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE(i);
        // Set again before each step, so that every call is seen to clear it, including those that
        // only repeat an input.
        voice_queue_active = 1;
        EXPECT_EQ(step(), expected[i]);
        EXPECT_EQ(voice_queue_active, 0) << "a step of the script holds the voice queue";
    }
    EXPECT_EQ(help_script_ptr, script_at + 7u) << "the byte 135 without a command was read on its own";
    EXPECT_EQ(logged_calls().size(), pointer_reads_made()) << "no call but the press checks";
    // The end code.
    write32(call_log_at, 0);
    // The 255 answers zero for both results and is consumed, so the pointer ends one past it at
    // script_at + 8.
    LibCall c = help_step();
    EXPECT_EQ(read32(direction_at), 0u);
    EXPECT_EQ(read32(buttons_at), 0u);
    EXPECT_EQ(help_repeat, 0);
    EXPECT_EQ(help_script_ptr, script_at + 8u);
    std::vector<uint32_t> expected_calls = {pt_read_at, set_help_off_at, start_music_at};
    // The order matters here: the press check comes first, then the help is switched off, and only
    // then does the music start.
    ASSERT_EQ(entries_called(), expected_calls);
    EXPECT_EQ(calls_to(start_music_at)[0].args[0], 12u) << "current_music";
    EXPECT_EQ(help_mode, 1) << "set_help_off (a double here) turns the mode off";
    expect_writes_only(c, {range_of(direction_at, 8), range_of(help_repeat), range_of(help_input),
                           range_of(help_script_ptr), range_of(voice_queue_active)});
}

TEST_F(HelpScript, EachCommandAnswersZeroForOneCallAndRunsItsHandler) {
    constexpr uint32_t slot1_info = 0x0B8200;
    struct Case {
        uint8_t command;
        uint32_t play_done_value;
        uint8_t flag_before;
        uint32_t facing_before;
        // after
        uint8_t speaking, flag, queue;
        bool attenuated;
        uint32_t facing;
    };
    // With play_done at 1 the voice is already over within the same call: speaking falls back to 0
    // and attenuation is called with 0. The queue is released only if help_script_flag is 0, which
    // is why command 0 ends with the queue at 1 and command 1, which sets the flag, with 0.
    // Command 4 swaps facings 2 and 6 and leaves 3 as it is.
    const Case cases[] = {
        {0, 0, 0, 2, 1, 0, 0, false, 2}, {0, 1, 0, 2, 0, 0, 1, true, 2},   // next voice
        {1, 0, 0, 2, 1, 1, 0, false, 2}, {1, 1, 0, 2, 0, 1, 0, true, 2},   // last voice
        {2, 0, 1, 2, 0, 0, 1, false, 2},                                   // resume voices
        {3, 0, 0, 2, 0, 0, 0, false, 2},                                   // sword
        {4, 0, 0, 2, 0, 0, 0, false, 6}, {4, 0, 0, 6, 0, 0, 0, false, 2}, {4, 0, 0, 3, 0, 0, 0, false, 3},
        {5, 0, 0, 2, 0, 0, 0, false, 2},                                   // rubies sign
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.command) + " " + std::to_string(k.play_done_value) + " " +
                     std::to_string(k.facing_before));
        write32(call_log_at, 0);
        // The command byte has no input byte after it. The 1 and 0x22 that follow are a normal
        // step, used below to check that the script goes on correctly.
        script({uint8_t(0x80 + k.command), 1, 0x22});
        play_done = k.play_done_value;
        help_speaking = 0;
        help_script_flag = k.flag_before;
        voice_queue_active = 0;
        hero_facing = k.facing_before;
        sword_upgrade2 = 0;
        // A starting value other than zero, so that the sword command's clearing of it can be
        // seen.
        slot_damage[0] = 5;
        rubies_sign_pending = 0;
        slot_info[1] = slot1_info;
        write8(slot1_info + 43, 0);
        write32(direction_at, untouched);
        write32(buttons_at, untouched);
        LibCall c = help_step();
        EXPECT_EQ(read32(direction_at), 0u);
        EXPECT_EQ(read32(buttons_at), 0u);
        EXPECT_EQ(help_script_ptr, script_at + 1u);
        EXPECT_EQ(help_speaking, k.speaking);
        EXPECT_EQ(help_script_flag, k.flag);
        EXPECT_EQ(voice_queue_active, k.queue);
        ASSERT_EQ(calls_to(attenuation_at).size(), k.attenuated ? 1u : 0u);
        if (k.attenuated) {
            EXPECT_EQ(calls_to(attenuation_at)[0].args[0], 0u);
        }
        EXPECT_EQ(hero_facing, k.facing);
        EXPECT_EQ(sword_upgrade2, k.command == 3 ? 1 : 0);
        EXPECT_EQ(slot_damage[0], k.command == 3 ? 0 : 5);
        EXPECT_EQ(rubies_sign_pending, k.command == 5 ? 1 : 0);
        EXPECT_EQ(read8(slot1_info + 43), k.command == 5 ? 30 : 0);
        expect_kept(c);
        expect_writes_only(c, {range_of(direction_at, 8), range_of(help_repeat), range_of(help_input),
                               range_of(help_script_ptr), range_of(voice_queue_active), range_of(help_speaking),
                               range_of(help_script_flag), range_of(hero_facing), range_of(sword_upgrade2),
                               range_of(slot_damage, 0), range_of(rubies_sign_pending), range_of(slot1_info + 43, 1)});
        // The command took one call: the next answers the script's next step.
        help_speaking = 0;
        // Speaking is cleared before this step because a voice command with play_done at 0 leaves
        // it at 1, and the script would then wait instead of answering.
        Answer next = step();
        EXPECT_EQ(next.direction, 2u);
        EXPECT_EQ(next.buttons, 1u);
    }
}

TEST_F(HelpScript, ATableEntryOutsideTheSixGoesOnAtItsGuestAddress) {
    // Entry 2 belongs to the byte 0x82. It gets the distance to the far handler, so the jump must
    // follow the table and not a fixed choice by command number.
    write16(help_command_table_at + 2 * 2, uint16_t(far_handler - help_command_base));
    script({0x82, 255});
    LibCall c = help_step();
    std::vector<uint32_t> expected = {pt_read_at, far_handler};
    EXPECT_EQ(entries_called(), expected);
    // The far handler's double writes no results, so this zero was stored before the jump.
    EXPECT_EQ(read32(direction_at), 0u);
    EXPECT_EQ(help_script_flag, 0) << "the resume handler did not run";
    // The double unlinks the routine's frame itself. Matching A7 and A6 show that the frame was
    // linked and intact when the jump was made.
    EXPECT_EQ(A7, c.caller_sp);
    EXPECT_EQ(A6, c.before.a[6]);
}

TEST_F(HelpScript, WhileAVoiceSpeaksTheScriptWaitsAndTheAnswerStands) {
    script({1, 0x22, 255});
    // The voice has not ended, so the routine must return without touching the results or moving
    // the script.
    help_speaking = 1;
    play_done = 0;
    for (int i = 0; i < 3; i++) {
        // Values that differ from the script's first input (2 and 1), so an answer given too early
        // would be noticed.
        write32(direction_at, 4);
        write32(buttons_at, 2);
        LibCall c = help_step();
        EXPECT_EQ(read32(direction_at), 4u);
        EXPECT_EQ(read32(buttons_at), 2u);
        expect_writes_only(c, {}, "waiting");
    }
    // The flag decides what happens to the voice queue when the speech ends: 0 sets it going
    // again, 1 keeps it held. The attenuation call comes in both cases.
    for (uint8_t flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        write32(call_log_at, 0);
        help_speaking = 1;
        play_done = 1;
        help_script_flag = flag;
        voice_queue_active = 0;
        LibCall c = help_step();
        EXPECT_EQ(help_speaking, 0);
        EXPECT_EQ(voice_queue_active, flag ? 0 : 1);
        ASSERT_EQ(calls_to(attenuation_at).size(), 1u);
        EXPECT_EQ(calls_to(attenuation_at)[0].args[0], 0u);
        EXPECT_EQ(read32(direction_at), 4u) << "the call that ends the wait answers nothing";
        EXPECT_EQ(help_script_ptr, script_at);
        expect_writes_only(c, {range_of(help_speaking), range_of(voice_queue_active)});
    }
    // The first step was not lost during the wait: it is answered now, from the start of the
    // script.
    EXPECT_EQ(step(), (Answer{2, 1}));
}

TEST_F(HelpScript, ARealPressEndsTheInputAndSwitchesToTheIdleScript) {
    // A count of 5 with one call used leaves four repeats, so the press comes in the middle of an
    // input and has to cut it short.
    script({5, 0x22, 255});
    step();
    help_done = 0;
    leave_playfield = 0;
    // The first read finds the button, the second still finds it and the third finds it released.
    // The help call does not return before that third read.
    set_pointer_script({{0x8001}, {0x8001}, {0x8000}});
    LibCall c = help_step();
    EXPECT_EQ(read32(direction_at), 0u);
    EXPECT_EQ(read32(buttons_at), 0u);
    EXPECT_EQ(help_repeat, 0);
    // The rest of the script is dropped, not skipped through. Ending the help is left to the end
    // code that playback meets in the idle script.
    EXPECT_EQ(help_script_ptr, help_script_idle.address());
    EXPECT_EQ(help_done, 1);
    EXPECT_EQ(leave_playfield, 1);
    EXPECT_EQ(help_mode, 1) << "help mode stays until the end code";
    EXPECT_EQ(pointer_reads_made(), 3u) << "get_input waits for the release";
    expect_writes_only(c, {range_of(direction_at, 8), range_of(help_repeat), range_of(help_script_ptr),
                           range_of(help_done), range_of(leave_playfield)});
}

// ---- retrieve_mkt_demo --------------------------------------------------------------

TEST_F(PointerInput, TheDemoTakesOneByteACallWithoutEndMarker) {
    // The new list has no double for retrieve_mkt_demo_at, so the real routine runs.
    install_doubles({{pt_read_at, pt_read_double}});
    // Each byte packs the direction in the low five bits and the buttons in the top three: 0x48 is
    // direction 8 with buttons 2. 0xFF gives 31 and 7 like any other byte and does not end the
    // demo, unlike 255 in a help script.
    const std::vector<uint8_t> bytes = {0x00, 0x21, 0x48, 0xFF, 0x1F, 0x66, 0x87, 0x13};
    for (size_t i = 0; i < bytes.size(); i++) write8(demo_record.address() + uint32_t(i), bytes[i]);
    demo_input_ptr = demo_record.address();
    for (size_t i = 0; i < bytes.size(); i++) {
        SCOPED_TRACE(i);
        LibCall c = call(retrieve_mkt_demo_at, {direction_at, buttons_at});
        EXPECT_EQ(read32(direction_at), bytes[i] & 31u);
        EXPECT_EQ(read32(buttons_at), uint32_t(bytes[i]) >> 5);
        EXPECT_EQ(demo_input, bytes[i]);
        EXPECT_EQ(demo_input_ptr, demo_record.address() + uint32_t(i) + 1);
        expect_writes_only(c, {range_of(direction_at, 8), range_of(demo_input), range_of(demo_input_ptr)});
    }
    // A real press ends it; the record stays where it was.
    demo_interrupted = 0;
    // One read with a button and one without: the press check waits for the release, as in the
    // help.
    set_pointer_script({{0x8002}, {0x8000}});
    call(retrieve_mkt_demo_at, {direction_at, buttons_at});
    EXPECT_EQ(demo_interrupted, 1);
    EXPECT_EQ(read32(direction_at), 0u);
    EXPECT_EQ(read32(buttons_at), 0u);
    // The call that sees the press takes no byte from the record.
    EXPECT_EQ(demo_input_ptr, demo_record.address() + uint32_t(bytes.size()));
}

// ---- get_input and the debounces ------------------------------------------------------

TEST_F(PointerInput, GetInputAnswersAtOnceWithoutAButtonAndOnlyAfterTheReleaseWithOne) {
    struct Case {
        std::vector<PointerRead> reads;
        uint32_t result, reads_made;
    };
    // The result is 1 for any button, not the button value: state 3 also gives 1. Changing from
    // one button to the other does not count as a release, so the last case needs all four reads.
    // A state of 4 has neither button bit and returns at once.
    const Case cases[] = {
        {{{0x8000}}, 0, 1},
        {{{0x0004}}, 0, 1},
        {{{0x8001}, {0x8000}}, 1, 2},
        {{{0x8003}, {0x8001}, {0x8002}, {0x8000}}, 1, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reads_made);
        set_pointer_script(k.reads);
        LibCall c = call(get_input_at, {});
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(pointer_reads_made(), k.reads_made);
        expect_kept(c);
        expect_writes_only(c, {});
    }
}

TEST_F(PointerInput, DebounceTrigWaitsForTheReleaseAndTakesTheReferenceWithoutReCentring) {
    pointer_buttons = 3;
    // Three reads wait for the release and a fourth supplies the position. 741 and 9 halve to 370
    // and 4, both past the limits, so check_stick would have re-centred here.
    set_pointer_script({{0x8001, 10, 10}, {0x8001, 10, 10}, {0x8000, 10, 10}, {0x8000, 741, 9}});
    LibCall c = call(debounce_trig_at, {});
    EXPECT_EQ(pointer_reads_made(), 4u);
    EXPECT_EQ(pointer_x, 370);
    EXPECT_EQ(pointer_y, 4);
    EXPECT_EQ(pointer_prev_x, 370);
    EXPECT_EQ(pointer_prev_y, 4);
    // Waiting for the release must not disturb the stored buttons; the 3 set above is still there
    // although the reads returned other states.
    EXPECT_EQ(uint32_t(pointer_buttons), 3u);
    EXPECT_TRUE(calls_to(pt_set_position_at).empty());
    expect_writes_only(c, pointer_globals());
}

TEST_F(PointerInput, DebounceStickReturnsAtOnceEvenWithAButtonHeld) {
    struct Case {
        uint32_t x, y;
        int32_t x_after, y_after;
    };
    // 500 and 301 halve to 250 and 150 and stay. 20 halves to 10, below the limit of 20, and 731
    // halves to 365, just above 364, so both of these go to the middle.
    const Case cases[] = {{500, 301, 250, 150}, {20, 240, 192, 120}, {731, 240, 192, 120}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        write32(call_log_at, 0);
        stick_direction = 5;
        // Both buttons are down in the only read provided for, so the count of one shows that this
        // routine does not wait for a release.
        set_pointer_script({{0x8003, k.x, k.y}});
        LibCall c = call(debounce_stick_at, {});
        EXPECT_EQ(pointer_reads_made(), 1u);
        EXPECT_EQ(stick_direction, 0u);
        EXPECT_EQ(pointer_x, k.x_after);
        EXPECT_EQ(pointer_y, k.y_after);
        EXPECT_EQ(pointer_prev_x, k.x_after);
        EXPECT_EQ(pointer_prev_y, k.y_after);
        // An x of 192 occurs only in the re-centred cases, so it serves as their mark.
        EXPECT_EQ(calls_to(pt_set_position_at).size(), k.x_after == 192 ? 1u : 0u);
        std::vector<GuestRange> allowed = pointer_globals();
        allowed.push_back(range_of(stick_direction));
        expect_writes_only(c, allowed);
    }
}

TEST_F(PointerInput, DebounceTrigMusicRestartsTheMusicWhileItWaitsOutsideTheHelp) {
    struct Case {
        uint32_t played;
        uint8_t help;
        size_t restarts;
    };
    // Three of the four reads find a button held, and each of them restarts music that has ended.
    // With the music still playing, or in help mode, there is no restart.
    const Case cases[] = {{1, 0, 3}, {0, 0, 0}, {1, 1, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.restarts);
        write32(call_log_at, 0);
        play_done = k.played;
        help_mode = k.help;
        set_pointer_script({{0x8001}, {0x8002}, {0x8001}, {0x8000}});
        LibCall c = call(debounce_trig_music_at, {});
        EXPECT_EQ(pointer_reads_made(), 4u);
        EXPECT_EQ(calls_to(restart_music_at).size(), k.restarts);
        expect_writes_only(c, {});
    }
    set_pointer_script({{0x8000}});
    write32(call_log_at, 0);
    play_done = 1;
    help_mode = 0;
    call(debounce_trig_music_at, {});
    EXPECT_TRUE(calls_to(restart_music_at).empty()) << "no button: no wait";
}

// ---- wait_for_button_press_music ------------------------------------------------------

TEST_F(PointerInput, InHelpModeTheWaitIsTwoHundredFieldsOfDelayedWait) {
    help_mode = 1;
    for (uint32_t pressed : {0u, 1u}) {
        SCOPED_TRACE(pressed);
        write32(call_log_at, 0);
        // This is the answer of the delayed_wait double: 0 for a wait that ran out, 1 for a press.
        write32(double_results_at + 4 * delayed_wait_slot, pressed);
        // A pointer known to differ from the idle script, so the switch after a press can be told
        // from no change.
        help_script_ptr = script_at;
        help_done = 0;
        leave_playfield = 0;
        LibCall c = call(wait_for_button_press_music_at, {});
        std::vector<LoggedCall> made = logged_calls();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].entry, delayed_wait_at);
        EXPECT_EQ(made[0].args[0], help_press_fields);
        // A press here has the same effect as one during the script: idle script next, help done,
        // playfield left.
        if (pressed) {
            EXPECT_EQ(help_script_ptr, help_script_idle.address());
            EXPECT_EQ(help_done, 1);
            EXPECT_EQ(leave_playfield, 1);
            expect_writes_only(c, {range_of(help_script_ptr), range_of(help_done), range_of(leave_playfield)});
        } else {
            expect_writes_only(c, {}, "a timeout changes nothing");
        }
    }
}

TEST_F(PointerInput, TheButtonWaitFeedsTheDimmerEachFieldAndRestartsEndedMusic) {
    for (uint8_t dark : {0, 1}) {
        SCOPED_TRACE(int(dark));
        write32(call_log_at, 0);
        dark_room = dark;
        play_done = 1;
        // The first debounce, the start position, then one read per field:
        // still, moved in x, still, moved in y, still, a press; then the
        // closing debounce.
        set_pointer_script({{0x8000, 100, 100},
                            {0x8000, 100, 100},
                            {0x8000, 100, 100},
                            {0x8000, 102, 100},
                            {0x8000, 102, 100},
                            {0x8000, 102, 98},
                            {0x8000, 102, 98},
                            {0x8002, 102, 98},
                            {0x8002, 102, 98},
                            {0x8000, 102, 98}});
        LibCall c = call(wait_for_button_press_music_at, {});
        // One read for the first debounce, one for the start position, six for the fields and two
        // for the closing debounce.
        EXPECT_EQ(pointer_reads_made(), 10u);
        std::vector<LoggedCall> dimmer = calls_to(screen_dimmer_at);
        // The flag is 1 for a field in which x or y differs from the read before it, and for the
        // press itself. After a move the new position is the reference, so the next still field is
        // 0 again.
        const uint32_t activity[] = {0, 1, 0, 1, 0, 1};
        ASSERT_EQ(dimmer.size(), 6u);
        for (size_t i = 0; i < 6; i++) {
            EXPECT_EQ(dimmer[i].args[0], activity[i]) << i;
            EXPECT_EQ(dimmer[i].args[1], 54000u);
            EXPECT_EQ(dimmer[i].args[2], dark ? 2u : 1u);
            EXPECT_EQ(dimmer[i].args[3], 1u);
            EXPECT_EQ(dimmer[i].args[4], 0u);
        }
        // The field with the press waits for the line event too, so there are as many waits as
        // dimmer calls.
        EXPECT_EQ(calls_to(wait_for_line_event_at).size(), 6u);
        EXPECT_EQ(calls_to(restart_music_at).size(), 6u) << "each field without a press, and the held button after";
        expect_kept(c);
        // The position is compared without going through pointer_x and its companions, so the
        // stick's reference is the same after the wait as before.
        expect_writes_only(c, {});
    }
}

}  // namespace
