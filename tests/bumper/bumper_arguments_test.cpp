// The intro program's argument splitter and its start-up's two parameter
// forms, and the splitter against the game library's over one table.
#include <gtest/gtest.h>

#include "game/routines.h"
#include "tests/bumper/bumper_support.h"
#include "tests/support/vector_blocks.h"

namespace {

class BumperArguments : public BumperTest {
  protected:
    static constexpr uint32_t name_at = bumper_text + 0x800;

    // Splits `text` (length as given) with the routine at `entry`, the caller
    // having pushed a 0 long and the name; gives argv's strings.
    std::vector<std::string> split(uint32_t entry, const std::string& text) {
        guest_fill(bumper_text, 0, 64);
        put(bumper_text, text, false);
        put(name_at, "cdi_bumper");
        A7 = bumper_sp;
        push32(0);
        push32(name_at);
        A0 = bumper_text;
        D5 = uint32_t(text.size());
        D2 = 1;
        run_twice(entry, {.args = {}, .twice = true, .host = {}});
        std::vector<std::string> words;
        const uint32_t argc = guest_read32(A7);
        const uint32_t argv = guest_read32(A7 + 4);
        EXPECT_EQ(argv, A7 + 8);
        for (uint32_t i = 0; i < argc && i < 32; i++) words.push_back(cstr(guest_read32(argv + 4 * i)));
        EXPECT_EQ(guest_read32(argv + 4 * argc), 0u) << "argv[argc]";
        return words;
    }
};

using Words = std::vector<std::string>;

struct SplitCase {
    std::string text;
    Words words;
};

const SplitCase split_cases[] = {
    {std::string("a \"b c\",d\0", 10), {"cdi_bumper", "a", "b c", "d"}},
    {"", {"cdi_bumper"}},
    {"one", {"cdi_bumper", "one"}},
    {"x\ty,,z\r more", {"cdi_bumper", "x", "y", "z", "more"}},   // a return inside a word only ends the word
    {"x \r more", {"cdi_bumper", "x"}},                             // between words it ends the text
    {"'it\"s' \\n", {"cdi_bumper", "it\"s", "\\n"}},
    {"\"open", {"cdi_bumper", "open"}},
    {std::string("p\0q", 3), {"cdi_bumper", "p", "q"}},
};

TEST_F(BumperArguments, ParseArgsSplitsWordsAndQuotes) {
    for (const SplitCase& c : split_cases) EXPECT_EQ(split(bumper_parse_args_at, c.text), c.words) << c.text;
}

TEST_F(BumperArguments, ParseArgsAgreesWithTheGameLibrarysSplitter) {
    for (const SplitCase& c : split_cases) {
        Words bumper = split(bumper_parse_args_at, c.text);
        Words game = split(lib_parse_args_at, c.text);
        EXPECT_EQ(bumper, game) << c.text;
    }
}

}  // namespace

// bumper_main as the start-up tests see it: notes argc, argv and envp and ends the run.
inline constexpr uint32_t main_record = bumper_text + 0x3000;
uint32_t t_bumper_main(uint32_t) {
    COUNT(1);
    guest_write32(main_record, D0);
    guest_write32(main_record + 4, D1);
    guest_write32(main_record + 8, arg(1));
    guest_write32(main_record + 12, A5);
    return harness_sentinel();
}

namespace {

class BumperStartup : public BumperArguments {
  protected:
    static constexpr uint32_t header = 0x0C0000;
    static constexpr uint32_t block = bumper_sp;   // the parameter block at the top of the stack

    void SetUp() override {
        BumperArguments::SetUp();
        install_doubles({{bumper_main_at, t_bumper_main}});
        guest_write32(header + 0x0C, 0x100);
        put(header + 0x100, "cdi_bumper");
        guest_write8(header + 0x14, 0);
    }

    // Enters the start-up with the block's bytes at the top of the stack.
    Words start(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) guest_write8(block + uint32_t(i), uint8_t(bytes[i]));
        A3 = header;
        A5 = A7 = block;
        D3 = 3;
        D5 = uint32_t(bytes.size());
        D6 = 0x4000;
        run_twice(bumper_cstart_at, {.args = {}, .twice = true, .host = {host_stream(save_drivers)}});
        EXPECT_EQ(guest_read32(main_record + 12), 0u) << "A5 at main";
        EXPECT_EQ(uint32_t(bumper_total_memory), 0x4000u);
        EXPECT_EQ(uint16_t(bumper_path_count), 3u);
        Words words;
        const uint32_t argc = guest_read32(main_record), argv = guest_read32(main_record + 4);
        for (uint32_t i = 0; i < argc && i < 16; i++) words.push_back(cstr(guest_read32(argv + 4 * i)));
        return words;
    }
    static std::string longs(std::initializer_list<uint32_t> values) {
        std::string s;
        for (uint32_t v : values)
            for (int k = 3; k >= 0; k--) s += char((v >> (8 * k)) & 0xFF);
        return s;
    }
};

TEST_F(BumperStartup, TextFormGoesThroughTheSplitterWithTheModuleNameFirst) {
    EXPECT_EQ(start("word\r"), (Words{"cdi_bumper", "word"}));
    EXPECT_EQ(guest_read16(bumper_streams.address()), 0x0041) << "streams set up";
    EXPECT_EQ(uint32_t(bumper_stack_limit), bumper_a6 - 31288);
}

