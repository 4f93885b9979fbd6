// The six fades and the screen dimmer: the levels they step through, the
// LCTs they touch, fade_out_plane_AB's read-back of plane B, and the
// dimmer's states, planes and sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/fades.h"
#include "game/core/field_wait.h"
#include "tests/game/core_support.h"

namespace {

// Runs the six fade routines and the screen dimmer as guest calls and checks the exact sequence of
// calls they make, not just where the levels end. The fixture creates two page LCTs for each plane
// and a head, then installs doubles that log calls; the set_icf double also writes the LCT, so
// final levels can be read back. Each case clears the log, seeds levels or the idle counter, makes
// the call, and compares the log with a list built from the specified steps. ScreenDimmer reuses
// the fixture and adds the dimmer's state, which carries over from one call to the next through
// dim_counter.
uint32_t icf(uint32_t plane, uint32_t level) { return (plane ? 0xDC000000u : 0xDB000000u) | (level & 63); }

// set_icf as specified: line 0, column 1 of the LCT (its row 0) gets the
// plane's ICF instruction. The call is logged.
uint32_t set_icf_double(uint32_t entry) {
    log_call(entry);
    uint32_t id = arg(1);
    // An id of 0, an id past the table or an inactive record is still logged but writes nothing,
    // so a wrong id shows up as a mismatch in the call list instead of an out-of-range access.
    if (id > 0 && id < uint32_t(lct_capacity) && lct_table[id].active)
        lct_table[id].entries[1] = icf(arg(2), arg(3));
    return pop32();
}

// A call as the log records it: the entry and the first arguments.
struct Call {
    uint32_t entry;
    std::vector<uint32_t> args;
    bool operator==(const Call&) const = default;
};

// Trims each logged call to the arguments its routine takes. Without the trim, whatever else the
// log captured would take part in the comparison and equal calls could look different.
std::vector<Call> calls_made() {
    std::vector<Call> out;
    for (const LoggedCall& c : logged_calls()) {
        // Three arguments for set_icf (LCT, plane, level), two for gc_color, none for the wait,
        // and one for the remaining entries, the two attenuation routines. A newly doubled routine
        // with another argument count needs its own case here.
        size_t n = c.entry == set_icf_at ? 3 : c.entry == gc_color_at ? 2 : c.entry == wait_for_line_event_at ? 0 : 1;
        out.push_back({c.entry, std::vector<uint32_t>(c.args, c.args + n)});
    }
    return out;
}

std::string describe(const std::vector<Call>& calls) {
    std::string s;
    char buf[64];
    for (const Call& c : calls) {
        std::snprintf(buf, sizeof buf, "%06x(", c.entry);
        s += buf;
        for (uint32_t a : c.args) {
            std::snprintf(buf, sizeof buf, "%x ", a);
            s += buf;
        }
        s += ") ";
    }
    return s;
}

class Fades : public CoreTest {
  protected:
    void SetUp() override {
        // The base setup and the video path must come first, because create_lct passes video_path
        // to the guest binding.
        CoreTest::SetUp();
        open_video_path();
        lct_A0 = create_lct(0);
        lct_A1 = create_lct(0);
        lct_B0 = create_lct(1);
        lct_B1 = create_lct(1);
        lct_A_head = create_lct(0);
        // The wait is replaced because the real one loops until line_event is signalled. LCT
        // creation stays real, so the ids and table records the set_icf double checks are genuine.
        install_doubles({{set_icf_at, set_icf_double},
                         {wait_for_line_event_at, recording_double},
                         {gc_color_at, recording_double},
                         {attenuation_at, recording_double},
                         {sattenuation_at, recording_double}});
        // Zeroing the first word of the log empties it; the tests do the same before each case so
        // that calls from an earlier one are not counted.
        write32(call_log_at, 0);
    }
    uint32_t create_lct(uint32_t plane) {
        call(dc_crlct_at, {video_path, plane, 480, 0});
        return D0;
    }
    static uint32_t shown_icf(uint32_t lct) { return lct_table[lct].entries[1]; }
    // Writes the table directly instead of calling set_icf, so seeding the levels leaves no
    // entries in the log.
    void set_all(uint32_t a_level, uint32_t b_level) {
        lct_table[lct_A0].entries[1] = icf(0, a_level);
        lct_table[lct_A1].entries[1] = icf(0, a_level);
        lct_table[lct_B0].entries[1] = icf(1, b_level);
        lct_table[lct_B1].entries[1] = icf(1, b_level);
    }
    // The log range is exempt because the doubles write to it during the call. LCT entries are
    // held in vectors outside guest memory, so changes to them are checked separately through
    // shown_icf.
    void expect_only_the_log_changed(const LibCall& c) {
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{call_log_at, call_log_end}}).empty());
    }
};

