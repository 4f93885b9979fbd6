// Diagnostics: one plain line per message, and the one fatal path.
#pragma once

#include <cstdint>

// 1 by default, 2 with "--trace", 3 with "--trace3". Call sites of level 2 and
// 3 test it before they call log_message; level 1 lines are always written.
extern int32_t log_level;

inline constexpr int log_line_capacity = 1024;   // 1,023 characters and the NUL

// Formats one line (cut to 1,023 characters) and hands it to the host's log.
void log_message(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// For messages logged once: true when this one is to be written now. Lines of
// a hidden run-ahead field are dropped, so the flag is set only outside one and
// the real field writes the line.
bool log_first_time(bool& logged);

// Formats the message and runs the host's fatal report, which ends the program.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
