// The intro program's main, signal handler and buffer release, with the
// routines they call served by recording doubles.
#include <gtest/gtest.h>

#include <map>

#include "tests/bumper/bumper_support.h"

namespace {

// Drives the main program, signal handler and buffer release by their entry addresses and checks
// the order and content of the calls they make. A test sets guest memory, globals and the D0
// replies in results, then runs an entry. Each double logs D0, D1 and its stack arguments in calls
// before it changes anything, and then answers from results. The expectations compare that log
// with the guest memory and globals left behind. The log, the replies and pointer_buttons are
// shared by the whole file, so SetUp has to clear them before a test or table case.
struct Call {
    std::string name;
    uint32_t d0, d1;
    std::vector<uint32_t> args;
    bool operator==(const Call&) const = default;
};
std::vector<Call> calls;
std::map<std::string, uint32_t> results;   // D0 each double returns (default 0)

// Must run before reply, which overwrites D0 and pops the stack. Stack arguments count from 1, so
// arg(1) becomes args[0].
Call note(const char* name, int stack_args) {
    Call c{name, D0, D1, {}};
    for (int k = 1; k <= stack_args; k++) c.args.push_back(arg(k));
    calls.push_back(c);
    return c;
}
// Looks the name up with count first, because indexing a missing name would insert it into the
// map. The popped longword is the return address, handed back as the place where the run goes on.
uint32_t reply(const char* name) {
    D0 = results.count(name) ? results[name] : 0;
    return pop32();
}

// The routine's name, turned into a string, is both its label in the log and its key in results,
// so a test must spell it exactly as it stands in the list below.
#define QV_DOUBLE(name, stack_args)         \
    uint32_t t_##name(uint32_t) {           \
        COUNT(1);                           \
        note(#name, stack_args);            \
        return reply(#name);                \
    }
// The number is how many stack arguments to log; D0 and D1 are logged in any case.
// bumper_play_intro thus shows eleven values, two from registers and nine from the stack.
QV_DOUBLE(bumper_attach, 0)
QV_DOUBLE(bumper_unload, 0)
QV_DOUBLE(bumper_open, 0)
QV_DOUBLE(bumper_close, 0)
QV_DOUBLE(bumper_csd_devname, 0)
QV_DOUBLE(bumper_free, 0)
QV_DOUBLE(bumper_play_intro, 9)
QV_DOUBLE(bumper_dc_write_lct_instr, 3)
QV_DOUBLE(bumper_dc_write_fct_instr, 2)
QV_DOUBLE(bumper_pt_signal, 0)
QV_DOUBLE(bumper_free_memory, 0)
#undef QV_DOUBLE

uint32_t t_bumper_exit(uint32_t) {
    COUNT(1);
    note("bumper_exit", 0);
    // Nothing is popped and control does not go back to the caller, so code after the exit call in
    // main does not run.
    return harness_sentinel();
}
uint32_t pointer_buttons = 0;
uint32_t t_bumper_pt_read(uint32_t) {
    COUNT(1);
    note("bumper_pt_read", 2);
    // The answers go out through pointers: the buttons to the address in D1, the two other values
    // to the addresses on the stack. The writes come before reply, which pops the stack they are
    // read from.
    guest_write32(D1, pointer_buttons);
    guest_write32(arg(1), 700);
    guest_write32(arg(2), 100);
    return reply("bumper_pt_read");
}

class BumperPlayer : public BumperTest {
  protected:
    // Table tests call this again for each case, so it has to bring back the whole starting state
    // and not only what a first test needs.
    void SetUp() override {
        BumperTest::SetUp();
        calls.clear();
        results.clear();
        pointer_buttons = 0;
        install_doubles({{bumper_attach_at, t_bumper_attach},
                         {bumper_unload_at, t_bumper_unload},
                         {bumper_open_at, t_bumper_open},
                         {bumper_close_at, t_bumper_close},
                         {bumper_csd_devname_at, t_bumper_csd_devname},
                         {bumper_free_at, t_bumper_free},
                         {bumper_play_intro_at, t_bumper_play_intro},
                         {bumper_dc_write_lct_instr_at, t_bumper_dc_write_lct_instr},
                         {bumper_dc_write_fct_instr_at, t_bumper_dc_write_fct_instr},
                         {bumper_pt_signal_at, t_bumper_pt_signal},
                         {bumper_pt_read_at, t_bumper_pt_read},
                         {bumper_free_memory_at, t_bumper_free_memory},
                         {bumper_exit_at, t_bumper_exit}});
    }
    // The entry is run twice with calls passed along as host state. The tests expect the log of
    // one run, not a doubled one.
    BumperCall run(uint32_t entry, std::initializer_list<uint32_t> args = {}) {
        return run_twice(entry, {.args = args, .twice = true, .host = {host_value(calls, "calls")}});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const Call& c : calls) n.push_back(c.name);
        return n;
    }
};

// ---- bumper_main ----------------------------------------------------------------

class BumperMain : public BumperPlayer {
  protected:
    // main finds the record through the offset stored at header + 0x30. With 0x48 there, the
    // record lies at 0x0C0048.
    static constexpr uint32_t header = 0x0C0000, record = header + 0x48;
    static constexpr uint32_t argv = bumper_text + 0x100;

