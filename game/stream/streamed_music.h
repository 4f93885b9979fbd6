// The music streamed sector by sector through the game's two sound maps, with
// the current sound effect mixed into each sector before it is output.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The music's signals: the piece's end (its play control block), a sector in
// a sound map's buffer (its play control lists), and a finished output (the
// number in sig_audio_out).
inline constexpr uint32_t sig_music_end = 305;
inline constexpr uint32_t sig_music_buffer = 306;

// ac_signal_process reaches its two blocks through a table of the module
// image: two signed words from here, for 305 and 306, each an offset from
// ac_signal_base.
inline constexpr uint32_t ac_signal_table_at = 0x103fc8;
inline constexpr uint32_t ac_signal_base = 0x103fc6;
inline constexpr int16_t ac_music_end_offset = 6;      // the block at 0x103fcc
inline constexpr int16_t ac_music_buffer_offset = 20;  // the block at 0x103fda

// Piece n lies in channel n mod 8 of the music file.
inline constexpr uint32_t music_channels = 8;

// A music list's error mark in its control byte.
inline constexpr uint8_t pcl_error_mark = 0x80;

// effect_block_offsets has seven entries: an effect is mixed for at most
// seven blocks.
inline constexpr uint16_t effect_blocks_max = 7;
