// The per-field input: keyboard, pad, random input, script entries, the macro
// and the quit request, through a fake platform.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/options.h"
#include "runtime/machine/log.h"
#include "tests/host/host_test_support.h"
#include "tests/support/fatal_capture.h"

using namespace host_test;

static std::set<int32_t> keys;
static int32_t pad_answers;
static PadState pad;
static int32_t pumps, pad_asks, quit;
static std::vector<std::string> actions;

static int32_t fake_key_down(int32_t key) { return keys.count(key) ? 1 : 0; }
static int32_t fake_pad(PadState* state) {
    pad_asks++;
    if (!pad_answers) return -1;
    *state = pad;
    return 0;
}
static void fake_pump() { pumps++; }
static int32_t fake_quit() { return quit; }

static ScriptActions real_script_actions = script_actions;

class Input : public ::testing::Test {
  protected:
    void SetUp() override {
        platform = headless_platform();
        platform.key_down = fake_key_down;
        platform.pad_state = fake_pad;
        platform.pump_messages = fake_pump;
        platform.quit_requested = fake_quit;
        platform.exit_process = throw_exit;
        script_actions = {[] { actions.push_back("invincible"); },
                          [](uint32_t n) { actions.push_back("rubies " + std::to_string(n)); },
                          [](int32_t load) { actions.push_back(load ? "load" : "save"); }};
        keys.clear();
        pad = PadState{};
        pad_answers = pumps = pad_asks = quit = 0;
        actions.clear();
        input_script_count = 0;
        poll_count = 0;
        macro_key = macro_prev = macro_left = fast_forward = 0;
        fuzz_input = FuzzInput{};
        host_options.fuzz_seed = 0;
        host_options.headless = 0;
        host_input = HostInput{};
    }
    void TearDown() override {
        platform = headless_platform();
        script_actions = real_script_actions;
        host_options.headless = 0;
        host_options.fuzz_seed = 0;
        input_script_count = 0;
    }
    HostInput poll() {
        poll_input();
        return host_input;
    }
};

static std::string entries() {
    std::string s;
    for (int32_t i = 0; i < input_script_count; i++)
        s += std::to_string(input_script[i].start) + ":" + input_script[i].key + ":" +
             std::to_string(input_script[i].duration) + ";";
    return s;
}

