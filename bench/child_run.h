// A benchmark's run of the program in a forked child (POSIX only).
#pragma once

#ifndef _WIN32
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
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
#endif
