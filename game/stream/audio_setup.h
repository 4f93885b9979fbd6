// The game's audio set-up: the sound level, the music file, the two
// one-sector sound maps and the six sound effects, read once from the data
// file into memory and kept for the whole run.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Bits of audio_flags (through its low byte).
inline constexpr uint8_t audio_set_up = 0x04;
inline constexpr uint8_t music_streaming = 0x20;

// The game's sound levels: 0 full, 255 silent.
inline constexpr uint32_t full_level = 0;
inline constexpr uint32_t silent_level = 255;

// Both sound maps hold one audio sector: 18 groups of 4-bit stereo ADPCM at 18.9 kHz.
inline constexpr uint32_t smap_coding = 5;
inline constexpr uint32_t smap_groups = 18;
inline constexpr uint32_t smap_bytes = 2304;
inline constexpr uint32_t sound_group_bytes = 128;

// Fields of the driver's sound map block that the game rewrites.
inline constexpr uint32_t smap_block_buffer = 10;   // long: the groups to play
inline constexpr uint32_t smap_block_size = 14;     // long: their size in bytes
inline constexpr uint32_t smap_block_groups = 26;   // word: their number
inline constexpr uint32_t smap_block_clear = 28;    // word: set to 0

// A sound status block: a status word, then the signal sent at the end.
inline constexpr uint32_t status_block_bytes = 4;
inline constexpr uint32_t status_block_signal = 2;

// An effect record (six of them, 22 bytes apart, in effect_records).
inline constexpr uint32_t effect_record_bytes = 22;
inline constexpr uint32_t effect_count = 6;
inline constexpr uint32_t effect_next = 0;     // long: next record of the queue
inline constexpr uint32_t effect_key = 4;      // long: the queue's sort key
inline constexpr uint32_t effect_flags = 12;   // byte
inline constexpr uint32_t effect_length = 14;  // long: blocks (sectors)
inline constexpr uint32_t effect_data = 18;    // long: the first block
inline constexpr uint8_t effect_waiting = 0x20;
inline constexpr uint8_t effect_mixed = 0x10;

// The effects record of the data file: one channel per effect.
inline constexpr uint32_t effects_channels = 0x3F;

// The signal of a finished sound-map output of the music.
inline constexpr uint32_t sig_audio_out_number = 307;
