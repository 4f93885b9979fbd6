#include "runtime/cdi/adpcm.h"

// Filter coefficients in units of 1/64.
static const int32_t filter_k0[4] = {0, 60, 115, 98};
static const int32_t filter_k1[4] = {0, 0, -52, -55};

// Arithmetic right shift (the floor of the division by 2^count), spelled out
// without shifting a negative value.
static int64_t shift_right(int64_t value, int count) {
    return value >= 0 ? value >> count : ~(~value >> count);
}

int adpcm_decode_group(const uint8_t* group, uint8_t coding, int32_t state[4], int16_t* left, int16_t* right) {
    const bool stereo = coding_is_stereo(coding);
    const bool eight_bit = coding_is_8bit(coding);
    const int units = eight_bit ? 4 : 8;
    for (int u = 0; u < units; u++) {
        const uint8_t parameter = group[4 + u];
        const int range = parameter & 0x0F;
        const int filter = (parameter >> 4) & 0x03;
        const int channel = stereo ? (u & 1) : 0;
        // State values may come from a state file: the prediction is formed in 64 bits.
        int64_t s1 = state[channel];
        int64_t s2 = state[channel + 2];
        int16_t* out_left;
        int16_t* out_right;
        if (stereo) {
            int16_t* out = channel == 0 ? left : right;
            out_left = out + 28 * (u >> 1);
            out_right = nullptr;
        } else {
            out_left = left + 28 * u;
            out_right = right + 28 * u;
        }
        for (int j = 0; j < 28; j++) {
            int32_t raw;
            if (eight_bit) {
                raw = int32_t(int8_t(group[16 + 4 * j + u])) * 256;
            } else {
                const uint8_t b = group[16 + 4 * j + u / 2];
                int32_t nibble = (u & 1) ? (b >> 4) : (b & 0x0F);
                if (nibble >= 8) nibble -= 16;
                raw = nibble * 4096;
            }
            int64_t sample = shift_right(raw, range) +
                             shift_right(filter_k0[filter] * s1 + filter_k1[filter] * s2 + 32, 6);
            if (sample > 32767) sample = 32767;
            if (sample < -32768) sample = -32768;
            s2 = s1;
            s1 = sample;
            out_left[j] = int16_t(sample);
            if (out_right) out_right[j] = int16_t(sample);
        }
        state[channel] = int32_t(s1);
        state[channel + 2] = int32_t(s2);
    }
    return adpcm_group_samples(coding);
}
