// The sprite slot reset and the drawing contract of enemy frames.
#include "game/playfield/sprite_slots.h"

#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

constexpr uint32_t frame_draw_args = 4;

}  // namespace

uint32_t frame_draw_call(uint32_t code, uint32_t slot, uint32_t x, uint32_t y, uint32_t page) {
    push_args({x, y, page, row_offsets});
    D7 = slot;
    D0 = slot * 4;
    return code;
}

void frame_draw_return(uint32_t code, uint32_t stack_before) {
    uint32_t expected = stack_before - 4 * frame_draw_args;
    if (A7 != expected)
        fatal_error("drawing code at %06x returned with A7 %06x instead of %06x", code & 0xFFFFFF, A7, expected);
    A7 += 4 * frame_draw_args;
}

// D7 = the slot, 0 to 20.
ROUTINE(init_sprites)
    COUNT(3);
    link_a6(0);
    save_registers(reg_d7);
    D7 = 0;
  LOOP(slots);
    COUNT(13);
    slot_alive[D7] = 0;
    slot_present[D7] = 0;
    slot_asleep[D7] = 0;
    slot_x[D7] = 0;
    slot_y[D7] = 0;
    slot_screen_x[D7] = 0;
    slot_screen_y[D7] = 0;
    slot_killed_quiet[D7] = 0;
    D7 += 1;
    if (int32_t(D7) < int32_t(sprite_slots)) AGAIN(slots);
    COUNT(3);
    restore_registers(reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(init_sprites)
