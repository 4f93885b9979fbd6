// The CD-i drivers as the kernel and the event pump call them. Status calls
// read their further arguments from `cpu` and return 0 or an OS-9 error number.
#pragma once

#include <cstdint>

// CD file manager: the 16 open-file slots and real-time play.
int32_t cd_open(const char* name, uint8_t mode);   // slot 0..15, or -1
uint32_t cd_close(int32_t slot);
uint32_t cd_seek(int32_t slot, uint32_t position);
uint32_t cd_read(int32_t slot, uint32_t address, uint32_t count, uint32_t* bytes_read);
uint32_t cd_tell(int32_t slot);
uint32_t cd_file_size(int32_t slot);
uint32_t cd_getstat(uint32_t code);
uint32_t cd_setstat(int32_t slot, uint32_t code);
void cd_reset();
void cd_sector_tick();   // one real-time sector time, from the event pump

// Audio: sound maps and streamed real-time audio.
uint32_t audio_setstat(uint32_t code);
uint32_t audio_getstat(uint32_t code);
int64_t next_audio_event();   // the count at which the playing sound map ends, or the largest i64
void sound_map_event();
void audio_field();           // once per field, right after render_field
void audio_init();            // the driver at rest, and the host's sound output opened
void stream_audio_sector(const uint8_t* raw_sector);   // 2,352 bytes

// Video (display control, "ucm") and the pointer.
uint32_t ucm_setstat(uint32_t code);
uint32_t ucm_getstat(uint32_t code);
uint32_t ptr_setstat(uint32_t code);
uint32_t ptr_getstat(uint32_t code);
void render_field();
void video_init();