// ---- fades ----------------------------------------------------------------------

struct FadeCase {
    const char* name;
    uint32_t entry;
    bool up;
    bool plane_A, plane_B;
    int64_t counts;   // the fade's own, without set_icf's
};

TEST_F(Fades, EachFadeStepsAllLevelsInOrderOnBothPagesOfItsPlanesWithoutWaiting) {
    // The count is 3 on entry, a fixed cost for each of the 64 levels, and 3 at the end: 838 for
    // raising one plane, 774 for lowering one, and 1478 for raising both.
    const FadeCase cases[] = {
        {"fade_up_plane_AB", fade_up_plane_AB_at, true, true, true, 3 + 64 * 23 + 3},
        {"fade_up_plane_A", fade_up_plane_A_at, true, true, false, 3 + 64 * 13 + 3},
        {"fade_up_plane_B", fade_up_plane_B_at, true, false, true, 3 + 64 * 13 + 3},
        {"fade_out_plane_A", fade_out_plane_A_at, false, true, false, 3 + 64 * 12 + 3},
        {"fade_out_plane_B", fade_out_plane_B_at, false, false, true, 3 + 64 * 12 + 3},
    };
    for (const FadeCase& k : cases) {
        SCOPED_TRACE(k.name);
        write32(call_log_at, 0);
        // 30 and 20 differ from each other and from the end levels 0 and 63, so a plane that
        // should be left alone is recognisable afterwards.
        set_all(30, 20);
        LibCall c = call(k.entry, {});
        std::vector<Call> expected;
        for (uint32_t i = 0; i < 64; i++) {
            // With i running from 0 to 63, a rising fade starts at 0 and ends at 63, and a falling
            // one starts at 63 and ends at 0.
            uint32_t level = k.up ? i : 63 - i;
            if (k.plane_A) {
                expected.push_back({set_icf_at, {lct_A0, 0, level}});
                expected.push_back({set_icf_at, {lct_A1, 0, level}});
            }
            if (k.plane_B) {
                expected.push_back({set_icf_at, {lct_B0, 1, level}});
                expected.push_back({set_icf_at, {lct_B1, 1, level}});
            }
        }
        std::vector<Call> made = calls_made();
        // Comparing the whole list fixes the order too: at each level page 0 comes before page 1,
        // and plane A before plane B. It also proves that there is no wait, since the wait's
        // double would add an entry.
        EXPECT_EQ(made, expected) << describe(made);
        uint32_t end = k.up ? 63 : 0;
        EXPECT_EQ(shown_icf(lct_A0), icf(0, k.plane_A ? end : 30));
        EXPECT_EQ(shown_icf(lct_A1), icf(0, k.plane_A ? end : 30));
        EXPECT_EQ(shown_icf(lct_B0), icf(1, k.plane_B ? end : 20));
        EXPECT_EQ(shown_icf(lct_B1), icf(1, k.plane_B ? end : 20));
        EXPECT_EQ(c.counts, k.counts);
        expect_only_the_log_changed(c);
    }
}

