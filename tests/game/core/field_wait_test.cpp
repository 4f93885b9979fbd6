// The field wait, the plane-A page flip and the ICF writer.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "game/core/field_wait.h"
#include "tests/game/core_support.h"

namespace {

class FieldWait : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        open_video_path();
        lct_A0 = create_lct(0, 480);
        lct_A1 = create_lct(0, 480);
        lct_B0 = create_lct(1, 480);
        lct_B1 = create_lct(1, 480);
        lct_A_head = create_lct(0, 4);
    }
    uint32_t create_lct(uint32_t plane, uint32_t lines) {
        call(dc_crlct_at, {video_path, plane, lines, 0});
        return D0;
    }
    static std::vector<std::vector<uint32_t>> all_lcts() {
        std::vector<std::vector<uint32_t>> tables;
        for (const LctRecord& l : lct_table) tables.push_back(l.entries);
        return tables;
    }
};

// The signal 500 comes at the fifth yield of the wait; the runs yield at the
// event deadline and at every back-edge.
int signal_after;
void deliver_after_yields() {
    if (--signal_after == 0) line_event = 1;
}

TEST_F(FieldWait, WaitingLastsUntilTheNextSignalEvenWhenOneCameBefore) {
    line_event = 1;   // an earlier signal is forgotten
    GuestSnapshot start = take_snapshot();
    void (*saved)() = yield_service;

    // Yields at the event deadline, which the fifth test reaches.
    signal_after = 1;
    yield_service = deliver_after_yields;
    cpu.event_deadline = cpu.instruction_count + 3 + 2 * 5;
    cpu.pc = wait_for_line_event_at;
    run_guest(wait_for_line_event_at);
    GuestSnapshot at_deadline = take_snapshot();

    // A yield at every back-edge; the signal comes at the fifth.
    restore_snapshot(start);
    signal_after = 5;
    cpu.event_deadline = std::numeric_limits<int64_t>::min();
    run_guest(wait_for_line_event_at);
    GuestSnapshot every_edge = take_snapshot();
    yield_service = saved;

    for (const GuestSnapshot* s : {&at_deadline, &every_edge}) {
        EXPECT_EQ(s->cpu.d[0], 0u);
        EXPECT_EQ(s->cpu.instruction_count - start.cpu.instruction_count, 3 + 2 * 6 + 2);
        EXPECT_EQ(s->cpu.a[7], start.cpu.a[7]);
        for (int r = 1; r < 8; r++) EXPECT_EQ(s->cpu.d[r], start.cpu.d[r]) << "D" << r;
        for (int r = 0; r < 7; r++) EXPECT_EQ(s->cpu.a[r], start.cpu.a[r]) << "A" << r;
    }
    EXPECT_TRUE(changed_since(at_deadline).empty()) << "guest memory differs between the two runs";
    EXPECT_EQ(guest_read32(line_event.address()), 1u);
    // Only line_event changed (and the stack below the caller).
    expect_changes_only(start, {{start.cpu.a[7] - 64, start.cpu.a[7]}, {line_event.address(), line_event.address() + 4}},
                        "the wait");
}

TEST_F(FieldWait, TheLoopHeadIsWhereTheYieldResumes) {
    line_event = 0;
    void (*saved)() = yield_service;
    static std::vector<uint32_t> resumed;
    resumed.clear();
    yield_service = [] {
        resumed.push_back(cpu.pc);
        if (resumed.size() == 3) line_event = 1;
    };
    cpu.event_deadline = std::numeric_limits<int64_t>::min();
    run_guest(wait_for_line_event_at);
    yield_service = saved;
    ASSERT_EQ(resumed.size(), 3u);
    for (uint32_t pc : resumed) EXPECT_EQ(pc, 0x10252au);
}

// The wait makes the passes before the deadline at once: every count, yield
// and result is that of the passes one by one, whatever the deadline's
// distance and parity, and with a yield at every back-edge. Each yield moves
// the deadline on as the event pump does, by a step of either parity.
struct IdleYields {
    static inline int32_t left;           // yields before the signal comes
    static inline int64_t step;           // the deadline's move at each yield
    static inline std::vector<int64_t> at;   // the count at each yield
    static void service() {
        at.push_back(cpu.instruction_count);
        if (--left == 0) line_event = 1;
        if (cpu.event_deadline != std::numeric_limits<int64_t>::min()) cpu.event_deadline += step;
    }
};

