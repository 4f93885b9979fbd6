// The use of the selected weapon or item: one press of a button turns into
// the sword beam (button 1, with a sword upgrade) or into one of the item
// blocks that item_use_table names for the selected tool (button 2).
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t weapon_sword = 1;
inline constexpr uint32_t weapon_item = 2;

// The twelve signed word offsets of the item blocks, one per item number 0
// to 11, counted from item_use_base (module data).
inline constexpr uint32_t item_use_table_at = 0x10a904;
inline constexpr uint32_t item_use_base = 0x10a902;
inline constexpr uint32_t item_use_entries = 12;
inline constexpr uint8_t empty_canteen = 12;

// The item blocks, labels of init_weapon.
inline constexpr uint32_t use_rope_at = 0x10a91c;
inline constexpr uint32_t use_bombs_at = 0x10a95e;
inline constexpr uint32_t use_power_glove_at = 0x10a9a2;
inline constexpr uint32_t use_lamp_at = 0x10a9f6;
inline constexpr uint32_t use_oil_lamp_at = 0x10aa24;
inline constexpr uint32_t use_water_of_life_at = 0x10aa6a;
inline constexpr uint32_t use_lobbed_shot_at = 0x10aa9a;
inline constexpr uint32_t use_triple_shot_at = 0x10aaea;
inline constexpr uint32_t use_big_jump_at = 0x10ab3a;
inline constexpr uint32_t use_freeze_at = 0x10abb8;
inline constexpr uint32_t use_thrown_tool_at = 0x10ac08;

// The items the blocks name, the projectile types they start and the
// prices they pay in rubies.
inline constexpr uint32_t bomb_item = 7;
inline constexpr uint32_t oil_item = 19;
inline constexpr uint32_t sword_beam_type = 0;
inline constexpr uint32_t lobbed_shot_type = 5;
inline constexpr uint32_t triple_shot_type = 6;
inline constexpr uint32_t thrown_tool_type = 7;
inline constexpr uint32_t shot_power = 1;
inline constexpr uint16_t glove_price = 10;
inline constexpr uint16_t jump_price = 5;
inline constexpr uint16_t freeze_price = 5;
inline constexpr uint8_t freeze_frames = 80;
inline constexpr int32_t lamp_full_level = 32;

// Sound effects.
inline constexpr uint32_t sound_swing = 0;
inline constexpr uint32_t sound_used = 3;
inline constexpr uint32_t sound_beam = 4;
inline constexpr uint32_t sound_glove = 8;
inline constexpr uint32_t sound_thrown = 9;
