// Host-level rules that the game module's library and the intro program's
// library share, written once: the argument splitter's separators and
// quotes, the exec block's vector-form slots, the heap's block header and
// unit rule, the character classes, the CSD line's field marks, a
// system-call binding's tail.
// Each library's routines stay its own; these are their common pieces.
#pragma once

#include <cstdint>

#include "runtime/machine/translated.h"

// Argument splitting: bytes between words (NUL, blank, tab, comma), the two
// quotes that open a word running to the same quote, the line's end.
constexpr bool clib_word_separator(uint32_t b) { return b == 0 || b == ' ' || b == '\t' || b == ','; }
constexpr bool clib_quote(uint32_t b) { return b == '"' || b == '\''; }
inline constexpr uint8_t clib_line_end = 0x0D;

// Exec parameter block, vector form: its offset lists are read from the end
// down, a 0 long closing each. One slot: a nonzero offset becomes the
// string's address in `block` and the byte before that string (the end of
// the one before it) becomes NUL. `terminate_first` keeps each library's
// order of the two writes. False at a list's closing 0.
inline bool clib_vector_slot(uint32_t block, uint32_t slot, bool terminate_first) {
    const uint32_t offset = guest_read32(slot);
    if (offset == 0) return false;
    const uint32_t string = block + offset;
    if (terminate_first) guest_write8(string - 1, 0);
    guest_write32(slot, string);
    if (!terminate_first) guest_write8(string - 1, 0);
    return true;
}

// Heap: an allocated block's header is {tag, units}; a unit is 8 bytes; a
// request of s bytes takes (s + 15) / 8 units, the header's unit included.
// A free block's header is {next free block, units}.
inline constexpr uint32_t clib_block_tag = 0x8765ABCDu;
inline constexpr uint32_t clib_unit_bytes = 8;
constexpr uint32_t clib_units_for(uint32_t bytes) { return ((bytes + 7u) >> 3) + 1u; }
inline uint32_t clib_next_of(uint32_t block) { return guest_read32(block); }
inline uint32_t clib_units_of(uint32_t block) { return guest_read32(block + 4); }

// The character class table's bits (a letter is either case).
inline constexpr uint8_t clib_class_lower = 0x04;
inline constexpr uint8_t clib_class_letter = 0x06;
inline constexpr uint8_t clib_class_digit = 0x08;
inline constexpr uint8_t clib_class_space = 0x10;

// CSD lines: "type:name:fields..." ended by a carriage return.
inline constexpr uint8_t clib_csd_field_mark = ':';

// A system-call binding's tail: on success (carry clear) `then`, counting `ok`
// more; on failure the library's fail_result() (its errno, D0 = -1), counting
// `bad` more; then `leave`, the routine's register restore, and RTS.
#define QV_TAIL(ok, bad, then, leave) \
    if (!cpu.flag_c) {                \
        COUNT(ok);                    \
        then;                         \
    } else {                          \
        COUNT(bad);                   \
        fail_result();                \
    }                                 \
    leave;                            \
    RTS()
