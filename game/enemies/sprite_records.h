// The records every sprite slot owns (slot 0 the hero, 1 to 20 the enemies):
// sprite_info (48 bytes), sprite_position (16) and block_info (32, with the
// cell-code table of get_sprite_block in game/playfield/map_cells.h), the
// enemies' 176-byte sprite_definition records from the playfield data, and
// the 6-byte action entries of hero_actions and enemy_actions. The hero's
// records lie in the data area (game/lib/globals.def); the enemies' in the
// buffer at sprite_record_buf. All fields are big-endian.
#pragma once

#include <cstdint>

#include "game/lib/globals.h"
#include "runtime/machine/machine_state.h"

inline constexpr uint32_t facing_right = 2;
inline constexpr uint32_t facing_left = 6;

// A sprite's drawing origin from its map cell: slot_x = map x - 8 facing
// right and map x - 9 facing left, slot_y = map y - 14.
inline constexpr int32_t origin_right = 8;
inline constexpr int32_t origin_left = 9;
inline constexpr int32_t sprite_height = 14;

namespace sprite_definition {
inline constexpr uint32_t type = 0;              // byte: type 1 to 8, also the movement type
inline constexpr uint32_t graphics_key = 2;      // word, signed
inline constexpr uint32_t start_x = 4;           // word, signed: map x
inline constexpr uint32_t start_y = 6;           // word, signed: map y
inline constexpr uint32_t layer = 9;             // byte: drawing layer
inline constexpr uint32_t frame_delay = 11;      // byte: 0 taken as 1, 9 and above as 8
inline constexpr uint32_t present = 12;          // word: 0 = no enemy in this slot
inline constexpr uint32_t type_fields = 14;      // +14 to +26: the movement type's fields
inline constexpr uint32_t wake_reload_1 = 44;    // word
inline constexpr uint32_t sleep_mode_1 = 46;     // byte
inline constexpr uint32_t lives = 47;            // byte: 0 endless, 1 final, n: n - 1 restarts
inline constexpr uint32_t wake_reload_2 = 48;    // word; type 6: the wait at a track end
inline constexpr uint32_t sleep_mode_2 = 50;     // byte
inline constexpr uint32_t once_only = 51;        // byte: 1 or 2 = once-only enemy
inline constexpr uint32_t experience = 52;       // byte: the once-only enemy's experience number
inline constexpr uint32_t mirror_mode_1 = 53;    // byte
inline constexpr uint32_t mirror_mode_2 = 54;    // byte
inline constexpr uint32_t wake_box_1 = 56;       // 4 signed words x0, y0, x1, y1
inline constexpr uint32_t wake_box_2 = 64;       // 4 signed words
inline constexpr uint32_t wake_chance_1 = 73;    // byte, tenths
inline constexpr uint32_t wake_chance_2 = 74;    // byte, tenths
inline constexpr uint32_t item = 72;             // byte: the item the enemy leaves, 0 none
inline constexpr uint32_t combat_kind = 80;      // byte: 1 to 7
inline constexpr uint32_t size = 176;
inline constexpr uint32_t count = 20;            // records at sprite_defs, slot n uses n - 1
}  // namespace sprite_definition

namespace sprite_info {
inline constexpr uint32_t direction = 0;         // long: facing_right or facing_left
inline constexpr uint32_t graphics_key = 4;      // word
inline constexpr uint32_t step_flag = 15;        // byte: moved sideways (the hero's hero_step_request)
inline constexpr uint32_t macro_step = 16;       // byte: 0 = show the current macro entry again
inline constexpr uint32_t movement_type = 22;    // byte
inline constexpr uint32_t layer = 23;            // byte: drawing layer
inline constexpr uint32_t frame_delay = 24;      // byte: 1 to 8
inline constexpr uint32_t countdown = 25;        // byte: frames to the next motion step
inline constexpr uint32_t alt_running = 26;      // byte: an alternate macro runs
inline constexpr uint32_t alt_frame_delay = 27;  // byte: 1 to 8
inline constexpr uint32_t wake_timer = 28;       // word
inline constexpr uint32_t wake_box_seen = 30;    // byte
inline constexpr uint32_t wake_latch = 31;       // byte
inline constexpr uint32_t lives_left = 32;       // byte
inline constexpr uint32_t restarted = 33;        // byte: selects the definition's parameter set 2
inline constexpr uint32_t type_fields = 34;      // +34 to +46: the movement type's fields
inline constexpr uint32_t base_image_signed = 38;   // byte, signed: movement type 2's base image
inline constexpr uint32_t base_image = 39;       // byte, unsigned: movement types 6, 7 and 8
inline constexpr uint32_t size = 48;
}  // namespace sprite_info

namespace sprite_position {
inline constexpr uint32_t view_x = 0;            // long, signed
inline constexpr uint32_t view_y = 4;            // long, signed
inline constexpr uint32_t map_x = 8;             // long, signed
inline constexpr uint32_t map_y = 12;            // long, signed: the row the feet stand in
inline constexpr uint32_t size = 16;
}  // namespace sprite_position
// A position record's map column and row.
inline int32_t map_x_of(uint32_t position) { return int32_t(guest_read32(position + sprite_position::map_x)); }
inline int32_t map_y_of(uint32_t position) { return int32_t(guest_read32(position + sprite_position::map_y)); }

// An entry of an action table: hero_actions (15 entries) or enemy_actions
// (two per slot, slot × 12).
namespace action_entry {
inline constexpr uint32_t id = 0;                // byte
inline constexpr uint32_t macro = 2;             // long: address of the entry's action_macro
inline constexpr uint32_t size = 6;
}  // namespace action_entry
inline constexpr uint32_t enemy_actions_per_slot = 2;
inline constexpr uint32_t enemy_actions_slot_size = enemy_actions_per_slot * action_entry::size;

// The buffer at sprite_record_buf: the records of slots 1 to 20, then the
// image pointers of all 21 slots.
namespace sprite_record_buffer {
inline constexpr uint32_t block_infos = 0;       // + 32 × (slot - 1)
inline constexpr uint32_t sprite_infos = 640;    // + 48 × (slot - 1)
inline constexpr uint32_t sprite_positions = 1600;   // + 16 × (slot - 1)
inline constexpr uint32_t images = 1920;         // slot_images: 21 × 24 longs
}  // namespace sprite_record_buffer

inline constexpr uint32_t images_per_slot = 24;
// The end mark of an action_macro, and of a move_macro.
inline constexpr uint16_t action_macro_end = 999;
inline constexpr uint16_t move_macro_end = 0xFFFF;

// Slot n's definition (slots 1 to 20): record n - 1 at sprite_defs.
inline uint32_t definition_of(uint32_t slot) { return sprite_defs + sprite_definition::size * (slot - 1); }

// A byte or long field of a record (block_info's cell tests) that is set.
inline bool field_set(uint32_t record, uint32_t field) { return guest_read8(record + field) != 0; }
inline bool long_field_set(uint32_t record, uint32_t field) { return guest_read32(record + field) != 0; }
