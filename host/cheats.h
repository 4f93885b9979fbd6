// The player's cheats: invincibility and rubies.
#pragma once

#include <cstdint>

void toggle_invincible();
void add_rubies(uint32_t n);
