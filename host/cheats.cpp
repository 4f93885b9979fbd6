#include "host/cheats.h"

#include "host/osd.h"
#include "runtime/machine/machine_state.h"

int32_t invincible;

static uint32_t game_address(uint32_t offset_below_a5) { return (expected_a5 - offset_below_a5) & guest_address_mask; }

// What a 68000 RTS does: pop the return address and continue there.
static uint32_t return_from_routine() {
    uint32_t pc = guest_read32(cpu.a[7]);
    cpu.a[7] += 4;
    return pc;
}

void add_rubies(uint32_t n) {
    if (expected_a5 == 0 || cpu.a[5] != expected_a5) {
        show_osd_message("NOT IN GAME");
        return;
    }
    uint32_t address = game_address(11120);
    uint32_t count = uint32_t(guest_read16(address)) + n;
    if (count > 999 || count < n) count = 999;
    guest_write16(address, uint16_t(count));
    show_osd_message("RUBIES: %u", count);
}

void toggle_invincible() {
    invincible = !invincible;
    show_osd_message("INVINCIBLE %s", invincible ? "ON" : "OFF");
}

uint32_t invincible_hit_hook() {
    if (!invincible) return 0;
    return return_from_routine();
}

uint32_t invincible_kill_hook() {
    if (!invincible) return 0;
    if (guest_read32(cpu.a[7] + 4) != 0) return 0;
    guest_write32(game_address(10140), 0);
    guest_write8(game_address(10164), 0);
    guest_write8(game_address(7599), 0);
    return return_from_routine();
}
