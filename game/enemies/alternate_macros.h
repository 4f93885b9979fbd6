// Alternate macros: a move_macro an enemy plays for a while in place of its
// normal animation, started at random by the movers of types 2 and 3 from
// five parameters in their sprite_info, or directly by the combat reactions.
// While it runs (sprite_info +26) the dispatcher steps it at its own frame
// delay (+27); after its passes it ends by itself.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The random-start parameters of a slot's sprite_info, by movement type.
struct AlternateParameters {
    uint32_t macro, repeat, chance, mode, delay;
};
inline constexpr AlternateParameters type_3_alternate = {42, 43, 44, 45, 46};
inline constexpr AlternateParameters type_2_alternate = {39, 40, 41, 42, 43};

inline constexpr uint32_t direction_mode_own = 10;   // the caller's or the slot's own side
inline constexpr uint8_t alt_index_before_start = 255;
inline constexpr uint8_t base_facing_right = 0;
inline constexpr uint8_t base_facing_left = 3;
inline constexpr uint32_t chance_always = 10;

// A direction mode byte of a definition other than 2, 6 or 10 is written
// back into the definition as 2.
void settle_direction_mode(uint32_t at);
// A frame delay byte read signed: below 1 is 1, above 8 is 8.
uint8_t clamped_delay(uint8_t delay);

// Set once a chance byte of 128 to 155 (a signed byte below -100) left the
// roll nothing to divide by: no alternate macro then, logged once.
extern bool alternate_chance_logged;
