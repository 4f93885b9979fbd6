// The game library's heap: a first-fit, address-ordered circular free list of
// 8-byte units, starting in a static arena and growing by 4 KB multiples of
// kernel memory, which it gives back as soon as one free block covers it.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(heap_record_area, 0x11ea40);
ROUTINE_DECL(heap_morecore, 0x11eaa4);
ROUTINE_DECL(lib_malloc, 0x11eb22);
ROUTINE_DECL(lib_free, 0x11ebac);
ROUTINE_DECL(heap_insert_free, 0x11ebe6);
ROUTINE_DECL(heap_owns, 0x11ec84);
ROUTINE_DECL(heap_release_areas, 0x11ecf2);

inline constexpr uint32_t heap_tag = 0x8765ABCDu;   // `next` of an allocated block
inline constexpr uint32_t heap_arena_units = 128;
