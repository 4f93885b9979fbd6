// Riding platforms: the one-cell step along a track of cells 20 with stop
// cells 12, the waits at the track's ends, the start by the riding box,
// carrying the hero, the turn, the deck lifted and written back, the move
// macro's wrap and hero_exit_zone. The map routines and the macro word step
// are real; check_riding_box is a double.
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/platforms.h"
#include "game/enemies/riding_setup.h"
#include "tests/game/enemy_motion_support.h"

namespace {

constexpr uint32_t p = 3;
constexpr int32_t px = 40, py = 30;
constexpr uint32_t platform_macro = test_macros_at + 0x200;
// The view's left column. The hero's view x is his map x minus this 10, while the platform's
// slot_x is worked out from its map x directly.
constexpr int32_t view_left = 10;

// A test lays its cells first, then places the platform, which writes the deck over them, and
// lastly the hero. After a pass, expect_deck compares the whole map with the cells as they were
// laid.
class Platforms : public EnemyMotionTest {
  protected:
    void SetUp() override {
        EnemyMotionTest::SetUp();
        serve({check_riding_box_at});
        empty_platform_macro_logged = false;
        pf_x = view_left;
        // The real box test does not run here, so what matters is that the pass hands over this
        // address. Whether the hero is inside is set with set_double_result.
        riding_box[0] = -3;
        riding_box[1] = -6;
        riding_box[2] = 4;
        riding_box[3] = 0;
        put_words(platform_macro, {0x0001, 0x0002, 0xFFFF});
    }
    // The map as the test laid it, before the deck went in.
    std::vector<uint8_t> original;

    // A platform at (x, y) facing `dir`, its deck written into the map over
    // the cells the test laid, which its record keeps.
    void place_platform(int32_t x, int32_t y, uint32_t dir, uint8_t moving = 1, uint16_t wait = 0,
                        uint16_t reload = 4) {
        // The copy has to be taken before the loop below writes the deck. Track laid after this
        // call would be missing from the copy, and expect_deck would report it as damage.
        original.clear();
        for (uint32_t i = 0; i < test_map_width * test_map_rows; i++) original.push_back(read8(test_map_at + i));
        write32(pos(p) + sprite_position::map_x, uint32_t(x));
        write32(pos(p) + sprite_position::map_y, uint32_t(y));
        write32(si(p) + sprite_info::direction, dir);
        write8(si(p) + sprite_info::movement_type, 6);
        write16(si(p) + type_6_info::wait_reload, reload);
        write16(si(p) + type_6_info::wait, wait);
        write8(si(p) + type_6_info::moving, moving);
        // The left-facing images start 3 behind the right-facing ones, so macro word 1 shows image
        // 1 to the right and 4 to the left.
        write8(si(p) + sprite_info::base_image, dir == facing_right ? 0 : 3);
        slot_x[p] = x - (dir == facing_right ? 8 : 9);
        slot_y[p] = y - 14;
        slot_move_macro[p] = platform_macro;
        slot_macro_index[p] = 0;
        slot_alive[p] = 1;
        // Six cells from x - 2 to x + 3 in the row above the platform: at 40,30 these are columns
        // 38 to 43 of row 29. Each cell is saved into the record before 3 goes over it; the other
        // way round the record would hold the deck itself.
        for (int32_t i = 0; i < 6; i++) {
            write8(record() + uint32_t(i), cell(x - 2 + i, y - 1));
            set_cell(x - 2 + i, y - 1, 3);
        }
    }
    static uint32_t record() { return riding_at + 18 * p; }
    uint8_t original_cell(int32_t x, int32_t y) const { return original[size_t(y) * test_map_width + size_t(x)]; }

