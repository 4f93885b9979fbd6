#include "host/state_checks.h"

#include "host/little_endian.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/drivers.h"
#include "runtime/machine/dispatch.h"
#include "runtime/os9/kernel.h"

const char* cpu_record_fault(const uint8_t record[cpu_record_size]) {
    for (int i = 68; i <= 72; i++)
        if (record[i] > 1) return "a flag that is neither 0 nor 1";
    if (record[73] & ~sr_system_mask) return "system byte bits that do not exist";
    for (int i = 74; i < 80; i++)
        if (record[i] != 0) return "reserved bytes of the cpu record in use";
    for (int i = 100; i < 104; i++)
        if (record[i] != 0) return "reserved bytes of the cpu record in use";
    if (get32(record + 96) > 1) return "a yield request that is neither 0 nor 1";
    return nullptr;
}

bool state_address_allocated(uint32_t address) {
    if (address < free_memory_start || address >= free_memory_end) return false;
    for (const FreeBlock& block : free_list) {
        if (block.start > address) break;   // the list is sorted
        if (address - block.start < block.size) return false;
    }
    return true;
}

static bool inside_a_module(uint32_t address) {
    for (int i = 0; i < module_count && i < module_capacity; i++) {
        const ModuleEntry& m = module_directory[i];
        if (address >= m.address && address - m.address < m.size) return true;
    }
    return false;
}

bool state_resume_pc_sound(uint32_t pc) {
    if (pc & 1 || pc > guest_address_mask) return false;
    if (interp_only && inside_a_module(pc)) return true;
    if (in_translated_range(pc)) return dispatch_array[(pc - recomp_header.range_start) / 2] != nullptr;
    // Guest code that has no translation lives in memory the kernel handed out:
    // the disc's drawing code and the jump table's thunks.
    return state_address_allocated(pc);
}

// A stack pointer of the running program points into its own memory; so does
// a frame pointer, unless it is 0 (the game's main runs without a frame).
static bool frame_pointer_sound(uint32_t address) { return address == 0 || state_address_allocated(address); }

// The registers a run resumes with, as the cpu record or a saved context holds them.
static const char* registers_fault(const uint32_t a[8], uint32_t pc, uint32_t expected_a5) {
    if (!state_resume_pc_sound(pc)) return "a program counter no run can resume at";
    if (a[5] != expected_a5) return "an A5 that is not the main module's";
    if (!frame_pointer_sound(a[6])) return "a frame pointer (A6) outside the program's memory";
    if (!state_address_allocated(a[7])) return "a stack pointer (A7) outside the program's memory";
    return nullptr;
}

static const char* processes_fault(uint32_t expected_a5) {
    // A state is saved only while no child process exists, with process 1 running.
    if (fork_block.state != 0) return "a child process";
    if (current_process != &process_table[0]) return "a process other than the main one running";
    for (const ProcessRecord& p : process_table) {
        if (!p.active) continue;   // an ended process's records are never used again
        if (p.intercept_pc != 0) {
            if (!state_resume_pc_sound(p.intercept_pc)) return "an intercept handler no run can start at";
            if (!state_address_allocated(p.intercept_a6)) return "an intercept handler's A6 outside the program's memory";
        }
        for (int i = 0; i < p.context_depth; i++) {
            const SignalContext& c = p.contexts[i];
            if (c.ccr & ~0x1F) return "a saved context's condition codes with bits that do not exist";
            if (c.sr_system & ~sr_system_mask) return "a saved context's system byte with bits that do not exist";
            if (c.reserved[0] != 0 || c.reserved[1] != 0) return "a saved context's reserved bytes in use";
            if (const char* fault = registers_fault(c.a, c.pc, expected_a5)) return fault;
        }
    }
    return nullptr;
}

// A state's times go with its clock. Each device time is served in full at
// every pump, so it lies within a second of the clock; an alarm lies within
// what F$Alarm can set of it, except that a cyclic alarm may lag the clock
// without bound (it fires once a pump and catches up over several), though it
// is never earlier than its own period nor more than one period ahead. The
// deadline is never later than the earliest event (an event would be missed)
// nor more than a second before the clock, unless an event is. The audio
// driver's rendered time and playing map lie within a second of the clock's
// audio time (a map no more than its length before it).
static const char* times_fault() {
    const int64_t now = cpu.instruction_count, window = restored_time_window;
    auto near = [now](int64_t time, int64_t before, int64_t after) {
        return time >= now - before && time <= now + after;
    };
    if (!near(next_video_time, window, window) || !near(next_cd_time, window, window))
        return "a device time far from the clock";
    int64_t earliest = next_video_time < next_cd_time ? next_video_time : next_cd_time;
    for (const Alarm& alarm : alarm_table) {
        if (!alarm.active) continue;
        if (alarm.period > 0) {
            if (alarm.due < alarm.period || alarm.due > now + alarm.period) return "a cyclic alarm off its period";
        } else if (alarm.due < 1 || !near(alarm.due, longest_alarm_counts, longest_alarm_counts)) {
            return "an alarm far from the clock";
        }
        if (alarm.due < earliest) earliest = alarm.due;
    }
    const int64_t audio_now = audio_time_now(), audio_window = 44100;
    if (audio.rendered < audio_now - audio_window || audio.rendered > audio_now + audio_window)
        return "rendered sound far from the clock";
    const SoundMapPlay& map = audio.current;
    if (map.active && (map.start < audio_now - map.sample_count - audio_window || map.start > audio_now + audio_window))
        return "a sound map far from the clock";
    const int64_t audio_event = next_audio_event();
    if (audio_event < earliest) earliest = audio_event;
    const int64_t lowest = (earliest < now ? earliest : now) - window;
    if (cpu.event_deadline > earliest || cpu.event_deadline < lowest) return "a deadline that does not go with the events";
    return nullptr;
}

const char* restored_state_fault(uint32_t running_a5) {
    if (const char* fault = times_fault()) return fault;
    if (expected_a5 != running_a5) return "another main module's A5";
    if (const char* fault = registers_fault(cpu.a, cpu.pc, expected_a5)) return fault;
    return processes_fault(expected_a5);
}
