// Process-wide option state and folders, fixed at start.
#pragma once

#include <cstdint>

inline constexpr int host_path_capacity = 512;

extern int32_t headless;                  // "--headless": no window, dialogs, message boxes or sound
extern char exe_dir[host_path_capacity];  // the program's folder
extern char saves_dir[host_path_capacity];  // "%s/saves": log, settings, states, dumps, NVR files
