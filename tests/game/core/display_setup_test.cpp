// The display set-up before and after the intro: the calls of each step with
// their arguments and the routines' own counts (every callee a double), and
// the FCTs, LCTs, chains and buffers the real bindings and video driver hold
// afterwards, in the tall and the normal display form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/core/signal_handler.h"
#include "tests/game/core_support.h"
#include "runtime/cdi/drivers.h"
#include "tests/support/fatal_capture.h"

namespace {

// Checks the two halves of the display set-up at two levels. In the first group every callee is a
// double, so the log gives the exact sequence of calls, arguments and counts; in the second the
// real bindings and video driver run, and the tests compare the control tables they hold with
// tables built here. The halves depend on each other: the second links and fills the tables whose
// ids the first one stored, and uses its memory blocks. The parameter text of the video device
// decides between the tall and the normal form, so both levels run through both.
constexpr uint32_t name_at = 0x0B0100;
constexpr uint32_t param_at = 0x0B0200;
constexpr uint32_t fake_block_A = 0x200000;
constexpr uint32_t fake_block_B = 0x280000;
constexpr uint32_t fake_block_load = 0x300000;

// Every callee of the set-up, with the results the set-up goes on with.
uint32_t callee_double(uint32_t entry) {
    // Logging comes first, so n already counts this call: the first call of a test sees n = 1.
    log_call(entry);
    uint32_t n = guest_read32(call_log_at);
    uint32_t a1 = arg(1), a2 = arg(2), a3 = arg(3);
    if (entry == csd_devname_at) {
        cpu.d[0] = name_at;
    } else if (entry == csd_devparam_at) {
        cpu.d[0] = param_at;
    } else if (entry == lib_open_at) {
        // The path depends on the name opened: 5 for the video device and 6 for any other name.
        // The tests can so tell which path a later call was given.
        cpu.d[0] = a1 == name_at ? 5 : 6;
    } else if (entry == lib_strpos_at) {
        std::string text = guest_string(a2), pattern = guest_string(a3);
        // Positions count from 1 on the way in and out, and 0 means not found. A start of 1
        // searches from the first character, and a match there returns 1; a start of 0 finds
        // nothing.
        size_t at = a1 >= 1 ? text.find(pattern, a1 - 1) : std::string::npos;
        cpu.d[0] = at == std::string::npos ? 0 : uint32_t(at) + 1;
    } else if (entry == lib_srqcmem_at) {
        // The size requested selects the block. A size that is neither plane's gets the load
        // block's address, so a wrong size shows in the pointers as well as in the logged
        // arguments.
        cpu.d[0] = a1 == plane_A_block_size ? fake_block_A : a1 == plane_B_block_size ? fake_block_B : fake_block_load;
    } else if (entry == dc_crfct_at || entry == dc_crlct_at) {
        // The call number makes each id different, which lets the tests work out from the order of
        // calls which global must hold which id.
        cpu.d[0] = 0x40 + n;
    } else {
        // The remaining callees return a marker with the call number in its low half, so a test
        // can recognise a result that was left in D0.
        cpu.d[0] = 0x5A5A0000u + n;
    }
    return pop32();
}

// A callee that the set-up gains must be added here, or its real routine would run and the log
// would miss the call.
const uint32_t every_callee[] = {
    csd_devname_at,  csd_devparam_at, lib_open_at,      lib_close_at,   lib_strpos_at,      lib_free_at,
    lib_srqcmem_at,  ss_setstat_39_at, dc_setstat_15_at, dc_setstat_19_at, dc_crfct_at,     dc_crlct_at,
    dc_write_fct_at, dc_flnk_at,      dc_llnk_at,       dc_exec_at,     dc_write_lct_instr_at, dc_line_signal_at,
    clear_buffers_at, align_buffers_and_tables_at, set_icf_at, prepare_mod_dir_at, init_rtr_at,
    plane_B_over_A_at,
};

void install_callee_doubles() {
    std::vector<TestDouble> doubles;
    // One function serves all entries, since it is told the entry it was called by.
    for (uint32_t e : every_callee) doubles.push_back({e, callee_double});
    install_doubles(doubles);
}

// A call the routine makes, with the counts it charges for the step that
// ends with it: since the call before (or its start), the call included.
struct Expected {
    uint32_t entry;
    // Compared from the first argument on for the length of the list; an empty list leaves the
    // arguments unchecked.
    std::vector<uint32_t> args;
    int64_t counts;
};

// The calls in order with their arguments and the counts of each step, and
// `last` counts from the last call to the return.
void expect_calls(const LibCall& c, const std::vector<Expected>& expected, int64_t last) {
    std::vector<LoggedCall> calls = logged_calls();
    // Ends this check on a wrong number of calls, so the loop cannot index past either list.
    ASSERT_EQ(calls.size(), expected.size());
    // Counts are compared as differences of the low 32 bits of the instruction count, which stay
    // right if it wraps between two calls.
    uint32_t clock = uint32_t(c.before.instruction_count);
    for (size_t i = 0; i < calls.size(); i++) {
        EXPECT_EQ(calls[i].entry, expected[i].entry) << "call " << i;
        for (size_t k = 0; k < expected[i].args.size(); k++)
            EXPECT_EQ(calls[i].args[k], expected[i].args[k]) << "call " << i << " argument " << k + 1;
        EXPECT_EQ(int64_t(calls[i].clock - clock), expected[i].counts) << "counts of the step of call " << i;
        clock = calls[i].clock;
    }
    EXPECT_EQ(int64_t(uint32_t(c.before.instruction_count + c.counts) - clock), last) << "counts after the last call";
}

// The start instruction that gives a line table its image address: code 0x40 in the top byte, the
// low 24 bits of the address below it. For example, 0x1280000 becomes 0x40280000.
uint32_t start_of(uint32_t buffer) { return 0x40000000u | (buffer & 0xFFFFFF); }

// Each test here starts with every callee replaced, the device name in place and the call log
// empty.
class DisplaySetupCalls : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        install_callee_doubles();
        // The terminating zero is appended by hand, because it is not part of the contents of a
        // std::string.
        put(name_at, std::string("/vid") + '\0');
        write32(call_log_at, 0);
    }
};

