// The full-screen sequences with their neighbours served by doubles: what
// each routine asks of the display, the play and the library, in which order
// and with which values, on the normal paths, the skips and the errors.
#include <gtest/gtest.h>

#include "game/sequences/background_animation.h"
#include "game/sequences/bumper_launch.h"
#include "game/sequences/credits.h"
#include "game/sequences/title.h"
#include "tests/game/sequences/sequences_support.h"

namespace {

using namespace sequence_doubles;

// Adds nothing to SequenceTest; it only names the tests that need no further set-up. SetUp doubles
// every routine in logged_entries, several of which are tested here, so a test of one of those
// must first take its double out with serve_real or its own install_doubles list.
class Sequences : public SequenceTest {};

// ---- install_palette ------------------------------------------------------------

constexpr uint32_t rgb_at = 0x0B1000, clut_at = 0x0B2000;

// arg() counts from 1 while LoggedCall::args counts from 0, so the arg(2) tested here is the
// args[1] that the test compares with k.fct. The id 0xBAD fails each write, and lib_errno is set
// only then.
uint32_t failing_fct_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = arg(2) == 0xBAD ? 0xFFFFFFFFu : 0;
    if (cpu.d[0] != 0) lib_errno = 0x104;
    return pop32();
}

// The real install_palette runs with only dc_write_fct doubled, over three cases. Each case checks
// the returned D0, the colour longwords built in the buffer, the two FCT writes, and the absence
// of stray writes.
TEST_F(Sequences, InstallPaletteFillsBothHalvesAndWritesThemIntoTheFct) {
    struct Case {
        const char* what;
        bool zero;
        uint32_t fct, d0;
    };
    // The bad id expects the same buffer contents and the same two writes as the good ones: a
    // failed first write must not stop the second, and only D0 tells the cases apart.
    const Case cases[] = {{"zero palette", true, t_fct_B, 0}, {"pattern", false, t_fct_A, 0}, {"bad FCT id", false, 0xBAD, 0xFFFFFFFFu}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The longword at call_log_at is the count of logged calls. Zeroing it makes
        // logged_calls() hold this case's calls only, which the size check of 2 relies on.
        guest_write32(call_log_at, 0);
        install_doubles({{dc_write_fct_at, failing_fct_double}});
        // 384 bytes are two halves of 64 colours with three bytes each. The pattern i * 7 + 1
        // wraps at 256, so neighbouring bytes differ and a swapped colour component would show.
        for (uint32_t i = 0; i < 384; i++) guest_write8(rgb_at + i, k.zero ? 0 : uint8_t(i * 7 + 1));
        if (!k.zero) {
            // Byte 192 is 64 * 3, the first colour of the second half. A value outside the pattern
            // proves that the second half is read from there: 12 34 56 must turn up as 0x80123456
            // at clut_at + 264.
            guest_write8(rgb_at + 192, 0x12);
            guest_write8(rgb_at + 193, 0x34);
            guest_write8(rgb_at + 194, 0x56);
        }
        // Markers in the longword ahead of each half. The first half fills 4 to 259 and the second
        // 264 to 519, so the longwords at 0 and 260 must come through unchanged.
        guest_write32(clut_at + 0, 0x11111111u);
        guest_write32(clut_at + 260, 0x22222222u);
        LibCall c = call(install_palette_at, {k.fct, rgb_at, clut_at});
        EXPECT_EQ(D0, k.d0);
        for (uint32_t i = 0; i < 64; i++) {
            // For i = 0 the source bytes are 1, 8 and 15, which pack to 0x01080F. The inner casts
            // repeat the 8-bit wrap of the fill above; without them a large i would carry into the
            // next component.
            uint32_t lo = k.zero ? 0 : (uint32_t(uint8_t(3 * i * 7 + 1)) << 16 | uint32_t(uint8_t((3 * i + 1) * 7 + 1)) << 8 | uint8_t((3 * i + 2) * 7 + 1));
            // The top byte is 0x80 plus the index within the half, so it runs from 0x80 to 0xBF.
            // With the zero palette it is all that remains, hence 0xBF000000 for the last entry of
            // either half.
            ASSERT_EQ(guest_read32(clut_at + 4 + 4 * i), 0x80000000u + (i << 24) + lo) << i;
        }
        EXPECT_EQ(guest_read32(clut_at + 4), 0x80000000u + (k.zero ? 0 : 0x01080Fu));
        EXPECT_EQ(guest_read32(clut_at + 264), k.zero ? 0x80000000u : 0x80123456u);
        if (k.zero) {
            EXPECT_EQ(guest_read32(clut_at + 256), 0xBF000000u);
            EXPECT_EQ(guest_read32(clut_at + 516), 0xBF000000u);
        }
        EXPECT_EQ(guest_read32(clut_at + 0), 0x11111111u);
        EXPECT_EQ(guest_read32(clut_at + 260), 0x22222222u);
        std::vector<LoggedCall> w = logged_calls();
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].args[0], t_video);
        EXPECT_EQ(w[0].args[1], k.fct);
        // The second write starts at 78, which is 13 + 65. The buffer halves are also 65 longwords
        // apart (264 - 4 = 260 bytes), 64 colours and the longword left alone between them.
        EXPECT_EQ(w[0].args[2], 13u);
        EXPECT_EQ(w[0].args[3], 64u);
        EXPECT_EQ(w[0].args[4], clut_at + 4);
        EXPECT_EQ(w[1].args[2], 78u);
        EXPECT_EQ(w[1].args[4], clut_at + 264);
        expect_kept(c);
        // The two allowed ranges leave out the marker longwords, so a write that ran over either
        // end of a half would be reported.
        EXPECT_TRUE(changed_elsewhere(c, {{clut_at + 4, clut_at + 260}, {clut_at + 264, clut_at + 520}}).empty());
    }
}

