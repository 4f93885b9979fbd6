// Calls of library routines that live in another file of the library: a JSR
// to the routine's entry, with the A5 check, reached through the entry table
// (so that a test can serve that entry with a double of its own).
#pragma once

#include "runtime/machine/translated.h"

#define CALL_ENTRY(callee) CALL_GUEST(callee##_at)
