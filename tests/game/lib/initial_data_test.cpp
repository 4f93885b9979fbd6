// The initial-data unpacker: the clear, the record forms, and the two helpers.
#include <gtest/gtest.h>

#include <vector>

#include "game/lib/initial_data.h"
#include "tests/game/routine_doubles.h"

namespace {

constexpr uint32_t a5 = 0x40000;
constexpr uint32_t stack_top = 0x8000;

// Writes from the start of the stream area, so a later call replaces the beginning of an earlier
// stream.
void put_stream(const std::vector<uint8_t>& bytes) {
    for (size_t i = 0; i < bytes.size(); i++) guest_write8(initial_data_stream_at + uint32_t(i), bytes[i]);
}

// Builds the 12 bytes ahead of the records, high byte first: size of the area to clear, base
// address, record count and the reserved word. A base of 0 stands for the area that ends at A5.
std::vector<uint8_t> header(uint32_t size, uint32_t base, uint16_t count) {
    std::vector<uint8_t> s;
    for (uint32_t v : {size, base})
        for (int i = 0; i < 4; i++) s.push_back(uint8_t(v >> (24 - 8 * i)));
    s.push_back(uint8_t(count >> 8));
    s.push_back(uint8_t(count));
    s.push_back(0xEE);   // the reserved word is ignored
    s.push_back(0xEE);
    return s;
}

class LibInitialData : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    // Kept apart from SetUp so that tests looping over cases can give each case a fresh state. The
    // register values contain the register number, so a restore into the wrong register shows up.
    // The byte pattern covers 256 bytes on each side of A5.
    void reset() {
        harness_reset();
        A7 = stack_top;
        A5 = a5;
        expected_a5 = a5;
        // Every register unpack_initial_data uses comes back.
        for (int i = 0; i < 8; i++) cpu.d[i] = 0xD0D0D000u + uint32_t(i);
        for (int i = 0; i < 4; i++) cpu.a[i] = 0xA0A000u + uint32_t(i);
        // A recognisable global area and the bytes above A5.
        for (uint32_t i = 0; i < 0x200; i++) guest_write8(a5 - 0x100 + i, uint8_t(0x5A ^ i));
    }
    // Compares with the values set in reset, so it is only meaningful after a reset and a run. A4
    // and A6 are not compared.
    void expect_registers_kept() {
        for (int i = 0; i < 8; i++) EXPECT_EQ(cpu.d[i], 0xD0D0D000u + uint32_t(i)) << "D" << i;
        for (int i = 0; i < 4; i++) EXPECT_EQ(cpu.a[i], 0xA0A000u + uint32_t(i)) << "A" << i;
        EXPECT_EQ(A5, a5);
        EXPECT_EQ(A7, stack_top);
    }
};

// The size is taken as signed, so 0x80000000 and 0xFFFFFFFF count as negative.
TEST_F(LibInitialData, SizeZeroOrNegativeDoesNothing) {
    for (uint32_t size : {0u, 0x80000000u, 0xFFFFFFFFu}) {
        reset();
        put_stream(header(size, 0, 3));
        put_stream([&] {
            std::vector<uint8_t> s = header(size, 0, 3);
            // Each record is a one-byte literal of 0xFF at offset 0. If the routine skipped only
            // the clear and still handled records, the byte at the base would change.
            for (int i = 0; i < 3; i++) s.insert(s.end(), {0x01, 0x00, 0x00, 0xFF});
            return s;
        }());
        GuestSnapshot before = take_snapshot();
        run_twice(unpack_initial_data_at);
        expect_registers_kept();
        // The 64 bytes below the stack top may change, which leaves room for what the routine
        // pushes; a change elsewhere fails the test.
        expect_changes_only(before, {{stack_top - 64, stack_top}}, "size");
    }
}

