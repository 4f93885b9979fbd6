// Set-up for the tests of the enemies' motion: the sprite fixture with the
// definitions, the save records of the platforms, walker action entries, an
// ASCII map helper, the seeded randomize the test follows with its own LCG,
// and doubles of the routines other subsystems build. Every double writes its
// call into the guest call log and returns the D0 the test set for its entry.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/enemies/macros.h"
#include "game/playfield/map_cells.h"
#include "tests/game/core_support.h"
#include "tests/game/sprite_support.h"

inline constexpr uint32_t defs_at = 0x228000;            // 20 sprite_definition records
inline constexpr uint32_t riding_at = 0x22C000;          // riding_paths, then riding_paths_b
inline constexpr uint32_t walker_left_at = test_macros_at + 0x100;    // {10, 11, 12, 999}
inline constexpr uint32_t walker_right_at = test_macros_at + 0x110;   // {0, 1, 2, 999}
inline constexpr uint32_t double_results_at = 0x0CA000;  // count, then {entry, D0} pairs
inline constexpr uint32_t double_results_end = double_results_at + 4 + 8 * 32;

// The next randomize: seed' = (seed × 415,821 + 1) & 0xFFFF, result seed' >> 2.
inline uint32_t next_seed(uint32_t seed) { return (seed * 415821u + 1u) & 0xFFFFu; }
inline uint32_t draw_of(uint32_t seed) { return next_seed(seed) >> 2; }

// The D0 a double at `entry` returns (0 unless set).
inline void set_double_result(uint32_t entry, uint32_t value) {
    uint32_t n = guest_read32(double_results_at);
    for (uint32_t i = 0; i < n; i++)
        if (guest_read32(double_results_at + 4 + 8 * i) == entry) {
            guest_write32(double_results_at + 8 + 8 * i, value);
            return;
        }
    guest_write32(double_results_at + 4 + 8 * n, entry);
    guest_write32(double_results_at + 8 + 8 * n, value);
    guest_write32(double_results_at, n + 1);
}

inline uint32_t answering_double(uint32_t entry) {
    log_call(entry);
    uint32_t n = guest_read32(double_results_at);
    cpu.d[0] = 0;
    for (uint32_t i = 0; i < n; i++)
        if (guest_read32(double_results_at + 4 + 8 * i) == entry) cpu.d[0] = guest_read32(double_results_at + 8 + 8 * i);
    return pop32();
}

// The calls logged to one entry.
inline std::vector<LoggedCall> calls_to(uint32_t entry) {
    std::vector<LoggedCall> out;
    for (const LoggedCall& c : logged_calls())
        if (c.entry == entry) out.push_back(c);
    return out;
}

inline void clear_call_log() { guest_write32(call_log_at, 0); }

