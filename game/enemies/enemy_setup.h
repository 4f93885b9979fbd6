// The enemies' set-up from the playfield's 20 sprite_definition records
// (definition n - 1 fills slot n): the common fields, awake or dormant by the
// sleep mode, the graphics from data_directory, then the type's own set-up;
// and the restart of one enemy after its death.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t data_directory_entries = 4;
namespace data_directory_entry {
inline constexpr uint32_t key = 0;       // long
inline constexpr uint32_t block = 4;     // long: address of the block
inline constexpr uint32_t size = 8;
}  // namespace data_directory_entry

// An enemy graphics block: +12 the offsets of its 24 images from +156, +108
// one word per image (split into slot_image_high and slot_image_low), the
// images (drawing code) from +156.
namespace sprite_image_block {
inline constexpr uint32_t image_offsets = 12;
inline constexpr uint32_t image_words = 108;
inline constexpr uint32_t images = 156;
}  // namespace sprite_image_block

// Sleep modes of a definition's parameter sets.
inline constexpr uint8_t sleep_timed = 0;      // dormant with a timer, awake without one
inline constexpr uint8_t sleep_dormant = 1;
inline constexpr uint8_t sleep_timed_box = 2;

inline constexpr uint32_t help_quiet_playfield = 5;    // slots 1, 4 and 2 take no part in the help
inline constexpr uint32_t woken_playfield = 49;        // slot 2 starts awake once experience 40 is set
inline constexpr uint32_t woken_slot = 2;
inline constexpr uint32_t woken_experience = 40;

// The move macro numbered by a definition's byte (read signed): entry n - 1
// of macro_table for 1 to 50, else 0.
uint32_t move_macro_of(uint8_t number);
// The slot gets no enemy: alive, present and asleep 0.
void switch_off(uint32_t slot);

// Set once a definition's graphics key matched no data_directory entry (its
// slot then gets no enemy). Logged once.
extern bool unknown_graphics_logged;
