// One frame of the hero's fall over small maps: landings on ground, slopes,
// stairs, steps and ladder ends, walls that hold him, hazards that stop him,
// the steps without descent and the last frame's second sideways step; both
// directions by mirrored maps; and the stair loop's bound.
#include <gtest/gtest.h>

#include "game/hero/falling.h"
#include "tests/game/hero_motion_support.h"

namespace {

// In a FallCase row it stands for a byte the fall must not write. The test turns it into 0x77 for
// the step request and 0x55 for the macro flag before comparing.
constexpr uint8_t unchanged = 0xEE;   // the marks lay_out leaves

struct FallCase {
    const char* what;
    std::vector<std::string> rows;   // drawn for dir +1 (or dir 0)
    int32_t dir;                     // +1 cases also run mirrored with -1
    // Values 0 to 3 pick an entry of jump_rise_steps. The rows with -1, 4 and 9 lie outside the
    // entries the test fills and expect no descent.
    int8_t step;
    // Stored just for steps 0 to 3; in the rows with other steps the number has no effect.
    int32_t rise;                    // jump_rise_steps[step]
    int32_t dx, dy;
    // falling is 0 once he has landed and 1 while the fall goes on. A hazard row keeps it at 1 and
    // expects the step request to be cleared to 0.
    uint8_t falling, step_request, macro_started;
    bool hazard;
};

// Landing puts the hero into the ground cell, not above it: with '#' two rows below '@' the
// expected dy is 2, although the table entry allows 3. A stair column lifts him the same way, so
// three '#' ahead, the lowest one row above him, give dy -3 and end in the topmost of them.
const std::vector<FallCase>& fall_cases() {
    static const std::vector<FallCase> cases = {
        {"onto ground straight down", {"@", ".", "#", "."}, 0, 3, 3, 0, 2, 0, 1, unchanged, false},
        {"down by the table entry, still falling", {"@", ".", ".", ".", ".", "."}, 0, 3, 3, 0, 3, 1, 1, unchanged,
         false},
        {"dir 0 onto a 37 below", {"@", "/"}, 0, 3, 3, 0, 1, 0, 1, 0, false},
        {"dir 0 onto an 86 below", {"@", "\\"}, 0, 3, 3, 0, 1, 0, 1, 0, false},
        {"a 37 ahead at head height", {"./", "@."}, 1, 3, 3, 1, -1, 0, 1, 0, false},
        {"an 86 ahead at head height holds him", {".\\", "@."}, 1, 3, 3, 0, 0, 1, unchanged, unchanged, false},
        {"a 37 ahead at foot height", {"@/", ".."}, 1, 3, 3, 1, 0, 0, 1, 0, false},
        {"a wall ahead at foot height holds him", {"@=", ".."}, 1, 3, 3, 0, 0, 1, unchanged, unchanged, false},
        {"a 37 below ahead", {"@.", "./"}, 1, 3, 3, 1, 1, 0, 1, 0, false},
        {"an 86 below ahead blocks: he lands in place", {"@.", ".\\", "..", ".."}, 1, 3, 3, 0, 0, 0, unchanged, unchanged,
         false},
        {"a stair column ahead", {"..", ".#", ".#", ".#", "@."}, 1, 3, 3, 1, -3, 0, 1, unchanged, false},
        {"a stair column under a wall", {".=", ".#", ".#", ".#", "@."}, 1, 3, 3, 0, -3, 0, unchanged, unchanged,
         false},
        {"a step ahead at head height", {".s", "@."}, 1, 3, 3, 1, -1, 0, 1, unchanged, false},
        {"an exit zone ahead at head height", {".e", "@."}, 1, 3, 3, 1, -1, 0, 1, unchanged, false},
        {"ground ahead at foot height", {"@#"}, 1, 3, 3, 1, 0, 0, 1, unchanged, false},
        {"ground below ahead", {"@.", "..", ".#"}, 1, 3, 3, 1, 2, 0, 1, unchanged, false},
        {"a hazard ahead at head height", {".^", "@."}, 1, 3, 3, 0, 0, 1, 0, unchanged, true},
        {"a hazard ahead at foot height", {"@^"}, 1, 3, 3, 0, 0, 1, 0, unchanged, true},
        {"a hazard below ahead", {"@.", ".^"}, 1, 3, 3, 0, 0, 1, 0, unchanged, true},
        {"a hazard two below ahead", {"@.", "..", ".^"}, 1, 3, 3, 0, 1, 1, 0, unchanged, true},
        {"a wall below ahead", {"@.", ".="}, 1, 3, 3, 0, 0, 0, unchanged, unchanged, false},
        {"past a ladder going on", {".H", "@H", ".H", ".H", ".H", ".H"}, 1, 3, 3, 1, 3, 1, 1, unchanged, false},
        {"to a ladder's bottom", {".H", "@H", ".H", ".."}, 1, 3, 3, 1, 1, 0, 1, unchanged, false},
        {"onto a ladder's top", {"@H", ".H", ".H"}, 1, 3, 3, 1, 0, 0, 1, unchanged, false},
        {"to a climbable's bottom", {".C", "@C", ".C", ".."}, 1, 3, 3, 1, 1, 0, 1, unchanged, false},
        {"a big jump's step 9: sideways only", {"@.", "..", ".."}, 1, 9, 3, 1, 0, 1, 1, unchanged, false},
        {"a big jump's step 4: sideways only", {"@.", "..", ".."}, 1, 4, 3, 1, 0, 1, 1, unchanged, false},
        {"a big jump's step 4 with a 37 ahead", {"./", "@."}, 1, 4, 3, 1, -1, 0, 1, 0, false},
        {"a table entry of 0", {"@.", "..", ".."}, 1, 2, 0, 1, 0, 1, 1, unchanged, false},
        {"a negative table entry", {"@.", "..", ".."}, 1, 2, -2, 1, 0, 1, 1, unchanged, false},
        {"step 0 with the way clear: two cells", {"@..", "...", "..."}, 1, 0, 1, 2, 1, 1, 1, unchanged, false},
        {"step 0 with a wall two ahead", {"@..", "..=", "..."}, 1, 0, 1, 1, 1, 1, 1, unchanged, false},
        {"step 0 with a ladder two ahead", {"@..", "..H", "..."}, 1, 0, 1, 1, 1, 1, 1, unchanged, false},
        {"step 0 with ground two ahead at head height", {"@.#", "...", "..."}, 1, 0, 1, 1, 1, 1, 1, unchanged,
         false},
        {"step 0, landing: no second step", {"@..", ".#.", "..."}, 1, 0, 2, 1, 1, 0, 1, unchanged, false},
        {"step -1: no descent, two cells", {"@..", "...", "..."}, 1, -1, 0, 2, 0, 1, 1, unchanged, false},
    };
    return cases;
}

class Falling : public HeroMotionTest {};

// Each row lays out its map, sets the fall state, runs a single frame and compares the move, the
// flags and the memory written. Rows with a direction run a second time on the mirrored map with
// dir and dx negated.
TEST_F(Falling, EachMapGivesItsLandingOrFallInBothDirections) {
    for (const FallCase& k : fall_cases()) {
        for (int32_t sign : {1, -1}) {
            // A straight fall has no side to mirror, so it runs once.
            if (k.dir == 0 && sign < 0) continue;
            const int32_t dir = k.dir * sign;
            SCOPED_TRACE(testing::Message() << k.what << ", dir " << dir);
            lay_out(sign > 0 ? k.rows : mirrored(k.rows));
            // Fills the table with 7, a descent that no row expects, so reading any entry but the
            // row's own shows up in dy.
            for (uint32_t i = 0; i < 4; i++) jump_rise_steps[i] = 7;
            // The bounds keep steps -1, 4 and 9 from writing outside the four entries.
            if (k.step >= 0 && k.step < 4) jump_rise_steps[uint32_t(k.step)] = k.rise;
            // Step -1 used as an index would read this long and drop him 5 rows, while that row
            // expects dy 0.
            hero_off_ground_frames = 5;   // the long before the table
            hero_falling = 1;
            hero_jump_step = k.step;
            // A direction of -1 is passed as 0xFFFFFFFF, the same 32 bits the routine reads as a
            // signed number.
            LibCall c = call(check_map_while_jump_descent_at, {uint32_t(dir)});
            expect_moved(k.dx * sign, k.dy);
            EXPECT_EQ(hero_falling, k.falling) << "falling";
            EXPECT_EQ(hero_step_request, k.step_request == unchanged ? 0x77 : k.step_request) << "step request";
            EXPECT_EQ(hero_macro_started, k.macro_started == unchanged ? 0x55 : k.macro_started) << "macro started";
            EXPECT_EQ(hero_hazard_cell, k.hazard ? 1 : 0) << "hazard";
            EXPECT_EQ(int32_t(hero_jump_step), k.step) << "the caller counts the step";
            expect_kept(c);
            std::vector<std::pair<uint32_t, uint32_t>> allowed = hero_writes();
            // A landing clears hero_falling, which the common list of the hero's writes has to be
            // extended for.
            allowed.push_back(bytes_of(hero_falling));
            expect_only(c, allowed);
        }
    }
}

// Uses different numbers for the two heights, so that the result tells which one limits the climb.
// From row 9, a limit of 10 ends at row -1; a limit of 3 would end at row 6.
TEST_F(Falling, AStairColumnRunningOnAboveTheMapStopsAfterTheMapsHeightInMoves) {
    // The bound is the playfield's height in cells (A5-5432); the map height
    // at A5-5436 is another global.
    pf_height_cells = 10;
    pf_map_height = 3;
    lay_out({"@"});
    hero_map_y = 9;
    // The column goes on to row -40, far past the map's top at row 0, so the climb has to end by
    // its count of moves and not by running out of stairs.
    for (int32_t row = -40; row < 9; row++) set_cell(hero_start_x + 1, row, 1);
    hero_falling = 1;
    hero_jump_step = 3;
    LibCall c = call(check_map_while_jump_descent_at, {1});
    EXPECT_EQ(int32_t(hero_map_y), 9 - 10);
    EXPECT_EQ(int32_t(hero_map_x), hero_start_x + 1);
    EXPECT_EQ(hero_falling, 0);
    EXPECT_GE(c.yields, 9) << "the stair loop yields at its back-edge";
    // A column inside the map is climbed whole: 9 cells from row 8 to row 0.
    for (int32_t row = -40; row < 9; row++) set_cell(hero_start_x + 1, row, 0);
    lay_out({"@"});
    // This column stops at row 0. Nine moves from row 9 reach it, one fewer than the limit, so
    // here the end of the stairs stops him.
    for (int32_t row = 0; row < 9; row++) set_cell(hero_start_x + 1, row, 28);
    hero_map_y = 9;
    hero_falling = 1;
    call(check_map_while_jump_descent_at, {1});
    EXPECT_EQ(int32_t(hero_map_y), 0);
}

}  // namespace
