// The audio driver's records: sound maps, the streamed-audio ring, the mixer
// and the field output. The entry points the kernel and the event pump call
// are in drivers.h.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/machine/state_stream.h"

inline constexpr int32_t sound_map_count = 32;   // ids 1..31; slot 0 is never used
inline constexpr uint32_t sound_map_block_size = 48;
inline constexpr int32_t audio_ring_size = 176400;   // 4 s; holds at most one frame less
inline constexpr int32_t field_audio_capacity = 8192;
inline constexpr int32_t stream_trim_frames = 22050;
inline constexpr int32_t sector_groups = 18;
inline constexpr int32_t audio_output_rate = 44100;   // frames a second of the field output

inline constexpr uint16_t E_BadSoundMap = 188;
inline constexpr uint16_t E_NoFreeSoundMap = 189;
inline constexpr uint16_t E_NoSoundMapPlaying = 190;

struct SoundMapSlot {
    int32_t in_use;
    int32_t coding;
    int32_t groups;
    uint32_t map_block;
    uint32_t buffer;
};

struct SoundMapPlay {
    int32_t active;
    int32_t id;
    uint32_t status_block;        // 0: none
    std::vector<int16_t> samples; // stereo frames at 44,100 Hz, left first
    int32_t sample_count;
    int64_t start;                // audio time of the first frame
    int32_t pid;
};

struct AudioRing {
    std::vector<int16_t> frames;   // audio_ring_size stereo frames
    int32_t read;
    int32_t write;
};

struct FieldAudio {
    int16_t frames[2 * field_audio_capacity];
    int32_t count;
};

struct AudioState {
    SoundMapSlot slots[sound_map_count];
    SoundMapPlay current;
    SoundMapPlay queued;
    int32_t sound_map_predictor[4];
    // Left to left, left to right, right to right, right to left; 0..255.
    int32_t audio_attenuation[4];
    AudioRing audio_ring;
    // Streamed-audio resampler: fractional read position and the previous sector's last samples.
    double phase;
    int16_t last_left;
    int16_t last_right;
    int32_t stream_predictor[4];
    int64_t rendered;   // audio time up to which output has been produced
    FieldAudio field_audio;
};

extern AudioState audio;
// The state at start: no maps, an empty ring, straight stereo.
AudioState fresh_audio_state();

// 10^(-a/20) for a = 0..127.
extern const double attenuation_gain[128];

// Audio time: 44,100 frames per emulated second.
int64_t audio_time_now();
int32_t audio_ring_count();

void audio_render(int64_t target);
void complete_request(uint32_t status_block, int32_t pid);
void sound_map_stop();
void sound_map_decode(SoundMapPlay& play, int32_t id, int32_t continue_flag);
void audio_serialize(StateStream& stream);