// ---- play_bumper and prepare_mod_dir ---------------------------------------------

constexpr uint32_t intro_header = 0x300000, params_header = 0x310000, params_exec = 0x48;
constexpr uint32_t device_name_at = 0x0B3000, argv_name_at = 0x0B3100;

// log_call has already counted this call, so the count less 1 is its place in the log: the first
// call returns intro_header and the second intro_header + 0x100. That gives distinct headers only
// if the log was emptied beforehand and the loads come first.
uint32_t load_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = intro_header + 0x100 * (guest_read32(call_log_at) - 1);
    return pop32();
}
uint32_t attach_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = params_header;
    return pop32();
}
// The longword at script_at + 12 is otherwise the set_icf counter. The doubles that serve()
// installs do not include set_icf's, so the word is free to carry the fork result.
uint32_t exec_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = guest_read32(script_at + 12);   // the fork's result as the test sets it
    return pop32();
}
uint32_t wait_double(uint32_t entry) {
    log_call(entry);
    guest_write32(arg(1), 0x0000ABCDu);
    cpu.d[0] = 2;
    return pop32();
}
// The result carries the argument, so a caller that passes it on in D0 reveals which detach it
// came from.
uint32_t detach_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = 0x70000000u + arg(1);
    return pop32();
}

// Puts the guest memory that play_bumper and prepare_mod_dir read in place: module names, argument
// list, environment pointer, device name pointer and a parameter module with its record. The tests
// then pick the library doubles through serve().
class Bumper : public SequenceTest {
  protected:
    void SetUp() override {
        SequenceTest::SetUp();
        // The added '\0' is the terminator the guest routines need to find the end of the string.
        put(bumper_module_name.address(), std::string("cdi_bumper") + '\0');
        put(bumper_params_module_name.address(), std::string("bumper_parms") + '\0');
        put(preload_module_name_1.address(), std::string("mod_one") + '\0');
        put(preload_module_name_2.address(), std::string("mod_two") + '\0');
        put(argv_name_at, std::string("cdi_bumper") + '\0');
        bumper_argv[0] = argv_name_at;
        bumper_argv[1] = 0;
        lib_environ = 0x0B3200;
        tall_display = 1;
        // The longword at +0x30 of the module header holds the offset of the record from the
        // header, so the record lies at 0x310000 + 0x48 = 0x310048. play_bumper has to add the two
        // to reach it.
        guest_write32(params_header + 0x30, params_exec);
        // 0xEE marks bytes as not yet written, which lets the tests see where the name copy stops
        // and whether a failed start left the record alone.
        for (uint32_t i = 0; i < bumper_params::size; i++) guest_write8(params_header + params_exec + i, 0xEE);
        video_device_name = device_name_at;
    }
    // A routine left real finds no such module in the test memory and fails, which is how the
    // error cases are made. Fork, wait and detach are doubled in every case. The list replaces the
    // one from SequenceTest::SetUp.
    void serve(bool real_load, bool real_attach) {
        std::vector<TestDouble> d = {{lib_exec_at, exec_double}, {lib_wait_at, wait_double}, {lib_detach_at, detach_double}};
        if (!real_load) d.push_back({lib_load_at, load_double});
        if (!real_attach) d.push_back({lib_attach_at, attach_double});
        install_doubles(d);
    }
};

TEST_F(Bumper, PlayBumperFillsTheRecordForksWaitsAndReleases) {
    struct Case {
        const char* name;
        uint32_t fork_result;
        // The count includes the terminator: "/vid" takes 4 + 1 = 5 bytes, and a longer name takes
        // 12 characters and a terminator, 13.
        size_t name_bytes;   // bytes written from 40
    };
    // The second case joins a long name with a failed fork. Both cases expect the same six calls
    // and the same D0, so neither condition may cut the sequence short.
    const Case cases[] = {{"/vid", 4, 5}, {"/very_long_device_name", 0xFFFFFFFFu, 13}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        serve(false, false);
        guest_write32(call_log_at, 0);
        guest_write32(script_at + 12, k.fork_result);
        for (uint32_t i = 0; i < bumper_params::size; i++) guest_write8(params_header + params_exec + i, 0xEE);
        put(device_name_at, std::string(k.name) + '\0');
        LibCall c = call(play_bumper_at, {});
        const uint32_t rec = params_header + params_exec;
        // Ten longwords fill bytes 0 to 39 of the record, so the name starts at 40. The 480 goes
        // with tall_display = 1 from SetUp.
        const uint32_t expected[10] = {t_fct_A, t_fct_B, t_lct_A0, t_lct_B0, 480, 1, t_pcb, 0, t_plane_A0, t_plane_B0};
        for (uint32_t i = 0; i < 10; i++) EXPECT_EQ(guest_read32(rec + 4 * i), expected[i]) << i;
        std::string name = k.name;
        for (uint32_t i = 0; i < 12; i++) {
            // For "/vid" bytes 0 to 3 are the name, byte 4 is 0 and bytes 5 to 11 keep the 0xEE
            // fill, so the copy must not pad. The long name fills all twelve with "/very_long_d".
            uint8_t want = i < name.size() ? uint8_t(name[i]) : i == name.size() ? 0 : 0xEE;
            EXPECT_EQ(guest_read8(rec + 40 + i), want) << i;
        }
        EXPECT_EQ(guest_read8(rec + 52), k.name_bytes > 12 ? 0 : 0xEE) << "the terminator of a cut name falls on result";
        EXPECT_EQ(guest_read8(rec + 53), 0xEE);
        std::vector<LoggedCall> w = logged_calls();
        ASSERT_EQ(w.size(), 6u);
        EXPECT_EQ(w[0].entry, lib_load_at);
        EXPECT_EQ(w[0].args[0], bumper_module_name.address());
        EXPECT_EQ(w[0].args[1], 0u);
        EXPECT_EQ(w[0].args[2], 0x80u);
        EXPECT_EQ(w[1].entry, lib_attach_at);
        EXPECT_EQ(w[1].args[0], bumper_params_module_name.address());
        EXPECT_EQ(w[2].entry, lib_exec_at);
        EXPECT_EQ(w[2].args[0], jt_fork.address());
        EXPECT_EQ(w[2].args[1], argv_name_at);
        EXPECT_EQ(w[2].args[2], bumper_argv.address());
        EXPECT_EQ(w[2].args[3], 0x0B3200u);
        EXPECT_EQ(w[2].args[4], 0u);
        EXPECT_EQ(w[2].args[5], 0u);
        EXPECT_EQ(w[2].args[6], 4u);
        EXPECT_EQ(w[3].entry, lib_wait_at) << "the wait follows a failed fork too";
        EXPECT_EQ(w[4].entry, lib_detach_at);
        EXPECT_EQ(w[4].args[0], params_header);
        EXPECT_EQ(w[5].args[0], bumper_release_arg.address());
        // The value encodes the argument of the second detach, so this shows both that the last
        // logged call is a detach and that its result is what play_bumper returns.
        EXPECT_EQ(D0, 0x70000000u + bumper_release_arg.address());
        expect_kept(c);
        // 53 bytes is the most the record may change: 40 of longwords, 12 of name and one
        // terminator.
        EXPECT_TRUE(changed_elsewhere(c, {{rec, rec + 53}}).empty());
    }
}

