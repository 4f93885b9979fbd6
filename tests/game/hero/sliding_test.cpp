// The hero's slide over small maps in both directions (a mirrored map with
// the slopes swapped for the left): diagonal and flat runs, ground beside
// and diagonally below, a slope straight below, empty cells, ladders passed
// and ended at, hazards, the other slope, and the end during a thrust.
#include <gtest/gtest.h>

#include "game/hero/sliding.h"
#include "game/playfield/map_cells.h"
#include "tests/game/hero_motion_support.h"

namespace {

// Drawn for the slide to the right: the hero stands on an 86.
struct SlideCase {
    // dx and dy are the total movement of one call, which makes up to two moves. dx is given for
    // the slide to the right and is multiplied by the direction in the test.
    const char* what;
    std::vector<std::string> rows;
    int32_t dx, dy;
    bool ended;
    uint8_t last_flag;   // a byte of hero_block_info set at the end, or 0xFF
};

// Marks cases where no flag is checked. It can't be 0, since offset 0 is itself a byte of
// hero_block_info.
constexpr uint8_t none = 0xFF;

const std::vector<SlideCase>& slide_cases() {
    // In the strings "\\" is a single slope character. With the slope straight below, the first
    // move goes down and the second diagonally, which gives 1 and 2. With the hazard beside, the
    // first move enters it and the second goes diagonally into the empty cells, which gives 2 and
    // 1.
    static const std::vector<SlideCase> cases = {
        {"a diagonal slope: two cells and two units", {"@...", ".\\..", "..\\.", "...\\", "...."}, 2, 2, false, none},
        {"a flat run", {"@\\\\\\"}, 2, 0, false, none},
        {"ground beside: one move, then the end", {"@##"}, 1, 0, true, block_info::ground},
        {"ground diagonally below", {"@..", ".#."}, 1, 1, true, block_info::ground},
        {"a slope straight below", {"@..", "\\..", "..."}, 1, 2, false, block_info::free},
        {"nothing around: diagonally into the empty cells", {"@..", "...", "..."}, 2, 2, false, block_info::free},
        {"a ladder beside, going on above and below", {".H.", "@H#", ".H."}, 2, 0, true, block_info::ground},
        {"a ladder's top beside", {"@H.", ".H."}, 1, 0, true, none},
        {"a climbable's bottom beside", {".C.", "@C.", "..."}, 1, 0, true, none},
        {"a hazard beside, then empty cells", {"@^.", "...", "..."}, 2, 1, false, block_info::free},
        {"a hazard diagonally below, then ground beside", {"@..", ".^#", "..."}, 2, 1, true, block_info::ground},
        {"an exit zone beside", {"@e."}, 1, 0, true, block_info::exit_zone},
        {"the other slope beside counts as nothing", {"@/.", "...", "..."}, 2, 2, false, block_info::free},
        {"a wall beside is not slid into", {"@=.", "...", "..."}, 2, 2, false, block_info::free},
    };
    return cases;
}

class Sliding : public HeroMotionTest {
  protected:
    // A slide that ends can also start a new action, so the slot's action and macro index are
    // added to the hero's usual writes.
    static std::vector<std::pair<uint32_t, uint32_t>> slide_writes() {
        std::vector<std::pair<uint32_t, uint32_t>> allowed = hero_writes();
        allowed.push_back(entry_of(slot_action, 0));
        allowed.push_back(entry_of(slot_macro_index, 0));
        return allowed;
    }
};

TEST_F(Sliding, EachMapGivesItsMovesAndEndInBothDirections) {
    for (const SlideCase& k : slide_cases()) {
        for (bool thrusting : {false, true}) {
            for (int32_t dir : {1, -1}) {
                SCOPED_TRACE(testing::Message() << k.what << ", dir " << dir << (thrusting ? ", thrusting" : ""));
                // For the left the map is mirrored and the hero stands on a 37 instead of an 86,
                // so one drawing serves both directions.
                lay_out(dir > 0 ? k.rows : mirrored(k.rows), dir > 0 ? 86 : 37);
                hero_thrusting = thrusting ? 1 : 0;
                // Each direction has its own flag byte; the one for the left is the first byte of
                // hero_block_info.
                const uint32_t flag = dir > 0 ? hero_slide_right.address() : hero_block_info.address();
                LibCall c = call(slide_at, {uint32_t(dir), flag});
                expect_moved(k.dx * dir, k.dy);
                EXPECT_EQ(hero_macro_started, 0);
                EXPECT_EQ(hero_step_request, k.dx == 0 ? 0x77 : 1);
                // During a thrust the slide still ends at the same place, but the action and its
                // macro index stay as they were. Otherwise the action becomes index 4, the table
                // entry of id 6, and its macro starts from 0.
                const bool new_action = k.ended && !thrusting;
                EXPECT_EQ(slot_action[0], new_action ? 4 : 0x33) << "the standing action's entry";
                EXPECT_EQ(slot_macro_index[0], new_action ? 0u : 0x4444u);
                if (k.last_flag != none) {
                    EXPECT_EQ(read8(hero_block_info.address() + k.last_flag), 1);
                }
                // This holds for the hazard cases too: there the hazard is met on the first move,
                // and the second leaves the record at 0.
                EXPECT_EQ(hero_hazard_cell, 0);
                expect_kept(c);
                expect_only(c, slide_writes());
            }
        }
    }
}

// The counterpart to the hazard cases above: the first move follows the slope and the second
// enters the hazard. No later move follows in this call, so the record still holds 1 afterwards.
TEST_F(Sliding, AHazardOnTheLastMoveStaysInTheRecord) {
    lay_out({"@\\^", "...", "..."}, 86);
    call(slide_at, {1, hero_slide_right.address()});
    expect_moved(2, 0);
    EXPECT_EQ(hero_hazard_cell, 1);
    EXPECT_EQ(slot_action[0], 0x33) << "the slide goes on";
}

}  // namespace
