// Run-ahead: hidden fields emulated ahead of the shown one.
#pragma once

#include <cstdint>

// 1 while hidden fields run: the log is silent, sound is not submitted.
extern int32_t runahead_active;