    // The deck stands at the platform's place, the record holds the map's own
    // cells there, and the map elsewhere is as laid.
    void expect_deck() {
        // Reads the platform's present place, so the same check serves before and after a move. A
        // deck left behind at the old place shows up as a cell differing from the copy.
        int32_t x = map_x(p), y = map_y(p);
        for (int32_t r = 0; r < int32_t(test_map_rows); r++)
            for (int32_t c = 0; c < int32_t(test_map_width); c++) {
                bool deck = r == y - 1 && c >= x - 2 && c <= x + 3;
                ASSERT_EQ(cell(c, r), deck ? 3 : original_cell(c, r)) << "cell " << c << "," << r;
            }
        for (int32_t i = 0; i < 6; i++)
            EXPECT_EQ(read8(record() + uint32_t(i)), original_cell(x - 2 + i, y - 1)) << "record byte " << i;
    }

    // The hero standing on the deck at map x hx.
    static void place_hero(int32_t hx, uint32_t facing = facing_left) {
        hero_map_x = hx;
        // One row above the deck, which itself is one row above the platform: rows 28, 29 and 30.
        hero_map_y = py - 2;
        hero_view_x = hx - view_left;
        hero_view_y = py - 2 - 5;
        slot_x[0] = hx - view_left - 9;
        slot_y[0] = py - 2 - 5 - 14;
        hero_facing = facing;
        hero_step_request = 0;
        // Also makes the box test answer yes, and that answer stays until it is changed. A test
        // that wants the hero gone has to set 0 after this call.
        set_double_result(check_riding_box_at, 1);
    }

    LibCall pass() { return call(move_type_6_at, {p}); }
    // The pass may touch the hero's records as well as the platform's, since it carries him. The
    // whole map is allowed too, because expect_deck checks it cell by cell.
    std::vector<std::pair<uint32_t, uint32_t>> platform_ranges() const {
        return plus(slot_ranges(p), {{test_map_at, test_map_at + test_map_width * test_map_rows},
                                     {record(), record() + 18},
                                     bytes_of(hero_carried),
                                     bytes_of(hero_sprite_info_19),
                                     {hero_position.address(), hero_position.address() + 16},
                                     {hero_sprite_info.address(), hero_sprite_info.address() + 4},
                                     bytes_of(hero_step_request),
                                     bytes_of(hero_exit_zone),
                                     entry_of(slot_x, 0),
                                     entry_of(slot_y, 0)});
    }
};

// ---- the step ----------------------------------------------------------------------------------

TEST_F(Platforms, TheStepFollowsTheFirstProbeThatFindsTrackOrAStop) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;   // columns 40 to 41, rows 28 to 32 (the platform at 40,30)
        int32_t dx, dy;
        uint32_t result;
    };
    // A stop cell is taken as a single step, while track above or below is followed to its far
    // end: two Ts ahead above give dy -2. With nothing ahead or below, the result is 1 and the
    // platform stays. The T in its own column and row does not count as a way on.
    const Case cases[] = {
        {"stop ahead above: diagonal up", {"..", ".S", "..", "..", ".."}, 1, -1, 0},
        {"track ahead above: climb", {".T", ".T", "..", "..", ".."}, 1, -2, 0},
        {"track ahead", {"..", "..", ".T", "..", ".."}, 1, 0, 0},
        {"stop ahead", {"..", "..", ".S", "..", ".."}, 1, 0, 0},
        {"stop ahead below: diagonal down", {"..", "..", "..", ".S", ".."}, 1, 1, 0},
        {"track ahead below: descend", {"..", "..", "..", ".T", ".T"}, 1, 2, 0},
        {"stop below", {"..", "..", "..", "S.", ".."}, 0, 1, 0},
        {"track below: sink", {"..", "..", "..", "T.", "T."}, 0, 2, 0},
        {"nothing: no way", {"..", "..", "..", "..", ".."}, 0, 0, 1},
        {"track behind only: no way", {"..", "..", "T.", "..", ".."}, 0, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fill_map(0);
        lay(px, py - 2, k.rows);
        write32(pos(p) + sprite_position::map_x, px);
        write32(pos(p) + sprite_position::map_y, py);
        slot_x[p] = px - 8;
        slot_y[p] = py - 14;
        // Calls the step by itself, so no deck is in the map, and the direction is passed as 1 or
        // -1.
        LibCall c = call(move_type_5_or_6_1_block_at, {p, 1});
        EXPECT_EQ(D0, k.result);
        EXPECT_EQ(map_x(p), px + k.dx);
        EXPECT_EQ(map_y(p), py + k.dy);
        EXPECT_EQ(int32_t(slot_x[p]), px - 8 + k.dx);
        EXPECT_EQ(int32_t(slot_y[p]), py - 14 + k.dy);
        expect_kept(c);
        expect_only(c, slot_ranges(p));
    }
    // Leftwards the probes mirror.
    fill_map(0);
    lay(px - 1, py, {"T"});
    call(move_type_5_or_6_1_block_at, {p, uint32_t(-1)});
    EXPECT_EQ(map_x(p), px - 1);
}

