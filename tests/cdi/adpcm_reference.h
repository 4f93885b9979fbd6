// Test-side CD-i / CD-ROM XA ADPCM: a reference decoder written from the
// format's public description (sound units of 28 samples, a shift and one of
// four prediction filters per unit, prediction floor((s1*K0 + s2*K1 + 32)/64)
// with K in 1/64, results clamped to 16 bits), an encoder that makes sound
// groups from known waveforms, the resampling to 44.1 kHz as the driver's
// users expect it, and raw audio sectors. Deliberately independent of the
// driver's own decoder: floating-point floors instead of shifts, one channel
// sequence at a time instead of one unit at a time.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ref {

inline constexpr int k0[4] = {0, 60, 115, 98};
inline constexpr int k1[4] = {0, 0, -52, -55};

struct Channel {
    int64_t s1 = 0;   // previous output
    int64_t s2 = 0;   // the one before
};

struct State {
    Channel left, right;
};

inline bool stereo(uint8_t coding) { return (coding & 3) == 1; }
inline bool eight_bit(uint8_t coding) { return (coding & 0x30) == 0x10; }
inline int units(uint8_t coding) { return eight_bit(coding) ? 4 : 8; }
inline int rate(uint8_t coding) { return (coding & 0x0C) == 0x04 ? 18900 : 37800; }

// The raw signed code of sample j of unit u: a nibble -8..7 or a byte -128..127.
inline int code_of(const uint8_t* group, uint8_t coding, int u, int j) {
    const uint8_t* row = group + 16 + 4 * j;
    if (eight_bit(coding)) return row[u] >= 128 ? row[u] - 256 : row[u];
    int nibble = (row[u / 2] >> (4 * (u % 2))) & 15;
    return nibble >= 8 ? nibble - 16 : nibble;
}

// One decoded sample: the code scaled to 16 bits and shifted by the range
// (a floor, as a signed shift), plus the rounded prediction, clamped.
inline int decode_one(int code, uint8_t coding, int parameter, Channel& c) {
    const int range = parameter % 16;
    const int filter = (parameter / 16) % 4;
    const int bits = eight_bit(coding) ? 8 : 4;
    const double scaled = std::floor(std::ldexp(double(code), 16 - bits - range));
    const double prediction = std::floor(double(k0[filter] * c.s1 + k1[filter] * c.s2 + 32) / 64.0);
    const double value = std::clamp(scaled + prediction, -32768.0, 32767.0);
    c.s2 = c.s1;
    c.s1 = int64_t(value);
    return int(value);
}

// Appends one group's samples: in stereo even units are the left channel and
// odd units the right; in mono every unit, in order, is one channel copied to both.
inline void decode_group(const uint8_t* group, uint8_t coding, State& st, std::vector<int>& left,
                         std::vector<int>& right) {
    const int n_units = units(coding);
    if (stereo(coding)) {
        for (int side = 0; side < 2; side++) {
            Channel& c = side == 0 ? st.left : st.right;
            std::vector<int>& out = side == 0 ? left : right;
            for (int u = side; u < n_units; u += 2)
                for (int j = 0; j < 28; j++) out.push_back(decode_one(code_of(group, coding, u, j), coding, group[4 + u], c));
        }
    } else {
        for (int u = 0; u < n_units; u++)
            for (int j = 0; j < 28; j++) {
                int v = decode_one(code_of(group, coding, u, j), coding, group[4 + u], st.left);
                left.push_back(v);
                right.push_back(v);
            }
    }
}

// Encoder: for each unit the given parameter byte, and per sample the code
// whose decoded value comes closest to the target. Bytes 0-3 and 12-15 carry
// `filler`, which a decoder must not read.
struct Encoder {
    State st;
};

