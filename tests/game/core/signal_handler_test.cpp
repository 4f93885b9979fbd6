// The game's signal handler: the dispatch table of the module image, each
// handler block's flags and calls, the numbers it passes on, and its counts.
#include <gtest/gtest.h>

#include "game/core/signal_handler.h"
#include "tests/game/core_support.h"

namespace {

// Calls the game's signal handler with chosen signal numbers and checks the guest state it leaves,
// the calls it makes and the instructions it takes. Signals 500 to 505 each select a signed offset
// from a table in guest memory, and the other numbers tried go on to ac_signal_process. SetUp
// restores the default table and the play pointers before each test; two tests then write a table
// of their own to show that the offsets, not the signal numbers, choose the block. Calls to the
// doubles are logged in guest memory and read back with logged_calls().
constexpr uint32_t pcb_at = 0x0B4000;
constexpr uint32_t pcl_at = 0x0B4100;   // three lists, 28 bytes apart

// The table of the synthetic module: 500 line event, 501 play status,
// 502 and 503 error, 504 ring, 505 alarm.
const int16_t default_table[6] = {signal_line_event_offset, signal_play_status_offset, signal_error_offset,
                                  signal_error_offset,      signal_ring_offset,        signal_alarm_offset};

class SignalHandler : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        write_table(default_table);
        // Arming a line signal passes video_path, so the path has to be open before the handler
        // runs.
        open_video_path();
        play_pcb = pcb_at;
        play_pcl0 = pcl_at;
        play_pcl1 = pcl_at + 28;
        play_pcl2 = pcl_at + 56;
        // A countdown of -1 means that nothing is armed; an armed signal shows 0 in these tests.
        line_signal = LineSignal{0, -1, 0};
        write32(call_log_at, 0);
    }
    static void write_table(const int16_t (&table)[6]) {
        // Entry i belongs to signal 500 + i and is a signed 16-bit offset from
        // signal_dispatch_base. The cast keeps the bit pattern, so negative offsets survive.
        for (int i = 0; i < 6; i++) write16(signal_dispatch_table_at + 2 * uint32_t(i), uint16_t(table[i]));
    }
};

// Host copies of the handler's flags. The field order matters: flags_now() and the rows of the
// case table fill them by position.
struct Flags {
    uint32_t line_event, frame_tick, tick_count, pcl_event, play_failed, play_trigger, play_done;
};

Flags flags_now() {
    return {line_event, frame_tick, tick_count, pcl_event, play_failed, play_trigger, play_done};
}

struct Case {
    const char* what;
    uint32_t signal;
    // Bit 0 sets play_done, bit 4 sets play_trigger, and bit 15 sets both play_failed and
    // play_done. On top of a base of 28 instructions they add 2, 5 and 4, so 0x8011 takes 39.
    uint16_t pcb_status;
    // Bit 7 marks an error: 0x7F passes, 0x80 and 0xFF do not. The search ends at the first list
    // that has it, and each list passed before adds 7 instructions, hence 27, 34 and 41.
    uint8_t pcl_ctrl[3];
    Flags expected;              // tick_count starts at 41
    uint32_t passed_on;          // 0: ac_signal_process not called
    bool attenuation;            // attenuation(255) called
    bool armed;                  // a new line signal 500 armed
    int64_t counts;              // own counts (the line signal binding added where armed)
};

