#include "host/cheats.h"

#include "host/osd.h"
#include "runtime/machine/guest_program.h"

int32_t invincible;

void add_rubies(uint32_t n) {
    for (size_t i = 0; i < guest_program_count(); i++) {
        const GuestProgram* program = guest_program(i);
        uint32_t count = 0;
        if (program->add_money && program->add_money(n, &count)) {
            show_osd_message("RUBIES: %u", count);
            return;
        }
    }
    show_osd_message("NOT IN GAME");
}

void toggle_invincible() {
    invincible = !invincible;
    for (size_t i = 0; i < guest_program_count(); i++)
        if (guest_program(i)->set_invincible) guest_program(i)->set_invincible(invincible != 0);
    show_osd_message("INVINCIBLE %s", invincible ? "ON" : "OFF");
}
