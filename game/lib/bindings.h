// The game library's bindings of OS-9 system calls and of the CD-i drivers'
// set-status and get-status functions. Each loads the registers its call
// wants from the stack arguments, issues TRAP #0 and turns the carry into a
// result: a value in D0, or -1 with the error in lib_errno.
//
// Bindings that share one trap and tail are one routine: its first entry is
// declared with all the group's entries, and the other members are declared
// with their own entry and reach the same routine.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// ---- OS-9 system calls ----------------------------------------------------

// ---- signal intercept -------------------------------------------------------
inline constexpr uint32_t intercept_return_at = 0x11f2d0;   // the handler's return into the trampoline

// ---- CD file manager and audio ----------------------------------------------

// ---- display control ----------------------------------------------------------

// ---- pointer and graphics cursor ----------------------------------------------