// The levels at which fade_out_plane_AB lowers plane B, for the entry that
// lct_B0 holds at the start: only those after the step has gone below it.
struct ReadBackCase {
    uint32_t entry;
    int first_level;   // -1: plane B is never written
    const char* what;
};

// Plane B is written at a level when icf(1, level) is below the entry read back, compared as
// signed longs. Starting from 0xDC000028 (level 40), level 40 is equal and skipped, and 39 is the
// first one written. A positive entry such as 0x10000000 is above every 0xDC value, so writing
// starts at 63.
TEST_F(Fades, FadeOutOfBothPlanesOnlyLowersPlaneBFromItsReadBackLevelOn) {
    const ReadBackCase cases[] = {
        {icf(1, 63), 62, "full plane B follows from 62"},
        {icf(1, 40), 39, "a dark room at 40 keeps its level down to 40"},
        {icf(1, 0), -1, "a black plane B is never written"},
        {icf(0, 16), -1, "a plane-A ICF compares below 0xDC000000"},
        {0x10000000u, 63, "a no-operation is overwritten at the first step"},
        {0xFFFFFFFFu, 63, "any entry above 0xDC00003F as a signed long"},
        {0xDC0000FFu, 63, "bits above the level count in the comparison"},
    };
    for (const ReadBackCase& k : cases) {
        SCOPED_TRACE(k.what);
        write32(call_log_at, 0);
        set_all(63, 63);
        lct_table[lct_B0].entries[1] = k.entry;
        // Page 1 starts with a value unlike page 0's to show that page 0's entry alone decides for
        // both pages. Judged by this positive value, plane B would be written from 63 on in every
        // case.
        lct_table[lct_B1].entries[1] = 0x12345678u;
        LibCall c = call(fade_out_plane_AB_at, {});
        std::vector<Call> expected;
        // The loop variable is signed because an unsigned one would wrap after 0 and the condition
        // would stay true.
        for (int level = 63; level >= 0; level--) {
            const uint32_t l = uint32_t(level);
            expected.push_back({set_icf_at, {lct_A0, 0, l}});
            expected.push_back({set_icf_at, {lct_A1, 0, l}});
            if (k.first_level >= 0 && level <= k.first_level) {
                expected.push_back({set_icf_at, {lct_B0, 1, l}});
                expected.push_back({set_icf_at, {lct_B1, 1, l}});
            }
        }
        std::vector<Call> made = calls_made();
        EXPECT_EQ(made, expected) << describe(made);
        EXPECT_EQ(shown_icf(lct_A0), icf(0, 0));
        EXPECT_EQ(shown_icf(lct_A1), icf(0, 0));
        // Once writing starts it continues down to 0, so a written plane B ends black; otherwise
        // both pages keep their differing starting entries untouched.
        EXPECT_EQ(shown_icf(lct_B0), k.first_level >= 0 ? icf(1, 0) : k.entry);
        EXPECT_EQ(shown_icf(lct_B1), k.first_level >= 0 ? icf(1, 0) : 0x12345678u);
        expect_kept(c);
        // The local that receives the read-back lies in the routine's own frame.
        EXPECT_TRUE(changed_outside(c, {{call_log_at, call_log_end}}).empty());
    }
}

