// The intro program's strings, numbers, memory fill, arithmetic and argument splitter.
#include <gtest/gtest.h>

#include "tests/bumper/bumper_support.h"

namespace {

// Calls the program's small helper routines one at a time, with no doubles, and checks their
// results against values from a table or from the host's own arithmetic. Arguments go in D0 and D1
// and, where needed, on the stack; strings and buffers lie at bumper_text. Besides the result, the
// tests check side effects: which registers survive, which bytes around a buffer stay untouched,
// and what happens to errno and the flags. D0 and D1 are set again before each call because the
// routines return values in them.
class BumperStrings : public BumperTest {};

TEST_F(BumperStrings, CompareGivesTheSignAndTheParityRulesResult) {
    struct Case {
        const char* s1;
        const char* s2;
        bool same_parity;
        int32_t result;   // exact where the routine's rule fixes it
    };
    // A smaller first string gives -1 at either parity. A larger one gives 1 when both addresses
    // are odd or both even, and otherwise its differing byte plus 1: 'd' + 1 = 101. The 0xF0 case
    // shows that bytes compare unsigned.
    const Case cases[] = {
        {"abc", "abd", true, -1}, {"abc", "abd", false, -1}, {"abd", "abc", true, 1},
        {"abd", "abc", false, 'd' + 1}, {"same", "same", true, 0}, {"same", "same", false, 0},
        {"", "", true, 0}, {"", "", false, 0}, {"ab", "abc", true, -1}, {"abc", "ab", true, 1},
        {"\xF0", "a", false, 0xF0 + 1},
    };
    for (const Case& c : cases) {
        for (uint32_t odd : {0u, 1u}) {
            const uint32_t s1 = bumper_text + odd;
            // With unlike parity and odd 0, s1 is even and s2 starts at offset 0x101; with odd 1
            // the two change places.
            const uint32_t s2 = bumper_text + 0x100 + (c.same_parity ? odd : 1 - odd);
            put(s1, c.s1);
            put(s2, c.s2);
            D0 = s1;
            D1 = s2;
            BumperCall r = call(bumper_compare_at);
            EXPECT_EQ(int32_t(D0), c.result) << c.s1 << " vs " << c.s2 << " odd " << odd;
            EXPECT_EQ(A0, r.before.a[0]);
            EXPECT_EQ(A1, r.before.a[1]);
            EXPECT_TRUE(changed_outside(r).empty());
        }
    }
}

TEST_F(BumperStrings, LengthAndCopy) {
    for (const std::string s : {"", "a", "abcd", "abcde", "hello world"}) {
        put(bumper_text, s);
        D0 = bumper_text;
        BumperCall r = call(bumper_strlen_at);
        EXPECT_EQ(D0, s.size());
        expect_kept_but_d0(r);

        // Fills the target with a marker so that a copy running too far shows. For "abcd" the NUL
        // lands at offset 4 and offset 5 must still hold 0xEE.
        guest_fill(bumper_text + 0x200, 0xEE, 32);
        D0 = bumper_text + 0x200;
        D1 = bumper_text;
        r = call(bumper_strcpy_at);
        EXPECT_EQ(D0, bumper_text + 0x200);
        EXPECT_EQ(cstr(bumper_text + 0x200), s);
        // D1 is left just past the source's NUL, at offset 5 for "abcd".
        EXPECT_EQ(D1, bumper_text + s.size() + 1);
        EXPECT_EQ(guest_read8(bumper_text + 0x200 + uint32_t(s.size()) + 1), 0xEE) << "one byte past the NUL";
    }
}

TEST_F(BumperStrings, StrtolTable) {
    struct Case {
        const char* text;
        uint32_t base;
        uint32_t value;
        uint32_t end;      // offset of the end pointer
        uint32_t errno_;
    };
    // Base 0 takes the base from the prefix, so "012" is 10, and bases 1 and 36 are refused with
    // the end pointer at the start. Out of range values stop at the nearest limit and set errno to
    // 256, yet the end pointer still passes all the digits. The literal "\x80" "5" is split
    // because a hex escape would otherwise take in the 5.
    const Case cases[] = {
        {"  -0x1A", 0, uint32_t(-26), 7, 0},
        {"012", 0, 10, 3, 0},
        {"0", 0, 0, 1, 0},
        {"0x1F", 10, 0, 0, 0},
        {"12", 1, 0, 0, 0},
        {"12", 36, 0, 0, 0},
        {"2147483647", 10, 0x7FFFFFFF, 10, 0},
        {"2147483648", 10, 0x7FFFFFFF, 10, 256},
        {"4294967296", 10, 0x7FFFFFFF, 10, 256},
        {"-2147483648", 10, 0x80000000, 11, 0},
        {"-2147483649", 10, 0x80000000, 11, 256},
        {"fF", 16, 255, 2, 0},
        {"12ab", 10, 12, 2, 0},
        {"+7", 10, 7, 2, 0},
        {"z", 36, 0, 0, 0},
        {"zz", 35, 0, 0, 0},
        {"yy", 35, 34 * 35 + 34, 2, 0},
        {"\x80" "5", 10, 0, 0, 0},
    };
    for (const Case& c : cases) {
        put(bumper_text, c.text);
        // A non-zero start shows that the routine clears errno even when the conversion succeeds.
        bumper_errno = 0x1234;
        D0 = bumper_text;
        D1 = bumper_text + 0x100;
        BumperCall r = call(bumper_strtol_at, {c.base});
        EXPECT_EQ(D0, c.value) << c.text << " base " << c.base;
        EXPECT_EQ(guest_read32(bumper_text + 0x100), bumper_text + c.end) << c.text;
        EXPECT_EQ(uint32_t(bumper_errno), c.errno_) << c.text;
        expect_kept_but_d0(r, {1});
    }
}

// Reading stops at the colon. D1 must survive here, unlike in the strtol test.
TEST_F(BumperStrings, AtoiReadsTheLeadingNumberOfACsdLine) {
    put(bumper_text, "3:/vid:PL#2:");
    D0 = bumper_text;
    BumperCall r = call(bumper_atoi_at);
    EXPECT_EQ(D0, 3u);
    expect_kept_but_d0(r);
}

TEST_F(BumperStrings, MemsetPathsAndBounds) {
    struct Case {
        uint32_t offset;
        uint32_t count;
    };
    // Counts of 11 and 12 and of 95 and 96 sit on either side of a change in size, and the offsets
    // 0 to 3 cover each alignment to a longword.
    const Case cases[] = {{0, 0}, {0, 11}, {1, 11}, {1, 12}, {2, 12}, {3, 13}, {0, 95}, {0, 96}, {0, 100},
                          {1, 100}, {3, 257}};
    for (const Case& c : cases) {
        const uint32_t at = bumper_text + c.offset;
        guest_fill(bumper_text - 16, 0x11, 600);
        D0 = at;
        // Only the low byte, 0x5A, may reach memory; the set upper bits would show if they were
        // used.
        D1 = 0xFFFFFF5A;
        BumperCall r = call(bumper_memset_at, {c.count});
        EXPECT_EQ(D0, at);
        for (uint32_t i = 0; i < c.count; i++) ASSERT_EQ(guest_read8(at + i), 0x5A) << c.count << " at " << i;
        EXPECT_EQ(guest_read8(at - 1), 0x11);
        EXPECT_EQ(guest_read8(at + c.count), 0x11);
        EXPECT_TRUE(changed_outside(r, {{at, at + c.count}}).empty());
        // Fills shorter than 12 bytes have to keep D1; longer ones may change it.
        if (c.count < 12) {
            EXPECT_EQ(D1, r.before.d[1]);
        }
        expect_kept_but_d0(r, {1});
    }
}

TEST_F(BumperStrings, MultiplyAndDivide) {
    struct Mul {
        uint32_t a, b;
    };
    for (const Mul m : {Mul{0xFFFFFFFF, 0xFFFFFFFF}, Mul{0, 5}, Mul{0x12345678, 0x9ABCDEF0}, Mul{2324, 3}}) {
        D0 = m.a;
        D1 = m.b;
        BumperCall r = call(bumper_umul_at);
        // D0 takes the low half and D1 the high half: 0xFFFFFFFF squared gives 1 and 0xFFFFFFFE.
        const uint64_t p = uint64_t(m.a) * m.b;
        EXPECT_EQ(D0, uint32_t(p));
        EXPECT_EQ(D1, uint32_t(p >> 32));
        // The Z flag follows the low half alone, whatever is in D1.
        EXPECT_EQ(cpu.flag_z, D0 == 0);
        expect_kept_but_d0(r, {1});
    }
    struct Div {
        uint32_t n, d;
    };
    // Divisors and dividends with the top bit set check that the division is unsigned: 0x90000000
    // by 0x80000000 gives 1, remainder 0x10000000. No divisor is 0, as the expected values come
    // from the host's own division.
    const Div divs[] = {{7, 2}, {0xFFFFFFFF, 3}, {5, 0x80000000}, {0x90000000, 0x80000000}, {9, 9}, {9, 1},
                        {0xFFFFFFFF, 10}, {1000000, 7}, {0x7FFFFFFF, 0x7FFFFFFE}, {0xFFFFFFF0, 35}};
    for (const Div d : divs) {
        D0 = d.n;
        D1 = d.d;
        BumperCall r = call(bumper_udivmod_at);
        EXPECT_EQ(D0, d.n / d.d) << d.n << " / " << d.d;
        EXPECT_EQ(D1, d.n % d.d) << d.n << " % " << d.d;
        expect_kept_but_d0(r, {1});
    }
}

TEST_F(BumperStrings, InitStreamsWritesTheSixWordsAndClearsTheCarry) {
    // Set beforehand, so that finding it clear shows the routine did it.
    cpu.flag_c = 1;
    BumperCall r = call(bumper_init_streams_at);
    const uint32_t s = bumper_streams.address();
    EXPECT_EQ(guest_read16(s), 0x0041);
    EXPECT_EQ(guest_read16(s + 2), 0);
    EXPECT_EQ(guest_read16(s + 28), 2);
    EXPECT_EQ(guest_read16(s + 30), 1);
    EXPECT_EQ(guest_read16(s + 56), 2);
    EXPECT_EQ(guest_read16(s + 58), 2);
    EXPECT_EQ(cpu.flag_c, 0);
    // The six words lie in pairs 28 bytes apart, the last ending at 56 + 4 = 60; nothing past that
    // may change.
    EXPECT_TRUE(changed_outside(r, {{s, s + 60}}).empty());
}

}  // namespace