    void SetUp() override {
        BumperPlayer::SetUp();
        guest_write32(header + 0x30, 0x48);
        // Ten longwords with different values, so a swapped or skipped argument shows. They fill
        // bytes 0 to 39, and the device name follows at 40.
        for (uint32_t k = 0; k < 10; k++) guest_write32(record + 4 * k, 0x100 + k);
        put(record + 40, "/vid");
        // A marker in the result field, to tell a field main never wrote from one it set.
        guest_write32(record + 52, 0xEEEEEEEE);
        bumper_data_module_name = put(bumper_text + 0x200, "bmp_params");
        guest_write32(argv, put(bumper_text + 0x300, "cdi_bumper"));
        guest_write32(argv + 4, put(bumper_text + 0x320, "other_params"));
        guest_write32(argv + 8, 0);
        // The replies of a run in which all goes well. bumper_unload is not listed and so answers
        // 0, which main takes as success.
        results["bumper_attach"] = header;
        results["bumper_open"] = 4;
        results["bumper_play_intro"] = 0x99A;
        // Set to a non-zero value so that an exit status of 0 shows main cleared it.
        bumper_errno = 0x77;
    }
    // argc goes in D0 and argv in D1; one further argument, 0 here, goes on the stack.
    void run_main(uint32_t argc) {
        D0 = argc;
        D1 = argv;
        run(bumper_main_at, {0});
    }
};

TEST_F(BumperMain, PlaysWithTheRecordsFieldsAndExitsWithErrno) {
    run_main(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"bumper_attach", "bumper_unload", "bumper_open", "bumper_play_intro",
                                                 "bumper_close", "bumper_unload", "bumper_exit"}));
    EXPECT_EQ(cstr(calls[0].d0), "bmp_params");
    EXPECT_EQ(cstr(calls[1].d0), "cdi_bumper");
    EXPECT_EQ(calls[2].d0, record + 40);
    EXPECT_EQ(calls[2].d1, 3u);
    // The path from bumper_open goes in D0 and the record's first field in D1. The other nine
    // fields follow on the stack in record order, 0x101 to 0x109.
    EXPECT_EQ(calls[3].d0, 4u);
    EXPECT_EQ(calls[3].d1, 0x100u);
    EXPECT_EQ(calls[3].args, (std::vector<uint32_t>{0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107, 0x108, 0x109}));
    EXPECT_EQ(guest_read32(record + 52), 0x99Au);
    EXPECT_EQ(calls.back().d0, 0u) << "errno cleared at entry: the exit status";
}

