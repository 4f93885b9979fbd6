// The CD file manager's records: the open disc files and the one real-time
// play. The entry points the kernel and the event pump call are in drivers.h.
#pragma once

#include <cstdint>

#include "runtime/cdi/disc.h"
#include "runtime/machine/state_stream.h"
#include "runtime/os9/codes.h"

inline constexpr int open_file_capacity = 16;

struct OpenFileSlot {
    int32_t in_use;
    const DiscFileEntry* file;
    uint32_t position;   // byte position of the next read; not limited to the size
};

extern OpenFileSlot open_files[open_file_capacity];

struct PlayState {
    int32_t playing;
    int32_t slot;             // the open file played
    uint32_t pcb;             // guest address of the play control block
    uint32_t current_sector;  // next sector, counted from the file's first sector
    uint32_t end_sector;      // ceil(size / 2048)
    int32_t pid;              // the process that started the play; its signals go there
};

extern PlayState play_state;

// Submode bits of a sector's subheader.
inline constexpr uint8_t submode_eor = 0x01;
inline constexpr uint8_t submode_video = 0x02;
inline constexpr uint8_t submode_audio = 0x04;
inline constexpr uint8_t submode_data = 0x08;
inline constexpr uint8_t submode_trigger = 0x10;
inline constexpr uint8_t submode_form2 = 0x20;
inline constexpr uint8_t submode_eof = 0x80;

// Where audio sectors chosen for the speaker go: stream_audio_sector, unless
// a test puts its own sink here.
extern void (*cd_speaker_sink)(const uint8_t* raw_sector);

// Real-time play: start (SS_Play with A0 the PCB) and stop (SS_Abort, closing
// the played slot), handing one sector to a channel's current PCL, and the end.
uint32_t play_start(int32_t slot);
void play_abort();
// Forgets what the log said of earlier plays (a new run).
void play_log_reset();
void deliver_to_pcl(uint32_t cil, uint32_t channel, const uint8_t* raw_sector, uint32_t byte_size, uint8_t submode,
                    uint8_t coding);
void play_finished(uint32_t error);

// The slots (in use, position, file index) and the play state, in that order.
void cd_serialize(StateStream& stream);
