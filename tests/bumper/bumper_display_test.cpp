// The intro program's display set-up and skip fade, with the display-control
// bindings served by recording doubles.
#include <gtest/gtest.h>

#include "tests/bumper/bumper_support.h"

namespace {

// Runs the intro program's display set-up and skip fade while doubles stand in for the three
// display-control bindings. Each double appends its call to dc_calls and replies through dc_reply,
// which gives 0xFFFFFFFF for the table named by dc_failing_table and dc_result for others. The
// fixture resets that shared record before each test and lays out the table ids and control block
// the routines read. Tests then load D0 and D1, execute the routine through run, and compare the
// recorded calls, or the weights picked out of them, with exact lists.
struct DcCall {
    char kind;                    // 'F' FCT run, 'f' one FCT entry, 'l' one LCT instruction
    uint32_t path, table, a, b, c;
    std::vector<uint32_t> words;  // an FCT run's instructions
    bool operator==(const DcCall&) const = default;
};
std::vector<DcCall> dc_calls;
uint32_t dc_result = 0;
uint32_t dc_failing_table = 0xFFFFFFFF;   // the table whose writes fail

// Ends a double as a guest routine ends: the result goes in D0 and the popped return address is
// handed back. Stack arguments have to be read before this, since the pop moves the stack pointer.
uint32_t dc_reply(uint32_t table) {
    D0 = table == dc_failing_table ? 0xFFFFFFFFu : dc_result;
    return pop32();
}
uint32_t t_write_fct(uint32_t) {
    COUNT(1);
    DcCall c{'F', D0, D1, arg(1), arg(2), arg(3), {}};
    // The count is the low 16 bits of the second argument, and the instructions are longs 4 bytes
    // apart. The cap of 200 keeps a wild count from filling the record.
    for (uint32_t k = 0; k < (arg(2) & 0xFFFF) && k < 200; k++) c.words.push_back(guest_read32(arg(3) + 4 * k));
    dc_calls.push_back(c);
    return dc_reply(D1);
}
uint32_t t_write_fct_instr(uint32_t) {
    COUNT(1);
    // Only two stack arguments exist here, so c stays 0 and comparisons can rely on it.
    dc_calls.push_back({'f', D0, D1, arg(1), arg(2), 0, {}});
    return dc_reply(D1);
}
uint32_t t_write_lct_instr(uint32_t) {
    COUNT(1);
    dc_calls.push_back({'l', D0, D1, arg(1), arg(2), arg(3), {}});
    return dc_reply(D1);
}

class BumperDisplay : public BumperTest {
  protected:
    static constexpr uint32_t ids = bumper_text + 0x100;   // {fct_A, fct_B, lct_A0, lct_B0}
    static constexpr uint32_t pcb = bumper_text + 0x200;

