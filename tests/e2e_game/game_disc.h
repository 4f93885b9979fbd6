// The synthetic game disc: the main module and the intro program the builder
// authors, the intro's file, the data file (the world, the resident data and
// the playfield), the picture file and the music file, one small coherent
// game that the released program plays from its intro on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace game_disc {

// Writes the disc's host files and its description into dir, then the image
// dir/game.bin with its cue sheet dir/game.cue. true, or false with the
// reason in *error.
bool write_game_disc(const std::filesystem::path& dir, std::string* error);

// The description write_game_disc gives the builder (its files in dir).
std::string description();

// A CLUT palette of 128 colours, three bytes each, a ramp from seed.
std::string rgb_palette(uint32_t seed);
// The title's plane A picture (slot 51): every line one run of this colour,
// its palette the ramp from this seed.
inline constexpr uint8_t title_plane_A_colour = 13;
inline constexpr uint32_t title_plane_A_palette_seed = 3;

// The hero's sword reaches hero_sword_width columns from column
// hero_sword_column of row hero_sword_row of his image (mirrored when he
// faces left), in every image.
inline constexpr uint8_t hero_sword_row = 10, hero_sword_column = 12, hero_sword_width = 6;

}  // namespace game_disc
