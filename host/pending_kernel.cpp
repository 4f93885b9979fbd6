// TEMPORARY: empty kernel entry points so that the program links until the
// kernel provides them. Delete this file (and host/pending_kernel.h) then.
#include "host/pending_kernel.h"

void os9_init() {}
void init_timers() {}
void load_main_module(const uint8_t*, uint32_t) {}