// A parameter text with the results it must lead to: the value of tall_display and the argument of
// the dc_setstat_19 call.
struct StandardCase {
    const char* parameters;
    uint32_t tall;
    uint32_t function_19;
};

// The three texts take the three ways through the standard test. 625 is found by the first search,
// which makes the display tall; 525 needs the second search; 405 fails both, which leaves the
// display normal but passes 1 to dc_setstat_19.
TEST_F(DisplaySetupCalls, PreBumperStepsInOrderWithTheirArgumentsAndCounts) {
    const StandardCase cases[] = {
        {"PL#2:LI=\"625\":TV:", 1, 0},
        {"PL#2:LI=\"525\":TV:", 0, 0},
        {"PL#2:LI=\"405\":TV:", 0, 1},
    };
    for (const StandardCase& k : cases) {
        SCOPED_TRACE(k.parameters);
        write32(call_log_at, 0);
        put(param_at, std::string(k.parameters) + '\0');
        // Markers that a normal display must leave alone, since it creates no top tables; the
        // checks below expect them back unchanged in that case.
        lct_A_top = 0x7777;
        lct_B_top = 0x8888;
        LibCall c = call(pre_bumper_video_init_at, {});
        const uint32_t v = 5, pa = uint32_t(display_pattern_a.address()), pb = uint32_t(display_pattern_b.address());
        EXPECT_EQ(uint32_t(video_device_name), name_at);
        EXPECT_EQ(uint32_t(video_path), v);
        EXPECT_EQ(uint32_t(tall_display), k.tall);
        std::vector<Expected> e = {{csd_devname_at, {3, 1}, 8}, {lib_open_at, {name_at, 3}, 6},
                                   {csd_devparam_at, {name_at}, 4}, {lib_strpos_at, {1, param_at, pa}, 7}};
        // A hit in the first search skips the second, so the tall case has one call fewer here,
        // and the numbers of all later calls move by one.
        if (k.tall) {
            e.push_back({dc_setstat_19_at, {v, 0}, 10});
        } else {
            e.push_back({lib_strpos_at, {1, param_at, pb}, 11});
            e.push_back({dc_setstat_19_at, {v, k.function_19}, 8});
        }
        e.push_back({lib_free_at, {param_at}, k.function_19 ? 4 : 5});
        e.push_back({prepare_mod_dir_at, {}, 2});
        e.push_back({lib_open_at, {uint32_t(setstat39_device_name.address()), 0xC3}, 4});
        e.push_back({ss_setstat_39_at, {6}, 4});
        e.push_back({lib_close_at, {6}, 3});
        e.push_back({dc_setstat_15_at, {v, 0}, 5});
        e.push_back({dc_crfct_at, {v, 0, 150, 0}, 7});
        e.push_back({dc_crfct_at, {v, 1, 150, 0}, 9});
        e.push_back({dc_crlct_at, {v, 0, 480, 0}, 8});
        e.push_back({dc_crlct_at, {v, 0, 480, 0}, 8});
        e.push_back({dc_crlct_at, {v, 1, 480, 0}, 9});
        e.push_back({dc_crlct_at, {v, 1, 480, 0}, 9});
        e.push_back({dc_crlct_at, {v, 0, 4, 0}, 9});
        e.push_back({dc_crlct_at, {v, 1, 4, 0}, 10});
        // Step 20's 4, with the top LCTs' 8, 10 and 2 on a tall display, then step 21's 4.
        if (k.tall) {
            e.push_back({dc_crlct_at, {v, 0, 40, 0}, 4 + 8});
            e.push_back({dc_crlct_at, {v, 1, 40, 0}, 10});
            e.push_back({lib_srqcmem_at, {0x47420, 128}, 2 + 4});
        } else {
            e.push_back({lib_srqcmem_at, {0x47420, 128}, 4 + 4});
        }
        e.push_back({lib_srqcmem_at, {0x4D800, 129}, 5});
        e.push_back({clear_buffers_at, {}, 18});
        e.push_back({dc_write_fct_at, {v, fct_A, 0, 12, uint32_t(pre_fct_A_words.address())}, 9});
        e.push_back({dc_write_fct_at, {v, fct_B, 0, 12, uint32_t(pre_fct_B_words.address())}, 9});
        e.push_back({dc_flnk_at, {v, fct_A, lct_A0, 0}, 7});
        e.push_back({dc_flnk_at, {v, fct_B, lct_B0, 0}, 7});
        // The last line of each first page links to itself, so a field that is longer than the
        // page stays on that line.
        e.push_back({dc_llnk_at, {v, lct_A0, 478, lct_A0, 478}, 7});
        e.push_back({dc_llnk_at, {v, lct_B0, 478, lct_B0, 478}, 7});
        e.push_back({dc_exec_at, {v, fct_A, fct_B}, 5});
        e.push_back({init_rtr_at, {}, 2});
        expect_calls(c, e, 4);
        // The ids are the creation calls' results, in the order of creation.
        uint32_t first = 0x40 + (k.tall ? 12 : 13);
        EXPECT_EQ(uint32_t(fct_A), first);
        EXPECT_EQ(uint32_t(fct_B), first + 1);
        EXPECT_EQ(uint32_t(lct_A0), first + 2);
        EXPECT_EQ(uint32_t(lct_A1), first + 3);
        EXPECT_EQ(uint32_t(lct_B0), first + 4);
        EXPECT_EQ(uint32_t(lct_B1), first + 5);
        EXPECT_EQ(uint32_t(lct_A_head), first + 6);
        EXPECT_EQ(uint32_t(lct_B_head), first + 7);
        EXPECT_EQ(uint32_t(lct_A_top), k.tall ? first + 8 : 0x7777);
        EXPECT_EQ(uint32_t(lct_B_top), k.tall ? first + 9 : 0x8888);
        // The carving.
        EXPECT_EQ(uint32_t(draw_buffer), fake_block_A);
        // The images start at the block's beginning while the second lies at 32 + 416 x 240 =
        // 99872; the display block follows 99840 bytes later, at 199712.
        EXPECT_EQ(uint32_t(plane_A_buf0), fake_block_A);
        EXPECT_EQ(uint32_t(plane_A_buf1), fake_block_A + 99872);
        EXPECT_EQ(uint32_t(display_block), fake_block_A + 199712);
        EXPECT_EQ(uint32_t(plane_B_block), fake_block_B);
        EXPECT_EQ(uint32_t(plane_B_buf0), fake_block_B);
        EXPECT_EQ(uint32_t(plane_B_buf1), fake_block_B + 92160);
        EXPECT_EQ(uint32_t(plane_B_buf2), fake_block_B + 184320);
        EXPECT_EQ(uint32_t(pf_block), fake_block_B + 276480);
        // init_rtr and the layout routine do not really run here, so the value must have been
        // stored by the set-up itself.
        EXPECT_EQ(uint32_t(rtr_block), fake_block_A + 199712);
        EXPECT_EQ(D0 >> 16, 0x5A5Au) << "D0 as init_rtr left it";
        expect_kept(c);
        // The clears are doubles, so nothing outside the data area may change, the blocks
        // included.
        EXPECT_TRUE(changed_outside_data(c).empty());
    }
}

