// The serializer stream of save states: one function per part of the player
// saves and restores it with the same sequence of calls in both modes.
#pragma once

#include <cstddef>
#include <cstdint>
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
void serialize_bytes(StateStream& stream, void* data, size_t count);

// Fixed-width values, little-endian in the stream whatever the host.
void serialize_u8(StateStream& stream, uint8_t& value);
void serialize_u32(StateStream& stream, uint32_t& value);
void serialize_i32(StateStream& stream, int32_t& value);
void serialize_i64(StateStream& stream, int64_t& value);

// Runs of values: the same bytes as one call per value, in fewer calls.
void serialize_u32_array(StateStream& stream, uint32_t* values, size_t count);
void serialize_i16_array(StateStream& stream, int16_t* values, size_t count);
