// The overworld help: the input steps of the script (the first field's
// "down instead of right", counts, commands), the approach to the start
// point, spoken steps, the ends of the help, and the field wait a button cuts
// short.
#include <gtest/gtest.h>

#include "game/overworld/overworld_help.h"
#include "tests/game/overworld/overworld_support.h"

namespace {

// get_input answers from a list of longs: count, position, values.
constexpr uint32_t input_script_at = 0x0F8000;

uint32_t input_double(uint32_t entry) {
    log_call(entry);
    uint32_t k = guest_read32(input_script_at + 4), n = guest_read32(input_script_at);
    cpu.d[0] = k < n ? guest_read32(input_script_at + 8 + 4 * k) : 0;
    guest_write32(input_script_at + 4, k + 1);
    return pop32();
}

class OverworldHelp : public OverworldTest {
  protected:
    void SetUp() override {
        OverworldTest::SetUp();
        install({{get_input_at, input_double}});
        // The command table as the module lays it out: 0 next voice, 1 last
        // voice, 2 resume voices.
        write16(overworld_command_table, uint16_t(overworld_next_voice_at - overworld_command_base));
        write16(overworld_command_table + 2, uint16_t(overworld_last_voice_at - overworld_command_base));
        write16(overworld_command_table + 4, uint16_t(overworld_resume_voices_at - overworld_command_base));
        help_mode = 1;
        pointer_x = 100;
        pointer_y = 80;
        pointer_buttons = 0;
    }
    static void buttons_at(std::vector<uint32_t> answers) {
        write32(input_script_at, uint32_t(answers.size()));
        write32(input_script_at + 4, 0);
        for (size_t i = 0; i < answers.size(); i++) write32(input_script_at + 8 + 4 * uint32_t(i), answers[i]);
    }
    // The script after its start mark, the pointer past the mark.
    static void script(const std::vector<uint8_t>& bytes) {
        const uint32_t at = uint32_t(help_script.address());
        write8(at, 0xEE);
        for (size_t i = 0; i < bytes.size(); i++) write8(at + 1 + uint32_t(i), bytes[i]);
        help_script_ptr = at + 1;
    }
    LibCall step() {
        LibCall c = call(get_help_instruction_at, {});
        expect_kept(c);
        EXPECT_TRUE(stray_writes(c).empty());
        return c;
    }
};

struct Move {
    int32_t dx, dy;
    uint32_t buttons;
};

TEST_F(OverworldHelp, InputStepsMoveThePointerFieldByField) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<Move> moves;   // per call, the pointer's total move
    };
    const Case cases[] = {
        {"count 3, right: down first, then right", {3, 0x01, 1, 0x00}, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {2, 1, 0}}},
        {"count 0 acts once", {0, 0x01, 1, 0x08}, {{0, 1, 0}, {0, 0, 0}}},
        {"down and right, count 2", {2, 0x05, 1, 0x00}, {{0, 2, 0}, {1, 3, 0}, {1, 3, 0}}},
        {"up wins over down, left over right", {2, 0x0F, 1, 0x00}, {{-1, -1, 0}, {-2, -2, 0}, {-2, -2, 0}}},
        {"buttons from bits 5 to 7", {1, 0x20, 2, 0xE0}, {{0, 0, 1}, {0, 0, 7}, {0, 0, 7}}},
        {"command 3 and up are skipped", {0x83, 0xFE, 1, 0x02}, {{0, 0, 0}, {0, 0, 0}, {-1, 0, 0}}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        script(t.bytes);
        help_step_count = 0;
        pointer_x = 100;
        pointer_y = 80;
        pointer_buttons = 0;
        for (size_t k = 0; k < t.moves.size(); k++) {
            SCOPED_TRACE(testing::Message() << "field " << k + 1);
            step();
            EXPECT_EQ(pointer_x, 100 + t.moves[k].dx);
            EXPECT_EQ(pointer_y, 80 + t.moves[k].dy);
            EXPECT_EQ(pointer_buttons, t.moves[k].buttons);
            EXPECT_EQ(voice_queue_active, 0);
        }
    }
}

