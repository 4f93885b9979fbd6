// Plane order, the switch of plane A or B to run-length pictures and back,
// and the animation page flip, with the real bindings and video driver.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/plane_modes.h"
#include "tests/game/core_support.h"

namespace {

// Drives the plane bindings with a real video path open and compares the display tables, the
// guest's line tables and D0 with values worked out here. SetUp creates one FCT and two page LCTs
// per plane and a short head LCT, then fills the line tables with recognisable values. The tests
// copy the tables before a call, check the cells that should change, and mostly put the old values
// of those cells back into a later copy and compare the whole. A write to a wrong cell therefore
// shows up as well as a missing one.
constexpr uint32_t line_table_A = 0x300000;
constexpr uint32_t line_table_pf = 0x301000;

class PlaneModes : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        // Must come before the create calls, which pass video_path.
        open_video_path();
        fct_A = create(dc_crfct_at, 0, 150);
        fct_B = create(dc_crfct_at, 1, 150);
        lct_A0 = create(dc_crlct_at, 0, 480);
        lct_A1 = create(dc_crlct_at, 0, 480);
        lct_B0 = create(dc_crlct_at, 1, 480);
        lct_B1 = create(dc_crlct_at, 1, 480);
        lct_A_head = create(dc_crlct_at, 0, 4);
        plane_A_buf0 = 0x01200000;   // the display start keeps the low 24 bits
        plane_A_buf1 = 0x01218620;
        plane_B_buf0 = 0x00280000;
        plane_B_buf1 = 0x00296800;
        plane_A_line_table = line_table_A;
        pf_line_table = line_table_pf;
        // Entries get values of their own, so an untouched one can be told from a written one. The
        // table has 720 entries although the plane B call writes 240: entry 240, for instance,
        // must still read 0x4A0000F0 afterwards.
        for (uint32_t i = 0; i < 720; i++) write32(line_table_pf + 4 * i, 0x4A000000u + i);
        for (uint32_t i = 0; i < 240; i++) write32(line_table_A + 4 * i, 0x4B000000u + i);
    }
    uint32_t create(uint32_t entry, uint32_t plane, uint32_t size) {
        call(entry, {video_path, plane, size, 0});
        // The number returned in D0 is the index into fct_table or lct_table.
        return D0;
    }
    static std::vector<uint32_t> column(uint32_t lct, uint32_t c) {
        std::vector<uint32_t> out;
        // A line has eight instructions, so column c of a row is entry row * 8 + c. The row count
        // comes from the table itself, so comparing with a 240-entry vector also demands that the
        // page LCTs have 240 lines, though they were created with size 480.
        for (int32_t row = 0; row < lct_table[lct].lines; row++)
            out.push_back(lct_table[lct].entries[size_t(row) * 8 + c]);
        return out;
    }
    static std::vector<uint32_t> rl7_column(uint32_t buffer) {
        std::vector<uint32_t> e(240, display_nop_instruction);
        e[0] = 0x40000000u | (buffer & 0xFFFFFF);
        return e;
    }
    static std::vector<uint32_t> clut7_column(uint32_t first_line) {
        std::vector<uint32_t> e;
        // Lines are 416 bytes apart, so a first line at 0x01200020 gives 0x40200020, then
        // 0x402001C0.
        for (uint32_t i = 0; i < 240; i++) e.push_back((0x40000000u | (first_line & 0xFFFFFF)) + 416 * i);
        return e;
    }
    static std::vector<uint32_t> guest_longs(uint32_t at, uint32_t n) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < n; i++) out.push_back(read32(at + 4 * i));
        return out;
    }
    // Returns a copy of the whole table, so a snapshot taken before a call is not changed by it.
    std::vector<FctRecord> fcts() const { return {fct_table, fct_table + fct_capacity}; }
    std::vector<LctRecord> lcts() const { return {lct_table, lct_table + lct_capacity}; }
};

// Compares the instructions alone, not the other fields of the records. b must be at least as long
// as a; both come from lcts(), which returns lct_capacity records.
bool same_entries(const std::vector<LctRecord>& a, const std::vector<LctRecord>& b) {
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].entries != b[i].entries) return false;
    return true;
}

TEST_F(PlaneModes, PlaneOrderIsEntryFiveOfPlaneAsFctOnly) {
    std::vector<FctRecord> before = fcts();
    std::vector<uint32_t> b_entries = fct_table[fct_B].entries;
    LibCall c = call(plane_A_over_B_at, {});
    EXPECT_EQ(fct_table[fct_A].entries[5], 0xC2000000u);
    EXPECT_EQ(D0, 0u) << "D0 as the binding left it";
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c).empty());
    c = call(plane_B_over_A_at, {});
    EXPECT_EQ(fct_table[fct_A].entries[5], 0xC2000001u);
    EXPECT_EQ(fct_table[fct_B].entries, b_entries) << "FCT B's entry 5 is never written";
    std::vector<uint32_t> a_entries = fct_table[fct_A].entries;
    // With the old entry 5 put back, the copy must equal the first snapshot, which covers both
    // calls at once.
    a_entries[5] = before[fct_A].entries[5];
    EXPECT_EQ(a_entries, before[fct_A].entries) << "only entry 5 changes";
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c).empty());
}