// The ids are set to the small numbers 1 to 10, all different, so that a swapped table shows as a
// wrong argument. Both forms share the first 26 calls and part after the head tables have been
// linked to the first pages.
TEST_F(DisplaySetupCalls, PostBumperStepsInOrderWithTheirArgumentsAndCounts) {
    for (uint32_t tall : {1u, 0u}) {
        SCOPED_TRACE(tall);
        write32(call_log_at, 0);
        const uint32_t v = 9;
        video_path = v;
        tall_display = tall;
        fct_A = 1;
        fct_B = 2;
        lct_A0 = 3;
        lct_A1 = 4;
        lct_B0 = 5;
        lct_B1 = 6;
        lct_A_head = 7;
        lct_B_head = 8;
        lct_A_top = 9;
        lct_B_top = 10;
        plane_A_buf0 = 0x200000;
        plane_A_buf1 = 0x218620;
        plane_B_buf0 = 0x1280000;   // the start instruction keeps the low 24 bits
        palette_block = 0x2324E2;
        // Starts on the other page, so the zero expected after the call must come from the set-up.
        page_A = 1;
        LibCall c = call(post_bumper_video_init_at, {});
        const uint32_t tail = uint32_t(fct_tail_words.address()), pal = 0x2324E2;
        // The start instructions written out as literals; the last drops the high byte of
        // 0x1280000, as noted above.
        const uint32_t sA0 = 0x40200000, sA1 = 0x40218620, sB0 = 0x40280000;
        std::vector<Expected> e = {
            {clear_buffers_at, {}, 4},
            {lib_srqcmem_at, {0x1FC00, 128}, 4},
            {align_buffers_and_tables_at, {}, 2},
            {dc_write_fct_at, {v, 1, 0, 12, uint32_t(post_fct_A_words.address())}, 9},
            {dc_write_fct_at, {v, 2, 0, 12, uint32_t(post_fct_B_words.address())}, 9},
            {plane_B_over_A_at, {}, 1},
            {dc_write_fct_at, {v, 1, 12, 130, pal}, 12},
            {dc_write_fct_at, {v, 1, 142, 8, tail}, 8},
            {dc_write_fct_at, {v, 2, 12, 130, pal}, 12},
            {dc_write_fct_at, {v, 2, 142, 8, tail}, 8},
            {dc_write_lct_instr_at, {v, 3, 0, 0, sA0}, 15},
            {dc_write_lct_instr_at, {v, 4, 0, 0, sA1}, 11},
            {dc_write_lct_instr_at, {v, 5, 0, 0, sB0}, 11},
            {dc_write_lct_instr_at, {v, 6, 0, 0, sB0}, 11},
            {set_icf_at, {3, 0, 63}, 6},
            {set_icf_at, {4, 0, 63}, 6},
            {set_icf_at, {5, 1, 0}, 6},
            {set_icf_at, {6, 1, 63}, 6},
            {dc_write_lct_instr_at, {v, 3, 406, 1, 0x60000000}, 8},
            {dc_write_lct_instr_at, {v, 4, 406, 1, 0x60000000}, 8},
            {dc_write_lct_instr_at, {v, 7, 0, 0, sA0}, 11},
            {dc_write_lct_instr_at, {v, 8, 0, 0, sB0}, 11},
            {set_icf_at, {7, 0, 0}, 5},
            {set_icf_at, {8, 1, 0}, 6},
            {dc_llnk_at, {v, 7, 2, 3, 0}, 9},
            {dc_llnk_at, {v, 8, 2, 5, 0}, 9},
        };
        // Step 27's test of tall_display (3) goes with the first call after it,
        // the dropped arguments (2 or 1) with the line signal's 6.
        if (tall) {
            // On a tall display the tables form a ring per plane: the top table runs on into the
            // head, the head into the first page, and both pages lead back to the top. The field
            // starts at the top tables, where a normal display starts at the heads.
            const std::vector<Expected> t = {
                {dc_llnk_at, {v, 9, 38, 7, 0}, 3 + 9},
                {dc_llnk_at, {v, 10, 38, 8, 0}, 9},
                {dc_llnk_at, {v, 3, 478, 9, 0}, 8},
                {dc_llnk_at, {v, 4, 478, 9, 0}, 8},
                {dc_llnk_at, {v, 5, 478, 10, 0}, 8},
                {dc_llnk_at, {v, 6, 478, 10, 0}, 8},
                {dc_write_lct_instr_at, {v, 9, 0, 0, sA0}, 11},
                {dc_write_lct_instr_at, {v, 10, 0, 0, sB0}, 11},
                {set_icf_at, {9, 0, 0}, 5},
                {set_icf_at, {10, 1, 0}, 6},
                {dc_flnk_at, {v, 1, 9, 0}, 7},
                {dc_flnk_at, {v, 2, 10, 0}, 7},
                {dc_line_signal_at, {v, 500, 0}, 2 + 6},
            };
            e.insert(e.end(), t.begin(), t.end());
        } else {
            e.push_back({dc_flnk_at, {v, 1, 7, 0}, 3 + 7});
            e.push_back({dc_flnk_at, {v, 2, 8, 0}, 7});
            e.push_back({dc_line_signal_at, {v, 500, 0}, 1 + 6});
        }
        expect_calls(c, e, 6);
        EXPECT_EQ(uint32_t(load_block), fake_block_load);
        EXPECT_EQ(uint32_t(page_A), 0u);
        EXPECT_EQ(D0, 0u);
        // The bank selections of plane A are back in the palette block.
        EXPECT_EQ(read32(pal), 0xC3000000u);
        EXPECT_EQ(read32(pal + 260), 0xC3000001u);
        expect_kept(c);
        EXPECT_TRUE(changed_outside_data(c, {{pal, pal + 4}, {pal + 260, pal + 264}}).empty());
    }
}

