// Sound maps: creation, output with one queued map, stop, close, the play
// status and the mixer's attenuation, on the audio device's status calls.
#include <limits>

#include "runtime/cdi/adpcm.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/drivers.h"
#include "runtime/machine/log.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"

inline constexpr int64_t frames_per_second = 44100;

int64_t audio_time_now() {
    // instruction_count * 44,100 / 4,000,000 without overflowing 64 bits.
    const int64_t count = cpu.instruction_count;
    return count / counts_per_second * frames_per_second +
           count % counts_per_second * frames_per_second / counts_per_second;
}

int64_t next_audio_event() {
    const int64_t never = std::numeric_limits<int64_t>::max();
    if (!audio.current.active) return never;
    const int64_t end = audio.current.start + audio.current.sample_count;
    const int64_t limit = never / counts_per_second - 1;   // beyond it the count would overflow
    if (end > limit) return never;
    if (end < -limit) return std::numeric_limits<int64_t>::min();
    return (end * counts_per_second + frames_per_second - 1) / frames_per_second;
}

void complete_request(uint32_t status_block, int32_t pid) {
    if (status_block == 0) return;
    guest_write8(status_block + 1, uint8_t(guest_read8(status_block + 1) | 1));
    uint16_t signal = guest_read16(status_block + 2);
    if (signal != 0) queue_signal(pid, signal);
}

static bool valid_id(int32_t id) { return id >= 1 && id < sound_map_count; }

void sound_map_decode(SoundMapPlay& play, int32_t id, int32_t continue_flag) {
    if (!continue_flag)
        for (int32_t& value : audio.sound_map_predictor) value = 0;
    SoundMapSlot slot = valid_id(id) ? audio.slots[id] : SoundMapSlot{};
    // The groups the map's block names (its +10 long and +26 word), which the
    // game may point elsewhere than the map's own buffer.
    const uint32_t buffer = slot.in_use ? guest_read32(slot.map_block + 10) : 0;
    const int32_t groups = slot.in_use ? int32_t(guest_read16(slot.map_block + 26)) : 0;
    const uint8_t coding = uint8_t(slot.coding);

    std::vector<int16_t> left(size_t(groups) * max_group_samples);
    std::vector<int16_t> right(left.size());
    size_t n = 0;
    uint8_t group[sound_group_size];
    for (int32_t g = 0; g < groups; g++) {
        guest_copy_out(group, buffer + uint32_t(g) * sound_group_size, sound_group_size);
        n += size_t(adpcm_decode_group(group, coding, audio.sound_map_predictor, &left[n], &right[n]));
    }

    const int32_t rate = coding_rate(coding);
    const int64_t frames = int64_t(double(n) * 44100.0 / double(rate));
    play.samples.assign(size_t(frames) * 2, 0);
    for (int64_t i = 0; i < frames; i++) {
        const double pos = double(i * rate) / 44100.0;
        size_t k = size_t(pos);
        if (k >= n) k = n - 1;
        const size_t k2 = k + 1 < n ? k + 1 : k;
        const double f = pos - double(k);
        play.samples[size_t(i) * 2] = int16_t(double(left[k2] - left[k]) * f + double(left[k]));
        play.samples[size_t(i) * 2 + 1] = int16_t(double(right[k2] - right[k]) * f + double(right[k]));
    }
    play.sample_count = int32_t(frames);

    if (log_level >= 2) {
        uint32_t ck = 0;
        for (uint32_t i = 0; i < uint32_t(groups) * sound_group_size; i++) ck = ck * 31 + guest_read8(buffer + i);
        log_message(2, "sm_decode id %d cyc %lld rendered %lld ck %08x cont %d", id,
                    (long long)cpu.instruction_count, (long long)audio.rendered, ck, continue_flag);
    }
}

void sound_map_event() {
    while (audio.current.active && audio_time_now() >= audio.current.start + audio.current.sample_count) {
        const int64_t end = audio.current.start + audio.current.sample_count;
        audio_render(end);
        const uint32_t finished_block = audio.current.status_block;
        const int32_t finished_pid = audio.current.pid;
        audio.current.active = 0;
        if (audio.queued.active) {
            audio.current.id = audio.queued.id;
            audio.current.status_block = audio.queued.status_block;
            audio.current.pid = audio.queued.pid;
            audio.queued.active = 0;
            sound_map_decode(audio.current, audio.current.id, 1);
            audio.current.start = end;
            audio.current.active = 1;
            if (log_level >= 2) log_message(2, "SM switch to %d at %lld", audio.current.id, (long long)end);
        }
        complete_request(finished_block, finished_pid);
    }
}

void sound_map_stop() {
    audio_render(audio_time_now());
    if (audio.queued.active) {
        audio.queued.active = 0;
        complete_request(audio.queued.status_block, audio.queued.pid);
    }
    if (audio.current.active) {
        audio.current.active = 0;
        complete_request(audio.current.status_block, audio.current.pid);
    }
}

