// Colour cycling. The step routines keep every register but D0 and D1: A2
// walks the first-entry table (the period, countdown and count tables follow
// it at a fixed distance), D2 counts the ranges left, A3 walks the range's
// entries, D3 counts them (DBRA) and D0 carries the colour bytes of the entry
// below. Each entry keeps its top byte (the register number).
#include "game/playfield/colour_cycling.h"

#include "game/lib/globals.h"

namespace {

constexpr uint16_t step_saved = reg_d2 | reg_d3 | reg_a2 | reg_a3;
constexpr uint32_t colour_bytes = 0x00FFFFFFu;

// The range tables from the first entries on: periods, countdowns, counts.
struct RangeTables {
    uint32_t gap;   // bytes from one table to the next
    uint32_t first(uint32_t at) const { return read16(at); }
    uint32_t period(uint32_t at) const { return read16(at + gap); }
    uint32_t countdown_at(uint32_t at) const { return at + 2 * gap; }
    int32_t count(uint32_t at) const { return read16_signed(at + 3 * gap); }
};
constexpr RangeTables bg_tables{uint32_t(bg_cycle_period.offset - bg_cycle_first.offset)};
constexpr RangeTables sprite_tables{uint32_t(sprite_cycle_period.offset - sprite_cycle_first.offset)};
static_assert(bg_cycle_countdown.offset - bg_cycle_period.offset == int32_t(bg_tables.gap));
static_assert(bg_cycle_count.offset - bg_cycle_countdown.offset == int32_t(bg_tables.gap));
static_assert(sprite_cycle_countdown.offset - sprite_cycle_period.offset == int32_t(sprite_tables.gap));
static_assert(sprite_cycle_count.offset - sprite_cycle_countdown.offset == int32_t(sprite_tables.gap));

// The tests of one range: a count below 2, a period or first entry of 0 skip
// it; otherwise the countdown runs down and, when it reaches 0, is reloaded
// and the range steps. Sets A3 to the range's first entry, D3 to its count
// - 1 and D0 to the colour of its last entry when it steps.
bool range_steps(const RangeTables& t, uint32_t colours) {
    const uint32_t at = A2;
    COUNT(3);
    if (t.count(at) < 2) return false;
    COUNT(2);
    if (t.period(at) == 0) return false;
    COUNT(2);
    if (t.first(at) == 0) return false;
    COUNT(2);
    uint32_t countdown = uint16_t(read16(t.countdown_at(at)) - 1);
    write16(t.countdown_at(at), uint16_t(countdown));
    if (countdown != 0) return false;
    COUNT(9);
    write16(t.countdown_at(at), uint16_t(t.period(at)));
    A3 = colours + 4 * ((t.first(at) - 1) & 0xFFFF);
    D3 = uint32_t(t.count(at) - 1);
    D0 = read32(A3 + 4 * D3) & colour_bytes;
    return true;
}

// One entry of the range takes the carried colour and passes its own on.
void carry_colour() {
    uint32_t entry = read32(A3);
    write32(A3, (entry & ~colour_bytes) | D0);
    D0 = entry & colour_bytes;
    A3 += 4;
}

}  // namespace

// One step of a cycling: each of its `range_count` ranges (first entries
// from `first`, the tables after them `tables`) that is due carries the
// colours of `colours` one entry up.
#define CYCLE_COLOURS(first, range_count, tables, colours)                \
    COUNT(3);                                                             \
    save_registers(step_saved);                                           \
    A2 = uint32_t(first.address());                                       \
    D2 = range_count - 1;                                                 \
  LOOP(ranges);                                                           \
    if (!range_steps(tables, uint32_t(colours.address()))) goto next;     \
  LOOP(entries);                                                          \
    COUNT(5);                                                             \
    carry_colour();                                                       \
    if (dbra(D3)) AGAIN(entries);                                         \
  next:                                                                   \
    COUNT(2);                                                             \
    A2 += 2;                                                              \
    if (dbra(D2)) AGAIN(ranges);                                          \
    COUNT(2);                                                             \
    restore_registers(step_saved);                                        \
    RTS()

ROUTINE(cycle_bg_colors)
    CYCLE_COLOURS(bg_cycle_first, bg_cycle_ranges, bg_tables, bg_cycle_colors);
END_ROUTINE(cycle_bg_colors)

ROUTINE(cycle_sprite_colors)
    CYCLE_COLOURS(sprite_cycle_first, sprite_cycle_ranges, sprite_tables, sprite_cycle_colors);
END_ROUTINE(cycle_sprite_colors)

#undef CYCLE_COLOURS

// Palette colours 112 to 127 as colour loads of registers 48 to 63: A0 the
// colour's bytes, A1 the entry, D0 the register, D1 the entries left.
ROUTINE(read_bg_cycle_colors)
    COUNT(4);
    A0 = uint32_t(palette_buffer.address()) + 3 * 112;
    A1 = uint32_t(bg_cycle_colors.address());
    D0 = 48;
    D1 = bg_cycle_entries - 1;
  LOOP(colours);
    COUNT(10);
    write32(A1, (0x80u + (D0 & 63)) << 24 | uint32_t(read8(A0)) << 16 | uint32_t(read8(A0 + 1)) << 8 |
                    read8(A0 + 2));
    A0 += 3;
    A1 += 4;
    D0 += 1;
    if (dbra(D1)) AGAIN(colours);
    COUNT(1);
    RTS();
END_ROUTINE(read_bg_cycle_colors)

// The colour loads of fct_A entries 110 to 141 as the palette block holds
// them (its long k is entry 12 + k).
ROUTINE(read_sprite_cycle_colors2)
    COUNT(4);
    A0 = palette_block + 4 * (sprite_cycle_fct_entry - 12);
    A1 = uint32_t(sprite_cycle_colors.address());
    D1 = sprite_cycle_entries - 1;
  LOOP(colours);
    COUNT(2);
    write32(A1, read32(A0));
    A0 += 4;
    A1 += 4;
    if (dbra(D1)) AGAIN(colours);
    COUNT(1);
    RTS();
END_ROUTINE(read_sprite_cycle_colors2)
