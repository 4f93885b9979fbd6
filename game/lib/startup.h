// The module's start-up: the A5 world, the start registers, argc, argv and the
// environment, the stack bookkeeping, the call of main and the two exits.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The stack overflow text in the module image.
inline constexpr uint32_t stack_overflow_text_at = 0x1043CA;

// The frame size lib_stack_init probes.
inline constexpr int32_t stack_probe_size = 252;
