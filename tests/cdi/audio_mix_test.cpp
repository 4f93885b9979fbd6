#include <gtest/gtest.h>

#include <cmath>

#include "tests/cdi/audio_test_support.h"

namespace {

class AudioMix : public ::testing::Test {
  protected:
    void SetUp() override { audio_test_reset(); }
    void TearDown() override {
        host_services = default_host_services();
        runahead_active = 0;
    }
};

// The frames waiting in the ring, oldest first.
std::vector<int16_t> ring_frames() {
    std::vector<int16_t> out;
    const AudioRing& ring = audio.audio_ring;
    for (int32_t i = ring.read; i != ring.write; i = (i + 1) % audio_ring_size) {
        out.push_back(ring.frames[size_t(i) * 2]);
        out.push_back(ring.frames[size_t(i) * 2 + 1]);
    }
    return out;
}

// Puts frames straight into the ring.
void push_ring(const std::vector<int16_t>& frames) {
    AudioRing& ring = audio.audio_ring;
    for (size_t i = 0; i + 1 < frames.size(); i += 2) {
        ring.frames[size_t(ring.write) * 2] = frames[i];
        ring.frames[size_t(ring.write) * 2 + 1] = frames[i + 1];
        ring.write = (ring.write + 1) % audio_ring_size;
    }
}

// `count` sectors of a stereo or mono sine, encoded continuously, and what
// the ring should hold after them.
struct StreamFixture {
    std::vector<std::vector<uint8_t>> sectors;
    std::vector<int16_t> expected;   // frames, left first
    ref::Stream stream;
    ref::State state;
};

StreamFixture make_stream(uint8_t coding, int count, uint8_t parameter = 0x12) {
    StreamFixture f;
    ref::Encoder encoder;
    for (int s = 0; s < count; s++) {
        std::vector<std::vector<uint8_t>> groups =
            sine_groups(coding, 18, double(s) * 18 * ref::samples_per_group(coding), encoder, parameter);
        f.sectors.push_back(ref::audio_sector(groups, coding));
        std::vector<int> l, r;
        for (const std::vector<uint8_t>& g : groups) ref::decode_group(g.data(), coding, f.state, l, r);
        ref::resample_stream(l, r, coding, f.stream, f.expected);
    }
    return f;
}

}   // namespace

TEST_F(AudioMix, NothingPlayingGivesAFieldOfSilence) {
    cpu.instruction_count = 66666;
    audio_field();
    ASSERT_EQ(submitted().counts, std::vector<int32_t>{734});
    for (int16_t v : submitted().frames) ASSERT_EQ(v, 0);
    EXPECT_EQ(audio.rendered, 734);
    EXPECT_EQ(audio.field_audio.count, 0);
    cpu.instruction_count = 2 * 66666;
    audio_field();
    EXPECT_EQ(submitted().counts, (std::vector<int32_t>{734, 735}));
}

TEST_F(AudioMix, StreamedSectorsMatchTheReferenceForEveryCoding) {
    struct Case {
        uint8_t coding;
        double frames_per_sector;   // on average
    };
    const Case cases[] = {
        {0x01, 2352}, {0x05, 4704}, {0x11, 1176}, {0x00, 4704}, {0x04, 9408}, {0x10, 2352}, {0x15, 2352},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.coding));
        audio_test_reset();
        const int sectors = 7;
        StreamFixture f = make_stream(c.coding, sectors);
        for (const std::vector<uint8_t>& raw : f.sectors) stream_audio_sector(raw.data());
        const std::vector<int16_t> ring = ring_frames();
        ASSERT_EQ(ring.size(), f.expected.size());
        for (size_t i = 0; i < ring.size(); i++) ASSERT_EQ(ring[i], f.expected[i]) << "frame " << i / 2;
        EXPECT_NEAR(double(ring.size() / 2), c.frames_per_sector * sectors, 1.0);
        EXPECT_EQ(audio.phase, f.stream.phase);
        EXPECT_EQ(audio.last_left, f.stream.last_left);
        EXPECT_EQ(audio.last_right, f.stream.last_right);
        EXPECT_EQ(audio.stream_predictor[0], f.state.left.s1);
        EXPECT_EQ(audio.stream_predictor[2], f.state.left.s2);
    }
}