// With the real bindings and video driver.
class DisplaySetup : public CoreTest {
  protected:
    // The clears, the plane_B_over_A call and prepare_mod_dir remain doubles; the other callees
    // run, so the tables checked are those the driver built.
    void SetUp() override {
        CoreTest::SetUp();
        install_doubles({{clear_buffer_384x240_at, clear_double},
                         {clear_buffer_416x240_at, clear_double},
                         {plane_B_over_A_at, plane_B_over_A_with_colours},
                         {prepare_mod_dir_at, recording_double}});
        write32(call_log_at, 0);
    }
    // Distinct colour words in the palette block, which the layout has just
    // placed and the FCT writes that follow copy; then plane_B_over_A's
    // effect, FCT A entry 5 = 0xC2000001. (A double: the real routine's
    // return points would not be served while this one replaces it.)
    static uint32_t plane_B_over_A_with_colours(uint32_t entry) {
        log_call(entry);
        uint32_t block = palette_block;
        // Word w holds its index and the complement of it, so each word is different: word 1 is
        // 0x8001FFFE. A copy that is shifted by one entry therefore fails the FCT comparison.
        for (uint32_t w = 0; w < 130; w++) guest_write32(block + 4 * w, 0x80000000u | (w << 16) | (0xFFFF - w));
        // The id is checked against the table's bounds and the record for an entry 5 before the
        // write, because the double reaches into the driver's table directly.
        int32_t id = int32_t(uint32_t(fct_A));
        if (id > 0 && id < fct_capacity && fct_table[id].active && fct_table[id].length > 5)
            fct_table[id].entries[5] = 0xC2000001u;
        return pop32();
    }
    // Runs the first half of the set-up on a device description with the given parameters. The top
    // ids are set to markers beforehand, so a test can see whether they were stored.
    void pre(const std::string& parameters) {
        write_host_file("csd", csd_with_video(parameters));
        lct_A_top = 0x7777;
        lct_B_top = 0x8888;
        LibCall c = call(pre_bumper_video_init_at, {});
        expect_kept(c);
    }
};

