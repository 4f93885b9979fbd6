// No audio driver yet: silence, and no sound map ever ends.
#include <limits>

#include "runtime/cdi/drivers.h"
#include "runtime/os9/syscall.h"

uint32_t audio_setstat(uint32_t) { return E_UnkSvc; }
uint32_t audio_getstat(uint32_t) { return E_UnkSvc; }
int64_t next_audio_event() { return std::numeric_limits<int64_t>::max(); }
void sound_map_event() {}
void audio_field() {}
void audio_init() {}
void stream_audio_sector(const uint8_t*) {}
