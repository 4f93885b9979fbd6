// The game's main: the start-up, then for ever an overworld pass (the map on
// which the player chooses where to go) or a playfield pass (one level played
// through `playfield`), with the exit codes routed through the playfield
// tables; and the two routines of the loop: the dark-room test and the
// opening of the real-time files.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// A pf_entry record: five signed words.
inline constexpr uint32_t pf_entry_size = 10;
inline constexpr uint32_t pf_entry_number = 0, pf_entry_hero_x = 2, pf_entry_hero_y = 4, pf_entry_view_x = 6,
                          pf_entry_view_y = 8;

// The playfield's exit codes as main routes them.
inline constexpr int32_t exit_code_last_exit = 5;   // 0 to 5: the level's exits
inline constexpr int32_t exit_code_game_over = 22;
inline constexpr int32_t exit_code_continue = 23;

// The overworld's music piece.
inline constexpr uint32_t overworld_music = 71;

// The CSD device type of the audio processor.
inline constexpr uint32_t csd_audio_type = 2;

// The lantern: the level up to which it does not flicker, and the flicker's base.
inline constexpr int32_t lantern_steady_level = 32;
inline constexpr uint32_t lantern_flicker_base = 32;
