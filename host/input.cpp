#include "host/input.h"

#include <cstring>

#include "host/cheats.h"
#include "host/options.h"
#include "host/platform/platform.h"
#include "host/save_state.h"
#include "runtime/machine/log.h"

InputScriptEntry input_script[input_script_capacity];
int32_t input_script_count;
uint64_t poll_count;
int32_t macro_key;
int32_t macro_prev;
int32_t macro_left;
int32_t fast_forward;
FuzzInput fuzz_input;
ScriptActions script_actions = {toggle_invincible, add_rubies, request_state};

// One entry at `p`, read as the script reads it; `p` ends after it. When
// `faults` is given, what was not clean about the entry is added to it.
static InputScriptEntry read_script_entry(const char*& p, std::string* faults) {
    const char* begin = p;
    InputScriptEntry entry;
    const char* start_end;
    entry.start = scan_decimal(p, &start_end);
    bool no_start = start_end == p;
    p = start_end;
    if (*p == ':') p++;
    entry.key = *p ? *p++ : '1';
    entry.duration = 6;
    bool no_duration = false;
    if (*p == ':') {
        const char* duration = p + 1;
        entry.duration = scan_decimal(duration, &p);
        no_duration = p == duration;
    }
    if (!faults) return entry;
    std::string odd;
    auto add = [&](const std::string& what) { odd += (odd.empty() ? "" : ", ") + what; };
    if (no_start) add("no start poll, read as 0");
    if (!std::strchr("12BLRUDIMSO", entry.key) || entry.key == 0)
        add(std::string("key '") + entry.key + "' does nothing");
    if (no_duration)
        add("no duration after ':', read as 0, so it never acts");
    else if (entry.duration <= 0)
        add("duration " + std::to_string(entry.duration) + ", so it never acts");
    if (*p != 0 && *p != ',') add(std::string("the rest '") + p + "' is not read");
    if (!odd.empty()) {
        if (!faults->empty()) *faults += "; ";
        *faults += "entry '" + std::string(begin, p) + "': " + odd;
    }
    return entry;
}

void parse_input_script(const char* text) {
    const char* p = text;
    if (*p == 0) return;
    while (input_script_count < input_script_capacity) {
        input_script[input_script_count++] = read_script_entry(p, nullptr);
        if (*p == ',' && p[1] != 0)
            p++;
        else
            break;
    }
}

std::string script_faults(const char* text, int32_t* entries) {
    std::string faults;
    const char* p = text;
    if (*p == 0) return faults;
    for (;;) {
        if (*entries >= input_script_capacity) {
            faults += std::string(faults.empty() ? "" : "; ") + "the entries from '" + p +
                      "' on are beyond the " + std::to_string(input_script_capacity) + " a run keeps: dropped";
            break;
        }
        read_script_entry(p, &faults);
        *entries += 1;
        if (*p == ',' && p[1] != 0)
            p++;
        else
            break;
    }
    return faults;
}

void input_scripts_from_options(const HostOptions& options) {
    for (const char* text : options.scripts) parse_input_script(text);
}

static int32_t down(int32_t key) { return platform.key_down(key) ? 1 : 0; }

static void read_keyboard() {
    int32_t step = down(key_shift) ? 12 : 6;
    host_input.dx = (down(key_right) ? step : 0) - (down(key_left) ? step : 0);
    host_input.dy = (down(key_down) ? step : 0) - (down(key_up) ? step : 0);
    host_input.button1 = down('Z') | down(key_space) | down('A') | down('C') | down(key_enter);
    host_input.button2 = down('X') | down(key_ctrl) | down('S') | down('C') | down(key_enter);
    host_input.extra = 0;
    macro_key = down('I') | down('V');
}

// The stick adds at most 10 pixels a field outside the dead zone of +-8000.
static int32_t stick_step(int16_t axis) {
    int32_t v = axis;
    if (v > 8000) return (10 * v - 80000) / 24767;
    if (v < -8000) return (10 * v + 80000) / 24767;
    return 0;
}

void poll_gamepad() {
    PadState pad;
    if (platform.pad_state(&pad) != 0) return;
    host_input.dx += stick_step(pad.lx);
    host_input.dy -= stick_step(pad.ly);
    if (pad.buttons & pad_dpad_up) host_input.dy -= 6;
    if (pad.buttons & pad_dpad_down) host_input.dy += 6;
    if (pad.buttons & pad_dpad_left) host_input.dx -= 6;
    if (pad.buttons & pad_dpad_right) host_input.dx += 6;
    if (pad.buttons & (pad_a | pad_x | pad_start)) host_input.button1 = 1;
    if (pad.buttons & (pad_b | pad_x | pad_start)) host_input.button2 = 1;
    if (pad.buttons & (pad_y | pad_back)) macro_key = 1;
}

// A draw holds its movement and buttons for 2 to 41 polls.
static void random_input() {
    FuzzInput& f = fuzz_input;
    if (f.state == 0) f.state = 1u - uint32_t(host_options.fuzz_seed) * 1640531535u;
    f.hold -= 1;
    if (f.hold <= 0) {
        f.state = f.state * 1103515245u + 12345u;
        uint32_t r = f.state >> 8;
        f.hold = int32_t(r % 40 + 2);
        uint32_t t = (f.state >> 14) % 9;
        f.dx = int32_t(t % 3) * 6 - 6;
        f.dy = int32_t(t / 3) * 6 - 6;
        f.button1 = (r & 0xC00) == 0;
        f.button2 = (f.state >> 21) % 6 == 0;
    }
    host_input.dx = f.dx;
    host_input.dy = f.dy;
    host_input.button1 = f.button1;
    host_input.button2 = f.button2;
}

static void apply_script() {
    int64_t now = int64_t(poll_count);
    for (int32_t i = 0; i < input_script_count; i++) {
        const InputScriptEntry& e = input_script[i];
        if (!(e.start <= now && now < int64_t(e.start) + e.duration)) continue;
        bool first = now == e.start;
        switch (e.key) {
        case '1': host_input.button1 = 1; break;
        case '2': host_input.button2 = 1; break;
        case 'B': macro_key = 1; break;
        case 'L': host_input.dx = -6; break;
        case 'R': host_input.dx = 6; break;
        case 'U': host_input.dy = -6; break;
        case 'D': host_input.dy = 6; break;
        case 'I': if (first) script_actions.toggle_invincible(); break;
        case 'M': if (first) script_actions.add_rubies(100); break;
        case 'S': if (first) script_actions.request_state(0); break;
        case 'O': if (first) script_actions.request_state(1); break;
        default: break;
        }
    }
}

// One press of the macro key: down 6 pixels a field for 16 fields, button 2
// held for the last 10; it overrides every other source while it runs.
static void run_macro() {
    if (macro_key == 1 && macro_prev == 0 && macro_left == 0) macro_left = 16;
    macro_prev = macro_key;
    if (macro_left > 0) {
        macro_left -= 1;
        host_input.dx = 0;
        host_input.dy = 6;
        host_input.button1 = 0;
        host_input.button2 = macro_left < 10 ? 1 : 0;
    }
}

void poll_input() {
    poll_count += 1;
    if (!host_options.headless) platform.pump_messages();
    read_keyboard();
    if (!host_options.headless) poll_gamepad();
    fast_forward = down(key_tab);
    if (host_options.fuzz_seed != 0) random_input();
    apply_script();
    run_macro();
    if (platform.quit_requested()) {
        log_message(1, "quit requested");
        platform.exit_process(0);
    }
}
