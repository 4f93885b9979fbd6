#include "host/run_ahead.h"

#include "host/save_state.h"
#include "host/settings.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/log.h"
#include "runtime/os9/kernel.h"

int32_t runahead_budget;
int32_t runahead_start_pending;
int32_t runahead_completed;
int32_t runahead_cooldown;
StateStream runahead_snapshot = state_writer();

// The non-local return into run_ahead: thrown by the end of the last field or
// by an abort and caught only there. Unwinding runs the destructors of
// whatever the abandoned emulation held; its state is replaced by the snapshot.
struct RunAheadReturn {};

static int32_t never_stop;

int32_t runahead_field_mode() {
    if (runahead_active) return runahead_budget <= 1 ? 3 : 2;
    if (runahead_frames <= 0 || runahead_cooldown != 0 || run_depth != 1 || sleep_depth != 0) return 0;
    runahead_start_pending = 1;
    return 1;
}

void runahead_cooldown_tick() {
    if (runahead_cooldown > 0) runahead_cooldown -= 1;
}

void runahead_field_done() {
    runahead_budget -= 1;
    if (runahead_budget > 0) return;
    runahead_completed = 1;
    throw RunAheadReturn{};
}

void runahead_abort(const char*) {
    if (!runahead_active) return;
    runahead_cooldown = runahead_cooldown_fields;
    runahead_completed = 0;
    throw RunAheadReturn{};
}

void run_ahead() {
    if (!runahead_start_pending) return;
    runahead_start_pending = 0;
    host_services.poll_input();

    runahead_snapshot.buffer.clear();   // keeps its capacity
    runahead_snapshot.mode = state_write;
    runahead_snapshot.read_position = 0;
    runahead_snapshot.failed = false;
    serialize_machine(runahead_snapshot);

    int32_t saved_run_depth = run_depth, saved_sleep_depth = sleep_depth, saved_interp_depth = interp_depth;
    runahead_budget = runahead_frames;
    runahead_completed = 0;
    runahead_active = 1;
    try {
        run_until(&never_stop);
    } catch (const RunAheadReturn&) {
    } catch (...) {
        run_depth = saved_run_depth;
        sleep_depth = saved_sleep_depth;
        interp_depth = saved_interp_depth;
        runahead_active = 0;
        throw;
    }
    run_depth = saved_run_depth;
    sleep_depth = saved_sleep_depth;
    interp_depth = saved_interp_depth;
    runahead_active = 0;

    runahead_snapshot.mode = state_read;
    runahead_snapshot.read_position = 0;
    serialize_machine(runahead_snapshot);
    if (runahead_snapshot.failed) fatal_error("run-ahead: the snapshot could not be restored");
    if (!runahead_completed) host_services.present_field();
}
