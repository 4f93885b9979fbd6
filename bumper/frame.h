// The intro program's routine frame: LINK A5,#-locals, the saved registers
// below the locals, and their restoring through A5 before UNLK A5.
#pragma once

#include <bit>

#include "runtime/machine/translated.h"

inline void bumper_enter(uint16_t mask, int32_t locals = 0) {
    link_a5(-locals);
    save_registers(mask);
}
inline void bumper_leave(uint16_t mask, int32_t locals = 0) {
    A7 = A5 - uint32_t(locals) - 4u * uint32_t(std::popcount(mask));
    restore_registers(mask);
    unlink_a5();
}
