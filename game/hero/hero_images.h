// The hero's current action entry, the words of its macro and the image a
// word names among slot 0's image pointers.
#pragma once

#include <cstdint>

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "runtime/machine/translated.h"

inline uint32_t hero_action_entry(uint32_t index) { return hero_actions.address() + index * action_entry::size; }

// The id byte of the entry that slot_action[0] numbers.
inline uint8_t current_hero_action_id() { return read8(hero_action_entry(slot_action[0]) + action_entry::id); }

// Word `index` of the current action's macro.
inline uint16_t hero_macro_word(uint32_t index) {
    return read16(read32(hero_action_entry(slot_action[0]) + action_entry::macro) + 2 * index);
}

// slot_frame[0] = the image that word `index` of the current macro numbers.
inline void show_hero_word(uint32_t index) {
    slot_frame[0] = read32(slot_images + 4 * sign_extend16(hero_macro_word(index)));
}

// The cell tests of hero_block_info that name no global: the slide to the left.
inline uint32_t hero_slide_left() { return read32(hero_block_info.address() + block_info::slide_left); }