// With the real set_icf, bindings and video driver.
TEST_F(Fades, TheRealContrastWriterLeavesTheEndLevelsInTheLcts) {
    // The empty list removes the fixture's doubles, so from here on the log says nothing and only
    // the LCT entries are checked.
    install_doubles({});
    set_all(17, 40);
    call(fade_up_plane_AB_at, {});
    for (uint32_t l : {uint32_t(lct_A0), uint32_t(lct_A1)}) EXPECT_EQ(shown_icf(l), icf(0, 63));
    for (uint32_t l : {uint32_t(lct_B0), uint32_t(lct_B1)}) EXPECT_EQ(shown_icf(l), icf(1, 63));
    // Plane B starts at 20 while plane A is at 63, so the fade leaves B alone until level 19, and
    // both still end at 0.
    lct_table[lct_B0].entries[1] = icf(1, 20);
    lct_table[lct_B1].entries[1] = icf(1, 20);
    call(fade_out_plane_AB_at, {});
    for (uint32_t l : {uint32_t(lct_A0), uint32_t(lct_A1)}) EXPECT_EQ(shown_icf(l), icf(0, 0));
    for (uint32_t l : {uint32_t(lct_B0), uint32_t(lct_B1)}) EXPECT_EQ(shown_icf(l), icf(1, 0));
    call(fade_up_plane_B_at, {});
    EXPECT_EQ(shown_icf(lct_B1), icf(1, 63));
    EXPECT_EQ(shown_icf(lct_A0), icf(0, 0));
    call(fade_up_plane_A_at, {});
    EXPECT_EQ(shown_icf(lct_A1), icf(0, 63));
    call(fade_out_plane_B_at, {});
    EXPECT_EQ(shown_icf(lct_B0), icf(1, 0));
    call(fade_out_plane_A_at, {});
    EXPECT_EQ(shown_icf(lct_A0), icf(0, 0));
    // By now all six fades have run, and the head's entry 1 still holds the no-operation.
    EXPECT_EQ(shown_icf(lct_A_head), display_nop) << "the head is not a page LCT";
}

// ---- the dimmer -------------------------------------------------------------------

struct Dimmer {
    // The fields are in the order of screen_dimmer's arguments. Zero activity means an idle call.
    // Mode 1 takes plane B along at every level, mode 2 only at levels up to lantern_icf, and
    // other modes leave it alone. Any non-zero sound or through_sattenuation counts as set.
    uint32_t activity, limit, mode, sound, through_sattenuation;
};

// The calls of one step at a level, as specified.
void add_step(std::vector<Call>& calls, uint32_t level, const Dimmer& d) {
    calls.push_back({wait_for_line_event_at, {}});
    calls.push_back({set_icf_at, {uint32_t(lct_A0), 0, level}});
    calls.push_back({set_icf_at, {uint32_t(lct_A1), 0, level}});
    // The lantern level is read when the expected list is built, so a test must set lantern_icf
    // before calling expect_run. The comparison is signed, so a negative lantern level would
    // exclude every step.
    if (d.mode == 1 || (d.mode == 2 && int32_t(level) <= int32_t(lantern_icf))) {
        calls.push_back({set_icf_at, {uint32_t(lct_B0), 1, level}});
        calls.push_back({set_icf_at, {uint32_t(lct_B1), 1, level}});
    }
    // The attenuation mirrors the picture level: 0 at level 63 and (63 - 21) * 2 = 84 at level 21.
    // It comes last in a step, after the LCT writes.
    if (d.sound) calls.push_back({d.through_sattenuation ? sattenuation_at : attenuation_at, {(63 - level) * 2}});
}

enum DimmerRun { nothing, dims, restores };

std::vector<Call> dimmer_calls(DimmerRun run, const Dimmer& d) {
    std::vector<Call> calls;
    if (run == restores) {
        // Restoring sets the colour before the first step, whereas dimming sets it after the last
        // one, so the two runs mirror each other.
        calls.push_back({gc_color_at, {uint32_t(video_path), 0x80008080u}});
        // From 21 to 63 in twos gives 22 steps and lands exactly on 63; the dimming loop passes
        // through the same levels in reverse.
        for (uint32_t level = 21; level <= 63; level += 2) add_step(calls, level, d);
    }
    if (run == dims) {
        for (uint32_t level = 63; level >= 21; level -= 2) add_step(calls, level, d);
        calls.push_back({gc_color_at, {uint32_t(video_path), 0x80000000u}});
    }
    return calls;
}