TEST_F(Input, ScriptSyntax) {
    struct Case {
        const char* text;
        const char* entries;
    };
    const Case cases[] = {
        {"120:1:10,200R,300:S", "120:1:10;200:R:6;300:S:6;"},
        {"", ""},
        {"5", "5:1:6;"},
        {"7:", "7:1:6;"},
        {"R", "0:R:6;"},
        {"10R:", "10:R:0;"},
        {"10R:abc,20L", "10:R:0;"},
        {"1a,2b,", "1:a:6;2:b:6;"},
        {",5R", "0:,:6;"},
        {"10:1:-5", "10:1:-5;"},
        {"-4:D:3", "-4:D:3;"},
        {" 8 :U", "8: :0;"},
        {"3::4", "3:::6;"},
        {"9:R:2x,1L", "9:R:2;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        input_script_count = 0;
        parse_input_script(c.text);
        EXPECT_EQ(entries(), c.entries);
    }
}

TEST_F(Input, At256EntriesFurtherOnesAreDroppedAcrossScripts) {
    std::string first;
    for (int i = 0; i < 200; i++) first += std::to_string(i) + "R,";
    first += "999R";
    parse_input_script(first.c_str());
    EXPECT_EQ(input_script_count, 201);
    std::string second;
    for (int i = 0; i < 60; i++) second += std::to_string(1000 + i) + "L,";
    parse_input_script(second.c_str());
    ASSERT_EQ(input_script_count, 256);
    EXPECT_EQ(input_script[255].start, 1054);
    EXPECT_EQ(input_script[255].key, 'L');
    parse_input_script("5:1");
    EXPECT_EQ(input_script_count, 256);
}

TEST_F(Input, KeyboardTable) {
    struct Case {
        std::set<int32_t> down;
        HostInput expected;
        int32_t macro;
    };
    const Case cases[] = {
        {{}, {0, 0, 0, 0, 0}, 0},
        {{key_right}, {6, 0, 0, 0, 0}, 0},
        {{key_left}, {-6, 0, 0, 0, 0}, 0},
        {{key_left, key_right}, {0, 0, 0, 0, 0}, 0},
        {{key_right, key_shift}, {12, 0, 0, 0, 0}, 0},
        {{key_up}, {0, -6, 0, 0, 0}, 0},
        {{key_down, key_shift}, {0, 12, 0, 0, 0}, 0},
        {{key_up, key_left, key_shift}, {-12, -12, 0, 0, 0}, 0},
        {{'Z'}, {0, 0, 1, 0, 0}, 0},
        {{key_space}, {0, 0, 1, 0, 0}, 0},
        {{'A'}, {0, 0, 1, 0, 0}, 0},
        {{'X'}, {0, 0, 0, 1, 0}, 0},
        {{key_ctrl}, {0, 0, 0, 1, 0}, 0},
        {{'S'}, {0, 0, 0, 1, 0}, 0},
        {{'C'}, {0, 0, 1, 1, 0}, 0},
        {{key_enter}, {0, 0, 1, 1, 0}, 0},
        {{'Q', 'z'}, {0, 0, 0, 0, 0}, 0},
        {{'I'}, {0, 6, 0, 0, 0}, 1},   // the macro key starts the macro at once
        {{'V'}, {0, 6, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        keys = c.down;
        HostInput in = poll();
        EXPECT_EQ(in.dx, c.expected.dx);
        EXPECT_EQ(in.dy, c.expected.dy);
        EXPECT_EQ(in.button1, c.expected.button1);
        EXPECT_EQ(in.button2, c.expected.button2);
        EXPECT_EQ(in.extra, 0);
        EXPECT_EQ(macro_key, c.macro);
    }
}

TEST_F(Input, EachPollPumpsTheWindowAndCountsUnlessHeadless) {
    poll();
    poll();
    EXPECT_EQ(poll_count, 2u);
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(pad_asks, 2);
    host_options.headless = 1;
    pad_answers = 1;
    pad.buttons = pad_a;
    EXPECT_EQ(poll().button1, 0);
    EXPECT_EQ(poll_count, 3u);
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(pad_asks, 2);
}

TEST_F(Input, TabHoldsFastForward) {
    keys = {key_tab};
    poll();
    EXPECT_EQ(fast_forward, 1);
    keys.clear();
    poll();
    EXPECT_EQ(fast_forward, 0);
}

TEST_F(Input, PadStickDeadZoneDpadAndButtons) {
    pad_answers = 1;
    struct Case {
        int16_t lx, ly;
        uint16_t buttons;
        std::set<int32_t> down;
        HostInput expected;
        int32_t macro;
    };
    const Case cases[] = {
        {8000, -8000, 0, {}, {0, 0, 0, 0, 0}, 0},
        {8001, 0, 0, {}, {0, 0, 0, 0, 0}, 0},
        {32767, 32767, 0, {}, {10, -10, 0, 0, 0}, 0},
        {-32768, -32768, 0, {}, {-10, 10, 0, 0, 0}, 0},
        {20000, -20000, 0, {}, {4, 4, 0, 0, 0}, 0},
        {-20000, 0, 0, {key_shift}, {-4, 0, 0, 0, 0}, 0},   // Shift does not double the pad
        {0, 0, pad_dpad_up | pad_dpad_left, {}, {-6, -6, 0, 0, 0}, 0},
        {0, 0, pad_dpad_down | pad_dpad_right, {key_right}, {12, 6, 0, 0, 0}, 0},
        {0, 0, pad_a, {}, {0, 0, 1, 0, 0}, 0},
        {0, 0, pad_b, {}, {0, 0, 0, 1, 0}, 0},
        {0, 0, pad_x, {}, {0, 0, 1, 1, 0}, 0},
        {0, 0, pad_start, {}, {0, 0, 1, 1, 0}, 0},
        {0, 0, 0, {'C'}, {0, 0, 1, 1, 0}, 0},   // the pad never clears what the keyboard set
        {0, 0, pad_y, {}, {0, 6, 0, 0, 0}, 1},
        {0, 0, pad_back, {}, {0, 6, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        pad_answers = 1;
        pad = PadState{c.lx, c.ly, c.buttons};
        keys = c.down;
        HostInput in = poll();
        SCOPED_TRACE(std::to_string(c.lx) + "," + std::to_string(c.ly) + " buttons " + std::to_string(c.buttons));
        EXPECT_EQ(in.dx, c.expected.dx);
        EXPECT_EQ(in.dy, c.expected.dy);
        EXPECT_EQ(in.button1, c.expected.button1);
        EXPECT_EQ(in.button2, c.expected.button2);
        EXPECT_EQ(macro_key, c.macro);
    }
}

// The generator, written out independently of the poll.
struct Draw {
    uint32_t state;
    int32_t hold, dx, dy, b1, b2;
};
static Draw next_draw(uint32_t state) {
    uint64_t s = (uint64_t(state) * 1103515245ull + 12345ull) & 0xFFFFFFFFull;
    uint64_t r = s >> 8;
    uint64_t t = (s >> 14) % 9;
    return {uint32_t(s), int32_t(r % 40 + 2), int32_t(t % 3) * 6 - 6, int32_t(t / 3) * 6 - 6,
            ((r >> 10) & 1) == 0 && ((r >> 11) & 1) == 0, (s >> 21) % 6 == 0};
}

TEST_F(Input, FuzzIsASeededGeneratorThatHoldsEachDraw) {
    host_options.fuzz_seed = 7;
    keys = {key_right, 'Z'};   // replaced by the random input
    uint32_t state = uint32_t((1ull + (uint64_t(1) << 32) * 7 - 7ull * 1640531535ull) & 0xFFFFFFFFull);
    for (int draw = 0; draw < 40; draw++) {
        Draw d = next_draw(state);
        state = d.state;
        for (int32_t i = 0; i < d.hold; i++) {
            HostInput in = poll();
            ASSERT_EQ(in.dx, d.dx) << draw << " " << i;
            ASSERT_EQ(in.dy, d.dy);
            ASSERT_EQ(in.button1, d.b1);
            ASSERT_EQ(in.button2, d.b2);
        }
    }
}

TEST_F(Input, FuzzRunsRepeatAndSeedsDiffer) {
    auto run = [&](int32_t seed) {
        SetUp();
        host_options.fuzz_seed = seed;
        std::string trace;
        for (int i = 0; i < 500; i++) {
            HostInput in = poll();
            trace += std::to_string(in.dx) + "," + std::to_string(in.dy) + "," + std::to_string(in.button1) +
                     std::to_string(in.button2) + ";";
        }
        return trace;
    };
    std::string a = run(12345);
    EXPECT_EQ(run(12345), a);
    EXPECT_NE(run(12346), a);
    EXPECT_NE(run(-1), a);
}

TEST_F(Input, FuzzStillLetsScriptAndMacroApply) {
    host_options.fuzz_seed = 3;
    parse_input_script("2:R:1,3:B:1");
    poll();
    EXPECT_EQ(poll().dx, 6);    // the script entry of poll 2
    HostInput in = poll();      // the macro from poll 3
    EXPECT_EQ(in.dx, 0);
    EXPECT_EQ(in.dy, 6);
    EXPECT_EQ(in.button1, 0);
}

TEST_F(Input, ScriptEntriesActForTheirPolls) {
    parse_input_script("2:1:3,3:L:1,3:R:1,4:2:0,5:r,6:U:2,6:D:1,8:S:50,8:O,9:I:3,9:M:1");
    std::vector<std::string> polls;
    for (int i = 1; i <= 12; i++) {
        HostInput in = poll();
        polls.push_back(std::to_string(in.dx) + "," + std::to_string(in.dy) + "," + std::to_string(in.button1) +
                        std::to_string(in.button2));
    }
    const std::vector<std::string> expected = {
        "0,0,00", "0,0,10", "6,0,10",   // poll 3: R after L wins
        "0,0,10", "0,0,00", "0,6,00",   // "2" with duration 0 never acts; "r" is nothing; D after U
        "0,-6,00", "0,0,00", "0,0,00", "0,0,00", "0,0,00", "0,0,00",
    };
    EXPECT_EQ(polls, expected);
    // One-shot keys act once, at their start poll, however long they last.
    EXPECT_EQ(actions, (std::vector<std::string>{"save", "load", "invincible", "rubies 100"}));
}

TEST_F(Input, TheMacroRunsSixteenPollsPerPress) {
    parse_input_script("1:B:30,40:B:1");
    std::string trace;
    for (int i = 1; i <= 60; i++) {
        HostInput in = poll();
        trace += in.dy == 6 ? (in.button2 ? 'b' : 'd') : '.';
        if (in.dy == 6) {
            EXPECT_EQ(in.dx, 0);
        }
    }
    // Held for 30 polls: one macro; pressed again at poll 40: another.
    EXPECT_EQ(trace, std::string("ddddddbbbbbbbbbb") + std::string(23, '.') + "ddddddbbbbbbbbbb" + std::string(5, '.'));
}

TEST_F(Input, TheMacroOverridesKeysAndScript) {
    keys = {'V', key_left, 'Z'};
    parse_input_script("1:2:20");
    for (int i = 0; i < 16; i++) {
        HostInput in = poll();
        EXPECT_EQ(in.dx, 0);
        EXPECT_EQ(in.dy, 6);
        EXPECT_EQ(in.button1, 0);
        EXPECT_EQ(in.button2, i >= 6 ? 1 : 0);
    }
    HostInput in = poll();
    EXPECT_EQ(in.dx, -6);
    EXPECT_EQ(in.button1, 1);
    EXPECT_EQ(in.button2, 1);
}

TEST_F(Input, AQuitRequestEndsTheProgramAtThePoll) {
    LogCapture log;
    poll();
    quit = 1;
    EXPECT_EQ(exit_status_of([] { poll_input(); }), 0);
    EXPECT_EQ(log.text(), "quit requested\n");
}
