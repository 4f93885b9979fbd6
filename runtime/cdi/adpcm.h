// CD-i ADPCM sound groups (audio levels A, B and C).
#pragma once

#include <cstdint>

inline constexpr int sound_group_size = 128;
// The most samples one group gives per channel (4-bit mono).
inline constexpr int max_group_samples = 224;

// The coding information byte.
inline bool coding_is_stereo(uint8_t coding) { return (coding & 0x03) == 0x01; }
inline bool coding_is_8bit(uint8_t coding) { return (coding & 0x30) == 0x10; }
inline int32_t coding_rate(uint8_t coding) { return (coding & 0x0C) == 0x04 ? 18900 : 37800; }

// The samples per channel one group of this coding gives: 224 for 4-bit
// mono, 112 for 4-bit stereo and 8-bit mono, 56 for 8-bit stereo.
inline int adpcm_group_samples(uint8_t coding) {
    const int units = coding_is_8bit(coding) ? 4 : 8;
    return 28 * (coding_is_stereo(coding) ? units / 2 : units);
}

// Decodes one 128-byte group. `state` is s1 left, s1 right, s2 left, s2 right
// and is carried into the next group. Returns the samples written per channel
// (112, 56, 224 or 112); in mono both outputs receive the same samples.
int adpcm_decode_group(const uint8_t* group, uint8_t coding, int32_t state[4], int16_t* left, int16_t* right);
