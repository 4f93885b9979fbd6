#include "host/run_ahead.h"

#include <cstdint>

#include "host/save_state.h"
#include "host/settings.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"

int32_t runahead_budget;
int32_t runahead_start_pending;
int32_t runahead_completed;
int32_t runahead_cooldown;
StateStream runahead_snapshot = state_writer();
int64_t runahead_fields_run;

// Guest memory as it was at the snapshot, kept in step from run to run: each
// snapshot copies only the pages written since the last restore, and each
// restore puts back only the pages the hidden fields wrote.
static uint8_t snapshot_memory_bytes[guest_ram_size];
static GuestMemoryCopy snapshot_memory = {snapshot_memory_bytes, 0, false};

// The non-local return into run_ahead: thrown by an abort, and by the end of
// the last field when that field was rendered anywhere but at a yield of the
// nested run loop itself (inside F$Sleep, a child's run loop, ...), and caught
// only in run_ahead. Unwinding runs the destructors of whatever the abandoned
// emulation held; its state is replaced by the snapshot.
struct RunAheadReturn {};

// The nested run loop's stop flag. The last field, rendered by the event pump
// of one of that loop's own yields, sets it instead of throwing (a throw costs
// a heap allocation): between the flag and the loop's test of it only the rest
// of that event pump pass runs, on machine state that the snapshot replaces.
// Its depths tell such a yield from the others.
static int32_t runahead_stop;
static int32_t loop_run_depth, loop_sleep_depth, loop_interp_depth;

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
    runahead_fields_run += 1;
    runahead_budget -= 1;
    if (runahead_budget > 0) return;
    runahead_completed = 1;
    if (run_depth == loop_run_depth && sleep_depth == loop_sleep_depth && interp_depth == loop_interp_depth) {
        runahead_stop = 1;
        // No further field in this pass of the pump (the mode-3 field is the last one shown).
        next_video_time = INT64_MAX;
        return;
    }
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
    serialize_machine_except_memory(runahead_snapshot);
    guest_copy_take(snapshot_memory);

    int32_t saved_run_depth = run_depth, saved_sleep_depth = sleep_depth, saved_interp_depth = interp_depth;
    runahead_budget = runahead_frames;
    runahead_completed = 0;
    runahead_active = 1;
    runahead_stop = 0;
    loop_run_depth = run_depth + 1;
    loop_sleep_depth = sleep_depth;
    loop_interp_depth = interp_depth;
    try {
        run_until(&runahead_stop);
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

    guest_copy_put_back(snapshot_memory);
    runahead_snapshot.mode = state_read;
    runahead_snapshot.read_position = 0;
    serialize_machine_except_memory(runahead_snapshot);
    if (runahead_snapshot.failed) fatal_error("run-ahead: the snapshot could not be restored");
    if (!runahead_completed) host_services.present_field();
}
