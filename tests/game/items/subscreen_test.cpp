// call_subscreen: the list built and highlighted, the slides given the
// buffers as received, moves once per frame tick and every 9 ticks with the
// stick held, the sound and dimmer per tick, and the close by a button or a
// leave request. frame_tick comes from an alarm on the emulated clock: the
// yield service raises it once the instruction count has passed the next
// tick, so the plain run (yields only when a tick is due) and the run with a
// yield at every back-edge see every tick at the same instruction.
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "game/items/subscreen.h"
#include "game/items/tool_list.h"
#include "tests/game/items/items_support.h"
#include "tools/discbuild/vorn_module.h"

namespace {

constexpr uint32_t sub_buffer = 0x300000;
constexpr uint32_t under_buffer = 0x320000;
constexpr uint32_t voice_list_at = 0x0B0100;

// The alarm: the instruction count of the next tick (two longs) and the
// ticks raised so far.
constexpr uint32_t alarm_at = 0x0E3000;
constexpr uint32_t alarm_end = alarm_at + 12;
constexpr int64_t tick_period = 400;

// The stick script: +0 count, +4 next, then (direction, buttons, leave)
// longs per check_stick call; past its end button 1 is pressed.
constexpr uint32_t script_at = 0x0E1000;
constexpr uint32_t script_capacity = 200;
constexpr uint32_t script_end = script_at + 8 + 12 * script_capacity;

struct Reading {
    uint32_t direction = 0, buttons = 0, leave = 0;
};

void set_script(const std::vector<Reading>& readings) {
    guest_write32(script_at, uint32_t(readings.size()));
    guest_write32(script_at + 4, 0);
    for (size_t i = 0; i < readings.size() && i < script_capacity; i++) {
        const uint32_t at = script_at + 8 + 12 * uint32_t(i);
        guest_write32(at, readings[i].direction);
        guest_write32(at + 4, readings[i].buttons);
        guest_write32(at + 8, readings[i].leave);
    }
}

uint32_t stick_double(uint32_t entry) {
    wide_log(entry);
    const uint32_t n = guest_read32(script_at), i = guest_read32(script_at + 4);
    Reading r{0, 1, 0};
    if (i < n) {
        const uint32_t at = script_at + 8 + 12 * i;
        r = {guest_read32(at), guest_read32(at + 4), guest_read32(at + 8)};
    }
    guest_write32(script_at + 4, i + 1);
    guest_write32(arg(1), r.direction);
    pointer_buttons = r.buttons;
    if (r.leave) leave_playfield = 1;
    return pop32();
}

// restart_music and start_voice_over: a new play has begun.
uint32_t play_double(uint32_t entry) {
    wide_log(entry);
    play_done = 0;
    return pop32();
}

int64_t next_tick() { return int64_t(uint64_t(guest_read32(alarm_at)) << 32 | guest_read32(alarm_at + 4)); }
void set_next_tick(int64_t at) {
    guest_write32(alarm_at, uint32_t(uint64_t(at) >> 32));
    guest_write32(alarm_at + 4, uint32_t(uint64_t(at)));
}
uint32_t ticks_raised() { return guest_read32(alarm_at + 8); }

void (*outer_service)() = nullptr;
bool yielding_everywhere = false;

void raise_due_tick() {
    if (cpu.instruction_count < next_tick()) return;
    frame_tick = 1;
    set_next_tick(next_tick() + tick_period);
    guest_write32(alarm_at + 8, ticks_raised() + 1);
}

void alarm_service() {
    if (outer_service) outer_service();
    raise_due_tick();
    if (!yielding_everywhere) cpu.event_deadline = next_tick();
}

// Runs call_subscreen with the alarm: in the harness's plain run the
// deadline is the next tick, in its run with yields every back-edge yields.
void run_with_alarm() {
    outer_service = yield_service;
    const int64_t deadline = cpu.event_deadline;
    yielding_everywhere = deadline != std::numeric_limits<int64_t>::max();
    yield_service = alarm_service;
    if (!yielding_everywhere) cpu.event_deadline = next_tick();
    run_guest(call_subscreen_at);
    yield_service = outer_service;
    cpu.event_deadline = deadline;
}

class Subscreen : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        install_doubles({{draw_initial_subscreen_at, logging_double},
                         {highlight_item_at, logging_double},
                         {unhighlight_item_at, logging_double},
                         {scroll_on_subscreen_at, logging_double},
                         {scroll_off_subscreen_at, logging_double},
                         {debounce_trig_music_at, logging_double},
                         {debounce_stick_at, logging_double},
                         {check_stick_at, stick_double},
                         {screen_dimmer_at, logging_double},
                         {wait_for_line_event_at, logging_double},
                         {restart_music_at, play_double},
                         {start_voice_over_at, play_double},
                         {reinit_lct_A_at, logging_double}});
        guest_write32(wide_log_at, 0);
        const std::array<int16_t, 9> table = vorn_default_stick_move_table();
        for (uint32_t k = 0; k < 9; k++) guest_write16(stick_move_table_at + 2 * k, uint16_t(table[k]));
        hold({});
        selected_tool = uint8_t(no_tool);
        frame_tick = 0;
        help_mode = 0;
        play_done = 0;
        dark_room = 0;
        leave_playfield = 0;
        pointer_buttons = 0;
        set_script({});
        set_next_tick(cpu.instruction_count + tick_period);
        guest_write32(alarm_at + 8, 0);
    }
    static void hold(const std::vector<uint32_t>& items) {
        for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 0;
        for (uint32_t i : items) item_quantity[i] = 2;
    }
    LibCall open() {
        return run_twice(run_with_alarm,
                         {.args = {sub_buffer, under_buffer, 0}, .twice = true, .host = {}});
    }
    static std::vector<WideCall> calls_to(uint32_t entry, uint32_t args) {
        std::vector<WideCall> out;
        for (const WideCall& c : wide_calls(args))
            if (c.entry == entry) out.push_back(c);
        return out;
    }
    // The highlight changes: +index for a highlight, -(index + 1) for an
    // unhighlight, each with the number of stick readings made before it.
    struct Change {
        int32_t what;
        uint32_t readings;
        bool operator==(const Change&) const = default;
    };
    static std::vector<Change> changes() {
        std::vector<Change> out;
        uint32_t readings = 0;
        for (const WideCall& c : wide_calls(2)) {
            if (c.entry == check_stick_at) readings++;
            if (c.entry == highlight_item_at || c.entry == unhighlight_item_at) {
                EXPECT_EQ(c.args[1], sub_buffer);
                const int32_t i = int32_t(c.args[0]);
                out.push_back({c.entry == highlight_item_at ? i : -(i + 1), readings});
            }
        }
        return out;
    }
    // Only the subscreen's own globals, the call log, the script and the
    // alarm may change.
    static void expect_writes_only(const LibCall& c) {
        const std::vector<uint32_t> changed = changed_outside(
            c, {{wide_log_at, wide_log_end}, {script_at, script_end}, {alarm_at, alarm_end},
                {tool_list.address(), tool_list.address() + 10}, {tool_count.address(), tool_count.address() + 4},
                {tool_hold_count.address(), tool_hold_count.address() + 4},
                {selected_tool.address(), selected_tool.address() + 1},
                {frame_tick.address(), frame_tick.address() + 4}, {play_done.address(), play_done.address() + 4},
                {pointer_buttons.address(), pointer_buttons.address() + 4},
                {voice_queue_ptr.address(), voice_queue_ptr.address() + 4},
                {leave_playfield.address(), leave_playfield.address() + 1},
                {c.caller_sp - 12, c.caller_sp}});
        EXPECT_TRUE(changed.empty()) << changed.size() << " bytes, first at " << std::hex << changed.front();
    }
};