TEST_F(Bumper, AMissingIntroOrParameterModuleReturnsErrnoBeforeAnyField) {
    struct Case {
        bool real_load, real_attach;
        uint32_t err;
    };
    // In the first case the real load fails and gives 216. In the second the load is doubled, so
    // control reaches the real attach, which gives 221.
    const Case cases[] = {{true, true, 216}, {false, true, 221}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.err);
        serve(k.real_load, k.real_attach);
        guest_write32(call_log_at, 0);
        LibCall c = call(play_bumper_at, {});
        EXPECT_EQ(D0, k.err);
        EXPECT_EQ(uint32_t(lib_errno), k.err);
        // The record still has its fill from SetUp. The modules must both be there before the
        // first field is stored, and no fork may follow a failure.
        EXPECT_EQ(guest_read32(params_header + params_exec), 0xEEEEEEEEu);
        for (auto& w : logged_calls()) EXPECT_NE(w.entry, lib_exec_at);
        expect_kept(c);
    }
}

// Both loads must come before either detach, and the detaches follow the load order. load_double's
// two different headers make that order visible in the arguments.
TEST_F(Bumper, PrepareModDirLoadsBothFilesAndReleasesThem) {
    serve(false, false);
    LibCall c = call(prepare_mod_dir_at, {});
    std::vector<LoggedCall> w = logged_calls();
    ASSERT_EQ(w.size(), 4u);
    EXPECT_EQ(w[0].args[0], preload_module_name_1.address());
    EXPECT_EQ(w[0].args[2], 0x80u);
    EXPECT_EQ(w[1].args[0], preload_module_name_2.address());
    EXPECT_EQ(w[2].args[0], intro_header);
    EXPECT_EQ(w[3].args[0], intro_header + 0x100);
    EXPECT_EQ(D0, 0x70000000u + intro_header + 0x100);
    expect_kept(c);
    // A missing first file: errno, nothing released.
    install_doubles({{lib_detach_at, detach_double}});
    // The list just installed has no double for the load, so the real one runs and fails with 216.
    // prepare_mod_dir must return at once, without trying the second file or detaching anything.
    guest_write32(call_log_at, 0);
    call(prepare_mod_dir_at, {});
    EXPECT_EQ(D0, 216u);
    EXPECT_TRUE(logged_calls().empty());
}

// ---- play_title -------------------------------------------------------------------

