// Process-wide option state and folders, fixed at start, and the command line.
#pragma once

#include <cstdint>

inline constexpr int host_path_capacity = 512;
inline constexpr char program_version_text[] = "1.0.0";

extern int32_t headless;      // "--headless": no window, dialogs, message boxes, sound or pacing
extern int32_t dump_every;    // "--dump": every N-th presented field is written as a picture
extern int32_t dump_from;     // "--dump-from": the first field number that may be dumped
extern int32_t frame_limit;   // "--frames": the program ends when this field is presented
extern int32_t fuzz_seed;     // "--fuzz": random input with this seed
// log_level ("--trace", "--trace3") and interp_only ("--interp") are the runtime's.

extern char exe_dir[host_path_capacity];    // the program's folder, "." when unknown
extern char saves_dir[host_path_capacity];  // "%s/saves": log, settings, states, dumps, NVR files

// What the command line names beyond the option state.
struct CommandLine {
    const char* disc_path;   // the last word that is no option; null when none
    int32_t no_update;       // "--no-update"
};

// Reads words 1 to argc - 1 into the option state, the presentation settings,
// the input script, the sound dump and the state-load request.
CommandLine read_command_line(int argc, char** argv);

// The update check runs unless headless, "--no-update" or a non-zero "--frames".
int32_t update_check_due(const CommandLine& line);

// exe_dir from the program's module path (cut at its last separator), saves_dir
// beside it, and the saves folder created.
void set_program_folders();

// Numbers as the command line reads them: leading blanks, an optional sign,
// then digits up to the first other character; no digits give 0. Values
// beyond the i32 range give its nearest end.
int32_t decimal_value(const char* text);

// The same reading, also telling where it stopped: `*end` is `text` itself
// when there were no digits.
int32_t scan_decimal(const char* text, const char** end);
