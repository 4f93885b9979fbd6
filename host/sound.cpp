#include "host/sound.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/little_endian.h"
#include "host/log.h"
#include "host/options.h"
#include "host/platform/platform.h"
#include "runtime/machine/log.h"

int32_t sound_device_open;
int32_t current_buffer;
int32_t current_fill;
int16_t sound_blocks[sound_buffer_count][sound_buffer_frames * 2];
FILE* wav_file;
int32_t dump_frames;
static bool end_handler_registered;

void audio_out_open(int32_t rate) {
    // The dumps of "--wav", in the order given: each one replaces the one before.
    for (const char* path : host_options.wav_paths)
        if (wav_dump_open(path) != 0)
            refuse_and_exit("--wav %s: the WAV file cannot be written (%s)", path, std::strerror(errno));
    if (host_options.headless) return;
    if (platform.sound_open(rate, sound_buffer_count) != 0) {
        log_message(1, "waveOutOpen failed; audio disabled");
        return;
    }
    sound_device_open = 1;
    current_buffer = 0;
    current_fill = 0;
}


void wav_header(uint8_t out[44], uint32_t frames) {
    const uint8_t* tags[4] = {reinterpret_cast<const uint8_t*>("RIFF"), reinterpret_cast<const uint8_t*>("WAVE"),
                              reinterpret_cast<const uint8_t*>("fmt "), reinterpret_cast<const uint8_t*>("data")};
    const int at[4] = {0, 8, 12, 36};
    for (int t = 0; t < 4; t++)
        for (int i = 0; i < 4; i++) out[at[t] + i] = tags[t][i];
    put32(out + 4, frames * 4 + 36);
    put32(out + 16, 16);
    put16(out + 20, 1);
    put16(out + 22, 2);
    put32(out + 24, 44100);
    put32(out + 28, 176400);
    put16(out + 32, 4);
    put16(out + 34, 16);
    put32(out + 40, frames * 4);
}

static bool seek_to(FILE* f, int64_t offset, int origin) {
#ifdef _WIN32
    return _fseeki64(f, offset, origin) == 0;
#else
    return std::fseek(f, long(offset), origin) == 0;
#endif
}

// Rewrites the header for the frames written so far and returns to the end.
static void update_wav_header() {
    uint8_t header[44];
    wav_header(header, uint32_t(dump_frames));
    if (seek_to(wav_file, 0, SEEK_SET)) std::fwrite(header, 1, sizeof header, wav_file);
    seek_to(wav_file, 0, SEEK_END);
    std::fflush(wav_file);
}

int32_t wav_dump_open(const char* path) {
    if (wav_file) wav_dump_finish();
    dump_frames = 0;
    wav_file = std::fopen(path, "wb");
    if (!wav_file) return -1;
    uint8_t header[44];
    wav_header(header, 0);
    std::fwrite(header, 1, sizeof header, wav_file);
    std::fflush(wav_file);
    return 0;
}

void wav_dump_finish() {
    if (!wav_file) return;
    update_wav_header();
    std::fclose(wav_file);
    wav_file = nullptr;
}

static void end_handler() { wav_dump_finish(); }

static void append_to_wav(const int16_t* frames, int32_t count) {
    if (!end_handler_registered) {
        end_handler_registered = true;
        std::atexit(end_handler);
    }
    if (count <= 0) return;
    int32_t room = wav_frame_limit - dump_frames;
    int32_t n = count < room ? count : room;
    if (n <= 0) return;
    uint8_t bytes[4096];
    for (int32_t done = 0; done < n;) {
        int32_t part = n - done < 1024 ? n - done : 1024;
        for (int32_t i = 0; i < part * 2; i++) put16(bytes + 2 * i, uint16_t(frames[2 * done + i]));
        std::fwrite(bytes, 4, size_t(part), wav_file);
        done += part;
    }
    dump_frames += n;
    update_wav_header();
}

static int32_t buffers_queued() {
    int32_t queued = 0;
    for (int32_t i = 0; i < sound_buffer_count; i++)
        if (!platform.sound_buffer_done(i)) queued++;
    return queued;
}

void audio_out_submit(const int16_t* frames, int32_t count) {
    if (wav_file) append_to_wav(frames, count);
    if (!sound_device_open || count <= 0) return;
    int32_t at = 0;
    while (at < count) {
        if (!platform.sound_buffer_done(current_buffer)) return;   // the device is behind: drop the rest
        if (current_fill == 0 && buffers_queued() >= sound_queue_limit) return;
        int32_t n = count - at;
        if (n > sound_buffer_frames - current_fill) n = sound_buffer_frames - current_fill;
        int16_t* block = sound_blocks[current_buffer];
        for (int32_t i = 0; i < n * 2; i++) block[(current_fill * 2) + i] = frames[at * 2 + i];
        current_fill += n;
        at += n;
        if (current_fill == sound_buffer_frames) {
            platform.sound_queue(current_buffer, block, sound_buffer_frames);
            current_buffer = (current_buffer + 1) % sound_buffer_count;
            current_fill = 0;
        }
    }
}
