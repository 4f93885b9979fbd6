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

// Each run goes through serialize_bytes in pieces of a fixed buffer; in read
// mode a failed stream gives zeros, as one call per value does.
template <typename T>
static void serialize_le_array(StateStream& stream, T* values, size_t count) {
    using U = std::make_unsigned_t<T>;
    constexpr size_t piece_values = 1024;
    uint8_t bytes[piece_values * sizeof(T)];
    for (size_t done = 0; done < count;) {
        size_t n = count - done < piece_values ? count - done : piece_values;
        if (stream.mode == state_write) {
            for (size_t i = 0; i < n; i++) {
                U v = U(values[done + i]);
                for (size_t b = 0; b < sizeof(T); b++) bytes[i * sizeof(T) + b] = uint8_t(v >> (8 * b));
            }
        }
        serialize_bytes(stream, bytes, n * sizeof(T));
        if (stream.mode == state_read) {
            for (size_t i = 0; i < n; i++) {
                U r = 0;
                for (size_t b = sizeof(T); b-- > 0;) r = U(r << 8) | bytes[i * sizeof(T) + b];
                values[done + i] = T(r);
            }
        }
        done += n;
    }
}

void serialize_u32_array(StateStream& stream, uint32_t* values, size_t count) { serialize_le_array(stream, values, count); }
void serialize_i16_array(StateStream& stream, int16_t* values, size_t count) { serialize_le_array(stream, values, count); }