TEST_F(SignalHandler, EachSignalSetsItsFlagsAndCallsWhatItsBlockCalls) {
    // The two ends of the range cost differently: 499 leaves with 12 instructions, 506 with 14.
    // 0xFFFFFFFF also takes 12, the path of numbers below 500, so it is compared as signed.
    const Case cases[] = {
        {"499 passed on", 499, 0, {0, 0, 0}, {0, 0, 41, 0, 0, 0, 0}, 499, false, false, 12},
        {"506 passed on", 506, 0, {0, 0, 0}, {0, 0, 41, 0, 0, 0, 0}, 506, false, false, 14},
        {"305 passed on", 305, 0, {0, 0, 0}, {0, 0, 41, 0, 0, 0, 0}, 305, false, false, 12},
        {"negative number passed on", 0xFFFFFFFFu, 0, {0, 0, 0}, {0, 0, 41, 0, 0, 0, 0}, 0xFFFFFFFFu, false, false,
         12},
        {"500 line event", 500, 0, {0, 0, 0}, {1, 0, 41, 0, 0, 0, 0}, 0, false, true, 24},
        {"505 alarm", 505, 0, {0, 0, 0}, {0, 1, 42, 0, 0, 0, 0}, 0, false, false, 18},
        {"503 list full", 503, 0, {0, 0, 0}, {0, 0, 41, 0, 1, 0, 1}, 0, false, false, 18},
        {"502 by the module's table", 502, 0, {0, 0, 0}, {0, 0, 41, 0, 1, 0, 1}, 0, false, false, 18},
        {"504 without error", 504, 0, {0x7F, 0x01, 0x40}, {0, 0, 41, 1, 0, 0, 0}, 0, false, false, 37},
        {"504 error in list 0", 504, 0, {0x80, 0x80, 0x80}, {0, 0, 41, 1, 1, 0, 1}, 0, false, false, 27},
        {"504 error in list 1", 504, 0, {0x00, 0xFF, 0x80}, {0, 0, 41, 1, 1, 0, 1}, 0, false, false, 34},
        {"504 error in list 2", 504, 0, {0x00, 0x00, 0x80}, {0, 0, 41, 1, 1, 0, 1}, 0, false, false, 41},
        {"501 end of record", 501, 0x0001, {0, 0, 0}, {0, 0, 41, 0, 0, 0, 1}, 0, false, false, 30},
        {"501 trigger", 501, 0x0010, {0, 0, 0}, {0, 0, 41, 0, 0, 1, 0}, 0, true, false, 33},
        {"501 end and error", 501, 0x8001, {0, 0, 0}, {0, 0, 41, 0, 1, 0, 1}, 0, false, false, 34},
        {"501 error", 501, 0x8000, {0, 0, 0}, {0, 0, 41, 0, 1, 0, 1}, 0, false, false, 32},
        {"501 bit 8 alone", 501, 0x0100, {0, 0, 0}, {0, 0, 41, 0, 0, 0, 0}, 0, false, false, 28},
        {"501 every bit", 501, 0x8011, {0, 0, 0}, {0, 0, 41, 0, 1, 1, 1}, 0, true, false, 39},
    };
    // Arming is measured once by itself, so its cost can be added to the armed row without a fixed
    // number here.
    LibCall arm = call(dc_line_signal_at, {video_path, 500, 0});
    const int64_t arm_counts = arm.counts;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write32(call_log_at, 0);
        // Needed in the first round too, because the measuring call above left a signal armed.
        line_signal = LineSignal{0, -1, 0};
        line_event = 0;
        frame_tick = 0;
        // A start other than 0 tells an increment from a plain store of 1.
        tick_count = 41;
        pcl_event = 0;
        play_failed = 0;
        play_trigger = 0;
        play_done = 0;
        write16(pcb_at, k.pcb_status);
        // The control byte is the first byte of each list.
        for (int i = 0; i < 3; i++) write8(pcl_at + 28 * uint32_t(i), k.pcl_ctrl[i]);
        LibCall c = call(signal_handler_at, {k.signal});
        Flags f = flags_now();
        EXPECT_EQ(f.line_event, k.expected.line_event);
        EXPECT_EQ(f.frame_tick, k.expected.frame_tick);
        EXPECT_EQ(f.tick_count, k.expected.tick_count);
        EXPECT_EQ(f.pcl_event, k.expected.pcl_event);
        EXPECT_EQ(f.play_failed, k.expected.play_failed);
        EXPECT_EQ(f.play_trigger, k.expected.play_trigger);
        EXPECT_EQ(f.play_done, k.expected.play_done);
        std::vector<LoggedCall> calls = logged_calls();
        // No row asks for both calls, so the expected one is at index 0 in either check below.
        size_t expected_calls = (k.passed_on ? 1 : 0) + (k.attenuation ? 1 : 0);
        ASSERT_EQ(calls.size(), expected_calls);
        if (k.passed_on) {
            EXPECT_EQ(calls[0].entry, ac_signal_process_at);
            EXPECT_EQ(calls[0].args[0], k.passed_on);
        }
        if (k.attenuation) {
            EXPECT_EQ(calls[0].entry, attenuation_at);
            EXPECT_EQ(calls[0].args[0], 255u);
        }
        // The block for 500 must arm the signal again itself; in the other rows the -1 from the
        // reset has to survive.
        if (k.armed) {
            EXPECT_EQ(line_signal.signal, 500);
            EXPECT_EQ(line_signal.countdown, 0);
        } else {
            EXPECT_EQ(line_signal.countdown, -1);
        }
        EXPECT_EQ(c.counts, k.counts + (k.armed ? arm_counts : 0));
        expect_kept(c);
        // A6 is the handler's frame pointer while it runs, so it must be back at the caller's
        // value.
        EXPECT_EQ(A6, c.before.a[6]);
        std::vector<uint32_t> changed = changed_outside_data(c);
        EXPECT_TRUE(changed.empty()) << std::hex << (changed.empty() ? 0 : changed[0]);
    }
}

