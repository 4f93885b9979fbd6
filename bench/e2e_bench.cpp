// The whole program, headless and interpreted, on the end-to-end exerciser
// disc (tests/e2e/program), which the builder makes here first. The exerciser ends
// itself with F$Exit after 60 fields; each run is the complete program, start
// to exit. Prints, for run-ahead depths 0 to 3, emulated fields per second of
// wall time, the peak memory of a run and how many fields really ran ahead
// (a field that ends inside F$Sleep starts no run-ahead, so a depth's figure
// says nothing of run-ahead when none ran). On Linux every run is a child
// process (fork) and the figures cover several runs; on Windows one run at
// depth 0 is measured in this process as it exits.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child_run.h"
#include "guest_programs/exerciser_child.h"
#include "guest_programs/exerciser.h"
#include "host/host_main.h"
#include "host/run_ahead.h"
#include "runtime/cdi/video.h"
#include "tools/discbuild/discbuild.h"

#ifdef _WIN32
#define PSAPI_VERSION 2
#include <windows.h>
#include <psapi.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

static std::string disc_cue;

static bool write_file(const std::filesystem::path& path, const uint8_t* bytes, size_t size) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
    return bool(out);
}

static bool make_disc(const std::filesystem::path& dir) {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ifstream in(QARVEX_E2E_DISC, std::ios::binary);
    std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (description.empty()) {
        std::fprintf(stderr, "cannot read %s\n", QARVEX_E2E_DISC);
        return false;
    }
    if (!write_file(dir / "exerciser.bin", guest_exerciser, guest_exerciser_size) ||
        !write_file(dir / "exerciser_child.bin", guest_exerciser_child, guest_exerciser_child_size))
        return false;
    std::string error;
    disc_cue = (dir / "disc.cue").string();
    if (!discbuild_write(description, dir.string(), (dir / "disc.bin").string(), disc_cue, &error)) {
        std::fprintf(stderr, "discbuild: %s\n", error.c_str());
        return false;
    }
    return true;
}

// The program's command line: the exerciser needs the pointer script.
static int run_program(int depth) {
    static char words[][64] = {"qarvex", "--headless", "--interp", "--frames", "200", "--script", "10:R:5,10:D:3",
                               "--runahead", "0"};
    static char* argv[11];
    static std::string cue;
    cue = disc_cue;
    std::snprintf(words[8], sizeof words[8], "%d", depth);
    int argc = 0;
    for (auto& word : words) argv[argc++] = word;
    argv[argc++] = cue.data();
    argv[argc] = nullptr;
    return host_main(argc, argv);
}

// `fields` counts the real fields; `ahead` the fields run ahead besides them.
static void report(int depth, uint64_t fields, uint64_t ahead, int64_t microseconds, uint64_t peak_kib, int runs) {
    uint64_t per_second = microseconds > 0 ? (fields + ahead) * 1000000 / uint64_t(microseconds) : 0;
    std::printf("run-ahead depth %d: %d run(s), %llu real fields and %llu fields run ahead in %lld us: %llu emulated "
                "fields per second, peak memory %llu KiB\n",
                depth, runs, (unsigned long long)fields, (unsigned long long)ahead, (long long)microseconds,
                (unsigned long long)per_second, (unsigned long long)peak_kib);
    std::fflush(stdout);
}

#ifdef _WIN32
static std::chrono::steady_clock::time_point started;

static void report_at_exit() {
    int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    uint64_t peak = GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)
                        ? uint64_t(counters.PeakWorkingSetSize) / 1024
                        : 0;
    report(0, field_counter, uint64_t(runahead_fields_run), us, peak, 1);
}

int main(int, char**) {
    if (!make_disc(std::filesystem::current_path() / "e2e_bench_disc")) return 1;
    std::atexit(report_at_exit);
    started = std::chrono::steady_clock::now();
    return run_program(0);
}
#else
// Runs the program `runs` times at one depth, each in a child process.
static bool measure(int depth, int runs) {
    uint64_t fields = 0, ahead = 0, peak = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; i++) {
        char what[64];
        std::snprintf(what, sizeof what, "run %d at depth %d", i + 1, depth);
        ChildRun child;
        if (!run_in_child([depth] { run_program(depth); }, what, &child)) return false;
        const rusage& usage = child.usage;
        fields += child.fields;
        ahead += child.ahead;
        if (uint64_t(usage.ru_maxrss) > peak) peak = uint64_t(usage.ru_maxrss);
    }
    int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    report(depth, fields, ahead, us, peak, runs);
    return true;
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 10;
    if (!make_disc(std::filesystem::current_path() / "e2e_bench_disc")) return 1;
    for (int depth = 0; depth <= 3; depth++)
        if (!measure(depth, runs)) return 1;
    return 0;
}
#endif
