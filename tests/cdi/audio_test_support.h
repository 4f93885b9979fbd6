// Shared set-up for the audio driver's tests: a fresh machine with process 1,
// the driver at rest, the host's sound output captured, and helpers for the
// status calls and for moving the emulated clock the way the event pump does.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "runtime/cdi/audio.h"
#include "runtime/cdi/drivers.h"
#include "runtime/host_services.h"
#include "runtime/machine/log.h"
#include "runtime/os9/kernel.h"
#include "tests/cdi/adpcm_reference.h"

struct SubmittedAudio {
    std::vector<int16_t> frames;   // everything handed to the host, left first
    std::vector<int32_t> counts;   // one entry per call
};

inline SubmittedAudio& submitted() {
    static SubmittedAudio captured;
    return captured;
}

inline void capture_submit(const int16_t* frames, int32_t count) {
    submitted().frames.insert(submitted().frames.end(), frames, frames + 2 * count);
    submitted().counts.push_back(count);
}

inline void audio_test_reset() {
    guest_memory_init();
    free_list = {{free_memory_start, free_memory_end - free_memory_start}};
    ram_high_water = free_memory_start;
    for (ProcessRecord& p : process_table) p = ProcessRecord{};
    process_table[0].active = 1;
    process_table[0].pid = 1;
    process_table[1].active = 1;
    process_table[1].pid = 2;
    current_process = &process_table[0];
    cpu = CpuState{};
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    host_services = default_host_services();
    host_services.audio_out_submit = capture_submit;
    submitted() = SubmittedAudio{};
    runahead_active = 0;
    log_level = 1;
    audio_init();
}

// The first instruction count at which the audio time reaches `frame`.
inline int64_t count_at_frame(int64_t frame) { return (frame * 4000000 + 44099) / 44100; }

// Moves the clock to `frame`, running the end-of-map events on the way as the
// event pump does when the count reaches next_audio_event.
inline void run_to_frame(int64_t frame) {
    const int64_t target = count_at_frame(frame);
    while (next_audio_event() <= target) {
        if (next_audio_event() > cpu.instruction_count) cpu.instruction_count = next_audio_event();
        sound_map_event();
    }
    cpu.instruction_count = target;
}

inline uint32_t sm_call(uint16_t function, uint32_t d3 = 0, uint32_t d4 = 0, uint32_t a0 = 0) {
    cpu.d[2] = function;
    cpu.d[3] = d3;
    cpu.d[4] = d4;
    cpu.a[0] = a0;
    return audio_setstat(SS_SM);
}

struct TestMap {
    int32_t id;
    uint32_t buffer;
    std::vector<std::vector<uint8_t>> groups;
};

// A sine per channel (different frequencies, so the channels differ), every
// unit with `parameter`, encoded continuing `encoder`.
inline std::vector<std::vector<uint8_t>> sine_groups(uint8_t coding, int count, double phase, ref::Encoder& encoder,
                                                     uint8_t parameter = 0x12) {
    const int per_group = ref::samples_per_group(coding);
    std::vector<std::vector<uint8_t>> groups;
    for (int g = 0; g < count; g++) {
        std::vector<int> l(static_cast<size_t>(per_group)), r(static_cast<size_t>(per_group));
        for (int i = 0; i < per_group; i++) {
            const double x = phase + g * per_group + i;
            l[size_t(i)] = int(std::lround(20000.0 * std::sin(x * 0.05)));
            r[size_t(i)] = int(std::lround(-12000.0 * std::sin(x * 0.021)));
        }
        uint8_t parameters[8];
        for (uint8_t& p : parameters) p = parameter;
        std::vector<uint8_t> group(128);
        ref::encode_group(group.data(), coding, parameters, l.data(), r.data(), encoder);
        groups.push_back(group);
    }
    return groups;
}

// SM_Creat and the groups written into the new buffer.
inline TestMap make_map(uint8_t coding, int count, double phase = 0) {
    ref::Encoder encoder;
    TestMap map{};
    map.groups = sine_groups(coding, count, phase, encoder);
    if (sm_call(0, coding, uint32_t(count)) != 0) return map;
    map.id = int32_t(cpu.d[0]);
    map.buffer = cpu.a[0];
    for (size_t g = 0; g < map.groups.size(); g++)
        guest_copy_in(map.buffer + uint32_t(g) * 128, map.groups[g].data(), 128);
    return map;
}

// The frames the driver should make of `groups`, decoded from `state`.
inline std::vector<int16_t> expected_map_frames(const std::vector<std::vector<uint8_t>>& groups, uint8_t coding,
                                                ref::State& state) {
    std::vector<int> l, r;
    for (const std::vector<uint8_t>& g : groups) ref::decode_group(g.data(), coding, state, l, r);
    return ref::resample_map(l, r, coding);
}
