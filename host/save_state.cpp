#include "host/save_state.h"

#include <initializer_list>

#include "runtime/machine/dispatch.h"

uint32_t build_stamp_of(uint32_t entry_count, uint32_t range_start, uint32_t range_end) {
    uint32_t hash = 0xD079B12C;
    for (uint32_t value : {entry_count, range_start, range_end})
        for (int i = 0; i < 4; i++) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 16777619u;
        }
    return hash;
}

uint32_t state_build_stamp() {
    return build_stamp_of(recomp_header.entry_count, recomp_header.range_start, recomp_header.range_end);
}
