// The real-time play block (one play control block, three channel index
// lists and six play control lists carved from rtr_block), the routines that
// fill it, the error records of the lists and the stop of any play.
#pragma once

#include "game/routines.h"

#include "game/lib/globals.h"
#include "runtime/machine/translated.h"

// The parts of the 514-byte block, as offsets from its start.
inline constexpr uint32_t rtr_block_size = 514;
inline constexpr uint32_t rtr_video_cil_offset = 26;
inline constexpr uint32_t rtr_audio_cil_offset = 154;
inline constexpr uint32_t rtr_data_cil_offset = 218;
inline constexpr uint32_t rtr_pcl_offset = 346;   // PCL n at 346 + 28 n
inline constexpr uint32_t pcl_size = 28;
inline constexpr uint32_t video_cil_entries = 32;
inline constexpr uint32_t audio_cil_entries = 16;
inline constexpr uint32_t data_cil_entries = 32;

// Play control block fields.
inline constexpr uint32_t pcb_stat = 0, pcb_sig = 2, pcb_rec = 4, pcb_chan = 8, pcb_achan = 12, pcb_video_cil = 14,
                          pcb_audio_cil = 18, pcb_data_cil = 22;
// Play control list fields.
inline constexpr uint32_t pcl_ctrl = 0, pcl_sm = 2, pcl_ci = 3, pcl_sig = 4, pcl_nxt = 6, pcl_buf = 10, pcl_sz = 14,
                          pcl_error = 18, pcl_cnt = 24;

// A list that has filled, ready to fill again: its control byte and its count cleared.
inline void rearm_list(uint32_t pcl) {
    write8(pcl + pcl_ctrl, 0);
    write32(pcl + pcl_cnt, 0);
}
// The ring of the animated plays: list k (0 to 2) is the one at play_pclk.
inline uint32_t ring_list(uint32_t k) { return read32(play_pcl0.address() + 4 * k); }

// The status bits of the play control block.
inline constexpr uint32_t play_end_of_record = 0x0001;
inline constexpr uint32_t play_trigger_bit = 0x0010;
inline constexpr uint32_t play_end_of_file = 0x0080;
inline constexpr uint32_t play_finished_bit = 0x0100;
inline constexpr uint32_t play_error_bit = 0x8000;

// A play whose status says it finished with neither an end of record nor an
// error: the signal handler raises no flag for it, so a wait on the flags
// would never end.
inline bool play_finished_unflagged(uint32_t status) {
    return (status & (play_finished_bit | play_end_of_record | play_error_bit)) == play_finished_bit;
}

// The signal of every play through play_pcb, and of a loader's full list.
inline constexpr uint32_t play_signal = 501;
inline constexpr uint32_t list_full_signal = 503;

// The error records: 30 bytes each; what init_error_buffer writes.
inline constexpr uint32_t error_record_size = 30;
inline constexpr uint32_t error_record_mark = 27;

inline constexpr uint32_t sector_bytes = 2048;

// Where the records lie in the three real-time files, in sectors from the
// file's start; one-channel records name their channel.
// The data file:
inline constexpr uint32_t world_record_sector = 0;
inline constexpr uint32_t resident_record_sector = 174;
constexpr uint32_t playfield_sector(uint32_t pf) { return 201 + 192 * pf; }
constexpr uint32_t voice_over_sector(uint32_t v) { return v < 16 ? 13710 + v : 14235 + v; }
constexpr uint32_t voice_over_channel(uint32_t v) { return v % 16; }
inline constexpr uint32_t effects_record_sector = 14678;
// The picture file, slots from 1:
constexpr uint32_t picture_slot_sector(uint32_t n) { return 1500 * (n - 1); }
// The music file: pieces in groups of eight, one group every 9,000 sectors.
constexpr uint32_t music_piece_sector(uint32_t n) { return n / 8 * 9000 + n % 8; }
constexpr uint32_t music_piece_channel(uint32_t n) { return n % 8; }
inline constexpr uint32_t overworld_music_sector = 81000;
