// Named globals and the condition-code helpers of the translated-routine toolkit.
#include <gtest/gtest.h>

#include "runtime/machine/guest_globals.h"
#include "runtime/machine/translated.h"

namespace {
inline constexpr GuestGlobal<i32, -7690> frames{};
inline constexpr GuestGlobal<u16, -100> flags_word{};
inline constexpr GuestGlobal<i8, -3> delta{};
inline constexpr GuestArray<i16, -2000, 21> slot_x{};
inline constexpr GuestThunk<24> jt_handler{};
}  // namespace

class Globals : public ::testing::Test {
  protected:
    void SetUp() override {
        guest_memory_init();
        cpu = CpuState{};
        A5 = 0x150000;
    }
};

TEST_F(Globals, ReadAndWriteBigEndianAtTheirOffsetFromA5) {
    frames = 0x01020304;
    EXPECT_EQ(guest_read32(0x150000 - 7690), 0x01020304u);
    EXPECT_EQ(guest_read8(0x150000 - 7690), 0x01);
    frames += 1;
    EXPECT_EQ(guest_read32(0x150000 - 7690), 0x01020305u);
    EXPECT_EQ(frames++, 0x01020305);
    EXPECT_EQ(int32_t(frames), 0x01020306);
    frames = -1;
    EXPECT_LT(frames, 0);
    EXPECT_EQ(guest_read32(0x150000 - 7690), 0xFFFFFFFFu);

    flags_word = 0x8001;
    flags_word |= 0x0100;
    flags_word &= 0x0FFF;
    EXPECT_EQ(guest_read16(0x150000 - 100), 0x0101u);
    delta = -2;
    EXPECT_EQ(guest_read8(0x150000 - 3), 0xFE);
    EXPECT_EQ(int(delta), -2);
    --delta;
    EXPECT_EQ(int(delta), -3);
}

TEST_F(Globals, TablesIndexByElementWidth) {
    slot_x[0] = 5;
    slot_x[20] = -7;
    EXPECT_EQ(guest_read16(0x150000 - 2000), 5u);
    EXPECT_EQ(guest_read16(0x150000 - 2000 + 40), 0xFFF9u);
    slot_x[3] = slot_x[20];
    EXPECT_EQ(int(slot_x[3]), -7);
    slot_x[3] += 10;
    EXPECT_EQ(int(slot_x[3]), 3);
    EXPECT_EQ(decltype(slot_x)::count, 21u);
}

TEST_F(Globals, FollowA5) {
    frames = 11;
    A5 = 0x160000;
    EXPECT_EQ(int32_t(frames), 0);
    frames = 22;
    EXPECT_EQ(guest_read32(0x160000 - 7690), 22u);
    EXPECT_EQ(guest_read32(0x150000 - 7690), 11u);
    EXPECT_EQ(jt_handler.address(), 0x160018u);
}

// Reference flags from wider host arithmetic.
struct Flags {
    int x, n, z, v, c;
};
static Flags current() { return {cpu.flag_x, cpu.flag_n, cpu.flag_z, cpu.flag_v, cpu.flag_c}; }

static void expect_flags(Flags want, const char* what, uint32_t d, uint32_t s) {
    Flags got = current();
    EXPECT_TRUE(got.x == want.x && got.n == want.n && got.z == want.z && got.v == want.v && got.c == want.c)
        << what << " " << std::hex << d << ", " << s << ": XNZVC " << got.x << got.n << got.z << got.v << got.c
        << " want " << want.x << want.n << want.z << want.v << want.c;
}

static int64_t as_signed(uint32_t v, OperandSize size) {
    int bits = 8 << size;
    int64_t x = int64_t(v & size_masks[size]);
    return x >= (int64_t(1) << (bits - 1)) ? x - (int64_t(1) << bits) : x;
}

static void check_pair(uint32_t d, uint32_t s, OperandSize size) {
    uint64_t mask = size_masks[size];
    uint64_t ud = d & mask, us = s & mask;
    int64_t sum = as_signed(d, size) + as_signed(s, size), diff = as_signed(d, size) - as_signed(s, size);
    int64_t lo = -(int64_t(1) << ((8 << size) - 1)), hi = -lo - 1;

    cpu.flag_x = 0;
    uint32_t r = add_with_flags(d, s, size);
    EXPECT_EQ(r, uint32_t((ud + us) & mask));
    int carry = ud + us > mask;
    expect_flags({carry, int(r >> ((8 << size) - 1)) & 1, r == 0, sum < lo || sum > hi, carry}, "add", d, s);

    cpu.flag_x = 1;
    compare(d, s, size);
    uint32_t dr = uint32_t((ud - us) & mask);
    int borrow = us > ud;
    expect_flags({1, int(dr >> ((8 << size) - 1)) & 1, dr == 0, diff < lo || diff > hi, borrow}, "cmp", d, s);

    r = subtract_with_flags(d, s, size);
    EXPECT_EQ(r, dr);
    expect_flags({borrow, int(dr >> ((8 << size) - 1)) & 1, dr == 0, diff < lo || diff > hi, borrow}, "sub", d, s);
}