TEST_F(SignalHandler, ARingErrorInTheSecondListStopsBeforeTheThird) {
    // The third list lies where reading it would be noticed: its byte is
    // changed between the two cases and the results must not differ.
    for (uint8_t third : {uint8_t(0x00), uint8_t(0x80)}) {
        write8(pcl_at, 0);
        write8(pcl_at + 28, 0x80);
        write8(pcl_at + 56, third);
        play_failed = 0;
        play_done = 0;
        pcl_event = 0;
        LibCall c = call(signal_handler_at, {504});
        // The same cost as stopping at list 1 in the case table; going on to the third list would
        // add 7.
        EXPECT_EQ(c.counts, 34) << int(third);
        EXPECT_EQ(uint32_t(pcl_event), 1u);
        EXPECT_EQ(uint32_t(play_failed), 1u);
        EXPECT_EQ(uint32_t(play_done), 1u);
    }
}

TEST_F(SignalHandler, TwoAlarmsRaiseTheTickCountByTwo) {
    tick_count = 0xFFFFFFFFu;
    frame_tick = 0;
    call(signal_handler_at, {505});
    call(signal_handler_at, {505});
    // The flag is set, not counted, so two alarms leave it at 1 while the count goes from
    // 0xFFFFFFFF through 0 to 1.
    EXPECT_EQ(uint32_t(frame_tick), 1u);
    EXPECT_EQ(uint32_t(tick_count), 1u);   // wraps at 2^32
}

TEST_F(SignalHandler, TheTableDecidesWhichBlockASignalReaches) {
    // 500 and 505 exchanged: 500 now ticks the alarm, 505 is the field signal.
    const int16_t swapped[6] = {signal_alarm_offset, signal_play_status_offset, signal_error_offset,
                                signal_error_offset, signal_ring_offset,        signal_line_event_offset};
    write_table(swapped);
    line_event = 0;
    frame_tick = 0;
    tick_count = 0;
    LibCall c = call(signal_handler_at, {500});
    EXPECT_EQ(uint32_t(frame_tick), 1u);
    EXPECT_EQ(uint32_t(line_event), 0u);
    // The same 18 as signal 505 takes with the default table: the cost belongs to the block, not
    // to the number.
    EXPECT_EQ(c.counts, 18);
    call(signal_handler_at, {505});
    EXPECT_EQ(uint32_t(line_event), 1u);
    // The line event block arms its signal even when reached through 505.
    EXPECT_EQ(line_signal.countdown, 0);
}

// A table entry outside the five blocks: execution continues there, with the
// handler's frame and saved D7 on the stack.
uint32_t foreign_block(uint32_t entry) {
    // Must come before the pops, since the logged arguments are found from the stack pointer as it
    // is on entry.
    log_call(entry);
    // Takes the handler's frame down in order: the saved D7 is on top, setting A7 to A6 drops
    // whatever else the frame held, then the caller's A6 and the return address come off. The
    // address returned is where execution goes on.
    cpu.d[7] = pop32();
    cpu.a[7] = cpu.a[6];
    cpu.a[6] = pop32();
    return pop32();
}

TEST_F(SignalHandler, AnOffsetOutsideTheBlocksContinuesThroughTheRunLoop) {
    // Must lie within a signed 16-bit distance of signal_dispatch_base, or the cast in the table
    // below would change the offset.
    constexpr uint32_t target = 0x108cfe;
    // ac_signal_process has a double as well, so a wrong turn into it would be logged and break
    // the expected single call.
    install_doubles({{ac_signal_process_at, recording_double}, {target, foreign_block}});
    const int16_t table[6] = {signal_line_event_offset, signal_play_status_offset,
                              int16_t(target - signal_dispatch_base), signal_error_offset,
                              signal_ring_offset,       signal_alarm_offset};
    // Entry 2, which signal 502 selects, holds the foreign offset; the others keep their usual
    // blocks.
    write_table(table);
    LibCall c = call(signal_handler_at, {502});
    std::vector<LoggedCall> calls = logged_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].entry, target);
    // Above the saved D7: the caller's A6, the return address, the signal.
    EXPECT_EQ(calls[0].args[0], c.before.a[6]);
    EXPECT_EQ(calls[0].args[2], 502u);
    // Covers the handler's own instructions up to the jump.
    EXPECT_EQ(c.counts, 11);
    expect_kept(c);
}

}  // namespace
