// The hero's records and set-up. The hero is slot 0; his records lie in the
// data area: hero_position (his sprite_position), hero_sprite_info (with his
// movement states as single bytes), hero_block_info and the action table
// hero_actions, 15 entries whose macros lie in the module's initial data.
// His image is 18 × 14 cells drawn from (slot_x[0], slot_y[0]): slot_y[0] is
// view y - 14, slot_x[0] view x - 8 facing right and view x - 9 facing left.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t hero_action_count = 15;
// Actions the hero's moves start. Action 4 is the hero in the air, from a
// jump or with nothing under him.
inline constexpr uint32_t action_standing = 0;
inline constexpr uint32_t action_jump = 4;
inline constexpr uint32_t action_unsupported = 4;
inline constexpr uint32_t action_directed_jump = 5;
inline constexpr uint32_t action_crouching = 9;
inline constexpr int32_t hero_reference_right = 8;   // slot_x[0] = view x - 8 facing right
inline constexpr int32_t hero_reference_left = 9;    // and view x - 9 facing left
inline constexpr int32_t hero_height = 14;           // slot_y[0] = view y - 14

// The hero's graphics block: +12 the offsets of his 24 images, counted from +108.
namespace hero_graphics_block {
inline constexpr uint32_t image_offsets = 12;
inline constexpr uint32_t images = 108;
}  // namespace hero_graphics_block

// The entries of hero_actions: action id and the A5 offset of its macro.
struct HeroAction {
    uint8_t id;
    int32_t macro;
};
extern const HeroAction hero_action_table[hero_action_count];