// The levels set_icf got for one LCT, in order.
std::vector<uint32_t> icf_levels(uint32_t lct) {
    // The log holds pairs of longwords, the LCT and then the level, 8 bytes a call. icf_double
    // stops counting at its capacity, so the loop stays within the log.
    std::vector<uint32_t> out;
    for (uint32_t n = 0; n < guest_read32(script_at + 12); n++)
        if (guest_read32(icf_log + 8 * n) == lct) out.push_back(guest_read32(icf_log + 8 * n + 4));
    return out;
}
// Both ends are included, in either direction: counting(0, 53) and counting(53, 0) have 54 values
// each. The downward loop starts one above and decrements within its test, so the unsigned i
// delivers 0 and stops without wrapping.
std::vector<uint32_t> counting(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v;
    if (from <= to)
        for (uint32_t i = from; i <= to; i++) v.push_back(i);
    else
        for (uint32_t i = from + 1; i-- > to;) v.push_back(i);
    return v;
}
std::vector<uint32_t> joined(std::initializer_list<std::vector<uint32_t>> parts) {
    std::vector<uint32_t> all;
    for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Keeps install_palette and check_buttons real under play_title, so palettes show up as
// dc_write_fct calls and presses come through the pt_read script. The play script set here
// survives the tests that only reset the counters.
class Title : public SequenceTest {
  protected:
    void SetUp() override {
        SequenceTest::SetUp();
        serve_real({install_palette_at, check_buttons_at});
        script(play_script_at, {{0, ev_done}});   // slot 51 ends at once
    }
    // Checks the common ending of every path through play_title: the last four logged calls and
    // the last two set_icf calls. The two logs are separate, so the order between those groups is
    // not checked. An ASSERT that fails here leaves only this helper, and the test goes on.
    void expect_restore(const std::vector<LoggedCall>& w) {
        ASSERT_GE(w.size(), 4u);
        const LoggedCall* t = &w[w.size() - 4];
        EXPECT_EQ(t[0].entry, dc_write_fct_instr_at);
        EXPECT_EQ(t[0].args[1], t_fct_A);
        EXPECT_EQ(t[0].args[2], 1u);
        EXPECT_EQ(t[0].args[3], 0xC1800801u);
        EXPECT_EQ(t[1].entry, set_fctA_clut7_at);
        EXPECT_EQ(t[2].entry, dc_write_fct_instr_at);
        EXPECT_EQ(t[2].args[1], t_fct_B);
        EXPECT_EQ(t[2].args[2], 6u);
        EXPECT_EQ(t[2].args[3], 0x78000400u);
        EXPECT_EQ(t[3].entry, plane_B_over_A_at);
        uint32_t n = guest_read32(script_at + 12);
        ASSERT_GE(n, 2u);
        EXPECT_EQ(guest_read32(icf_log + 8 * (n - 2)), t_lct_A0);
        EXPECT_EQ(guest_read32(icf_log + 8 * (n - 2) + 4), 63u);
        EXPECT_EQ(guest_read32(icf_log + 8 * (n - 1)), t_lct_A1);
        EXPECT_EQ(guest_read32(icf_log + 8 * (n - 1) + 4), 63u);
    }
    // Recovers which ring buffers were shown from the display instructions. The low 24 bits are
    // the address; writes that point past the ring belong to other pictures and are dropped. The
    // offset into the ring divided by the length of a list gives its number, 0 to 2.
    std::vector<uint32_t> ring_shown(const std::vector<LoggedCall>& w) {
        std::vector<uint32_t> out;
        for (auto& c : w)
            if (c.entry == dc_write_lct_instr_at && (c.args[1] == t_lct_A0 || c.args[1] == t_lct_A1) &&
                (c.args[4] & 0xFFFFFF) < t_plane_A0 + ring_bytes)
                out.push_back(((c.args[4] & 0xFFFFFF) - t_plane_A0) / ring_list_bytes);
        return out;
    }
};

TEST_F(Title, TheWholeTitleFadesAnimatesCrossFadesHoldsAndRestores) {
    // Slot 52: its first record ends at the third read of the first wait;
    // four frames arrive in the animation, the second record ends after them,
    // the third at the second wait's second read.
    script(read_script, {{2, ev_done}, {4, ev_pcl}, {5, ev_pcl}, {6, ev_pcl}, {7, ev_pcl}, {9, ev_done}, {11, ev_done}});
    LibCall c = call(play_title_at, {});
    std::vector<LoggedCall> w = logged_calls();
    // Plane B makes four ramps of 54 levels and plane A three, yet the field count below has room
    // for five ramps only, so two of them move both planes at once.
    EXPECT_EQ(icf_levels(t_lct_B0), joined({counting(0, 53), counting(53, 0), counting(0, 53), counting(53, 0)}));
    EXPECT_EQ(icf_levels(t_lct_B1), icf_levels(t_lct_B0));
    EXPECT_EQ(icf_levels(t_lct_A0), joined({{53}, counting(53, 0), counting(0, 53), counting(53, 0), {63}}));
    // Four frames arrive for three buffers, so the fourth shows buffer 0 again.
    EXPECT_EQ(ring_shown(w), (std::vector<uint32_t>{0, 1, 2, 0}));
    // Five ramps of 54 fields, one field for each of the four frames, a hold of 120 and 2 at the
    // end: 396 fields.
    EXPECT_EQ(fields(), 54u + 54 + 4 + 54 + 54 + 120 + 54 + 2);
    // Reads 0 to 2 belong to the first wait, 3 to 9 to the animation and 10 and 11 to the second
    // wait. The script's last event sits at read 11, so no read follows it.
    EXPECT_EQ(reads(), 12u);
    // The seeks of both slots and the palettes from the plane buffers.
    auto seeks = calls_to(lib_lseek_at);
    ASSERT_EQ(seeks.size(), 2u);
    // The positions are 3072000 bytes apart, which is 1500 sectors of 2048. Slot 51 lies at 50 *
    // 3072000 and slot 52 at 51 * 3072000.
    EXPECT_EQ(seeks[0].args[1], 153600000u);
    EXPECT_EQ(seeks[1].args[1], 156672000u);
    auto fct = calls_to(dc_write_fct_at);
    // The real install_palette writes twice, so eight writes are four palettes, and fct[4] is the
    // first write of the third.
    ASSERT_EQ(fct.size(), 8u);
    EXPECT_EQ(fct[0].args[4], clut_A.address() + 4);
    EXPECT_EQ(fct[4].args[1], t_fct_B) << "plane B's second palette";
    // The ring lists.
    for (uint32_t n = 0; n < 3; n++) {
        uint32_t pcl = t_pcl + 28 * n;
        EXPECT_EQ(guest_read16(pcl + pcl_sig), 504u);
        // The modulo closes the ring: list 2 points back to list 0. Each list takes 7 sectors of
        // 2048 bytes, which is the step of 14336 between the buffers.
        EXPECT_EQ(guest_read32(pcl + pcl_nxt), t_pcl + 28 * ((n + 1) % 3));
        EXPECT_EQ(guest_read32(pcl + pcl_buf), t_plane_A0 + 14336 * n);
        EXPECT_EQ(guest_read32(pcl + pcl_sz), 7u);
    }
    EXPECT_EQ(guest_read32(t_data_cil + 4), t_pcl);
    EXPECT_EQ(calls_to(plane_A_over_B_at).size(), 1u);
    EXPECT_TRUE(calls_to(ss_abort_at).empty());
    expect_restore(w);
    expect_kept(c);
    EXPECT_GT(c.yields, 0);
}

// Each case presses the button in another stage. The fields already spent and the plane to black
// out depend on the stage, but all cases must abort the play once, end with attenuation 255 and
// reach the same restore.
TEST_F(Title, ASkipAtEachWaitLeadsToTheRestore) {
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> reads;
        uint32_t fields;
        uint32_t blackout;   // the fade of the visible plane, or 0
        std::vector<uint32_t> shown;
    };
    // In the animation case read 0 ends the first wait, read 1 brings one frame and read 2 is the
    // press: two ramps, one frame field and the closing 2 give 111. In the second-wait case read 1
    // ends the animation before any frame, so no ring buffer is shown.
    const Case cases[] = {
        {"first wait", {{1, ev_press}, {2, ev_press}}, 54 + 54 + 2, 0, {}},
        {"animation", {{0, ev_done}, {1, ev_pcl}, {2, ev_press}}, 54 + 54 + 1 + 2, fade_out_plane_A_at, {0}},
        {"second wait", {{0, ev_done}, {1, ev_done}, {2, ev_press}}, 54 + 54 + 54 + 2, fade_out_plane_B_at, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // script() ORs its events into the table, so the last case's bytes must be cleared first.
        // The 16 bytes at script_at are the four counters, including the set_icf count that
        // expect_restore uses.
        guest_fill(read_script, 0, script_size);
        guest_write32(call_log_at, 0);
        guest_fill(script_at, 0, 16);
        for (auto& e : k.reads) script(read_script, {e});
        LibCall c = call(play_title_at, {});
        std::vector<LoggedCall> w = logged_calls();
        EXPECT_EQ(fields(), k.fields);
        EXPECT_EQ(calls_to(ss_abort_at).size(), 1u) << "the press aborts the picture play";
        auto att = calls_to(attenuation_at);
        ASSERT_FALSE(att.empty());
        EXPECT_EQ(att.back().args[0], 255u);
        EXPECT_EQ(calls_to(fade_out_plane_A_at).size(), k.blackout == fade_out_plane_A_at ? 1u : 0u);
        EXPECT_EQ(calls_to(fade_out_plane_B_at).size(), k.blackout == fade_out_plane_B_at ? 1u : 0u);
        EXPECT_EQ(ring_shown(w), k.shown);
        expect_restore(w);
        expect_kept(c);
    }
}

TEST_F(Title, AFailedPlayStartEndsTheWaitsAndTheTitleReturns) {
    // Byte 0 already holds ev_done from SetUp and becomes done and fail together. ss_play_double
    // tests ev_fail first, so the play never counts as done. With both starts failed, the waits
    // must end on play_failed alone, without one button read.
    script(play_script_at, {{0, ev_fail}, {1, ev_fail}});
    call(play_title_at, {});
    EXPECT_EQ(uint32_t(play_failed), 1u);
    EXPECT_EQ(reads(), 0u);
    expect_restore(logged_calls());
}

TEST_F(Title, CheckButtonsReportsAPressOnlyAfterTheRelease) {
    struct Case {
        std::vector<uint32_t> pressed_reads;   // reads (from 0) that find a button down
        uint32_t d0, reads;
    };
    // With no press a single read is enough. After a press the routine reads on until the button
    // is up: down at read 0 takes 2 reads, down at reads 0 to 2 takes 4. However long it is held,
    // the abort and the attenuation come once.
    const Case cases[] = {{{}, 0, 1}, {{0}, 1, 2}, {{0, 1, 2}, 1, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.reads);
        guest_fill(read_script, 0, script_size);
        guest_fill(script_at, 0, 16);
        guest_write32(call_log_at, 0);
        for (uint32_t r : k.pressed_reads) script(read_script, {{r, ev_press}});
        LibCall c = call(check_buttons_at, {});
        EXPECT_EQ(D0, k.d0);
        EXPECT_EQ(reads(), k.reads);
        EXPECT_EQ(calls_to(ss_abort_at).size(), k.d0);
        auto att = calls_to(attenuation_at);
        ASSERT_EQ(att.size(), k.d0);
        if (k.d0) {
            EXPECT_EQ(att[0].args[0], 255u);
        }
        expect_kept(c);
    }
}

TEST_F(Title, ARecordEndDuringTheFadeInEndsTheFirstWaitWithoutARead) {
    // The first record of slot 52 ends at the tenth field of the fade-in.
    script(field_script, {{9, ev_done}});
    script(read_script, {{0, ev_done}, {1, ev_done}});
    call(play_title_at, {});
    EXPECT_EQ(reads(), 2u) << "one read in the animation, one in the second wait";
    // All four ramps of plane B still run their 54 levels: a record end in mid-fade sets play_done
    // but does not shorten the fade.
    EXPECT_EQ(icf_levels(t_lct_B0).size(), 4u * 54);
    expect_restore(logged_calls());
}

// ---- backgrounds, animation, ending -----------------------------------------------

TEST_F(Sequences, LoadBackgroundsPlaysTheModesRecordIntoPlaneBBuffer2) {
    struct Case {
        uint32_t mode, byte, size, cil;
    };
    // Modes 0 and 2 read the same position, 58 * 3072000, but differ in size and channel table;
    // mode 1 reads the next slot. Mode 5 gets the position and size of mode 2 with the data table,
    // and is also the case whose play fails to start.
    const Case cases[] = {{0, 178176000, 21, t_data_cil}, {1, 181248000, 7, t_data_cil}, {2, 178176000, 255, t_video_cil},
                          {5, 178176000, 255, t_data_cil}};
    serve_real({load_backgrounds_at});
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        guest_write32(call_log_at, 0);
        guest_fill(script_at, 0, 16);
        guest_fill(play_script_at, 0, 16);
        script(play_script_at, {{0, k.mode == 5 ? ev_fail : ev_done}});
        LibCall c = call(load_backgrounds_at, {k.mode});
        auto seek = calls_to(lib_lseek_at);
        ASSERT_EQ(seek.size(), 1u);
        EXPECT_EQ(seek[0].args[0], t_picture);
        EXPECT_EQ(seek[0].args[1], k.byte);
        EXPECT_EQ(guest_read32(k.cil + 4), t_pcl);
        // The other table's entry must be 0 even where an earlier case filled it. Mode 2 follows
        // two cases that used the data table, so load_backgrounds has to clear that entry itself.
        EXPECT_EQ(guest_read32((k.cil == t_data_cil ? t_video_cil : t_data_cil) + 4), 0u);
        EXPECT_EQ(guest_read32(t_pcl + pcl_sz), k.size);
        EXPECT_EQ(guest_read32(t_pcl + pcl_buf), t_plane_B2);
        EXPECT_EQ(guest_read16(t_pcl + pcl_sig), 503u);
        // 2 is 1 << 1, the mask of channel 1, which matches the table entry at +4, the longword of
        // index 1.
        EXPECT_EQ(guest_read32(t_pcb + pcb_chan), 2u);
        EXPECT_EQ(uint32_t(play_failed), k.mode == 5 ? 1u : 0u) << "a failed start counts as a failed play";
        expect_kept(c);
    }
}

