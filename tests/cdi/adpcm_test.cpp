/*
 * Checks adpcm_decode_group, which turns one 128-byte sound group into left and right 16-bit
 * samples while updating a four-entry predictor state. The broad tests synthesise waveforms, pack
 * them into groups with the reference encoder and compare the result with the reference decoder or
 * the source wave. The later tests write group bytes by hand and check samples worked out on
 * paper. The state must start from known values and groups must be decoded in order, because each
 * group's first samples are predicted from the last two of the group before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "runtime/cdi/adpcm.h"
#include "tests/cdi/adpcm_reference.h"

namespace {

// Known waveforms, per channel, `count` samples from `offset`.
enum Wave { sine, square, noise, ramp };

int wave_sample(Wave wave, int channel, int i) {
    switch (wave) {
    case sine: return int(std::lround(26000.0 * std::sin(double(i) * (channel ? 0.031 : 0.047))));
    // Flips every 37 samples while a unit holds 28, so the edges fall at shifting places inside
    // the units. The channel term puts the two channels in opposite phase.
    case square: return ((i / 37 + channel) % 2) ? 32767 : -32768;   // drives the clamps
    case noise: {
        // Unsigned arithmetic wraps by definition, so the noise is the same on each run; the same
        // products in int would overflow.
        uint32_t x = uint32_t(i) * 2654435761u + uint32_t(channel) * 40503u;
        x ^= x >> 13;
        x *= 0x5bd1e995u;
        x ^= x >> 15;
        return int(x % 65536) - 32768;
    }
    // The remainder keeps the sign of the dividend: channel 0 runs from -20000 to at most 45535,
    // channel 1 from 0 down to at least -65535. Both ramps therefore pass the 16-bit limits and
    // give the encoder targets it cannot reach.
    case ramp: return (i * (channel ? -211 : 173)) % 65536 - (channel ? 0 : 20000);
    }
    return 0;
}

struct Level {
    const char* name;
    uint8_t coding;
    int samples;   // per channel per group
};

// A unit is 28 samples; a group has 8 units at 4 bits or 4 at 8 bits, and stereo splits them
// between the channels. So 0x11 gives 4 * 28 / 2 = 56 and 0x00 gives 8 * 28 = 224. Only the value
// 1 in the low two bits means stereo, and the rows with 0x40 or 0x20 set expect the same count as
// without it.
const Level levels[] = {
    {"A stereo", 0x11, 56},  {"A mono", 0x10, 112},  {"B stereo", 0x01, 112}, {"B mono", 0x00, 224},
    {"C stereo", 0x05, 112}, {"C mono", 0x04, 224},  {"C stereo emphasis", 0x45, 112},
    {"channel bits 3: mono", 0x07, 224}, {"channel bits 2: mono", 0x02, 224}, {"bits 0x20: 4-bit", 0x21, 112},
};

// Decodes `groups` groups made from `wave` with both decoders, the states
// carried from group to group, and compares every sample and the states.
void compare_with_reference(const Level& level, Wave wave, int groups) {
    const int per_group = level.samples;
    ref::Encoder encoder;
    ref::State reference_state;
    // Laid out as left s1, right s1, left s2, right s2, where s1 is the latest sample and s2 the
    // one before it.
    int32_t state[4] = {0, 0, 0, 0};
    std::vector<int> ref_left, ref_right;
    int parameter_index = 0;
    for (int g = 0; g < groups; g++) {
        std::vector<int> target_left(static_cast<size_t>(per_group)), target_right(static_cast<size_t>(per_group));
        for (int i = 0; i < per_group; i++) {
            target_left[size_t(i)] = wave_sample(wave, 0, g * per_group + i);
            target_right[size_t(i)] = wave_sample(wave, 1, g * per_group + i);
        }
        // Every filter with every range, bits 6-7 set on some units.
        uint8_t parameters[8];
        // The index runs on across groups, so 64 units in a row take in all 4 * 16 pairs. Index 9,
        // for example, gives filter 1, range 2 and the top bits, 0xD2.
        for (int u = 0; u < 8; u++, parameter_index++) {
            int filter = parameter_index % 4;
            int range = (parameter_index / 4) % 16;
            parameters[u] = uint8_t(filter << 4 | range | (parameter_index % 3 == 0 ? 0xC0 : 0));
        }
        uint8_t group[128];
        ref::encode_group(group, level.coding, parameters, target_left.data(), target_right.data(), encoder,
                          uint8_t(0x11 * g));
        // 224 is the largest count per channel, reached by 4-bit mono.
        int16_t left[224], right[224];
        int n = adpcm_decode_group(group, level.coding, state, left, right);
        // A failed ASSERT leaves only this helper, so the calling test still goes on to the next
        // wave.
        ASSERT_EQ(n, per_group) << level.name;
        // The reference appends to its vectors, so this group's samples start at the old size.
        size_t before = ref_left.size();
        ref::decode_group(group, level.coding, reference_state, ref_left, ref_right);
        ASSERT_EQ(ref_left.size() - before, size_t(per_group));
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(left[i], ref_left[before + size_t(i)]) << level.name << " group " << g << " sample " << i;
            ASSERT_EQ(right[i], ref_right[before + size_t(i)]) << level.name << " group " << g << " sample " << i;
        }
        ASSERT_EQ(state[0], reference_state.left.s1) << level.name << " group " << g;
        ASSERT_EQ(state[2], reference_state.left.s2) << level.name << " group " << g;
        if (ref::stereo(level.coding)) {
            ASSERT_EQ(state[1], reference_state.right.s1) << level.name << " group " << g;
            ASSERT_EQ(state[3], reference_state.right.s2) << level.name << " group " << g;
        } else {
            // Mono must not touch the right half, which stays at its initial zeros.
            ASSERT_EQ(state[1], 0);
            ASSERT_EQ(state[3], 0);
        }
    }
}

}   // namespace

// Each level and wave pair starts both decoders from rest, so a failure in one pair cannot spill
// into the next.
TEST(AdpcmDecode, MatchesTheReferenceForEveryLevelFilterAndRange) {
    // 16 groups cycle every filter through every range on each unit position.
    for (const Level& level : levels)
        for (Wave wave : {sine, square, noise, ramp}) compare_with_reference(level, wave, 16);
}

TEST(AdpcmDecode, EncodedWaveformsComeBack) {
    // The encoder and reference agree with the driver above; here the decoded
    // sine follows the source closely when the ranges suit it.
    for (uint8_t coding : {uint8_t(0x05), uint8_t(0x11)}) {
        // The encoder and the decoder state both live outside the group loop; restarting either
        // one alone would break the prediction at each group boundary.
        ref::Encoder encoder;
        int32_t state[4] = {};
        const int per_group = coding == 0x11 ? 56 : 112;
        long worst = 0;
        for (int g = 0; g < 8; g++) {
            std::vector<int> target_left(static_cast<size_t>(per_group)), target_right(static_cast<size_t>(per_group));
            for (int i = 0; i < per_group; i++) {
                target_left[size_t(i)] = wave_sample(sine, 0, g * per_group + i);
                target_right[size_t(i)] = wave_sample(sine, 1, g * per_group + i);
            }
            // The range sets the step size: 256 for 8-bit samples at range 0, and 4096 >> 2 = 1024
            // for nibbles at range 2. This is why the error bounds below differ so much.
            const uint8_t range = coding == 0x11 ? 0 : 2;
            uint8_t parameters[8];
            for (uint8_t& p : parameters) p = uint8_t(0x10 | range);   // filter 1
            uint8_t group[128];
            ref::encode_group(group, coding, parameters, target_left.data(), target_right.data(), encoder);
            int16_t left[224], right[224];
            adpcm_decode_group(group, coding, state, left, right);
            for (int i = 0; i < per_group; i++) {
                worst = std::max(worst, std::labs(long(left[i]) - target_left[size_t(i)]));
                worst = std::max(worst, std::labs(long(right[i]) - target_right[size_t(i)]));
            }
        }
        EXPECT_LT(worst, coding == 0x11 ? 200 : 1200) << int(coding);
    }
}

TEST(AdpcmDecode, PredictorCarriesFromGroupToGroup) {
    // The second group decodes differently after the first than from rest.
    ref::Encoder encoder;
    std::vector<std::vector<uint8_t>> groups(2, std::vector<uint8_t>(128));
    for (int g = 0; g < 2; g++) {
        std::vector<int> l(112), r(112);
        for (int i = 0; i < 112; i++) {
            l[size_t(i)] = wave_sample(sine, 0, g * 112 + i);
            r[size_t(i)] = wave_sample(sine, 1, g * 112 + i);
        }
        uint8_t parameters[8];
        // Even units get 0x24 and odd units 0x34. In 4-bit stereo even units are left and odd ones
        // right, so the left channel runs on filter 2 and the right on filter 3, both of which use
        // s1 and s2.
        for (int u = 0; u < 8; u++) parameters[u] = uint8_t(0x20 | 4 | (u & 1) << 4);   // filters 2 and 3
        ref::encode_group(groups[size_t(g)].data(), 0x05, parameters, l.data(), r.data(), encoder);
    }
    int32_t carried[4] = {};
    int16_t left[224], right[224], fresh_left[224], fresh_right[224];
    adpcm_decode_group(groups[0].data(), 0x05, carried, left, right);
    // Overwrites the first group's output; that call matters only for the state it leaves in
    // carried.
    adpcm_decode_group(groups[1].data(), 0x05, carried, left, right);
    int32_t fresh[4] = {};
    adpcm_decode_group(groups[1].data(), 0x05, fresh, fresh_left, fresh_right);
    EXPECT_NE(left[0], fresh_left[0]);
    EXPECT_NE(right[0], fresh_right[0]);
    ref::State reference;
    std::vector<int> rl, rr;
    ref::decode_group(groups[0].data(), 0x05, reference, rl, rr);
    ref::decode_group(groups[1].data(), 0x05, reference, rl, rr);
    for (int i = 0; i < 112; i++) {
        // The reference vectors hold both groups, so the second begins at index 112.
        EXPECT_EQ(left[i], rl[112 + size_t(i)]) << i;
        EXPECT_EQ(right[i], rr[112 + size_t(i)]) << i;
    }
}

TEST(AdpcmDecode, ZeroGroupDecodesToZeros) {
    uint8_t group[128] = {};
    int32_t state[4] = {};
    int16_t left[224], right[224];
    for (uint8_t coding : {uint8_t(0x00), uint8_t(0x05), uint8_t(0x10), uint8_t(0x11)}) {
        // Refilled with a nonzero value for each coding, so that zeros left by an earlier pass
        // cannot stand in for written ones.
        std::fill(left, left + 224, int16_t(99));
        std::fill(right, right + 224, int16_t(99));
        int n = adpcm_decode_group(group, coding, state, left, right);
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(left[i], 0);
            EXPECT_EQ(right[i], 0);
        }
    }
}

TEST(AdpcmDecode, NibbleScalingAndClampEdges) {
    struct Case {
        const char* what;
        uint8_t parameter;   // of unit 0
        uint8_t nibble0;     // samples 0 and 1 of unit 0
        uint8_t nibble1;
        int32_t s1, s2;      // left state before
        int16_t first, second;
    };
    // A sample is the signed nibble << 12 >> range, plus the rounded prediction, then clamped. In
    // the filter 2 row, s1 = -1 gives (-115 + 32) >> 6 = -2; then s1 = -2 and s2 = -1 give (-230 +
    // 52 + 32) >> 6 = -3. Division truncating toward zero would give -1 and -2.
    const Case cases[] = {
        {"filter 0 range 0 nibble 7", 0x00, 7, 0, 0, 0, 28672, 0},
        {"filter 0 range 0 nibble 8 is -8", 0x00, 8, 0, 0, 0, -32768, 0},
        {"range 15 shifts a negative nibble to -1", 0x0F, 8, 1, 0, 0, -1, 0},
        {"range 13 keeps the sign", 0x0D, 0xF, 7, 0, 0, -1, 3},
        // Filter 1 from full scale: the sum clamps at 32,767 and the next
        // prediction starts from the clamped value (60 * 32767 + 32) >> 6.
        {"clamp high, prediction from the clamped value", 0x10, 7, 0, 32767, 0, 32767, 30719},
        {"clamp low", 0x10, 8, 0, -32768, 0, -32768, -30720},
        {"filter 2 rounds with the arithmetic shift", 0x20, 0, 0, -1, 0, -2, -3},
        {"filter 3 uses s2", 0x30, 0, 0, 100, 200, -19, -115},
    };
    for (const Case& c : cases) {
        uint8_t group[128] = {};
        group[4] = c.parameter;
        group[16] = c.nibble0;        // unit 0 is the low nibble of byte 0 of each row
        // Rows are four bytes wide from byte 16, so this is sample 1 of unit 0.
        group[20] = c.nibble1;
        int32_t state[4] = {c.s1, 0, c.s2, 0};
        int16_t left[224], right[224];
        adpcm_decode_group(group, 0x00, state, left, right);
        EXPECT_EQ(left[0], c.first) << c.what;
        EXPECT_EQ(left[1], c.second) << c.what;
        EXPECT_EQ(right[0], c.first) << c.what << ": mono copies to both";
    }
}

TEST(AdpcmDecode, StereoStateSidesAndMonoLeavesTheRightAlone) {
    uint8_t group[128] = {};
    for (int u = 0; u < 8; u++) group[4 + u] = 0x00;
    // Byte b of a row holds unit 2b in its low nibble and unit 2b + 1 in its high one.
    for (int j = 0; j < 28; j++) group[16 + 4 * j] = 0x73;   // unit 0 nibble 3, unit 1 nibble 7
    int32_t state[4] = {11, 22, 33, 44};
    int16_t left[224], right[224];
    EXPECT_EQ(adpcm_decode_group(group, 0x01, state, left, right), 112);
    EXPECT_EQ(left[0], 3 * 4096);
    EXPECT_EQ(right[0], 7 * 4096);
    EXPECT_EQ(left[28], 0);   // unit 2
    // The nonzero starting state makes these zeros meaningful: the silent units 6 and 7 must have
    // overwritten it.
    EXPECT_EQ(state[0], 0);   // left s1: unit 6's last sample
    EXPECT_EQ(state[1], 0);   // right s1: unit 7's last sample
    EXPECT_EQ(state[2], 0);
    EXPECT_EQ(state[3], 0);
    for (int j = 0; j < 28; j++) group[16 + 4 * j + 3] = 0x50;   // unit 7 nibble 5
    int32_t state2[4] = {11, 22, 33, 44};
    adpcm_decode_group(group, 0x01, state2, left, right);
    EXPECT_EQ(state2[1], 5 * 4096);
    // Unit 7 is constant, so its last two samples, s1 and s2, are equal.
    EXPECT_EQ(state2[3], 5 * 4096);
    // Unit 7 is the right channel's fourth unit, covering samples 84 to 111.
    EXPECT_EQ(right[3 * 28 + 27], 5 * 4096);

    int32_t mono_state[4] = {11, 22, 33, 44};
    EXPECT_EQ(adpcm_decode_group(group, 0x00, mono_state, left, right), 224);
    EXPECT_EQ(mono_state[1], 22);
    EXPECT_EQ(mono_state[3], 44);
    EXPECT_EQ(left[28], 7 * 4096);    // unit 1 follows unit 0 in mono
    EXPECT_EQ(left[7 * 28], 5 * 4096);
    EXPECT_EQ(mono_state[0], 5 * 4096);
    EXPECT_EQ(adpcm_decode_group(group, 0x03, mono_state, left, right), 224);
    EXPECT_EQ(adpcm_decode_group(group, 0x02, mono_state, left, right), 224);
    EXPECT_EQ(adpcm_decode_group(group, 0x10, mono_state, left, right), 112);
    EXPECT_EQ(adpcm_decode_group(group, 0x11, mono_state, left, right), 56);
}

TEST(AdpcmDecode, EightBitSamplesShiftByEight) {
    uint8_t group[128] = {};
    group[4] = 0x00;
    group[5] = 0x01;
    group[16] = 0x7F;   // unit 0 sample 0: 127 << 8
    // At 8 bits each byte of a row is one unit, and unit 1 takes its range of 1 from byte 5. As an
    // odd unit it goes to the right channel: -32768 >> 1 = -16384.
    group[17] = 0x80;   // unit 1 sample 0: -128 << 8 >> 1
    int32_t state[4] = {};
    int16_t left[224], right[224];
    EXPECT_EQ(adpcm_decode_group(group, 0x11, state, left, right), 56);
    EXPECT_EQ(left[0], 127 * 256);
    EXPECT_EQ(right[0], -128 * 128);
}