// An FCT made for 150 instructions compares as 151 entries: the given 12 words, no-operations up
// to entry 149 and a zero at 150.
std::vector<uint32_t> fct_expected_pre(const uint32_t* words) {
    std::vector<uint32_t> e(151, display_nop);
    for (int i = 0; i < 12; i++) e[size_t(i)] = words[i];
    e[150] = 0;
    return e;
}

// A row has eight instruction slots, and untouched ones hold the no-operation. Slot k of row r is
// entry r x 8 + k, the form used for the expected links.
std::vector<uint32_t> nop_lct(uint32_t rows) { return std::vector<uint32_t>(size_t(rows) * 8, display_nop); }

TEST_F(DisplaySetup, TheDisplayStandardFollowsTheVideoParameterText) {
    const StandardCase cases[] = {
        {"PL#2:LI=\"625\":TV:", 1, 0},
        {"PL#2:LI=\"525\":TV:", 0, 0},
        {"PL#2:LI=\"405\":TV:", 0, 1},
    };
    for (const StandardCase& k : cases) {
        SCOPED_TRACE(k.parameters);
        // Empties the driver's tables, so that the table count below covers this round alone.
        clear_display_tables();
        // Raises the log level for the capture, since the check reads the driver's message about
        // the ignored function; the level goes back to 1 right after the call.
        log_level = 2;
        LogCapture log;
        pre(k.parameters);
        log_level = 1;
        EXPECT_EQ(uint32_t(tall_display), k.tall);
        // The message prints the function number in hexadecimal: 13 there is the 19 of
        // dc_setstat_19. The second string is the same message with the opposite argument and must
        // be absent.
        std::string line = std::string("DC fn 13 (") + char('0' + k.function_19) + ") ignored";
        std::string other = std::string("DC fn 13 (") + char('1' - k.function_19) + ") ignored";
        EXPECT_NE(log.text().find(line), std::string::npos) << log.text();
        EXPECT_EQ(log.text().find(other), std::string::npos);
        int lcts = 0;
        for (const LctRecord& l : lct_table) lcts += l.active;
        // Six tables are common to both forms, two pages and a head for each plane; the tall form
        // adds a top table for each.
        EXPECT_EQ(lcts, k.tall ? 8 : 6);
        if (k.tall) {
            EXPECT_EQ(lct_table[lct_A_top].lines, 20);
            EXPECT_EQ(lct_table[lct_A_top].plane, 0);
            EXPECT_EQ(lct_table[lct_B_top].lines, 20);
            EXPECT_EQ(lct_table[lct_B_top].plane, 1);
        } else {
            EXPECT_EQ(uint32_t(lct_A_top), 0x7777u);
            EXPECT_EQ(uint32_t(lct_B_top), 0x8888u);
        }
        EXPECT_EQ(guest_string(video_device_name), "/vid");
    }
}

