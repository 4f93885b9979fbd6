// Set-up for the tests of the enemies' set-up and macros: the 20 definitions,
// move macros numbered through macro_table, the walkers' action macros, and
// doubles of check_experience (reads the experience flags in guest memory)
// and randomize (answers the long at roll_at and counts its calls at
// roll_calls_at), so that both runs of a twice-run see the same answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/enemies/alternate_macros.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/macros.h"
#include "game/enemies/movement_type_2.h"
#include "tests/game/sprite_support.h"
#include "tests/support/translated_harness.h"

inline constexpr uint32_t defs_at = 0x240000;
inline constexpr uint32_t defs_end = defs_at + 20 * sprite_definition::size;
inline constexpr uint32_t move_macros_at = 0x250000;   // move macro n at + 0x40 × n
inline constexpr uint32_t roll_at = 0x260000;
inline constexpr uint32_t roll_calls_at = 0x260004;
inline constexpr uint32_t paths_at = 0x270000;         // riding_paths, riding_paths_b behind it

inline uint32_t definition(uint32_t slot) { return defs_at + (slot - 1) * sprite_definition::size; }
inline uint32_t move_macro_at(uint32_t n) { return move_macros_at + 0x40 * n; }

class EnemyTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        sprite_defs = defs_at;
        riding_paths = paths_at;
        riding_paths_b = paths_at + 378;
        install_doubles({{check_experience_at, experience_double}, {randomize_at, randomize_double}});
        alternate_chance_logged = false;
        empty_move_macro_logged = false;
        unknown_graphics_logged = false;
        put_words(walker_left_macro.address(), {5, 6, 999});
        put_words(walker_right_macro.address(), {7, 8, 999});
    }

    // Move macro n holds `words` (its 0xFFFF end included) and is entry n - 1.
    static void put_move_macro(uint32_t n, const std::vector<uint16_t>& words) {
        put_words(move_macro_at(n), words);
        macro_table[n - 1] = move_macro_at(n);
    }
    static void set_experience(uint32_t n) { experiences[n / 8] = uint8_t(experiences[n / 8] | (1u << (n % 8))); }
    static uint32_t roll_calls() { return read32(roll_calls_at); }

    static uint32_t info(uint32_t slot) { return slot_info[slot]; }
    static uint32_t position(uint32_t slot) { return slot_position[slot]; }
    static void place(uint32_t slot, int32_t x, int32_t y) {
        write32(position(slot) + sprite_position::map_x, uint32_t(x));
        write32(position(slot) + sprite_position::map_y, uint32_t(y));
    }
    static int32_t map_x(uint32_t slot) { return int32_t(read32(position(slot) + sprite_position::map_x)); }
    static int32_t map_y(uint32_t slot) { return int32_t(read32(position(slot) + sprite_position::map_y)); }
    static std::pair<uint32_t, uint32_t> bytes(uint32_t at, uint32_t count) { return {at, at + count}; }
    // What a slot's image and drawing tables may change to.
    static std::vector<std::pair<uint32_t, uint32_t>> image_tables(uint32_t slot) {
        return {entry_of(slot_frame, slot), entry_of(slot_image, slot), entry_of(slot_x, slot),
                entry_of(slot_y, slot), bytes(position(slot) + 8, 8)};
    }

  private:
    static uint32_t experience_double(uint32_t) {
        uint32_t n = arg(1) & 0xFF;
        D0 = uint32_t(experiences[n / 8]) & (1u << (n % 8));
        return pop32();
    }
    static uint32_t randomize_double(uint32_t) {
        D0 = read32(roll_at);
        write32(roll_calls_at, read32(roll_calls_at) + 1);
        return pop32();
    }
};