TEST_F(Platforms, ARunOfTrackIsFollowedForAtMostTheMapsRowCount) {
    // A column of 20s from under the platform past the map's last row, in
    // guest memory beyond the map too.
    fill_map(0);
    // 199 cells of track, more than the map has rows, so the end of the track is not what stops
    // the run. The limit is the row count, which takes the platform from row 30 to 30 +
    // test_map_rows.
    for (int32_t r = py + 1; r < py + 200; r++) write8(test_map_at + uint32_t(r) * test_map_width + px, 20);
    write32(pos(p) + sprite_position::map_x, px);
    write32(pos(p) + sprite_position::map_y, py);
    LibCall c = call(move_type_5_or_6_1_block_at, {p, 1});
    EXPECT_EQ(D0, 0u);
    EXPECT_EQ(map_y(p), py + int32_t(test_map_rows));
    // The long run has to yield on its way instead of holding up the other work until it is done.
    EXPECT_GT(c.yields, 0);
}

// ---- waiting and starting ----------------------------------------------------------------------

TEST_F(Platforms, AWaitingPlatformStaysUntilTheHeroIsInItsBoxAndStepsFromTheNextPass) {
    lay(0, py, {std::string(90, 'T')});
    place_platform(px, py, facing_right, 0, 0);
    LibCall c = pass();   // nobody on board
    EXPECT_EQ(map_x(p), px);
    EXPECT_EQ(info8(p, type_6_info::moving), 0);
    EXPECT_EQ(uint32_t(hero_carried), 0u);
    // The index is advanced before the word is read: from 0 it goes to 1, so the first image shown
    // is 2 and not 1.
    EXPECT_EQ(uint32_t(slot_macro_index[p]), 1u) << "the animation steps while waiting";
    EXPECT_EQ(uint32_t(slot_image[p]), 2u);
    ASSERT_EQ(calls_to(check_riding_box_at).size(), 1u);
    EXPECT_EQ(calls_to(check_riding_box_at)[0].args[0], uint32_t(riding_box.address()));
    EXPECT_EQ(calls_to(check_riding_box_at)[0].args[1], 1u);
    EXPECT_EQ(calls_to(check_riding_box_at)[0].args[2], p);
    expect_deck();
    expect_only(c, platform_ranges());

    place_hero(px);
    c = pass();   // the hero steps on: it starts but does not step yet
    EXPECT_EQ(info8(p, type_6_info::moving), 1);
    EXPECT_EQ(map_x(p), px);
    EXPECT_EQ(hero_sprite_info_19, 1);
    // The hero counts as carried from the pass that starts the platform, although nothing has
    // moved yet.
    EXPECT_EQ(uint32_t(hero_carried), 1u);
    EXPECT_EQ(int32_t(hero_map_x), px);
    expect_deck();

    c = pass();
    EXPECT_EQ(map_x(p), px + 1);
    EXPECT_EQ(int32_t(hero_map_x), px + 1);
    expect_deck();
}