// With argc 2, argv[1] takes the place of bumper_data_module_name, which holds "bmp_params" here.
TEST_F(BumperMain, ASecondArgumentNamesTheDataModule) {
    run_main(2);
    EXPECT_EQ(cstr(calls[0].d0), "other_params");
}

TEST_F(BumperMain, FailuresWriteTheirCodesAndExit) {
    struct Case {
        const char* what;
        const char* failing;
        uint32_t failure;
        bool from_csd;
        uint32_t result;
        std::vector<std::string> calls;
    };
    // Each case fails one step and expects the calls to stop there and go straight to bumper_exit.
    // When the attach fails there is no record to write to, so the marker stays. The failure value
    // differs by routine: 0xFFFFFFFF for the first three, 0 for bumper_csd_devname.
    const Case cases[] = {
        {"no data module", "bumper_attach", 0xFFFFFFFF, false, 0xEEEEEEEE, {"bumper_attach", "bumper_exit"}},
        {"own module", "bumper_unload", 0xFFFFFFFF, false, 0x991, {"bumper_attach", "bumper_unload", "bumper_exit"}},
        {"device", "bumper_open", 0xFFFFFFFF, false, 0x992,
         {"bumper_attach", "bumper_unload", "bumper_open", "bumper_exit"}},
        {"no CSD device", "bumper_csd_devname", 0, true, 0x993,
         {"bumper_attach", "bumper_unload", "bumper_csd_devname", "bumper_exit"}},
    };
    for (const Case& c : cases) {
        // Without this, a failing reply from the case before would stay in results and stop main
        // too early.
        SetUp();
        // Zeroes the four letters of "/vid", which leaves no device name in the record and makes
        // main ask bumper_csd_devname.
        if (c.from_csd) guest_write32(record + 40, 0);
        results[c.failing] = c.failure;
        run_main(1);
        EXPECT_EQ(names(), c.calls) << c.what;
        EXPECT_EQ(guest_read32(record + 52), c.result) << c.what;
    }
}

TEST_F(BumperMain, TheCsdNameIsOpenedAndFreed) {
    guest_write32(record + 40, 0);
    results["bumper_csd_devname"] = put(bumper_text + 0x500, "/vid");
    run_main(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"bumper_attach", "bumper_unload", "bumper_csd_devname", "bumper_open",
                                                 "bumper_free", "bumper_play_intro", "bumper_close", "bumper_unload",
                                                 "bumper_exit"}));
    EXPECT_EQ(calls[2].d0, 3u);
    EXPECT_EQ(calls[2].d1, 1u);
    EXPECT_EQ(calls[3].d0, bumper_text + 0x500);
    // The name that came from bumper_csd_devname is released once the device is open and before
    // the play. A name held in the record is not freed, as the first test's call list shows.
    EXPECT_EQ(calls[4].d0, bumper_text + 0x500);
}

// ---- bumper_signal_handler ----------------------------------------------------------

class BumperHandler : public BumperPlayer {
  protected:
    static constexpr uint32_t pcb = bumper_text + 0x600, ids = bumper_text + 0x700;
    static constexpr uint32_t ring0 = bumper_text + 0x800, ring1 = bumper_text + 0x840;
    static constexpr uint32_t sizes = bumper_text + 0x900;

