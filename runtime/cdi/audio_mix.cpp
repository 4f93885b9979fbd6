// The player's sound: streamed audio through a ring, the mixer with its
// attenuation, lazy rendering up to the audio time and the per-field output
// to the host.
#include "runtime/cdi/adpcm.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/drivers.h"
#include "runtime/host_services.h"

// pow(10, -a / 20.0) correctly rounded, as constants so that every C library
// gives the same sound.
const double attenuation_gain[128] = {
    0x1.0000000000000p+0, 0x1.c8520affa0a4bp-1, 0x1.96b230bcdc434p-1, 0x1.6a77deae8ab8ap-1,
    0x1.430cd74f6d478p-1, 0x1.1feb33c1c381ep-1, 0x1.009b9cf334252p-1, 0x1.c9676c6fcaf21p-2,
    0x1.97a967f7524b2p-2, 0x1.6b54337bc3b65p-2, 0x1.43d136248490fp-2, 0x1.209a37aef4450p-2,
    0x1.0137987dd704cp-2, 0x1.ca7d767c030d5p-3, 0x1.98a13577c93c0p-3, 0x1.6c310e3769f3fp-3,
    0x1.44960c576b375p-3, 0x1.2149a5fed24dap-3, 0x1.01d3f2d9684d0p-3, 0x1.cb94298ac6d25p-4,
    0x1.999999999999ap-4, 0x1.6d0e6f32e6ea2p-4, 0x1.455b5a30b035cp-4, 0x1.21f97ef20893cp-4,
    0x1.0270ac3f8a9fap-4, 0x1.ccab8602d2697p-5, 0x1.9a9294b8536e9p-5, 0x1.6dec56bfd58e5p-5,
    0x1.46211ff90ea2ap-5, 0x1.22a9c2c9695ebp-5, 0x1.030dc4ea03a72p-5, 0x1.cdc38c4b206e6p-6,
    0x1.9b8c272fbe6dep-6, 0x1.6ecac53002712p-6, 0x1.46e75df96dc9ap-6, 0x1.235a71c5ee5ccp-6,
    0x1.03ab3d12bc2c4p-6, 0x1.cedc3ccaea15ap-7, 0x1.9c86515bda14ep-7, 0x1.6fa9bad56bdb7p-7,
    0x1.47ae147ae147bp-7, 0x1.240b8c28b8bb7p-7, 0x1.044914f3c02b0p-7, 0x1.cff597e9a752dp-8,
    0x1.9d811398ddcc0p-8, 0x1.7089380241edfp-8, 0x1.487543c6a9257p-8, 0x1.24bd1233113ebp-8,
    0x1.04e74cc73ee88p-8, 0x1.d10f9e0f0efdap-9, 0x1.9e7c6e43390b7p-9, 0x1.71693d08e6beep-9,
    0x1.493cec2631f18p-9, 0x1.256f0426685a8p-9, 0x1.0585e4c78b079p-9, 0x1.d22a4fa316facp-10,
    0x1.9f7861b7937a3p-10, 0x1.7249ca3bee77bp-10, 0x1.4a050de314dd8p-10, 0x1.2621624456490p-10,
    0x1.0624dd2f1a9fcp-10, 0x1.d345ad0df45f2p-11, 0x1.a074ee52cd119p-11, 0x1.732adfee1f757p-11,
    0x1.4acda94717d66p-11, 0x1.26d42cce9b24cp-11, 0x1.06c4363887513p-11, 0x1.d461b6b81b978p-12,
    0x1.a1721471fe40dp-12, 0x1.740c7e7272648p-12, 0x1.4b96be9c2da2cp-12, 0x1.278764071eff2p-12,
    0x1.0763f01e8e5adp-12, 0x1.d57e6d0a4090dp-13, 0x1.a26fd472780c1p-13, 0x1.74eea61c12623p-13,
    0x1.4c604e2c75fb6p-13, 0x1.283b082ff1f96p-13, 0x1.08040b1c10b13p-13, 0x1.d69bd06d56db3p-14,
    0x1.a36e2eb1c432dp-14, 0x1.75d1573e5d18ep-14, 0x1.4d2a58423da81p-14, 0x1.28ef198b4c5dap-14,
    0x1.08a4876c1311ep-14, 0x1.d7b9e14a91d46p-15, 0x1.a46d238da54ebp-15, 0x1.76b4922ce2e00p-15,
    0x1.4df4dd27fe99ep-15, 0x1.29a3985b8eb6dp-15, 0x1.09456549be1bdp-15, 0x1.d8d8a00b64cb6p-16,
    0x1.a56cb36416f83p-16, 0x1.7798573b66d9ep-16, 0x1.4ebfdd286009ap-16, 0x1.2a5884e341e83p-16,
    0x1.09e6a4f05e62bp-16, 0x1.d9f80d1983292p-17, 0x1.a66cde934de7dp-17, 0x1.787ca6bddf15cp-17,
    0x1.4f8b588e368f1p-17, 0x1.2b0ddf6517472p-17, 0x1.0a88469b64867p-17, 0x1.db1828dee095dp-18,
    0x1.a76da579b81cap-18, 0x1.7961810874a9fp-18, 0x1.50574fa4843efp-18, 0x1.2bc3a823e8b33p-18,
    0x1.0b2a4a866547ep-18, 0x1.dc38f3c5b1247p-19, 0x1.a86f0875fcf94p-19, 0x1.7a46e66f83d5fp-19,
    0x1.5123c2b678c69p-19, 0x1.2c79df62b8ae4p-19, 0x1.0bccb0ed19a15p-19, 0x1.dd5a6e3869738p-20,
    0x1.a97107e6fd6abp-20, 0x1.7b2cd7479c20ep-20, 0x1.51f0b20f71864p-20, 0x1.2d308564b277dp-20,
    0x1.0c6f7a0b5ed8dp-20, 0x1.de7c98a1bed83p-21, 0x1.aa73a42bd40a5p-21, 0x1.7c1353e58077ep-21,
    0x1.52be1dfaf9b08p-21, 0x1.2de79a6d2a218p-21, 0x1.0d12a61d3698cp-21, 0x1.df9f736ca7852p-22,
};

