// Save states.
#pragma once

#include <cstdint>

// Ties state files to this translation: a hash of the entry table header's
// entry count and translated range.
uint32_t state_build_stamp();
uint32_t build_stamp_of(uint32_t entry_count, uint32_t range_start, uint32_t range_end);
