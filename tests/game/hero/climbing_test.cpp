// The climb over small maps: a normal step up and down, the top exit after a
// normal step below a gap, an exit zone above
// and below, the climb over the top and its latched continuation, the top
// exit, down from the top edge, the foot on ground and in the air, a slope
// beside, a wall beside, the jump off (both sides by mirrored maps), and the
// diagonal sticks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hero/climbing.h"
#include "tests/game/hero_motion_support.h"

namespace {

// In a ClimbCase row this value means the call must leave the field alone. The test then expects
// the value the field held before: entry_before for the action, 0x4444 for the macro index.
// jump_last_bend is loaded with this number itself, so it is compared directly.
constexpr uint32_t kept = 0xEEEE;
// The byte-sized mark. The two delays are loaded with it before the call and compared as they
// stand, while step_request and macro_started swap it for 0x77 and 0x55 in the comparison.
constexpr uint8_t kept8 = 0xEE;

// Puts `above` ladder rows, each one cell wide, on top of `rest`. column(9, {".", "H", "@"}) gives
// twelve rows with the hero in the last, a rung just above him and the gap two cells above him.
std::vector<std::string> column(int above, const std::vector<std::string>& rest) {
    std::vector<std::string> rows(size_t(above), "H");
    rows.insert(rows.end(), rest.begin(), rest.end());
    return rows;
}

// The rows fill this struct by position, so a new or moved field must be matched in each row.
// Values describe the run to the right; the test derives the run to the left from them.
struct ClimbCase {
    const char* what;
    std::vector<std::string> rows;   // the hero's own cell is a 48
    uint32_t stick, latched;
    uint32_t entry_before;           // slot_action[0]: 11 climbing (id 12), 12 climbing over (id 13)
    // Cells moved from the start, up being negative. The mirrored run negates dx and leaves dy as
    // it is.
    int32_t dx, dy;
    uint8_t on_ladder;
    uint32_t entry_after;            // or kept
    uint32_t macro_index;            // or kept
    uint32_t facing;                 // afterwards
    uint32_t latched_after;
    uint8_t step_request, macro_started;
    uint8_t up_delay, down_delay;    // afterwards, or kept8
    uint8_t jumping;
    bool mirror;                     // a sideways case, also run to the left
};

const std::vector<ClimbCase>& climb_cases() {
    // Two rows show how the height left decides the step. With twelve rungs above, stick 8 moves
    // him one cell and keeps entry 11. With five rungs and then a gap, the same stick moves him
    // three cells, switches to entry 12 and latches 8.
    static const std::vector<ClimbCase> cases = {
        {"a step up", column(12, {"@"}), 8, 0, 11, 0, -1, 1, kept, kept, 2, 0, 1, 1, kept8, kept8, 0, false},
        {"a step up-right", column(12, {"@"}), 1, 0, 11, 0, -1, 1, kept, kept, 2, 0, 1, 1, kept8, kept8, 0, false},
        {"a step up below a gap in the column: the top exit", column(9, {".", "H", "@"}), 8, 0, 11, 0, -1, 0, 14, 0,
         6, 0, 1, 1, 0, kept8, 0, false},
        {"an exit zone above", {"e", "@"}, 7, 0, 11, 0, -1, 1, kept, kept, 2, 0, kept8, kept8, kept8, kept8, 0, false},
        {"nothing to climb above", {".", "@"}, 8, 0, 11, 0, 0, 1, kept, kept, 2, 0, kept8, kept8, kept8, kept8, 0,
         false},
        {"near the top: climbing over starts", {".", "H", "H", "H", "H", "H", "@"}, 8, 0, 11, 0, -3, 1, 12, 0, 2, 8,
         1, kept8, kept8, kept8, 0, false},
        {"climbing over goes on by the latch", {".", "H", "H", "H", "H", "H", "@"}, 0, 8, 12, 0, -3, 1, kept, kept, 2,
         8, 1, 1, kept8, kept8, 0, false},
        {"over the top: standing", {".", ".", "H", "@"}, 8, 0, 11, 0, -3, 0, 14, 0, 6, 8, 1, kept8, 0, kept8, 0,
         false},
        {"a step down by the latch", column(12, {"@", "H", "H"}), 0, 4, 12, 0, 1, 1, 11, kept, 2, 0, 1, 1, kept8, kept8, 0, false},
        {"an exit zone below", {"@", "e"}, 4, 0, 11, 0, 1, 1, kept, kept, 2, 0, kept8, kept8, kept8, kept8, 0, false},
        {"down from the edge: three units", {"@", "H", "H", "H", "H", "H"}, 5, 0, 12, 0, 3, 1, kept, kept, 2, 0, 1, 1,
         kept8, kept8, 0, false},
        {"down from the edge of a short column, then the air", {"@", "H", "."}, 4, 0, 12, 0, 2, 0, kept, kept, 6, 0,
         1, 1, kept8, kept8, 0, false},
        {"the foot on ground", {"@", "#"}, 3, 0, 11, 0, 0, 0, 14, 0, 6, 0, kept8, kept8, kept8, 0, 0, false},
        {"the foot with ground diagonally below", {"@.", ".#"}, 4, 0, 11, 0, 0, 0, 14, 0, 6, 0, kept8, kept8, kept8, 0,
         0, false},
        {"the foot in the air", {"@", "."}, 4, 0, 11, 0, 1, 0, kept, kept, 6, 0, kept8, kept8, kept8, kept8, 0, false},
        {"a slope two cells beside", {"../", "@.."}, 2, 0, 11, 2, -1, 0, 3, 1, 2, 0, 1, kept8, kept8, kept8, 0, true},
        {"a wall before the slope", {".=/", "@.."}, 2, 0, 11, 0, 0, 1, kept, kept, 2, 0, kept8, kept8, kept8, kept8, 0,
         true},
        {"three free cells: the jump off", {"....", "@..."}, 2, 0, 11, 3, -1, 0, 4, 0, 2, 2, 1, 0, 10, kept8, 1,
         true},
        {"no direction", {"H", "@"}, 0, 0, 11, 0, 0, 1, kept, kept, 2, 0, kept8, kept8, kept8, kept8, 0, false},
    };
    return cases;
}

class Climbing : public HeroMotionTest {
  protected:
    void SetUp() override {
        HeroMotionTest::SetUp();
        // Makes ids differ from entry indexes: entry 11 gets id 12, entry 12 gets id 13 and entry
        // 14 gets id 0. climb_at is passed ids while slot_action holds indexes, so mixing up the
        // two shows as an entry that is off by one.
        for (uint32_t i = 0; i < hero_action_count; i++)
            write8(hero_actions.address() + i * action_entry::size + action_entry::id, uint8_t((i + 1) % 15));
    }
    // Builds the address ranges, each a start and an end, that a climb may change, on top of the
    // hero's usual ones. A climb that starts to write another global needs its range added here,
    // or expect_only reports it.
    static std::vector<std::pair<uint32_t, uint32_t>> climb_writes() {
        std::vector<std::pair<uint32_t, uint32_t>> allowed = hero_writes();
        allowed.push_back({hero_sprite_info.address(), hero_sprite_info.address() + 4});
        allowed.push_back({hero_jumping.address(), hero_jumping.address() + 10});
        allowed.push_back(bytes_of(climb_step_parity));
        allowed.push_back(entry_of(slot_action, 0));
        allowed.push_back(entry_of(slot_macro_index, 0));
        // The twelve bytes take in jump_direction at +4 and jump_last_bend at +8, both of which a
        // jump off the ladder sets.
        allowed.push_back({stick_record.address(), stick_record.address() + 12});
        return allowed;
    }
};

// SetUp runs once for the whole table, so the body sets the state again before each call;
// otherwise a row would start from what the row before it left.
TEST_F(Climbing, EachClimbGivesItsMoveOrExit) {
    for (const ClimbCase& k : climb_cases()) {
        for (int32_t sign : {1, -1}) {
            if (sign < 0 && !k.mirror) continue;
            // Mirrors the stick about the vertical: 2 becomes 6 and 1 becomes 7. Since 0 and 8
            // would change places, a row may set `mirror` only with a sideways or diagonal stick.
            const uint32_t stick = sign > 0 ? k.stick : 8 - k.stick;
            SCOPED_TRACE(testing::Message() << k.what << ", stick " << stick);
            lay_out(sign > 0 ? k.rows : mirrored(k.rows), 48);
            write32(hero_sprite_info.address() + sprite_info::direction, facing_right);
            slot_x[0] = hero_view_x - 8;
            // Differs on purpose from the facing just written. Exits such as the top exit are
            // expected to end with 6, which shows that the saved facing came back.
            saved_facing = facing_left;
            hero_on_ladder = 1;
            hero_on_climbable = 0;
            hero_jumping = 0;
            // An arbitrary mark: the jump off must reset the step to 0, and the other rows must
            // leave 0x2C in place.
            hero_jump_step = 0x2C;
            hero_up_delay = kept8;
            hero_down_delay = kept8;
            // Gives each row the same parity to start from, whatever the climb before it left
            // there.
            climb_step_parity = 1;
            slot_action[0] = uint8_t(k.entry_before);
            stick_direction = stick;
            jump_direction = k.latched;
            jump_last_bend = kept;
            // The first two arguments are the ids for climbing and for climbing over. The third is
            // the flag that tells which cells can be climbed, and the fourth is the stick record
            // holding the direction and its latch.
            LibCall c = call(climb_at, {12, 13, hero_ladder_cell.address(), stick_record.address()});
            const int32_t dx = k.dx * sign;
            EXPECT_EQ(int32_t(hero_map_x), hero_start_x + dx);
            EXPECT_EQ(int32_t(hero_view_x), hero_start_x - 10 + dx);
            // Without a sideways move the drawn x keeps the offset of 8 it had before the call,
            // even when the exit turns him to 6. A sideways move places him anew, 8 cells left of
            // the view x to the right and 9 to the left.
            if (dx == 0) {
                EXPECT_EQ(int32_t(slot_x[0]), hero_view_x - 8);
            } else {
                EXPECT_EQ(int32_t(slot_x[0]), hero_view_x - (sign > 0 ? 8 : 9));
            }
            EXPECT_EQ(int32_t(hero_map_y), hero_start_y + k.dy);
            EXPECT_EQ(int32_t(hero_view_y), hero_start_y - 5 + k.dy);
            // The drawn y stays 14 above the view y: 5 + 14 = 19 above the map row he started on.
            EXPECT_EQ(int32_t(slot_y[0]), hero_start_y - 19 + k.dy);
            EXPECT_EQ(hero_on_ladder, k.on_ladder);
            EXPECT_EQ(hero_on_climbable, 0);
            EXPECT_EQ(uint32_t(slot_action[0]), k.entry_after == kept ? k.entry_before : k.entry_after);
            EXPECT_EQ(slot_macro_index[0], k.macro_index == kept ? 0x4444u : k.macro_index);
            // A mirrored row ends facing left only if he moved. The wall before the slope has dx
            // 0, so he still faces right in both runs.
            const uint32_t facing = k.dx != 0 && sign < 0 ? facing_left : k.facing;
            EXPECT_EQ(read32(hero_sprite_info.address() + sprite_info::direction), facing) << "facing";
            const uint32_t latched = k.latched_after == 2 && sign < 0 ? 6 : k.latched_after;
            EXPECT_EQ(uint32_t(jump_direction), latched) << "record +4";
            EXPECT_EQ(uint32_t(jump_last_bend), k.jumping ? latched : kept) << "record +8";
            EXPECT_EQ(hero_step_request, k.step_request == kept8 ? 0x77 : k.step_request);
            EXPECT_EQ(hero_macro_started, k.macro_started == kept8 ? 0x55 : k.macro_started);
            EXPECT_EQ(hero_up_delay, k.up_delay);
            EXPECT_EQ(hero_down_delay, k.down_delay);
            EXPECT_EQ(hero_jumping, k.jumping);
            EXPECT_EQ(int32_t(hero_jump_step), k.jumping ? 0 : 0x2C);
            expect_kept(c);
            expect_only(c, climb_writes());
        }
    }
}

// Tries the cell right below the hero and the three cells on each side, from one row above him to
// one row below. One cell of 57 is set per pass, so each must end the climb by itself, without
// moving him.
TEST_F(Climbing, AnyOfTheSevenCellsAroundTheOneBelowTheFootIsGround) {
    const int32_t around[7][2] = {{0, 1}, {1, -1}, {1, 0}, {1, 1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (const auto& at : around) {
        SCOPED_TRACE(testing::Message() << at[0] << ", " << at[1]);
        lay_out({"@"}, 48);
        set_cell(hero_start_x + at[0], hero_start_y + at[1], 57);
        hero_on_ladder = 1;
        slot_action[0] = 11;
        stick_direction = 4;
        jump_direction = 0;
        call(climb_at, {12, 13, hero_ladder_cell.address(), stick_record.address()});
        EXPECT_EQ(hero_on_ladder, 0);
        EXPECT_EQ(slot_action[0], 14) << "standing";
        EXPECT_EQ(int32_t(hero_map_y), hero_start_y);
    }
}

// Nine ladder cells end eight rows above the start. Three calls of three cells each bring him to
// nine rows above it, one past the topmost rung.
TEST_F(Climbing, ClimbingOverTheTopRunsOnWithTheStickReleasedUntilHeStands) {
    lay_out(column(8, {"@"}), 48);
    for (int32_t row = 0; row < 9; row++) set_cell(hero_start_x, hero_start_y - 8 + row, 48);
    hero_on_ladder = 1;
    slot_action[0] = 11;
    stick_direction = 8;
    jump_direction = 0;
    int frames = 0;
    // The limit of 20 turns a climb that stops short into a failed count instead of an endless
    // loop.
    while (hero_on_ladder != 0 && frames < 20) {
        call(climb_at, {12, 13, hero_ladder_cell.address(), stick_record.address()});
        // From the second call on, just the 8 latched in jump_direction keeps him moving.
        stick_direction = 0;
        frames++;
    }
    // The cell 11 above is not a ladder from the start: 3 units a frame
    // up to the top row of the column.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(int32_t(hero_map_y), hero_start_y - 9);
    EXPECT_EQ(slot_action[0], 14) << "standing";
    EXPECT_EQ(uint32_t(jump_direction), 8u);
}

// The same routine serves both kinds of column, told apart by the flag address and the two ids.
// Cells of 25 carry him one cell up with hero_climbable_cell and leave him in place with
// hero_ladder_cell.
TEST_F(Climbing, AClimbableColumnIsClimbedByItsOwnFlag) {
    lay_out(column(12, {"@"}), 25);
    for (int32_t row = 0; row < 12; row++) set_cell(hero_start_x, hero_start_y - 12 + row, 25);
    hero_on_climbable = 1;
    stick_direction = 8;
    jump_direction = 0;
    call(climb_at, {11, 14, hero_climbable_cell.address(), stick_record.address()});
    EXPECT_EQ(int32_t(hero_map_y), hero_start_y - 1);
    // The ladder's flag finds nothing climbable in a column of 25s.
    lay_out(column(12, {"@"}), 25);
    for (int32_t row = 0; row < 12; row++) set_cell(hero_start_x, hero_start_y - 12 + row, 25);
    call(climb_at, {12, 13, hero_ladder_cell.address(), stick_record.address()});
    EXPECT_EQ(int32_t(hero_map_y), hero_start_y);
}

}  // namespace
