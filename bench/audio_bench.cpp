// Audio cost per video field: a sound map always playing (two one-sector maps
// output in turn, as the game streams its music), streamed audio sectors at 75
// per second decoded into the ring, and the field's mixing and hand-over.
// Prints the time per field, for the whole audio work and for audio_field.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "runtime/cdi/audio.h"
#include "runtime/cdi/drivers.h"
#include "runtime/host_services.h"
#include "runtime/os9/kernel.h"

static uint32_t random_state = 12345;
static uint8_t next_byte() {
    random_state = random_state * 1103515245u + 12345u;
    return uint8_t(random_state >> 16);
}

// A group of random samples with sound parameters that keep it in range.
static void random_group(uint8_t* group) {
    for (int i = 0; i < 128; i++) group[i] = next_byte();
    for (int u = 0; u < 8; u++) group[4 + u] = uint8_t((u & 3) << 4 | (4 + u % 5));
}

static int64_t sink;
static void count_frames(const int16_t* frames, int32_t count) { sink += count ? frames[0] : 0; }

static uint32_t setstat(uint32_t code, uint16_t function, uint32_t d3, uint32_t d4 = 0) {
    cpu.d[2] = function;
    cpu.d[3] = d3;
    cpu.d[4] = d4;
    cpu.a[0] = 0;
    return audio_setstat(code);
}

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int fields = quick ? 120 : 60 * 120;

    guest_memory_init();
    free_list = {{free_memory_start, free_memory_end - free_memory_start}};
    process_table[0].active = 1;
    process_table[0].pid = 1;
    current_process = &process_table[0];
    host_services = default_host_services();
    host_services.audio_out_submit = count_frames;
    audio_init();
    cpu = CpuState{};
    cpu.event_deadline = std::numeric_limits<int64_t>::max();

    int32_t maps[2];
    for (int32_t& id : maps) {
        setstat(0x3B, 0, 0x05, 18);   // 4-bit stereo, 18.9 kHz
        id = int32_t(cpu.d[0]);
        uint8_t group[128];
        for (uint32_t g = 0; g < 18; g++) {
            random_group(group);
            guest_copy_in(cpu.a[0] + 128 * g, group, 128);
        }
    }
    static uint8_t sectors[8][2352];
    for (uint8_t* raw : sectors) {
        std::memset(raw, 0, 2352);
        raw[18] = 0x64;
        raw[19] = 0x01;   // 4-bit stereo, 37.8 kHz
        for (int g = 0; g < 18; g++) random_group(raw + 24 + 128 * g);
    }
    setstat(0x3D, 0, 0x0300FF00 | 0x00050000 | 0x02);   // fractional gains on the straight paths

    using clock = std::chrono::steady_clock;
    clock::duration all{}, field_only{};
    int next_map = 0;
    int64_t next_sector = 0;
    int sector_index = 0;
    setstat(0x3B, 1, uint32_t(maps[next_map]));
    next_map ^= 1;
    for (int f = 1; f <= fields; f++) {
        const int64_t field_end = int64_t(f) * 66666;
        const clock::time_point start = clock::now();
        // The event pump's order within the field: sectors, map ends, the field.
        while (next_sector <= field_end) {
            cpu.instruction_count = next_sector;
            stream_audio_sector(sectors[sector_index]);
            sector_index = (sector_index + 1) % 8;
            next_sector += 53333;
        }
        if (next_audio_event() <= field_end) {
            cpu.instruction_count = next_audio_event();
            sound_map_event();
        }
        if (!audio.queued.active) {
            setstat(0x3B, 1, uint32_t(maps[next_map]));
            next_map ^= 1;
        }
        cpu.instruction_count = field_end;
        const clock::time_point before_field = clock::now();
        audio_field();
        const clock::time_point end = clock::now();
        all += end - start;
        field_only += end - before_field;
    }
    const double field_budget_us = 1e6 / 60.0;
    const double per_field = std::chrono::duration<double, std::micro>(all).count() / fields;
    const double per_render = std::chrono::duration<double, std::micro>(field_only).count() / fields;
    std::printf("%d fields, a sound map playing throughout, 75 streamed sectors per second\n", fields);
    std::printf("%-52s %8.2f us  %6.3f %% of a field\n", "all audio work per field (decodes, mix, output)",
                per_field, 100.0 * per_field / field_budget_us);
    std::printf("%-52s %8.2f us  %6.3f %% of a field\n", "audio_field (735 frames mixed and handed over)",
                per_render, 100.0 * per_render / field_budget_us);
    return sink == 0x7FFFFFFFFFFFFFFF ? 1 : 0;
}