TEST(ConditionCodes, AddCompareSubtractEveryBytePair) {
    for (uint32_t d = 0; d < 256; d++)
        for (uint32_t s = 0; s < 256; s++) check_pair(d | 0xAB00, s | 0xCD00, byte_size);
}

TEST(ConditionCodes, AddCompareSubtractWordsAndLongs) {
    const uint32_t edges[] = {0, 1, 2, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0x10000,
                              0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFE, 0xFFFFFFFF};
    for (uint32_t d : edges)
        for (uint32_t s : edges) {
            check_pair(d, s, word_size);
            check_pair(d, s, long_size);
        }
}

TEST(ConditionCodes, LogicFlagsKeepX) {
    struct Case {
        uint32_t value;
        OperandSize size;
        int n, z;
    } cases[] = {{0, long_size, 0, 1}, {0x80000000, long_size, 1, 0}, {0x12340000, word_size, 0, 1},
                 {0x00008000, word_size, 1, 0}, {0xFFFFFF00, byte_size, 0, 1}, {0x7F, byte_size, 0, 0}};
    for (const Case& c : cases) {
        cpu.flag_x = 1;
        cpu.flag_v = cpu.flag_c = 1;
        set_logic_flags(c.value, c.size);
        expect_flags({1, c.n, c.z, 0, 0}, "logic", c.value, 0);
    }
}

TEST(Registers, PartialWritesKeepTheUpperBits) {
    D1 = 0x12345678;
    set_word(D1, 0xABCDEF01);
    EXPECT_EQ(D1, 0x1234EF01u);
    set_byte(D1, 0x1FF);
    EXPECT_EQ(D1, 0x1234EFFFu);
}

class Stack : public ::testing::Test {
  protected:
    void SetUp() override {
        guest_memory_init();
        cpu = CpuState{};
        A7 = 0x8000;
    }
};

TEST_F(Stack, SavedRegistersLieInRegisterOrderAndComeBack) {
    D0 = 0xD0;
    D2 = 0xD2;
    D7 = 0xD7;
    A2 = 0xA2;
    A6 = 0xA6;
    save_registers(reg_d2 | reg_d7 | reg_a2 | reg_a6);
    EXPECT_EQ(A7, 0x8000u - 16);
    EXPECT_EQ(guest_read32(A7), 0xD2u);
    EXPECT_EQ(guest_read32(A7 + 4), 0xD7u);
    EXPECT_EQ(guest_read32(A7 + 8), 0xA2u);
    EXPECT_EQ(guest_read32(A7 + 12), 0xA6u);
    D2 = D7 = A2 = A6 = 0;
    restore_registers(reg_d2 | reg_d7 | reg_a2 | reg_a6);
    EXPECT_EQ(A7, 0x8000u);
    EXPECT_EQ(D2, 0xD2u);
    EXPECT_EQ(D7, 0xD7u);
    EXPECT_EQ(A2, 0xA2u);
    EXPECT_EQ(A6, 0xA6u);
    EXPECT_EQ(D0, 0xD0u);
}

TEST_F(Stack, FrameArgumentsAndLocals) {
    push32(0x22);           // argument 2
    push32(0x11);           // argument 1
    push32(0x0E1234);       // return address
    EXPECT_EQ(arg(1), 0x11u);
    EXPECT_EQ(arg(2), 0x22u);
    A6 = 0x1234;
    link_a6(-8);
    EXPECT_EQ(A6, 0x8000u - 16);
    EXPECT_EQ(A7, A6 - 8);
    EXPECT_EQ(frame_arg(1), 0x11u);
    EXPECT_EQ(frame_arg(2), 0x22u);
    unlink_a6();
    EXPECT_EQ(A6, 0x1234u);
    EXPECT_EQ(A7, 0x8000u - 12);
}

