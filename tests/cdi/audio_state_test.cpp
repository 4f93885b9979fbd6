#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>

#include "tests/cdi/audio_test_support.h"

namespace {

class AudioSaveState : public ::testing::Test {
  protected:
    void SetUp() override { audio_test_reset(); }
    void TearDown() override { host_services = default_host_services(); }
};

std::vector<uint8_t> save() {
    StateStream stream = state_writer();
    audio_serialize(stream);
    return stream.buffer;
}

bool load(const std::vector<uint8_t>& bytes) {
    StateStream stream = state_reader(bytes.data(), bytes.size());
    audio_serialize(stream);
    return !stream.failed;
}

int32_t get_i32(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}
void put_i32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}
void put_i64(std::vector<uint8_t>& b, size_t at, int64_t v) {
    for (int i = 0; i < 8; i++) b[at + size_t(i)] = uint8_t(uint64_t(v) >> (8 * i));
}

std::vector<std::vector<uint8_t>> stream_sectors(int count, double phase) {
    ref::Encoder encoder;
    std::vector<std::vector<uint8_t>> sectors;
    for (int s = 0; s < count; s++)
        sectors.push_back(ref::audio_sector(sine_groups(0x01, 18, phase + s * 2016.0, encoder), 0x01));
    return sectors;
}

// A driver in the middle of things: the ring wrapped around its end, maps
// created, one playing and one queued, odd attenuation, a part-filled field.
void busy_driver() {
    audio.audio_ring.read = audio.audio_ring.write = audio_ring_size - 3000;
    for (const std::vector<uint8_t>& s : stream_sectors(3, 0)) stream_audio_sector(s.data());
    make_map(0x05, 18);
    make_map(0x11, 7, 300);
    make_map(0x04, 2, 900);
    guest_write16(0x300000, 0);
    guest_write16(0x300002, 611);
    guest_write16(0x300008, 0);
    guest_write16(0x30000A, 612);
    cpu.instruction_count = 123457;
    sm_call(1, 1, 0, 0x300000);
    current_process = &process_table[1];
    sm_call(1, 2, 0, 0x300008);
    current_process = &process_table[0];
    cpu.d[3] = 0x02100433;
    audio_setstat(SC_Atten);
    cpu.instruction_count = 123457 + 30000;
    audio_render(audio_time_now());
}

// Runs five fields with new sectors and returns what reached the host.
std::vector<int16_t> continue_fields() {
    submitted() = SubmittedAudio{};
    std::vector<std::vector<uint8_t>> sectors = stream_sectors(5, 10000);
    for (int field = 0; field < 5; field++) {
        stream_audio_sector(sectors[size_t(field)].data());
        cpu.instruction_count += 66666;
        if (next_audio_event() <= cpu.instruction_count) sound_map_event();
        audio_field();
    }
    return submitted().frames;
}

}   // namespace

