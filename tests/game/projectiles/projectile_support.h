// Set-up for the tests of the projectile routines: the type table placed by
// the real setup_projectile_types over frame lists of known image numbers, an
// empty pool, the view at a fixed place, and helpers that lay projectiles
// into the pool. The call log of the weapon tests notes the calls that
// doubles serve.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/lib/globals.h"
#include "game/projectiles/projectile_records.h"
#include "tests/game/hero_weapon_support.h"

inline constexpr uint32_t pool_buf_at = 0x280000;
inline constexpr uint32_t env_buf_at = 0x281000;
inline constexpr uint32_t pool_at = pool_buf_at + 360;
inline constexpr uint32_t pool_end = pool_at + 50 * projectile::size;
inline constexpr int32_t view_left = 100, view_top = 20;   // pf_x, pf_y

inline uint32_t rec(uint32_t index) { return pool_at + projectile::size * index; }
inline uint32_t type_rec(uint32_t type) { return pool_buf_at + projectile_type::size * type; }

// The image number the fixture's frame lists hold at byte k of the list at
// A5 + offset: below 66, never 255.
inline uint8_t list_image(int32_t offset, uint32_t k) { return uint8_t((offset + 5412) / 2 + k); }

struct Flying {
    uint32_t type = 0;
    uint8_t state = projectile_flying;
    int16_t x = 10, y = 10;
    int16_t dx = 0, dy = 0;
    uint8_t gravity = 0;
    uint8_t on_screen = 1;
    uint8_t power = 1;
    uint8_t frame = 0;
};

class ProjectileTest : public HeroWeaponTest {
  protected:
    void SetUp() override {
        HeroWeaponTest::SetUp();
        projectile_buf = pool_buf_at;
        projectile_data_buf = env_buf_at;
        for (uint32_t k = 0; k < 80; k++) {
            const int32_t offset = -5412 + int32_t(k);
            // A 4-byte list ends at its fourth byte, a 2-byte list at its second.
            const bool four = offset < -5380;
            const int32_t start = four ? offset - ((offset + 5412) % 4) : offset - ((offset + 5380) % 2);
            const uint32_t at = uint32_t(offset - start);
            const bool last = four ? at == 3 : at == 1;
            projectile_frame_lists[k] = last ? frame_list_end : list_image(start, at);
        }
        run_once(setup_projectile_types_at);
        for (uint32_t i = 0; i < projectile_count; i++) write8(rec(i) + projectile::state, projectile_free);
        pf_x = view_left;
        pf_y = view_top;
    }

    // Lays a projectile into record i, its frame list the type's +4 list.
    static void lay(uint32_t i, const Flying& f) {
        for (uint32_t b = 0; b < projectile::size; b++) write8(rec(i) + b, 0);
        write8(rec(i) + projectile::type, uint8_t(f.type));
        write8(rec(i) + projectile::state, f.state);
        write16(rec(i) + projectile::x, uint16_t(f.x));
        write16(rec(i) + projectile::y, uint16_t(f.y));
        write16(rec(i) + projectile::dx, uint16_t(f.dx));
        write16(rec(i) + projectile::dy, uint16_t(f.dy));
        write8(rec(i) + projectile::gravity, f.gravity);
        write8(rec(i) + projectile::on_screen, f.on_screen);
        write8(rec(i) + projectile::power, f.power);
        write8(rec(i) + projectile::frame, f.frame);
        write32(rec(i) + projectile::frames, read32(type_rec(f.type) + projectile_type::frames));
    }
    static uint8_t state(uint32_t i) { return read8(rec(i) + projectile::state); }
    static int16_t word(uint32_t i, uint32_t field) { return int16_t(read16(rec(i) + field)); }
    static uint8_t byte(uint32_t i, uint32_t field) { return read8(rec(i) + field); }
    static std::pair<uint32_t, uint32_t> pool() { return {pool_at, pool_end}; }
    static std::pair<uint32_t, uint32_t> record_bytes(uint32_t i) { return {rec(i), rec(i) + projectile::size}; }
};
