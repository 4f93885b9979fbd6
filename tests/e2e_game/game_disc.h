// The synthetic game disc: the main module and the intro program the builder
// authors, the intro's file, the data file (the world, the resident data and
// the playfield), the picture file and the music file, one small coherent
// game that the released program plays from its intro on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/level/level_disc.h"

namespace game_disc {

// Writes the disc's host files and its description into dir, then the image
// dir/game.bin with its cue sheet dir/game.cue. true, or false with the
// reason in *error.
bool write_game_disc(const std::filesystem::path& dir, std::string* error);

// The description write_game_disc gives the builder (its files in dir).
std::string description();

// The picture file's palettes and the title's plane A picture (slot 51):
// every line one run of title_plane_A_colour, its palette the ramp from
// title_plane_A_palette_seed.
using level_disc::rgb_palette;
using level_disc::title_plane_A_colour;
using level_disc::title_plane_A_palette_seed;

}  // namespace game_disc
