// The credits and the notice picture that closes them, from picture slot 61
// (65 on a tall display).
#pragma once

#include "game/routines.h"

#include "game/sequences/presentation.h"

constexpr uint32_t credits_slot(uint32_t tall) { return tall != 0 ? 65 : 61; }
constexpr uint32_t credits_slot_byte(uint32_t tall) { return picture_slot_byte(credits_slot(tall)); }
// The credits stream starts 41 sectors into the slot.
inline constexpr uint32_t credits_stream_sectors_in = 41;
constexpr uint32_t credits_stream_byte(uint32_t tall) {
    return (picture_slot_sector(credits_slot(tall)) + credits_stream_sectors_in) * sector_bytes;
}

inline constexpr uint32_t notice_channels = 2;
inline constexpr uint32_t credits_channels = 3, credits_audio_channels = 1, credits_records = 19;
inline constexpr uint32_t credits_palette_bytes = 384;

// What the lists may store: record_buf holds one data sector; the notice
// picture takes 40 video sectors; the credits' picture ring 120 (three
// places of 92,960 bytes).
inline constexpr uint32_t record_buf_sectors = 1;
inline constexpr uint32_t notice_picture_sectors = 40;
inline constexpr uint32_t credits_ring_sectors = 120;

// The line table: four sections of 240 display starts over the ring of three
// picture places, at plane_A_buf1.
inline constexpr uint32_t credits_lines = 240, credits_sections = 4, credits_table_entries = 960;
inline constexpr uint32_t credits_line_bytes = 384, credits_place_bytes = 92960;
inline constexpr uint32_t credits_cycle = 720, credits_count_reset_step = 250;
