// Small ASCII maps for the tests of the hero's motions: each character is a
// map cell, '@' marks the hero's feet (an empty cell unless the test says
// otherwise), and the hero is placed there with marked step flags.
#pragma once

#include <string>
#include <vector>

#include "game/hero/hero_setup.h"
#include "tests/game/sprite_support.h"

inline constexpr int32_t hero_start_x = 40, hero_start_y = 30;

// '.' 0, '#' 1 (stair and ground), 's' 14 (step), '=' 57 (wall), '\' 86
// (slides right), '/' 37 (slides left), 'H' 48 (ladder), 'C' 25
// (climbable), '^' 82 (hazard), 'e' 12 (exit zone).
inline uint8_t motion_cell(char c) {
    switch (c) {
        case '#': return 1;
        case 's': return 14;
        case '=': return 57;
        case '\\': return 86;
        case '/': return 37;
        case 'H': return 48;
        case 'C': return 25;
        case '^': return 82;
        case 'e': return 12;
        default: return 0;
    }
}

// The rows mirrored left to right, the two slopes swapped.
inline std::vector<std::string> mirrored(std::vector<std::string> rows) {
    for (std::string& r : rows) {
        r = std::string(r.rbegin(), r.rend());
        for (char& c : r) c = c == '\\' ? '/' : c == '/' ? '\\' : c;
    }
    return rows;
}

class HeroMotionTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        // Action entries with ids 1, 2, ... and id 0 at entry 4.
        for (uint32_t i = 0; i < hero_action_count; i++)
            write8(hero_actions.address() + i * action_entry::size + action_entry::id, uint8_t(i == 4 ? 0 : i + 20));
    }
    // Lays the rows out with '@' at the start and places the hero there;
    // `hero_cell` is the code of his own cell.
    static void lay_out(const std::vector<std::string>& rows, uint8_t hero_cell = 0) {
        fill_map(0);
        int32_t at_x = 0, at_y = 0;
        for (size_t y = 0; y < rows.size(); y++)
            for (size_t x = 0; x < rows[y].size(); x++)
                if (rows[y][x] == '@') at_x = int32_t(x), at_y = int32_t(y);
        for (size_t y = 0; y < rows.size(); y++)
            for (size_t x = 0; x < rows[y].size(); x++)
                set_cell(hero_start_x + int32_t(x) - at_x, hero_start_y + int32_t(y) - at_y,
                         rows[y][x] == '@' ? hero_cell : motion_cell(rows[y][x]));
        hero_view_x = hero_start_x - 10;
        hero_view_y = hero_start_y - 5;
        hero_map_x = hero_start_x;
        hero_map_y = hero_start_y;
        slot_x[0] = hero_start_x - 10 - 8;
        slot_y[0] = hero_start_y - 5 - 14;
        hero_step_request = 0x77;
        hero_macro_started = 0x55;
        slot_action[0] = 0x33;
        slot_macro_index[0] = 0x4444;
        write8(hero_block_info.address() + 31, 0x31);
    }
    // The hero moved by (dx, dy) in all three copies of his coordinates.
    static void expect_moved(int32_t dx, int32_t dy) {
        EXPECT_EQ(int32_t(hero_map_x), hero_start_x + dx) << "map x";
        EXPECT_EQ(int32_t(hero_view_x), hero_start_x - 10 + dx) << "view x";
        EXPECT_EQ(int32_t(slot_x[0]), hero_start_x - 18 + dx) << "drawn x";
        EXPECT_EQ(int32_t(hero_map_y), hero_start_y + dy) << "map y";
        EXPECT_EQ(int32_t(hero_view_y), hero_start_y - 5 + dy) << "view y";
        EXPECT_EQ(int32_t(slot_y[0]), hero_start_y - 19 + dy) << "drawn y";
    }
    static std::vector<std::pair<uint32_t, uint32_t>> hero_writes() {
        return {{hero_position.address(), hero_position.address() + 16},
                {hero_step_request.address(), hero_step_request.address() + 2},
                {hero_block_info.address(), hero_block_info.address() + 31},
                entry_of(slot_x, 0),
                entry_of(slot_y, 0)};
    }
};
