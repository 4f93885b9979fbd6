// The player's cheats as the game's routines see them.
#pragma once

#include <cstdint>

// Set by the host's invincibility cheat: kill_sprite takes the hero's kill
// back and hero_hit ignores the hit.
extern int32_t invincibility_cheat;