TEST_F(LibInitialData, BaseZeroClearsTheBytesBelowA5Only) {
    put_stream(header(100, 0, 0));
    GuestSnapshot before = take_snapshot();
    run_twice(unpack_initial_data_at);
    expect_registers_kept();
    for (uint32_t i = 0; i < 100; i++) EXPECT_EQ(guest_read8(a5 - 100 + i), 0) << i;
    expect_changes_only(before, {{a5 - 100, a5}, {stack_top - 64, stack_top}}, "clear");
    // The bytes on either side of the cleared range must still hold the pattern from reset. Its
    // index counts from A5 - 0x100, so A5 - 101 is index 0x100 - 101 and A5 itself is index 0x100.
    EXPECT_EQ(guest_read8(a5 - 101), uint8_t(0x5A ^ (0x100 - 101)));
    EXPECT_EQ(guest_read8(a5), uint8_t(0x5A ^ 0x100));
}

// The size of expected also sets how many bytes at dst may change, so it must cover every byte the
// records write.
struct RecordCase {
    const char* what;
    std::vector<uint8_t> records;   // after the header
    uint16_t count;
    uint32_t dst;                   // offset from the base
    std::vector<uint8_t> initial;   // bytes at dst before the records (after the clear)
    std::vector<uint8_t> expected;  // bytes at dst afterwards
};