TEST_F(OverworldHelp, TheApproachStepsTowardTheStartPointThenOverTheMark) {
    script({1, 0x00});
    help_script_ptr = uint32_t(help_script.address());
    map_step_x = 2;
    map_step_y = -2;
    // (170, 70) on the map: right and up.
    map_cursor_x = 150;
    map_scroll_x = 20;
    map_cursor_y = 70;
    map_scroll_y = 0;
    step();
    EXPECT_EQ(pointer_x, 101);
    EXPECT_EQ(pointer_y, 79);
    EXPECT_EQ(help_script_ptr, uint32_t(help_script.address()));
    // (180, 60): left, y reached.
    map_cursor_x = 160;
    map_cursor_y = 60;
    step();
    EXPECT_EQ(pointer_x, 100);
    EXPECT_EQ(pointer_y, 79);
    EXPECT_EQ(map_step_x, 2);
    EXPECT_EQ(map_step_y, 0);
    // (176, 60): both reached, the mark stepped over.
    help_step_byte = 0x55;
    map_cursor_x = 156;
    step();
    EXPECT_EQ(pointer_x, 100);
    EXPECT_EQ(map_step_x, 0);
    EXPECT_EQ(help_script_ptr, uint32_t(help_script.address()) + 1);
    EXPECT_EQ(help_step_byte, 0);
}

TEST_F(OverworldHelp, TheEndByteEndsTheHelpWithoutHelpDone) {
    script({255});
    help_step_byte = 3;
    help_step_count = 1;
    game_started = 0;
    step();
    EXPECT_EQ(help_mode, 0);
    EXPECT_EQ(help_done, 0);
    EXPECT_EQ(help_step_byte, 0);
    EXPECT_EQ(help_step_count, 0u);
    EXPECT_EQ(pointer_buttons, 2u) << "the overworld opens the menu";
    EXPECT_EQ(pointer_x, 192);
    EXPECT_EQ(pointer_prev_y, 120);
    EXPECT_EQ(keep_music_level, 1);
    std::vector<LoggedCall> c = logged_calls();
    ASSERT_EQ(c.size(), 6u);
    EXPECT_EQ(c[0].entry, get_input_at);
    EXPECT_EQ(c[1].entry, attenuation_at);
    EXPECT_EQ(c[1].args[0], 255u);
    EXPECT_EQ(c[2].entry, abort_rtrs_at);
    EXPECT_EQ(c[3].entry, pt_set_position_at);
    EXPECT_EQ(c[3].args[1], 384u);
    EXPECT_EQ(c[3].args[2], 240u);
    EXPECT_EQ(c[4].entry, sattenuation_at);
    EXPECT_EQ(c[4].args[0], 0u) << "no game started";
    EXPECT_EQ(c[5].entry, play_overworld_music_at);
}

TEST_F(OverworldHelp, ARealButtonEndsTheHelpEvenWhileSpeaking) {
    script({3, 0x01});
    help_speaking = 1;
    help_step_count = 2;
    game_started = 1;
    buttons_at({1});
    step();
    EXPECT_EQ(help_mode, 0);
    EXPECT_EQ(help_done, 1);
    EXPECT_EQ(help_step_count, 0u);
    EXPECT_EQ(help_script_ptr, uint32_t(help_script.address()) + 1) << "the script stays";
    std::vector<uint32_t> s = calls_to(sattenuation_at);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(logged_calls()[s[0]].args[0], 127u) << "a game is on";
}

TEST_F(OverworldHelp, ASpokenStepWaitsForTheEndOfThePlay) {
    for (uint8_t flag : {0, 1}) {
        SCOPED_TRACE(int(flag));
        script({1, 0x01});
        help_speaking = 1;
        help_script_flag = flag;
        voice_queue_active = 0;
        play_done = 0;
        GuestSnapshot s = take_snapshot();
        step();
        EXPECT_EQ(help_speaking, 1);
        EXPECT_EQ(pointer_y, 80);
        play_done = 1;
        step();
        EXPECT_EQ(help_speaking, 0);
        EXPECT_EQ(voice_queue_active, flag == 0 ? 1 : 0);
        EXPECT_EQ(pointer_y, 80) << "the script goes on in the next field";
        EXPECT_EQ(logged_calls().back().entry, attenuation_at);
        EXPECT_EQ(logged_calls().back().args[0], 0u);
        restore_snapshot(s);
    }
}