    void SetUp() override {
        BumperPlayer::SetUp();
        bumper_pcb = pcb;
        for (uint32_t k = 0; k < 4; k++) guest_write32(ids + 4 * k, 11 + k);
        bumper_display_ids = ids;
        bumper_video_path = 7;
        bumper_line_offset = 40;
        bumper_state = 2;
        // The two records form a circle through the longword at +6. The longword at +10 is the
        // address that ends up in the display instruction.
        guest_write32(ring0 + 6, ring1);
        guest_write32(ring0 + 10, 0x123456);
        guest_write32(ring1 + 6, ring0);
        guest_write32(ring1 + 10, 0x234567);
        bumper_frame_pcl = ring0;
        bumper_frame_sizes = sizes;
        const uint32_t frame_sectors[5] = {1, 2, 7, 2, 1};   // frame 2 says 7 sectors
        for (uint32_t k = 0; k < 5; k++) guest_write32(sizes + 4 * k, frame_sectors[k]);
        bumper_frame_count = 5;
    }
    // Whatever the signal, the handler has to leave D1, A0 and A1 as it found them, so each use
    // checks this.
    void signal(uint32_t number) {
        D0 = number;
        BumperCall r = run(bumper_signal_handler_at);
        EXPECT_EQ(D1, r.before.d[1]);
        EXPECT_EQ(A0, r.before.a[0]);
        EXPECT_EQ(A1, r.before.a[1]);
    }
};

TEST_F(BumperHandler, PlayStatusEndsThePlayOrTheLoop) {
    struct Case {
        const char* what;
        uint16_t status, pcb_signal;
        uint32_t records, state, skip;
        uint32_t state_after, ended, done;
        uint16_t status_after, signal_after;
    };
    // Bit 0 of the status ends the play only when no records are left and the state is not 1: with
    // 0 records state 2 goes to 5, with 1 record nothing changes. Bit 0x0080 after a skip ends the
    // play but keeps the state. An error, with 0x8000 set, also sets bumper_loop_done. Signal
    // value 0x060A sets only bumper_loop_done and has the block rewritten to status 0 and signal
    // 300.
    const Case cases[] = {
        {"last record's end", 0x0001, 300, 0, 2, 0, 5, 1, 0, 0x0001, 300},
        {"a record end with more to come", 0x0001, 300, 1, 2, 0, 2, 0, 0, 0x0001, 300},
        {"a trigger", 0x0010, 300, 1, 3, 0, 3, 0, 0, 0x0010, 300},
        {"the end of the file after a skip", 0x0080, 300, 1, 2, 1, 2, 1, 0, 0x0080, 300},
        {"the header record in set-up", 0x0101, 300, 0, 1, 0, 1, 0, 0, 0x0101, 300},
        {"finished without either bit", 0x0100, 300, 1, 4, 0, 5, 1, 0, 0x0100, 300},
        {"an error", 0x8100, 244, 1, 2, 0, 5, 1, 1, 0x8100, 244},
        {"error 0x060A counts as a normal end", 0x8000, 0x060A, 1, 4, 0, 4, 0, 1, 0, 300},
    };
    for (const Case& c : cases) {
        SetUp();
        // The block holds the status word at +0, the signal word at +2 and the count of records
        // left at +4.
        guest_write16(pcb, c.status);
        guest_write16(pcb + 2, c.pcb_signal);
        guest_write32(pcb + 4, c.records);
        bumper_state = c.state;
        bumper_skip = c.skip;
        signal(300);
        EXPECT_EQ(uint32_t(bumper_state), c.state_after) << c.what;
        EXPECT_EQ(uint32_t(bumper_play_ended), c.ended) << c.what;
        EXPECT_EQ(uint32_t(bumper_loop_done), c.done) << c.what;
        EXPECT_EQ(guest_read16(pcb), c.status_after) << c.what;
        EXPECT_EQ(guest_read16(pcb + 2), c.signal_after) << c.what;
        EXPECT_TRUE(calls.empty()) << c.what;
    }
}

