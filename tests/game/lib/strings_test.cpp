// String routines and decimal conversion.
#include <gtest/gtest.h>

#include "game/lib/heap.h"
#include "game/lib/strings.h"
#include "tests/game/lib_support.h"

namespace {

class Strings : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        set_library_initial_data(0);
        // A class bit the routines do not use must not disturb them.
        for (uint32_t c = 'A'; c <= 'Z'; c++) char_class[c] = 0x01;
    }
    uint32_t text(const std::string& s, uint32_t at = text_area) {
        put(at, s);
        guest_write8(at + uint32_t(s.size()), 0);
        return at;
    }
};

TEST_F(Strings, LengthCopyAndAppend) {
    uint32_t s = text("hello");
    LibCall c = call(lib_strlen_at, {s});
    EXPECT_EQ(D0, 5u);
    EXPECT_EQ(c.counts, 10 + 2 * 5);
    expect_kept(c);

    uint32_t dst = text_area + 0x100;
    c = call(lib_strcpy_at, {dst, s});
    EXPECT_EQ(D0, dst);
    EXPECT_EQ(cstr(dst), "hello");
    EXPECT_EQ(c.counts, 10 + 4 * 5);
    EXPECT_TRUE(changed_outside(c, {{dst, dst + 6}}).empty());
    expect_kept(c);

    uint32_t tail = text(" world", text_area + 0x200);
    c = call(lib_strcat_at, {dst, tail});
    EXPECT_EQ(D0, dst);
    EXPECT_EQ(cstr(dst), "hello world");
    EXPECT_EQ(c.counts, 13 + 2 * 5 + 4 * 6);
    EXPECT_TRUE(changed_outside(c, {{dst + 5, dst + 12}}).empty());
    expect_kept(c);
}

TEST_F(Strings, BoundedCopyWritesExactlyNBytes) {
    struct Case {
        int32_t n;
        std::string written;   // the bytes from dst, the rest stay 0xEE
        int64_t counts;
    };
    const Case cases[] = {
        {5, std::string("abc\0\0", 5), 12 + 6 * 4 + 5 * 1},
        {4, std::string("abc\0", 4), 12 + 6 * 4},
        {3, "abc", 12 + 6 * 3 + 3},
        {2, "ab", 12 + 6 * 2 + 3},
        {0, "", 12 + 3},
        {-1, "", 12 + 3},
    };
    uint32_t src = text("abc");
    uint32_t dst = text_area + 0x100;
    for (const Case& k : cases) {
        guest_fill(dst, 0xEE, 16);
        LibCall c = call(lib_strncpy_at, {dst, src, uint32_t(k.n)});
        EXPECT_EQ(D0, dst) << k.n;
        EXPECT_EQ(get(dst, k.written.size()), k.written) << k.n;
        EXPECT_EQ(guest_read8(dst + uint32_t(k.written.size())), 0xEE) << k.n;
        EXPECT_EQ(c.counts, k.counts) << k.n;
        EXPECT_TRUE(changed_outside(c, {{dst, dst + uint32_t(k.written.size())}}).empty()) << k.n;
        expect_kept(c);
    }
}

TEST_F(Strings, CompareBySignedBytes) {
    struct Case {
        std::string a, b;
        int32_t result;
        int64_t counts;
    };
    const Case cases[] = {
        {"abc", "abd", -1, 16 + 6 * 2},
        {"ab", "abc", -99, 16 + 6 * 2},
        {"abc", "ab", 99, 16 + 6 * 2},
        {"\x80", "a", -225, 16},
        {"same", "same", 0, 13 + 6 * 4},
        {"", "", 0, 13},
    };
    for (const Case& k : cases) {
        uint32_t a = text(k.a), b = text(k.b, text_area + 0x100);
        LibCall c = call(lib_strcmp_at, {a, b});
        EXPECT_EQ(int32_t(D0), k.result) << k.a << " " << k.b;
        EXPECT_EQ(c.counts, k.counts) << k.a << " " << k.b;
        expect_kept(c);
    }
}

