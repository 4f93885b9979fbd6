// The intro program's globals by name, from the one table in globals.def;
// they live below A6 (data area + 0x8000).
#pragma once

#include "runtime/machine/guest_globals.h"

#define QV_GLOBAL(name, offset, type) inline constexpr GuestGlobal<type, offset, 6> name{};
#define QV_ARRAY(name, offset, type, count) inline constexpr GuestArray<type, offset, count, 6> name{};
#include "bumper/globals.def"
#undef QV_GLOBAL
#undef QV_ARRAY

// Data-area layout the start-up and stack check use.
inline constexpr int32_t bumper_globals_end = -31288;   // first byte above the globals
inline constexpr uint32_t bumper_block_tag = 0x8765ABCDu;
inline constexpr uint32_t bumper_range_error = 256;