TEST_F(Platforms, TheWaitCountsDownThenStartsThePlatformWhateverTheHeroDoes) {
    lay(0, py, {std::string(90, 'T')});
    // A wait of 2 takes two passes: 2 to 1 leaves it standing, 1 to 0 sets moving. The first step
    // would come in the pass after that.
    place_platform(px, py, facing_right, 0, 2);
    place_hero(px);
    hero_carried = 1;
    pass();
    EXPECT_EQ(info16(p, type_6_info::wait), 1u);
    EXPECT_EQ(info8(p, type_6_info::moving), 0);
    EXPECT_EQ(uint32_t(hero_carried), 1u);
    // The box test now says no, which shows that a wait running out starts the platform without
    // the hero. Only a platform whose wait is already 0 depends on him.
    set_double_result(check_riding_box_at, 0);
    hero_carried = 1;
    pass();
    EXPECT_EQ(info16(p, type_6_info::wait), 0u);
    EXPECT_EQ(info8(p, type_6_info::moving), 1);
    EXPECT_EQ(uint32_t(hero_carried), 0u) << "the run-out pass stores 0";
    EXPECT_EQ(map_x(p), px);
}

// ---- carrying the hero -----------------------------------------------------------------------

TEST_F(Platforms, ARidingHeroIsCarriedAndTurnedToThePlatformsDirectionOnBoarding) {
    lay(0, py, {std::string(90, 'T')});
    place_platform(px, py, facing_right);
    place_hero(px + 1, facing_left);
    // hero_carried at 0 marks this pass as the boarding one, and that is what turns him to the
    // platform's direction.
    hero_carried = 0;
    LibCall c = pass();
    EXPECT_EQ(map_x(p), px + 1);
    EXPECT_EQ(int32_t(slot_x[p]), px + 1 - 8);
    EXPECT_EQ(int32_t(hero_map_x), px + 2);
    EXPECT_EQ(int32_t(hero_map_y), py - 2);
    EXPECT_EQ(hero_facing, facing_right);
    EXPECT_EQ(int32_t(hero_view_x), px + 2 - view_left);
    // The drawing column goes from 22 to 24: one for the step and one because facing right takes
    // off 8 instead of 9.
    EXPECT_EQ(int32_t(slot_x[0]), px + 2 - view_left - 8);
    EXPECT_EQ(hero_step_request, 1);
    EXPECT_EQ(hero_sprite_info_19, 1);
    EXPECT_EQ(uint32_t(hero_carried), 1u);
    expect_deck();
    expect_kept(c);
    expect_only(c, platform_ranges());

    // Carried already: his facing stays his own.
    hero_facing = facing_left;
    pass();
    EXPECT_EQ(hero_facing, facing_left);
    EXPECT_EQ(int32_t(hero_map_x), px + 3);
    // This is 43 - 10 - 9 = 24, the same number as after the first pass although he moved on by
    // one. The column is worked out afresh from view x and facing; adding the step to the old
    // value would give 25.
    EXPECT_EQ(int32_t(slot_x[0]), px + 3 - view_left - 9);
}

TEST_F(Platforms, OnPlainFloorTheBoardingPassLeavesTheLatchAsItWas) {
    lay(0, py, {std::string(90, 'T')});
    // Column 42, row 28 is where the hero stands after being carried from 41. He is still moved
    // there, but with floor in that cell he is neither turned nor marked as carried.
    lay(px + 2, py - 2, {"#"});   // the hero's own cell
    place_platform(px, py, facing_right);
    place_hero(px + 1, facing_left);
    hero_carried = 0;
    pass();
    EXPECT_EQ(int32_t(hero_map_x), px + 2);
    EXPECT_EQ(hero_facing, facing_left);
    EXPECT_EQ(uint32_t(hero_carried), 0u);
}