TEST_F(AudioMix, InterpolationLagsOneSampleAcrossSectorBoundaries) {
    // Sector 1 holds 3 * 4096 throughout, sector 2 holds 7 * 4096 (filter 0, range 0).
    std::vector<std::vector<uint8_t>> first(18, std::vector<uint8_t>(128, 0)), second = first;
    for (int g = 0; g < 18; g++)
        for (int j = 0; j < 28; j++)
            for (int b = 0; b < 4; b++) {
                first[size_t(g)][size_t(16 + 4 * j + b)] = 0x33;
                second[size_t(g)][size_t(16 + 4 * j + b)] = 0x77;
            }
    stream_audio_sector(ref::audio_sector(first, 0x05).data());
    std::vector<int16_t> after_first = ring_frames();
    // The very first frame interpolates from the initial last sample, 0.
    EXPECT_EQ(after_first[0], 0);
    EXPECT_EQ(after_first[2], int16_t(double(3 * 4096) * (3.0 / 7.0)));
    EXPECT_EQ(after_first.back(), 3 * 4096);
    const double phase = audio.phase;   // where the second sector's first frame falls
    ASSERT_GE(phase, 0.0);
    ASSERT_LT(phase, 1.0);
    stream_audio_sector(ref::audio_sector(second, 0x05).data());
    std::vector<int16_t> all = ring_frames();
    const size_t boundary = after_first.size();
    // That frame lies between the first sector's last sample and the second's sample 0.
    EXPECT_EQ(all[boundary], int16_t(double(7 * 4096 - 3 * 4096) * phase + double(3 * 4096)));
    EXPECT_EQ(all[boundary + 1], all[boundary]);
    EXPECT_GT(all[boundary + 2], all[boundary]);
    EXPECT_EQ(all.back(), 7 * 4096);
}

TEST_F(AudioMix, FullRingDropsFramesButKeepsTheTiming) {
    StreamFixture f = make_stream(0x01, 80);   // about 188,000 frames
    for (const std::vector<uint8_t>& raw : f.sectors) stream_audio_sector(raw.data());
    EXPECT_EQ(audio_ring_count(), audio_ring_size - 1);
    const std::vector<int16_t> ring = ring_frames();
    for (size_t i = 0; i < ring.size(); i++) ASSERT_EQ(ring[i], f.expected[i]) << "frame " << i / 2;
    EXPECT_EQ(audio.phase, f.stream.phase);
}

TEST_F(AudioMix, FieldTrimsTheRingToHalfASecond) {
    StreamFixture f = make_stream(0x01, 12);   // 28,224 frames
    for (const std::vector<uint8_t>& raw : f.sectors) stream_audio_sector(raw.data());
    const int32_t waiting = audio_ring_count();
    ASSERT_GT(waiting, stream_trim_frames);
    audio_field();   // at audio time 0: trims, renders nothing
    EXPECT_EQ(audio_ring_count(), stream_trim_frames);
    cpu.instruction_count = 66666;
    audio_field();
    const std::vector<int16_t>& out = submitted().frames;
    ASSERT_EQ(out.size(), 2u * 734);
    const size_t skipped = size_t(waiting - stream_trim_frames) * 2;
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], f.expected[skipped + i]) << i;
    EXPECT_EQ(audio_ring_count(), stream_trim_frames - 734);
    // At or below half a second nothing is trimmed.
    audio_field();
    EXPECT_EQ(audio_ring_count(), stream_trim_frames - 734);
}

