// A benchmark's run of the program in a forked child (POSIX only).
#pragma once

#ifndef _WIN32
#include <cstdint>
#include <cstdlib>

#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/run_ahead.h"
#include "runtime/cdi/video.h"

// Called first in the child: as it exits, the child writes to the pipe the
// fields it rendered (the real fields, which a run-ahead restore keeps, and
// those run ahead) as two longs; the program's log is not shown.
inline void child_reports_its_fields(const int pipe_fds[2]) {
    static int fd;
    fd = pipe_fds[1];
    close(pipe_fds[0]);
    std::atexit([] {
        uint64_t counts[2] = {field_counter, uint64_t(runahead_fields_run)};
        ssize_t written = write(fd, counts, sizeof counts);
        (void)written;
    });
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
        dup2(null_fd, 1);
        dup2(null_fd, 2);
    }
}

// What a child's run gave: the fields it rendered (real, run ahead) and the
// resources it used.
struct ChildRun {
    uint64_t fields, ahead;
    rusage usage;
};

// Runs `run` (the program) in a forked child; false, with a line on standard
// error naming `what`, when the child could not run or did not exit with 0.
template <class Run>
inline bool run_in_child(Run run, const char* what, ChildRun* result) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        child_reports_its_fields(pipe_fds);
        run();
        std::_Exit(3);
    }
    close(pipe_fds[1]);
    uint64_t counts[2] = {};
    ssize_t got = read(pipe_fds[0], counts, sizeof counts);
    close(pipe_fds[0]);
    int status = 0;
    *result = ChildRun{};
    if (wait4(child, &status, 0, &result->usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        got != ssize_t(sizeof counts)) {
        std::fprintf(stderr, "%s failed (status %d)\n", what, status);
        return false;
    }
    result->fields = counts[0];
    result->ahead = counts[1];
    return true;
}
#endif
