// Shared set-up for the video driver tests: a clean driver and guest memory,
// process 1 as the current process, and SS_DC calls by register.
#pragma once

#include <cstdint>

#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"

inline void video_test_reset() {
    guest_memory_init();
    cpu = CpuState{};
    for (ProcessRecord& p : process_table) p = ProcessRecord{};
    process_table[0].active = 1;
    process_table[0].pid = 1;
    process_table[1].active = 1;
    process_table[1].pid = 2;
    current_process = &process_table[0];
    host_services = default_host_services();
    host_input = HostInput{};
    log_level = 1;
    video_init();
}

inline uint32_t dc_call(uint32_t function, int32_t d3 = 0, int32_t d4 = 0, int32_t d5 = 0, uint32_t d6 = 0,
                        int32_t d7 = 0, uint32_t a0 = 0) {
    cpu.d[2] = function;
    cpu.d[3] = uint32_t(d3);
    cpu.d[4] = uint32_t(d4);
    cpu.d[5] = uint32_t(d5);
    cpu.d[6] = d6;
    cpu.d[7] = uint32_t(d7);
    cpu.a[0] = a0;
    return ucm_setstat(SS_DC);
}

// Creates a table and returns its id.
inline int32_t new_fct(int plane, int32_t length) {
    dc_call(0, plane, length, 0);
    return int32_t(cpu.d[0]);
}
inline int32_t new_lct(int plane, int32_t lines, int32_t full_resolution) {
    dc_call(6, plane, lines, full_resolution);
    return int32_t(cpu.d[0]);
}