TEST_F(Platforms, TheHeroOnTheRopeIsNeverCarried) {
    lay(0, py, {std::string(90, 'T')});
    place_platform(px, py, facing_right, 0, 0);
    // The box test would answer yes, so the empty call log below shows that the rope is looked at
    // first.
    place_hero(px);
    hero_on_rope = 1;
    hero_carried = 1;
    pass();
    EXPECT_TRUE(calls_to(check_riding_box_at).empty());
    EXPECT_EQ(info8(p, type_6_info::moving), 0) << "a spent wait needs the hero";
    EXPECT_EQ(hero_sprite_info_19, 0);
    EXPECT_EQ(uint32_t(hero_carried), 0u);
    // Sets the platform going by hand, because with the hero on the rope a spent wait does not
    // start it.
    write8(si(p) + type_6_info::moving, 1);
    pass();
    EXPECT_EQ(map_x(p), px + 1);
    EXPECT_EQ(int32_t(hero_map_x), px) << "not carried";
}

TEST_F(Platforms, AtTheTrackEndTheRiderIsPushedBackUnlessOnTheRearEdgeAndThePlatformTurnsAndWaits) {
    struct Case {
        uint32_t dir;
        int32_t hero_x;
        int32_t hero_x_after;
    };
    // The rider is pushed one column against the old direction. The deck covers columns 38 to 43,
    // so from 38, facing right, a push would put him at 37, off the deck; he therefore stays.
    // Facing left, column 43 is the same edge mirrored.
    const Case cases[] = {
        {facing_right, px, px - 1}, {facing_right, px - 2, px - 2},   // rear edge x - 2
        {facing_left, px, px + 1},  {facing_left, px + 3, px + 3},    // rear edge x + 3
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << k.dir << " hero " << k.hero_x);
        // A map without any track makes the first pass the end of the line, with no way on.
        fill_map(0);
        clear_call_log();
        place_platform(px, py, k.dir, 1, 0, 5);
        place_hero(k.hero_x);
        hero_carried = 1;
        LibCall c = pass();
        EXPECT_EQ(map_x(p), px);
        EXPECT_EQ(int32_t(hero_map_x), k.hero_x_after);
        EXPECT_EQ(direction(p), k.dir == facing_right ? facing_left : facing_right);
        EXPECT_EQ(int32_t(slot_x[p]), px - (k.dir == facing_right ? 9 : 8));
        EXPECT_EQ(info8(p, type_6_info::moving), 0);
        // The wait is loaded from wait_reload at the turn, here 5; until it has run down the
        // platform does not step.
        EXPECT_EQ(info16(p, type_6_info::wait), 5u);
        EXPECT_EQ(info8(p, sprite_info::base_image), k.dir == facing_right ? 0 : 3) << "the base image stays";
        expect_deck();
        expect_only(c, platform_ranges());
    }
}

TEST_F(Platforms, WithNoWaitAPlatformAtItsEndGoesBackOnlyWithTheHeroOnBoard) {
    lay(px - 10, py, {"TTTTTTTTTT"});   // the track ends under the platform
    // A reload of 0 leaves no wait to count down after the turn, so the hero in the box is the one
    // thing that can start it.
    place_platform(px, py, facing_right, 1, 0, 0);
    place_hero(px);
    pass();   // the end: turn, no wait
    EXPECT_EQ(direction(p), facing_left);
    EXPECT_EQ(info8(p, type_6_info::moving), 0);
    pass();   // the hero stays: it starts
    EXPECT_EQ(info8(p, type_6_info::moving), 1);
    EXPECT_EQ(map_x(p), px);
    pass();   // and steps back
    EXPECT_EQ(map_x(p), px - 1);

    // Without the hero it stays at the end.
    fill_map(0);
    place_platform(px, py, facing_left, 1, 0, 0);
    // place_hero left the answer at yes. Three passes follow because turning, starting and
    // stepping take one each, so a start without the hero would show in the place.
    set_double_result(check_riding_box_at, 0);
    pass();
    pass();
    pass();
    EXPECT_EQ(map_x(p), px);
    EXPECT_EQ(info8(p, type_6_info::moving), 0);
}

