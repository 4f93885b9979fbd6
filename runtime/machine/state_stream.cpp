#include "runtime/machine/state_stream.h"

#include <cstring>

StateStream state_writer() { return StateStream{{}, 0, state_write, false}; }

StateStream state_reader(const uint8_t* data, size_t length) {
    return StateStream{std::vector<uint8_t>(data, data + length), 0, state_read, false};
}

void state_stream_grow(StateStream& stream, size_t count) {
    const size_t need = stream.buffer.size() + count;
    size_t capacity = stream.buffer.capacity() ? stream.buffer.capacity() : size_t(1) << 20;
    while (capacity < need) capacity *= 2;
    stream.buffer.reserve(capacity);
}

void serialize_long_run(StateStream& stream, void* data, size_t count) {
    if (stream.mode == state_write) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        if (stream.buffer.capacity() - stream.buffer.size() < count) state_stream_grow(stream, count);
        stream.buffer.insert(stream.buffer.end(), bytes, bytes + count);
        return;
    }
    if (stream.failed || stream.read_position + count > stream.buffer.size()) {
        stream.failed = true;
        std::memset(data, 0, count);
        return;
    }
    std::memcpy(data, stream.buffer.data() + stream.read_position, count);
    stream.read_position += count;
}

// A run of values is its values' bytes; in read mode a failed stream gives
// zeros, as one call per value does.
template <typename T>
static void serialize_le_array(StateStream& stream, T* values, size_t count) {
    serialize_bytes(stream, values, count * sizeof(T));
}

void serialize_u32_array(StateStream& stream, uint32_t* values, size_t count) { serialize_le_array(stream, values, count); }
void serialize_i16_array(StateStream& stream, int16_t* values, size_t count) { serialize_le_array(stream, values, count); }