static uint32_t sm_create() {
    int32_t id = 1;
    while (id < sound_map_count && audio.slots[id].in_use) id++;
    if (id == sound_map_count) return E_NoFreeSoundMap;
    const uint8_t coding = uint8_t(cpu.d[3]);
    const uint16_t groups = uint16_t(cpu.d[4]);
    const uint32_t size = uint32_t(groups) * sound_group_size;
    const uint32_t block = mem_alloc(sound_map_block_size, nullptr);
    if (block == 0) return E_MemFul;
    const uint32_t buffer = mem_alloc(size, nullptr);
    if (buffer == 0) {
        mem_free(block, sound_map_block_size);
        return E_MemFul;
    }
    audio.slots[id] = SoundMapSlot{1, coding, groups, block, buffer};
    guest_write16(block + 0, uint16_t(id));
    guest_write32(block + 10, buffer);
    guest_write32(block + 14, size);
    guest_write16(block + 26, groups);
    guest_write8(block + 30, coding);
    cpu.d[0] = uint32_t(id);
    cpu.a[0] = buffer;
    if (log_level >= 2) log_message(2, "SM_Creat coding %02x groups %d -> %d @%06x", coding, groups, id, buffer);
    return 0;
}

static uint32_t sm_out() {
    const int32_t id = int16_t(cpu.d[3]);
    if (!valid_id(id) || !audio.slots[id].in_use) return E_BadSoundMap;
    const uint32_t status_block = cpu.a[0];
    if (status_block != 0) guest_write16(status_block, 0);
    if (audio.current.active) {
        if (audio.queued.active) complete_request(audio.queued.status_block, audio.queued.pid);
        audio.queued.active = 1;
        audio.queued.id = id;
        audio.queued.status_block = status_block;
        audio.queued.pid = current_pid();
        if (log_level >= 2) log_message(2, "SM_Out %d queued", id);
        return 0;
    }
    const int64_t now = audio_time_now();
    audio_render(now);
    audio.current.id = id;
    audio.current.status_block = status_block;
    audio.current.pid = current_pid();
    sound_map_decode(audio.current, id, 0);
    audio.current.start = now;
    audio.current.active = 1;
    if (log_level >= 2) log_message(2, "SM_Out %d start (%d samples)", id, audio.current.sample_count);
    const int64_t end = next_audio_event();
    if (end < cpu.event_deadline) cpu.event_deadline = end;
    return 0;
}

static uint32_t sm_close() {
    const int32_t id = int16_t(cpu.d[3]);
    if (!valid_id(id) || !audio.slots[id].in_use) return 0;
    if ((audio.current.active && audio.current.id == id) || (audio.queued.active && audio.queued.id == id))
        sound_map_stop();
    SoundMapSlot& slot = audio.slots[id];
    // A map of no groups was given the allocator's smallest block; return that too.
    const uint32_t size = uint32_t(slot.groups) * sound_group_size;
    mem_free(slot.buffer, size == 0 ? 1 : size);
    mem_free(slot.map_block, sound_map_block_size);
    slot = SoundMapSlot{};
    return 0;
}

uint32_t audio_setstat(uint32_t code) {
    const uint16_t function = uint16_t(cpu.d[2]);
    switch (code) {
    case SS_SM:
        switch (function) {
        case 0: return sm_create();
        case 1: return sm_out();
        case 2: sound_map_stop(); return 0;
        case 3: return sm_close();
        default: log_message(1, "SM function %x not implemented", function); return 0;
        }
    case SS_Abort:
        sound_map_stop();
        return 0;
    case SS_SD:
        log_message(1, "SD function %x not implemented", function);
        return 0;
    case SC_Atten: {
        audio_render(audio_time_now());
        const uint32_t value = cpu.d[3];
        audio.audio_attenuation[0] = int32_t((value >> 16) & 0xFF);
        audio.audio_attenuation[1] = int32_t((value >> 24) & 0xFF);
        audio.audio_attenuation[2] = int32_t(value & 0xFF);
        audio.audio_attenuation[3] = int32_t((value >> 8) & 0xFF);
        if (log_level >= 2) log_message(2, "SC_Atten %08x", value);
        return 0;
    }
    default:
        log_message(1, "audio setstat %x fn %x", code, function);
        return E_UnkSvc;
    }
}

uint32_t audio_getstat(uint32_t code) {
    const uint16_t function = uint16_t(cpu.d[2]);
    if (code == SS_SM && function == 0) {
        const int32_t id = int16_t(cpu.d[3]);
        if (!valid_id(id) || !audio.slots[id].in_use) return E_BadSoundMap;
        cpu.a[0] = audio.slots[id].map_block;
        return 0;
    }
    if (code == SS_SM && function == 1) {
        const uint32_t at = cpu.a[0];
        if (!audio.current.active) {
            guest_write16(at, 0);
            guest_write16(at + 2, 0);
            guest_write16(at + 4, 0);
            return E_NoSoundMapPlaying;
        }
        guest_write16(at, uint16_t((audio_time_now() - audio.current.start) * 75 / 44100));
        guest_write16(at + 2, uint16_t(int64_t(audio.current.sample_count) * 75 / 44100));
        guest_write16(at + 4, 0);
        return 0;
    }
    log_message(1, "audio getstat %x fn %x", code, function);
    return E_UnkSvc;
}