TEST_F(Subscreen, OpensWithTheSelectionHighlightedAndClosesOnAButton) {
    hold({8, 7, 6});
    selected_tool = 7;
    set_script({{0, 0}, {0, 2}});
    LibCall c = open();
    const std::vector<WideCall> log = wide_calls(2);
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(log[0].entry, draw_initial_subscreen_at);
    EXPECT_EQ(log[0].args[0], sub_buffer);
    EXPECT_EQ(log[1], (WideCall{highlight_item_at, {1, sub_buffer}}));
    EXPECT_EQ(log[2], (WideCall{scroll_on_subscreen_at, {sub_buffer, under_buffer}}));
    EXPECT_EQ(log[3].entry, debounce_trig_music_at);
    EXPECT_EQ(log[4].entry, debounce_stick_at);
    EXPECT_EQ(log[5].entry, check_stick_at);
    EXPECT_EQ(log[log.size() - 2], (WideCall{scroll_off_subscreen_at, {sub_buffer, under_buffer}}));
    EXPECT_EQ(log.back().entry, reinit_lct_A_at);
    EXPECT_EQ(calls_to(check_stick_at, 1).size(), 2u);
    EXPECT_EQ(changes(), (std::vector<Change>{{1, 0}}));
    EXPECT_EQ(selected_tool, 7u);
    EXPECT_EQ(tool_count, 3);
    EXPECT_GT(c.yields, 0);
    expect_kept(c);
    expect_writes_only(c);
}