    void SetUp() override {
        BumperTest::SetUp();
        dc_calls.clear();
        dc_result = 0;
        dc_failing_table = 0xFFFFFFFF;
        install_doubles({{bumper_dc_write_fct_at, t_write_fct},
                         {bumper_dc_write_fct_instr_at, t_write_fct_instr},
                         {bumper_dc_write_lct_instr_at, t_write_lct_instr}});
        // The ids become 11 to 14 in the order listed at ids, so the table number in a recorded
        // call tells which one was written: 11 and 12 are the FCTs, 13 and 14 the LCTs.
        for (uint32_t k = 0; k < 4; k++) guest_write32(ids + 4 * k, 11 + k);
        bumper_display_ids = ids;
        bumper_video_path = 7;
        bumper_pcb = pcb;
        // A non-zero start value, so that the fade's clearing of this word can be seen.
        guest_write16(pcb + 12, 0x8000);
        // The fade's state switch: states 2 to 5 to their three set-ups.
        const int16_t offsets[4] = {-100, -82, -82, -34};
        // Entry k serves state k + 2 and is stored as a 16-bit two's complement word: state 2 gets
        // -100, or 0xFF9C, and states 3 and 4 share -82.
        for (uint32_t k = 0; k < 4; k++) guest_write16(0x0e0b10 + 2 * k, uint16_t(offsets[k]));
    }
    BumperCall run(uint32_t entry, std::initializer_list<uint32_t> args = {}) {
        // dc_calls lives outside guest memory, so it is passed as host state; the expected lists
        // hold each call once although the routine runs twice.
        return run_twice(entry, {.args = args, .twice = true, .host = {host_value(dc_calls, "dc calls")}});
    }
    // The instruction words bumper_fade wrote for one table, in order.
    static std::vector<uint32_t> weights(uint32_t table) {
        // Counts single writes to entry 4 only and keeps the low six bits of the instruction, so a
        // weight lies between 0 and 63.
        std::vector<uint32_t> w;
        for (const DcCall& c : dc_calls)
            if (c.kind == 'f' && c.table == table && c.a == 4) w.push_back(c.b & 63);
        return w;
    }
};

TEST_F(BumperDisplay, SetupWritesBothHeadsTheBankSwitchesAndTheCodingLines) {
    for (uint32_t offset : {0u, 40u}) {
        dc_calls.clear();
        D0 = 7;
        D1 = ids;
        BumperCall r = run(bumper_display_setup_at, {480, offset != 0, offset});
        EXPECT_EQ(D0, 0u);
        EXPECT_EQ(A0, r.before.a[0]);
        // Order matters here as well as content. Entries 20 and 85 each sit just ahead of a run of
        // 64 colours that play set-up writes at 21 and 86, as 21 + 64 = 85.
        const std::vector<DcCall> expected = {
            {'F', 7, 11, 0, 12, 0, {0xC1000808, 0xC2000000, 0xC0001010, 0x78000402, 0xDB000000, 0x10000000,
                                    0x10000000, 0x10000000, 0x10000000, 0xD9000001, 0xD0000000, 0xD4000000}},
            {'f', 7, 11, 20, 0xC3000000, 0, {}},
            {'f', 7, 11, 85, 0xC3000001, 0, {}},
            {'F', 7, 12, 0, 12, 0, {0x10000000, 0x10000000, 0x10000000, 0x78000400, 0xDC000000, 0x10000000,
                                    0x10000000, 0xCB808080, 0x10000000, 0xDA000001, 0x10000000, 0x10000000}},
            {'l', 7, 13, 478, 1, 0xC0001010, {}},
            {'l', 7, 13, offset, 1, 0xC0001513, {}},
        };
        // Must stop the test on a mismatch, because the loop indexes dc_calls by the expected
        // length.
        ASSERT_EQ(dc_calls.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++) {
            DcCall got = dc_calls[i];
            if (got.kind == 'F') got.c = 0;   // the block's address in the frame
            EXPECT_EQ(got, expected[i]) << "call " << i;
        }
    }
}

TEST_F(BumperDisplay, SetupStopsAtTheFirstFailingFctWrite) {
    // Table 11 takes the very first write, so a set-up that gives up at once leaves exactly one
    // recorded call.
    dc_failing_table = 11;
    D0 = 7;
    D1 = ids;
    run(bumper_display_setup_at, {480, 0, 0});
    EXPECT_EQ(D0, 0xFFFFFFFFu);
    EXPECT_EQ(dc_calls.size(), 1u);
}

// One fade from a fresh start to its end. An empty weight list means that the plane gets no write
// at all, and calls_to_done counts the calls until bumper_loop_done is set.
struct FadeCase {
    const char* what;
    uint32_t state;
    uint32_t level;
    int32_t frames_shown;
    std::vector<uint32_t> a, b;   // the weights each plane is given, call by call
    int calls_to_done;
};

TEST_F(BumperDisplay, SkipFadeByState) {
    // Full weight falls by 6 a call and is held at 0: 63 - 6 = 57, down to 3, then 0 instead of
    // -3, which makes 11 writes.
    const std::vector<uint32_t> from_63 = {57, 51, 45, 39, 33, 27, 21, 15, 9, 3, 0};
    // In the crossfade at 20, plane A starts from 63 - 20 = 43 and first gets 37, while B starts
    // from 20 and first gets 14. B is done after 4 writes but A needs 8, so the fade takes 8
    // calls.
    const FadeCase cases[] = {
        {"crossfade at 20", 3, 20, 10, {37, 31, 25, 19, 13, 7, 1, 0}, {14, 8, 2, 0}, 8},
        {"hold", 4, 63, 10, {}, from_63, 11},
        {"crossfade at 0", 3, 0, 10, from_63, {}, 11},
        {"frames after the first", 2, 0, 3, from_63, {}, 11},
        {"fade out at 30", 5, 30, 10, {}, {24, 18, 12, 6, 0}, 5},
        // Before the first frame the set-up changes nothing; both levels are
        // 0 and count as done, so the fade ends at its first call.
        {"frames before the first", 2, 0, 0, {}, {}, 1},
    };
    for (const FadeCase& c : cases) {
        // The fade keeps its progress in globals between calls, so each case has to put all of
        // them back.
        dc_calls.clear();
        guest_write16(pcb + 12, 0x8000);
        bumper_fade_first = 1;
        bumper_fade_level_A = 0;
        bumper_fade_level_B = 0;
        bumper_fade_done_A = 0;
        bumper_fade_done_B = 0;
        bumper_loop_done = 0;
        bumper_state = c.state;
        bumper_frames_shown = c.frames_shown;
        int calls = 0;
        // The longest case takes 11 calls; the limit of 20 turns a fade that never finishes into a
        // failed count instead of a hang.
        while (bumper_loop_done == 0 && calls < 20) {
            // The same level goes in at every call, yet the weights keep falling, so it matters
            // only to the first call, which sets the starting levels.
            D0 = c.level;
            BumperCall r = run(bumper_fade_at);
            EXPECT_EQ(D1, r.before.d[1]);
            EXPECT_EQ(A0, r.before.a[0]);
            if (calls == 0) {
                EXPECT_EQ(guest_read16(pcb + 12), 0) << "the sound is cut at the first call";
            }
            calls++;
        }
        EXPECT_EQ(calls, c.calls_to_done) << c.what;
        EXPECT_EQ(weights(11), c.a) << c.what;
        EXPECT_EQ(weights(12), c.b) << c.what;
        EXPECT_EQ(uint32_t(bumper_fade_first), 0u);
    }
}

TEST_F(BumperDisplay, OnlyTheFirstFadeCallTouchesThePcb) {
    bumper_fade_first = 1;
    bumper_state = 4;
    bumper_fade_level_B = 0;
    D0 = 63;
    run(bumper_fade_at);
    // The first call left 0 here; a different value shows whether the second call clears the word
    // again.
    guest_write16(pcb + 12, 0x1234);
    D0 = 63;
    BumperCall r = run(bumper_fade_at);
    EXPECT_EQ(guest_read16(pcb + 12), 0x1234);
    // Each pair is a start and an end 4 bytes on, covering one long. bumper_loop_done is absent
    // because two steps, 63 to 57 to 51, do not finish the fade.
    EXPECT_TRUE(changed_outside(r, {{uint32_t(bumper_fade_level_B.address()), uint32_t(bumper_fade_level_B.address()) + 4},
                                    {uint32_t(bumper_fade_done_B.address()), uint32_t(bumper_fade_done_B.address()) + 4},
                                    {uint32_t(bumper_fade_done_A.address()), uint32_t(bumper_fade_done_A.address()) + 4},
                                    {uint32_t(bumper_stack_lowest.address()), uint32_t(bumper_stack_lowest.address()) + 4}})
                    .empty());
}

}  // namespace