// Uses the 525 text, so there are no top tables, and checks the state between the two halves:
// first pages on display and linked to themselves, the second pages and heads created but still
// empty.
TEST_F(DisplaySetup, PreBumperTablesChainsAndBuffers) {
    pre("PL#2:LI=\"525\":TV:");
    uint32_t pre_A[12], pre_B[12];
    for (uint32_t i = 0; i < 12; i++) pre_A[i] = pre_fct_A_words[i], pre_B[i] = pre_fct_B_words[i];
    const FctRecord& a = fct_table[fct_A];
    const FctRecord& b = fct_table[fct_B];
    EXPECT_EQ(a.plane, 0);
    EXPECT_EQ(b.plane, 1);
    EXPECT_EQ(a.entries, fct_expected_pre(pre_A));
    EXPECT_EQ(b.entries, fct_expected_pre(pre_B));
    EXPECT_EQ(a.start_lct, int32_t(uint32_t(lct_A0)));
    EXPECT_EQ(a.start_line, 0);
    EXPECT_EQ(b.start_lct, int32_t(uint32_t(lct_B0)));
    EXPECT_EQ(b.start_line, 0);
    EXPECT_EQ(executing_fct[0], int32_t(uint32_t(fct_A)));
    EXPECT_EQ(executing_fct[1], int32_t(uint32_t(fct_B)));
    struct Lct {
        uint32_t id, plane, rows;
        bool self_loop;
    };
    const Lct lcts[] = {{lct_A0, 0, 240, true}, {lct_A1, 0, 240, false}, {lct_B0, 1, 240, true},
                        {lct_B1, 1, 240, false}, {lct_A_head, 0, 2, false}, {lct_B_head, 1, 2, false}};
    for (const Lct& l : lcts) {
        SCOPED_TRACE(l.id);
        std::vector<uint32_t> e = nop_lct(l.rows);
        // The link sits in the last slot of the last row, 239 x 8 + 7 = 1919, and leads to the
        // same row of the same table.
        if (l.self_loop) e[239 * 8 + 7] = lct_jump(l.id, 239);
        EXPECT_EQ(lct_table[l.id].entries, e);
        EXPECT_EQ(uint32_t(lct_table[l.id].plane), l.plane);
    }
    // The blocks: colour memory of the two types, carved and cleared.
    EXPECT_EQ(plane_A_buf1 - plane_A_buf0, 99872u);
    EXPECT_EQ(display_block - plane_A_buf0, 199712u);
    EXPECT_EQ(pf_block - plane_B_buf0, 276480u);
    EXPECT_EQ(uint32_t(rtr_block), uint32_t(display_block));
    EXPECT_EQ(uint32_t(play_pcb), uint32_t(display_block));
    // Zero but for the play control block init_rtr filled at the display block's start.
    for (uint32_t at = plane_A_buf0; at < plane_A_buf0 + plane_A_block_size; at += 2)
        if (read16(at) != 0 && (at < display_block || at >= display_block + 26)) {
            ADD_FAILURE() << std::hex << "plane-A block " << at;
            break;
        }
    EXPECT_EQ(read16(display_block + 2), 501u);
    // A pointer in the control block leads to the memory right behind the block's 26 bytes, the
    // part that the zero scan above leaves out.
    EXPECT_EQ(read32(display_block + 14), display_block + 26);
    EXPECT_EQ(uint32_t(play_pcl5), display_block + 486);
    EXPECT_EQ(uint32_t(data_cil), display_block + 218);
    for (uint32_t at = plane_B_buf0; at < plane_B_buf0 + 3 * plane_B_page_size; at += 4)
        if (read32(at) != 0) {
            ADD_FAILURE() << std::hex << "plane-B image " << at;
            break;
        }
    std::vector<LoggedCall> calls = logged_calls();
    // One call of prepare_mod_dir and the six clears; the other callees are real here and leave no
    // entry in this log.
    ASSERT_EQ(calls.size(), 7u);
    EXPECT_EQ(calls[0].entry, prepare_mod_dir_at);
    // A field now walks both first pages from line 0 to their last line,
    // which continues with itself.
    render_field();
    EXPECT_EQ(line_walk[0].lct, int32_t(uint32_t(lct_A0)));
    EXPECT_EQ(line_walk[0].row, 239);
    EXPECT_EQ(line_walk[1].lct, int32_t(uint32_t(lct_B0)));
    EXPECT_EQ(line_walk[1].row, 239);
}

