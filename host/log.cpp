#include "host/log.h"

#include <cstdarg>
#include <cstdlib>

#include "host/options.h"
#include "host/platform/platform.h"
#include "host/run_ahead.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"

FILE* log_file;

void log_open(const char* path) {
    if (log_file) std::fclose(log_file);
    log_file = std::fopen(path, "w");
}

static void write_line(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
    if (log_file) {
        std::fprintf(log_file, "%s\n", line);
        std::fflush(log_file);
    }
}

void host_log_line(const char* line) {
    if (runahead_active) return;
    write_line(line);
}

// The report's own lines are written even during run-ahead, so that a run
// that dies in a hidden field still says why.
__attribute__((format(printf, 1, 2))) static void report_line(const char* format, ...) {
    char line[log_line_capacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    write_line(line);
}

static void dump_guest_memory() {
    char path[host_path_capacity + 16];
    std::snprintf(path, sizeof path, "%s/ramdump.bin", saves_dir);
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fwrite(guest_ram, 1, guest_memory_size, f);
    std::fclose(f);
}

// Before the first guest instruction the registers and the stack say nothing
// (a start-up that fails on its input ends before any), so they are left out.
static bool guest_code_has_run() { return run_depth > 0 || cpu.instruction_count > 0; }

void host_fatal_report(const char* message) {
    report_line("FATAL: %s", message);
    bool registers = guest_code_has_run();
    if (registers) {
        report_line("  pc=%06x d=%08x %08x %08x %08x %08x %08x %08x %08x", cpu.pc, cpu.d[0], cpu.d[1], cpu.d[2],
                    cpu.d[3], cpu.d[4], cpu.d[5], cpu.d[6], cpu.d[7]);
        report_line("  a=%08x %08x %08x %08x %08x %08x %08x %08x", cpu.a[0], cpu.a[1], cpu.a[2], cpu.a[3],
                    cpu.a[4], cpu.a[5], cpu.a[6], cpu.a[7]);
    }
    // Before the start-up has allocated guest memory there is no stack and nothing to dump.
    if (guest_memory_allocated) {
        for (uint32_t i = 0; registers && i < 64; i++) {
            uint32_t value = guest_read32(cpu.a[7] + 4 * i);
            if (in_translated_range(value))
                report_line("  stack+%03x: %06x (%s)", 4 * i, value, game_name_at(value));
        }
        dump_guest_memory();
    }
    if (!host_options.headless) platform.message_box("Recomp fatal error", message, message_icon_error);
    platform.exit_process(1);
    std::abort();
}

void refuse_and_exit(const char* format, ...) {
    char message[log_line_capacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    log_message(1, "%s", message);
    if (!host_options.headless) platform.message_box("Gloamhold", message, message_icon_error);
    platform.exit_process(1);
    std::abort();
}