TEST_F(Strings, SearchPrefixAndPosition) {
    uint32_t s = text("abc");
    LibCall c = call(lib_strchr_at, {s, 0x162});   // only the low byte counts
    EXPECT_EQ(D0, s + 1);
    EXPECT_EQ(c.counts, 9 + 4);
    c = call(lib_strchr_at, {s, 0});
    EXPECT_EQ(D0, s + 3);
    c = call(lib_strchr_at, {s, 'z'});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 10 + 4 * 3);

    uint32_t p = text("ab", text_area + 0x100);
    c = call(lib_has_prefix_at, {s, p});
    EXPECT_EQ(D0, 1u);
    EXPECT_EQ(c.counts, 9 + 4 * 2);
    uint32_t longer = text("abcd", text_area + 0x200);
    c = call(lib_has_prefix_at, {s, longer});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(c.counts, 12 + 4 * 3);

    struct Case {
        uint32_t start;
        std::string pattern;
        uint32_t result;
    };
    const Case cases[] = {{1, "lo", 4}, {4, "l", 4}, {2, "he", 0}, {1, "", 1}, {6, "", 0}};
    uint32_t hello = text("hello", text_area + 0x300);
    for (const Case& k : cases) {
        uint32_t pat = text(k.pattern, text_area + 0x400);
        c = call(lib_strpos_at, {k.start, hello, pat});
        EXPECT_EQ(D0, k.result) << k.pattern << " from " << k.start;
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c).empty());
    }
    // Not found from 1: five failed tries of 'x' (each 12 + 10) and the end.
    uint32_t x = text("x", text_area + 0x400);
    c = call(lib_strpos_at, {1, hello, x});
    EXPECT_EQ(c.counts, 13 + 5 * (12 + 10));
    // 'lo' from 1: three failed tries, then the match.
    uint32_t lo = text("lo", text_area + 0x400);
    c = call(lib_strpos_at, {1, hello, lo});
    EXPECT_EQ(c.counts, 21 + (12 + 10) * 2 + (12 + 4 + 10) + (9 + 4 * 2));
}

TEST_F(Strings, UpperCaseAndDecimal) {
    struct Up {
        uint32_t ch, result;
        int64_t counts;
    };
    for (const Up& k : {Up{0x61, 0x41, 14}, Up{0x41, 0x41, 12}, Up{0x31, 0x31, 12}, Up{0x17A, 0x17A, 12}}) {
        LibCall c = call(lib_toupper_at, {k.ch});
        EXPECT_EQ(D0, k.result) << k.ch;
        EXPECT_EQ(c.counts, k.counts) << k.ch;
    }
    struct Num {
        std::string s;
        int32_t value;
        int64_t counts;
    };
    const Num cases[] = {
        {" \t 12", 12, 26 + 3 * 2 + 5 + 17 * 2},
        {"  -42x", -42, 26 + 3 * 2 + 3 + 17 * 2},
        {"+-3", 0, 26 + 2},
        {"99999999999", 1215752191, 26 + 17 * 11},
        {"\x80" "5", 0, 26},
        {"", 0, 26},
    };
    for (const Num& k : cases) {
        uint32_t s = text(k.s);
        LibCall c = call(lib_atoi_at, {s});
        EXPECT_EQ(int32_t(D0), k.value) << k.s;
        EXPECT_EQ(c.counts, k.counts) << k.s;
        expect_kept(c);
    }
}

TEST_F(Strings, DuplicateOnTheHeap) {
    uint32_t empty = text("");
    LibCall c = call(lib_strdup_at, {empty});
    uint32_t copy = D0;
    EXPECT_EQ(copy, heap_arena.address() + 1024 - 8);   // one unit of data at the arena's end
    EXPECT_EQ(guest_read8(copy), 0);
    EXPECT_EQ(guest_read32(copy - 8), heap_tag);
    expect_kept(c);

    uint32_t s = text("device");
    c = call(lib_strdup_at, {s});
    EXPECT_EQ(cstr(D0), "device");
    EXPECT_NE(D0, s);
}

}  // namespace
