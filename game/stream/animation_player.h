// The full-motion animation player: a picture-file record played with its
// sound straight to the output and its RL7 frames into a ring of three
// lists in plane A's first buffer, each frame shown from the buffer it
// arrived in; a button skips it, a failed play ends in the clean-disc
// screen.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The record of picture slot n starts at sector 1,500 × (n - 1).
inline constexpr uint32_t animation_slot_sectors = 1500;
// The ring: three lists of seven sectors, one after the other from
// plane_A_buf0, each signalling 504 when full.
inline constexpr uint32_t animation_ring_lists = 3;
inline constexpr uint32_t animation_list_sectors = 7;
inline constexpr uint32_t animation_list_bytes = 0x3800;
inline constexpr uint32_t animation_list_signal = 504;
// The play (signalling play_signal): one record, channels 0 and 1, channel 0's audio straight out.
inline constexpr uint32_t animation_channels = 3;
inline constexpr uint32_t animation_audio_channels = 1;
inline constexpr uint32_t animation_data_channel = 1;
