#include "game/lib/arithmetic.h"

#include "runtime/machine/translated.h"

// Unsigned D1 / D2. Divisors up to 0xFFFF take two DIVU.W steps; larger ones a
// restoring division of 16 steps over the pair R:Q, which the step counter in
// A1 drives. A1 and D2 change.
ROUTINE(lib_udiv_core)
    if (D2 <= 0xFFFF) {
        COUNT(14);
        if (D2 == 0) report_cpu_exception(vector_zero_divide, udiv_core_divu_at);
        {
            uint32_t high = D1 >> 16, low = D1 & 0xFFFF;
            uint32_t q_high = high / D2, r = high % D2;
            uint32_t part = (r << 16) | low;
            uint32_t q_low = part / D2;
            A1 = D1;
            D0 = part % D2;
            D1 = (q_high << 16) | q_low;
        }
        RTS();
    }
    COUNT(9);
    A1 = 16;
    D0 = D1 >> 16;
    D1 = (D1 & 0xFFFF) << 16;
  LOOP(step);
    COUNT(5);
    {
        uint64_t r = (uint64_t(D0) << 1) | (D1 >> 31);
        D1 <<= 1;
        if (r >= D2) {
            COUNT(2);
            r -= D2;
            D1 |= 1;
        }
        D0 = uint32_t(r);
    }
    A1 -= 1;
    if (A1 != 0) AGAIN(step);
    COUNT(1);
    RTS();
END_ROUTINE(lib_udiv_core)

// Three MULU.W: aL*bL + ((aH*bL + aL*bH) << 16). D1 ends as D0 with its halves
// swapped, A0 as the product.
ROUTINE(lib_mul32)
    COUNT(18);
    {
        uint32_t a = D0, b = D1;
        uint32_t a_high = a >> 16, a_low = a & 0xFFFF, b_high = b >> 16, b_low = b & 0xFFFF;
        uint32_t product = a_low * b_low + ((a_high * b_low + a_low * b_high) << 16);
        D1 = (a << 16) | (a >> 16);
        A0 = product;
        D0 = product;
    }
    RTS();
END_ROUTINE(lib_mul32)

ROUTINE(lib_umod32)
    COUNT(4);
    push32(D2);
    D2 = D1;
    D1 = D0;
    CALL_UNCHECKED(lib_udiv_core);
    COUNT(2);
    D2 = pop32();
    RTS();
END_ROUTINE(lib_umod32)

ROUTINE(lib_udiv32)
    COUNT(4);
    push32(D2);
    D2 = D1;
    D1 = D0;
    CALL_UNCHECKED(lib_udiv_core);
    COUNT(3);
    D0 = D1;
    D2 = pop32();
    RTS();
END_ROUTINE(lib_udiv32)

// The remainder takes the sign of the dividend; A0 = -1 for a negative dividend.
ROUTINE(lib_smod32)
    COUNT(8);
    push32(D2);
    D2 = D1;
    if (int32_t(D2) < 0) {
        COUNT(1);
        D2 = 0u - D2;
    }
    A0 = 0;
    D1 = D0;
    if (int32_t(D1) < 0) {
        COUNT(2);
        A0 = 0xFFFFFFFF;
        D1 = 0u - D1;
    }
    CALL_UNCHECKED(lib_udiv_core);
    COUNT(6);
    if (A0 != 0) {
        COUNT(1);
        D0 = 0u - D0;
    }
    D2 = pop32();
    RTS();
END_ROUTINE(lib_smod32)

// Quotient truncated toward zero; A0 = -1 when the operand signs differ.
ROUTINE(lib_sdiv32)
    COUNT(8);
    push32(D2);
    A0 = 0;
    D2 = D1;
    if (int32_t(D2) < 0) {
        COUNT(2);
        A0 = ~A0;
        D2 = 0u - D2;
    }
    D1 = D0;
    if (int32_t(D1) < 0) {
        COUNT(2);
        A0 = ~A0;
        D1 = 0u - D1;
    }
    CALL_UNCHECKED(lib_udiv_core);
    COUNT(7);
    if (A0 != 0) {
        COUNT(1);
        D1 = 0u - D1;
    }
    D0 = D1;
    D2 = pop32();
    RTS();
END_ROUTINE(lib_sdiv32)