class ScreenDimmer : public Fades {
  protected:
    // Clears the log but leaves dim_counter alone, so successive calls continue from the state the
    // previous one left.
    LibCall dim(const Dimmer& d) {
        write32(call_log_at, 0);
        return call(screen_dimmer_at, {d.activity, d.limit, d.mode, d.sound, d.through_sattenuation});
    }
    void expect_run(DimmerRun run, const Dimmer& d) {
        std::vector<Call> made = calls_made();
        EXPECT_EQ(made, dimmer_calls(run, d)) << describe(made);
    }
};

struct StateCase {
    // The counter is signed, as is its comparison with the limit, which Dimmer holds as an
    // unsigned word; 0xFFFFFFFB there stands for -5.
    int32_t counter;
    Dimmer d;
    int32_t counter_after;
    DimmerRun run;
    const char* what;
};

// An idle call adds one while the counter is at or below the limit, and dims when it was exactly
// at the limit; above it nothing changes. Input resets the counter to 0 and restores only if the
// counter had reached the limit. With limit 3, idle calls count 0, 1, 2, 3, and the fourth dims
// and leaves 4.
TEST_F(ScreenDimmer, TheIdleCounterCountsDimsWhenArmedAndRestoresOnInput) {
    const StateCase cases[] = {
        {0, {0, 3, 1, 0, 0}, 1, nothing, "counting"},
        {2, {0, 3, 1, 0, 0}, 3, nothing, "counting up to the limit"},
        {3, {0, 3, 1, 0, 0}, 4, dims, "armed: the idle call dims"},
        {4, {0, 3, 1, 0, 0}, 4, nothing, "dimmed: idle calls change nothing"},
        {900, {0, 3, 1, 0, 0}, 900, nothing, "far past the limit"},
        {2, {1, 3, 1, 0, 0}, 0, nothing, "input while counting"},
        {3, {1, 3, 1, 0, 0}, 0, restores, "input while armed restores although nothing was dimmed"},
        {4, {7, 3, 1, 0, 0}, 0, restores, "input while dimmed"},
        {0, {0, 0xFFFFFFFFu, 1, 0, 0}, 0, nothing, "a negative limit: the counter is past it"},
        {-5, {0, 0xFFFFFFFBu, 1, 0, 0}, -4, dims, "signed limits"},
        {-6, {1, 0xFFFFFFFBu, 1, 0, 0}, 0, nothing, "signed: -6 is below -5"},
    };
    for (const StateCase& k : cases) {
        SCOPED_TRACE(k.what);
        dim_counter = k.counter;
        LibCall c = dim(k.d);
        EXPECT_EQ(int32_t(dim_counter), k.counter_after);
        expect_run(k.run, k.d);
        expect_kept(c);
        // Besides the log, the counter's own four bytes are the only guest memory the call may
        // change.
        EXPECT_TRUE(changed_outside(c, {{call_log_at, call_log_end},
                                        {uint32_t(dim_counter.address()), uint32_t(dim_counter.address()) + 4}})
                        .empty());
    }
}

TEST_F(ScreenDimmer, TheIdleCallAfterTheLimitDimsToAThirdAndLaterOnesKeepItDimmed) {
    const uint32_t limit = 5;
    const Dimmer idle = {0, limit, 1, 0, 0};
    dim_counter = 0;
    set_all(63, 63);
    // With limit 5, the first five idle calls only count. The sixth finds the counter at 5, dims,
    // and leaves it at 6.
    for (uint32_t n = 1; n <= limit; n++) {
        dim(idle);
        EXPECT_EQ(uint32_t(dim_counter), n);
        EXPECT_TRUE(calls_made().empty()) << n;
    }
    dim(idle);
    expect_run(dims, idle);
    for (uint32_t l : {uint32_t(lct_A0), uint32_t(lct_A1)}) EXPECT_EQ(shown_icf(l), icf(0, 21));
    for (uint32_t l : {uint32_t(lct_B0), uint32_t(lct_B1)}) EXPECT_EQ(shown_icf(l), icf(1, 21));
    // The counter stops at limit + 1 instead of growing with each idle call, so the dimmed state
    // holds however long the idling lasts.
    for (int n = 0; n < 3; n++) {
        dim(idle);
        EXPECT_TRUE(calls_made().empty());
        EXPECT_EQ(uint32_t(dim_counter), limit + 1);
    }
    dim({1, limit, 1, 0, 0});
    expect_run(restores, {1, limit, 1, 0, 0});
    for (uint32_t l : {uint32_t(lct_A0), uint32_t(lct_A1)}) EXPECT_EQ(shown_icf(l), icf(0, 63));
    for (uint32_t l : {uint32_t(lct_B0), uint32_t(lct_B1)}) EXPECT_EQ(shown_icf(l), icf(1, 63));
    EXPECT_EQ(uint32_t(dim_counter), 0u);
}

