// The once-per-field wait, the plane-A page flip and the brightness writer.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The wait's loop head, where it resumes after a yield.
inline constexpr uint32_t wait_for_line_event_test_at = 0x10252a;

// Image contribution factor instructions of planes A and B.
inline constexpr uint32_t icf_A_instruction = 0xDB000000u;
inline constexpr uint32_t icf_B_instruction = 0xDC000000u;
