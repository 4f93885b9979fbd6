// For a test program that serves an entry with a routine of its own, or lets
// the game's routine serve in place of a shared stand-in: taking a routine out
// of the registry.
#pragma once

#include "runtime/machine/dispatch.h"

// The registered routine with this function is left out of every entry table
// built afterwards.
void withdraw_routine(NativeFunction function);