TEST_F(PlaneModes, RunLengthColumnsStartEachPageOnLineZeroWithNoOperationsAfter) {
    struct Case {
        uint32_t entry;
        bool plane_B;
    };
    for (const Case& k : {Case{set_fctA_rl7_at, false}, Case{set_fctB_rl7_at, true}}) {
        SCOPED_TRACE(k.plane_B ? "plane B" : "plane A");
        // Taken afresh in each round, so the changes made for plane A belong to the baseline for
        // plane B.
        std::vector<LctRecord> before = lcts();
        std::vector<FctRecord> fcts_before = fcts();
        uint32_t table = k.plane_B ? line_table_pf : line_table_A;
        uint32_t page0 = k.plane_B ? lct_B0 : lct_A0, page1 = k.plane_B ? lct_B1 : lct_A1;
        uint32_t buf0 = k.plane_B ? plane_B_buf0 : plane_A_buf0, buf1 = k.plane_B ? plane_B_buf1 : plane_A_buf1;
        uint32_t fct = k.plane_B ? fct_B : fct_A, other_fct = k.plane_B ? fct_A : fct_B;
        // The last 480 entries of the 720-entry table. They are watched in the plane A round too,
        // although that call works in the other table.
        std::vector<uint32_t> beyond = guest_longs(line_table_pf + 4 * 240, 480);
        LibCall c = call(k.entry, {});
        EXPECT_EQ(fct_table[fct].entries[6], 0x78000402u);
        EXPECT_EQ(fct_table[other_fct].entries, fcts_before[other_fct].entries);
        EXPECT_EQ(column(page0, 0), rl7_column(buf0));
        EXPECT_EQ(column(page1, 0), rl7_column(buf1));
        // The work table holds page 1's column; only columns 0 of the two
        // page LCTs change.
        EXPECT_EQ(guest_longs(table, 240), rl7_column(buf1));
        EXPECT_EQ(guest_longs(line_table_pf + 4 * 240, 480), beyond) << "entries past 239 are not touched";
        std::vector<LctRecord> after = lcts();
        // The old column 0 goes back into both pages; a change in columns 1 to 7 or in another LCT
        // remains and fails the comparison.
        for (uint32_t l : {page0, page1})
            for (size_t row = 0; row < 240; row++) after[l].entries[row * 8] = before[l].entries[row * 8];
        EXPECT_TRUE(same_entries(after, before));
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{table, table + 4 * 240}}).empty());
    }
}

TEST_F(PlaneModes, BackToClut7EveryLineOfBothPlaneAPagesHasItsOwnStart) {
    // Run-length mode comes first so that column 0 is full of no-operations; a line missed on the
    // way back would keep one.
    call(set_fctA_rl7_at, {});
    std::vector<LctRecord> before = lcts();
    LibCall c = call(set_fctA_clut7_at, {});
    EXPECT_EQ(fct_table[fct_A].entries[6], 0x78000400u);
    // Page 0 starts 32 bytes into its buffer, page 1 at the very beginning of its own.
    EXPECT_EQ(column(lct_A0, 0), clut7_column(plane_A_buf0 + 32));
    EXPECT_EQ(column(lct_A1, 0), clut7_column(plane_A_buf1));
    std::vector<LctRecord> after = lcts();
    for (uint32_t l : {uint32_t(lct_A0), uint32_t(lct_A1)})
        for (size_t row = 0; row < 240; row++) after[l].entries[row * 8] = before[l].entries[row * 8];
    EXPECT_TRUE(same_entries(after, before)) << "plane B and the head stay as they were";
    expect_kept(c);
    EXPECT_TRUE(changed_outside(c, {{line_table_A, line_table_A + 4 * 240}}).empty());
}

TEST_F(PlaneModes, TheAnimationFlipShowsTheOtherPageAndTwoFlipsTheSameAgain) {
    struct Case {
        uint32_t page, shown, new_page;
    };
    // The new page is 1 - page in 32 bits, so 5 gives -4, which is 0xFFFFFFFC. The non-zero pages
    // here, 1 and 5, both bring up lct_A0.
    const Case cases[] = {{0, lct_A1, 1}, {1, lct_A0, 0}, {5, lct_A0, 0xFFFFFFFCu}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.page);
        anim_page_A = k.page;
        page_A = 0x77;
        std::vector<LctRecord> before = lcts();
        LibCall c = call(animation_flip_A_at, {});
        EXPECT_EQ(D0, k.new_page);
        EXPECT_EQ(uint32_t(anim_page_A), k.new_page);
        EXPECT_EQ(uint32_t(page_A), 0x77u) << "the playfield's page state is separate";
        EXPECT_EQ(lct_cell(lct_A_head, 2, 7), lct_jump(k.shown, 0));
        std::vector<LctRecord> after = lcts();
        after[lct_A_head].entries[1 * 8 + 7] = before[lct_A_head].entries[1 * 8 + 7];
        EXPECT_TRUE(same_entries(after, before)) << "only line 2 of the head changes";
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{anim_page_A.address(), anim_page_A.address() + 4}}).empty());
    }
    for (uint32_t page : {0u, 1u}) {
        anim_page_A = page;
        call(animation_flip_A_at, {});
        uint32_t shown = lct_cell(lct_A_head, 2, 7);
        // With these two there are three flips in all: from page 0 the state runs 1, 0, 1, so the
        // table shown matches the first flip and the state ends at 1 - page.
        call(animation_flip_A_at, {});
        call(animation_flip_A_at, {});
        EXPECT_EQ(lct_cell(lct_A_head, 2, 7), shown);
        EXPECT_EQ(uint32_t(anim_page_A), 1 - page);
    }
}

}  // namespace
