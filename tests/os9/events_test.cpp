// The emulated clock: device timers, the event pump's passes, alarms and F$Time.
#include <gtest/gtest.h>

#include <string>

#include "runtime/os9/events.h"
#include "tests/os9/kernel_support.h"
#include "tests/support/fatal_capture.h"

class Clock : public KernelTest {
  protected:
    // F$Alarm: function, signal, time; returns the id (or the error with carry set).
    static uint32_t set_alarm(uint32_t function, uint32_t signal, uint32_t time) {
        D1 = function;
        D2 = signal;
        D3 = time;
        call(F_Alarm);
        return D0;
    }
    ProcessRecord& main_process() { return process_table[0]; }
};

TEST_F(Clock, InitTimers) {
    next_video_time = next_cd_time = 5;
    cpu.event_deadline = 7;
    init_timers();
    EXPECT_EQ(video_period, 66666);
    EXPECT_EQ(cd_period, 53333);
    EXPECT_EQ(next_video_time, 66666);
    EXPECT_EQ(next_cd_time, 53333);
    EXPECT_EQ(cpu.event_deadline, 53333);
}

TEST_F(Clock, EachTimerFiresWhenDueAndTheDeadlineIsTheNextEvent) {
    struct Step {
        int64_t count;
        int64_t cd, video, deadline;
    };
    const Step steps[] = {
        {53332, 53333, 66666, 53333},      // nothing due yet
        {53333, 106666, 66666, 66666},     // the first CD sector
        {66666, 106666, 133332, 106666},   // the first field
        {106666, 159999, 133332, 133332},  // the second CD sector
    };
    for (const Step& s : steps) {
        cpu.instruction_count = s.count;
        run_event_pump();
        EXPECT_EQ(next_cd_time, s.cd) << s.count;
        EXPECT_EQ(next_video_time, s.video) << s.count;
        EXPECT_EQ(cpu.event_deadline, s.deadline) << s.count;
    }
}

TEST_F(Clock, ALateClockCatchesUpOnePeriodPerPass) {
    // A cyclic alarm due every count fires once in every pass: three passes
    // serve three CD sectors and three fields, and a fourth finds nothing more.
    set_alarm(2, 9, 0);
    ASSERT_EQ(alarm_table[0].period, 1);
    cpu.instruction_count = 200000;
    run_event_pump();
    EXPECT_EQ(next_cd_time, 4 * 53333);
    EXPECT_EQ(next_video_time, 4 * 66666);
    EXPECT_EQ(main_process().signal_count, 4);
    // The alarm is still behind the clock: the deadline is already reached.
    EXPECT_EQ(alarm_table[0].due, 1 + 4);
    EXPECT_EQ(cpu.event_deadline, 5);
}

TEST_F(Clock, AlarmTimesInTicksAndIn256thsOfASecond) {
    struct Case {
        uint32_t time;
        int64_t counts;
    };
    const Case cases[] = {
        {0, 1},                                          // 0 becomes one count
        {1, 40000},
        {0x80000010, 250000},                            // 16/256 s
        {0x80000000, 1},
        {0x7FFFFFFF, int64_t(0x7FFFFFFF) * 40000},       // in 64 bits
        {0xFFFFFFFF, int64_t(0x7FFFFFFF) * 15625},
    };
    for (const Case& c : cases) {
        for (Alarm& a : alarm_table) a = Alarm{};
        cpu.instruction_count = 1000;
        cpu.event_deadline = 53333;
        set_alarm(1, 3, c.time);
        ASSERT_EQ(cpu.flag_c, 0);
        EXPECT_EQ(alarm_table[0].due, 1000 + c.counts) << std::hex << c.time;
        EXPECT_EQ(alarm_table[0].period, 0) << std::hex << c.time;
        EXPECT_EQ(cpu.event_deadline, 1000 + c.counts < 53333 ? 1000 + c.counts : 53333) << std::hex << c.time;
    }
}

TEST_F(Clock, CyclicAlarmFiresEveryPeriodAndOneShotOnce) {
    uint32_t cyclic = set_alarm(2, 505, 0x80000010);
    uint32_t once = set_alarm(1, 506, 10);   // 400,000 counts
    EXPECT_EQ(cyclic, 1u);
    EXPECT_EQ(once, 2u);
    EXPECT_EQ(next_alarm_id, 3);
    EXPECT_EQ(alarm_table[0].pid, 1);
    std::vector<uint32_t> fired;
    for (int64_t count = 0; count <= 1000000; count += 1000) {
        cpu.instruction_count = count;
        run_event_pump();
        ProcessRecord& p = main_process();
        for (int i = 0; i < p.signal_count; i++) fired.push_back(uint32_t(count) << 12 | p.signal_queue[i]);
        p.signal_count = 0;
    }
    const std::vector<uint32_t> expected = {250000u << 12 | 505, 400000u << 12 | 506, 500000u << 12 | 505,
                                            750000u << 12 | 505, 1000000u << 12 | 505};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(alarm_table[0].active, 1);
    EXPECT_EQ(alarm_table[1].active, 0);
}