TEST_F(Subscreen, AnEmptyListHighlightsNothingAndKeepsNoSelection) {
    selected_tool = 7;   // not held
    set_script({{4, 0}, {2, 0}, {6, 0}, {0, 1}});
    LibCall c = open();
    EXPECT_TRUE(changes().empty());
    EXPECT_TRUE(calls_to(wait_for_line_event_at, 1).empty());
    EXPECT_EQ(selected_tool, no_tool);
    EXPECT_EQ(tool_count, 0);
    EXPECT_EQ(calls_to(scroll_off_subscreen_at, 2).size(), 1u);
    expect_writes_only(c);
}

TEST_F(Subscreen, AHeldStickMovesAtOnceThenEveryNineTicks) {
    hold({8, 7, 6, 5, 9});
    selected_tool = 8;
    std::vector<Reading> script(40, Reading{4, 0});
    set_script(script);
    LibCall c = open();
    // Reading 0 moves at once; the tick after it and seven hold ticks (readings
    // 1 to 7) pass; reading 8 moves again, and so on until entry 4.
    EXPECT_EQ(changes(), (std::vector<Change>{{0, 0},
                                              {-1, 1}, {1, 1},
                                              {-2, 9}, {2, 9},
                                              {-3, 17}, {3, 17},
                                              {-4, 25}, {4, 25}}));
    EXPECT_EQ(calls_to(wait_for_line_event_at, 1).size(), 4u);
    EXPECT_EQ(selected_tool, 9u);
    EXPECT_EQ(tool_hold_count, 8u);
    // One reading per tick from the first on: every raised tick was taken.
    EXPECT_EQ(calls_to(check_stick_at, 1).size() + 4, ticks_raised());
    expect_writes_only(c);
}

TEST_F(Subscreen, ReleasedPushesMoveOnceEachAcrossColumns) {
    hold({8, 7, 6, 5, 9, 4, 2});   // 8 7 6 5 9 | 4 2
    selected_tool = 7;             // entry 1
    set_script({{2, 0}, {0, 0}, {0, 0}, {2, 0}, {0, 0}, {4, 0}, {0, 0}, {6, 0}, {0, 0}, {8, 0}, {0, 0}, {9, 0},
                {0, 3}});
    LibCall c = open();
    // Right to 6; right again does nothing; down from 6 is empty (entry 7);
    // left to 1; up to 0; stick code 9 does nothing.
    EXPECT_EQ(changes(), (std::vector<Change>{{1, 0}, {-2, 1}, {6, 1}, {-7, 8}, {1, 8}, {-2, 10}, {0, 10}}));
    EXPECT_EQ(selected_tool, 8u);
    expect_writes_only(c);
}