TEST_F(AudioMix, APlayingMapPreemptsTheStream) {
    StreamFixture f = make_stream(0x01, 3);
    for (const std::vector<uint8_t>& raw : f.sectors) stream_audio_sector(raw.data());
    const int32_t waiting = audio_ring_count();
    TestMap m = make_map(0x05, 18);
    ASSERT_EQ(sm_call(1, uint32_t(m.id)), 0u);
    const std::vector<int16_t> map_frames = audio.current.samples;
    // Fields while the map sounds: only the map, and the ring keeps waiting.
    for (int field = 1; field <= 6; field++) {
        cpu.instruction_count = int64_t(field) * 66666;
        audio_field();
        EXPECT_EQ(audio_ring_count(), waiting) << field;
    }
    // The map (4,704 frames) ends during field 7; the stream resumes where it stood.
    for (int field = 7; field <= 9; field++) {
        cpu.instruction_count = int64_t(field) * 66666;
        audio_field();   // ends the map first
    }
    const std::vector<int16_t>& out = submitted().frames;
    const size_t total = out.size() / 2;
    ASSERT_GT(total, 4704u + 100);
    for (size_t i = 0; i < 4704 * 2; i++) ASSERT_EQ(out[i], map_frames[i]) << "frame " << i / 2;
    for (size_t i = 4704 * 2; i < out.size(); i++) ASSERT_EQ(out[i], f.expected[i - 4704 * 2]) << "frame " << i / 2;
    EXPECT_EQ(audio_ring_count(), waiting - int32_t(total - 4704));
}

TEST_F(AudioMix, GainTable) {
    const double exact[] = {1.0, 0.1, 0.01, 0.001, 1e-4, 1e-5, 1e-6};
    for (int k = 0; k < 7; k++) EXPECT_EQ(attenuation_gain[20 * k], exact[k]) << 20 * k;
    // The C libraries' pow differ from each other by a few units in the last
    // place here (which is why the gains are constants): only closeness is checked.
    for (int a = 0; a < 128; a++) {
        const double p = std::pow(10.0, -a / 20.0);
        EXPECT_NEAR(attenuation_gain[a], p, p * 1e-14) << a;
        if (a > 0) {
            EXPECT_LT(attenuation_gain[a], attenuation_gain[a - 1]) << a;
        }
    }
}

TEST_F(AudioMix, AttenuationAndClamping) {
    struct Case {
        const char* what;
        int32_t ll, lr, rr, rl;
        int16_t l, r;
        int16_t out_l, out_r;
    };
    const Case cases[] = {
        {"straight stereo", 0, 255, 0, 255, 20000, -10000, 20000, -10000},
        {"swapped", 255, 0, 255, 0, 20000, -10000, -10000, 20000},
        {"128 and above is silence", 128, 200, 128, 255, 20000, -10000, 0, 0},
        {"60 dB", 60, 255, 60, 255, 20000, -10000, 20, -10},
        {"127 is still a gain, too small for 16 bits", 127, 255, 127, 255, 32767, -32768, 0, 0},
        {"6 dB, truncated toward zero", 6, 255, 6, 255, 20000, -10000, 10023, -5011},
        {"20 dB", 20, 255, 20, 255, -15, 15, -1, 1},
        {"cross paths add", 0, 6, 0, 20, 20000, -10000, 19000, 23},
        {"full scale sum clamps high", 0, 0, 0, 0, 32767, 32767, 32767, 32767},
        {"full scale sum clamps low", 0, 0, 0, 0, -32768, -32768, -32768, -32768},
        {"mono mix", 0, 0, 0, 0, 1000, -3000, -2000, -2000},
    };
    for (const Case& c : cases) {
        audio_test_reset();
        audio.audio_attenuation[0] = c.ll;
        audio.audio_attenuation[1] = c.lr;
        audio.audio_attenuation[2] = c.rr;
        audio.audio_attenuation[3] = c.rl;
        push_ring({c.l, c.r, c.l, c.r});
        audio_render(2);
        ASSERT_EQ(audio.field_audio.count, 2) << c.what;
        EXPECT_EQ(audio.field_audio.frames[0], c.out_l) << c.what;
        EXPECT_EQ(audio.field_audio.frames[1], c.out_r) << c.what;
        EXPECT_EQ(audio.field_audio.frames[2], c.out_l) << c.what;
    }
}

