// The 16-bit loop counters of the hand-written graphics routines.
#pragma once

#include "runtime/machine/translated.h"

// DBRA: the low word counts down and the loop goes on until it passes 0, so
// a counter of n runs the body n + 1 times (n = 0xFFFF: 65,536 times).
inline bool dbra(uint32_t& reg) {
    set_word(reg, reg - 1);
    return (reg & 0xFFFFu) != 0xFFFFu;
}

// SUBQ.W #1 and BNE: a count of n runs the body n times (n = 0: 65,536 times).
inline bool count_down(uint32_t& reg) {
    set_word(reg, reg - 1);
    return (reg & 0xFFFFu) != 0;
}

// The row_offsets entry of a line, selected by the 16-bit signed byte offset
// 4 × line.
inline uint32_t row_offset_entry(uint32_t table, uint32_t line) {
    return guest_read32(table + sign_extend16((line * 4u) & 0xFFFFu));
}
