// The player's cheats: invincibility and rubies; on-screen messages.
#pragma once

#include <cstdint>

extern int32_t invincible;

void toggle_invincible();
void add_rubies(uint32_t n);

// Asked first thing by the game's hero_hit and kill_sprite: 0 lets the routine
// run; otherwise the routine has returned (as RTS) and this is the next pc.
uint32_t invincible_hit_hook();
uint32_t invincible_kill_hook();
