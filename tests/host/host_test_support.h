// Helpers for host tests: a platform whose exit throws, temporary folders and
// file contents.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/host_main.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/platform/platform.h"
#include "runtime/cdi/disc.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"
#include "tests/support/routine_registry.h"
#include "tests/support/test_folder.h"

namespace host_test {

namespace fs = std::filesystem;

struct ExitCalled {
    int status;
};

inline void throw_exit(int status) { throw ExitCalled{status}; }

// Runs `action`; the exit status it asked for, or -1 when it returned.
template <typename Action>
int exit_status_of(Action action) {
    try {
        action();
    } catch (const ExitCalled& e) {
        return e.status;
    }
    return -1;
}

// A fresh folder per test (and per configuration), removed afterwards.
inline fs::path fresh_folder(const std::string& tag) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return make_test_folder(tag + "_" + std::to_string(QARVEX_HD) + "_" + info->test_suite_name() + "_" + info->name());
}

inline std::string file_text(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

// Without the carriage returns that text mode adds on Windows.
inline std::string without_cr(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// The platform's own spelling of a path.
inline std::string native(const fs::path& path) {
    std::string s = path.string();
    for (char& c : s)
        if (c == '/' || c == '\\') c = path_separator;
    return s;
}

// A file of `size` bytes that carries the CD-i label at byte 37657 when it is
// long enough.
inline std::string image_bytes(size_t size, const char* label = "CD-I ") {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < 5 && 37657 + i < size; i++) bytes[37657 + i] = label[i];
    return bytes;
}

// A run of the whole program on this platform as if it were installed in
// `program` (its saves folder beside it): host_main with `words` after the
// program's name. Leaves the platform's exit throwing; the caller puts the
// platform back.
struct ProgramRun {
    int status;
    std::string log;   // the log it wrote, closed
};
inline std::string installed_program_path;
inline int32_t installed_module_path(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s", installed_program_path.c_str());
    return int32_t(installed_program_path.size());
}
inline ProgramRun run_installed_program(const fs::path& program, std::vector<std::string> words) {
    installed_program_path = native(program / "qarvex.exe");
    platform = native_platform();
    platform.module_path = installed_module_path;
    platform.exit_process = throw_exit;
    static char name[] = "qarvex";
    std::vector<char*> argv = {name};
    for (std::string& w : words) argv.push_back(w.data());
    host_options = HostOptions{};   // a fresh program's command line
    // ... and a fresh program's input: no script entries or polls of an earlier run
    input_script_count = 0;
    poll_count = 0;
    macro_key = macro_prev = macro_left = fast_forward = 0;
    fuzz_input = FuzzInput{};
    host_input = HostInput{};
    ProgramRun run;
    run.status = exit_status_of([&] { host_main(int(argv.size()), argv.data()); });
    // The throwing exit left the run loops and the interpreter without
    // unwinding their depths; a process that ended is in none of them.
    run_depth = 0;
    interp_depth = 0;
    if (log_file) std::fclose(log_file);
    log_file = nullptr;
    run.log = without_cr(file_text(program / "saves" / "recomp.log"));
    return run;
}

// After a run: the headless platform, default services and options back, the
// guest memory to be set up afresh and the disc image closed (so that it can
// be removed).
inline void put_back_after_run() {
    platform = headless_platform();
    host_services = default_host_services();
    host_options = HostOptions{};
    guest_memory_allocated = false;
    disc_open(nullptr);
}

}  // namespace host_test