TEST_F(Subscreen, ButtonsAndTheDimmerFollowTheStickWord) {
    struct Case {
        const char* what;
        Reading reading;
        uint8_t dark;
        bool closes;
        uint32_t activity, mode, buttons_after;
    };
    const Case cases[] = {
        {"stick at rest, no button", {0, 0}, 0, false, 0, 1, 0},
        {"bit 2 only is masked off", {0, 4}, 1, false, 0, 2, 0},
        {"a pushed stick counts as activity", {8, 0}, 0, false, 1, 1, 0},
        {"negative buttons with the stick pushed do not close", {8, 0x80000000u}, 0, false, 1, 1, 0x80000000u},
        {"negative buttons at rest are masked and do not close", {0, 0x80000000u}, 0, false, 0, 1, 0},
        {"button 2 closes", {0, 2}, 0, true, 1, 1, 2},
        {"a leave request closes", {0, 0, 1}, 1, true, 0, 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        guest_write32(wide_log_at, 0);
        hold({8});
        selected_tool = 8;
        dark_room = k.dark;
        leave_playfield = 0;
        set_script({k.reading, {0, 1}});
        open();
        const std::vector<WideCall> dims = calls_to(screen_dimmer_at, 5);
        ASSERT_EQ(dims.size(), k.closes ? 1u : 2u);
        EXPECT_EQ(dims[0].args, (std::vector<uint32_t>{k.activity, 13500, k.mode, 0, 0}));
        EXPECT_EQ(calls_to(check_stick_at, 1).size(), k.closes ? 1u : 2u);
        if (k.closes) {
            EXPECT_EQ(pointer_buttons, k.buttons_after);
        }
    }
}

TEST_F(Subscreen, EachTickRestartsTheMusicOrPlaysTheNextQueuedVoiceOver) {
    for (uint8_t help : {0, 1}) {
        SCOPED_TRACE(int(help));
        guest_write32(wide_log_at, 0);
        help_mode = help;
        voice_queue_active = 1;
        for (uint32_t i = 0; i < 3; i++) guest_write8(voice_list_at + i, uint8_t(200 + i));
        voice_queue_ptr = voice_list_at;
        play_done = 1;
        set_script({{0, 0}, {0, 0}, {0, 1}});
        LibCall c = open();
        // The double starts a play (play_done 0): one start on the first tick.
        EXPECT_EQ(calls_to(restart_music_at, 1).size(), help ? 0u : 1u);
        const std::vector<WideCall> voices = calls_to(start_voice_over_at, 1);
        if (help) {
            ASSERT_EQ(voices.size(), 1u);
            EXPECT_EQ(voices[0].args[0], 200u);
            EXPECT_EQ(voice_queue_ptr, voice_list_at + 1);
        } else {
            EXPECT_TRUE(voices.empty());
            EXPECT_EQ(voice_queue_ptr, voice_list_at);
        }
        expect_writes_only(c);
    }
    // In help mode with an empty queue nothing starts.
    guest_write32(wide_log_at, 0);
    voice_queue_active = 0;
    voice_queue_ptr = voice_list_at;
    play_done = 1;
    set_script({{0, 0}, {0, 1}});
    open();
    EXPECT_TRUE(calls_to(start_voice_over_at, 1).empty());
    EXPECT_TRUE(calls_to(restart_music_at, 1).empty());
}

// ---- a yield storm with a state save and load --------------------------------------

// Every back-edge yields; the state is saved at the third yield inside the
// hold delay, loaded after the run, and run on to the same end.
int storm_hold_yields;
bool storm_saving;
GuestSnapshot storm_save;

void storm_service() {
    raise_due_tick();
    if (storm_saving && cpu.pc == subscreen_hold_wait_at && ++storm_hold_yields == 3) {
        storm_save = take_snapshot();
        storm_saving = false;
    }
}

uint32_t resume_pc, resume_word;
uint32_t resume_double(uint32_t) {
    write32(cpu.a[7], resume_word);
    return resume_pc;
}

TEST_F(Subscreen, AYieldStormRunAndARunFromAStateSavedInTheHoldDelayEndAlike) {
    hold({8, 7, 6, 5, 9, 4});
    selected_tool = 6;
    set_script({{4, 0}, {4, 0}, {4, 0}, {0, 0}, {8, 0}, {0, 0}, {2, 0}, {0, 1}});
    const GuestSnapshot start = take_snapshot();
    // The plain run, for the model.
    push32(0);
    push32(under_buffer);
    push32(sub_buffer);
    const uint32_t caller_sp = A7;
    void (*saved_service)() = yield_service;
    const int64_t saved_deadline = cpu.event_deadline;
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    run_with_alarm();
    const GuestSnapshot plain_end = take_snapshot();
    const std::vector<Change> plain_changes = changes();
    EXPECT_EQ(plain_changes, (std::vector<Change>{{2, 0}, {-3, 1}, {3, 1}, {-4, 5}, {2, 5}}));
    EXPECT_EQ(selected_tool, 6u) << "the moves end back on entry 2";

    restore_snapshot(start);
    install_doubles({{draw_initial_subscreen_at, logging_double},
                     {highlight_item_at, logging_double},
                     {unhighlight_item_at, logging_double},
                     {scroll_on_subscreen_at, logging_double},
                     {scroll_off_subscreen_at, logging_double},
                     {debounce_trig_music_at, logging_double},
                     {debounce_stick_at, logging_double},
                     {check_stick_at, stick_double},
                     {screen_dimmer_at, logging_double},
                     {wait_for_line_event_at, logging_double},
                     {restart_music_at, play_double},
                     {start_voice_over_at, play_double},
                     {reinit_lct_A_at, logging_double},
                     {roll_credits_at, resume_double}});
    push32(0);
    push32(under_buffer);
    push32(sub_buffer);
    yield_service = storm_service;
    cpu.event_deadline = std::numeric_limits<int64_t>::min();
    storm_hold_yields = 0;
    storm_saving = true;
    run_guest(call_subscreen_at);
    ASSERT_FALSE(storm_saving) << "fewer than three yields in the hold delay";
    EXPECT_EQ(A7, caller_sp);
    const GuestSnapshot storm_end = take_snapshot();
    EXPECT_EQ(changes(), plain_changes);
    for (int r = 0; r < 8; r++) EXPECT_EQ(storm_end.cpu.d[r], plain_end.cpu.d[r]) << "D" << r;
    for (int r = 0; r < 8; r++) EXPECT_EQ(storm_end.cpu.a[r], plain_end.cpu.a[r]) << "A" << r;
    EXPECT_EQ(storm_end.cpu.instruction_count, plain_end.cpu.instruction_count);

    restore_snapshot(storm_save);
    resume_pc = cpu.pc;
    resume_word = read32(A7);
    A7 += 4;
    run_guest(roll_credits_at);
    yield_service = saved_service;
    cpu.event_deadline = saved_deadline;
    for (int r = 0; r < 8; r++) EXPECT_EQ(cpu.d[r], storm_end.cpu.d[r]) << "D" << r;
    for (int r = 0; r < 8; r++) EXPECT_EQ(cpu.a[r], storm_end.cpu.a[r]) << "A" << r;
    EXPECT_EQ(cpu.instruction_count, storm_end.cpu.instruction_count);
    EXPECT_TRUE(changed_since(storm_end).empty()) << "guest memory differs after the loaded state's run";
    // The storm and the plain run leave the same guest memory.
    restore_snapshot(plain_end);
    EXPECT_TRUE(changed_since(storm_end).empty()) << "guest memory differs between the plain and the storm run";
}

}  // namespace
