// The packed form of the names in save-file headers: characters of a small
// code table as n-bit codes, every other character raw behind an escape code.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// unpack_bits writes at most this many characters (a 32-byte area with its
// terminator).
inline constexpr uint32_t unpack_character_limit = 31;

// The number of bytes pack_bits gives for `count` characters at `source`
// with `table` and code width n, without writing anything.
uint32_t packed_length(uint32_t source, uint32_t count, uint32_t table, uint32_t n);