TEST_F(FieldWait, WaitingSkipsTheIdlePassesWithTheCountsOfThePassesOneByOne) {
    line_event = 0;
    const GuestSnapshot start = take_snapshot();
    struct Case {
        int64_t first;   // the deadline's distance from the entry
        int64_t step;
        int32_t yields;
    };
    const Case cases[] = {
        {-5, 66666, 1},   {0, 66666, 2},  {1, 1, 3},      {2, 2, 3},         {3, 7, 2},       {4, 66667, 4},
        {5, 66666, 3},    {6, 3, 1},      {1000, 66666, 2}, {1001, 66667, 3}, {66666, 66666, 5},
        {int64_t(1) << 26, 66666, 2},     // farther than one skip reaches
        {std::numeric_limits<int64_t>::min(), 0, 4},   // a yield at every back-edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        expect_idle_passes_unseen(start, wait_for_line_event_at, [&c] {
            IdleYields::left = c.yields;
            IdleYields::step = c.step;
            yield_service = IdleYields::service;
            cpu.event_deadline = c.first == std::numeric_limits<int64_t>::min() ? c.first
                                                                              : cpu.instruction_count + c.first;
        }, IdleYields::at);
        EXPECT_EQ(IdleYields::at.size(), size_t(c.yields));
        // Each yield at the first count of the passes at or past its deadline.
        int64_t deadline = c.first == std::numeric_limits<int64_t>::min() ? c.first
                                                                         : start.cpu.instruction_count + c.first;
        int64_t count = start.cpu.instruction_count + 3;
        for (int64_t at : IdleYields::at) {
            do count += 2;
            while (count < deadline);
            EXPECT_EQ(at, count);
            if (deadline != std::numeric_limits<int64_t>::min()) deadline += c.step;
        }
        EXPECT_EQ(cpu.instruction_count, count + 2 + 2);   // the pass that finds the signal, the return
    }
}

TEST_F(FieldWait, FlipShowsTheOtherPageAndTogglesPageA) {
    LibCall link = call(dc_llnk_at, {video_path, lct_A_head, 2, lct_A0, 0});
    const int64_t link_counts = link.counts;
    struct Case {
        uint32_t page, shown, new_page;
        int64_t counts;
    };
    const Case cases[] = {
        {0, lct_A1, 1, 18},
        {1, lct_A0, 0, 19},
        {7, lct_A0, 0xFFFFFFFAu, 19},   // any non-zero value is page 1; the toggle is 1 - page_A
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.page);
        page_A = k.page;
        auto before = all_lcts();
        LibCall c = call(flip_A_at, {});
        EXPECT_EQ(D0, k.new_page);
        EXPECT_EQ(uint32_t(page_A), k.new_page);
        EXPECT_EQ(lct_cell(lct_A_head, 2, 7), lct_jump(k.shown, 0));
        auto after = all_lcts();
        after[lct_A_head][1 * 8 + 7] = before[lct_A_head][1 * 8 + 7];
        EXPECT_EQ(after, before) << "only line 2 of the head changes";
        EXPECT_EQ(c.counts, k.counts + link_counts);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c, {{page_A.address(), page_A.address() + 4}}).empty());
    }
}

TEST_F(FieldWait, TwoFlipsLeaveTheShownPageAsItWas) {
    for (uint32_t page : {0u, 1u}) {
        page_A = page;
        call(dc_llnk_at, {video_path, lct_A_head, 2, page ? lct_A1 : lct_A0, 0});
        uint32_t before = lct_cell(lct_A_head, 2, 7);
        call(flip_A_at, {});
        EXPECT_NE(lct_cell(lct_A_head, 2, 7), before);
        call(flip_A_at, {});
        EXPECT_EQ(uint32_t(page_A), page);
        EXPECT_EQ(lct_cell(lct_A_head, 2, 7), before) << page;
    }
}

TEST_F(FieldWait, SetIcfWritesLineZeroColumnOneWithTheLowSixBitsOfTheLevel) {
    LibCall write = call(dc_write_lct_instr_at, {video_path, lct_A0, 0, 1, 0xDB000000u});
    const int64_t write_counts = write.counts;
    struct Case {
        uint32_t lct, plane, level, instruction;
        int64_t counts;
    };
    const Case cases[] = {
        {lct_B1, 1, 63, 0xDC00003Fu, 18}, {lct_A0, 0, 70, 0xDB000006u, 19}, {lct_A1, 2, 5, 0xDC000005u, 18},
        {lct_B0, 0, 64, 0xDB000000u, 19}, {lct_A0, 0, 65, 0xDB000001u, 19}, {lct_A1, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xDC00003Fu, 18},
        {lct_A_head, 0, 0, 0xDB000000u, 19},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.level);
        auto before = all_lcts();
        D0 = 0x12345678u;
        LibCall c = call(set_icf_at, {k.lct, k.plane, k.level});
        EXPECT_EQ(lct_cell(k.lct, 0, 1), k.instruction);
        auto after = all_lcts();
        after[k.lct][1] = before[k.lct][1];
        EXPECT_EQ(after, before) << "only line 0, column 1 changes";
        EXPECT_EQ(D0, 0u) << "D0 as the binding left it";
        EXPECT_EQ(c.counts, k.counts + write_counts);
        expect_kept(c);
        EXPECT_TRUE(changed_outside(c).empty());
    }
}

}  // namespace
