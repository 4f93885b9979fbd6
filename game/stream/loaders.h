// The loaders of the data file's records (the world map, the resident data,
// a playfield in two phases) and the recovery from a failed play: reopen the
// data file under the next of three names, or give the disc up.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Channel masks of the three plays.
inline constexpr uint32_t world_channels = 0x03;
inline constexpr uint32_t resident_channels = 0x7F;
inline constexpr uint32_t playfield_channels = 0x1F;

// Sectors a loader's list accepts.
inline constexpr uint32_t loader_list_sectors = 255;

// What the loaders copy.
inline constexpr uint32_t palette_bytes = 384;   // 128 RGB colours from byte 4 of the record buffer
inline constexpr uint32_t clut_longs = 130;
inline constexpr uint32_t cmap_block_bytes = 1392;
inline constexpr uint32_t cmap_block_longs = 348;
inline constexpr uint32_t directory_records = 4;
inline constexpr uint32_t key_list_end = 0xFFFFFFFFu;
inline constexpr uint32_t image_set_images = 24;
inline constexpr uint32_t image_data_offset = 156;
inline constexpr uint32_t projectile_cmap_record = 58;

// read_error_count once a load has given the disc up.
inline constexpr int32_t load_given_up = 3;