TEST_F(OverworldHelp, CommandsDispatchThroughTheTableInTheModule) {
    // The table read at dispatch: command 0 leads to resume voices here.
    write16(overworld_command_table, uint16_t(overworld_resume_voices_at - overworld_command_base));
    script({0x80});
    help_script_flag = 1;
    step();
    EXPECT_EQ(help_script_flag, 0);
    EXPECT_EQ(voice_queue_active, 1);
    // Command 1, last voice: still playing, so the script waits.
    for (uint32_t done : {0u, 1u}) {
        SCOPED_TRACE(done);
        script({0x81});
        play_done = done;
        help_speaking = 0;
        help_script_flag = 0;
        guest_write32(call_log_at, 0);
        step();
        EXPECT_EQ(help_speaking, done ? 0 : 1);
        EXPECT_EQ(help_script_flag, 1);
        EXPECT_EQ(calls_to(attenuation_at).size(), done ? 1u : 0u);
    }
    // Command 2, here next voice.
    write16(overworld_command_table + 4, uint16_t(overworld_next_voice_at - overworld_command_base));
    for (uint32_t done : {0u, 1u}) {
        SCOPED_TRACE(done);
        script({0x82});
        play_done = done;
        help_speaking = 0;
        help_step_count = 0;
        pointer_buttons = 3;
        guest_write32(call_log_at, 0);
        step();
        EXPECT_EQ(help_speaking, done ? 0 : 1);
        EXPECT_EQ(voice_queue_active, done ? 1 : 0);
        EXPECT_EQ(help_step_byte, 0);
        EXPECT_EQ(help_step_count, 0u);
        EXPECT_EQ(pointer_buttons, 0u);
        EXPECT_EQ(calls_to(attenuation_at).size(), done ? 1u : 0u);
        EXPECT_EQ(help_script_ptr, uint32_t(help_script.address()) + 2);
    }
}

TEST_F(OverworldHelp, SetHelpOffGivesTheParkedItemsBack) {
    const uint16_t parked[8] = {1, 2, 3, 4, 5, 6, 7, 0x0063};
    for (uint32_t k = 0; k < 8; k++) help_saved_items[k] = parked[k];
    for (uint32_t i = 0; i < 26; i++) item_quantity[i] = uint16_t(900 + i);
    help_script_flag = 1;
    demo_mode = 1;
    selected_tool = 4;
    LibCall c = call(set_help_off_at, {});
    expect_kept(c);
    EXPECT_EQ(help_mode, 0);
    EXPECT_EQ(help_script_flag, 0);
    EXPECT_EQ(demo_mode, 0);
    EXPECT_EQ(selected_tool, 99);
    const std::pair<uint32_t, uint16_t> back[] = {{0, 1}, {19, 2}, {8, 3}, {21, 4}, {24, 5}, {7, 6}, {23, 7}};
    for (auto [item, value] : back) EXPECT_EQ(item_quantity[item], value) << "item " << item;
    EXPECT_EQ(item_quantity[1], 901);
    EXPECT_EQ(item_quantity[22], 922);
}

TEST_F(OverworldHelp, SetMktDemoOffStopsTheDemoAndPlaysTheMusic) {
    demo_mode = 1;
    LibCall c = call(set_mkt_demo_off_at, {});
    expect_kept(c);
    EXPECT_EQ(demo_mode, 0);
    std::vector<LoggedCall> l = logged_calls();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].entry, sattenuation_at);
    EXPECT_EQ(l[0].args[0], 127u);
    EXPECT_EQ(l[1].entry, play_overworld_music_at);
}

TEST_F(OverworldHelp, DelayedWaitCountsFieldsUntilAButton) {
    struct Case {
        int32_t fields;
        std::vector<uint32_t> buttons;
        uint32_t result, waits;
    };
    const Case cases[] = {{5, {}, 0, 5}, {5, {0, 0, 2}, 1, 3}, {0, {1}, 0, 0}, {-3, {1}, 0, 0}, {1, {0, 1}, 0, 1}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.fields);
        guest_write32(call_log_at, 0);
        buttons_at(t.buttons);
        LibCall c = call(delayed_wait_at, {uint32_t(t.fields)});
        expect_kept(c);
        EXPECT_EQ(D0, t.result);
        EXPECT_EQ(calls_to(wait_for_line_event_at).size(), t.waits);
        EXPECT_EQ(calls_to(get_input_at).size(), t.waits);
    }
}

}  // namespace
