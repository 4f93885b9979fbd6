// Whether a weapon hurts an enemy, and the hit and miss effects: short
// projectiles that stand still.
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/projectiles/projectile_records.h"

namespace {

struct WeaponBit {
    uint32_t weapon;
    uint8_t bit;
};
constexpr WeaponBit weapon_bits[] = {{0, 1}, {25, 2}, {104, 4}, {108, 8}, {116, 16}, {5, 32}, {6, 64}, {7, 128}};
constexpr uint32_t glove_weapon = 104;
constexpr uint32_t hurts_all_weapon = 1;
constexpr int32_t effect_life = 3;

}  // namespace

// (slot, weapon) -> D0: 0 when the weapon does not hurt the enemy.
ROUTINE(check_vulnerablility)
    COUNT(8);
    {
        const uint32_t slot = arg(1), weapon = arg(2);
        const uint32_t definition = sprite_defs + sprite_definition::size * (slot - 1);
        if (read8(definition + sprite_definition::combat_kind) == armoured_kind) {
            D0 = weapon == glove_weapon || weapon == bomb_projectile ? 1 : 0;
            RTS();
        }
        if (weapon == hurts_all_weapon) {
            D0 = 1;
            RTS();
        }
        D0 = 0;
        for (const WeaponBit& w : weapon_bits)
            if (w.weapon == weapon) {
                const uint32_t key = read16(slot_info[slot] + sprite_info::graphics_key);
                D0 = read8(word_indexed(vulnerability_bits.address(), key - 1)) & w.bit;
            }
    }
    RTS();
END_ROUTINE(check_vulnerablility)

// (x, y), screen cells.
ROUTINE(init_hit)
    COUNT(14);
    push_args({hit_projectile, arg(1) + uint32_t(pf_x) - 4, arg(2) + uint32_t(pf_y) - 3, 0, 0, 0, 1, 0, 0,
               effect_life, 0});
    CALL(init_projectile);
    COUNT(2);
    A7 += 44;
    RTS();
END_ROUTINE(init_hit)

// (x, y), screen cells.
ROUTINE(init_miss)
    COUNT(14);
    push_args({miss_projectile, arg(1) + uint32_t(pf_x) - 3, arg(2) + uint32_t(pf_y) - 2, 0, 0, 0, 1, 0, 0,
               effect_life, 0});
    CALL(init_projectile);
    COUNT(2);
    A7 += 44;
    RTS();
END_ROUTINE(init_miss)
