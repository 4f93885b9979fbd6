// The serializer stream of save states: one function per part of the player
// saves and restores it with the same sequence of calls in both modes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

enum StateMode : int32_t { state_write = 0, state_read = 1 };

struct StateStream {
    std::vector<uint8_t> buffer;   // its size is the length written
    uint64_t read_position;
    int32_t mode;
    // Set by a read past the end; the bytes not there read as 0. A stream
    // with this set must not be applied.
    bool failed;
};

StateStream state_writer();
StateStream state_reader(const uint8_t* data, size_t length);

// The one primitive: write mode appends the bytes, read mode fills them.
// Runs of more than eight bytes go out of line; single values stay inline in
// the serializers, which make many of them, and move as one copy each.
void serialize_long_run(StateStream& stream, void* data, size_t count);
// Makes room for `count` more bytes in a write-mode stream: the capacity
// doubles from 1 MiB until it holds them.
void state_stream_grow(StateStream& stream, size_t count);

inline void serialize_bytes(StateStream& stream, void* data, size_t count) {
    if (count > 8) {
        serialize_long_run(stream, data, count);
        return;
    }
    if (count == 0) return;   // a run of no values may have no storage
    uint8_t* bytes = static_cast<uint8_t*>(data);
    if (stream.mode == state_write) {
        if (stream.buffer.capacity() - stream.buffer.size() < count) state_stream_grow(stream, count);
        for (size_t i = 0; i < count; i++) stream.buffer.push_back(bytes[i]);
        return;
    }
    if (stream.failed || stream.read_position + count > stream.buffer.size()) {
        stream.failed = true;
        std::memset(bytes, 0, count);
        return;
    }
    std::memcpy(bytes, stream.buffer.data() + stream.read_position, count);
    stream.read_position += count;
}

// Fixed-width values, little-endian in the stream whatever the host (which
// is little-endian, so a value's own bytes are its bytes in the stream).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
inline void serialize_u8(StateStream& stream, uint8_t& value) { serialize_bytes(stream, &value, 1); }
inline void serialize_u32(StateStream& stream, uint32_t& value) { serialize_bytes(stream, &value, 4); }
inline void serialize_i32(StateStream& stream, int32_t& value) { serialize_bytes(stream, &value, 4); }
inline void serialize_i64(StateStream& stream, int64_t& value) { serialize_bytes(stream, &value, 8); }

// A record of fixed-width fields moved as one run: the same bytes as one call
// per field, in one call. In read mode the run is read when the record is
// made and each field takes its bytes from it (zeros from a failed stream);
// in write mode each field puts its bytes into it and finish() writes it.
//
//     StateRecord<12> r(stream);
//     r.field(f.active); r.field(f.plane); r.reserved(4);
//     r.finish();
template <size_t Size>
struct StateRecord {
    explicit StateRecord(StateStream& s) : stream(s) {
        if (s.mode == state_read) serialize_bytes(s, bytes, Size);
    }
    template <typename T>
    void field(T& value) {
        static_assert(std::is_integral_v<T>);
        if (at + sizeof value > Size) __builtin_trap();   // a record longer than declared
        if (stream.mode == state_write) std::memcpy(bytes + at, &value, sizeof value);
        else std::memcpy(&value, bytes + at, sizeof value);
        at += sizeof value;
    }
    template <typename T, size_t N>
    void fields(T (&values)[N]) {
        for (T& value : values) field(value);
    }
    // Bytes written as 0 and not read.
    void reserved(size_t count) {
        if (at + count > Size) __builtin_trap();
        if (stream.mode == state_write) std::memset(bytes + at, 0, count);
        at += count;
    }
    void finish() {
        if (at != Size) __builtin_trap();   // a record shorter than declared
        if (stream.mode == state_write) serialize_bytes(stream, bytes, Size);
    }

  private:
    StateStream& stream;
    uint8_t bytes[Size];
    size_t at = 0;
};

// Runs of values: the same bytes as one call per value, in fewer calls.
void serialize_u32_array(StateStream& stream, uint32_t* values, size_t count);
void serialize_i16_array(StateStream& stream, int16_t* values, size_t count);
