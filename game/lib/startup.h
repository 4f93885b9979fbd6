// The module's start-up: the A5 world, the start registers, argc, argv and the
// environment, the stack bookkeeping, the call of main and the two exits.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_start, 0x104226);
ROUTINE_DECL(lib_stack_init, 0x104326);
ROUTINE_DECL(lib_stack_check, 0x104346);
ROUTINE_DECL(lib_write_err, 0x104374);      // A0 = text, written to path 2
ROUTINE_DECL(lib_copy_msg, 0x104458);       // A0 = source, A1 = destination
ROUTINE_DECL(lib_setup_a5, 0x10445E);
ROUTINE_DECL(lib_exit, 0x11F11A);
ROUTINE_DECL(lib_exit_now, 0x11F136);

// The game's main(argc, argv, envp), a routine of the game core.
inline constexpr uint32_t game_main_at = 0x102a0c;

// The stack overflow text in the module image.
inline constexpr uint32_t stack_overflow_text_at = 0x1043CA;

// The frame size lib_stack_init probes.
inline constexpr int32_t stack_probe_size = 252;
