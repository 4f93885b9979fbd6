#include "runtime/machine/state_stream.h"

#include <cstring>
#include <type_traits>

StateStream state_writer() { return StateStream{{}, 0, state_write, false}; }

StateStream state_reader(const uint8_t* data, size_t length) {
    return StateStream{std::vector<uint8_t>(data, data + length), 0, state_read, false};
}

void serialize_bytes(StateStream& stream, void* data, size_t count) {
    if (stream.mode == state_write) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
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

template <typename T>
static void serialize_le(StateStream& stream, T& value) {
    uint8_t bytes[sizeof(T)];
    using U = std::make_unsigned_t<T>;
    U v = U(value);
    for (size_t i = 0; i < sizeof(T); i++) bytes[i] = uint8_t(v >> (8 * i));
    serialize_bytes(stream, bytes, sizeof bytes);
    if (stream.mode == state_read) {
        U r = 0;
        for (size_t i = sizeof(T); i-- > 0;) r = U(r << 8) | bytes[i];
        value = T(r);
    }
}

void serialize_u8(StateStream& stream, uint8_t& value) { serialize_le(stream, value); }
void serialize_u32(StateStream& stream, uint32_t& value) { serialize_le(stream, value); }
void serialize_i32(StateStream& stream, int32_t& value) { serialize_le(stream, value); }
void serialize_i64(StateStream& stream, int64_t& value) { serialize_le(stream, value); }