TEST_F(Clock, DeleteByIdOrAll) {
    uint32_t a = set_alarm(1, 1, 100);
    uint32_t b = set_alarm(2, 2, 100);
    alarm_table[2] = Alarm{1, 7, 99, 3, 500, 0};   // another process's
    D1 = 0;
    D0 = b;
    call(F_Alarm);
    EXPECT_EQ(cpu.flag_c, 0);
    EXPECT_EQ(alarm_table[0].active, 1);
    EXPECT_EQ(alarm_table[1].active, 0);
    EXPECT_EQ(alarm_table[0].id, int32_t(a));
    D1 = 0;
    D0 = 0;
    call(F_Alarm);
    for (const Alarm& alarm : alarm_table) EXPECT_EQ(alarm.active, 0);
}

TEST_F(Clock, SixteenAlarmsAtMost) {
    for (int i = 0; i < 16; i++) {
        set_alarm(1, 1, 5);
        ASSERT_EQ(cpu.flag_c, 0) << i;
    }
    D1 = 0xABCD0001;
    D2 = 1;
    D3 = 5;
    call(F_Alarm);
    EXPECT_EQ(cpu.flag_c, 1);
    EXPECT_EQ(D1, 0xABCD0000u | 207);
}

TEST_F(Clock, AlarmTraceLine) {
    log_level = 2;
    LogCapture log;
    set_alarm(2, 505, 0x80000010);
    EXPECT_NE(log.text().find("F$Alarm fn 2 sig 505 t 80000010 -> id 1"), std::string::npos) << log.text();
}

TEST_F(Clock, ServiceEventsDeliversOneSignalPerYieldAfterThePump) {
    main_process().intercept_pc = 0x0E8100;
    set_alarm(1, 11, 0);
    set_alarm(1, 12, 0);
    cpu.instruction_count = 5;
    cpu.pc = 0x0E1000;
    service_events();
    EXPECT_EQ(cpu.pc, 0x0E8100u);
    EXPECT_EQ(D1, 11u);
    EXPECT_EQ(main_process().signal_count, 1);
    main_process().signal_mask = 0;
    service_events();
    EXPECT_EQ(D1, 12u);
    EXPECT_EQ(main_process().context_depth, 2);
}

TEST_F(Clock, HeadlessTimeCountsFromTheFixedDateInUtc) {
    kernel_headless = 1;
    struct Case {
        int64_t count;
        uint32_t d0, d1, d2, d3;
    };
    const int64_t second = 4000000;
    const Case cases[] = {
        {0, 0, 1996u << 16 | 1 << 8 | 1, 0x00640000, 0},
        // 1996 is a leap year: day 59 of it is 29 February; 37 ticks into the second.
        {(86400 * 59 + 3661) * second + 37 * 40000, 0x010101, 1996u << 16 | 2 << 8 | 29, 0x00640025,
         uint32_t((86400 * 59 + 3661) * 100 + 37)},
        {(86400 * 366 - 1) * second, 23u << 16 | 59 << 8 | 59, 1996u << 16 | 12 << 8 | 31, 0x00640000,
         uint32_t((86400 * 366 - 1) * 100u)},
        {86400 * 366 * second, 0, 1997u << 16 | 1 << 8 | 1, 0x00640000, uint32_t(86400 * 366 * 100u)},
    };
    for (const Case& c : cases) {
        cpu.instruction_count = c.count;
        D0 = 0xFFFF;   // the format asked for is ignored
        EXPECT_EQ(call(F_Time), return_pc);
        EXPECT_EQ(cpu.flag_c, 0);
        EXPECT_EQ(D0, c.d0) << c.count;
        EXPECT_EQ(D1, c.d1) << c.count;
        EXPECT_EQ(D2, c.d2) << c.count;
        EXPECT_EQ(D3, c.d3) << c.count;
    }
}

TEST_F(Clock, TimeOfTheHostClock) {
    kernel_headless = 0;
    cpu.instruction_count = 5 * 40000 + 3;
    call(F_Time);
    EXPECT_GE(D1 >> 16, 2024u);
    EXPECT_GE((D1 >> 8) & 0xFF, 1u);
    EXPECT_LE((D1 >> 8) & 0xFF, 12u);
    EXPECT_LE(D0 >> 16, 23u);
    EXPECT_EQ(D3, 5u);
    EXPECT_EQ(D2, 0x00640005u);
}
