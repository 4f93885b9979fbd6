// The per-field input record from keyboard, pad, the input script and random
// input, and the quit request.
#pragma once

#include <cstdint>
#include <string>

#include "host/options.h"
#include "runtime/host_services.h"   // HostInput, host_input

struct InputScriptEntry {
    int32_t start;      // the first poll it acts in
    char key;
    int32_t duration;   // in polls
};

inline constexpr int32_t input_script_capacity = 256;
extern InputScriptEntry input_script[input_script_capacity];
extern int32_t input_script_count;

extern uint64_t poll_count;   // input polls so far; the first poll is number 1
extern int32_t macro_key;     // the macro key is down in this poll
extern int32_t macro_prev;    // ... and was in the previous one
extern int32_t macro_left;    // polls left of the running macro
extern int32_t fast_forward;  // Tab is held: no pacing

// The random input of "--fuzz": generator state (0 until first used), the
// polls the current draw still holds, and its values.
struct FuzzInput {
    uint32_t state;
    int32_t hold;
    int32_t dx, dy, button1, button2;
};
extern FuzzInput fuzz_input;

// What the one-shot script keys I, M, S and O and the hotkeys F2, F4, F5
// and F6 do.
struct ScriptActions {
    void (*toggle_invincible)();
    void (*add_rubies)(uint32_t n);
    void (*request_state)(int32_t load);
};
extern ScriptActions script_actions;

// Appends the entries of one "--script" value: a comma-separated list of
// start[:]key[:duration]; entries beyond 256 are dropped.
void parse_input_script(const char* text);
// What was not clean in the entries of one "--script" value, as parse_input_script
// reads them (no start poll, a key that does nothing, a duration that never
// acts, text that is not read, entries beyond 256): empty when all are clean.
// `*entries` counts the entries of the values before it and grows by this one's.
std::string script_faults(const char* text, int32_t* entries);
// The entries of every "--script" value, in order.
void input_scripts_from_options(const HostOptions& options);

// Builds host_input for the next field; ends the program (status 0) when a
// quit was requested. host_services.poll_input.
void poll_input();

// Adds the first game pad's stick, d-pad and buttons.
void poll_gamepad();
