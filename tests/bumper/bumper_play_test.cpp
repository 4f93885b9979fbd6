// The intro program's play set-up and player loop, with the bindings they
// call served by doubles that stand in for the file manager and the handler.
#include <gtest/gtest.h>

#include "tests/bumper/bumper_support.h"
#include "tools/discbuild/bumper_module.h"

namespace {

// Tests play set-up and the player loop without a disc or a signal handler. The bindings are
// doubles that note their name, D0, D1 and stack arguments in calls, so tests can check both order
// and content. t_sleep does more: as the program waits by sleeping, it delivers the header block,
// counts frames and ends the play, all through the program's own globals. The set-up tests run the
// real bumper_play_setup over two plane memories, while the bumper_play_intro tests replace both
// set-ups with doubles whose results they choose.
struct Call {
    std::string name;
    uint32_t d0, d1;
    std::vector<uint32_t> args;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
BumperIntroPlan intro;
int sleeps_in_crossfade = 0;
// The open succeeds with path 5 unless a test sets 0xFFFFFFFF.
uint32_t display_setup_result = 0, play_setup_result = 0, open_result = 5;

// Has to run before a double sets D0 or pops the return address, since both would spoil what it
// records.
void note(const char* name, int stack_args) {
    Call c{name, D0, D1, {}};
    for (int k = 1; k <= stack_args; k++) c.args.push_back(arg(k));
    calls.push_back(c);
}

// The header play: the header block lands in the header list's buffer.
uint32_t t_sleep(uint32_t) {
    COUNT(1);
    note("bumper_sleep", 0);
    // Both conditions are needed: the block belongs to state 1, and until the header list exists
    // there is no buffer to fill.
    if (bumper_state == 1 && bumper_header_pcl != 0) {
        const std::vector<uint8_t> block = bumper_intro_header(intro);
        // The list keeps its buffer's address at offset 10.
        const uint32_t at = guest_read32(bumper_header_pcl + 10);
        for (size_t i = 0; i < block.size(); i++) guest_write8(at + uint32_t(i), block[i]);
    }
    // In the crossfade the play ends after ten steps, as the handler reports it.
    if (bumper_state == 3 && ++sleeps_in_crossfade == 10) {
        // Only sleeps in state 3 are counted, and the tenth sets both the fade-out state and the
        // flag that the play is over.
        bumper_state = 5;
        bumper_play_ended = 1;
    }
    // Frames: each sleep ends on a frame the handler has shown.
    if (bumper_state == 2) bumper_frames_shown += 1;
    D0 = 0;
    return pop32();
}
// The result expression is evaluated after the call is noted and when the double runs, so a result
// of D0 hands the caller's own value back, and a variable gives what the test last put in it.
#define QV_DOUBLE(name, stack_args, result) \
    uint32_t t_##name(uint32_t) {           \
        COUNT(1);                           \
        note(#name, stack_args);            \
        D0 = (result);                      \
        return pop32();                     \
    }
QV_DOUBLE(bumper_sigmask, 0, 0)
QV_DOUBLE(bumper_lseek, 1, 0)
QV_DOUBLE(bumper_ss_play, 0, 0)
QV_DOUBLE(bumper_ss_abort, 0, 0)
QV_DOUBLE(bumper_dc_write_lct_instr, 3, 0)
QV_DOUBLE(bumper_dc_write_fct_instr, 2, 0)
QV_DOUBLE(bumper_dc_write_fct, 3, 0)
QV_DOUBLE(bumper_pt_signal, 0, 0)
QV_DOUBLE(bumper_intercept, 0, D0)
QV_DOUBLE(bumper_open, 0, open_result)
QV_DOUBLE(bumper_close, 0, D0)
QV_DOUBLE(bumper_display_setup, 3, display_setup_result)
QV_DOUBLE(bumper_play_setup, 3, play_setup_result)
QV_DOUBLE(bumper_release_buffers, 3, 0)
#undef QV_DOUBLE

class BumperPlay : public BumperTest {
  protected:
    static constexpr uint32_t ids = bumper_text + 0x100;
    static constexpr uint32_t plane_a = 0x0C0000, plane_b = 0x0D0000;