TEST_F(LibInitialData, RecordForms) {
    // The base is an explicit address so the records write over preset bytes
    // outside the cleared area: size 4 clears base .. base + 3 only.
    const uint32_t base = 0x30000;
    // A5 split high byte first, as the guest stores a long. Its low byte is 0, so the relocation
    // cases can add 0x10 or 8 to the last byte without a carry.
    const uint32_t a5_bytes[4] = {a5 >> 24, (a5 >> 16) & 0xFF, (a5 >> 8) & 0xFF, a5 & 0xFF};
    // Additive cases work on the bytes already at dst: 0x0001 + 0xFFFF wraps to 0x0000, and 0xFE +
    // 0x05 leaves 0x03 without a carry into the 0x77 beside it. In the length 0 case the second
    // record writes at 0x14, four bytes past dst, which shows that the first one took just three
    // bytes of the stream.
    const RecordCase cases[] = {
        {"short literal", {0x03, 0x00, 0x10, 0x11, 0x22, 0x33}, 1, 0x10, {0, 0, 0, 0}, {0x11, 0x22, 0x33, 0}},
        {"short length 0: only flags and offset", {0x00, 0x00, 0x10, 0x02, 0x00, 0x14, 0xAB, 0xCD}, 2, 0x10,
         {9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 0xAB, 0xCD}},
        {"skip field of three bytes", {0x81, 0xC0, 0x01, 0x02, 0x00, 0x10, 0x77}, 1, 0x10, {0}, {0x77}},
        {"skip field of two bytes", {0x81, 0x80, 0x01, 0x00, 0x10, 0x77}, 1, 0x10, {0}, {0x77}},
        {"skip field of one byte", {0x81, 0x40, 0x00, 0x10, 0x77}, 1, 0x10, {0}, {0x77}},
        {"long length, two bytes", {0x10, 0x02, 0x00, 0x10, 0x61, 0x62}, 1, 0x10, {0, 0}, {0x61, 0x62}},
        {"three-byte offset", {0x01, 0x80, 0x00, 0x12, 0x42}, 1, 0x12, {0}, {0x42}},
        {"additive word wraps", {0x22, 0x00, 0x10, 0xFF, 0xFF}, 1, 0x10, {0x00, 0x01}, {0x00, 0x00}},
        {"additive byte", {0x21, 0x00, 0x10, 0x05}, 1, 0x10, {0xFE, 0x77}, {0x03, 0x77}},
        {"additive length 0 adds to the byte", {0x20, 0x00, 0x10}, 1, 0x10, {0x12, 0x34}, {0x12, 0x34}},
        {"additive long", {0x24, 0x00, 0x10, 0x00, 0x01, 0x00, 0x01}, 1, 0x10, {0x00, 0x00, 0xFF, 0xFF},
         {0x00, 0x02, 0x00, 0x00}},
        {"additive of 3 bytes adds a long", {0x23, 0x00, 0x10, 0x01, 0x00, 0x00}, 1, 0x10, {0, 0, 0, 1},
         {0, 1, 0, 1}},
        {"relocate by A5", {0x40, 0x00, 0x10}, 1, 0x10, {0x00, 0x00, 0x00, 0x10},
         {uint8_t(a5_bytes[0]), uint8_t(a5_bytes[1]), uint8_t(a5_bytes[2]), uint8_t(a5_bytes[3] + 0x10)}},
        {"literal then relocate", {0x44, 0x00, 0x10, 0x00, 0x00, 0x00, 0x08}, 1, 0x10, {0, 0, 0, 0},
         {uint8_t(a5_bytes[0]), uint8_t(a5_bytes[1]), uint8_t(a5_bytes[2]), uint8_t(a5_bytes[3] + 8)}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        std::vector<uint8_t> s = header(4, base, c.count);
        s.insert(s.end(), c.records.begin(), c.records.end());
        put_stream(s);
        // Nonzero filler, so that the zeros checked after the run can only come from the clear.
        for (size_t i = 0; i < 4; i++) guest_write8(base + uint32_t(i), 0xCC);
        // Has to follow reset and precede the snapshot: the additive and relocating records read
        // these bytes, and the snapshot must treat them as the starting state.
        for (size_t i = 0; i < c.initial.size(); i++) guest_write8(base + c.dst + uint32_t(i), c.initial[i]);
        GuestSnapshot before = take_snapshot();
        run_twice(unpack_initial_data_at);
        expect_registers_kept();
        for (size_t i = 0; i < 4; i++) EXPECT_EQ(guest_read8(base + uint32_t(i)), 0) << "clear " << i;
        for (size_t i = 0; i < c.expected.size(); i++)
            EXPECT_EQ(guest_read8(base + c.dst + uint32_t(i)), c.expected[i]) << "byte " << i;
        expect_changes_only(before,
                            {{base, base + 4}, {base + c.dst, base + c.dst + uint32_t(c.expected.size())},
                             {stack_top - 64, stack_top}},
                            c.what);
    }
}

TEST_F(LibInitialData, LongLengthWithBitThreeTakesThreeLengthBits) {
    // F = 0x1D: ((F & 7) << 16) | 0x0102 = 0x50102 bytes.
    const uint32_t base = 0x200000;
    const uint32_t length = 0x50102;
    std::vector<uint8_t> s = header(1, base, 1);
    // The last two bytes are the offset, 0, so the literal starts at the base itself.
    s.insert(s.end(), {0x1D, 0x01, 0x02, 0x00, 0x00});
    // The step of 7 is odd, so the pattern repeats only after 256 bytes and a misplaced copy is
    // likely to show at the end.
    for (uint32_t i = 0; i < length; i++) s.push_back(uint8_t(i * 7 + 1));
    put_stream(s);
    GuestSnapshot before = take_snapshot();
    TwiceResult r = run_twice(unpack_initial_data_at);
    expect_registers_kept();
    // One yield fewer than the bytes copied.
    EXPECT_EQ(r.yields, int64_t(length - 1));
    // The header's size of 1 clears this byte first; the value 1 shows that the record was written
    // after the clear.
    EXPECT_EQ(guest_read8(base), 1);
    EXPECT_EQ(guest_read8(base + length - 1), uint8_t((length - 1) * 7 + 1));
    expect_changes_only(before, {{base, base + length}, {stack_top - 64, stack_top}}, "long");
}

// longs is the number of whole aligned longs inside the range. From 0x1001, 11 bytes are three
// single bytes up to 0x1004 and then two longs.
struct ClearCase {
    uint32_t start;
    uint32_t count;
    int64_t longs;
};

TEST_F(LibInitialData, ClearAreaClearsExactlyItsBytes) {
    const ClearCase cases[] = {{0x1003, 2, 0}, {0x1000, 4, 1}, {0x1001, 11, 2}, {0x1000, 0, 0}, {0x1002, 1, 0},
                               {0x1000, 400, 100}, {0x1003, 1, 0}};
    int64_t base_count = -1;
    for (const ClearCase& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.count);
        reset();
        // The filler spans 0x0F00 to 0x11FF, more than the longest case on both sides, so a clear
        // that runs over either end is noticed.
        for (uint32_t i = 0; i < 0x300; i++) guest_write8(0x0F00 + i, 0xFF);
        A2 = c.start;
        D1 = c.count;
        GuestSnapshot before = take_snapshot();
        run_twice(unpack_clear_area_at);
        for (uint32_t i = 0; i < c.count; i++) EXPECT_EQ(guest_read8(c.start + i), 0) << i;
        // A2 must come back just past the last byte cleared, also when the count is 0.
        EXPECT_EQ(A2, c.start + c.count);
        expect_changes_only(before, {{c.start, c.start + c.count}, {stack_top - 64, stack_top}}, "clear");
        // Keeps the cost of the 4-byte case without its one long. It serves as the fixed cost for
        // the 400-byte run below, which is also aligned and has no single bytes at its ends.
        if (c.start == 0x1000 && c.count == 4) base_count = cpu.instruction_count - 2 * c.longs;
    }
    // 2 counts per long cleared: 400 aligned bytes cost 99 * 2 more than 4.
    reset();
    A2 = 0x1000;
    D1 = 400;
    run_once(unpack_clear_area_at);
    EXPECT_EQ(cpu.instruction_count - 2 * 100, base_count);
}