AudioState fresh_audio_state() {
    AudioState state{};
    state.audio_attenuation[0] = 0;
    state.audio_attenuation[1] = 255;
    state.audio_attenuation[2] = 0;
    state.audio_attenuation[3] = 255;
    state.audio_ring.frames.assign(size_t(audio_ring_size) * 2, 0);
    return state;
}

AudioState audio = fresh_audio_state();

void audio_init() {
    audio = fresh_audio_state();
    host_services.audio_out_open(audio_output_rate);
}

int32_t audio_ring_count() {
    const int32_t count = audio.audio_ring.write - audio.audio_ring.read;
    return count < 0 ? count + audio_ring_size : count;
}

static void ring_drop(int32_t count) {
    int32_t read = audio.audio_ring.read + count;
    if (read >= audio_ring_size) read -= audio_ring_size;
    audio.audio_ring.read = read;
}

// While run-ahead runs hidden fields nothing they render is heard, and the
// restore after them replaces the driver's whole state: the sound is not
// worked out, but the ring, the resampler's phase and the audio time move as
// rendering moves them, so that everything the game can see (the play
// status, the ends of sound maps and their signals) comes as it would.
static void stream_audio_sector_unheard(uint8_t coding) {
    const int32_t n = sector_groups * adpcm_group_samples(coding);
    const double step = double(coding_rate(coding)) / 44100.0;
    double phase = audio.phase;
    int32_t frames = 0;
    while (phase < double(n)) {
        frames++;
        phase += step;
    }
    audio.phase = phase - double(n);
    // Each frame goes into the ring while it has room; the rest are dropped.
    const int32_t room = audio_ring_size - 1 - audio_ring_count();
    int32_t write = audio.audio_ring.write + (frames < room ? frames : room);
    if (write >= audio_ring_size) write -= audio_ring_size;
    audio.audio_ring.write = write;
}