    void SetUp() override {
        BumperTest::SetUp();
        // The record, plan and results are at file scope and outlive a test, so each one starts by
        // resetting them.
        calls.clear();
        intro = BumperIntroPlan{};
        sleeps_in_crossfade = 0;
        display_setup_result = play_setup_result = 0;
        open_result = 5;
        for (uint32_t k = 0; k < 4; k++) guest_write32(ids + 4 * k, 11 + k);
        bumper_display_ids = ids;
        bumper_video_path = 7;
        bumper_line_offset = 40;
        bumper_state = 1;
        // Five name slots of 6 bytes each. Four are filled below, and the one at 0x0e102f stays
        // zero.
        for (uint32_t k = 0; k < 5; k++) guest_write32(0x0e101d + 6 * k, 0);
        put(0x0e101d, "COLN");
        put(0x0e1023, "COLS");
        put(0x0e1029, "FSIZ");
        put(0x0e1035, "FRMC");
        put(0x0e1012, "intro.rtf");
    }
    // Installs the doubles common to the tests plus those in more. A routine not named in either
    // list runs for real, which is how the set-up tests reach the true bumper_play_setup.
    void serve(std::vector<TestDouble> more) {
        std::vector<TestDouble> d = {{bumper_sleep_at, t_sleep},
                                     {bumper_sigmask_at, t_bumper_sigmask},
                                     {bumper_lseek_at, t_bumper_lseek},
                                     {bumper_ss_play_at, t_bumper_ss_play},
                                     {bumper_ss_abort_at, t_bumper_ss_abort},
                                     {bumper_dc_write_lct_instr_at, t_bumper_dc_write_lct_instr},
                                     {bumper_dc_write_fct_instr_at, t_bumper_dc_write_fct_instr},
                                     {bumper_dc_write_fct_at, t_bumper_dc_write_fct},
                                     {bumper_pt_signal_at, t_bumper_pt_signal},
                                     {bumper_intercept_at, t_bumper_intercept},
                                     {bumper_open_at, t_bumper_open},
                                     {bumper_close_at, t_bumper_close}};
        d.insert(d.end(), more.begin(), more.end());
        install_doubles(d);
    }
    // The sleep count goes in with the record because t_sleep acts on it: a count left over from
    // one run would end the crossfade at a different step in the next.
    BumperCall run(uint32_t entry, std::initializer_list<uint32_t> args) {
        return run_twice(entry, {.args = args,
                                 .twice = true,
                                 .host = {host_value(calls, "calls"), host_value(sleeps_in_crossfade, "sleeps")}});
    }
    std::vector<Call> named(const std::string& name) const {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.name == name) out.push_back(c);
        return out;
    }
};

// ---- bumper_play_setup ------------------------------------------------------------

TEST_F(BumperPlay, SetupBuildsTheBlockListsRingAndColoursInThePlaneMemories) {
    serve({});
    // D0 is the open path, and 0 in D1 means that no control block is lent, so the set-up has to
    // build one.
    D0 = 5;
    D1 = 0;
    run(bumper_play_setup_at, {plane_a, plane_b, 0});
    ASSERT_EQ(D0, 0u);
    const uint32_t pcb = bumper_pcb;
    EXPECT_EQ(pcb, plane_a) << "the PCB first in plane A memory";
    EXPECT_EQ(guest_read16(pcb + 2), 300);
    EXPECT_EQ(guest_read32(pcb + 4), 1u) << "the main play: the one record after the header";
    EXPECT_EQ(guest_read32(pcb + 8), 0x00018001u);
    EXPECT_EQ(guest_read16(pcb + 12), 0x8000);
    // The control block points to a list per kind of sector, video at 14 and data at 22, and each
    // list holds one long per channel.
    const uint32_t video_cil = guest_read32(pcb + 14), data_cil = guest_read32(pcb + 22);
    // The channel mask 0x00018001 has bits 0, 15 and 16 set: channel 15 carries the frames, and 16
    // the backdrop as video and the header as data.
    EXPECT_EQ(guest_read32(video_cil + 4 * 16), uint32_t(bumper_backdrop_pcl));
    EXPECT_EQ(guest_read32(data_cil + 4 * 16), uint32_t(bumper_header_pcl));
    EXPECT_EQ(uint32_t(bumper_backdrop_pcl), plane_b);
    // The header list follows the backdrop's 28-byte list and its buffer of 40 sectors, 40 x 2,324
    // = 92,960.
    EXPECT_EQ(uint32_t(bumper_header_pcl), plane_b + 28 + 92960);
    // Offset 6 links to the next list; following it twice must lead back to the start.
    const uint32_t ring0 = bumper_frame_pcl, ring1 = guest_read32(ring0 + 6);
    EXPECT_EQ(guest_read32(video_cil + 4 * 15), ring0);
    EXPECT_EQ(guest_read32(ring1 + 6), ring0) << "a ring of two";
    // The control block takes 346 bytes and each ring member 28 + 3 x 2,324 = 7,000, so the ring
    // ends at 346 + 14,000 = 14,346.
    EXPECT_EQ(ring1 + 28 + 6972, plane_a + 14346) << "14,346 of plane A's 14,352 bytes";
    EXPECT_EQ(guest_read32(ring0 + 14), intro.frame_sizes[0]);
    EXPECT_EQ(guest_read32(ring1 + 14), intro.frame_sizes[1]);
    EXPECT_EQ(guest_read16(ring0 + 4), 302);
    EXPECT_EQ(int32_t(bumper_frame_count), int32_t(intro.frame_sizes.size()));
    EXPECT_EQ(uint32_t(bumper_backdrop_ready), 1u);

    // The order is part of the contract: the colours come from the header block, so the play must
    // have started and the sleep delivered it before any FCT write.
    std::vector<std::string> order;
    for (const Call& c : calls) order.push_back(c.name);
    EXPECT_EQ(order, (std::vector<std::string>{"bumper_sigmask", "bumper_lseek", "bumper_ss_play", "bumper_sleep",
                                               "bumper_dc_write_lct_instr", "bumper_dc_write_fct",
                                               "bumper_dc_write_fct"}));
    EXPECT_EQ(calls[4], (Call{"bumper_dc_write_lct_instr", 7, 14, {40, 0, 0x40000000u | ((plane_b + 28) & 0xFFFFFF)}}));
    // The colour table's address is taken from the first call. The second must start 256 bytes on,
    // after 64 colours of 4 bytes.
    const uint32_t table = named("bumper_dc_write_fct")[0].args[2];
    EXPECT_EQ(named("bumper_dc_write_fct")[0], (Call{"bumper_dc_write_fct", 7, 11, {21, 64, table}}));
    EXPECT_EQ(named("bumper_dc_write_fct")[1], (Call{"bumper_dc_write_fct", 7, 11, {86, 64, table + 256}}));
    EXPECT_EQ(guest_read32(table), bumper_intro_colour(0));
}

TEST_F(BumperPlay, SetupWithALentPcbAddsItsRecordsAndChannels) {
    serve({});
    const uint32_t lent = bumper_text + 0x2000;
    // The lent block already asks for 3 records and channels 1 and 2. The set-up adds to both: 3 +
    // 1 = 4 records, and 0x6 with 0x00018001 gives 0x00018007.
    guest_write32(lent + 4, 3);
    guest_write32(lent + 8, 0x00000006);
    // The lent block brings its own channel lists, which need room of their own because the set-up
    // has entries to add.
    guest_write32(lent + 14, bumper_text + 0x2100);
    guest_write32(lent + 22, bumper_text + 0x2200);
    D0 = 5;
    D1 = lent;
    run(bumper_play_setup_at, {plane_a, plane_b, 0});
    ASSERT_EQ(D0, 0u);
    EXPECT_EQ(uint32_t(bumper_pcb), lent);
    EXPECT_EQ(guest_read32(lent + 4), 4u);
    EXPECT_EQ(guest_read32(lent + 8), 0x00018007u);
    // With no control block to carve, the ring moves to the start of the plane memory.
    EXPECT_EQ(uint32_t(bumper_frame_pcl), plane_a) << "the ring first in plane A memory";
}

TEST_F(BumperPlay, SetupColourCountsFrameSizesAndAMissingItem) {
    struct Case {
        const char* what;
        uint32_t colours;
        bool missing;
        uint32_t first_size;
        uint32_t result;
        uint32_t second_count;
    };
    // The first 64 colours go to one bank and the rest to the other: 128 leave 64, while 64 and 40
    // both leave 0. A frame of 5 sectors is cut to 3, the size of a ring buffer.
    const Case cases[] = {
        {"64 colours", 64, false, 1, 0, 0},
        {"fewer than 64", 40, false, 1, 0, 0},
        {"a frame of 5 sectors held to 3", 128, false, 5, 0, 64},
        {"no frame-size item", 128, true, 1, 0xFFFFFFFF, 0},
    };
    for (const Case& c : cases) {
        calls.clear();
        // t_sleep delivers the header only in state 1, so the state goes back before every case.
        bumper_state = 1;
        bumper_backdrop_ready = 0;
        intro = BumperIntroPlan{};
        intro.colours = c.colours;
        intro.header_item_missing = c.missing;
        intro.frame_sizes[0] = c.first_size;
        serve({});
        D0 = 5;
        D1 = 0;
        run(bumper_play_setup_at, {plane_a, plane_b, 0});
        EXPECT_EQ(D0, c.result) << c.what;
        // Holds for the missing item too: the backdrop is ready before the lookup that fails.
        EXPECT_EQ(uint32_t(bumper_backdrop_ready), 1u) << c.what;
        if (c.missing) {
            EXPECT_TRUE(named("bumper_dc_write_fct").empty()) << c.what;
            // The checks below index the FCT calls, of which this case has none.
            continue;
        }
        ASSERT_EQ(named("bumper_dc_write_fct").size(), 2u) << c.what;
        EXPECT_EQ(named("bumper_dc_write_fct")[1].args[1], c.second_count) << c.what;
        EXPECT_EQ(guest_read32(uint32_t(bumper_frame_pcl) + 14), std::min(c.first_size, 3u)) << c.what;
    }
}

// ---- bumper_play_intro --------------------------------------------------------------

TEST_F(BumperPlay, EarlyOutcomes) {
    struct Case {
        const char* what;
        uint32_t line_count;
        uint32_t display, play, open;
        uint32_t plane_a_buffer;
        uint32_t result;
    };
    // Each row lets one stage fail with the others set to succeed. The two set-ups share the code
    // 0x999, while a wrong line count and a failed open have their own.
    const Case cases[] = {
        {"479 lines", 479, 0, 0, 5, plane_a, 0x998},
        {"display set-up", 480, 0xFFFFFFFF, 0, 5, plane_a, 0x999},
        {"no file", 480, 0, 0, 0xFFFFFFFF, plane_a, 0x995},
        {"play set-up", 480, 0, 0xFFFFFFFF, 5, plane_a, 0x999},
    };
    for (const Case& c : cases) {
        calls.clear();
        display_setup_result = c.display;
        play_setup_result = c.play;
        open_result = c.open;
        serve({{bumper_display_setup_at, t_bumper_display_setup}, {bumper_play_setup_at, t_bumper_play_setup}});
        // The path and the first table id travel in D0 and D1; the other three ids lead the stack
        // arguments.
        D0 = 7;
        D1 = 11;
        run(bumper_play_intro_at, {12, 13, 14, c.line_count, 1, 0, 0, c.plane_a_buffer, plane_b});
        EXPECT_EQ(D0, c.result) << c.what;
        if (c.result == 0x998) {
            // The line count is checked ahead of every binding, so a refusal leaves no call
            // behind.
            EXPECT_TRUE(calls.empty()) << "the display untouched";
        }
    }
}

TEST_F(BumperPlay, TheLoopCrossfadesThenFadesOutWhenThePlayEnds) {
    serve({{bumper_display_setup_at, t_bumper_display_setup},
           {bumper_play_setup_at, t_bumper_play_setup},
           {bumper_release_buffers_at, t_bumper_release_buffers}});
    // The play set-up is a double here and fills in nothing, so the frame count, the backdrop flag
    // and the control block are given by hand.
    bumper_frame_count = 3;
    bumper_backdrop_ready = 1;
    bumper_pcb = bumper_text + 0x3000;
    D0 = 7;
    D1 = 11;
    run(bumper_play_intro_at, {12, 13, 14, 480, 1, 0, 0, plane_a, plane_b});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(uint32_t(bumper_line_offset), 40u);
    // Frames until one before the last, ten crossfade steps (the tenth sleep
    // ends the play, its pass still steps), then the fade-out of plane B from
    // the level reached, 2 a step, and 0.
    std::vector<uint32_t> a, b;
    // Table 11 belongs to plane A, and the other single FCT writes are taken as B's. The low byte
    // of the instruction is the weight.
    for (const Call& c : named("bumper_dc_write_fct_instr")) (c.d1 == 11 ? a : b).push_back(c.args[1] & 0xFF);
    std::vector<uint32_t> expected_a, expected_b;
    // The two weights always add up to 63: the first step writes 0 and 63, the tenth 9 and 54.
    for (uint32_t k = 0; k < 10; k++) {
        expected_b.push_back(k);
        expected_a.push_back(63 - k);
    }
    // Ten steps leave B's level at 10, so the fade-out writes 10, 8, 6, 4 and 2 before the closing
    // 0.
    for (int32_t level = 10; level > 0; level -= 2) expected_b.push_back(uint32_t(level));
    expected_b.push_back(0);
    EXPECT_EQ(a, expected_a);
    EXPECT_EQ(b, expected_b);
    EXPECT_EQ(named("bumper_release_buffers").size(), 1u);
    EXPECT_EQ(named("bumper_dc_write_lct_instr").size(), 4u) << "the four clean-up instructions";
    EXPECT_EQ(named("bumper_pt_signal")[0].d1, 400u);
}

}  // namespace
