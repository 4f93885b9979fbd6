#include <gtest/gtest.h>

#include <vector>

#include "runtime/machine/state_stream.h"

static void fields(StateStream& s, uint8_t& a, uint32_t& b, int32_t& c, int64_t& d) {
    serialize_u8(s, a);
    serialize_u32(s, b);
    serialize_i32(s, c);
    serialize_i64(s, d);
}

TEST(StateStream, OneFunctionWritesAndReadsLittleEndian) {
    uint8_t a = 0xAB;
    uint32_t b = 0x01020304;
    int32_t c = -2;
    int64_t d = 0x1122334455667788;
    StateStream w = state_writer();
    fields(w, a, b, c, d);
    ASSERT_EQ(w.buffer.size(), 17u);
    EXPECT_EQ(w.buffer[1], 0x04);
    EXPECT_EQ(w.buffer[4], 0x01);
    EXPECT_EQ(w.buffer[5], 0xFE);
    EXPECT_EQ(w.buffer[8], 0xFF);
    EXPECT_EQ(w.buffer[9], 0x88);

    uint8_t a2 = 0;
    uint32_t b2 = 0;
    int32_t c2 = 0;
    int64_t d2 = 0;
    StateStream r = state_reader(w.buffer.data(), w.buffer.size());
    fields(r, a2, b2, c2, d2);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(c2, c);
    EXPECT_EQ(d2, d);
}

TEST(StateStream, ReadingPastTheEndFailsAndReadsZero) {
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    StateStream r = state_reader(bytes, sizeof bytes);
    uint32_t first = 0, second = 0xFFFFFFFF;
    serialize_u32(r, first);
    serialize_u32(r, second);
    EXPECT_EQ(first, 0x04030201u);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(second, 0u);
}

// A run of values gives the bytes of one call per value, across the pieces it
// is written in, and reads back; a run cut short fails and reads zeros.
TEST(StateStream, RunsOfValuesAreTheBytesOfOneCallPerValue) {
    for (size_t count : {size_t(0), size_t(1), size_t(1023), size_t(1024), size_t(2500)}) {
        SCOPED_TRACE(count);
        std::vector<uint32_t> longs(count);
        std::vector<int16_t> words(count);
        for (size_t i = 0; i < count; i++) {
            longs[i] = uint32_t(i * 2654435761u);
            words[i] = int16_t(uint16_t(i * 40503u));
        }
        StateStream one = state_writer(), run = state_writer();
        for (uint32_t& v : longs) serialize_u32(one, v);
        for (int16_t& v : words) {
            uint8_t b[2] = {uint8_t(uint16_t(v)), uint8_t(uint16_t(v) >> 8)};
            serialize_bytes(one, b, 2);
        }
        serialize_u32_array(run, longs.data(), count);
        serialize_i16_array(run, words.data(), count);
        EXPECT_EQ(run.buffer, one.buffer);

        std::vector<uint32_t> longs_back(count, 7);
        std::vector<int16_t> words_back(count, 7);
        StateStream r = state_reader(run.buffer.data(), run.buffer.size());
        serialize_u32_array(r, longs_back.data(), count);
        serialize_i16_array(r, words_back.data(), count);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(longs_back, longs);
        EXPECT_EQ(words_back, words);
    }
    const uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    StateStream r = state_reader(bytes, sizeof bytes);
    uint32_t values[3] = {9, 9, 9};
    serialize_u32_array(r, values, 3);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(values[0], 0u);
    EXPECT_EQ(values[2], 0u);
}
