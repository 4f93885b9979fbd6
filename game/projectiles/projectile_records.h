// The projectile pool: the 40-byte projectile records, the 12-byte type
// records, the 56-byte environment records, and the values the projectile
// routines share.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

namespace projectile {
inline constexpr uint32_t type = 0;            // byte: 0 to 29
inline constexpr uint32_t state = 1;           // byte: the states below
inline constexpr uint32_t x = 2;               // word, signed: screen cells
inline constexpr uint32_t y = 4;
inline constexpr uint32_t last_x = 6;          // word: the screen x drawn in the last frame
inline constexpr uint32_t last_y = 8;
inline constexpr uint32_t start_x = 10;        // word: map cells, one step back
inline constexpr uint32_t start_y = 12;
inline constexpr uint32_t fine_x = 14;         // word: map position in eighths of a cell
inline constexpr uint32_t fine_y = 16;
inline constexpr uint32_t dx = 18;             // word: eighths of a cell per frame
inline constexpr uint32_t dy = 20;
inline constexpr uint32_t start_dx = 22;
inline constexpr uint32_t start_dy = 24;
inline constexpr uint32_t gravity = 26;        // byte, added to dy every frame
inline constexpr uint32_t frame = 27;          // byte: index into the frame list
inline constexpr uint32_t frames = 28;         // long: the frame list in use
inline constexpr uint32_t on_screen = 32;      // byte
inline constexpr uint32_t was_on_screen = 33;  // byte
inline constexpr uint32_t runs = 34;           // byte: 1 last run, 0 for ever
inline constexpr uint32_t delay_reload = 35;   // byte
inline constexpr uint32_t delay = 36;          // byte: countdown
inline constexpr uint32_t life = 37;           // byte: 0 unlimited
inline constexpr uint32_t life_left = 38;      // byte: countdown
inline constexpr uint32_t power = 39;          // byte: 0 never hits a sprite
inline constexpr uint32_t size = 40;
}  // namespace projectile

inline constexpr uint8_t projectile_waiting = 0;
inline constexpr uint8_t projectile_flying = 1;
inline constexpr uint8_t projectile_free = 4;
inline constexpr uint8_t projectile_ended = 5;
inline constexpr uint8_t projectile_cancelled = 6;

namespace projectile_type {
inline constexpr uint32_t left_frames = 0;     // long: frame list when dx < 0
inline constexpr uint32_t frames = 4;          // long: frame list otherwise
inline constexpr uint32_t kind = 8;            // byte: the class, 0 to 3
inline constexpr uint32_t walls = 9;           // byte: map walls end it
inline constexpr uint32_t lands = 10;          // byte: slopes reverse it, floors stop it
inline constexpr uint32_t off_screen = 11;     // byte: kept alive off screen
inline constexpr uint32_t size = 12;
}  // namespace projectile_type

namespace environment_projectile {
inline constexpr uint32_t type = 0;            // long: 0 for an empty record
inline constexpr uint32_t power = 40;          // long: hit power minus 1
inline constexpr uint32_t size = 56;
}  // namespace environment_projectile

inline constexpr uint32_t projectile_count = 50;
inline constexpr uint32_t projectile_type_count = 30;
inline constexpr uint32_t environment_projectile_count = 30;
inline constexpr uint32_t projectile_image_count = 66;
inline constexpr uint8_t frame_list_end = 255;

// Pool ranges of the classes: 0 the hero's side, 1 the enemies' shots,
// any other class the rest.
inline constexpr uint32_t hero_class = 0;
inline constexpr uint32_t enemy_class = 1;
inline constexpr uint32_t effect_class = 3;
inline constexpr uint32_t enemy_range_start = 10;
inline constexpr uint32_t other_range_start = 20;

inline constexpr uint32_t bomb_projectile = 25;
inline constexpr uint32_t hit_projectile = 26;
inline constexpr uint32_t miss_projectile = 28;
inline constexpr uint32_t reflected_projectile = 1;

// The screen window of a projectile, in screen cells.
inline constexpr int32_t screen_left = -8, screen_right = 95, screen_top = 0, screen_bottom = 51;
inline constexpr int16_t bomb_fall_cap = 24;

// The sprite_definition's word of shot images at the end of a shooter's set.
inline constexpr uint32_t definition_shot_images = 108;
inline constexpr uint8_t shooter_kind = 2;
inline constexpr uint8_t armoured_kind = 7;

// Messages logged once: a type number outside the table, an image number
// outside the image tables, a shooter whose shot data the tables cannot hold.
extern bool bad_projectile_type_logged;
extern bool bad_projectile_image_logged;
extern bool bad_shooter_logged;

// The one return address of every call into an image's drawing code.
inline constexpr uint32_t draw_projectiles_return = draw_projectiles_labels[0];
