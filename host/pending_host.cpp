// TEMPORARY: placeholders for host parts that are not written yet (save-state
// requests, cheats). Delete this file when they arrive.
#include "host/cheats.h"
#include "host/save_state.h"

void request_state(int32_t) {}
void request_load_state(int32_t) {}
void toggle_invincible() {}
void add_rubies(uint32_t) {}