TEST_F(BumperStartup, VectorFormWithOneArgumentAndNoEnvironment) {
    const std::string b = std::string("arg\0", 4) + std::string("\0\r", 2) + longs({0, 0, 0, 0});
    EXPECT_EQ(start(b), (Words{"cdi_bumper", "arg"}));
    EXPECT_EQ(guest_read32(main_record + 8), uint32_t(bumper_environ));
    EXPECT_EQ(uint32_t(bumper_environ), block + uint32_t(b.size()) - 4) << "the closing 0 long";
}

TEST_F(BumperStartup, VectorFormWithoutArguments) {
    const std::string b = std::string("xy\0\r", 4) + longs({0, 0, 0});
    EXPECT_EQ(start(b), (Words{"cdi_bumper"}));
}

TEST_F(BumperStartup, VectorFormWithTwoArgumentsAnEnvironmentAndTheNameMarker) {
    // "one\0two\0" "E=1\0" 0xFC 0x01 <offset of "prog"> "prog\0" ... then the lists.
    std::string b = std::string("one\0two\0E=1\0", 12);
    b += char(0xFC);
    b += char(0x01);
    b += longs({18});
    b += std::string("prog\0\0\0\r", 8);   // 18: "prog"; then the NUL and return before the lists
    b += longs({0, 0, 4, 0, 8, 0});
    EXPECT_EQ(start(b), (Words{"prog", "one", "two"}));
    EXPECT_EQ(cstr(guest_read32(uint32_t(bumper_environ))), "E=1");
}

// The vector-form table the game library's start-up runs too.
TEST_F(BumperStartup, VectorBlocksOfTheSharedTable) {
    for (const VectorBlockCase& c : vector_block_cases()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(start(c.block), vector_block_args(c, "cdi_bumper"));
        Words env;
        for (uint32_t e = uint32_t(bumper_environ); env.size() < 16 && guest_read32(e) != 0; e += 4)
            env.push_back(cstr(guest_read32(e)));
        EXPECT_EQ(env, c.env);
    }
}

TEST_F(BumperStartup, StackCheckAcceptsTheLimitAndLowersOnlyTheLowest) {
    bumper_stack_lowest = bumper_sp;
    const uint32_t limit = bumper_stack_limit;
    struct Case {
        uint32_t sp;
        uint32_t frame;
        uint32_t lowest;
    };
    // The routine sees A7 below the pushed return address.
    for (const Case c : {Case{bumper_sp - 100, 50, bumper_sp - 154}, Case{bumper_sp - 50, 10, bumper_sp - 154},
                         Case{limit + 204, 200, limit}}) {
        A7 = c.sp;
        D0 = uint32_t(-int32_t(c.frame));
        run_twice(bumper_stack_check_at, {.args = {}, .twice = true, .host = {}});
        EXPECT_EQ(uint32_t(bumper_stack_lowest), c.lowest);
    }
}

}  // namespace

// A user trap as the CPU takes it: in place of the sentinel's return, the
// return address past the trap (the sentinel + 4), its function word and the
// vector offset of trap 15, then the handler.
uint32_t t_trap_site(uint32_t) {
    COUNT(1);
    const uint32_t sentinel = pop32();
    cpu.a[7] -= 2;
    guest_write16(cpu.a[7], 0x80 + 4 * 15);
    cpu.a[7] -= 2;
    guest_write16(cpu.a[7], 0x1234);
    push32(sentinel + 4);
    return bumper_trap_handler_at;
}

namespace {

class BumperStartupHelpers : public BumperTest {};

TEST_F(BumperStartupHelpers, TrapFifteenLinksTheTrapModuleAndRunsTheTrapAgain) {
    install_doubles({{0x0e5000, t_trap_site}});
    put(0x0e023f, "math");
    D0 = 0x11;
    D1 = 0x22;
    A0 = 0x33;
    A3 = 0x44;
    const uint32_t sp = A7;
    run_twice([] { run_guest(0x0e5000); }, {.args = {}, .twice = true, .host = {host_stream(save_drivers)}});
    EXPECT_EQ(cpu.pc, harness_sentinel()) << "the trap runs again: back 4 bytes";
    EXPECT_EQ(A7, sp - 4) << "the function and vector words stay";
    EXPECT_EQ(D0, 0x11u);
    EXPECT_EQ(D1, 0x22u);
    EXPECT_EQ(A0, 0x33u);
    EXPECT_EQ(A3, 0x44u);
}

TEST_F(BumperStartupHelpers, CopyTextEndsPastTheNulAndWriteErrorKeepsD1sLowWord) {
    put(bumper_text, "abc");
    A0 = bumper_text;
    A1 = bumper_text + 0x100;
    BumperCall r = run_twice(bumper_copy_text_at, {.args = {}, .twice = true, .host = {}});
    EXPECT_EQ(cstr(bumper_text + 0x100), "abc");
    EXPECT_EQ(A0, bumper_text + 4);
    EXPECT_EQ(A1, bumper_text + 0x104);
    EXPECT_TRUE(changed_outside(r, {{bumper_text + 0x100, bumper_text + 0x104}}).empty());

    put(bumper_text, "line\r");
    A0 = bumper_text;
    D1 = 0x1234ABCD;
    call(bumper_write_error_at);
    EXPECT_EQ(D0, 2u);
    EXPECT_EQ(D1 & 0xFFFF, 0xABCDu);
}

}  // namespace
