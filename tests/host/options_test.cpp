// The command line: exact words in table order, values, the last word, repeats
// and numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/options.h"
#include "host/settings.h"
#include "host/sound.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "tests/host/host_test_support.h"

using namespace host_test;

static void reset_option_state() {
    headless = dump_every = dump_from = frame_limit = fuzz_seed = 0;
    log_level = 1;
    interp_only = 0;
    aspect_mode = filter_mode = fullscreen_at_start = fullscreen_now = 0;
    runahead_frames = smooth_enabled = runahead_given = smooth_given = 0;
    size_width = size_height = 0;
    use_gpu = 1;
    input_script_count = 0;
    if (wav_file) wav_dump_finish();
}

// The words must outlive the result, which points into them.
static CommandLine read_words(std::vector<std::string>& words) {
    std::vector<char*> argv;
    static char program[] = "qarvex";
    argv.push_back(program);
    for (std::string& w : words) argv.push_back(w.data());
    return read_command_line(int(argv.size()), argv.data());
}

struct OptionCase {
    std::vector<std::string> words;
    const char* disc = nullptr;
    int32_t update = 1;
    int32_t headless = 0;
    int32_t log_level = 1;
    int32_t dump_every = 0;
    int32_t dump_from = 0;
    int32_t frame_limit = 0;
    int32_t fuzz_seed = 0;
    int32_t interp = 0;
    int32_t aspect = 0;
    int32_t filter = 0;
    int32_t fullscreen = 0;
    int32_t use_gpu = 1;
    int32_t runahead = 0;
    int32_t runahead_given = 0;
    int32_t smooth = 0;
    int32_t smooth_given = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t script_entries = 0;
};

static std::string joined(const std::vector<std::string>& words) {
    std::string s;
    for (const std::string& w : words) s += "[" + w + "]";
    return s;
}

