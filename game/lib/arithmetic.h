// The module's 32-bit multiply and divide helpers: register calls, operands in
// D0 and D1, result in D0.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_udiv_core, 0x104494);   // D1 / D2: D1 = quotient, D0 = remainder
ROUTINE_DECL(lib_mul32, 0x1044D4);
ROUTINE_DECL(lib_umod32, 0x1044F8);
ROUTINE_DECL(lib_udiv32, 0x104506);
ROUTINE_DECL(lib_smod32, 0x104516);
ROUTINE_DECL(lib_sdiv32, 0x10453C);

// The DIVU.W of the core's first step, where a zero divisor traps.
inline constexpr uint32_t udiv_core_divu_at = 0x1044A2;