// The LCT tables after both set-ups, built here from the tables of the
// display's game form.
void expect_game_form(bool tall) {
    SCOPED_TRACE(tall ? "tall" : "normal");
    // The image control instruction: 0xDB in the top byte for plane A or 0xDC for plane B, with
    // the level in the low bits.
    auto icf = [](uint32_t plane, uint32_t level) { return (plane ? 0xDC000000u : 0xDB000000u) | level; };
    struct Lct {
        uint32_t id, plane, rows, start, icf;
        bool signal;
        uint32_t last_row, next, next_row;   // next 0: no link
    };
    // A normal display has no top tables and its globals hold markers, so 0 is used here, which
    // also means no link in the table list.
    const uint32_t top_A = tall ? uint32_t(lct_A_top) : 0, top_B = tall ? uint32_t(lct_B_top) : 0;
    // On a normal display the first pages keep the link to their own row 239 that the first half
    // set, and the second pages have none. On a tall display the second half replaces that link,
    // and all four pages lead to row 0 of the top table.
    std::vector<Lct> lcts = {
        {lct_A0, 0, 240, plane_A_buf0, icf(0, 63), true, 239, tall ? top_A : uint32_t(lct_A0), tall ? 0u : 239u},
        {lct_A1, 0, 240, plane_A_buf1, icf(0, 63), true, 239, top_A, 0},
        {lct_B0, 1, 240, plane_B_buf0, icf(1, 0), false, 239, tall ? top_B : uint32_t(lct_B0), tall ? 0u : 239u},
        {lct_B1, 1, 240, plane_B_buf0, icf(1, 63), false, 239, top_B, 0},
        {lct_A_head, 0, 2, plane_A_buf0, icf(0, 0), false, 1, lct_A0, 0},
        {lct_B_head, 1, 2, plane_B_buf0, icf(1, 0), false, 1, lct_B0, 0},
    };
    if (tall) {
        lcts.push_back({top_A, 0, 20, plane_A_buf0, icf(0, 0), false, 19, lct_A_head, 0});
        lcts.push_back({top_B, 1, 20, plane_B_buf0, icf(1, 0), false, 19, lct_B_head, 0});
    }
    for (const Lct& l : lcts) {
        SCOPED_TRACE(l.id);
        std::vector<uint32_t> e = nop_lct(l.rows);
        e[0] = start_of(l.start);
        e[1] = l.icf;
        if (l.signal) e[203 * 8 + 1] = 0x60000000u;
        if (l.next) e[l.last_row * 8 + 7] = lct_jump(l.next, l.next_row);
        EXPECT_EQ(lct_table[l.id].entries, e);
        EXPECT_EQ(uint32_t(lct_table[l.id].plane), l.plane);
    }
    EXPECT_EQ(fct_table[fct_A].start_lct, int32_t(tall ? top_A : uint32_t(lct_A_head)));
    EXPECT_EQ(fct_table[fct_B].start_lct, int32_t(tall ? top_B : uint32_t(lct_B_head)));
    EXPECT_EQ(fct_table[fct_A].start_line, 0);
    EXPECT_EQ(fct_table[fct_B].start_line, 0);
    // The FCTs: module words, the banks and colours of the palette block, the tail.
    for (int plane = 0; plane < 2; plane++) {
        SCOPED_TRACE(plane);
        std::vector<uint32_t> e(151, display_nop);
        for (uint32_t i = 0; i < 12; i++) e[i] = plane ? post_fct_B_words[i] : post_fct_A_words[i];
        // This entry comes from the plane_B_over_A double, not from the module words, and proves
        // that it ran after those were written.
        if (plane == 0) e[5] = 0xC2000001u;
        // The palette words start at entry 12, so bank words 0 and 65 land at entries 12 and 77.
        // Plane A selects banks 0 and 1, plane B banks 2 and 3.
        e[12] = plane ? 0xC3000002u : 0xC3000000u;
        e[77] = plane ? 0xC3000003u : 0xC3000001u;
        // The two groups of 64 colours lie behind their bank words: palette words 1 to 64 go to
        // entries 13 to 76, and words 66 to 129 to entries 78 to 141.
        for (uint32_t w = 1; w <= 64; w++) e[12 + w] = 0x80000000u | (w << 16) | (0xFFFF - w);
        for (uint32_t w = 66; w <= 129; w++) e[12 + w] = 0x80000000u | (w << 16) | (0xFFFF - w);
        for (uint32_t i = 0; i < 8; i++) e[142 + i] = fct_tail_words[i];
        e[150] = 0;
        EXPECT_EQ(fct_table[plane ? uint32_t(fct_B) : uint32_t(fct_A)].entries, e);
    }
    EXPECT_EQ(read32(palette_block), 0xC3000000u);
    EXPECT_EQ(read32(palette_block + 260), 0xC3000001u);
    EXPECT_EQ(uint32_t(page_A), 0u);
    EXPECT_EQ(line_signal.signal, 500);
    EXPECT_EQ(line_signal.countdown, 0);
}