TEST(CommandLine, EveryRuleAsATable) {
    const OptionCase cases[] = {
        {.words = {}},
        {.words = {"disc.cue"}, .disc = "disc.cue"},
        {.words = {"a.cue", "b.bin"}, .disc = "b.bin"},
        // A value-taking option as the last word.
        {.words = {"--dump"}, .disc = "--dump"},
        {.words = {"x.cue", "--frames"}, .disc = "--frames"},
        {.words = {"--dump-from"}, .disc = "--dump-from"},
        {.words = {"--load-state"}, .disc = "--load-state"},
        {.words = {"--fuzz"}, .disc = "--fuzz"},
        {.words = {"--wav"}, .disc = "--wav"},
        {.words = {"--script"}, .disc = "--script"},
        {.words = {"x.cue", "--aspect"}, .disc = "x.cue"},
        {.words = {"--filter"}},
        {.words = {"--size"}},
        {.words = {"--runahead"}},
        {.words = {"--smooth"}},
        // The value word is never an option itself.
        {.words = {"--dump", "--frames"}},
        {.words = {"--dump", "--frames", "5"}, .disc = "5"},
        {.words = {"--frames", "--headless"}},
        // The field limit and the update decision.
        {.words = {"--frames", "0"}},
        {.words = {"--frames", "5"}, .update = 0, .frame_limit = 5},
        {.words = {"--frames", "-3"}, .update = 0, .frame_limit = -3},
        {.words = {"--headless"}, .update = 0, .headless = 1},
        {.words = {"--no-update"}, .update = 0},
        {.words = {"--portable"}},
        // Exact, case-sensitive whole words.
        {.words = {"--Headless"}, .disc = "--Headless"},
        {.words = {"--headlessx"}, .disc = "--headlessx"},
        {.words = {"-headless"}, .disc = "-headless"},
        {.words = {"--trace"}, .log_level = 2},
        {.words = {"--trace3"}, .log_level = 3},
        {.words = {"--trace3", "--trace"}, .log_level = 2},
        {.words = {"--interp"}, .interp = 1},
        // Numbers and repeats.
        {.words = {"--dump-from", "100", "--dump", "1"}, .dump_every = 1, .dump_from = 100},
        {.words = {"--dump", "3", "--dump", "7"}, .dump_every = 7},
        {.words = {"--fuzz", "  +42abc"}, .fuzz_seed = 42},
        {.words = {"--fuzz", "\t-7"}, .fuzz_seed = -7},
        {.words = {"--fuzz", "x12"}},
        {.words = {"--fuzz", "- 5"}},
        {.words = {"--fuzz", "99999999999"}, .fuzz_seed = INT32_MAX},
        {.words = {"--fuzz", "-99999999999"}, .fuzz_seed = INT32_MIN},
        {.words = {"--fuzz", "2147483647"}, .fuzz_seed = INT32_MAX},
        {.words = {"--fuzz", "-2147483648"}, .fuzz_seed = INT32_MIN},
        // Presentation options.
        {.words = {"--aspect", "2"}, .aspect = 2},
        {.words = {"--aspect", "6"}, .aspect = 2},
        {.words = {"--aspect", "-1"}},
        {.words = {"--filter", "7"}, .filter = 7 % filter_count},
        {.words = {"--filter", "-5"}},
        {.words = {"--fullscreen"}, .fullscreen = 1},
        {.words = {"--fullscreen", "--windowed"}},
        {.words = {"--gdi"}, .use_gpu = 0},
        {.words = {"--runahead", "9"}, .runahead = 9, .runahead_given = 1},
        {.words = {"--runahead", "-2"}, .runahead = -2, .runahead_given = 1},
        {.words = {"--smooth", "5"}, .smooth = 1, .smooth_given = 1},
        {.words = {"--smooth", "0"}, .smooth_given = 1},
        {.words = {"--size", "800x600"}, .width = 800, .height = 600},
        {.words = {"--size", "640"}, .width = 640},
        {.words = {"--size", "640x"}, .width = 640},
        {.words = {"--size", "x480"}},
        {.words = {"--size", " 320x 200"}, .width = 320, .height = 200},
        {.words = {"--size", "800x600", "--size", "1024"}, .width = 1024, .height = 600},
        // Scripts append; a state load takes its value.
        {.words = {"--script", "10:1", "--script", "20R,30L"}, .script_entries = 3},
        {.words = {"--load-state", "3", "disc.bin"}, .disc = "disc.bin"},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(joined(c.words));
        reset_option_state();
        std::vector<std::string> words = c.words;
        CommandLine line = read_words(words);
        if (c.disc)
            EXPECT_STREQ(line.disc_path, c.disc);
        else
            EXPECT_EQ(line.disc_path, nullptr);
        EXPECT_EQ(update_check_due(line), c.update);
        EXPECT_EQ(headless, c.headless);
        EXPECT_EQ(log_level, c.log_level);
        EXPECT_EQ(dump_every, c.dump_every);
        EXPECT_EQ(dump_from, c.dump_from);
        EXPECT_EQ(frame_limit, c.frame_limit);
        EXPECT_EQ(fuzz_seed, c.fuzz_seed);
        EXPECT_EQ(interp_only, c.interp);
        EXPECT_EQ(aspect_mode, c.aspect);
        EXPECT_EQ(filter_mode, c.filter);
        EXPECT_EQ(fullscreen_at_start, c.fullscreen);
        EXPECT_EQ(use_gpu, c.use_gpu);
        EXPECT_EQ(runahead_frames, c.runahead);
        EXPECT_EQ(runahead_given, c.runahead_given);
        EXPECT_EQ(smooth_enabled, c.smooth);
        EXPECT_EQ(smooth_given, c.smooth_given);
        EXPECT_EQ(size_width, c.width);
        EXPECT_EQ(size_height, c.height);
        EXPECT_EQ(input_script_count, c.script_entries);
    }
    reset_option_state();
}

TEST(CommandLine, WavOpensItsFileWhileTheLineIsRead) {
    fs::path dir = fresh_folder("options");
    reset_option_state();
    std::string first = (dir / "first.wav").string(), second = (dir / "second.wav").string();
    std::vector<std::string> words = {"--wav", first, "--wav", second, "disc.cue"};
    CommandLine line = read_words(words);
    EXPECT_STREQ(line.disc_path, "disc.cue");
    ASSERT_NE(wav_file, nullptr);
    // The later value replaces the earlier one; both files are valid and empty.
    EXPECT_EQ(fs::file_size(first), 44u);
    EXPECT_EQ(fs::file_size(second), 44u);
    reset_option_state();
    fs::remove_all(dir);
}

TEST(CommandLine, NumbersReadAsDecimalPrefixes) {
    const char* end;
    const char* text = "  -12:R";
    EXPECT_EQ(scan_decimal(text, &end), -12);
    EXPECT_EQ(end, text + 5);
    text = "R";
    EXPECT_EQ(scan_decimal(text, &end), 0);
    EXPECT_EQ(end, text);
    text = "+";
    EXPECT_EQ(scan_decimal(text, &end), 0);
    EXPECT_EQ(end, text);
    EXPECT_EQ(decimal_value(""), 0);
    EXPECT_EQ(decimal_value("007"), 7);
    EXPECT_EQ(decimal_value("\n\v\f\r 3"), 3);
}
