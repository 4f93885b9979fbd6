// The condition-code rules of the ADD, SUB, logic and multiply families, in one
// place for the interpreter and for translated code. Sizes are 0 byte, 1 word, 2 long.
#pragma once

#include <cstdint>
#include <cstring>

#include "runtime/machine/alu.h"
#include "runtime/machine/machine_state.h"

// N, Z, V and C (each 0 or 1) in one store: the four bytes are adjacent
// (and the host little-endian, so N is the low byte).
inline void set_nzvc(uint32_t n, uint32_t z, uint32_t v, uint32_t c) {
    const uint32_t bytes = (n | z << 8) | (v << 16 | c << 24);
    std::memcpy(&cpu.flag_n, &bytes, 4);
}

// (destination + source + extend) of the size; sets N Z V C, and X when set_x.
inline uint32_t add_flags(uint32_t destination, uint32_t source, int size, uint32_t extend, bool set_x) {
    const uint32_t mask = size_masks[size], sign = sign_bits[size];
    const uint32_t d = destination & mask, s = source & mask;
    // The carry out of the top bit is the bit above it in the wide sum.
    const uint64_t wide = uint64_t(d) + s + extend;
    const uint32_t r = uint32_t(wide) & mask;
    const uint8_t carry = uint8_t(wide >> (size == 0 ? 8 : size == 1 ? 16 : 32));
    set_nzvc((r & sign) != 0, r == 0, ((r ^ d) & (r ^ s) & sign) != 0, carry);
    if (set_x) cpu.flag_x = carry;
    return r;
}

// (destination - source - borrow) of the size; sets N Z V C, and X when set_x.
inline uint32_t subtract_flags(uint32_t destination, uint32_t source, int size, uint32_t borrow, bool set_x) {
    const uint32_t mask = size_masks[size], sign = sign_bits[size];
    const uint32_t d = destination & mask, s = source & mask;
    // The borrow out of the top bit makes the wide difference negative.
    const uint64_t wide = uint64_t(d) - s - borrow;
    const uint32_t r = uint32_t(wide) & mask;
    const uint8_t carry = uint8_t(wide >> 63);
    set_nzvc((r & sign) != 0, r == 0, ((r ^ d) & (d ^ s) & sign) != 0, carry);
    if (set_x) cpu.flag_x = carry;
    return r;
}

// MOVE, TST, AND, OR, EOR, NOT, CLR, MOVEQ: N and Z from the result, V = C = 0, X kept.
inline void set_logic_flags(uint32_t result, int size) {
    set_nzvc((result & sign_bits[size]) != 0, (result & size_masks[size]) == 0, 0, 0);
}

// MULU.W and MULS.W: 16 x 16 -> 32 bits; N and Z from the product, V = C = 0.
inline uint32_t multiply_unsigned(uint32_t destination, uint32_t source) {
    uint32_t product = (destination & 0xFFFF) * (source & 0xFFFF);
    set_logic_flags(product, 2);
    return product;
}
inline uint32_t multiply_signed(uint32_t destination, uint32_t source) {
    uint32_t product = uint32_t(int32_t(int16_t(uint16_t(destination))) * int32_t(int16_t(uint16_t(source))));
    set_logic_flags(product, 2);
    return product;
}
