// The command line: exact words in table order, values, the last word, repeats
// and numbers.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/settings.h"

// The words must outlive the result, which points into them.
static HostOptions read_words(std::vector<std::string>& words) {
    std::vector<char*> argv;
    static char program[] = "qarvex";
    argv.push_back(program);
    for (std::string& w : words) argv.push_back(w.data());
    HostOptions options;
    read_command_line(int(argv.size()), argv.data(), options);
    return options;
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
    std::vector<std::string> scripts = {};
    std::vector<int32_t> load_states = {};
    const char* unknown = nullptr;
    int32_t help = 0;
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
        // Exact, case-sensitive whole words; any other "--" word is an unknown
        // option (the first one is kept), never the disc path.
        {.words = {"--Headless"}, .unknown = "--Headless"},
        {.words = {"game.cue", "--headlessx", "--verbose"}, .disc = "game.cue", .unknown = "--headlessx"},
        {.words = {"game.cue", "--version"}, .disc = "game.cue", .unknown = "--version"},
        {.words = {"-headless"}, .disc = "-headless"},
        {.words = {"game.cue", "--help"}, .disc = "game.cue", .help = 1},
        {.words = {"--frames", "--help"}},   // a value, not an option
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
        {.words = {"--aspect", "6"}, .aspect = 6},
        {.words = {"--aspect", "-1"}, .aspect = -1},
        {.words = {"--filter", "7"}, .filter = 7},
        {.words = {"--filter", "-5"}, .filter = -5},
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
        // Scripts and state loads keep every value in order.
        {.words = {"--script", "10:1", "--script", "20R,30L"}, .scripts = {"10:1", "20R,30L"}},
        {.words = {"--load-state", "3", "disc.bin"}, .disc = "disc.bin", .load_states = {3}},
        {.words = {"--load-state", "3", "--load-state", "x"}, .load_states = {3, 0}},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(joined(c.words));
        std::vector<std::string> words = c.words;
        HostOptions o = read_words(words);
        if (c.disc)
            EXPECT_STREQ(o.disc_path, c.disc);
        else
            EXPECT_EQ(o.disc_path, nullptr);
        EXPECT_EQ(update_check_due(o), c.update);
        EXPECT_EQ(o.headless, c.headless);
        EXPECT_EQ(o.log_level, c.log_level);
        EXPECT_EQ(o.dump_every, c.dump_every);
        EXPECT_EQ(o.dump_from, c.dump_from);
        EXPECT_EQ(o.frame_limit, c.frame_limit);
        EXPECT_EQ(o.fuzz_seed, c.fuzz_seed);
        EXPECT_EQ(o.interp, c.interp);
        EXPECT_EQ(o.aspect, c.aspect);
        EXPECT_EQ(o.filter, c.filter);
        EXPECT_EQ(o.fullscreen, c.fullscreen);
        EXPECT_EQ(o.use_gpu, c.use_gpu);
        EXPECT_EQ(o.runahead, c.runahead);
        EXPECT_EQ(o.runahead_given, c.runahead_given);
        EXPECT_EQ(o.smooth, c.smooth);
        EXPECT_EQ(o.smooth_given, c.smooth_given);
        EXPECT_EQ(o.size_width, c.width);
        EXPECT_EQ(o.size_height, c.height);
        EXPECT_EQ(std::vector<std::string>(o.scripts.begin(), o.scripts.end()), c.scripts);
        EXPECT_EQ(o.load_states, c.load_states);
        EXPECT_TRUE(o.wav_paths.empty());
        if (c.unknown)
            EXPECT_STREQ(o.unknown_option, c.unknown);
        else
            EXPECT_EQ(o.unknown_option, nullptr);
        EXPECT_EQ(o.help, c.help);
    }
}

TEST(CommandLine, ReadsOnTopOfTheStartValues) {
    // The program sets headless on platforms without a window before the line is read.
    HostOptions o;
    o.headless = 1;
    std::vector<std::string> words = {"--aspect", "1", "--script", "5:1"};
    std::vector<char*> argv = {words[0].data(), words[0].data(), words[1].data(), words[2].data(), words[3].data()};
    read_command_line(int(argv.size()), argv.data(), o);
    EXPECT_EQ(o.headless, 1);
    EXPECT_EQ(o.aspect, 1);
    ASSERT_EQ(o.scripts.size(), 1u);
    EXPECT_STREQ(o.scripts[0], "5:1");
}