// Runs both halves in sequence with the driver's tables emptied in between rounds, since ids and
// links left from the tall form would spoil the counts of the normal one.
TEST_F(DisplaySetup, PostBumperGameFormInBothStandards) {
    for (bool tall : {true, false}) {
        clear_display_tables();
        pre(tall ? "PL#2:LI=\"625\":TV:" : "PL#2:LI=\"525\":TV:");
        // No signal is pending at the start, so the number 500 and the countdown of 0 found
        // afterwards must come from this call.
        line_signal = LineSignal{0, -1, 0};
        page_A = 1;
        LibCall c = call(post_bumper_video_init_at, {});
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        expect_game_form(tall);
        // The real layout routine has run here, so the load block's first buffer and its record
        // buffer must follow from the address just allocated.
        EXPECT_EQ(uint32_t(load_block), uint32_t(macro_block_buf));
        EXPECT_EQ(uint32_t(record_buf), uint32_t(load_block) + 0x17400);
        int lcts = 0;
        for (const LctRecord& l : lct_table) lcts += l.active;
        // The second half creates no tables, so the numbers are those of the first.
        EXPECT_EQ(lcts, tall ? 8 : 6);
        // The first field executes one signal instruction and spends the one-shot signal.
        render_field();
        // The walk passes the signal row of lct_A0 once; lct_A1 has the same instruction but is
        // not on the chain.
        EXPECT_EQ(decoder.signal_count, 1);
        EXPECT_EQ(line_signal.countdown, -1);
        EXPECT_EQ(line_walk[0].lct, int32_t(uint32_t(lct_A0)));
        // The walk stands at the row after 240 lines. A tall display spends 20 of them on the top
        // table and 2 on the head, which leaves 218; a normal one spends 2, which leaves 238.
        EXPECT_EQ(line_walk[0].row, tall ? 218 : 238);
    }
}

}  // namespace
