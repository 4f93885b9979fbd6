// One cell sideways through the map for the hero's and an enemy's records,
// with and without the ledge check, each case in both directions: walls,
// stairs, steps, level cells, the way down, ledges, cell 20, slopes; the
// stair loop's bound; and the hero's walking parity.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/hero/stepping.h"
#include "game/playfield/map_cells.h"
#include "tests/game/sprite_support.h"

namespace {

// Each table row paints a few cells in the column beside the start, places slot 0 (the hero) or an
// enemy slot there, runs move_1_block_at once and compares the slot's records with the row's
// outcome. A position is held three times, as map, view and drawn coordinates, and a step has to
// change all three alike. Marker values written before the call separate a flag the step wrote
// from one it left alone. The later tests drive the stair loop to its bound and the hero's walking
// routine, which alternates an image flag, through pairs of steps.
constexpr uint32_t enemy = 7;
constexpr int32_t start_x = 40, start_y = 30;

// A map cell ahead: dy rows from the feet (head -1, foot 0, below +1).
struct Ahead {
    int32_t dy;
    uint8_t cell;
};

// Blocked and refused both keep the column but leave different traces: blocked sets the wall byte
// and zeroes macro_step, while refused leaves the wall byte at 0 and macro_step at its marker
// 0x55.
enum Kind : int { outcome_moved, outcome_blocked, outcome_refused };

struct Outcome {
    Kind kind;
    // Rows moved, negative upwards. It counts for a blocked step too: over a slope the column
    // stays and the row still grows by 1.
    int32_t dy;
};

// The cells are given relative to the feet and without a column, so one row serves both directions
// and both slots.
struct StepCase {
    const char* what;
    std::vector<Ahead> cells;
    uint32_t ledge;
    uint8_t type;       // movement type in sprite_info +22
    Outcome hero, enemy;
    // This also pins where the search stopped: cell_20, for example, can only come from the row
    // below, after the free head and foot rows.
    uint32_t last_field;   // a field the last record tested must hold
    // Selects a 32-bit read. Guest longs are big-endian, so a byte read of a long holding 1 would
    // return its high byte, 0.
    bool last_long;
};

// The value lies beyond the 31 bytes of the record, so it cannot collide with the offset of a real
// field.
constexpr uint32_t nothing_set = 0xFF;   // the wall above the stairs, its flag cleared: all 0

constexpr Outcome moved(int32_t dy) { return {outcome_moved, dy}; }
constexpr Outcome blocked(int32_t dy = 0) { return {outcome_blocked, dy}; }
constexpr Outcome refused() { return {outcome_refused, 0}; }

// Stairs are followed upward until a cell that is no stair: cells 1, 28 and 74 in rows -1 to -3
// give moved(-3), whether a wall or a free cell ends the run. A hit at foot height ends the search
// before the row below is looked at, which is why a hazard in row 0 with the ledge check on is not
// refused for the empty cell under it.
const std::vector<StepCase>& step_cases() {
    // The ledge argument matters once the search reaches the row below. An empty cell there is
    // stepped down into without the check (+1) and refused with it. Cell 20 counts as such a ledge
    // for movement type 1 but not for type 6. Cell 3 lifts the hero by 1, while an enemy passes it
    // over, finds the empty row below and drops by 1.
    static const std::vector<StepCase> cases = {
        {"a wall at head height over a free foot row", {{-1, 57}}, 0, 1, blocked(), blocked(), block_info::wall, false},
        {"a wall at foot height under a free head row", {{0, 57}}, 0, 1, blocked(), blocked(), block_info::wall, false},
        {"three stairs under a wall", {{-1, 1}, {-2, 28}, {-3, 74}, {-4, 57}}, 0, 1, moved(-3), moved(-3),
         nothing_set, false},
        {"three stairs with ledge check", {{-1, 74}, {-2, 1}, {-3, 1}}, 1, 1, moved(-3), moved(-3), block_info::free,
         false},
        {"a stair of cell 3: the hero's only", {{-1, 3}}, 0, 1, moved(-1), moved(1), block_info::free, false},
        {"a step cell 14 at head height", {{-1, 14}}, 0, 1, moved(-1), moved(-1), block_info::ground_14, false},
        {"a step cell 5 at head height", {{-1, 5}}, 0, 1, moved(-1), moved(-1), block_info::ground_5, false},
        {"a hazard at head height", {{-1, 82}}, 0, 1, moved(-1), moved(-1), block_info::hazard, false},
        {"an exit zone at head height", {{-1, 12}}, 0, 1, moved(-1), moved(-1), block_info::exit_zone, false},
        {"a hazard at foot height", {{0, 82}}, 1, 1, moved(0), moved(0), block_info::hazard, false},
        {"an exit zone at foot height", {{0, 12}}, 1, 1, moved(0), moved(0), block_info::exit_zone, false},
        {"a floor at foot height", {{0, 1}}, 1, 1, moved(0), moved(0), block_info::ground, false},
        {"a ladder at foot height", {{0, 48}}, 1, 1, moved(0), moved(0), block_info::ladder, true},
        {"a climbable at foot height", {{0, 25}}, 1, 1, moved(0), moved(0), block_info::climbable, true},
        {"an empty cell below", {}, 0, 1, moved(1), moved(1), block_info::free, false},
        {"an empty cell below, ledge check", {}, 1, 1, refused(), refused(), block_info::free, false},
        {"a floor below, ledge check", {{1, 1}}, 1, 1, moved(1), moved(1), block_info::ground, false},
        {"cell 20 below", {{1, 20}}, 0, 1, moved(1), moved(1), block_info::cell_20, false},
        {"cell 20 below, ledge check, type 1", {{1, 20}}, 1, 1, refused(), refused(), block_info::cell_20, false},
        {"cell 20 below, ledge check, type 6", {{1, 20}}, 1, 6, moved(1), moved(1), block_info::cell_20, false},
        {"a slope left below", {{1, 37}}, 0, 1, blocked(1), blocked(1), block_info::slide_left, true},
        {"a slope right below, ledge check", {{1, 86}}, 1, 1, blocked(1), blocked(1), block_info::slide_right, true},
        {"a wall below", {{1, 57}}, 0, 1, blocked(), blocked(), block_info::wall, false},
        {"a wall below, ledge check", {{1, 57}}, 1, 1, blocked(), blocked(), block_info::wall, false},
    };
    return cases;
}

class Stepping : public SpriteTest {
  protected:
    // Places the slot at the start, facing `dir`, with marked step flags.
    static void place(uint32_t slot, uint32_t dir, uint8_t type) {
        const uint32_t pos = slot_position[slot], si = slot_info[slot];
        write32(pos + sprite_position::view_x, uint32_t(start_x - 10));
        write32(pos + sprite_position::view_y, uint32_t(start_y - 5));
        write32(pos + sprite_position::map_x, uint32_t(start_x));
        write32(pos + sprite_position::map_y, uint32_t(start_y));
        // The drawn x depends on the facing: 40 - 10 - 8 = 22 to the right, 21 to the left. The
        // test therefore reads it back before the call and checks only the difference.
        slot_x[slot] = start_x - 10 - (int32_t(dir) > 0 ? 8 : 9);
        slot_y[slot] = start_y - 5 - 14;
        write32(si + sprite_info::direction, int32_t(dir) > 0 ? 2 : 6);
        // The expected written values are 0 and 1, so the markers 0x77 and 0x55 cannot pass for a
        // flag that the step really set.
        write8(si + sprite_info::step_flag, 0x77);
        write8(si + sprite_info::macro_step, 0x55);
        write8(si + sprite_info::movement_type, type);
        // This byte follows the 31 that a step may fill; a clear running one byte too far would
        // destroy the marker.
        write8(slot_block_info[slot] + 31, 0x31);
    }
    // Half-open ranges: 16 bytes of position, the two flag bytes at +15 and +16, the 31 bytes of
    // block_info and the slot's drawn x and y. Direction and movement type stay outside them.
    static std::vector<std::pair<uint32_t, uint32_t>> slot_writes(uint32_t slot) {
        const uint32_t pos = slot_position[slot], si = slot_info[slot], bi = slot_block_info[slot];
        return {{pos, pos + 16}, {si + 15, si + 17}, {bi, bi + 31}, entry_of(slot_x, slot), entry_of(slot_y, slot)};
    }
};

TEST_F(Stepping, EachMapAheadGivesItsOutcomeForTheHeroAndAnEnemyInBothDirections) {
    for (const StepCase& k : step_cases()) {
        for (uint32_t slot : {0u, enemy}) {
            for (int32_t dir : {1, -1}) {
                SCOPED_TRACE(testing::Message() << k.what << (slot ? ", enemy" : ", hero") << ", dir " << dir);
                // Without the refill, the column painted for the previous direction or case would
                // still be in the map.
                fill_map(0);
                for (const Ahead& a : k.cells) set_cell(start_x + dir, start_y + a.dy, a.cell);
                place(slot, uint32_t(dir), k.type);
                const Outcome& o = slot ? k.enemy : k.hero;
                const uint32_t pos = slot_position[slot], si = slot_info[slot], bi = slot_block_info[slot];
                const int32_t drawn_x = slot_x[slot], drawn_y = slot_y[slot];
                LibCall c = call(move_1_block_at, {slot, uint32_t(dir), k.ledge});
                const int32_t dx = o.kind == outcome_moved ? dir : 0;
                // Traced for three stairs to the left: map (40, 30) becomes (39, 27), view (30,
                // 25) becomes (29, 22) and drawn (21, 11) becomes (20, 8).
                EXPECT_EQ(int32_t(read32(pos + sprite_position::map_x)), start_x + dx);
                EXPECT_EQ(int32_t(read32(pos + sprite_position::view_x)), start_x - 10 + dx);
                EXPECT_EQ(int32_t(slot_x[slot]), drawn_x + dx);
                EXPECT_EQ(int32_t(read32(pos + sprite_position::map_y)), start_y + o.dy);
                EXPECT_EQ(int32_t(read32(pos + sprite_position::view_y)), start_y - 5 + o.dy);
                EXPECT_EQ(int32_t(slot_y[slot]), drawn_y + o.dy);
                EXPECT_EQ(read8(si + sprite_info::step_flag), o.kind == outcome_moved ? 1 : 0);
                EXPECT_EQ(read8(si + sprite_info::macro_step), o.kind == outcome_blocked ? 0 : 0x55);
                EXPECT_EQ(read8(bi + block_info::wall), o.kind == outcome_blocked ? 1 : 0);
                if (k.last_field == nothing_set)
                    for (uint32_t b = 0; b < 31; b++) EXPECT_EQ(read8(bi + b), 0) << "block_info +" << b;
                else
                    EXPECT_EQ(k.last_long ? read32(bi + k.last_field) : read8(bi + k.last_field), 1u)
                        << "the last cell tested";
                EXPECT_EQ(read32(si + sprite_info::direction), dir > 0 ? 2u : 6u) << "facing is the caller's";
                expect_kept(c);
                expect_only(c, slot_writes(slot));
            }
        }
    }
}

TEST_F(Stepping, AStairColumnRunningOnAboveTheMapStopsAfterTheMapsHeightInMoves) {
    // The column fills the map's rows above the feet and goes on in the
    // memory above the map; the map is 10 rows high.
    // The bound is the playfield's height in cells (A5-5432); the map height
    // at A5-5436 is another global.
    pf_height_cells = 10;
    // With 3 here and 10 in pf_height_cells, a loop bounded by the wrong global would end at row 6
    // instead of row -1.
    pf_map_height = 3;
    const int32_t y = 9;
    // The column reaches far past the expected stop at row -1, so it is the bound, not the end of
    // the stairs, that ends the climb.
    for (int32_t row = -40; row < y; row++) set_cell(start_x + 1, row, 1);
    place(enemy, 1, 1);
    // place puts the feet in row 30. Only the map row is moved to 9, so view and drawn y no longer
    // match it and are not checked here.
    write32(slot_position[enemy] + sprite_position::map_y, uint32_t(y));
    LibCall c = call(move_1_block_at, {enemy, 1, 0});
    EXPECT_EQ(int32_t(read32(slot_position[enemy] + sprite_position::map_y)), y - 10);
    EXPECT_EQ(int32_t(read32(slot_position[enemy] + sprite_position::map_x)), start_x + 1);
    EXPECT_EQ(read8(slot_info[enemy] + sprite_info::step_flag), 1);
    EXPECT_GE(c.yields, 9) << "the stair loop yields at its back-edge";
    // A column inside the map is climbed whole: 9 cells from row 8 to row 0.
    for (int32_t row = -40; row < y; row++) set_cell(start_x + 1, row, 0);
    // Rows 8 to 0 hold nine stairs, one fewer than the bound of 10, so the free cell in row -1
    // ends this climb.
    for (int32_t row = 0; row < y; row++) set_cell(start_x + 1, row, 28);
    place(enemy, 1, 1);
    write32(slot_position[enemy] + sprite_position::map_y, uint32_t(y));
    call(move_1_block_at, {enemy, 1, 0});
    EXPECT_EQ(int32_t(read32(slot_position[enemy] + sprite_position::map_y)), 0);
}

// The image flag takes the parity as it was before the step, and the parity then flips: from 0 two
// steps give 0, 1 and from 1 they give 1, 0.
TEST_F(Stepping, TheHerosWalkingImageAdvancesOnEverySecondUnblockedStep) {
    for (uint32_t first : {0u, 1u}) {
        SCOPED_TRACE(first);
        fill_map(0);
        for (int32_t x = 0; x < 96; x++) set_cell(x, start_y, 1);   // a floor to walk on
        place(0, 1, 0);
        walk_step_parity = first;
        std::vector<uint8_t> started;
        for (int step = 0; step < 2; step++) {
            LibCall c = call(check_map_while_walking_at, {1});
            started.push_back(hero_macro_started);
            EXPECT_EQ(int32_t(hero_map_x), start_x + 1 + step);
            expect_kept(c);
            std::vector<std::pair<uint32_t, uint32_t>> allowed = slot_writes(0);
            allowed.push_back(bytes_of(walk_step_parity));
            expect_only(c, allowed);
        }
        EXPECT_EQ(uint32_t(walk_step_parity), first) << "back at its first value";
        EXPECT_EQ(started, (std::vector<uint8_t>{uint8_t(first), uint8_t(1 - first)}));
    }
    // A blocked step keeps the parity and leaves the image to be shown again.
    set_cell(start_x + 3, start_y - 1, 57);
    // After the last pass the hero stands at start_x + 2 with the wall one column ahead at head
    // height. Both values start at 1, so clearing the image flag and keeping the parity are both
    // visible.
    walk_step_parity = 1;
    hero_macro_started = 1;
    call(check_map_while_walking_at, {1});
    EXPECT_EQ(hero_blocked, 1);
    EXPECT_EQ(hero_macro_started, 0);
    EXPECT_EQ(uint32_t(walk_step_parity), 1u);
    EXPECT_EQ(int32_t(hero_map_x), start_x + 2);
}

}  // namespace
