// TEMPORARY: placeholders for host parts that are not written yet (save-state
// requests, cheats, on-screen messages). Delete this file when they arrive.
#include <cstdarg>
#include <cstdio>

#include "host/cheats.h"
#include "host/save_state.h"
#include "runtime/machine/log.h"

void request_state(int32_t) {}
void request_load_state(int32_t) {}
void next_state_slot() {}
void toggle_invincible() {}
void add_rubies(uint32_t) {}

// Only logged until the messages are drawn.
void show_osd_message(const char* format, ...) {
    char text[128];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log_message(1, "%s", text);
}
