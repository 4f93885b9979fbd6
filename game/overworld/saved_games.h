// The game's three save slots: their file and owner names, the 98-byte data
// part of a save file, saving, loading and the start-up survey of the slots.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

inline constexpr uint32_t save_file_digit = 9;    // the slot digit in nvr_file_name
inline constexpr uint32_t save_owner_digit = 14;  // and in nvr_owner_name
inline constexpr uint32_t save_memory_type = 0x81;
inline constexpr uint32_t save_record_size = 98;
inline constexpr uint32_t save_length_value = 64;        // save_length; the data part is 34 more
inline constexpr uint32_t save_room = 226;               // free bytes one save needs
inline constexpr uint32_t save_no_room = 99;             // save_game_to_NVR: no room
inline constexpr uint32_t first_area_experience = 139;   // experiences 139 to 150 open areas 11 to 22
inline constexpr uint32_t last_area_experience = 150;