TEST_F(BumperHandler, EachFrameIsShownAndItsListReArmed) {
    // The byte at +0 and the longword at +24 start non-zero, so that the handler's clearing of
    // both can be seen.
    guest_write8(ring0, 1);
    guest_write32(ring0 + 24, 6972);
    signal(302);
    ASSERT_EQ(calls.size(), 2u);
    // Path 7 with the third id, 11 + 2 = 13. The last argument is 0x40000000 combined with the
    // record's address 0x123456.
    EXPECT_EQ(calls[0], (Call{"bumper_dc_write_lct_instr", 7, 13, {40, 0, 0x40123456}}));
    EXPECT_EQ(calls[1], (Call{"bumper_dc_write_fct_instr", 7, 11, {4, 0xDB00003F}})) << "full weight at the first frame";
    EXPECT_EQ(guest_read32(ring0 + 14), 3u) << "frame 2's 7 sectors held to the buffer's 3";
    EXPECT_EQ(guest_read8(ring0), 0);
    EXPECT_EQ(guest_read32(ring0 + 24), 0u);
    EXPECT_EQ(int32_t(bumper_frames_shown), 1);
    EXPECT_EQ(uint32_t(bumper_frame_pcl), ring1);

    calls.clear();
    // The record just shown gets the size of the frame two further on, since the circle has two
    // records. With one frame shown, ring1 takes entry 1 + 2 = 3, which is 2 sectors. The next
    // signal gives ring0 entry 4, which is 1.
    signal(302);
    EXPECT_EQ(calls.size(), 1u) << "no weight after the first frame";
    EXPECT_EQ(guest_read32(ring1 + 14), 2u);
    signal(302);
    signal(302);   // frames_shown 3: 3 + 2 is not below 5, the size stays
    EXPECT_EQ(guest_read32(ring1 + 14), 2u);
    EXPECT_EQ(guest_read32(ring0 + 14), 1u);
    EXPECT_EQ(int32_t(bumper_frames_shown), 4);
}

TEST_F(BumperHandler, AButtonSkipsAMoveAsksAgainOtherSignalsDoNothing) {
    signal(400);
    EXPECT_EQ(names(), (std::vector<std::string>{"bumper_pt_read", "bumper_pt_signal"}));
    EXPECT_EQ(calls[1].d1, 400u);
    EXPECT_EQ(uint32_t(bumper_skip), 0u);
    calls.clear();
    // With a button down the handler sets bumper_skip and does not ask for the signal again.
    pointer_buttons = 0x8002;
    signal(400);
    EXPECT_EQ(names(), (std::vector<std::string>{"bumper_pt_read"}));
    EXPECT_EQ(uint32_t(bumper_skip), 1u);
    calls.clear();
    // 0x1012C has 300 in its low word, so it shows that the handler compares the whole longword
    // and not just the lower 16 bits.
    for (uint32_t other : {301u, 0x1012Cu, 0u}) {
        D0 = other;
        BumperCall r = run(bumper_signal_handler_at);
        EXPECT_TRUE(calls.empty());
        // Apart from the stack, only the longword bumper_stack_lowest may change.
        EXPECT_TRUE(changed_outside(r, {{bumper_stack_lowest.address(), bumper_stack_lowest.address() + 4}}).empty());
    }
}

TEST_F(BumperPlayer, ReleaseFreesOnlyWhatThePlayerAllocated) {
    struct Case {
        uint32_t plane_a_buffer, plane_b_buffer;
        std::vector<uint32_t> freed;
    };
    // A non-zero plane buffer came from the caller and is left alone. With 0x111 for plane A and 0
    // for plane B, only 0xB000 is freed. When both are 0, plane B's buffer goes first.
    for (const Case& c : {Case{0, 0, {0xB000, 0xA000}}, Case{0x111, 0, {0xB000}}, Case{0, 0x222, {0xA000}},
                          Case{0x111, 0x222, {}}}) {
        // The fixture is not set up again between these cases, so the log is emptied by hand.
        calls.clear();
        D0 = 0;
        D1 = c.plane_a_buffer;
        run(bumper_release_buffers_at, {c.plane_b_buffer, 0xA000, 0xB000});
        std::vector<uint32_t> freed;
        for (const Call& k : calls) freed.push_back(k.d0);
        EXPECT_EQ(freed, c.freed);
    }
}

}  // namespace
