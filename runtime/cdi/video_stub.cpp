// No video or pointer driver yet: status calls are unknown, fields show nothing.
#include "runtime/cdi/drivers.h"
#include "runtime/os9/syscall.h"

uint32_t ucm_setstat(uint32_t) { return E_UnkSvc; }
uint32_t ucm_getstat(uint32_t) { return E_UnkSvc; }
uint32_t ptr_setstat(uint32_t) { return E_UnkSvc; }
uint32_t ptr_getstat(uint32_t) { return E_UnkSvc; }
void render_field() {}
void video_init() {}
