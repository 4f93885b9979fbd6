// The command line, read once at start into one record that the rest of the
// host reads, and the program's folders.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline constexpr int host_path_capacity = 512;
inline constexpr char program_version_text[] = "1.0.0";

// Everything the command line says. Text values point into its words, which
// live as long as the program.
struct HostOptions {
    int32_t headless = 0;      // "--headless": no window, dialogs, message boxes, sound or pacing
    int32_t no_update = 0;     // "--no-update"
    int32_t log_level = 1;     // "--trace" 2, "--trace3" 3: the runtime's log_level
    int32_t interp = 0;        // "--interp": the runtime's interp_only
    int32_t dump_every = 0;    // "--dump": every N-th presented field is written as a picture
    int32_t dump_from = 0;     // "--dump-from": the first field number that may be dumped
    int32_t frame_limit = 0;   // "--frames": the program ends when this field is presented
    int32_t fuzz_seed = 0;     // "--fuzz": random input with this seed

    // The presentation options as given; read_settings combines them with the
    // settings file.
    int32_t aspect = 0;          // "--aspect" V, before its remainder
    int32_t filter = 0;          // "--filter" V, before its remainder
    int32_t fullscreen = 0;      // "--fullscreen" 1, "--windowed" 0
    int32_t use_gpu = 1;         // cleared by "--gdi"
    int32_t runahead = 0;        // "--runahead" N, unclamped
    int32_t runahead_given = 0;
    int32_t smooth = 0;          // "--smooth" B: 1 when B is non-zero
    int32_t smooth_given = 0;
    int32_t size_width = 0;      // "--size" WxH
    int32_t size_height = 0;

    // Options that act once per occurrence, each value in the order given.
    std::vector<int32_t> load_states;    // "--load-state" N
    std::vector<const char*> wav_paths;  // "--wav" FILE
    std::vector<const char*> scripts;    // "--script" TEXT

    const char* disc_path = nullptr;   // the last word that is no option
    int32_t help = 0;                      // "--help": the usage, and nothing else
    const char* unknown_option = nullptr;  // the first word that looks like an option ("--...") but is none

    // One line for each value word that was no clean number or script entry
    // and for each value-taking option left without its value, saying what
    // was made of it; host_main logs them.
    std::vector<std::string> notes;
};

// The options of this run; host_main reads the command line into it.
extern HostOptions host_options;

// Reads words 1 to argc - 1 into `options`, on top of what it holds.
void read_command_line(int argc, char** argv, HostOptions& options);

// The usage text, for "--help" and an unknown option; `program` names the program.
void print_usage(std::FILE* out, const char* program);

// The update check runs unless headless, "--no-update" or a non-zero "--frames".
int32_t update_check_due(const HostOptions& options);

extern char exe_dir[host_path_capacity];    // the program's folder, "." when unknown
extern char saves_dir[host_path_capacity];  // "%s/saves": log, settings, states, dumps, NVR files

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

// "%d" as sscanf reads it: false, and `*value` unchanged, without a digit.
bool read_decimal(const char* text, int32_t* value);