TEST_F(AudioSaveState, RoundTripRestoresEverything) {
    busy_driver();
    ASSERT_GT(audio.field_audio.count, 0);
    ASSERT_TRUE(audio.current.active && audio.queued.active);
    ASSERT_LT(audio.audio_ring.write, audio.audio_ring.read);   // wrapped
    const std::vector<uint8_t> bytes = save();
    const int32_t waiting = audio_ring_count();
    const size_t expected_size = 4 + 4 * size_t(waiting) + 16 + 16 + 640 + 52 + 4 * size_t(audio.current.sample_count) +
                                 52 + 16 + 8 + 16 + 4 + 4 * size_t(audio.field_audio.count);
    EXPECT_EQ(bytes.size(), expected_size);

    const AudioState before = audio;
    std::vector<int16_t> ring_before;
    for (int32_t i = 0; i < waiting; i++) {
        const size_t at = size_t((before.audio_ring.read + i) % audio_ring_size) * 2;
        ring_before.push_back(before.audio_ring.frames[at]);
        ring_before.push_back(before.audio_ring.frames[at + 1]);
    }
    audio_init();
    ASSERT_TRUE(load(bytes));

    EXPECT_EQ(audio.audio_ring.read, 0);
    EXPECT_EQ(audio.audio_ring.write, waiting);
    EXPECT_EQ(std::vector<int16_t>(audio.audio_ring.frames.begin(), audio.audio_ring.frames.begin() + 2 * waiting),
              ring_before);
    EXPECT_EQ(audio.phase, before.phase);
    EXPECT_EQ(audio.last_left, before.last_left);
    EXPECT_EQ(audio.last_right, before.last_right);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(audio.stream_predictor[i], before.stream_predictor[i]);
        EXPECT_EQ(audio.sound_map_predictor[i], before.sound_map_predictor[i]);
        EXPECT_EQ(audio.audio_attenuation[i], before.audio_attenuation[i]);
    }
    for (int id = 0; id < sound_map_count; id++) {
        EXPECT_EQ(audio.slots[id].in_use, before.slots[id].in_use);
        EXPECT_EQ(audio.slots[id].coding, before.slots[id].coding);
        EXPECT_EQ(audio.slots[id].groups, before.slots[id].groups);
        EXPECT_EQ(audio.slots[id].map_block, before.slots[id].map_block);
        EXPECT_EQ(audio.slots[id].buffer, before.slots[id].buffer);
    }
    auto same_play = [](const SoundMapPlay& a, const SoundMapPlay& b) {
        EXPECT_EQ(a.active, b.active);
        EXPECT_EQ(a.id, b.id);
        EXPECT_EQ(a.status_block, b.status_block);
        EXPECT_EQ(a.sample_count, b.sample_count);
        EXPECT_EQ(a.start, b.start);
        EXPECT_EQ(a.pid, b.pid);
        EXPECT_EQ(a.samples, b.samples);
    };
    same_play(audio.current, before.current);
    same_play(audio.queued, before.queued);
    EXPECT_EQ(audio.queued.pid, 2);
    EXPECT_EQ(audio.rendered, before.rendered);
    ASSERT_EQ(audio.field_audio.count, before.field_audio.count);
    for (int i = 0; i < 2 * audio.field_audio.count; i++) EXPECT_EQ(audio.field_audio.frames[i], before.field_audio.frames[i]);

    EXPECT_EQ(save(), bytes);
}

TEST_F(AudioSaveState, LayoutOfTheRecords) {
    busy_driver();
    const std::vector<uint8_t> b = save();
    const size_t n = size_t(get_i32(b, 0));
    EXPECT_EQ(int32_t(n), audio_ring_count());
    const size_t resampler = 4 + 4 * n;
    double phase;
    uint64_t bits = 0;
    for (int i = 0; i < 8; i++) bits |= uint64_t(b[resampler + size_t(i)]) << (8 * i);
    std::memcpy(&phase, &bits, 8);
    EXPECT_EQ(phase, audio.phase);
    EXPECT_EQ(int16_t(b[resampler + 8] | b[resampler + 9] << 8), audio.last_left);
    EXPECT_EQ(get_i32(b, resampler + 12), 0);
    const size_t slots = resampler + 32;
    EXPECT_EQ(get_i32(b, slots + 20 * 2 + 0), 1);         // slot 2 in use
    EXPECT_EQ(get_i32(b, slots + 20 * 2 + 4), 0x11);      // its coding
    EXPECT_EQ(get_i32(b, slots + 20 * 2 + 8), 7);         // its groups
    EXPECT_EQ(uint32_t(get_i32(b, slots + 20 * 2 + 16)), audio.slots[2].buffer);
    const size_t current = slots + 640;
    EXPECT_EQ(get_i32(b, current + 0), 1);
    EXPECT_EQ(get_i32(b, current + 4), 1);
    EXPECT_EQ(get_i32(b, current + 8), 0x300000);
    EXPECT_EQ(get_i32(b, current + 24), 4704);
    EXPECT_EQ(get_i32(b, current + 32), 1361);            // start: audio time at count 123,457
    EXPECT_EQ(get_i32(b, current + 40), 1);
    EXPECT_EQ(get_i32(b, current + 48), 1);               // has samples
    const size_t queued = current + 52 + 4 * 4704;
    EXPECT_EQ(get_i32(b, queued + 4), 2);
    EXPECT_EQ(get_i32(b, queued + 40), 2);
    EXPECT_EQ(get_i32(b, queued + 48), 0);
    const size_t attenuation = queued + 52 + 16 + 8;
    EXPECT_EQ(get_i32(b, attenuation + 0), 0x10);   // left to left
    EXPECT_EQ(get_i32(b, attenuation + 4), 0x02);   // left to right
    EXPECT_EQ(get_i32(b, attenuation + 8), 0x33);   // right to right
    EXPECT_EQ(get_i32(b, attenuation + 12), 0x04);  // right to left
    EXPECT_EQ(get_i32(b, attenuation + 16), audio.field_audio.count);
}

