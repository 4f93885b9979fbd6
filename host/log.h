// The log "recomp.log" and the fatal report.
#pragma once

#include <cstdio>

extern FILE* log_file;   // null when the log could not be opened

// Opens the log for writing in text mode, replacing an earlier one. On failure
// messages go to standard error only.
void log_open(const char* path);

// One log line to standard error and to the log file, flushed; silent while
// hidden run-ahead fields run.
void host_log_line(const char* line);

// Logs the message, the registers and the translated return addresses on the
// guest stack, dumps guest memory to "ramdump.bin", shows the message unless
// headless and ends the program with status 1.
void host_fatal_report(const char* message);

// A request the program refuses (an output it must not or cannot write): the
// message is logged, shown unless headless, and the program ends with status
// 1 before it writes anything; nothing of the machine is reported or dumped.
[[noreturn]] void refuse_and_exit(const char* format, ...) __attribute__((format(printf, 1, 2)));
