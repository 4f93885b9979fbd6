// The 32-bit multiply and divide helpers: results, the registers they leave,
// their instruction counts and the zero divisor.
#include <gtest/gtest.h>

#include <bit>

#include "game/lib/arithmetic.h"
#include "tests/game/routine_doubles.h"
#include "tests/support/fatal_capture.h"

namespace {

// One call and all it leaves behind: the result in D0, the value left in D1 and the exact
// instruction count. For the divisions D1 ends as the quotient, even when D0 returns the
// remainder.
struct HelperCase {
    const char* what;
    uint32_t entry;
    uint32_t d0, d1;
    uint32_t result, d1_after;
    int64_t count;
};

// k = the 1 bits of the quotient on the 16-step path.
int64_t bits(uint32_t q) { return std::popcount(q); }

class LibArithmetic : public ::testing::Test {
  protected:
    void SetUp() override {
        harness_reset();
        A7 = 0x8000;
    }
};

TEST_F(LibArithmetic, ResultsRegistersAndCounts) {
    // Divisors that fit 16 bits take the short path, 21 instructions for a quotient. Larger ones
    // take 16 steps plus two instructions per 1 bit: 97 + 2 * 16 = 129 for ~0 / 0x10000. The
    // signed entries wrap the same work, so 76 (97 - 21) is added on the long path. Quotients
    // round toward zero and remainders take the dividend's sign: -7 / 2 is -3, remainder -1.
    const HelperCase cases[] = {
        {"sdiv -7/2", lib_sdiv32_at, uint32_t(-7), 2, uint32_t(-3), uint32_t(-3), 29 + 2 + 1},
        {"smod -7%2", lib_smod32_at, uint32_t(-7), 2, uint32_t(-1), 3, 28 + 3},
        {"sdiv 7/-2", lib_sdiv32_at, 7, uint32_t(-2), uint32_t(-3), uint32_t(-3), 29 + 2 + 1},
        {"smod 7%-2", lib_smod32_at, 7, uint32_t(-2), 1, 3, 28 + 1},
        {"sdiv -7/-2", lib_sdiv32_at, uint32_t(-7), uint32_t(-2), 3, 3, 29 + 2 + 2},
        {"sdiv min/-1", lib_sdiv32_at, 0x80000000u, uint32_t(-1), 0x80000000u, 0x80000000u, 29 + 2 + 2},
        {"smod min%-1", lib_smod32_at, 0x80000000u, uint32_t(-1), 0, 0x80000000u, 28 + 1 + 3},
        {"udiv ~0/0x10000", lib_udiv32_at, 0xFFFFFFFFu, 0x10000, 0xFFFF, 0xFFFF, 97 + 2 * bits(0xFFFF)},
        {"umod ~0%0x10000", lib_umod32_at, 0xFFFFFFFFu, 0x10000, 0xFFFF, 0xFFFF, 96 + 2 * bits(0xFFFF)},
        {"udiv ~0/0xFFFF", lib_udiv32_at, 0xFFFFFFFFu, 0xFFFF, 0x10001, 0x10001, 21},
        {"umod ~0%0xFFFF", lib_umod32_at, 0xFFFFFFFFu, 0xFFFF, 0, 0x10001, 20},
        {"udiv 1000/3", lib_udiv32_at, 1000, 3, 333, 333, 21},
        {"udiv large divisor", lib_udiv32_at, 0xFFFFFFFFu, 0x80000001u, 1, 1, 97 + 2},
        {"umod large divisor", lib_umod32_at, 0xFFFFFFFFu, 0x80000001u, 0x7FFFFFFEu, 1, 96 + 2},
        {"udiv 0x12345678/0x1234", lib_udiv32_at, 0x12345678, 0x1234, 0x12345678u / 0x1234, 0x12345678u / 0x1234,
         21},
        {"sdiv large, signs differ", lib_sdiv32_at, uint32_t(-100000000), 300000, uint32_t(-333), uint32_t(-333),
         29 + 2 + 1 + 76 + 2 * bits(333)},
        {"smod large negative divisor", lib_smod32_at, 100000000, uint32_t(-300000), 100000000u % 300000u, 333,
         28 + 1 + 76 + 2 * bits(333)},
        {"mul -3*7", lib_mul32_at, uint32_t(-3), 7, uint32_t(-21), 0xFFFDFFFFu, 18},
        {"mul 65536*65536", lib_mul32_at, 65536, 65536, 0, 0x00000001u, 18},
        {"mul halves", lib_mul32_at, 0x12345678, 0x9ABCDEF0, 0x12345678u * 0x9ABCDEF0u, 0x56781234u, 18},
    };
    for (const HelperCase& c : cases) {
        SCOPED_TRACE(c.what);
        harness_reset();
        A7 = 0x8000;
        D0 = c.d0;
        D1 = c.d1;
        // D2 to D7, A2, A6 and A7 must come back unchanged, so they are seeded with values that no
        // case produces by itself.
        D2 = 0xD2D2D2D2;
        for (int i = 3; i < 8; i++) cpu.d[i] = 0x1111u * uint32_t(i);
        A2 = 0xA2A2A2;
        A6 = 0xA6A6A6;
        GuestSnapshot before = take_snapshot();
        run_twice(c.entry);
        EXPECT_EQ(D0, c.result);
        EXPECT_EQ(D1, c.d1_after);
        EXPECT_EQ(D2, 0xD2D2D2D2u);
        for (int i = 3; i < 8; i++) EXPECT_EQ(cpu.d[i], 0x1111u * uint32_t(i)) << "D" << i;
        EXPECT_EQ(A2, 0xA2A2A2u);
        EXPECT_EQ(A6, 0xA6A6A6u);
        EXPECT_EQ(A7, 0x8000u);
        EXPECT_EQ(cpu.instruction_count, c.count);
        expect_changes_only(before, {{0x8000 - 64, 0x8000}}, c.what);
        if (c.entry == lib_mul32_at) {
            EXPECT_EQ(A0, c.result);
        }
        // A0 is left holding the sign mask of the quotient: all ones for -7 / 2, where the signs
        // differ, and 0 for -7 / -2.
        if (c.entry == lib_sdiv32_at) {
            EXPECT_EQ(A0, (int32_t(c.d0) < 0) != (int32_t(c.d1) < 0) ? 0xFFFFFFFFu : 0u);
        }
        // For the remainder the mask follows the dividend alone, so 7 % -2 leaves 0 although the
        // divisor is negative.
        if (c.entry == lib_smod32_at) {
            EXPECT_EQ(A0, int32_t(c.d0) < 0 ? 0xFFFFFFFFu : 0u);
        }
    }
}

TEST_F(LibArithmetic, TheSixteenStepLoopYieldsAtEachBackEdge) {
    D0 = 0xFFFFFFFF;
    D1 = 0x10000;
    TwiceResult r = run_twice(lib_udiv32_at);
    EXPECT_EQ(D0, 0xFFFFu);
    // Sixteen steps have fifteen jumps back, since the last step falls through; each jump back is
    // one yield.
    EXPECT_EQ(r.yields, 15);
}

TEST_F(LibArithmetic, ZeroDivisorIsTheFatalCpuException) {
    for (uint32_t entry : {lib_udiv32_at, lib_umod32_at, lib_sdiv32_at, lib_smod32_at}) {
        harness_reset();
        A7 = 0x8000;
        D0 = 1234;
        D1 = 0;
        std::string message = fatal_message_of([&] { run_once(entry); });
        // rfind with position 0 tests for a prefix. Exception 5 is the 68000's zero divide, and
        // all four entries report it at the same address because they share one division.
        EXPECT_EQ(message.rfind("CPU exception 5 at 1044a2", 0), 0u) << message;
    }
}

}  // namespace
