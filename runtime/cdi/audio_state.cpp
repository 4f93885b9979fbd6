// The audio driver's part of a save state. A state file is outside input:
// every count and index is checked before use, and a stream that fails leaves
// the driver as it was.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "runtime/cdi/adpcm.h"
#include "runtime/cdi/audio.h"

// The longest map: 65,535 groups of 224 samples at 18,900 Hz.
inline constexpr int64_t max_map_frames = int64_t(0xFFFF) * max_group_samples * 44100 / 18900;
// Audio times beyond this could overflow the time arithmetic (the play status
// multiplies a difference of two audio times by 75).
inline constexpr int64_t max_audio_time = std::numeric_limits<int64_t>::max() / 1000;

static uint64_t bytes_left(const StateStream& stream) {
    return stream.mode == state_read ? stream.buffer.size() - stream.read_position
                                     : std::numeric_limits<uint64_t>::max();
}

static void check(StateStream& stream, bool condition) {
    if (stream.mode == state_read && !condition) stream.failed = true;
}

static void serialize_i16(StateStream& stream, int16_t& value) {
    uint8_t bytes[2] = {uint8_t(value), uint8_t(uint16_t(value) >> 8)};
    serialize_bytes(stream, bytes, 2);
    value = int16_t(uint16_t(bytes[0] | bytes[1] << 8));
}

static void serialize_f64(StateStream& stream, double& value) {
    int64_t bits = std::bit_cast<int64_t>(value);
    serialize_i64(stream, bits);
    value = std::bit_cast<double>(bits);
}

static void serialize_reserved(StateStream& stream, size_t count) {
    uint8_t zero[8] = {};
    serialize_bytes(stream, zero, count);
}

static void serialize_predictor(StateStream& stream, int32_t predictor[4]) {
    for (int i = 0; i < 4; i++) serialize_i32(stream, predictor[i]);
}

static void serialize_play(StateStream& stream, SoundMapPlay& play) {
    serialize_i32(stream, play.active);
    serialize_i32(stream, play.id);
    serialize_u32(stream, play.status_block);
    serialize_reserved(stream, 4);
    serialize_reserved(stream, 8);   // stands for the samples
    serialize_i32(stream, play.sample_count);
    serialize_reserved(stream, 4);
    serialize_i64(stream, play.start);
    serialize_i32(stream, play.pid);
    serialize_reserved(stream, 4);
    int32_t has_samples = play.samples.empty() ? 0 : 1;
    serialize_i32(stream, has_samples);
    if (stream.mode == state_read) play.samples.clear();
    check(stream, play.active == 0 || play.active == 1);
    check(stream, play.id >= 0 && play.id < sound_map_count);
    check(stream, play.sample_count >= 0 && play.sample_count <= max_map_frames);
    check(stream, play.start >= 0 && play.start <= max_audio_time);
    check(stream, has_samples == 1 || (has_samples == 0 && play.sample_count == 0));
    check(stream, has_samples == 0 || uint64_t(play.sample_count) * 4 <= bytes_left(stream));
    if (stream.failed || !has_samples) return;
    if (stream.mode == state_read) play.samples.resize(size_t(play.sample_count) * 2);
    serialize_i16_array(stream, play.samples.data(), size_t(play.sample_count) * 2);
}

