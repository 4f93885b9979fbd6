// The raft: the five sites by (playfield, came_from), the low byte of
// came_from, the first live platform moved with its deck, and no change
// elsewhere. The block writers are real.
#include <gtest/gtest.h>

#include "game/enemies/platforms.h"
#include "game/enemies/raft.h"
#include "tests/game/enemy_motion_support.h"

namespace {

// The furthest site stands at x 221, so its deck reaches x 224, and the lowest site is at y 53. A
// narrower or shorter map would put those cells in another row or past the end.
constexpr uint32_t wide_map_width = 240;
constexpr uint32_t wide_map_rows = 60;
constexpr int32_t start_x = 30, start_y = 20;

class Raft : public EnemyMotionTest {
  protected:
    void SetUp() override {
        EnemyMotionTest::SetUp();
        pf_map_width = wide_map_width;
        reset();
    }
    // A map whose every cell names its place, so that a restore shows.
    static void reset() {
        // Cells run from 100 to 106, so an untouched cell can't be mistaken for a deck cell, which
        // is 3.
        for (uint32_t i = 0; i < wide_map_width * wide_map_rows; i++) write8(test_map_at + i, uint8_t(100 + i % 7));
        // Slot 2 is dead while 5 and 9 live, so 5 is the first live platform and 9 shows that the
        // search stops there.
        for (uint32_t s : {2u, 5u, 9u}) set_platform(s, s != 2);
    }
    static uint8_t map_cell(int32_t x, int32_t y) {
        return read8(test_map_at + uint32_t(y) * wide_map_width + uint32_t(x));
    }
    // This must stay the same formula as the fill in reset: it gives a cell's first value even
    // while a deck covers it.
    static uint8_t laid(int32_t x, int32_t y) { return uint8_t(100 + (uint32_t(y) * wide_map_width + uint32_t(x)) % 7); }
    static uint32_t record(uint32_t slot) { return riding_at + 18 * slot; }
    // A platform at its start with its deck in the map (the dead one's too:
    // the map is only checked where the live slots stand).
    static void set_platform(uint32_t slot, bool alive) {
        // Slot 5 starts at x 80 with its deck on 78 to 83; ten columns between slots keep the
        // six-cell decks apart.
        int32_t x = start_x + 10 * int32_t(slot), y = start_y;
        write32(pos(slot) + sprite_position::map_x, uint32_t(x));
        write32(pos(slot) + sprite_position::map_y, uint32_t(y));
        write32(si(slot) + sprite_info::direction, facing_right);
        write8(si(slot) + sprite_info::movement_type, 6);
        write8(si(slot) + sprite_info::base_image, 0);
        write16(si(slot) + 36, 0);
        write8(si(slot) + 38, 0);
        slot_alive[slot] = alive ? 1 : 0;
        slot_x[slot] = x - 8;
        slot_y[slot] = y - 14;
        if (!alive) return;
        for (int32_t i = 0; i < 6; i++) {
            // The cell is saved before it is overwritten; the other way round the record would
            // hold 3.
            write8(record(slot) + uint32_t(i), map_cell(x - 2 + i, y - 1));
            write8(test_map_at + uint32_t(y - 1) * wide_map_width + uint32_t(x - 2 + i), 3);
        }
    }
};

TEST_F(Raft, EachSiteTakesTheFirstLivePlatformThereWithItsDeck) {
    struct Site {
        uint32_t playfield, came_from;
        int32_t x, y;
        uint32_t dir;
    };
    const Site sites[] = {{15, 16, 146, 51, facing_left},
                          {14, 15, 152, 40, facing_left},
                          {31, 32, 196, 53, facing_left},
                          {64, 65, 196, 41, facing_left},
                          {65, 66, 221, 40, facing_right},
                          {15, 0xABCD0010u, 146, 51, facing_left}};   // only the low byte counts
    for (const Site& k : sites) {
        SCOPED_TRACE(testing::Message() << k.playfield << " from " << std::hex << k.came_from);
        // The previous site's call moved slot 5 and its deck, so the layout is built afresh.
        reset();
        const int32_t old_x = start_x + 50;
        LibCall c = call(chk_raft_pos_at, {k.playfield, k.came_from});
        EXPECT_EQ(map_x(5), k.x);
        EXPECT_EQ(map_y(5), k.y);
        EXPECT_EQ(direction(5), k.dir);
        EXPECT_EQ(int32_t(slot_x[5]), k.x - (k.dir == facing_right ? 8 : 9));
        EXPECT_EQ(int32_t(slot_y[5]), k.y - 14);
        EXPECT_EQ(info8(5, sprite_info::base_image), k.dir == facing_right ? 0 : 3);
        // A move has three effects on the map: the deck lies at the new place, the record holds
        // what it now covers, and the old cells are back from the earlier record.
        for (int32_t i = 0; i < 6; i++) {
            EXPECT_EQ(map_cell(k.x - 2 + i, k.y - 1), 3) << "deck cell " << i;
            EXPECT_EQ(read8(record(5) + uint32_t(i)), laid(k.x - 2 + i, k.y - 1)) << "saved cell " << i;
            EXPECT_EQ(map_cell(old_x - 2 + i, start_y - 1), laid(old_x - 2 + i, start_y - 1)) << "old place " << i;
        }
        EXPECT_EQ(map_x(9), start_x + 90) << "a later platform stays";
        EXPECT_EQ(map_x(2), start_x + 20) << "the dead one stays";
        expect_kept(c);
        expect_only(c, {{test_map_at, test_map_at + wide_map_width * wide_map_rows},
                        {record(5), record(5) + 18},
                        {si(5), si(5) + 4},
                        {si(5) + sprite_info::base_image, si(5) + sprite_info::base_image + 1},
                        {pos(5) + 8, pos(5) + 16},
                        entry_of(slot_x, 5),
                        entry_of(slot_y, 5)});
    }
}

TEST_F(Raft, OtherArrivalsLeaveTheRaftWhereItStands) {
    // Near misses: a wrong origin, two sites with their ends swapped, a playfield that matches 15
    // only in its low 16 bits, and an origin whose low byte is 0x16 (22), not 15.
    const uint32_t arrivals[][2] = {{15, 0}, {15, 17}, {16, 15}, {65, 64}, {0x10000 + 15, 16}, {14, 0x1016}};
    for (const auto& a : arrivals) {
        SCOPED_TRACE(testing::Message() << a[0] << " from " << a[1]);
        LibCall c = call(chk_raft_pos_at, {a[0], a[1]});
        EXPECT_EQ(map_x(5), start_x + 50);
        expect_only(c, {});
    }
}

TEST_F(Raft, WithoutALivePlatformNothingMoves) {
    slot_alive[5] = 0;
    slot_alive[9] = 0;
    write8(si(2) + sprite_info::movement_type, 6);
    slot_alive[3] = 1;
    write8(si(3) + sprite_info::movement_type, 1);   // alive but a walker
    // The mover is called directly with a real site's values, so only the search for a live type 6
    // slot can stop it.
    LibCall c = call(place_raft_at, {146, 51, facing_left});
    expect_only(c, {});
}

}  // namespace