class EnemyMotionTest : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        sprite_defs = defs_at;
        riding_paths = riding_at;
        riding_paths_b = riding_at + 378;
        pf_height_cells = test_map_rows;
        pf_map_height = 200;   // a different global: the walkers' last row is pf_height_cells's
        random_seed = 1234;
        put_words(walker_left_at, {10, 11, 12, 999});
        put_words(walker_right_at, {0, 1, 2, 999});
        zero_log();
    }
    static void zero_log() {
        guest_write32(call_log_at, 0);
        guest_write32(double_results_at, 0);
    }
    static void serve(const std::vector<uint32_t>& entries) {
        std::vector<TestDouble> doubles;
        for (uint32_t e : entries) doubles.push_back({e, answering_double});
        install_doubles(doubles);
    }

    static uint32_t si(uint32_t slot) { return slot_info[slot]; }
    static uint32_t pos(uint32_t slot) { return slot_position[slot]; }
    static uint32_t bi(uint32_t slot) { return slot_block_info[slot]; }
    static uint32_t def(uint32_t slot) { return defs_at + sprite_definition::size * (slot - 1); }
    static int32_t map_x(uint32_t slot) { return int32_t(read32(pos(slot) + sprite_position::map_x)); }
    static int32_t map_y(uint32_t slot) { return int32_t(read32(pos(slot) + sprite_position::map_y)); }
    static uint32_t direction(uint32_t slot) { return read32(si(slot) + sprite_info::direction); }
    static uint8_t info8(uint32_t slot, uint32_t field) { return read8(si(slot) + field); }
    static uint16_t info16(uint32_t slot, uint32_t field) { return read16(si(slot) + field); }

    // A walker at (x, y) facing `dir`, placed by the rule, with the two walker
    // actions and the image at index 0 of its macro.
    static void place_walker(uint32_t slot, int32_t x, int32_t y, uint32_t dir, uint8_t type = 1) {
        write32(pos(slot) + sprite_position::map_x, uint32_t(x));
        write32(pos(slot) + sprite_position::map_y, uint32_t(y));
        write32(si(slot) + sprite_info::direction, dir);
        write8(si(slot) + sprite_info::movement_type, type);
        write8(si(slot) + sprite_info::frame_delay, 1);
        write8(si(slot) + sprite_info::macro_step, 1);
        uint32_t entries = enemy_actions.address() + slot * enemy_actions_slot_size;
        write8(entries, 2);
        write32(entries + 2, walker_left_at);
        write8(entries + 6, 3);
        write32(entries + 8, walker_right_at);
        slot_action[slot] = dir == facing_right ? 1 : 0;
        slot_macro_index[slot] = 0;
        slot_x[slot] = x - (dir == facing_right ? 8 : 9);
        slot_y[slot] = y - 14;
        slot_alive[slot] = 1;
    }

    // Rows of cells from (x0, y0): '.' 0, '#' 1, '=' 57 (wall), 'H' 48,
    // 'T' 20 (track), 'S' 12 (stop), 'X' 74, 'D' 3 (deck).
    static void lay(int32_t x0, int32_t y0, const std::vector<std::string>& rows) {
        for (size_t y = 0; y < rows.size(); y++)
            for (size_t x = 0; x < rows[y].size(); x++) {
                uint8_t cell = 0;
                switch (rows[y][x]) {
                    case '#': cell = 1; break;
                    case '=': cell = 57; break;
                    case 'H': cell = 48; break;
                    case 'T': cell = 20; break;
                    case 'S': cell = 12; break;
                    case 'X': cell = 74; break;
                    case 'D': cell = 3; break;
                    default: cell = 0;
                }
                set_cell(x0 + int32_t(x), y0 + int32_t(y), cell);
            }
    }
    static uint8_t cell(int32_t x, int32_t y) {
        return read8(test_map_at + uint32_t(y) * test_map_width + uint32_t(x));
    }

    // The ranges a slot's motion may write: its three records, its entries
    // of the per-slot tables, randomize's seed and the call log.
    static std::vector<std::pair<uint32_t, uint32_t>> slot_ranges(uint32_t slot) {
        return {{si(slot), si(slot) + sprite_info::size},
                {pos(slot), pos(slot) + sprite_position::size},
                {bi(slot), bi(slot) + block_info::size},
                entry_of(slot_x, slot),
                entry_of(slot_y, slot),
                entry_of(slot_action, slot),
                entry_of(slot_macro_index, slot),
                entry_of(slot_frame, slot),
                entry_of(slot_image, slot),
                bytes_of(random_seed),
                {call_log_at, call_log_end}};
    }
    static std::vector<std::pair<uint32_t, uint32_t>> plus(std::vector<std::pair<uint32_t, uint32_t>> a,
                                                            const std::vector<std::pair<uint32_t, uint32_t>>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

// The box tests of the combat subsystem, as doubles that answer as those
// routines are to answer and log their calls. check_combat_box (box, mirror
// mode, slot, direction): 0 while no_combat is set; a mode other than 0
// places the box at (slot_x + 9, slot_y + 7), mirrored (x0, x1 = -x1, -x0)
// for mode 2 facing left or mode 3 facing right; the hero's point is
// (slot_x[0] + 9 + pf_x, slot_y[0] + 14 + pf_y), edges inside.
inline uint32_t combat_box_double(uint32_t entry) {
    log_call(entry);
    uint32_t box = arg(1), mode = arg(2), slot = arg(3), dir = arg(4);
    int32_t x0 = int16_t(guest_read16(box)), y0 = int16_t(guest_read16(box + 2));
    int32_t x1 = int16_t(guest_read16(box + 4)), y1 = int16_t(guest_read16(box + 6));
    if (mode != 0) {
        if ((mode == 2 && dir == 6) || (mode == 3 && dir == 2)) {
            int32_t m0 = -x1, m1 = -x0;
            x0 = m0;
            x1 = m1;
        }
        x0 += slot_x[slot] + 9;
        x1 += slot_x[slot] + 9;
        y0 += slot_y[slot] + 7;
        y1 += slot_y[slot] + 7;
    }
    int32_t hx = slot_x[0] + 9 + pf_x, hy = slot_y[0] + 14 + pf_y;
    cpu.d[0] = no_combat == 0 && hx >= x0 && hy >= y0 && hx <= x1 && hy <= y1 ? 1 : 0;
    return pop32();
}

// check_riding_box (box, relative, slot): the hero's map position in the box,
// moved by (map x, slot_y + 7) when relative.
inline uint32_t riding_box_double(uint32_t entry) {
    log_call(entry);
    uint32_t box = arg(1), relative = arg(2), slot = arg(3);
    int32_t x0 = int16_t(guest_read16(box)), y0 = int16_t(guest_read16(box + 2));
    int32_t x1 = int16_t(guest_read16(box + 4)), y1 = int16_t(guest_read16(box + 6));
    if (relative != 0) {
        int32_t mx = int32_t(guest_read32(slot_position[slot] + 8));
        x0 += mx;
        x1 += mx;
        y0 += slot_y[slot] + 7;
        y1 += slot_y[slot] + 7;
    }
    int32_t hx = hero_map_x, hy = hero_map_y;
    cpu.d[0] = hx >= x0 && hy >= y0 && hx <= x1 && hy <= y1 ? 1 : 0;
    return pop32();
}
