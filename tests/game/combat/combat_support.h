// Set-up for the tests of the combat routines: the enemy fixture with its
// definitions and call log, doubles (answering_double: logs the call, gives
// the D0 the test set) for the routines of other subsystems, the module's
// offset tables written as the disc's module image holds them, and helpers
// for the definition's combat words.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/combat/enemy_combat.h"
#include "game/combat/hit_boxes.h"
#include "game/combat/kills.h"
#include "game/combat/sprite_collisions.h"
#include "tests/game/enemy_motion_support.h"
#include "tools/discbuild/vorn_module.h"

// The module image's offset tables, each entry the target minus its base.
inline void put_offset_table(uint32_t table, uint32_t base, const std::vector<uint32_t>& targets) {
    for (size_t i = 0; i < targets.size(); i++) guest_write16(table + 2 * uint32_t(i), uint16_t(targets[i] - base));
}

// The synthetic module's tables, as its image holds them.
template <size_t N>
inline void put_module_table(uint32_t table, const std::array<int16_t, N>& offsets) {
    for (size_t i = 0; i < N; i++) guest_write16(table + 2 * uint32_t(i), uint16_t(offsets[i]));
}

inline void put_combat_tables() {
    put_module_table(abs_x_table_at, vorn_default_abs_x_table());
    put_module_table(combat_kind_table_at, vorn_default_combat_kind_table());
    put_module_table(shooter_state_table_at, vorn_default_shooter_state_table());
    put_module_table(ambusher_state_table_at, vorn_default_ambusher_state_table());
}

// The kinds of the synthetic module's kind table.
inline constexpr uint8_t melee_kind = 1, shooter_kind = 2, ambusher_kind = 3, striker_kind = 4, quiet_kind = 5,
                         flash_kind = 6, no_kind = 7;

class CombatTest : public EnemyMotionTest {
  protected:
    void SetUp() override {
        EnemyMotionTest::SetUp();
        put_combat_tables();
        for (bool& b : walk_range_logged) b = false;
        for (bool& b : charge_spread_logged) b = false;
        pf_x = 0;
        pf_y = 0;
        no_combat = 0;
        combat_freeze = 0;
        for (uint32_t s = 0; s < 21; s++) slot_alive[s] = 0;
    }
    // Doubles for every routine of another subsystem the combat code calls.
    static void serve_others(std::vector<uint32_t> more = {}) {
        std::vector<uint32_t> entries = {leave_item_at,         mark_experience_at,    reinit_sprite_at,
                                         set_walker_at,         move_1_block_at,       set_alternate_macro_at,
                                         do_alternate_macro_at, end_alternate_macro_at, init_projectile_at,
                                         restore_sprite_blocks_at, restore_vert_blocks_at, init_enemy_projectiles_at,
                                         start_anim_at,         check_vulnerablility_at, init_hit_at,
                                         init_miss_at,          hero_hit_at,           play_sound_at,
                                         get_image_number_at,   randomize_at};
        entries.insert(entries.end(), more.begin(), more.end());
        serve(entries);
    }
    static void word(uint32_t slot, uint32_t offset, int32_t value) { write16(def(slot) + offset, uint16_t(value)); }
    static int32_t word_at(uint32_t slot, uint32_t offset) { return int16_t(read16(def(slot) + offset)); }
    static void box(uint32_t slot, uint32_t offset, std::vector<int16_t> edges) {
        for (size_t i = 0; i < edges.size(); i++) write16(def(slot) + offset + 2 * uint32_t(i), uint16_t(edges[i]));
    }
    // A living enemy of a kind at (x, y) facing `dir`.
    static void enemy(uint32_t slot, uint8_t kind, int32_t x, int32_t y, uint32_t dir = facing_right) {
        write8(def(slot) + combat_definition::kind, kind);
        slot_x[slot] = x;
        slot_y[slot] = y;
        write32(pos(slot) + sprite_position::map_x, uint32_t(x + 8));
        write32(pos(slot) + sprite_position::map_y, uint32_t(y + 14));
        write32(si(slot) + sprite_info::direction, dir);
        slot_alive[slot] = 1;
    }
    // The hero's point (his image's cell (9, 14)) at playfield (x, y).
    static void hero_point_at(int32_t x, int32_t y) {
        slot_x[0] = x - 9 - pf_x;
        slot_y[0] = y - 14 - pf_y;
    }
    LibCall pass() { return call(check_enemy_combat_at, {}); }
    static int32_t arg_of(const LoggedCall& c, int k) { return int32_t(c.args[k - 1]); }
};