TEST_F(Platforms, ALiftClimbsAStackOfTrackInOnePassWithTheHero) {
    // The lowest of these cells, column 41 of row 29, lies under the deck, where the map reads 3.
    // The pass has to put the saved cells back before it looks for track, or it would find no way
    // to climb.
    lay(px + 1, py - 3, {"T", "T", "T"});   // rows py-3 to py-1, the top one under the deck
    // The track goes on diagonally from the top of the stack, but this pass ends at the top: the
    // platform goes from row 30 to 27, and the hero rises by the same 3 rows in map, view and
    // drawing position.
    lay(px + 2, py - 4, {"T"});
    place_platform(px, py, facing_right);
    place_hero(px);
    LibCall c = pass();
    EXPECT_EQ(map_x(p), px + 1);
    EXPECT_EQ(map_y(p), py - 3);
    EXPECT_EQ(int32_t(slot_y[p]), py - 3 - 14);
    EXPECT_EQ(int32_t(hero_map_y), py - 5);
    EXPECT_EQ(int32_t(hero_view_y), py - 2 - 5 - 3);
    EXPECT_EQ(int32_t(slot_y[0]), py - 2 - 5 - 14 - 3);
    EXPECT_EQ(int32_t(hero_map_x), px + 1);
    expect_deck();
    expect_only(c, platform_ranges());
}

TEST_F(Platforms, AStopCellStepGivesTheHeroTheMapCellAboveTheNewPlace) {
    // The platform ends at row 29, so its deck goes into row 28, right over this marker. The cell
    // must be read while the deck is lifted, as afterwards it would read 3.
    set_cell(px + 1, py - 2, 77);   // an exit marker above the stop cell
    lay(px + 1, py - 1, {"S"});
    place_platform(px, py, facing_right);
    hero_exit_zone = 0;
    place_hero(px);
    pass();
    EXPECT_EQ(map_x(p), px + 1);
    EXPECT_EQ(map_y(p), py - 1);
    EXPECT_EQ(hero_exit_zone, 77);
    EXPECT_EQ(int32_t(hero_map_y), py - 3);
    expect_deck();

    // Any cell there is stored, an empty one too; without the hero nothing is.
    fill_map(0);
    lay(px + 1, py - 1, {"S"});
    place_platform(px, py, facing_right);
    // A value that neither the map nor the deck holds, so a stored 0 can be told from no write at
    // all.
    hero_exit_zone = 0x55;
    place_hero(px);
    pass();
    EXPECT_EQ(hero_exit_zone, 0);
    fill_map(0);
    lay(px + 1, py - 1, {"S"});
    place_platform(px, py, facing_right);
    hero_exit_zone = 0x55;
    set_double_result(check_riding_box_at, 0);
    pass();
    EXPECT_EQ(hero_exit_zone, 0x55);
}

// ---- the animation -----------------------------------------------------------------------------

TEST_F(Platforms, TheMoveMacroWrapsAtItsEndAndAnEmptyOneShowsNoStep) {
    // Standing with no wait, so the passes change the animation and not the place. From index 1
    // the next word is the end mark, and the index wraps to word 1, shown as 1 + 3 = 4.
    place_platform(px, py, facing_left, 0, 0);
    slot_macro_index[p] = 1;
    pass();
    EXPECT_EQ(uint32_t(slot_macro_index[p]), 0u);
    EXPECT_EQ(uint32_t(slot_image[p]), 1u + 3u);
    EXPECT_EQ(uint32_t(slot_frame[p]), test_image(p, 4));
    pass();
    EXPECT_EQ(uint32_t(slot_image[p]), 2u + 3u);

    // With the end mark as the first word, wrapping to 0 finds the end again. The step gives up
    // there, keeps the last image and notes it in the log flag.
    put_words(platform_macro, {0xFFFF});
    slot_image[p] = 0x77;
    LibCall c = pass();
    EXPECT_EQ(uint32_t(slot_macro_index[p]), 0u);
    EXPECT_EQ(uint32_t(slot_image[p]), 0x77u);
    EXPECT_TRUE(empty_platform_macro_logged);
    expect_only(c, platform_ranges());
}

}  // namespace
