// No CD file manager yet: no disc file opens, status calls are unknown.
#include "runtime/cdi/drivers.h"
#include "runtime/os9/syscall.h"

int32_t cd_open(const char*, uint8_t) { return -1; }
uint32_t cd_close(int32_t) { return 0; }
uint32_t cd_seek(int32_t, uint32_t) { return 0; }
uint32_t cd_read(int32_t, uint32_t, uint32_t, uint32_t* bytes_read) {
    *bytes_read = 0;
    return 211;
}
uint32_t cd_tell(int32_t) { return 0; }
uint32_t cd_file_size(int32_t) { return 0; }
uint32_t cd_getstat(uint32_t) { return E_UnkSvc; }
uint32_t cd_setstat(int32_t, uint32_t) { return E_UnkSvc; }
void cd_reset() {}
void cd_sector_tick() {}
