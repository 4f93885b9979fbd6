// power_glove_blast goes through the enemy slots in order; power_glove_effect
// rebuilds plane B's colour loads from the palette and writes both groups.
#include "game/hero/power_glove.h"

#include "game/lib/globals.h"

namespace {

constexpr uint32_t blast_mask = reg_d5 | reg_d6 | reg_d7;
constexpr uint32_t effect_mask = reg_d7 | reg_a2 | reg_a3;

// Whether slot D7 lies inside the box around (D6, D5).
bool inside_glove_box() {
    const int32_t x = slot_x[D7], y = slot_y[D7];
    return x >= int32_t(D6) - glove_reach_x && x <= int32_t(D6) + glove_reach_x && y >= int32_t(D5) - glove_reach_y &&
           y <= int32_t(D5) + glove_reach_y;
}

// The colour load of colour D7 in the grey 255 - D0 at A3; on to the next
// colour.
void write_inverted_grey() {
    const uint32_t grey = (255 - D0) & 0xFF;
    write32(A3, (0x80u + D7) << 24 | grey << 16 | grey << 8 | grey);
    A2 += 3;
    A3 += 4;
    D7 += 1;
}

}  // namespace

// D7 = the slot, D6 and D5 = the hero's slot position in map units.
ROUTINE(power_glove_blast)
    COUNT(8);
    save_registers(blast_mask);
    D6 = uint32_t(int32_t(slot_x[0]) + pf_x);
    D5 = uint32_t(int32_t(slot_y[0]) + pf_y);
    D7 = 1;
  LOOP(slots);
    COUNT(3);
    if (slot_alive[D7] == 0) goto next;
    COUNT(3);
    push_args({D7, glove_weapon_code});
    CALL(check_vulnerablility);
    COUNT(3);
    A7 += 8;
    if (D0 == 0) goto next;
    COUNT(16);
    if (!inside_glove_box()) goto next;
    COUNT(3);
    slot_damage[D7] += glove_damage;
  next:
    COUNT(3);
    D7 += 1;
    if (int32_t(D7) <= 20) AGAIN(slots);
    COUNT(2);
    restore_registers(blast_mask);
    RTS();
END_ROUTINE(power_glove_blast)

// Each group: D7 = the colour number, A2 = its palette bytes, A3 = its load
// in clut_B.
ROUTINE(power_glove_effect)
    COUNT(4);
    save_registers(effect_mask);
    A2 = palette_buffer.address();
    A3 = clut_B.address() + glove_low_clut_offset;
    D7 = 0;
  LOOP(low);
    COUNT(8);
    D0 = uint32_t(read8(A2)) + read8(A2 + 1) + read8(A2 + 2);
    D1 = 3;
    CALL_UNCHECKED(lib_udiv32);
    COUNT(10);
    write_inverted_grey();
    if (D7 < glove_colours_per_group) AGAIN(low);
    COUNT(3);
    A3 = clut_B.address() + glove_high_clut_offset;
    D7 = 0;
  LOOP(high);
    COUNT(8);
    D0 = uint32_t(read8(A2)) + read8(A2 + 1) + read8(A2 + 2);
    D1 = 3;
    CALL_UNCHECKED(lib_udiv32);
    COUNT(10);
    write_inverted_grey();
    if (D7 < glove_colours_per_group) AGAIN(high);
    COUNT(7);
    push_args({video_path, fct_B, glove_low_fct_index, glove_colours_per_group,
               clut_B.address() + glove_low_clut_offset});
    CALL(dc_write_fct);
    COUNT(7);
    A7 += 20;
    push_args({video_path, fct_B, glove_high_fct_index, glove_colours_per_group,
               clut_B.address() + glove_high_clut_offset});
    CALL(dc_write_fct);
    COUNT(3);
    A7 += 20;
    restore_registers(effect_mask);
    RTS();
END_ROUTINE(power_glove_effect)
