// The player's cheats: invincibility and rubies, carried out by the running
// guest program; on-screen messages.
#pragma once

#include <cstdint>

extern int32_t invincible;

void toggle_invincible();
void add_rubies(uint32_t n);
