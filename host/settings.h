// The presentation settings, their names and the settings file in the saves
// folder.
#pragma once

#include <cstdint>

#include "host/options.h"

#ifndef QARVEX_HD
#error "QARVEX_HD must be 1 (HD configuration) or 0 (standard configuration)"
#endif

inline constexpr int32_t aspect_mode_count = 4;
#if QARVEX_HD
inline constexpr int32_t filter_count = 6;
inline constexpr char settings_file_name[] = "settings_hd.ini";
inline constexpr int32_t smooth_default = 1;
#else
inline constexpr int32_t filter_count = 4;
inline constexpr char settings_file_name[] = "settings.ini";
inline constexpr int32_t smooth_default = 0;
#endif
inline constexpr int32_t runahead_default = 3;
inline constexpr int32_t runahead_file_limit = 6;

// HostSettings.
extern int32_t aspect_mode;           // 0 to 3
extern int32_t filter_mode;           // 0 to filter_count - 1
extern int32_t fullscreen_at_start;   // start in borderless fullscreen when non-zero
extern int32_t fullscreen_now;        // the window is fullscreen now; stored as "fullscreen"
extern int32_t runahead_frames;       // run-ahead depth; 0 or less is off
extern int32_t smooth_enabled;        // 0 or 1

// The remainder of signed division by `count`; a negative remainder (from a
// negative value) becomes 0, so the result always indexes a table of `count`.
int32_t settings_index(int32_t value, int32_t count);

const char* aspect_mode_name(int32_t mode);
const char* filter_name(int32_t filter);

// The settings as the command line sets them: "--aspect" and "--filter" after
// their remainders, the fullscreen request, "--runahead" and "--smooth". A
// headless run keeps these (0 where an option was not given).
void settings_from_options(const HostOptions& options);

// The command line's settings combined with the settings file: the file wins
// over "--aspect" 0, "--filter" 0 and "--windowed"; "--runahead" and
// "--smooth" win over the file. Not called in headless runs.
void read_settings(const HostOptions& options);

// Rewrites the settings file from the current values, through a temporary
// file that replaces it only when it was written completely.
void save_settings();

// "%s/<settings file>" in the saves folder.
void settings_path(char* out, int32_t size);
