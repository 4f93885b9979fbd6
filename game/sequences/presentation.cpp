/*
 * Turns a refused ss_play into an ordinary failed play, so that loops waiting on play_done or
 * play_failed end without a signal.
 */
#include "game/sequences/presentation.h"

#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {
bool failed_start_logged;
}

bool count_failed_play_start() {
    if (D0 != minus_one) return false;
    if (log_first_time(failed_start_logged))
        log_message(1, "ss_play failed (error %u): the sequence counts it as a failed play", uint32_t(lib_errno) & 0xFFFF);
    play_failed = 1;
    play_done = 1;
    return true;
}
