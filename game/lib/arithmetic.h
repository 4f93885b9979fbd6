// The module's 32-bit multiply and divide helpers: register calls, operands in
// D0 and D1, result in D0.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The DIVU.W of the core's first step, where a zero divisor traps.
inline constexpr uint32_t udiv_core_divu_at = 0x1044A2;
