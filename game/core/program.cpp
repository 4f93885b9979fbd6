// The game as the runtime and the host know it: its translated code, its
// routine names, its drawing calls for smooth motion and its cheats.
#include "game/lib/globals.h"
#include "game/lib/name_table.h"
#include "runtime/machine/guest_program.h"
#include "runtime/machine/machine_state.h"

int32_t invincibility_cheat;

namespace {

// Every computed call into interpreted code from the game's code draws:
// sprite frames, tools, projectiles and ropes are the playfield's own code,
// called as (x, y, buffer, row table) with the frame in D7.
bool read_blit(GuestBlit* blit) {
    *blit = stack_blit();
    return true;
}

// The playfield's scroll, read from the main process's globals.
void read_scroll(int32_t* x, int32_t* y) {
    if (expected_a5 == 0) return;
    *x = int32_t(guest_read32(expected_a5 + uint32_t(pf_scroll_x.offset)));
    *y = int32_t(guest_read32(expected_a5 + uint32_t(pf_scroll_y.offset)));
}

// The rubies, held at the game's own limit of 999; only while the game's
// process runs.
bool add_money(uint32_t n, uint32_t* count) {
    if (expected_a5 == 0 || cpu.a[5] != expected_a5) return false;
    uint32_t total = uint32_t(rubies) + n;
    if (total > 999 || total < n) total = 999;
    rubies = uint16_t(total);
    *count = total;
    return true;
}

void set_invincible(bool on) { invincibility_cheat = on; }

const GuestProgram game_program = {
    "cdi_vorn",
    main_module_address + 0x48,
    0x120056,
    0x11E000,   // the end of the code the game calls from, below its library's thunks
    game_name_table,
    game_name_count,
    read_blit,
    read_scroll,
    add_money,
    set_invincible,
};
const GuestProgramRegistration registration(&game_program);

}   // namespace