inline void encode_group(uint8_t* group, uint8_t coding, const uint8_t* parameters, const int* target_left,
                         const int* target_right, Encoder& e, uint8_t filler = 0xA5) {
    std::memset(group, 0, 128);
    for (int i = 0; i < 4; i++) group[i] = uint8_t(filler + i);
    for (int i = 12; i < 16; i++) group[i] = uint8_t(filler ^ i);
    const int n_units = units(coding);
    const int codes = eight_bit(coding) ? 256 : 16;
    for (int u = 0; u < n_units; u++) {
        group[4 + u] = parameters[u];
        const bool right_side = stereo(coding) && (u % 2 == 1);
        Channel& c = right_side ? e.st.right : e.st.left;
        const int* target = right_side ? target_right : target_left;
        const int offset = stereo(coding) ? 28 * (u / 2) : 28 * u;
        for (int j = 0; j < 28; j++) {
            int best = 0;
            long best_error = -1;
            for (int code = -codes / 2; code < codes / 2; code++) {
                Channel trial = c;
                long error = std::labs(long(decode_one(code, coding, parameters[u], trial)) - target[offset + j]);
                if (best_error < 0 || error < best_error) {
                    best = code;
                    best_error = error;
                }
            }
            decode_one(best, coding, parameters[u], c);
            uint8_t* row = group + 16 + 4 * j;
            if (eight_bit(coding)) {
                row[u] = uint8_t(best & 0xFF);
            } else {
                row[u / 2] = uint8_t(row[u / 2] | (best & 15) << (4 * (u % 2)));
            }
        }
    }
}

inline int samples_per_group(uint8_t coding) { return 28 * units(coding) / (stereo(coding) ? 2 : 1); }

// A sound map's resampling to 44.1 kHz: linear between sample k and k + 1.
inline std::vector<int16_t> resample_map(const std::vector<int>& left, const std::vector<int>& right, uint8_t coding) {
    const size_t n = left.size();
    const int r = rate(coding);
    const int64_t frames = int64_t(double(n) * 44100.0 / double(r));
    std::vector<int16_t> out;
    for (int64_t i = 0; i < frames; i++) {
        double pos = double(i * r) / 44100.0;
        size_t k = size_t(pos);
        size_t k2 = k + 1 < n ? k + 1 : k;
        double f = pos - double(k);
        out.push_back(int16_t(double(left[k2] - left[k]) * f + double(left[k])));
        out.push_back(int16_t(double(right[k2] - right[k]) * f + double(right[k])));
    }
    return out;
}

// The streamed audio's resampling: linear between sample i - 1 and i, the
// phase and the last samples carried from sector to sector.
struct Stream {
    double phase = 0;
    int last_left = 0, last_right = 0;
};

inline void resample_stream(const std::vector<int>& left, const std::vector<int>& right, uint8_t coding, Stream& s,
                            std::vector<int16_t>& out) {
    const int n = int(left.size());
    const double step = double(rate(coding)) / 44100.0;
    while (s.phase < n) {
        int i = int(s.phase);
        double f = s.phase - i;
        int pl = i == 0 ? s.last_left : left[size_t(i) - 1];
        int pr = i == 0 ? s.last_right : right[size_t(i) - 1];
        out.push_back(int16_t(double(left[size_t(i)] - pl) * f + pl));
        out.push_back(int16_t(double(right[size_t(i)] - pr) * f + pr));
        s.phase += step;
    }
    s.phase -= n;
    s.last_left = left.back();
    s.last_right = right.back();
}

// A raw 2,352-byte Form 2 real-time audio sector with 18 sound groups.
inline std::vector<uint8_t> audio_sector(const std::vector<std::vector<uint8_t>>& groups, uint8_t coding,
                                         uint8_t channel = 0) {
    std::vector<uint8_t> raw(2352, 0);
    raw[0] = 0;
    for (int i = 1; i < 11; i++) raw[size_t(i)] = 0xFF;
    raw[15] = 2;   // mode 2
    for (int copy = 0; copy < 2; copy++) {
        raw[size_t(16 + 4 * copy)] = 1;                 // file
        raw[size_t(17 + 4 * copy)] = channel;
        raw[size_t(18 + 4 * copy)] = 0x20 | 0x04 | 0x40;   // form 2, audio, real time
        raw[size_t(19 + 4 * copy)] = coding;
    }
    for (size_t g = 0; g < groups.size() && g < 18; g++) std::memcpy(&raw[24 + 128 * g], groups[g].data(), 128);
    return raw;
}

}   // namespace ref
