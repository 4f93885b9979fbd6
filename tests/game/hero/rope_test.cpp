// The rope on small maps: the hook search along a row, the throw's refusals,
// the states of its frame one by one, and the drawing and erasing of the
// rope row by row through the module's segment code (the guest program
// rope_segment) and erase_block_16x4.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/hero/rope.h"
#include "guest_programs/rope_segment.h"
#include "tests/game/hero/hero_frame_support.h"
#include "tests/support/fatal_capture.h"

namespace {

// lay_row writes this row and the search tests pass it as the map y, so both sides must use the
// same constant or the search would read a row that was never laid.
constexpr int32_t row_y = 20;

// '*' 28 (hook), 'H' 48, 's' 14, '3' 31, '8' 8, '5' 5, 'C' 25, '=' 57,
// '#' 1, '.' 0.
uint8_t rope_cell(char c) {
    // An unlisted character gives 0 just as '.' does, so a mistyped letter in a row quietly
    // becomes an empty cell.
    switch (c) {
        case '*': return 28;
        case 'H': return 48;
        case 's': return 14;
        case '3': return 31;
        case '8': return 8;
        case '5': return 5;
        case 'C': return 25;
        case '=': return 57;
        case '#': return 1;
        default: return 0;
    }
}

// One search: the row, the column it starts from and the outcome. Because the string begins at map
// x 0, x is also the index of the start character in row. found covers two results at once, D0 = 1
// and the state going from thrown to caught.
struct PathCase {
    const char* what;
    std::string row;   // from map x 0; the rest of the row is 0
    int32_t x;
    bool found;
};

// The start column itself must be the hook or a pass cell, then both sides are tried. In
// "..*=HH*.." from x 4, the 57 at x 3 hides the hook at x 2, but the right scan passes x 5 and
// finds the hook at x 6. In "...*.*..." the start cell is 0, so the hooks directly beside it are
// not reached.
const std::vector<PathCase>& path_cases() {
    static const std::vector<PathCase> cases = {
        {"the hook in the rope's column", "....*....", 4, true},
        {"a hook two cells left across pass cells", "..*HH....", 4, true},
        {"a hook two cells right across pass cells", "....HH*..", 4, true},
        {"a gap before the hook on the left, none on the right", "..*.H....", 4, false},
        {"a wall ends the left scan, the right one goes on", "..*=HH*..", 4, true},
        {"a cell that is no pass cell in the column", "...*.*...", 4, false},
        {"ground (1) is no pass cell", "...*#....", 4, false},
        {"every pass cell carries the scan", "*s3858CH", 7, true},
        {"every pass cell carries the scan to the right", "HC8583s*", 0, true},
    };
    return cases;
}

class Rope : public HeroFrameTest {
  protected:
    // Writes the full map width, with 0 past the end of the string, so that a hook laid by an
    // earlier case can't be found by a later one.
    static void lay_row(const std::string& row) {
        for (uint32_t x = 0; x < test_map_width; x++)
            write8(test_map_at + uint32_t(row_y) * test_map_width + x, x < row.size() ? rope_cell(row[x]) : 0);
    }
    static std::vector<std::pair<uint32_t, uint32_t>> rope_writes() {
        std::vector<std::pair<uint32_t, uint32_t>> allowed = frame_writes();
        return allowed;
    }
};

TEST_F(Rope, TheHookSearchReachesAcrossPassCellsInTheRow) {
    for (const PathCase& k : path_cases()) {
        SCOPED_TRACE(k.what);
        lay_row(k.row);
        // The state is set again for each case, since a successful search leaves it at caught and
        // a later miss would then fail the comparison.
        hero_on_rope = rope_state::thrown;
        LibCall c = call(check_for_rope_path_at, {uint32_t(k.x), uint32_t(row_y)});
        EXPECT_EQ(D0, k.found ? 1u : 0u);
        EXPECT_EQ(hero_on_rope, k.found ? rope_state::caught : rope_state::thrown);
        expect_kept(c);
        // The state is an allowed write in both outcomes. That a miss leaves it at thrown is shown
        // by the comparison above, not by this check.
        expect_only(c, {bytes_of(hero_on_rope)});
    }
}

// With pass cells across the full width, neither a hook nor a blocking cell stops the scan, so
// only the row's edges can end it. The result is a plain miss: D0 is 0 and nothing is written.
TEST_F(Rope, ARowOfPassCellsOnlyEndsAtTheRowsEdges) {
    lay_row(std::string(test_map_width, 'H'));
    hero_on_rope = rope_state::thrown;
    LibCall c = call(check_for_rope_path_at, {40, uint32_t(row_y)});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(hero_on_rope, rope_state::thrown);
    expect_only(c, {});
}

// rows is the map around the hero, who stands at '@', and hero_cell is the value placed under him.
// The character above '@' decides the climbing cases: 48 below 'H' or 25 below 'C' refuses the
// throw, while 25 below 'H' allows it.
struct ThrowCase {
    const char* what;
    std::vector<std::string> rows;
    uint8_t hero_cell;
    bool thrown;
};

TEST_F(Rope, TheThrowNeedsAFirmHoldAndTheTopOfAClimb) {
    const std::vector<ThrowCase> cases = {
        {"standing on ground", {".", "@"}, 1, true},
        {"on a wall cell", {".", "@"}, 57, true},
        {"on an exit zone", {".", "@"}, 12, true},
        {"in the air", {".", "@"}, 0, false},
        {"on a hazard", {".", "@"}, 82, false},
        {"on a slope to the right", {".", "@"}, 86, false},
        {"on a slope to the left", {".", "@"}, 37, false},
        {"on a ladder below its top", {"H", "@"}, 48, false},
        {"at the top of a ladder", {".", "@"}, 48, true},
        {"on a climbable below its top", {"C", "@"}, 25, false},
        {"at the top of a climbable", {".", "@"}, 25, true},
        {"a climbable with a ladder above", {"H", "@"}, 25, true},
    };
    for (const ThrowCase& k : cases) {
        SCOPED_TRACE(k.what);
        lay_out(k.rows, k.hero_cell);
        stand();
        write32(hero_sprite_info.address() + sprite_info::direction, facing_left);
        // Sets up a hero facing left, whose drawn x is the view x - 9. A throw turns him right,
        // where the offset is 8, so slot_x has to change by one although he doesn't move on the
        // map.
        slot_x[0] = hero_view_x - 9;
        hero_thrusting = 1;
        hero_step_request = 0;
        slot_action[0] = 1;
        slot_macro_index[0] = 3;
        LibCall c = call(init_rope_at, {});
        expect_kept(c);
        if (!k.thrown) {
            // A refused throw may touch the first 31 bytes of hero_block_info and nothing else, so
            // the state, facing, action and thrust must all stay as they were set above.
            expect_only(c, {{hero_block_info.address(), hero_block_info.address() + 31}});
            continue;
        }
        EXPECT_EQ(hero_on_rope, rope_state::thrown);
        EXPECT_EQ(int32_t(rope_x), hero_start_x);
        EXPECT_EQ(int32_t(rope_low_y), hero_start_y - 10);
        EXPECT_EQ(int32_t(rope_tip_y), hero_start_y - 10);
        EXPECT_EQ(saved_facing, facing_left);
        EXPECT_EQ(read32(hero_sprite_info.address() + sprite_info::direction), facing_right);
        EXPECT_EQ(int32_t(slot_x[0]), int32_t(hero_view_x) - 8);
        EXPECT_EQ(hero_thrusting, 0);
        // slot_action holds an index into the action table, not an id. Ids 1 and 3 have no entry,
        // so from id 4 on the index is the id less 2: 15 gives 13.
        EXPECT_EQ(slot_action[0], 13) << "the entry of action 15";
        EXPECT_EQ(slot_macro_index[0], 0u);
        EXPECT_EQ(slot_frame[0], test_image(0, 6));
        EXPECT_EQ(hero_step_request, 1);
        EXPECT_EQ(hero_macro_started, 0);
        expect_moved(0, 0);
        expect_only(c, frame_writes());
    }
}

TEST_F(Rope, AHookFoundAtTheTopOfTheViewCatchesAndTheTipStopsAtIt) {
    lay_out({"@"}, 1);
    stand();
    // The view values have to agree with each other: hero_view_y is hero_start_y - pf_y = 12, and
    // slot_y lies 14 above that. The tip at hero_start_y - 10 is then pf_y + 2.
    pf_y = hero_start_y - 12;   // the view's top row: the tip starts 2 rows below it
    hero_view_y = 12;
    slot_y[0] = 12 - 14;
    rope_x = hero_start_x;
    rope_low_y = rope_tip_y = hero_start_y - 10;
    // The rope's own column gets a pass cell and the hook goes one cell to the right, so the catch
    // depends on the sideways search and not on a hook straight above.
    set_cell(hero_start_x, hero_start_y - 10, 48);
    set_cell(hero_start_x + 1, hero_start_y - 10, 28);
    hero_on_rope = rope_state::thrown;
    LibCall c = call(using_rope_at, {});
    EXPECT_EQ(hero_on_rope, rope_state::caught);
    EXPECT_EQ(int32_t(rope_tip_y), hero_start_y - 10) << "pf_y + 1 + 1, the row of the hook";
    expect_only(c, frame_writes());
}

// The state and the tip carry over from call to call, so the order of the calls is part of the
// test. From 13 the tip goes to 16 and 19. The next step would give 22, past the lower end, so it
// is held at 20 and the state becomes finished. One more frame is needed before the state is none.
TEST_F(Rope, TheMissedTipFallsBackThreeRowsAFrameToTheLowerEnd) {
    lay_out({"@"}, 1);
    stand();
    saved_facing = facing_left;
    rope_x = hero_start_x;
    rope_low_y = 20;
    rope_tip_y = 13;
    hero_on_rope = rope_state::missed;
    const int32_t tips[] = {16, 19};
    for (int32_t tip : tips) {
        call(using_rope_at, {});
        EXPECT_EQ(int32_t(rope_tip_y), tip);
        EXPECT_EQ(hero_on_rope, rope_state::missed);
    }
    call(using_rope_at, {});
    EXPECT_EQ(int32_t(rope_tip_y), 20);
    EXPECT_EQ(hero_on_rope, rope_state::finished);
    // The facing stored at the throw comes back in the frame that reaches the lower end, not in
    // the later one that clears the state.
    EXPECT_EQ(read32(hero_sprite_info.address() + sprite_info::direction), facing_left);
    EXPECT_EQ(slot_action[0], 0);
    call(using_rope_at, {});
    EXPECT_EQ(hero_on_rope, rope_state::none);
    expect_moved(0, 0);
}

TEST_F(Rope, AStateWithoutAFrameDoesNothingAndIsLoggedOnce) {
    lay_out({"@"}, 1);
    stand();
    // The flag outlives a single call, so it is cleared here. If it were already set, state 7
    // would not be logged and the first text check would fail.
    rope_state_logged = false;
    LogCapture log;
    for (uint8_t state : {uint8_t(7), uint8_t(200)}) {
        hero_on_rope = state;
        LibCall c = call(using_rope_at, {});
        expect_only(c, {});
    }
    EXPECT_NE(log.text().find("the rope is in state 7"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("state 200"), std::string::npos) << "logged once";
    // State 0 is the normal case of no rope; like the unknown states it must write nothing.
    hero_on_rope = 0;
    LibCall c = call(using_rope_at, {});
    expect_only(c, {});
}

// ---- drawing ------------------------------------------------------------------

constexpr uint32_t segment_at = 0x240000;
// One 32-bit byte offset per screen line, 240 entries of 4 bytes, filled in SetUp with line *
// line_bytes.
constexpr uint32_t offsets_at = 0x241000;
constexpr uint32_t page_at = 0x260000;
constexpr uint32_t line_bytes = 416;
constexpr uint32_t page_lines = 240;
constexpr uint32_t origin = 0x20;   // the drawing offset added to draw_buffer
constexpr uint8_t segment_colour = 0x28;

// Gives the drawing code a page, a line table and a segment routine in guest memory, then compares
// the set of changed bytes with the blocks expected. Comparing whole sets catches missing rows as
// well as stray bytes.
class RopeDrawing : public Rope {
  protected:
    void SetUp() override {
        Rope::SetUp();
        guest_copy_in(segment_at, guest_rope_segment, guest_rope_segment_size);
        rope_draw_routine = segment_at;
        for (uint32_t line = 0; line < page_lines; line++) write32(offsets_at + 4 * line, line * line_bytes);
        row_offsets = offsets_at;
        draw_buffer = page_at;
        pf_x = 100;
        pf_y = 50;
        // The rope is 5 cells right of pf_x. At 4 bytes a cell this is the 20 in add_block, so
        // changing either value means changing the other.
        rope_x = 105;
    }
    // The bytes of the page's first 48 lines that differ from `fill`.
    static std::set<uint32_t> marked(uint8_t fill) {
        std::set<uint32_t> at;
        for (uint32_t i = 0; i < 48 * line_bytes + origin + 64; i++)
            if (read8(page_at + i) != fill) at.insert(i);
        return at;
    }
    // The 16 × 4 block of view row v at the rope's x, from the origin.
    static void add_block(std::set<uint32_t>& at, int32_t v) {
        for (uint32_t line = 0; line < 4; line++)
            for (uint32_t x = 0; x < 16; x++) at.insert(origin + (4 * uint32_t(v) + line) * line_bytes + 20 + x);
    }
};

TEST_F(RopeDrawing, OneSegmentPerRowFromTheLowerEndToTheTipWithinTheView) {
    struct DrawCase {
        const char* what;
        uint8_t state;
        int32_t low, tip;        // view rows
        std::vector<int32_t> rows;
    };
    // Rows run upwards from low to tip, both included. With low 2 and tip -2, rows 0, -1 and -2
    // are dropped, so view row 0 counts as outside too. When low is above tip, as in 5 and 6, the
    // run is empty.
    const std::vector<DrawCase> cases = {
        {"three rows", rope_state::thrown, 8, 6, {8, 7, 6}},
        {"one row", rope_state::climbing, 3, 3, {3}},
        {"rows at and above the view's top are skipped", rope_state::missed, 2, -2, {2, 1}},
        {"the hero climbed over the tip: nothing", rope_state::climbing_over, 5, 6, {}},
        {"no rope out: nothing", rope_state::none, 8, 6, {}},
    };
    for (const DrawCase& k : cases) {
        SCOPED_TRACE(k.what);
        // The page is cleared for each case; otherwise the blocks of the case before would show up
        // in marked(0).
        guest_fill(page_at, 0, 48 * line_bytes + origin + 64);
        hero_on_rope = k.state;
        rope_low_y = pf_y + k.low;
        rope_tip_y = pf_y + k.tip;
        LibCall c = call(draw_rope_at, {origin});
        expect_kept(c);
        std::set<uint32_t> expected;
        for (int32_t v : k.rows) add_block(expected, v);
        EXPECT_EQ(marked(0), expected);
        for (uint32_t at : expected) EXPECT_EQ(read8(page_at + at), segment_colour) << at;
        expect_only(c, {{page_at, page_at + 48 * line_bytes + origin + 64}});
    }
}

TEST_F(RopeDrawing, TheEraseReachesThreeRowsPastTheTip) {
    struct EraseCase {
        const char* what;
        uint8_t state;
        int32_t low, tip;
        std::vector<int32_t> rows;
    };
    // The erase goes on to tip - 3: for tip 6 the last row is 3. For tip 2 it would be -1, but
    // rows 0 and -1 lie outside the view and stay, which leaves 3, 2 and 1.
    const std::vector<EraseCase> cases = {
        {"three rows and three past the tip", rope_state::thrown, 8, 6, {8, 7, 6, 5, 4, 3}},
        {"rows at and above the view's top stay", rope_state::thrown, 3, 2, {3, 2, 1}},
        {"no rope out: nothing", rope_state::none, 8, 6, {}},
    };
    for (const EraseCase& k : cases) {
        SCOPED_TRACE(k.what);
        // A non-zero fill is needed here because erasing writes 0, which would not show on a
        // cleared page.
        guest_fill(page_at, 0x11, 48 * line_bytes + origin + 64);
        hero_on_rope = k.state;
        rope_low_y = pf_y + k.low;
        rope_tip_y = pf_y + k.tip;
        LibCall c = call(erase_rope_at, {origin});
        expect_kept(c);
        std::set<uint32_t> expected;
        for (int32_t v : k.rows) add_block(expected, v);
        EXPECT_EQ(marked(0x11), expected);
        for (uint32_t at : expected) EXPECT_EQ(read8(page_at + at), 0) << at;
    }
}

}  // namespace
