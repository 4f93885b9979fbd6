// Event animations: what a strike on a special figure (or its removal)
// starts, and the animation with which a boss playfield opens.
#pragma once

#include <array>
#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t sword_cause = 99;   // the sword, the frame loop, check_for_animations
inline constexpr uint32_t bomb_cause = 25;    // the thrown bomb's projectile type
inline constexpr uint32_t bomb_animation_delay = 10;
inline constexpr int32_t no_animation = -1;

// sprite_info +4 (graphics key) and sprite_definition +80 (combat kind).
inline constexpr uint32_t info_graphics_key = 4;
inline constexpr uint32_t definition_size = 176;
inline constexpr uint32_t definition_combat_kind = 80;

struct BossAnimation {
    uint8_t playfield;
    uint8_t animation;
};
inline constexpr std::array<BossAnimation, 8> boss_first_animations = {{
    {7, 12}, {28, 25}, {40, 33}, {54, 43}, {60, 46}, {61, 47}, {66, 50}, {69, 24},
}};
