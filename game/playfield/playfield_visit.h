// One visit of the hero to a playfield (drop_sprite): the set-up of slots,
// hero, enemies, tools and the first picture, the playfield alarm, then the
// frame loop until the hero leaves, dies, continues or wins. Beside it the
// settlement of pending kills at the hero's death (check_for_animations).
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The frame loop's head, the wait for frame_tick: where a yield resumes.
inline constexpr uint32_t drop_sprite_frame_at = 0x109a00;

// drop_sprite's results besides the exit markers' codes 0 to 5.
inline constexpr uint32_t exit_leave = uint32_t(-1);
inline constexpr uint32_t exit_won = uint32_t(-2);
inline constexpr int32_t won_animation = 57;

// The exit code of a marker cell: 79 -> 1, 84 -> 2, 91 -> 3, 89 -> 4,
// 77 -> 5, any other byte -> 0.
uint32_t exit_cell_code(uint8_t cell);

// The playfield alarm: signal 505 every 16/256 s (bit 31: the period
// counts 1/256 s).
inline constexpr uint32_t frame_alarm_period = 0x80000010u;