TEST_F(LibInitialData, ReadValue) {
    struct Case {
        // Only the low word of the count matters, so 0x10002 reads two bytes. Bytes shift in from
        // the right, and with six of them the first two fall out of the top, leaving 0x33445566.
        uint32_t count;
        uint32_t d5;
    } cases[] = {{0, 0}, {1, 0x11}, {2, 0x1122}, {4, 0x11223344}, {6, 0x33445566}, {0x10002, 0x1122}};
    int64_t base_count = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        reset();
        put_guest_bytes(0x2000, "\x11\x22\x33\x44\x55\x66");
        A0 = 0x2000;
        D6 = c.count;
        // All ones beforehand, so the case with count 0 proves that the routine clears D5 itself.
        D5 = 0xFFFFFFFF;
        GuestSnapshot before = take_snapshot();
        run_twice(unpack_read_value_at);
        EXPECT_EQ(D5, c.d5);
        EXPECT_EQ(A0, 0x2000 + (c.count & 0xFFFF));
        // The loop counter ends at -1 in its low word, while the upper word keeps what the caller
        // put there.
        EXPECT_EQ(D6 & 0xFFFF, 0xFFFFu);
        EXPECT_EQ(D6 >> 16, c.count >> 16);
        expect_changes_only(before, {{stack_top - 64, stack_top}}, "read");
        // 3 counts per byte read.
        int64_t per_byte = cpu.instruction_count - 3 * int64_t(c.count & 0xFFFF);
        // The first case reads no bytes and so gives the fixed cost; the others must match it once
        // 3 counts per byte are taken off, 18 for six bytes.
        if (base_count < 0) base_count = per_byte;
        EXPECT_EQ(per_byte, base_count);
    }
}

TEST_F(LibInitialData, LiteralBytesCostTwoCountsEach) {
    auto cost = [&](uint8_t length) {
        reset();
        std::vector<uint8_t> s = header(4, 0x30000, 1);
        // The length goes in as the whole first byte, so it must stay below 0x10, where the long
        // form begins.
        s.insert(s.end(), {length, 0x00, 0x10});
        for (uint8_t i = 0; i < length; i++) s.push_back(i);
        put_stream(s);
        run_once(unpack_initial_data_at);
        return cpu.instruction_count;
    };
    // Subtracting cancels the cost of the header, the clear and the record itself, leaving 8 extra
    // bytes at 2 counts each.
    EXPECT_EQ(cost(9) - cost(1), 16);
}

}  // namespace
