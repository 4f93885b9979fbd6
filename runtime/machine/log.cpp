/*
 * Formats diagnostics and routes them through host_services, a table of function pointers that
 * starts with fallbacks needing no host. Those fallbacks write to stderr, exit the process and
 * handle files with the standard library, while the hooks for display, sound and timing do nothing
 * or return a constant. Replacing entries of host_services redirects later messages and fatal
 * reports without any change at their call sites. The global flags shared with the rest of the
 * runtime are defined here too.
 */
#include "runtime/machine/log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include "runtime/host_services.h"

int32_t log_level = 1;

static void stderr_log_line(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

static void stderr_fatal_report(const char* message) {
    std::fprintf(stderr, "FATAL: %s\n", message);
    std::fflush(stderr);
    // Ends the program here, so with this report the abort in fatal_error is not reached.
    std::exit(1);
}

static void nothing() {}
static void no_reason(const char*) {}
static void no_blit(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
static void no_write(uint32_t, uint32_t, uint32_t) {}
static void no_flip(uint32_t) {}
static int32_t normal_field() { return 0; }
static int32_t wanted() { return 1; }
static void no_field_start(uint64_t, int32_t) {}
static void no_sound_output(int32_t) {}
static void no_sound(const int16_t*, int32_t) {}
static void std_exit(int32_t status) { std::exit(status); }

// std::rename replaces an existing file on POSIX systems but not on Windows,
// where std::filesystem::rename does.
static int32_t rename_over(const char* from, const char* to) {
    if (std::rename(from, to) == 0) return 0;
    // With an error code the second attempt reports failure as -1 instead of throwing.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from), std::filesystem::path(to), error);
    return error ? -1 : 0;
}

// Without a host: a regular file is told by its status before it is opened,
// and seeks and lengths go through the standard library's long offsets.
static std::FILE* open_if_regular(const char* path, const char* mode, const char** reason) {
    std::error_code error;
    std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), error);
    if (!error && std::filesystem::exists(status)) {
        // Directories and devices are refused before fopen, which on some systems would open them.
        // The reason is written only when null is returned.
        if (!std::filesystem::is_regular_file(status)) {
            *reason = "not a regular file";
            return nullptr;
        }
        std::FILE* file = std::fopen(path, mode);
        if (!file) *reason = "cannot be opened";
        return file;
    }
    // No status, yet it may open: a device name such as NUL on Windows.
    if (std::FILE* device = std::fopen(path, mode)) {
        std::fclose(device);
        *reason = "not a regular file";
        return nullptr;
    }
    *reason = "not found";
    return nullptr;
}
static int32_t seek_from_start(std::FILE* file, uint64_t offset) {
    // Where long has 32 bits, an offset of 3,000,000,000 exceeds 2,147,483,647 and is refused
    // rather than wrapped to a negative position.
    if (offset > uint64_t(std::numeric_limits<long>::max())) return -1;
    return std::fseek(file, long(offset), SEEK_SET) == 0 ? 0 : -1;
}
// Leaves the file positioned at its end, so a caller must seek before reading. A result of 0 means
// either an empty file or a failure.
static uint64_t length_of(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    long length = std::ftell(file);
    return length < 0 ? 0 : uint64_t(length);
}

// The entries are matched by position, so their order must follow the members of HostServices;
// several share a signature, and swapping those would still compile.
static constexpr HostServices defaults = {
    stderr_log_line, stderr_fatal_report,
    nothing, nothing, no_reason,
    no_blit, nothing, no_write, no_field_start, no_flip, nothing,
    normal_field, nothing, nothing, wanted, nothing, nothing, nothing,
    no_sound_output, no_sound,
    std_exit, rename_over, nothing,
    open_if_regular, seek_from_start, length_of,
};

HostInput host_input;
int32_t runahead_active;
// Zero at the start, so write_memory skips the recorder until this is set.
int32_t smooth_write_recording;

HostServices default_host_services() { return defaults; }

// A separate, writable copy: changing it leaves what default_host_services returns intact.
HostServices host_services = defaults;

void log_message(int, const char* format, ...) {
    char line[log_line_capacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The line lives on this stack frame, so a host that keeps the text must copy it before
    // returning.
    host_services.log_line(line);
}

void fatal_error(const char* format, ...) {
    char message[log_line_capacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    host_services.fatal_report(message);
    std::abort();   // a fatal report that returns is itself a fault
}

bool log_first_time(bool& logged) {
    if (logged) return false;
    // Calls in a hidden field, then in two real ones, give true, true, false.
    if (!runahead_active) logged = true;
    return true;
}