void stream_audio_sector(const uint8_t* raw_sector) {
    const uint8_t coding = raw_sector[19];
    if (runahead_active) {
        stream_audio_sector_unheard(coding);
        return;
    }
    int16_t left[sector_groups * max_group_samples];
    int16_t right[sector_groups * max_group_samples];
    int32_t n = 0;
    for (int g = 0; g < sector_groups; g++)
        n += adpcm_decode_group(raw_sector + 24 + sound_group_size * g, coding, audio.stream_predictor, left + n,
                                right + n);

    const double step = double(coding_rate(coding)) / 44100.0;
    AudioRing& ring = audio.audio_ring;
    double phase = audio.phase;
    while (phase < double(n)) {
        const int32_t i = int32_t(phase);
        const double f = phase - double(i);
        const int32_t previous_left = i > 0 ? left[i - 1] : audio.last_left;
        const int32_t previous_right = i > 0 ? right[i - 1] : audio.last_right;
        int32_t next_write = ring.write + 1;
        if (next_write == audio_ring_size) next_write = 0;
        if (next_write != ring.read) {
            ring.frames[size_t(ring.write) * 2] =
                int16_t(double(left[i] - previous_left) * f + double(previous_left));
            ring.frames[size_t(ring.write) * 2 + 1] =
                int16_t(double(right[i] - previous_right) * f + double(previous_right));
            ring.write = next_write;
        }
        phase += step;
    }
    audio.phase = phase - double(n);
    if (n > 0) {
        audio.last_left = left[n - 1];
        audio.last_right = right[n - 1];
    }
}

static double gain_of(int32_t attenuation) {
    return attenuation >= 0 && attenuation < 128 ? attenuation_gain[attenuation] : 0.0;
}

static int16_t clamp16(double value) {
    const int32_t v = int32_t(value);
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// Rendering unheard: every frame outside the playing map takes one from the
// ring while it has any, and the field output counts the frames it would hold.
static void audio_render_unheard(int64_t target) {
    const SoundMapPlay& map = audio.current;
    int64_t from_ring = target - audio.rendered;
    if (map.active) {
        const int64_t overlap_start = audio.rendered > map.start ? audio.rendered : map.start;
        const int64_t map_end = map.start + map.sample_count;
        const int64_t overlap_end = target < map_end ? target : map_end;
        if (overlap_end > overlap_start) from_ring -= overlap_end - overlap_start;
    }
    const int32_t waiting = audio_ring_count();
    ring_drop(from_ring < waiting ? int32_t(from_ring) : waiting);
    FieldAudio& field = audio.field_audio;
    const int64_t room = field_audio_capacity - field.count;
    field.count += int32_t(target - audio.rendered < room ? target - audio.rendered : room);
    audio.rendered = target;
}

void audio_render(int64_t target) {
    if (target <= audio.rendered) return;
    if (runahead_active) {
        audio_render_unheard(target);
        return;
    }
    const double gain_ll = gain_of(audio.audio_attenuation[0]);
    const double gain_lr = gain_of(audio.audio_attenuation[1]);
    const double gain_rr = gain_of(audio.audio_attenuation[2]);
    const double gain_rl = gain_of(audio.audio_attenuation[3]);
    const SoundMapPlay& map = audio.current;
    const int64_t map_start = map.active ? map.start : 0;
    const int64_t map_end = map.active ? map.start + map.sample_count : 0;
    AudioRing& ring = audio.audio_ring;
    FieldAudio& field = audio.field_audio;

    int64_t t = audio.rendered;
    while (t < target && field.count < field_audio_capacity) {
        int32_t l = 0, r = 0;
        if (t >= map_start && t < map_end) {
            l = map.samples[size_t(t - map_start) * 2];
            r = map.samples[size_t(t - map_start) * 2 + 1];
        } else if (ring.read != ring.write) {
            l = ring.frames[size_t(ring.read) * 2];
            r = ring.frames[size_t(ring.read) * 2 + 1];
            ring_drop(1);
        }
        field.frames[field.count * 2] = clamp16(double(l) * gain_ll + double(r) * gain_rl);
        field.frames[field.count * 2 + 1] = clamp16(double(l) * gain_lr + double(r) * gain_rr);
        field.count++;
        t++;
    }
    if (t < target) {
        // The field buffer is full: the rest is dropped, but time and the ring still move.
        int64_t from_ring = target - t;
        const int64_t overlap_start = t > map_start ? t : map_start;
        const int64_t overlap_end = target < map_end ? target : map_end;
        if (overlap_end > overlap_start) from_ring -= overlap_end - overlap_start;
        const int32_t waiting = audio_ring_count();
        ring_drop(from_ring < waiting ? int32_t(from_ring) : waiting);
    }
    audio.rendered = target;
}

void audio_field() {
    sound_map_event();
    const int32_t waiting = audio_ring_count();
    if (waiting > stream_trim_frames) ring_drop(waiting - stream_trim_frames);
    audio_render(audio_time_now());
    if (!runahead_active && host_services.audio_out_submit)
        host_services.audio_out_submit(audio.field_audio.frames, audio.field_audio.count);
    audio.field_audio.count = 0;
}