TEST_F(AudioMix, FullFieldBufferDropsFramesButTimeAndTheRingMove) {
    // Ring: 20,000 numbered frames. A map of 4,704 frames from time 1,000.
    std::vector<int16_t> frames;
    for (int i = 0; i < 20000; i++) {
        frames.push_back(int16_t(i));
        frames.push_back(int16_t(-i));
    }
    push_ring(frames);
    TestMap m = make_map(0x05, 18);
    run_to_frame(1000);
    audio_render(600);   // 600 ring frames
    ASSERT_EQ(sm_call(1, uint32_t(m.id)), 0u);   // renders up to 1,000: 400 more
    EXPECT_EQ(audio_ring_count(), 19000);
    // Up to 12,000 without a field: 8,192 kept (1,000 ring, 4,704 map, 2,488
    // ring), the rest dropped; the ring loses every frame the map did not cover.
    audio_render(12000);
    EXPECT_EQ(audio.field_audio.count, field_audio_capacity);
    EXPECT_EQ(audio.rendered, 12000);
    EXPECT_EQ(audio_ring_count(), 20000 - (12000 - 4704));
    EXPECT_EQ(audio.field_audio.frames[2 * 999], 999);
    EXPECT_EQ(audio.field_audio.frames[2 * 1000], audio.current.samples[0]);
    EXPECT_EQ(audio.field_audio.frames[2 * 5704], 1000);
    EXPECT_EQ(audio.field_audio.frames[2 * 8191], 1000 + 8191 - 5704);
    EXPECT_EQ(ring_frames()[0], 12000 - 4704);
    // Far beyond the buffer (a map interval partly inside the dropped part) and past the ring's end.
    audio_render(1000000);
    EXPECT_EQ(audio_ring_count(), 0);
    EXPECT_EQ(audio.rendered, 1000000);
}

TEST_F(AudioMix, DroppedPartCoveredByTheMap) {
    std::vector<int16_t> frames(2 * 10000, 5);
    push_ring(frames);
    audio_render(8192);   // the buffer is full; nothing of the map yet
    audio.current.active = 1;
    audio.current.start = 9000;
    audio.current.sample_count = 500;
    audio.current.samples.assign(1000, 1);
    audio_render(9600);   // 808 + 100 from the ring, 500 from the map, all dropped
    EXPECT_EQ(audio_ring_count(), 10000 - 8192 - 908);
}

TEST_F(AudioMix, RunAheadFieldsReachNoHost) {
    TestMap m = make_map(0x05, 18);
    ASSERT_EQ(sm_call(1, uint32_t(m.id)), 0u);
    runahead_active = 1;
    cpu.instruction_count = 66666;
    audio_field();
    EXPECT_TRUE(submitted().counts.empty());
    EXPECT_EQ(audio.rendered, 734);
    EXPECT_EQ(audio.field_audio.count, 0);
    runahead_active = 0;
    cpu.instruction_count = 2 * 66666;
    audio_field();
    ASSERT_EQ(submitted().counts, std::vector<int32_t>{735});
    EXPECT_EQ(submitted().frames[0], audio.current.samples[2 * 734]);
}

