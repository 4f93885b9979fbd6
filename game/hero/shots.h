// The hero's shots and the thrown bomb: the walk along the launch row that
// finds how far the way in front of him is free, the straight, lobbed and
// triple shots (a miss where the row is blocked) and the bomb, thrown from
// the last free cell.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The cells in front of the hero a shot needs free, and a bomb's walk.
inline constexpr int32_t shot_walk = 11;
inline constexpr int32_t bomb_walk = 6;
// The launch row below the hero's slot position, and its shift while
// crouching or jumping.
inline constexpr int32_t launch_row_below = 8;
inline constexpr int32_t crouch_shift = 2;
inline constexpr int32_t jump_shift = -4;
// The walk's first cell beyond the slot position: facing right, facing left
// (the bomb's one further), and the shift forward while hero_sprite_info_17 is set.
inline constexpr int32_t walk_start_right = 4;
inline constexpr int32_t walk_start_left = 13;
inline constexpr int32_t bomb_start_left = 14;
inline constexpr int32_t thrust_shift = 4;
// Where a projectile starts, from the walk's result and the launch row.
inline constexpr int32_t launch_back = 3;
inline constexpr int32_t launch_up = 2;
inline constexpr int32_t bomb_back_left = 2;
inline constexpr uint32_t bomb_type = 25;

// A projectile's speeds and gravity, facing right (facing left negates dx).
struct ShotMotion {
    int32_t dx, dy, gravity;
};
inline constexpr ShotMotion straight_motion = {32, 0, 0};
inline constexpr ShotMotion lob_motion = {20, -10, 2};
inline constexpr ShotMotion triple_motions[3] = {{28, 4, 0}, {32, 0, 0}, {28, -4, 0}};
