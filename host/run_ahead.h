// Run-ahead: hidden fields emulated ahead of the shown one.
#pragma once

#include <cstdint>

#include "runtime/host_services.h"   // runahead_active
#include "runtime/machine/state_stream.h"

inline constexpr int32_t runahead_cooldown_fields = 120;

extern int32_t runahead_budget;          // fields still to run in this run
extern int32_t runahead_start_pending;   // the field that ended asked for a run
extern int32_t runahead_completed;       // 1 when the last run reached its last field
extern int32_t runahead_cooldown;        // fields before run-ahead may start again
extern StateStream runahead_snapshot;    // kept from run to run
// Fields emulated ahead (hidden and last) since the program started; host
// bookkeeping for the benchmarks, not part of the machine or its states.
extern int64_t runahead_fields_run;

int32_t runahead_field_mode();
void runahead_cooldown_tick();
// At the end of a run-ahead field; after the last one it does not return.
void runahead_field_done();
// The run loop's service point, after the state request.
void run_ahead();
// Before a call with effects outside the machine: abandons a run that runs.
void runahead_abort(const char* reason);
