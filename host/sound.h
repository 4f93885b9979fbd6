// Sound output through a ring of polled buffers, and the WAV dump of "--wav".
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int32_t sound_rate = 44100;
inline constexpr int32_t sound_buffer_count = 12;
inline constexpr int32_t sound_buffer_frames = 735;   // 1/60 s
inline constexpr int32_t sound_queue_limit = 4;       // buffers waiting in the device at most
// The most frames whose sizes a WAV header can state.
inline constexpr int32_t wav_frame_limit = 1073741814;

extern int32_t sound_device_open;
extern int32_t current_buffer;   // 0 to 11
extern int32_t current_fill;     // frames already in it, 0 to 735
extern int16_t sound_blocks[sound_buffer_count][sound_buffer_frames * 2];

extern FILE* wav_file;
extern int32_t dump_frames;

// Creates the WAV dumps of "--wav" in turn (one that cannot be created ends
// the program with a message and status 1), then opens the sound device (not
// when headless); when the device fails the program runs silent.
void audio_out_open(int32_t rate);

// One field of stereo frames: to the WAV dump, and into the ring as far as it
// has room. Frames that do not fit are dropped; this never waits.
// host_services.audio_out_submit.
void audio_out_submit(const int16_t* frames, int32_t count);

// Creates the WAV file with a header for 0 frames; the header follows every
// submission, so the file is complete up to the last field at any moment.
// 0, or -1 when the file cannot be created (no dump then).
int32_t wav_dump_open(const char* path);

// The end handler: the final header, and the file closed.
void wav_dump_finish();

// The 44-byte header for a 44.1 kHz 16-bit stereo file of `frames` frames.
void wav_header(uint8_t out[44], uint32_t frames);
