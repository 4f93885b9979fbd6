// The command-line parser: words cut in place, the vector in text order on the
// stack, argc and argv on top, the return through A6.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/lib/arguments.h"
#include "tests/game/routine_doubles.h"

namespace {

constexpr uint32_t text_at = 0x6000;
constexpr uint32_t stack_top = 0x8000;
constexpr uint32_t name_at = 0x5000;

struct ParseCase {
    const char* what;
    std::string text;
    std::vector<std::string> words;    // argv[1] onward
    std::string text_after;            // the text with the parser's 0 bytes
};

class LibParseArgs : public ::testing::Test {
  protected:
    void SetUp() override {
        harness_reset();
        A7 = stack_top;
    }
};

TEST_F(LibParseArgs, Words) {
    const ParseCase cases[] = {
        {"no text", "", {}, ""},
        {"only separators and 0 bytes", std::string(" \t,\0 ,", 6), {}, std::string(" \t,\0 ,", 6)},
        {"two blanks, ab, carriage return", "  ab\r", {"ab"}, std::string("  ab\0", 5)},
        {"double quotes keep blank and comma", "\"a b,c\" d", {"a b,c", "d"}, std::string("\"a b,c\0 d", 9)},
        {"single quote never closed", "x 'open, end", {"x", "open, end"}, std::string("x\0'open, end", 12)},
        {"three words", "x y z", {"x", "y", "z"}, std::string("x\0y\0z", 5)},
        {"comma after a word", "ab,cd", {"ab", "cd"}, std::string("ab\0cd", 5)},
        {"carriage return between words ends the parse", "a \rb c", {"a"}, std::string("a\0\rb c", 6)},
        {"carriage return ending a word only ends the word", "a\rb", {"a", "b"}, std::string("a\0b", 3)},
        {"0 byte ends a word", std::string("ab\0cd", 5), {"ab", "cd"}, std::string("ab\0cd", 5)},
        {"quote inside a word is ordinary", "a\"b c", {"a\"b", "c"}, std::string("a\"b\0c", 5)},
        {"single-quoted with double quote inside", "'a\"b' c", {"a\"b", "c"}, std::string("'a\"b\0 c", 7)},
        {"tab separates", "a\tb", {"a", "b"}, std::string("a\0b", 3)},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        harness_reset();
        put_guest_string(name_at, "prog");
        put_guest_bytes(text_at, c.text);
        guest_write8(text_at + uint32_t(c.text.size()), 0x7E);   // beyond the count: never read as text
        // The caller's entries: the terminating 0, then the name on top.
        A7 = stack_top;
        push32(0);
        push32(name_at);
        uint32_t entries_top = A7;
        A0 = text_at;
        D5 = uint32_t(c.text.size());
        D2 = 1;
        D3 = 0x33333333;
        A1 = 0xA1A1A1;
        A2 = 0xA2A2A2;
        GuestSnapshot before = take_snapshot();
        run_twice(lib_parse_args_at);

        uint32_t argc = guest_read32(A7);
        uint32_t argv = guest_read32(A7 + 4);
        ASSERT_EQ(argc, c.words.size() + 1);
        EXPECT_EQ(D2, argc);
        EXPECT_EQ(argv, A7 + 8);
        EXPECT_EQ(argv + 4 * argc, entries_top + 4);   // the vector ends with the caller's 0
        EXPECT_EQ(guest_read32(argv), name_at);
        // A word that runs to the end of the count is not terminated here.
        const uint32_t text_end = text_at + uint32_t(c.text.size());
        for (size_t i = 0; i < c.words.size(); i++) {
            uint32_t word = guest_read32(argv + 4 * uint32_t(i + 1));
            ASSERT_TRUE(word >= text_at && word < text_end) << i;
            EXPECT_EQ(guest_string(word, text_end - word), c.words[i]) << i;
        }
        EXPECT_EQ(guest_read32(argv + 4 * argc), 0u);
        EXPECT_EQ(guest_bytes(text_at, c.text.size()), c.text_after);
        EXPECT_EQ(guest_read8(text_at + uint32_t(c.text.size())), 0x7E);
        // Returned by its jump to the return address, which A6 still holds.
        EXPECT_EQ(cpu.pc, harness_sentinel());
        EXPECT_EQ(A6, harness_sentinel());
        EXPECT_EQ(D3, 0x33333333u);
        EXPECT_EQ(A1, 0xA1A1A1u);
        EXPECT_EQ(A2, 0xA2A2A2u);
        EXPECT_EQ(A5, 0u);
        expect_changes_only(before, {{text_at, text_at + uint32_t(c.text.size())}, {stack_top - 256, stack_top}},
                            c.what);
    }
}

}  // namespace