TEST_F(ScreenDimmer, PlaneBFollowsByModeAndAtMostTheLanternLevelInModeTwo) {
    struct ModeCase {
        uint32_t mode;
        int32_t lantern;
        uint32_t b_after_dim, b_after_restore;   // plane B's level, starting at 50
    };
    // With lantern 40 in mode 2, the odd levels from 39 down to 21 reach plane B, and restoring
    // stops at 39, the last step not above 40. Lantern 21 admits the single level 21, and lantern
    // 20 none, so B stays at 50. Mode 1 ignores the lantern.
    const ModeCase cases[] = {
        {1, 0, 21, 63}, {0, 63, 50, 50}, {3, 63, 50, 50}, {2, 40, 21, 39}, {2, 63, 21, 63}, {2, 20, 50, 50},
        {2, 21, 21, 21},
    };
    for (const ModeCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << ", lantern " << k.lantern);
        lantern_icf = k.lantern;
        set_all(63, 50);
        // Equal to the limit, so the first call dims at once and leaves 10, which makes the
        // following input call restore.
        dim_counter = 9;
        LibCall c = dim({0, 9, k.mode, 0, 0});
        expect_run(dims, {0, 9, k.mode, 0, 0});
        EXPECT_EQ(shown_icf(lct_B0), icf(1, k.b_after_dim));
        EXPECT_EQ(shown_icf(lct_B1), icf(1, k.b_after_dim));
        EXPECT_EQ(shown_icf(lct_A0), icf(0, 21));
        dim({1, 9, k.mode, 0, 0});
        expect_run(restores, {1, 9, k.mode, 0, 0});
        EXPECT_EQ(shown_icf(lct_B0), icf(1, k.b_after_restore));
        EXPECT_EQ(shown_icf(lct_A1), icf(0, 63));
        expect_kept(c);
    }
}

TEST_F(ScreenDimmer, TheSoundFollowsThroughTheChosenRoutineOnlyWhenAsked) {
    // 0x100 has a zero low byte and 0x80000000 below is negative as a signed long, so both flags
    // have to be tested as whole words against zero.
    for (uint32_t sound : {0u, 1u, 0x100u}) {
        for (uint32_t through : {0u, 1u, 0x80000000u}) {
            SCOPED_TRACE(testing::Message() << "sound " << sound << ", through " << through);
            dim_counter = 2;
            const Dimmer d = {0, 2, 1, sound, through};
            dim(d);
            expect_run(dims, d);
            std::vector<Call> made = calls_made();
            if (sound) {
                // The last call of a dimming run sets the colour, so the final sound call is the
                // one before it, with (63 - 21) * 2 = 84.
                EXPECT_EQ(made[made.size() - 2].args[0], 84u) << "dimmed: level 21";
            }
            const Dimmer back = {1, 2, 1, sound, through};
            dim(back);
            expect_run(restores, back);
            made = calls_made();
            if (sound) {
                // A restoring run sets the colour first, so here the sound call of level 63 is the
                // very last one, with attenuation 0.
                EXPECT_EQ(made.back().args[0], 0u) << "restored: full sound";
            }
        }
    }
}

}  // namespace