// One call's arguments in every situation the routines read them in: pushed
// in call order, at entry, after pushes of the routine's own and after a
// register save; then the slots rewritten for the next call.
TEST_F(Stack, CallArgumentsAreReadOneWayPerSituation) {
    EXPECT_EQ(push_args({0x11, 0x22, 0x33}), 3u);
    EXPECT_EQ(A7, 0x8000u - 12);
    EXPECT_EQ(guest_read32(A7), 0x11u);   // the first argument lies lowest
    EXPECT_EQ(guest_read32(A7 + 8), 0x33u);
    push32(0x0E1234);   // return address
    EXPECT_EQ(arg(1), 0x11u);
    EXPECT_EQ(arg(3), 0x33u);
    push32(0xAAAA);
    push32(0xBBBB);
    EXPECT_EQ(pushed_arg(2, 1), 0x11u);
    EXPECT_EQ(pushed_arg(2, 2), 0x22u);
    A7 += 8;
    save_registers(reg_d2 | reg_d3 | reg_a2);
    EXPECT_EQ(saved_arg(reg_d2 | reg_d3 | reg_a2, 1), 0x11u);
    EXPECT_EQ(saved_arg(reg_d2 | reg_d3 | reg_a2, 3), 0x33u);
    restore_registers(reg_d2 | reg_d3 | reg_a2);
    A7 += 4;
    rewrite_args({0x44, 0x55});
    EXPECT_EQ(A7, 0x8000u - 12);
    EXPECT_EQ(guest_read32(A7), 0x44u);
    EXPECT_EQ(guest_read32(A7 + 4), 0x55u);
    EXPECT_EQ(guest_read32(A7 + 8), 0x33u);
    EXPECT_EQ(push_args({}), 0u);
    EXPECT_EQ(A7, 0x8000u - 12);
}

// DBRA runs n + 1 times and SUBQ.W/BNE n times, both on the low word only,
// 65,536 times from 0xFFFF and 0 respectively; the upper word is kept.
TEST(Counters, DbraAndCountDownUseTheLowWord) {
    struct Case {
        uint32_t start;
        int dbra_passes;
        int count_down_passes;
    } cases[] = {{0xABCD0000, 1, 65536}, {0xABCD0001, 2, 1}, {0xABCD0005, 6, 5}, {0xABCDFFFF, 65536, 65535}};
    for (const Case& c : cases) {
        uint32_t reg = c.start;
        int passes = 1;
        while (dbra(reg)) passes++;
        EXPECT_EQ(passes, c.dbra_passes) << std::hex << c.start;
        EXPECT_EQ(reg, 0xABCDFFFFu) << std::hex << c.start;
        reg = c.start;
        passes = 1;
        while (count_down(reg)) passes++;
        EXPECT_EQ(passes, c.count_down_passes) << std::hex << c.start;
        EXPECT_EQ(reg, 0xABCD0000u) << std::hex << c.start;
    }
}

TEST(Counters, WordIndexTakesTheSignedLowWord) {
    EXPECT_EQ(word_indexed(0x10000, 0x12340010), 0x10010u);
    EXPECT_EQ(word_indexed(0x10000, 0x0000FFFE), 0xFFFEu);   // -2
    EXPECT_EQ(word_indexed(0x10000, 0xFFFF8000), 0x8000u);   // -32,768
    EXPECT_EQ(word_indexed(0x10000, 0x00007FFF), 0x17FFFu);
}

TEST_F(Globals, SignedWordReadsCarryTheSignIntoTheLong) {
    struct Case {
        uint16_t word;
        int32_t value;
    };
    for (const Case c : {Case{0x0000, 0}, Case{0x7FFF, 32767}, Case{0x8000, -32768}, Case{0xFFFF, -1},
                         Case{0x1234, 0x1234}, Case{0xFEDC, -0x124}}) {
        guest_write32(0x4000, 0xA5A5A5A5u);
        guest_write16(0x4002, c.word);
        guest_write16(0x4004, 0x5A5A);
        EXPECT_EQ(read16_signed(0x4002), c.value) << std::hex << c.word;
        const uint32_t as_long = read16_signed(0x4002);   // MOVE.W then EXT.L
        EXPECT_EQ(as_long, sign_extend16(c.word)) << std::hex << c.word;
    }
}

TEST(Arithmetic, SignExtensionAndSixteenBitMultiplies) {
    EXPECT_EQ(sign_extend8(0x1280), 0xFFFFFF80u);
    EXPECT_EQ(sign_extend8(0x7F), 0x7Fu);
    EXPECT_EQ(sign_extend16(0x12348000), 0xFFFF8000u);
    EXPECT_EQ(sign_extend16(0x7FFF), 0x7FFFu);
    EXPECT_EQ(multiply_unsigned(0xABCDFFFF, 0xFFFF), 0xFFFE0001u);
    EXPECT_EQ(cpu.flag_n, 1);
    EXPECT_EQ(multiply_signed(0xFFFF, 0xFFFF), 1u);          // -1 * -1
    EXPECT_EQ(multiply_signed(0x8000, 0x8000), 0x40000000u);
    EXPECT_EQ(multiply_signed(0x8000, 0x7FFF), 0xC0008000u);
    EXPECT_EQ(cpu.flag_n, 1);
    EXPECT_EQ(multiply_signed(0, 0x1234), 0u);
    EXPECT_EQ(cpu.flag_z, 1);
    EXPECT_EQ(cpu.flag_v | cpu.flag_c, 0);
}