TEST(CommandLine, EveryWavValueIsKeptInOrder) {
    std::vector<std::string> words = {"--wav", "first.wav", "--wav", "second.wav", "disc.cue"};
    HostOptions o = read_words(words);
    EXPECT_STREQ(o.disc_path, "disc.cue");
    ASSERT_EQ(o.wav_paths.size(), 2u);
    EXPECT_STREQ(o.wav_paths[0], "first.wav");
    EXPECT_STREQ(o.wav_paths[1], "second.wav");
}

// The presentation values of the command line become the settings with the
// remainders of the settings tables; a headless run keeps them as they are.
TEST(CommandLine, PresentationOptionsBecomeTheSettings) {
    struct Case {
        std::vector<std::string> words;
        int32_t aspect, filter, fullscreen, runahead, smooth;
    };
    const Case cases[] = {
        {{}, 0, 0, 0, 0, 0},
        {{"--aspect", "6", "--filter", "7"}, 2, 7 % filter_count, 0, 0, 0},
        {{"--aspect", "-1", "--filter", "-5"}, 0, 0, 0, 0, 0},
        {{"--fullscreen", "--runahead", "9", "--smooth", "5"}, 0, 0, 1, 9, 1},
        {{"--fullscreen", "--windowed", "--runahead", "-2"}, 0, 0, 0, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        std::vector<std::string> words = c.words;
        aspect_mode = filter_mode = fullscreen_at_start = runahead_frames = smooth_enabled = 5;
        settings_from_options(read_words(words));
        EXPECT_EQ(aspect_mode, c.aspect);
        EXPECT_EQ(filter_mode, c.filter);
        EXPECT_EQ(fullscreen_at_start, c.fullscreen);
        EXPECT_EQ(runahead_frames, c.runahead);
        EXPECT_EQ(smooth_enabled, c.smooth);
    }
    aspect_mode = filter_mode = fullscreen_at_start = runahead_frames = smooth_enabled = 0;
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

// Every value-taking option with clean and bad values: a bad word is read as
// before and gets one note naming the option, the word and what was made of
// it; clean words get none.
TEST(CommandLine, BadValuesAreNotedOncePerWord) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> notes;
    };
    const std::string filter_top = std::to_string(filter_count - 1);
    const Case cases[] = {
        {{"--frames", "300", "--dump", "20", "--dump-from", "0", "--fuzz", "-7", "--load-state", "10", "--aspect",
          "3", "--filter", filter_top, "--size", "800x600", "--runahead", "0", "--smooth", "1", "--wav", "a.wav",
          "--script", "120:1:10,200R,300:S,7:", "--script", "5", "disc.cue"},
         {}},
        {{"--frames", "abc"}, {"--frames 'abc': not a number; read as 0 (no field limit)"}},
        {{"--frames", "-5"}, {"--frames '-5': a negative count sets no field limit"}},
        {{"--frames", "30x"}, {"--frames '30x': not a whole number; read as 30 (the run ends at field 30)"}},
        {{"--frames", "99999999999"}, {"--frames '99999999999': out of range; read as 2147483647 (the run ends at "
                                       "field 2147483647)"}},
        {{"--frames", "2147483647", "--fuzz", "-2147483648"}, {}},
        {{"--frames", "--headless"}, {"--frames '--headless': not a number; read as 0 (no field limit)"}},
        {{"--dump", "abc"}, {"--dump 'abc': not a number; read as 0 (no field is dumped)"}},
        {{"--dump", "-5"}, {"--dump '-5': a negative interval dumps no field"}},
        {{"--dump-from", "-1"}, {"--dump-from '-1': a negative first field: no field is dumped"}},
        {{"--dump-from", "1e3"}, {"--dump-from '1e3': not a whole number; read as 1 (dumps from field 1)"}},
        {{"--fuzz", "abc"}, {"--fuzz 'abc': not a number; read as 0 (no random input)"}},
        {{"--fuzz", "0x10"}, {"--fuzz '0x10': not a whole number; read as 0 (no random input)"}},
        {{"--load-state", "11"}, {"--load-state '11': no slot of that number (slots are 1 to 10): ignored"}},
        {{"--load-state", "x"}, {"--load-state 'x': not a number; read as 0 (no slot of that number (slots are 1 "
                                 "to 10): ignored)"}},
        {{"--aspect", "6"}, {"--aspect '6': the aspect modes are 0 to 3: mode 2, stretch to fill"}},
        {{"--aspect", "-1"}, {"--aspect '-1': the aspect modes are 0 to 3: mode 0, 4:3 + blurred sides"}},
        {{"--filter", std::to_string(filter_count)},
         {"--filter '" + std::to_string(filter_count) + "': the filters are 0 to " + filter_top + ": filter 0, " +
          filter_name(0)}},
        {{"--runahead", "-2"}, {"--runahead '-2': a negative depth turns run-ahead off"}},
        {{"--runahead", "two"}, {"--runahead 'two': not a number; read as 0 (run-ahead off)"}},
        {{"--smooth", "on"}, {"--smooth 'on': not a number; read as 0 (smooth motion off)"}},
        {{"--size", "big"}, {"--size 'big': not WIDTHxHEIGHT; the window keeps its size"}},
        {{"--size", "640"}, {"--size '640': not WIDTHxHEIGHT; read as width 640"}},
        {{"--size", "800x600", "--size", "1024x"}, {"--size '1024x': not WIDTHxHEIGHT; read as 1024x600"}},
        {{"--wav", "--frames", "5"}, {"--wav '--frames': an option's name, used as the WAV file's name"}},
        {{"--script", "garbage"}, {"--script 'garbage': entry 'g': no start poll, read as 0, key 'g' does "
                                   "nothing, the rest 'arbage' is not read"}},
        {{"--script", "5,6"}, {"--script '5,6': entry '5,': key ',' does nothing, the rest '6' is not read"}},
        {{"--script", "100:Z:5"}, {"--script '100:Z:5': entry '100:Z:5': key 'Z' does nothing"}},
        {{"--script", "1150:1:-3"}, {"--script '1150:1:-3': entry '1150:1:-3': duration -3, so it never acts"}},
        {{"--script", "10R:,20L"}, {"--script '10R:,20L': entry '10R:': no duration after ':', read as 0, so it "
                                    "never acts"}},
        {{"--script", "9:R:2x,1L"}, {"--script '9:R:2x,1L': entry '9:R:2': the rest 'x,1L' is not read"}},
        // Two bad words, two notes, in their order; the same option twice, twice.
        {{"--frames", "a", "--frames", "b"},
         {"--frames 'a': not a number; read as 0 (no field limit)",
          "--frames 'b': not a number; read as 0 (no field limit)"}},
        // Value options without their value.
        {{"--frames"}, {"--frames is the last word and has no value: it is taken for the disc image's path"}},
        {{"x.cue", "--wav"}, {"--wav is the last word and has no value: it is taken for the disc image's path"}},
        {{"--aspect"}, {"--aspect is the last word and has no value: ignored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(joined(c.words));
        std::vector<std::string> words = c.words;
        EXPECT_EQ(read_words(words).notes, c.notes);
    }
}

// Entries beyond the 256 a run keeps are noted, counted across the scripts.
TEST(CommandLine, ScriptEntriesBeyondTheLimitAreNoted) {
    std::string first;
    for (int i = 0; i < 255; i++) first += std::to_string(i) + "R,";
    first += "999R";
    std::vector<std::string> words = {"--script", first, "--script", "5:1,6:2"};
    HostOptions o = read_words(words);
    ASSERT_EQ(o.notes.size(), 1u);
    EXPECT_EQ(o.notes[0], "--script '5:1,6:2': the entries from '5:1,6:2' on are beyond the 256 a run keeps: dropped");
}
