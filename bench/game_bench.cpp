// The whole synthetic game, headless, as the whole-game test plays it: the
// synthetic game disc (written here first), the game run's scripted player
// and frame dumps (tests/e2e_game/game_run_plan.h), from the intro to the
// game's own exit. Prints, at run-ahead depth 0 and at the windowed program's
// default depth, the real fields (60 a second) played, the wall time and
// their ratio: how many times faster than real time the game runs. On Linux
// every run is a child process (fork), each in a fresh folder; on Windows one
// run at depth 0 is measured in this process as it exits. --quick plays the
// first 240 fields once at each depth.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_main.h"
#include "host/platform/platform.h"
#include "host/settings.h"
#include "runtime/cdi/video.h"
#include "tests/e2e_game/game_disc.h"
#include "tests/e2e_game/game_run_plan.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

static std::string disc_cue;
static std::string program_dir;

static bool make_disc(const fs::path& dir) {
    fs::remove_all(dir);
    std::string error;
    if (!game_disc::write_game_disc(dir.string(), &error)) {
        std::fprintf(stderr, "the game disc: %s\n", error.c_str());
        return false;
    }
    disc_cue = (dir / "game.cue").string();
    return true;
}

// The program as if installed in program_dir: its saves folder is beside it.
static int32_t bench_module_path(char* out, int32_t size) {
    std::string path = (fs::path(program_dir) / "qarvex.exe").string();
    std::snprintf(out, size_t(size), "%s", path.c_str());
    return int32_t(path.size());
}

static int run_program(int depth, uint64_t fields) {
    static std::vector<std::string> words;
    words = {"qarvex",
             "--headless",
             "--frames",
             std::to_string(fields),
             "--dump",
             std::to_string(game_run::dump_every),
             "--dump-from",
             std::to_string(game_run::dumps_from),
             "--script",
             game_run::script_text(game_run::presses),
             "--runahead",
             std::to_string(depth),
             disc_cue};
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    platform = native_platform();
    platform.module_path = bench_module_path;
    return host_main(int(argv.size()) - 1, argv.data());
}

static void report(int depth, uint64_t fields, int64_t microseconds, int runs) {
    double seconds = double(microseconds) / 1e6;
    double played = double(fields) / 60.0;
    std::printf("run-ahead depth %d: %d run(s), %llu real fields (%.1f s of play) in %.3f s: %.0fx real time\n", depth,
                runs, (unsigned long long)fields, played, seconds, seconds > 0 ? played / seconds : 0.0);
    std::fflush(stdout);
}

#ifdef _WIN32
static std::chrono::steady_clock::time_point started;

static void report_at_exit() {
    int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
    report(0, field_counter, us, 1);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const fs::path here = fs::current_path();
    if (!make_disc(here / "game_bench_disc")) return 1;
    program_dir = (here / "game_bench_program").string();
    fs::remove_all(program_dir);
    fs::create_directories(program_dir);
    std::atexit(report_at_exit);
    started = std::chrono::steady_clock::now();
    return run_program(0, quick ? 240 : game_run::fields);
}
#else
// Runs the game `runs` times at one depth, each in a child process of its own
// in a fresh folder; the time covers the children from start to exit.
static bool measure(int depth, int runs, uint64_t limit) {
    const fs::path base = fs::current_path() / "game_bench_program";
    uint64_t fields = 0;
    int64_t us = 0;
    for (int i = 0; i < runs; i++) {
        program_dir = (base / std::to_string(i)).string();
        fs::remove_all(program_dir);
        fs::create_directories(program_dir);
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return false;
        auto start = std::chrono::steady_clock::now();
        pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            // The child tells the parent how many real fields it played as it
            // exits (a run-ahead restore keeps that count).
            static int fd;
            fd = pipe_fds[1];
            close(pipe_fds[0]);
            std::atexit([] {
                uint64_t count = field_counter;
                ssize_t written = write(fd, &count, sizeof count);
                (void)written;
            });
            int null_fd = open("/dev/null", O_WRONLY);   // the program's log is not shown
            if (null_fd >= 0) {
                dup2(null_fd, 1);
                dup2(null_fd, 2);
            }
            run_program(depth, limit);
            std::_Exit(3);
        }
        close(pipe_fds[1]);
        uint64_t count = 0;
        ssize_t got = read(pipe_fds[0], &count, sizeof count);
        close(pipe_fds[0]);
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            got != ssize_t(sizeof count)) {
            std::fprintf(stderr, "run %d at depth %d failed (status %d)\n", i + 1, depth, status);
            return false;
        }
        us += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
        fields += count;
    }
    fs::remove_all(base);
    report(depth, fields, us, runs);
    return true;
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int runs = quick ? 1 : 5;
    const uint64_t limit = quick ? 240 : game_run::fields;
    if (!make_disc(fs::current_path() / "game_bench_disc")) return 1;
    for (int depth : {0, int(runahead_default)})
        if (!measure(depth, runs, limit)) return 1;
    return 0;
}
#endif
