#include "runtime/power_on.h"

#include "runtime/cdi/drivers.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"

void power_on(const PowerOnParts& parts) {
    // The processor starts cleared: its registers and its instruction count,
    // which the clock's events and alarms are counted on.
    cpu = CpuState{};
    expected_a5 = 0;   // until a main module is placed
    guest_memory_init();
    if (parts.build_entry_table)
        parts.build_entry_table();
    else
        build_dispatch_array();
    os9_init();
    if (parts.host_init) parts.host_init();
    video_init();
    audio_init();
    cd_reset();
    init_timers();
    if (parts.load_main_module) parts.load_main_module();
    init_timers();
}