TEST_F(AudioSaveState, ALoadedStateContinuesAsTheSavedOneWould) {
    busy_driver();
    const std::vector<uint8_t> bytes = save();
    const CpuState saved_cpu = cpu;
    const std::vector<int16_t> first = continue_fields();
    ASSERT_GT(first.size(), 5u * 700 * 2);

    audio_init();
    for (const std::vector<uint8_t>& s : stream_sectors(4, 5555)) stream_audio_sector(s.data());
    ASSERT_TRUE(load(bytes));
    cpu = saved_cpu;
    for (ProcessRecord& p : process_table) p.signal_count = 0;
    EXPECT_EQ(continue_fields(), first);
}

TEST_F(AudioSaveState, BadStatesAreRefusedAndChangeNothing) {
    busy_driver();
    const std::vector<uint8_t> good = save();
    const size_t n = size_t(get_i32(good, 0));
    const size_t resampler = 4 + 4 * n;
    const size_t slots = resampler + 32;
    const size_t current = slots + 640;
    const size_t queued = current + 52 + 4 * 4704;
    const size_t rendered = queued + 52 + 16;
    const size_t attenuation = rendered + 8;
    const size_t field = attenuation + 16;
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case {
        const char* what;
        size_t at;
        int kind;   // 0 i32, 1 i64, 2 f64
        int64_t value;
        double real;
    };
    const Case cases[] = {
        {"ring count of a full ring and more", 0, 0, audio_ring_size, 0},
        {"negative ring count", 0, 0, -1, 0},
        {"ring count beyond the data", 0, 0, 170000, 0},
        {"phase not a number", resampler, 2, 0, nan},
        {"phase far beyond a sector", resampler, 2, 0, 5000.0},
        {"phase at -1", resampler, 2, 0, -1.0},
        {"slot in use 2", slots + 20 * 3, 0, 2, 0},
        {"slot groups beyond 16 bits", slots + 20 * 3 + 8, 0, 70000, 0},
        {"slot coding beyond a byte", slots + 20 * 3 + 4, 0, 300, 0},
        {"current active 3", current, 0, 3, 0},
        {"current id 32", current + 4, 0, 32, 0},
        {"negative sample count", current + 24, 0, -1, 0},
        {"sample count beyond any map", current + 24, 0, 40000000, 0},
        {"sample count beyond the data", current + 24, 0, 30000000, 0},
        {"negative start", current + 32, 1, -5, 0},
        {"start beyond the time range", current + 32, 1, std::numeric_limits<int64_t>::max() - 10, 0},
        {"samples flag 2", current + 48, 0, 2, 0},
        {"queued record claims frames it does not hold", queued + 24, 0, 100, 0},
        {"negative id of the queued record", queued + 4, 0, -1, 0},
        {"negative rendered", rendered, 1, -1, 0},
        {"attenuation above 255", attenuation + 8, 0, 256, 0},
        {"negative attenuation", attenuation, 0, -1, 0},
        {"field count above the buffer", field, 0, field_audio_capacity + 1, 0},
        {"negative field count", field, 0, -2, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.kind == 0) put_i32(bad, c.at, int32_t(c.value));
        if (c.kind == 1) put_i64(bad, c.at, c.value);
        if (c.kind == 2) put_i64(bad, c.at, std::bit_cast<int64_t>(c.real));
        EXPECT_FALSE(load(bad)) << c.what;
        EXPECT_EQ(save(), good) << c.what;
    }
    // Every truncation fails and changes nothing.
    for (size_t length = 0; length < good.size(); length += (length < 64 || good.size() - length < 64) ? 1 : 997) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(load(cut)) << length;
    }
    EXPECT_EQ(save(), good);
    // A stream that has already failed loads nothing.
    StateStream failed = state_reader(good.data(), good.size());
    failed.failed = true;
    audio_init();
    audio_serialize(failed);
    EXPECT_EQ(audio.slots[1].in_use, 0);
}

TEST_F(AudioSaveState, AnIdleDriverRoundTrips) {
    const std::vector<uint8_t> bytes = save();
    EXPECT_EQ(bytes.size(), 4u + 32 + 640 + 52 + 52 + 16 + 8 + 16 + 4);
    busy_driver();
    ASSERT_TRUE(load(bytes));
    EXPECT_EQ(audio_ring_count(), 0);
    EXPECT_EQ(audio.current.active, 0);
    EXPECT_TRUE(audio.current.samples.empty());
    EXPECT_EQ(audio.audio_attenuation[1], 255);
    EXPECT_EQ(save(), bytes);
}
