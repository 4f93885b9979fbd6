#include <gtest/gtest.h>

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
