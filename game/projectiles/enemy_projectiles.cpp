// The shot types of the shooting enemies: their shot images and collision
// records copied into the six image entries of their graphics number, and
// the two frame lists of the type graphics + 1 written to run through them.
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/projectiles/projectile_records.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint32_t setup_mask = reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2 | reg_a3;
constexpr uint32_t first_shot_entry = 48;
constexpr uint32_t entries_per_graphics = 6;
constexpr int32_t single_run_images = 3;
constexpr int32_t most_shot_images = 6;
constexpr uint32_t shooter_graphics = 3;
constexpr uint32_t record_size = 58;

uint32_t image_of(uint32_t slot, uint32_t image) { return read32(slot_images + 4 * (images_per_slot * slot + image)); }

}  // namespace

// No arguments. D7 = the slot, A2 its definition, D5 = c, D4 = k, D3 = the
// graphics number, D6 = i, A3 = the type record of its shots.
ROUTINE(init_enemy_projectiles)
    COUNT(3);
    save_registers(setup_mask);
    D7 = 1;
  LOOP(slots);
    COUNT(4);
    if (slot_alive[D7] == 0 && slot_asleep[D7] == 0) goto next;
    COUNT(4);
    A2 = sprite_defs + sprite_definition::size * (D7 - 1);
    if (read8(A2 + sprite_definition::combat_kind) != shooter_kind) goto next;
    COUNT(8);
    D3 = slot_graphics[D7];
    {
        const int32_t n = read16_signed(A2 + definition_shot_images);
        // Data the six entries, the 66-entry tables or the 4-byte lists
        // cannot hold gives the enemy no shots.
        if (n > most_shot_images || D3 < 1 || D3 > shooter_graphics) {
            if (log_first_time(bad_shooter_logged))
                log_message(1, "shooter in slot %u has %d shot images and graphics number %d: no shots prepared", D7,
                            n, int32_t(D3));
            goto next;
        }
        D5 = uint32_t(n > single_run_images ? n - single_run_images : n < 0 ? 0 : n);
        D4 = uint32_t(n > single_run_images ? n - single_run_images : 0);
    }
    A3 = projectile_types + projectile_type::size * (D3 + 1);
    D6 = 0;
  LOOP(images);
    COUNT(2);
    if (int32_t(D6) >= int32_t(D5)) goto lists_end;
    COUNT(16);
    {
        const uint32_t j = first_shot_entry + entries_per_graphics * (D3 - 1) + D6;
        const uint32_t m = images_per_slot - D5 - D4 + D6;
        const uint32_t records = cmap_table[D3 & 0xFFFF];
        projectile_images[j] = image_of(D7, m);
        projectile_cmaps[j] = records + record_size * m;
        if (D4 > 0) {
            projectile_images[j + D4] = image_of(D7, m + D4);
            projectile_cmaps[j + D4] = records + record_size * (m + D4);
        }
        write8(read32(A3 + projectile_type::frames) + D6, uint8_t(j));
        write8(read32(A3 + projectile_type::left_frames) + D6, uint8_t(j + D4));
    }
    D6 += 1;
    AGAIN(images);
  lists_end:
    COUNT(3);
    write8(read32(A3 + projectile_type::left_frames) + D5, frame_list_end);
    write8(read32(A3 + projectile_type::frames) + D5, frame_list_end);
  next:
    COUNT(3);
    D7 += 1;
    if (D7 < 21) AGAIN(slots);
    COUNT(2);
    restore_registers(setup_mask);
    RTS();
END_ROUTINE(init_enemy_projectiles)