TEST_F(Sequences, FlipBackgroundsAlternatesThePlaneBPages) {
    serve_real({flip_backgrounds_at});
    // map_active also chooses the page: from 1 the first call writes into t_lct_B0 and leaves 0,
    // and the second writes into t_lct_B1 and leaves 1.
    map_active = 1;
    for (uint32_t n = 0; n < 2; n++) {
        guest_write32(call_log_at, 0);
        // The high byte 0x12 has to be cut off before the instruction code goes in. The first
        // address becomes 0x4026D000 and the second 0x4026D800; without the mask the sum would
        // spoil the code in the top byte.
        LibCall c = call(flip_backgrounds_at, {0x12000000u + 2048 * n});
        std::vector<LoggedCall> w = logged_calls();
        ASSERT_EQ(w.size(), 2u);
        uint32_t page = n == 0 ? t_lct_B0 : t_lct_B1;
        EXPECT_EQ(w[0].args[1], page);
        EXPECT_EQ(w[0].args[4], 0x40000000u | ((t_plane_B2 + 0x12000000u + 2048 * n) & 0xFFFFFF));
        // The link comes after the write, so the page gets its new address before the display is
        // led to it.
        EXPECT_EQ(w[1].entry, dc_llnk_at);
        EXPECT_EQ(w[1].args[1], t_lct_B_head);
        EXPECT_EQ(w[1].args[2], 2u);
        EXPECT_EQ(w[1].args[3], page);
        EXPECT_EQ(int32_t(map_active), n == 0 ? 0 : 1);
        expect_kept(c);
    }
}

