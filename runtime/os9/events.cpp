#include "runtime/os9/events.h"

#include <ctime>

#include "runtime/cdi/drivers.h"
#include "runtime/machine/log.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/kernel.h"

Alarm alarm_table[alarm_capacity];
int32_t next_alarm_id = 1;
int64_t next_video_time;
int64_t next_cd_time;
int64_t video_period;
int64_t cd_period;
int32_t kernel_headless;

void init_timers() {
    video_period = field_period;
    cd_period = sector_period;
    next_video_time = field_period;
    next_cd_time = sector_period;
    cpu.event_deadline = sector_period;
}

void run_event_pump() {
    bool fired;
    do {
        fired = false;
        if (cpu.instruction_count >= next_audio_event()) {
            sound_map_event();
            fired = true;
        }
        if (cpu.instruction_count >= next_cd_time) {
            next_cd_time += cd_period;
            cd_sector_tick();
            fired = true;
        }
        if (cpu.instruction_count >= next_video_time) {
            next_video_time += video_period;
            render_field();
            audio_field();
            fired = true;
        }
        for (Alarm& alarm : alarm_table) {
            if (!alarm.active || cpu.instruction_count < alarm.due) continue;
            queue_signal(alarm.pid, uint32_t(alarm.signal));
            if (alarm.period > 0) alarm.due += alarm.period;
            else alarm.active = 0;
        }
    } while (fired);

    int64_t deadline = next_video_time < next_cd_time ? next_video_time : next_cd_time;
    for (const Alarm& alarm : alarm_table)
        if (alarm.active && alarm.due < deadline) deadline = alarm.due;
    int64_t audio = next_audio_event();
    if (audio < deadline) deadline = audio;
    cpu.event_deadline = deadline;
}

void service_events() {
    run_event_pump();
    deliver_signal();
}

uint32_t sys_alarm(uint32_t return_pc) {
    uint32_t function = cpu.d[1] & 0xFFFF;
    if (function == 0) {
        for (Alarm& alarm : alarm_table)
            if (alarm.active && (cpu.d[0] == 0 || uint32_t(alarm.id) == cpu.d[0])) alarm.active = 0;
        return os9_ok(return_pc);
    }
    Alarm* slot = nullptr;
    for (Alarm& alarm : alarm_table)
        if (!alarm.active) {
            slot = &alarm;
            break;
        }
    if (!slot) return os9_error(E_MemFul, return_pc);

    uint32_t t = cpu.d[3];
    int64_t counts = (t & 0x80000000u) ? int64_t(t & 0x7FFFFFFFu) * alarm_fraction_counts : int64_t(t) * tick_counts;
    if (counts == 0) counts = 1;
    slot->active = 1;
    slot->pid = current_pid();
    slot->id = next_alarm_id++;
    slot->signal = int32_t(cpu.d[2] & 0xFFFF);
    slot->due = cpu.instruction_count + counts;
    slot->period = function == 2 ? counts : 0;
    if (slot->due < cpu.event_deadline) cpu.event_deadline = slot->due;
    cpu.d[0] = uint32_t(slot->id);
    if (log_level >= 2)
        log_message(2, "F$Alarm fn %u sig %u t %x -> id %u", function, uint32_t(slot->signal), t, uint32_t(slot->id));
    return os9_ok(return_pc);
}

// The civil date of a day count from 1970-01-01 (proleptic Gregorian).
static void civil_from_days(int64_t days, int64_t* year, int32_t* month, int32_t* day) {
    days += 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t doe = days - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    *day = int32_t(doy - (153 * mp + 2) / 5 + 1);
    *month = int32_t(mp < 10 ? mp + 3 : mp - 9);
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

uint32_t sys_time(uint32_t return_pc) {
    int64_t year;
    int32_t month, day, hour, minute, second;
    if (kernel_headless) {
        // UTC, so that a headless run is the same on every machine.
        int64_t seconds = cpu.instruction_count / counts_per_second + headless_epoch;
        int64_t days = seconds / 86400, in_day = seconds % 86400;
        if (in_day < 0) {
            in_day += 86400;
            days -= 1;
        }
        civil_from_days(days, &year, &month, &day);
        hour = int32_t(in_day / 3600);
        minute = int32_t(in_day / 60 % 60);
        second = int32_t(in_day % 60);
    } else {
        std::time_t now = std::time(nullptr);
        const std::tm* local = std::localtime(&now);
        if (local) {
            year = local->tm_year + 1900;
            month = local->tm_mon + 1;
            day = local->tm_mday;
            hour = local->tm_hour;
            minute = local->tm_min;
            second = local->tm_sec;
        } else {
            year = 1996;
            month = day = 1;
            hour = minute = second = 0;
        }
    }
    int64_t ticks = cpu.instruction_count / tick_counts;
    cpu.d[0] = uint32_t(hour) << 16 | uint32_t(minute) << 8 | uint32_t(second);
    cpu.d[1] = uint32_t(year) << 16 | uint32_t(month) << 8 | uint32_t(day);
    cpu.d[3] = uint32_t(ticks);
    cpu.d[2] = 0x00640000u | uint32_t(ticks % 100);
    return os9_ok(return_pc);
}
