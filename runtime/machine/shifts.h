// The bodies of the 68000 shifts and rotates at a width of 8, 16 or 32: behind
// the helpers of alu.h, and inline in the interpreter's register forms, so
// that both give the same results by construction. They work on `cpu`.
#pragma once

#include <cstdint>

#include "runtime/machine/machine_state.h"

namespace shift_body {

inline uint32_t width_mask(uint32_t width) { return 0xFFFFFFFFu >> (32 - width); }

inline uint8_t top_bit(uint32_t v, uint32_t width) { return uint8_t(v >> (width - 1) & 1); }

inline void set_nz(uint32_t result, uint32_t width) {
    cpu.flag_n = top_bit(result, width);
    cpu.flag_z = result == 0;
}

inline void set_cx(uint8_t bit) {
    cpu.flag_c = bit;
    cpu.flag_x = bit;
}

// A count of 0: the operand unchanged, V cleared, C as given, X kept.
inline uint32_t no_shift(uint32_t v, uint32_t width, uint8_t c) {
    set_nz(v, width);
    cpu.flag_v = 0;
    cpu.flag_c = c;
    return v;
}

inline uint32_t asl(uint32_t value, uint32_t count, uint32_t width) {
    const uint32_t mask = width_mask(width);
    const uint32_t v = value & mask;
    if (count == 0) return no_shift(v, width, 0);
    uint32_t result;
    if (count < width) {
        result = (v << count) & mask;
        set_cx(uint8_t(v >> (width - count) & 1));
        // The sign changed on the way unless the count + 1 top bits are all equal.
        const uint32_t top = v >> (width - 1 - count);
        const uint32_t ones = uint32_t((uint64_t(1) << (count + 1)) - 1);
        cpu.flag_v = top != 0 && top != ones;
    } else {
        result = 0;
        set_cx(count == width ? uint8_t(v & 1) : 0);
        cpu.flag_v = v != 0;
    }
    set_nz(result, width);
    return result;
}

inline uint32_t asr(uint32_t value, uint32_t count, uint32_t width) {
    const uint32_t mask = width_mask(width);
    const uint32_t v = value & mask;
    if (count == 0) return no_shift(v, width, 0);
    const uint8_t sign = top_bit(v, width);
    const uint32_t fill = (0u - sign) & mask;
    uint32_t result;
    if (count < width) {
        result = v >> count | (fill & ~(mask >> count));
        set_cx(uint8_t(v >> (count - 1) & 1));
    } else {
        result = fill;
        set_cx(sign);
    }
    cpu.flag_v = 0;
    set_nz(result, width);
    return result;
}

inline uint32_t lsl(uint32_t value, uint32_t count, uint32_t width) {
    const uint32_t mask = width_mask(width);
    const uint32_t v = value & mask;
    if (count == 0) return no_shift(v, width, 0);
    uint32_t result = 0;
    if (count < width) {
        result = (v << count) & mask;
        set_cx(uint8_t(v >> (width - count) & 1));
    } else {
        set_cx(count == width ? uint8_t(v & 1) : 0);
    }
    cpu.flag_v = 0;
    set_nz(result, width);
    return result;
}

inline uint32_t lsr(uint32_t value, uint32_t count, uint32_t width) {
    const uint32_t mask = width_mask(width);
    const uint32_t v = value & mask;
    if (count == 0) return no_shift(v, width, 0);
    uint32_t result = 0;
    if (count < width) {
        result = v >> count;
        set_cx(uint8_t(v >> (count - 1) & 1));
    } else {
        set_cx(count == width ? top_bit(v, width) : 0);
    }
    cpu.flag_v = 0;
    set_nz(result, width);
    return result;
}

// The extend rotates turn the (width + 1)-bit value X:v as a whole; a rotate
// right by n is one left by width + 1 - n.
inline uint32_t rotate_with_extend(uint32_t value, uint32_t count, uint32_t width, bool left) {
    const uint32_t mask = width_mask(width);
    const uint32_t v = value & mask;
    if (count == 0) return no_shift(v, width, cpu.flag_x);
    uint32_t steps = count % (width + 1);
    if (!left && steps != 0) steps = width + 1 - steps;
    uint64_t w = uint64_t(cpu.flag_x & 1) << width | v;
    if (steps != 0) {
        const uint64_t wide_mask = (uint64_t(1) << (width + 1)) - 1;
        w = (w << steps | w >> (width + 1 - steps)) & wide_mask;
    }
    const uint32_t result = uint32_t(w) & mask;
    set_cx(uint8_t(w >> width & 1));
    cpu.flag_v = 0;
    set_nz(result, width);
    return result;
}
inline uint32_t roxl(uint32_t value, uint32_t count, uint32_t width) {
    return rotate_with_extend(value, count, width, true);
}
inline uint32_t roxr(uint32_t value, uint32_t count, uint32_t width) {
    return rotate_with_extend(value, count, width, false);
}

inline uint32_t rol(uint32_t value, uint32_t count, uint32_t width) {
    const uint32_t mask = width_mask(width);
    const uint32_t v = value & mask;
    if (count == 0) return no_shift(v, width, 0);
    const uint32_t r = count & (width - 1);
    const uint32_t result = r == 0 ? v : ((v << r | v >> (width - r)) & mask);
    cpu.flag_c = uint8_t(result & 1);
    cpu.flag_v = 0;
    set_nz(result, width);
    return result;
}

inline uint32_t ror(uint32_t value, uint32_t count, uint32_t width) {
    const uint32_t mask = width_mask(width);
    const uint32_t v = value & mask;
    if (count == 0) return no_shift(v, width, 0);
    const uint32_t r = count & (width - 1);
    const uint32_t result = r == 0 ? v : ((v >> r | v << (width - r)) & mask);
    cpu.flag_c = top_bit(result, width);
    cpu.flag_v = 0;
    set_nz(result, width);
    return result;
}

// By the fields of the shift opcode: type 0 AS, 1 LS, 2 ROX, 3 RO; direction
// 0 right, 1 left.
template <uint32_t Type, uint32_t Direction>
inline uint32_t by_type(uint32_t value, uint32_t count, uint32_t width) {
    if constexpr (Type == 0) return Direction ? asl(value, count, width) : asr(value, count, width);
    else if constexpr (Type == 1) return Direction ? lsl(value, count, width) : lsr(value, count, width);
    else if constexpr (Type == 2) return Direction ? roxl(value, count, width) : roxr(value, count, width);
    else return Direction ? rol(value, count, width) : ror(value, count, width);
}

}  // namespace shift_body
