// Start-up: the whole program, headless, from host_main to the game's main on
// a builder disc holding the synthetic main module (options, folders and log,
// the disc opened, guest memory, the entry table, the kernel and drivers, the
// module loaded and its start-up run). The guest instructions of the module's
// start-up that come before main are counted in, so the figure bounds the time
// to the first guest instruction from above. Every run is a fresh process, as
// the player's is: on Linux a child (fork) of this one, which has touched no
// guest memory, and the median of several runs is printed; on Windows this
// process, once.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/lib/startup.h"
#include "game/core/main_sequence.h"
#include "host/host_main.h"
#include "host/platform/platform.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/translated.h"
#include "tools/discbuild/discbuild.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

static std::chrono::steady_clock::time_point started;
static std::string program_path;
#ifndef _WIN32
static int result_fd = -1;
#endif

struct Reached {
    double milliseconds;
    int64_t instructions;
};

static void reached_main() {
    Reached r{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count(),
              cpu.instruction_count};
#ifdef _WIN32
    std::printf("start-up to the game's main: %.2f ms (%lld guest instructions of the module's start-up)\n",
                r.milliseconds, (long long)r.instructions);
    std::fflush(stdout);
    std::_Exit(0);
#else
    ssize_t written = write(result_fd, &r, sizeof r);
    std::_Exit(written == ssize_t(sizeof r) ? 0 : 4);
#endif
}

// This bench serves main itself, in place of the game's.
ROUTINE_DECL(startup_main, game_main_at);
ROUTINE(startup_main)
    COUNT(1);
    reached_main();
    RTS();
END_DOUBLE(startup_main)

static int32_t bench_module_path(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s", program_path.c_str());
    return int32_t(program_path.size());
}

static int run_program(const std::string& cue) {
    platform = native_platform();
    platform.module_path = bench_module_path;
    std::string words[] = {"qarvex", "--headless", cue};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    started = std::chrono::steady_clock::now();
    return host_main(3, argv);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "qarvex_startup_bench";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir / "program");
    program_path = (dir / "program" / "qarvex.exe").string();
    std::string bin = (dir / "vorn.bin").string(), cue = (dir / "vorn.cue").string(), error;
    if (!discbuild_write("file cdi_vorn\n  vorn\nend\n", dir.string(), bin, cue, &error)) {
        std::printf("discbuild: %s\n", error.c_str());
        return 1;
    }
#ifdef _WIN32
    (void)quick;
    run_program(cue);   // reached_main ends the process
    return 3;
#else
    const int runs = quick ? 1 : 21;
    std::vector<Reached> results;
    for (int i = 0; i < runs; i++) {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) return 1;
        pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            close(pipe_fds[0]);
            result_fd = pipe_fds[1];
            int null_fd = open("/dev/null", O_WRONLY);   // the program's log is not shown
            if (null_fd >= 0) {
                dup2(null_fd, 1);
                dup2(null_fd, 2);
            }
            run_program(cue);
            std::_Exit(3);
        }
        close(pipe_fds[1]);
        Reached r{};
        ssize_t got = read(pipe_fds[0], &r, sizeof r);
        close(pipe_fds[0]);
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
            got != ssize_t(sizeof r)) {
            std::printf("run %d did not reach the game's main (status %d)\n", i + 1, status);
            return 1;
        }
        results.push_back(r);
    }
    fs::remove_all(dir, ignored);
    std::vector<double> times;
    for (const Reached& r : results) times.push_back(r.milliseconds);
    std::sort(times.begin(), times.end());
    std::printf("start-up to the game's main: median %.2f ms, fastest %.2f ms, slowest %.2f ms of %d runs (%lld guest "
                "instructions of the module's start-up)\n",
                times[times.size() / 2], times.front(), times.back(), runs, (long long)results[0].instructions);
    return 0;
#endif
}
