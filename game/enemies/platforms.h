// Riding platforms (movement type 6): a deck of six code-3 cells in the row
// above the platform, moved one step per mover pass along a track of cells
// 20 with stop cells 12, waiting at the track's ends, started by the hero in
// its riding box and carrying him while he stands in it.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// sprite_info +34 to +39 of a platform.
namespace platform_info {
inline constexpr uint32_t wait_reload = 34;   // word: passes to wait at a track end
inline constexpr uint32_t wait = 36;          // word: the wait counter
inline constexpr uint32_t moving = 38;        // byte: 0 waiting, 1 moving
}  // namespace platform_info

// The deck: row y - 1, columns x - 2 to x + 3, saved in the slot's
// riding_paths record.
inline constexpr uint32_t deck_left = 2;
inline constexpr uint32_t deck_cells = 6;
inline constexpr uint32_t deck_cell = 3;
inline constexpr uint32_t riding_record_size = 18;

// Set once a platform's move_macro held no word before its end mark: logged
// once; the pass then shows no macro step.
extern bool empty_platform_macro_logged;