static void serialize_audio_state(StateStream& stream, AudioState& state) {
    AudioRing& ring = state.audio_ring;
    int32_t waiting = ring.write - ring.read;
    if (waiting < 0) waiting += audio_ring_size;
    serialize_i32(stream, waiting);
    check(stream, waiting >= 0 && waiting < audio_ring_size && uint64_t(waiting) * 4 <= bytes_left(stream));
    if (stream.failed) return;
    if (stream.mode == state_read) {
        ring.read = 0;
        ring.write = waiting;
    }
    // The waiting frames in order: up to the end of the ring, then from its start.
    const int32_t first = waiting < audio_ring_size - ring.read ? waiting : audio_ring_size - ring.read;
    serialize_i16_array(stream, ring.frames.data() + size_t(ring.read) * 2, size_t(first) * 2);
    serialize_i16_array(stream, ring.frames.data(), size_t(waiting - first) * 2);

    serialize_f64(stream, state.phase);
    serialize_i16(stream, state.last_left);
    serialize_i16(stream, state.last_right);
    serialize_reserved(stream, 4);
    // Between sectors the phase lies within one input sample of 0.
    check(stream, std::isfinite(state.phase) && state.phase > -1.0 && state.phase < 1.0);
    serialize_predictor(stream, state.stream_predictor);

    for (SoundMapSlot& slot : state.slots) {
        StateRecord<20> r(stream);
        r.field(slot.in_use);
        r.field(slot.coding);
        r.field(slot.groups);
        r.field(slot.map_block);
        r.field(slot.buffer);
        r.finish();
        check(stream, slot.in_use == 0 || slot.in_use == 1);
        check(stream, slot.coding >= 0 && slot.coding <= 0xFF);
        check(stream, slot.groups >= 0 && slot.groups <= 0xFFFF);
    }
    if (stream.failed) return;
    serialize_play(stream, state.current);
    if (stream.failed) return;
    serialize_play(stream, state.queued);
    if (stream.failed) return;
    serialize_predictor(stream, state.sound_map_predictor);
    serialize_i64(stream, state.rendered);
    check(stream, state.rendered >= 0 && state.rendered <= max_audio_time);
    for (int32_t& value : state.audio_attenuation) {
        serialize_i32(stream, value);
        check(stream, value >= 0 && value <= 0xFF);
    }

    FieldAudio& field = state.field_audio;
    serialize_i32(stream, field.count);
    check(stream, field.count >= 0 && field.count <= field_audio_capacity &&
                      uint64_t(field.count) * 4 <= bytes_left(stream));
    if (stream.failed) return;
    serialize_i16_array(stream, field.frames, size_t(field.count) * 2);
}

// A restore reads into this record and swaps it with the driver's, so both
// keep their storage (the ring, the samples of the maps) from restore to
// restore. Everything a restore leaves to its start value is set here; the
// ring's frames outside the waiting ones are never read.
static AudioState incoming;

static void prepare_incoming() {
    if (incoming.audio_ring.frames.size() != size_t(audio_ring_size) * 2)
        incoming.audio_ring.frames.assign(size_t(audio_ring_size) * 2, 0);
    incoming.audio_ring.read = incoming.audio_ring.write = 0;
    incoming.current.samples.clear();
    incoming.queued.samples.clear();
}

// The driver takes the incoming record, member by member so that the field
// output moves only its frames up to its count (the rest are never read, and
// the whole buffer is 32 KiB); the storage of the ring and the maps' samples
// is exchanged, not copied.
static void take_incoming() {
    using std::swap;
    swap(audio.slots, incoming.slots);
    swap(audio.current, incoming.current);
    swap(audio.queued, incoming.queued);
    swap(audio.sound_map_predictor, incoming.sound_map_predictor);
    swap(audio.audio_attenuation, incoming.audio_attenuation);
    swap(audio.audio_ring, incoming.audio_ring);
    swap(audio.phase, incoming.phase);
    swap(audio.last_left, incoming.last_left);
    swap(audio.last_right, incoming.last_right);
    swap(audio.stream_predictor, incoming.stream_predictor);
    swap(audio.rendered, incoming.rendered);
    audio.field_audio.count = incoming.field_audio.count;
    std::copy_n(incoming.field_audio.frames, size_t(incoming.field_audio.count) * 2, audio.field_audio.frames);
}

void audio_serialize(StateStream& stream) {
    if (stream.mode == state_write) {
        serialize_audio_state(stream, audio);
        return;
    }
    if (stream.failed) return;
    prepare_incoming();
    serialize_audio_state(stream, incoming);
    if (!stream.failed) take_incoming();
}
