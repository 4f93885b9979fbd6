// Entering a playfield: the level's geometry from its width and height in
// screens, the start scroll, the line table with its first window in plane
// B's first page LCT, clean sprite pages and plane A in front; then the
// visit itself (drop_sprite). Beside it the palette install of plane B and
// the displays brought back after the world map or a subscreen.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t screen_width = 384;    // pixels, 96 cells
inline constexpr uint32_t screen_height = 240;   // lines, 60 cells
inline constexpr uint32_t cell_size = 4;
// demo_playfield's result when the game was won: the music goes on.
inline constexpr uint32_t exit_game_won = uint32_t(-2);

// Set once a level's height in screens was found outside 1 to 3, the line
// table's room: that is logged once, and the table's loops stop at its end.
extern bool tall_level_logged;
