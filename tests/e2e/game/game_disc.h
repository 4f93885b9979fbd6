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

// The disc's sound: every audio sector a square wave of the builder's
// (discbuild_tone_sector), a period of its own for each piece, so that the
// run's WAV tells which plays when. A tone's coding is its sectors' coding
// information (the sample rate: 18.9 kHz for 4 and 5, 37.8 kHz for 1) and its
// period is in samples at that rate; each period divides the samples of a
// sector, so a piece's sectors join into one unbroken tone. The playfield's
// music is in the left channel only and the effects in the right only: the
// streamed music mixes an effect into its sound map by the right channel's
// sound units. The overworld music and the title's sound are in both
// channels, the voice-over is mono.
struct Tone {
    const char* name;
    uint8_t coding;
    uint32_t period;
};
inline constexpr Tone title_sound_tone{"the title's sound", level_disc::title_sound_coding, 48};   // 787.5 Hz
inline constexpr Tone overworld_music_tone{"the overworld music", 5, 36};                           // 525 Hz
inline constexpr Tone playfield_music_tone{"playfield 5's music", 5, 48};                           // 393.75 Hz
// Effects 0 to 5: 1,050, 900, 675, 590.6, 450 and 337.5 Hz.
inline constexpr Tone effect_tones[6] = {{"effect 0", 5, 18}, {"effect 1", 5, 21}, {"effect 2", 5, 28},
                                         {"effect 3", 5, 32}, {"effect 4", 5, 42}, {"effect 5", 5, 56}};
inline constexpr Tone voice_over_tone{"voice-over 26", 4, 72};   // 262.5 Hz, mono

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
