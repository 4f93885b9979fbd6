// The 68000 interpreter: runs guest code that has no native translation.
#pragma once

#include <cstdint>

// Interprets from `start` until execution must leave the interpreter; returns
// the guest address at which the run loop continues.
uint32_t interp_run(uint32_t start);