TEST_F(Sequences, CleanDiscShowsTheSignAndWaitsForTheVoiceOver) {
    serve_real({clean_disc_at});
    page_A = 0;
    // The voice-over's trigger comes at its start: start_voice_over is a double,
    // so the test sets the flag the signal handler would.
    play_trigger = 1;
    LibCall c = call(clean_disc_at, {});
    std::vector<uint32_t> want = {abort_rtrs_at, plane_B_over_A_at, reinit_lct_A_at, flip_A_at, clear_buffer_416x240_at,
                                  display_clean_disc_sign_at, flip_A_at, fade_up_plane_A_at, plane_A_over_B_at,
                                  start_voice_over_at, attenuation_at};
    std::vector<LoggedCall> w = logged_calls();
    ASSERT_EQ(w.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(w[i].entry, want[i]) << i;
    // With page_A at 0 the sign is drawn into the other page, buffer 1. Its offset in the next
    // check is 0x218620 - 0x200000 = 0x18620.
    EXPECT_EQ(w[4].args[0], t_plane_A1);
    EXPECT_EQ(w[5].args[0], 0x18620u);
    EXPECT_EQ(w[9].args[0], 26u);
    EXPECT_EQ(w[10].args[0], 255u);
    // flip_A is a double that only logs, so the change of page_A from 0 to 1 is made outside it.
    EXPECT_EQ(uint32_t(page_A), 1u);
    // clean_disc must not clear the trigger before it waits: no double would set it again, and the
    // wait would not end.
    EXPECT_EQ(uint32_t(play_trigger), 1u);
    expect_kept(c);
}

// Runs play_background_animation for real with recognisable input: distinct background offsets for
// the menu and the ending, a pattern in the save area, and odd cursor and scroll values that show
// whether the map was reset.
class Animation : public SequenceTest {
  protected:
    void SetUp() override {
        SequenceTest::SetUp();
        serve_real({lib_memmove_at, play_background_animation_at});
        for (uint32_t i = 0; i < 10; i++) menu_background_offsets[i] = 3 * i + 1;
        ending_background_offsets[0] = 5;
        for (uint32_t i = 0; i < background_save_bytes; i += 97) guest_write8(t_plane_B2 + i, uint8_t(i / 97 + 1));
        map_cursor_x = 11;
        map_scroll_x = 12;
    }
    // The argument of flip_backgrounds is a byte offset. Dividing by 2048 gives back the table
    // entry, so the result compares directly with the values from SetUp.
    std::vector<uint32_t> backgrounds() {
        std::vector<uint32_t> out;
        for (auto& c : calls_to(flip_backgrounds_at)) out.push_back(c.args[0] / 2048);
        return out;
    }
};

// Each record: two frames (one pcl event per field-less read), then its end.
TEST_F(Animation, MenuModeShowsTenBackgroundsThenTheMapAndRestoresTheSaveArea) {
    // Each record takes four reads, the last one without an event. ev_record lowers the record
    // count in the play control block and ev_done sets play_done, so the two must come together at
    // a record's end.
    for (uint32_t r = 0; r < 12; r++)
        script(read_script, {{4 * r, ev_pcl}, {4 * r + 1, ev_pcl}, {4 * r + 2, uint8_t(ev_done | ev_record)}});
    GuestSnapshot before = take_snapshot();
    LibCall c = call(play_background_animation_at, {0});
    EXPECT_EQ(backgrounds(), (std::vector<uint32_t>{1, 4, 7, 10, 13, 16, 19, 22, 25, 28}));
    EXPECT_EQ(calls_to(init_map_at).size(), 1u);
    // The cursor and scroll had 11 and 12 from SetUp. Running to the end resets the map position,
    // while the interrupted run in the next test keeps them.
    EXPECT_EQ(int32_t(map_cursor_x), 256);
    EXPECT_EQ(int32_t(saved_cursor_y), 80);
    EXPECT_EQ(int32_t(map_scroll_x), 0);
    EXPECT_EQ(calls_to(fade_out_plane_AB_at).size(), 1u) << "no fade-out with the map shown";
    EXPECT_EQ(calls_to(clean_disc_at).size(), 0u);
    auto satt = calls_to(sattenuation_at);
    ASSERT_EQ(satt.size(), 1u);
    EXPECT_EQ(satt[0].args[0], 0u);
    for (uint32_t i = 0; i < background_save_bytes; i++)
        ASSERT_EQ(guest_read8(t_plane_B2 + i), before.byte(t_plane_B2 + i)) << i;
    EXPECT_EQ(uint32_t(play_done), 1u);
    EXPECT_EQ(uint32_t(demo_interrupted), 0u);
    auto seek = calls_to(lib_lseek_at);
    ASSERT_EQ(seek.size(), 1u);
    // 162816000 is 53 * 3072000, the start of a slot by the same step as the title's seeks.
    EXPECT_EQ(seek[0].args[1], 162816000u);
    expect_kept(c);
}

TEST_F(Animation, AButtonEndsTheAnimationAndTheMapComesUpAsItWas) {
    script(read_script, {{0, ev_pcl}, {1, uint8_t(ev_done | ev_record)}, {2, ev_press}, {3, ev_press}});
    LibCall c = call(play_background_animation_at, {0});
    EXPECT_EQ(uint32_t(demo_interrupted), 1u);
    // The routine reads on until the button is released, so the press is not passed on to whatever
    // reads the buttons next.
    EXPECT_EQ(reads(), 5u) << "the press at the third read, held at the fourth, released at the fifth";
    EXPECT_EQ(int32_t(map_cursor_x), 11);
    EXPECT_EQ(int32_t(map_scroll_x), 12);
    EXPECT_EQ(calls_to(init_map_at).size(), 1u);
    EXPECT_EQ(calls_to(fade_up_plane_B_at).size(), 1u);
    EXPECT_EQ(calls_to(fade_out_plane_AB_at).size(), 2u);
    expect_kept(c);
}

TEST_F(Animation, EndingModePlaysOneRecordAndAFailedPlayShowsTheCleanDiscScreen) {
    struct Case {
        bool fail;
    };
    // Both cases show the one ending background and leave the map alone. Only the failed play,
    // where ss_play itself returns the error, adds the call of clean_disc.
    for (Case k : {Case{false}, Case{true}}) {
        SCOPED_TRACE(k.fail);
        guest_write32(call_log_at, 0);
        guest_fill(script_at, 0, 16);
        guest_fill(read_script, 0, script_size);
        guest_fill(play_script_at, 0, 16);
        if (k.fail) script(play_script_at, {{0, ev_fail}});
        else script(read_script, {{0, ev_pcl}, {1, ev_pcl}, {2, uint8_t(ev_done | ev_record)}});
        LibCall c = call(play_background_animation_at, {1});
        EXPECT_EQ(backgrounds(), (std::vector<uint32_t>{5}));
        EXPECT_EQ(calls_to(clean_disc_at).size(), k.fail ? 1u : 0u);
        EXPECT_TRUE(calls_to(init_map_at).empty());
        EXPECT_TRUE(calls_to(sattenuation_at).empty());
        EXPECT_EQ(calls_to(lib_lseek_at).back().args[1], 172032000u);
        EXPECT_EQ(int32_t(map_cursor_x), 11);
        expect_kept(c);
    }
}

TEST_F(Sequences, WinGameResetsToANewGame) {
    // Each flag starts with a value other than the one expected at the end, so a reset that was
    // left out would show.
    game_started = 1;
    all_unlocked = 1;
    selected_tool = 3;
    pending_animation = 57;
    LibCall c = call(win_game_at, {});
    std::vector<LoggedCall> w = logged_calls();
    std::vector<uint32_t> want = {ss_abort_at, play_background_animation_at, initial_item_quantity_at, initial_areas_at,
                                  set_life_hearts_at};
    ASSERT_EQ(w.size(), want.size());
    // The ending must run before the item, area and heart resets. Its argument 1 is the ending
    // mode tested above.
    for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(w[i].entry, want[i]) << i;
    EXPECT_EQ(w[0].args[0], t_music);
    EXPECT_EQ(w[1].args[0], 1u);
    EXPECT_EQ(uint32_t(game_started), 0u);
    EXPECT_EQ(uint32_t(all_unlocked), 0u);
    EXPECT_EQ(uint32_t(selected_tool), 99u);
    EXPECT_EQ(int32_t(pending_animation), -1);
    expect_kept(c);
}

// ---- credits and notice -----------------------------------------------------------

TEST_F(Sequences, TheCreditsAndTheNoticeSeekTheSlotOfTheDisplay) {
    struct Case {
        uint32_t tall, credits, notice;
    };
    serve_real({load_piracy_at});
    // Within a row the credits lie 83968 bytes behind the notice, which is 41 sectors of 2048. The
    // two displays are 12288000 bytes apart, four slots of 3072000. The value 0x80 shows that
    // tall_display is not compared with 1.
    const Case cases[] = {{0, 184403968, 184320000}, {1, 196691968, 196608000}, {0x80, 196691968, 196608000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tall);
        tall_display = k.tall;
        guest_write32(call_log_at, 0);
        guest_fill(script_at, 0, 16);
        call(start_playing_credits_at, {});
        EXPECT_EQ(calls_to(lib_lseek_at).at(0).args[1], k.credits);
        EXPECT_EQ(guest_read32(t_pcb + pcb_rec), 19u);
        EXPECT_EQ(guest_read32(t_video_cil + 4), t_pcl);
        EXPECT_EQ(guest_read32(t_data_cil + 4), t_pcl + 28);
        EXPECT_EQ(guest_read32(t_pcl + pcl_sz), 1000u) << "the video list is not bounded to the ring";
        EXPECT_EQ(guest_read32(t_pcl + 28 + pcl_sz), 1u) << "record_buf holds one sector";
        guest_write32(call_log_at, 0);
        // The counters run on from start_playing_credits, which used up play call 0, so the
        // notice's play is call 1.
        script(play_script_at, {{1, ev_done}});
        // 388 bytes are 4 ahead of the palette and 384 of palette. Since byte i holds i,
        // palette_buffer[i] must be i + 4, which shows that the first four are skipped.
        for (uint32_t i = 0; i < 388; i++) guest_write8(t_record_buf + i, uint8_t(i));
        LibCall c = call(load_piracy_at, {});
        EXPECT_EQ(calls_to(lib_lseek_at).at(0).args[1], k.notice);
        EXPECT_EQ(guest_read32(t_pcb + pcb_rec), 1u);
        EXPECT_EQ(guest_read32(t_pcb + pcb_chan), 2u);
        for (uint32_t i = 0; i < 384; i++) ASSERT_EQ(palette_buffer[i], uint8_t(i + 4)) << i;
        EXPECT_EQ(calls_to(convert_palette_at).size(), 1u);
        EXPECT_EQ(uint32_t(play_done), 1u);
        expect_kept(c);
        guest_fill(play_script_at, 0, 16);
    }
}

// Replaces the logging double of fade_up_plane_B in the credits test, so that the call is still
// logged but also delivers a record end at that point of the sequence.
uint32_t credits_pcb_setup(uint32_t entry) {
    log_call(entry);
    play_done = 1;   // the second record end comes with the fade
    return pop32();
}

TEST_F(Sequences, RollCreditsScrollsTheLineTableAndClosesWithTheNotice) {
    // ss_play ends the first record at once; the fade-up ends the second.
    script(play_script_at, {{0, ev_done}});
    // 19 records: one ends at each read from the 301st on, so the scroll
    // runs passes 0 to 318 (the last one while the last record plays).
    for (uint32_t r = 300; r < 319; r++) script(read_script, {{r, ev_record}});
    std::vector<TestDouble> d;
    // fade_up_plane_B is left out here because it gets its own double below. load_piracy stays a
    // logging double, so the notice adds no seek or play of its own.
    for (uint32_t e : logged_entries())
        if (e != fade_up_plane_B_at) d.push_back({e, logging_double});
    d.push_back({fade_up_plane_B_at, credits_pcb_setup});
    d.push_back({ss_play_at, ss_play_double});
    d.push_back({pt_read_at, pt_read_double});
    d.push_back({wait_for_line_event_at, field_double});
    install_doubles(d);
    LibCall c = call(roll_credits_at, {});
    // The table: B + 384 at each section head, the places behind.
    const uint32_t B = t_plane_B0;
    // The table has four sections of 240 longwords, one per line of 384 bytes. Section 3 repeats
    // the addresses of section 0, so a window that runs past section 2 finds the first lines
    // again.
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(guest_read32(t_plane_A1 + 4 * 240 * k), 0x40000000u | (B + 384));
        uint32_t place = k == 1 ? 92960 : k == 2 ? 185920 : 0;
        for (uint32_t i = 1; i < 240; i++)
            ASSERT_EQ(guest_read32(t_plane_A1 + 4 * (240 * k + i)), 0x40000000u | (B + place + 384 * i)) << k << " " << i;
    }
    // One window per pass, and the last window again into the shown page.
    std::vector<LoggedCall> lct = calls_to(dc_write_lct_at);
    ASSERT_GE(lct.size(), 3u);
    EXPECT_EQ(lct[0].args[1], t_lct_B0);
    EXPECT_EQ(lct[0].args[6], t_plane_A1);
    EXPECT_EQ(lct[1].args[1], t_lct_B1);
    EXPECT_EQ(lct[1].args[6], t_plane_A1) << "the first scroll window is the one written before the stream";
    // One table entry is 4 bytes, so moving the window on by one entry scrolls by one line.
    EXPECT_EQ(lct[2].args[6], t_plane_A1 + 4);
    EXPECT_EQ(lct.size(), 1u + 319 + 1);
    EXPECT_EQ(lct.back().args[6], t_plane_A1);
    // The fade-out: attenuation 0, 8, ..., 248, then 255.
    auto satt = calls_to(sattenuation_at);
    ASSERT_EQ(satt.size(), 1u + 32 + 1);
    EXPECT_EQ(satt[0].args[0], 0u);
    for (uint32_t k = 0; k < 32; k++) EXPECT_EQ(satt[1 + k].args[0], 8 * k);
    EXPECT_EQ(satt[33].args[0], 255u);
    // The notice: 160 reads of three fields, then ten reads of three fields.
    EXPECT_EQ(reads(), 319u + 160 + 10);
    // One field goes with each of the 319 scroll passes and each of the 32 attenuation steps, then
    // come 1 more, 480 and 30: 862 in all.
    EXPECT_EQ(fields(), 319u + 32 + 1 + 160 * 3 + 30);
    EXPECT_EQ(calls_to(load_piracy_at).size(), 1u);
    EXPECT_EQ(calls_to(fade_out_plane_B_at).size(), 1u);
    expect_kept(c);
}

}  // namespace
