// Save states.
#pragma once

#include <cstdint>

// Ties state files to this translation: a hash of the entry table header's
// entry count and translated range.
uint32_t state_build_stamp();
uint32_t build_stamp_of(uint32_t entry_count, uint32_t range_start, uint32_t range_end);

// Requests carried out at the next safe point: a save (load 0) or a load of
// the current slot; "--load-state" picks slot n (1 to 10, others ignored).
void request_state(int32_t load);
void request_load_state(int32_t n);
// F3: the next of the ten slots.
void next_state_slot();