// Run-ahead's hidden fields work out no sound, but move everything else as
// rendering does: a scenario of streamed sectors of several codings (a burst
// that fills the ring), two maps one queued behind the other, trims, and a
// stretch without fields that overflows the field buffer, run heard and
// hidden, gives the same ring positions, resampler phase, audio times, map
// ends and completions (the status bytes and signals the game sees) at
// every step.
TEST_F(AudioMix, RunAheadFieldsMoveTheRingAndTheTimesAsRenderingDoes) {
    struct Step {
        int32_t read, write, field_count, current_active, queued_active, signals;
        int64_t rendered, current_start;
        double phase;
        uint8_t status_a, status_b;
        bool operator==(const Step&) const = default;
    };
    auto scenario = [](int32_t hidden) {
        audio_test_reset();
        StreamFixture mono = make_stream(0x05, 20, 0x35), stereo = make_stream(0x01, 80), eight = make_stream(0x15, 20);
        TestMap a = make_map(0x05, 40);
        TestMap b = make_map(0x11, 30, 999);
        const uint32_t block_a = 0x200000, block_b = 0x200010;
        guest_write16(block_a + 2, 307);   // the completion signals
        guest_write16(block_b + 2, 305);
        cpu.d[3] = 0x07030B11;
        audio_setstat(SC_Atten);
        runahead_active = hidden;
        std::vector<Step> steps;
        size_t next = 0;
        for (int64_t count = 0; count < 60 * 66666; count += 1000) {
            cpu.instruction_count = count;
            if (count % 53333 < 1000) {
                const StreamFixture& f = count < 800000 ? mono : count < 2000000 ? stereo : eight;
                stream_audio_sector(f.sectors[next++ % f.sectors.size()].data());
            }
            if (count == 1010000)   // a burst: the ring fills and drops frames
                for (const std::vector<uint8_t>& raw : stereo.sectors) stream_audio_sector(raw.data());
            if (next_audio_event() <= count) sound_map_event();
            if (count == 200000) sm_call(1, uint32_t(a.id), 0, block_a);
            if (count == 210000) sm_call(1, uint32_t(b.id), 0, block_b);   // queued behind a
            if (count == 2500000) sm_call(1, uint32_t(a.id), 0, block_a);
            const bool no_fields = count > 1200000 && count < 2200000;
            if (count == 2150000) audio_render(audio_time_now());   // the field buffer overflows
            if (count % 66666 < 1000 && !no_fields) audio_field();
            int32_t signals = 0;
            for (const ProcessRecord& p : process_table) signals += p.signal_count;
            steps.push_back(Step{audio.audio_ring.read, audio.audio_ring.write, audio.field_audio.count,
                                 audio.current.active, audio.queued.active, signals, audio.rendered,
                                 audio.current.start, audio.phase, guest_read8(block_a + 1),
                                 guest_read8(block_b + 1)});
        }
        runahead_active = 0;
        return steps;
    };
    const std::vector<Step> heard = scenario(0);
    EXPECT_FALSE(submitted().frames.empty());
    const std::vector<Step> hidden = scenario(1);
    EXPECT_TRUE(submitted().frames.empty());
    ASSERT_EQ(hidden.size(), heard.size());
    bool ring_filled = false, buffer_filled = false, map_ended = false;
    for (size_t i = 0; i < heard.size(); i++) {
        ASSERT_TRUE(hidden[i] == heard[i]) << "step " << i << ": ring " << hidden[i].read << "-" << hidden[i].write
                                           << " for " << heard[i].read << "-" << heard[i].write << ", rendered "
                                           << hidden[i].rendered << " for " << heard[i].rendered << ", field "
                                           << hidden[i].field_count << " for " << heard[i].field_count;
        const int32_t waiting = (heard[i].write - heard[i].read + audio_ring_size) % audio_ring_size;
        ring_filled = ring_filled || waiting == audio_ring_size - 1;
        buffer_filled = buffer_filled || heard[i].field_count == field_audio_capacity;
        map_ended = map_ended || (heard[i].status_a & 1);
    }
    // The scenario reaches the cases it is made for.
    EXPECT_TRUE(ring_filled);
    EXPECT_TRUE(buffer_filled);
    EXPECT_TRUE(map_ended);
    EXPECT_GT(heard.back().signals, 0);
}

TEST_F(AudioMix, AbsentHostOutputIsFine) {
    host_services.audio_out_submit = nullptr;
    cpu.instruction_count = 66666;
    audio_field();
    EXPECT_EQ(audio.rendered, 734);
}

// A fixed scenario's whole output hashed: the same value on every build and
// machine (native and Windows), since the sound path uses only IEEE basic
// operations and the constant gain table.
TEST_F(AudioMix, OutputIsTheSameOnEveryBuild) {
    StreamFixture f = make_stream(0x01, 30, 0x35);
    TestMap a = make_map(0x05, 40);
    TestMap b = make_map(0x11, 30, 999);
    cpu.d[3] = 0x07030B11;   // fractional gains on all four paths
    audio_setstat(SC_Atten);
    uint64_t hash = 14695981039346656037ull;
    size_t next_sector = 0;
    for (int64_t count = 0; count < 40 * 66666; count += 1000) {
        cpu.instruction_count = count;
        if (count % 53333 < 1000 && next_sector < f.sectors.size()) stream_audio_sector(f.sectors[next_sector++].data());
        if (next_audio_event() <= count) sound_map_event();
        if (count == 200000) sm_call(1, uint32_t(a.id));
        if (count == 300000) sm_call(1, uint32_t(b.id));
        if (count % 66666 < 1000) audio_field();
    }
    for (int16_t v : submitted().frames) {
        hash ^= uint16_t(v) & 0xFF;
        hash *= 1099511628211ull;
        hash ^= uint16_t(v) >> 8;
        hash *= 1099511628211ull;
    }
    EXPECT_GT(submitted().frames.size(), 50000u);
    EXPECT_EQ(hash, 5485606936912002840ull);
}
