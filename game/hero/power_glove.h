// The power glove: the blast that adds damage to every vulnerable enemy in a
// box around the hero, and the flash that turns plane B's colours into their
// inverted grey.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The glove's code for check_vulnerablility, the damage it adds, and the
// half sizes of its box around the hero's slot position.
inline constexpr uint32_t glove_weapon_code = 104;
inline constexpr int32_t glove_damage = 200;
inline constexpr int32_t glove_reach_x = 16;
inline constexpr int32_t glove_reach_y = 10;
// The steps of a glove use, counted down by the playfield loop.
inline constexpr uint32_t glove_steps = 5;
// Plane B's two groups of 64 colour loads: where they stand in fct_B and
// where in clut_B.
inline constexpr uint32_t glove_colours_per_group = 64;
inline constexpr uint32_t glove_low_fct_index = 13;
inline constexpr uint32_t glove_high_fct_index = 78;
inline constexpr uint32_t glove_low_clut_offset = 4;
inline constexpr uint32_t glove_high_clut_offset = 264;

