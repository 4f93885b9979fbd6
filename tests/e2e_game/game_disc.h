// The synthetic game disc: the main module and the intro program the builder
// authors, the intro's file, the data file (the world, the resident data and
// the playfield), the picture file and the music file, one small coherent
// game that the released program plays from its intro on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/level/level_disc.h"

namespace game_disc {

// Writes the disc's host files and its description into dir, then the image
// dir/game.bin with its cue sheet dir/game.cue. true, or false with the
// reason in *error.
bool write_game_disc(const std::filesystem::path& dir, std::string* error);
// The same with the description first changed by `edit` (a damaged disc).
bool write_game_disc(const std::filesystem::path& dir, std::string* error,
                     const std::function<std::string(const std::string&)>& edit);

// The description write_game_disc gives the builder (its files in dir).
std::string description();

// The picture file's palettes and the title's plane A picture (slot 51):
// every line one run of title_plane_A_colour, its palette the ramp from
// title_plane_A_palette_seed.
using level_disc::rgb_palette;
using level_disc::title_plane_A_colour;
using level_disc::title_plane_A_palette_seed;

// Playfield 5's enemies, right of entry 5's hero, both standing on his floor
// row facing left: a striker in slot 1 that dies of its second sword hit and
// leaves drop kind 1 (pickup 2, tool image 2), and a shooter in slot 2 whose
// box the run's hero never enters. Their images draw nothing; the kill
// burst is burst_mark (a 16 by 8 block of colour 60 + the slot, 24 pixels
// right of and below the image's place) and tool image 2 is tool_mark in
// drop_colour (16 by 16 at the tool's cell); the other tool images draw
// nothing.
inline constexpr int32_t enemy_keys[4] = {1, 2, 3, 4};   // the vulnerability table covers them
inline constexpr uint32_t striker_slot = 1, shooter_slot = 2;
inline constexpr int32_t striker_x = 106, shooter_x = 136;
inline constexpr uint8_t striker_drop = 1;
inline constexpr uint8_t drop_image = 2;
inline constexpr uint8_t drop_colour = 50;
inline constexpr uint32_t burst_colour_base = 60;
inline constexpr int32_t burst_offset = 24, burst_width = 16, burst_height = 8;
inline constexpr int32_t tool_picture_size = 16;

// The hero's sword reaches hero_sword_width columns from column
// hero_sword_column of row hero_sword_row of his image (mirrored when he
// faces left), in every image.
inline constexpr uint8_t hero_sword_row = 7, hero_sword_column = 12, hero_sword_width = 5;

}  // namespace game_disc
