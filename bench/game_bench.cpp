// The whole program on the synthetic game disc (tests/e2e/game), headless,
// with the whole-game run's scripted player from the intro to the game's own
// exit, at run-ahead depth 0 and at depth 3 (the default): the CPU time of a
// run at each depth, how many times real time that is, and the ratio of
// depth 3 to depth 0, which is what run-ahead costs. No frames or sound are
// dumped. The runs alternate between the depths, each a child process (fork)
// that starts with no save file; each depth's figure is its fastest run, the
// one least disturbed by other work on the machine. On Windows one run at
// depth 0 is measured in this process as it exits, and no ratio is printed.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_run.h"
#include "host/host_main.h"
#include "host/options.h"
#include "host/run_ahead.h"
#include "runtime/cdi/video.h"
#include "tests/e2e/game/game_disc.h"
#include "tests/e2e/game/game_run_plan.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

static std::string disc_cue;

// The game run's command line without its dumps; `fields` limits it.
static int run_program(int depth, uint64_t fields) {
    static std::string words[] = {"qarvex", "--headless", "--frames", "", "--script", "", "--runahead", "", ""};
    words[3] = std::to_string(fields);
    words[5] = game_run::script_text(game_run::presses);
    words[7] = std::to_string(depth);
    words[8] = disc_cue;
    static char* argv[10];
    int argc = 0;
    for (std::string& word : words) argv[argc++] = word.data();
    argv[argc] = nullptr;
    return host_main(argc, argv);
}

// The synthetic game disc beside the benchmark, into disc_cue.
static bool make_game_disc() {
    std::filesystem::path dir = std::filesystem::current_path() / "game_bench_disc";
    std::string error;
    if (!game_disc::write_game_disc(dir, &error)) {
        std::fprintf(stderr, "the game disc: %s\n", error.c_str());
        return false;
    }
    disc_cue = (dir / "game.cue").string();
    return true;
}

// `seconds` is CPU time where the runs are children, else wall time.
static void report(int depth, uint64_t fields, uint64_t ahead, double seconds, double wall) {
    std::printf("run-ahead depth %d: %llu real fields and %llu fields run ahead in %.3f s of %s time "
                "(%.3f s wall): %.1f x real time\n",
                depth, (unsigned long long)fields, (unsigned long long)ahead, seconds,
#ifdef _WIN32
                "wall",
#else
                "CPU",
#endif
                wall,
                seconds > 0 ? double(fields) / 60.0 / seconds : 0.0);
    std::fflush(stdout);
}

#ifdef _WIN32
static std::chrono::steady_clock::time_point started;

static void report_at_exit() {
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    report(0, field_counter, uint64_t(runahead_fields_run), wall, wall);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (!make_game_disc()) return 1;
    std::atexit(report_at_exit);
    started = std::chrono::steady_clock::now();
    return run_program(0, quick ? 300 : game_run::fields);
}
#else
struct Run {
    uint64_t fields, ahead;
    double seconds, wall;
};

// One run in a child process; false when it failed.
static bool run_once(int depth, uint64_t limit, Run* run) {
    // The game saves in slot 1 on its way out: every run starts without it.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::path(saves_dir) / game_run::save_file, ignored);
    auto start = std::chrono::steady_clock::now();
    char what[64];
    std::snprintf(what, sizeof what, "the run at depth %d", depth);
    ChildRun child;
    if (!run_in_child([depth, limit] { run_program(depth, limit); }, what, &child)) return false;
    const rusage& usage = child.usage;
    run->wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run->seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run->fields = child.fields;
    run->ahead = child.ahead;
    return true;
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int rounds = quick ? 1 : 5;
    if (argc > 2 && std::strcmp(argv[1], "--rounds") == 0) rounds = std::atoi(argv[2]);
    if (rounds < 1) rounds = 1;
    // A short run ends on the title; the full one with the game's own exit.
    const uint64_t limit = quick ? 900 : game_run::fields;

    if (!make_game_disc()) return 1;
    set_program_folders();   // the saves folder the children use, beside this program

    const int depths[2] = {0, 3};
    Run best[2] = {};
    for (int round = 0; round < rounds; round++)
        for (int d = 0; d < 2; d++) {
            Run run{};
            if (!run_once(depths[d], limit, &run)) return 1;
            if (!quick && run.fields >= limit) {
                std::fprintf(stderr, "the game did not end itself within %llu fields\n", (unsigned long long)limit);
                return 1;
            }
            if (round == 0 || run.seconds < best[d].seconds) best[d] = run;
        }
    std::printf("the synthetic game, %d run(s) at each depth, the fastest of each:\n", rounds);
    for (int d = 0; d < 2; d++) report(depths[d], best[d].fields, best[d].ahead, best[d].seconds, best[d].wall);
    if (best[1].ahead == 0) {
        std::fprintf(stderr, "nothing ran ahead at depth 3\n");
        return 1;
    }
    std::printf("run-ahead depth 3 costs %.2f x depth 0 (CPU time)\n",
                best[0].seconds > 0 ? best[1].seconds / best[0].seconds : 0.0);
    return 0;
}
#endif
