// The credits and the notice picture that closes them, from picture slot 61
// (65 on a tall display).
#pragma once

#include "game/lib/globals.h"
#include "game/routines.h"

#include "game/sequences/presentation.h"
#include "game/stream/play_structures.h"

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
// picture takes 40 video sectors. The credits' video list takes 1,000: its
// count goes back to 0 once a scroll cycle, so a stream that brings its
// pictures at the scroll's pace keeps landing in the ring of three picture
// places (40 sectors, 92,960 bytes, each) however many pictures it has.
inline constexpr uint32_t record_buf_sectors = 1;
inline constexpr uint32_t notice_picture_sectors = 40;
inline constexpr uint32_t credits_video_list_sectors = 1000;

// The line table: four sections of 240 display starts over the ring of three
// picture places, at plane_A_buf1.
inline constexpr uint32_t credits_lines = 240, credits_sections = 4, credits_table_entries = 960;
inline constexpr uint32_t credits_line_bytes = 384, credits_place_bytes = 92960;
inline constexpr uint32_t credits_cycle = 720, credits_count_reset_step = 250;

// The start of a picture play over video_cil and data_cil: the play control
// block and its two lists (the pictures into plane B's first buffer, the data
// into record_buf), the flags cleared, the seek and ss_play. One body for the
// credits and the notice; D7 counts the lists' longs.
#define PICTURE_PLAY_START(records, channels, audio_channels, video_sectors, seek)               \
    push_args({0, play_signal, records, channels, audio_channels, video_cil, 0, data_cil});     \
    CALL(set_pcb);                                                                              \
    COUNT(2);                                                                                   \
    A7 += 32;                                                                                   \
    D7 = 0;                                                                                     \
  LOOP(clear_video);                                                                            \
    COUNT(4);                                                                                   \
    write32(video_cil + 4 * D7, 0);                                                             \
    D7 += 1;                                                                                    \
    if (D7 < video_cil_entries) AGAIN(clear_video);                                             \
    COUNT(1);                                                                                   \
    D7 = 0;                                                                                     \
  LOOP(clear_data);                                                                             \
    COUNT(4);                                                                                   \
    write32(data_cil + 4 * D7, 0);                                                              \
    D7 += 1;                                                                                    \
    if (D7 < data_cil_entries) AGAIN(clear_data);                                               \
    COUNT(16);                                                                                  \
    write32(read32(play_pcb + pcb_video_cil) + 4, play_pcl0);                                   \
    write32(read32(play_pcb + pcb_data_cil) + 4, play_pcl1);                                    \
    push_args({play_pcl0, 0, 0, 0, 0, 0, plane_B_buf0, video_sectors, 0, 0});                   \
    CALL(set_pcl);                                                                              \
    COUNT(8);                                                                                   \
    A7 += 40;                                                                                   \
    push_args({play_pcl1, 0, 0, 0, 0, 0, record_buf, record_buf_sectors, 0, 0});                \
    CALL(set_pcl);                                                                              \
    COUNT(10);                                                                                  \
    A7 += 40;                                                                                   \
    play_done = 0;                                                                              \
    play_trigger = 0;                                                                           \
    play_failed = 0;                                                                            \
    push_args({rtr_picture_path, (seek), 0});                                                   \
    CALL(lib_lseek);                                                                            \
    COUNT(4);                                                                                   \
    A7 += 12;                                                                                   \
    push_args({rtr_picture_path, play_pcb});                                                    \
    CALL(ss_play);                                                                              \
    COUNT(2);                                                                                   \
    A7 += 8;                                                                                    \
    count_failed_play_start();                                                                  
