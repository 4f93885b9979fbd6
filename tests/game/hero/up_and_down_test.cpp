// Upward and downward pushes over small maps: ladder and climbable columns
// above and below, the sideways search from the cells beside a ladder and
// its end at the row's last cell, blocking cells, the delays at 9 and 10
// and their extremes, and the latched jump directions.
#include <gtest/gtest.h>

#include "game/hero/up_and_down.h"
#include "tests/game/hero_motion_support.h"

namespace {

// Each row of the table describes a small map, the cell under the hero, the two delays and the
// stick, and names the climb, jump or crouch that one push must give. The upward and downward
// routines take the stick record and leave their result in the hero's position, his flags, the
// selected action and the latch. check_for_climb_at, the search for something to climb, is also
// called directly with -1 for up and 1 for down. Fields are preloaded with odd marker values, so
// an untouched field can be told from a written one.
constexpr uint32_t kept = 0xEEEE;   // "unchanged" for the action and the latch

struct PushCase {
    const char* what;
    bool up;
    std::vector<std::string> rows;
    uint8_t hero_cell;
    uint8_t up_delay, down_delay;
    uint32_t stick;
    // A climb upwards moves the hero one row and a climb downwards three. dx is the distance
    // covered by the sideways search, such as 2 from "@.H".
    int32_t dx, dy;
    uint8_t on_ladder, on_climbable;
    uint32_t action;   // the action id selected, or kept
    uint8_t jumping, crouching, blocked;
    uint32_t latched;  // record +4 afterwards, or kept
};

// Which cells start a sideways search depends on the push: upwards 14 searches right and 31 left,
// downwards 8 searches right and 5 left. On the other push's cells no search runs, so up from 8 is
// a jump and down from 14 a crouch, even with a ladder in the row.
const std::vector<PushCase>& push_cases() {
    // A push needs a delay of at least 10: 9 gives nothing, 10 acts, and 255 acts as well, so the
    // byte is compared unsigned. The latch takes the stick's value for a jump, but a fixed 0 for a
    // climb up and 4 for a climb down: stick 3 over a climbable still latches 4.
    static const std::vector<PushCase> cases = {
        {"up with a ladder above", true, {"H", "@"}, 48, 10, 10, 8, 0, -1, 1, 0, 12, 0, 0, 0, 0},
        {"up with a climbable above", true, {"C", "@"}, 25, 10, 10, 8, 0, -1, 0, 1, 11, 0, 0, 0, 0},
        {"up on a ladder's top: a jump", true, {".", "@", "H"}, 48, 10, 10, 8, 0, 0, 0, 0, 4, 1, 0, 0, 8},
        {"up from 14: right to the ladder", true, {"..H", "@.H"}, 14, 10, 10, 8, 2, -1, 1, 0, 12, 0, 0, 0, 0},
        {"up from 31: left to the climbable", true, {"C..", "C.@"}, 31, 10, 10, 8, -2, -1, 0, 1, 11, 0, 0, 0, 0},
        {"up from 8: no search, a jump", true, {"...", "@.H"}, 8, 10, 10, 1, 0, 0, 0, 0, 4, 1, 0, 0, 1},
        {"up from 5: no search, a jump", true, {"...", "H.@"}, 5, 10, 10, 7, 0, 0, 0, 0, 4, 1, 0, 0, 7},
        {"down from 8: right to the ladder", false, {"@.H", "..H"}, 8, 10, 10, 4, 2, 3, 1, 0, 13, 0, 0, 0, 4},
        {"down from 5: left to the climbable", false, {"C.@", "C.."}, 5, 10, 10, 4, -2, 3, 0, 1, 14, 0, 0, 0, 4},
        {"down from 14: no search, a crouch", false, {"@.H"}, 14, 10, 10, 4, 0, 0, 0, 0, kept, 0, 1, 0, kept},
        {"down with a ladder below", false, {"@", "H"}, 48, 10, 10, 4, 0, 3, 1, 0, 13, 0, 0, 0, 4},
        {"down with a climbable below", false, {"@", "C"}, 25, 10, 10, 3, 0, 3, 0, 1, 14, 0, 0, 0, 4},
        {"up under a wall: nothing", true, {"=", "@"}, 0, 10, 10, 8, 0, 0, 0, 0, kept, 0, 0, 1, kept},
        {"up under a slope: nothing", true, {"\\", "@"}, 0, 10, 10, 8, 0, 0, 0, 0, kept, 0, 0, 1, kept},
        {"up with the delay at 9", true, {".", "@"}, 0, 9, 10, 8, 0, 0, 0, 0, kept, 0, 0, 1, kept},
        {"up with the delay at 0", true, {".", "@"}, 0, 0, 10, 8, 0, 0, 0, 0, kept, 0, 0, 1, kept},
        {"up with the delay at 10", true, {".", "@"}, 0, 10, 10, 8, 0, 0, 0, 0, 4, 1, 0, 0, 8},
        {"up with the delay at 255", true, {".", "@"}, 0, 255, 10, 1, 0, 0, 0, 0, 4, 1, 0, 0, 1},
        {"down with the delay at 9", false, {"@", "."}, 0, 10, 9, 4, 0, 0, 0, 0, kept, 0, 0, 0, kept},
        {"down with the delay at 10", false, {"@", "."}, 0, 10, 10, 4, 0, 0, 0, 0, kept, 0, 1, 0, kept},
        {"down with the delay at 255", false, {"@", "."}, 0, 10, 255, 5, 0, 0, 0, 0, kept, 0, 1, 0, kept},
    };
    return cases;
}

class UpAndDown : public HeroMotionTest {
  protected:
    // Shifting the ids by one against the entries exposes a routine that stores an action id where
    // the index of its entry belongs.
    void SetUp() override {
        HeroMotionTest::SetUp();
        // Entry i holds action id i + 1 (id 0 at the last entry).
        for (uint32_t i = 0; i < hero_action_count; i++)
            write8(hero_actions.address() + i * action_entry::size + action_entry::id, uint8_t((i + 1) % 15));
    }
    static void prepare(const std::vector<std::string>& rows, uint8_t hero_cell) {
        lay_out(rows, hero_cell);
        // The hero starts facing left because a climb turns him right; starting right would hide a
        // missing turn.
        write32(hero_sprite_info.address() + sprite_info::direction, facing_left);
        // A climb replaces this marker with the facing from before the turn, and the other
        // outcomes must leave it.
        saved_facing = 0x5AFE;
        hero_on_ladder = hero_on_climbable = 0;
        hero_jumping = hero_crouching = 0;
        hero_jump_step = 0x2C;
        jump_direction = kept;
        jump_last_bend = kept;
    }
    // This is the union over all outcomes. It limits stray writes, while the checks in the test
    // decide which of these fields a given push may change.
    static std::vector<std::pair<uint32_t, uint32_t>> push_writes() {
        std::vector<std::pair<uint32_t, uint32_t>> allowed = hero_writes();
        allowed.push_back({hero_sprite_info.address(), hero_sprite_info.address() + 4});
        allowed.push_back({hero_jumping.address(), hero_jumping.address() + 10});
        allowed.push_back(bytes_of(saved_facing));
        allowed.push_back(entry_of(slot_action, 0));
        allowed.push_back(entry_of(slot_macro_index, 0));
        allowed.push_back({stick_record.address() + 4, stick_record.address() + 12});
        return allowed;
    }
};

TEST_F(UpAndDown, EachPushGivesItsClimbJumpOrCrouch) {
    for (const PushCase& k : push_cases()) {
        SCOPED_TRACE(k.what);
        prepare(k.rows, k.hero_cell);
        hero_up_delay = k.up_delay;
        hero_down_delay = k.down_delay;
        stick_direction = k.stick;
        LibCall c = call(k.up ? check_which_upward_motion_at : check_which_downward_motion_at,
                         {stick_record.address()});
        const bool climb = k.on_ladder || k.on_climbable;
        // A climb turns the hero right and draws him at view x - 8.
        if (climb) {
            EXPECT_EQ(int32_t(hero_map_x), hero_start_x + k.dx);
            EXPECT_EQ(int32_t(hero_view_x), hero_start_x - 10 + k.dx);
            // The same offset as for a sprite facing right. Keeping the left-facing one would draw
            // him a pixel off after the turn.
            EXPECT_EQ(int32_t(slot_x[0]), hero_view_x - 8);
            EXPECT_EQ(int32_t(hero_map_y), hero_start_y + k.dy);
            EXPECT_EQ(int32_t(hero_view_y), hero_start_y - 5 + k.dy);
            EXPECT_EQ(int32_t(slot_y[0]), hero_start_y - 19 + k.dy);
            EXPECT_EQ(read32(hero_sprite_info.address() + sprite_info::direction), facing_right);
            EXPECT_EQ(uint32_t(saved_facing), facing_left);
        } else {
            expect_moved(0, 0);
            EXPECT_EQ(read32(hero_sprite_info.address() + sprite_info::direction), facing_left);
            EXPECT_EQ(uint32_t(saved_facing), 0x5AFEu);
        }
        EXPECT_EQ(hero_on_ladder, k.on_ladder);
        EXPECT_EQ(hero_on_climbable, k.on_climbable);
        if (k.action == kept) {
            EXPECT_EQ(slot_action[0], 0x33);
            EXPECT_EQ(slot_macro_index[0], 0x4444u);
        } else {
            // slot_action holds an entry index, and SetUp gave entry i the id i + 1: action 12 is
            // found in entry 11.
            EXPECT_EQ(slot_action[0] + 1u, k.action) << "the entry of the action id";
            EXPECT_EQ(slot_macro_index[0], 0u);
        }
        // Every push that selects an action also requests a step; a crouch or a refused push
        // leaves the marker 0x77.
        EXPECT_EQ(hero_step_request, k.action == kept ? 0x77 : 1);
        EXPECT_EQ(hero_jumping, k.jumping);
        EXPECT_EQ(int32_t(hero_jump_step), k.jumping ? 0 : 0x2C);
        EXPECT_EQ(hero_macro_started, k.jumping ? 0 : 0x55);
        EXPECT_EQ(hero_crouching, k.crouching);
        // After a climb or a downward push this flag is left unchecked, since the table's value
        // describes the upward test alone.
        if (k.up && !climb) {
            EXPECT_EQ(hero_blocked, k.blocked) << "from the cell above";
        }
        EXPECT_EQ(uint32_t(jump_direction), k.latched);
        EXPECT_EQ(uint32_t(jump_last_bend), k.jumping ? k.stick : kept);
        // A jump sets the up delay to 10 and a crouch the down delay: 255 comes back as 10, while
        // a push that did neither leaves its delay as it was.
        EXPECT_EQ(int32_t(hero_up_delay), k.jumping ? 10 : k.up_delay);
        EXPECT_EQ(int32_t(hero_down_delay), k.crouching ? 10 : k.down_delay);
        expect_kept(c);
        expect_only(c, push_writes());
    }
}

TEST_F(UpAndDown, TheSidewaysSearchEndsAtTheRowsLastCell) {
    // Nothing to climb up to the row's end: the hero stays where he began.
    for (int32_t dir : {1, -1}) {
        SCOPED_TRACE(dir);
        // With -1 for up, cell 14 sends the search to the right and cell 31 to the left, so both
        // ends of the row are reached.
        prepare({"@"}, dir > 0 ? 14 : 31);
        LibCall c = call(check_for_climb_at, {uint32_t(-1)});
        expect_moved(0, 0);
        EXPECT_EQ(hero_on_ladder, 0);
        EXPECT_EQ(hero_on_climbable, 0);
        EXPECT_GE(c.yields, 30) << "the search yields at its back-edge";
        expect_only(c, push_writes());
    }
    // A ladder in the row's last and first cells is found.
    prepare({"@"}, 14);
    // The hero is carried to the find, however far away: his map x becomes the last column here
    // and 0 in the mirrored case below.
    set_cell(int32_t(test_map_width) - 1, hero_start_y, 48);
    call(check_for_climb_at, {uint32_t(-1)});
    EXPECT_EQ(int32_t(hero_map_x), int32_t(test_map_width) - 1);
    EXPECT_EQ(hero_on_ladder, 1);
    prepare({"@"}, 31);
    set_cell(0, hero_start_y, 25);
    call(check_for_climb_at, {uint32_t(-1)});
    EXPECT_EQ(int32_t(hero_map_x), 0);
    EXPECT_EQ(hero_on_climbable, 1);
}

TEST_F(UpAndDown, CheckForClimbOnlySetsItsFlags) {
    prepare({"@"}, 0);
    // Both flags are set before a search that finds nothing, and both survive it. A caller that
    // needs a fresh answer has to clear them first, as prepare does.
    hero_on_ladder = 1;
    hero_on_climbable = 1;
    call(check_for_climb_at, {1});
    EXPECT_EQ(hero_on_ladder, 1);
    EXPECT_EQ(hero_on_climbable, 1);
}

}  // namespace
