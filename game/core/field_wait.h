// The once-per-field wait, the plane-A page flip and the brightness writer.
#pragma once

#include "runtime/machine/translated.h"

// The wait's loop head, where it resumes after a yield.
inline constexpr uint32_t wait_for_line_event_test_at = 0x10252a;
ROUTINE_DECL(wait_for_line_event, 0x102520, wait_for_line_event_test_at);
ROUTINE_DECL(flip_A, 0x102866);
ROUTINE_DECL(set_icf, 0x1029c8);

// Image contribution factor instructions of planes A and B.
inline constexpr uint32_t icf_A_instruction = 0xDB000000u;
inline constexpr uint32_t icf_B_instruction = 0xDC000000u;
