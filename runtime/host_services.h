// What the runtime asks of the host shell. The host fills `host_services` at
// start; tests put in their own entries. Every entry has a harmless default,
// so the runtime runs (unseen and unheard) with no host at all.
#pragma once

#include <cstdint>

struct HostServices {
    // One finished log line, without its line feed.
    void (*log_line)(const char* line);
    // The fatal report for `message`; must not return.
    void (*fatal_report)(const char* message);
    // Called by the outermost run loop after every yield, in this order.
    void (*service_state_request)();
    void (*run_ahead)();
    // Bracket a computed call that the interpreter runs.
    void (*smooth_begin_blit)(uint32_t call_site, uint32_t d7, uint32_t x, uint32_t y, uint32_t buffer,
                              uint32_t row_table);
    void (*smooth_end_blit)();
};

extern HostServices host_services;

// The defaults: a log line goes to standard error, a fatal report prints the
// message and ends the process with status 1, the rest do nothing.
HostServices default_host_services();
