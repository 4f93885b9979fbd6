// The game library's heap: a first-fit, address-ordered circular free list of
// 8-byte units, starting in a static arena and growing by 4 KB multiples of
// kernel memory, which it gives back as soon as one free block covers it.
#pragma once

#include "game/routines.h"

#include "game/lib/c_library.h"
#include "runtime/machine/translated.h"

inline constexpr uint32_t heap_tag = clib_block_tag;   // `next` of an allocated block
inline constexpr uint32_t heap_arena_units = 128;
