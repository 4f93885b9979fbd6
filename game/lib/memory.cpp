// Memory fill and move of the game library.
#include "game/lib/memory.h"

namespace {
constexpr uint16_t memset_saved = reg_d6 | reg_d7 | reg_a3;
constexpr uint16_t memmove_saved = reg_d0 | reg_d1 | reg_d2 | reg_a0 | reg_a1 | reg_a2;

// A loop over 32-bit counts runs on a 16-bit counter extended by its high
// half: 3 more counts at each 65,536 units still to go.
void extension_count(uint32_t remaining) {
    if ((remaining & 0xFFFFu) == 0) COUNT(3);
}
void copy_byte_up() {
    write8(A0, read8(A2));
    A0 += 1;
    A2 += 1;
}
void copy_byte_down() {
    A0 -= 1;
    A2 -= 1;
    write8(A0, read8(A2));
}
}  // namespace

ROUTINE(lib_memset)
    COUNT(8);
    save_registers(memset_saved);
    A3 = saved_arg(memset_saved, 1);
    D6 = saved_arg(memset_saved, 2);
    D7 = saved_arg(memset_saved, 3);
  LOOP(fill);
    if (D7 != 0) {
        COUNT(5);
        write8(A3, uint8_t(D6));
        A3 += 1;
        D7 -= 1;
        AGAIN(fill);
    }
    COUNT(5);
    D0 = 0;
    restore_registers(memset_saved);
    RTS();
END_ROUTINE(lib_memset)

ROUTINE(lib_memmove)
    COUNT(5);
    save_registers(memmove_saved);
    if (saved_arg(memmove_saved, 3) == 0) {
        COUNT(4);
        restore_registers(memmove_saved);
        RTS();
    }
    COUNT(1);
    A0 = saved_arg(memmove_saved, 1);
    A2 = saved_arg(memmove_saved, 2);
    D2 = saved_arg(memmove_saved, 3);
    CALL(memmove_core);
    COUNT(3);
    restore_registers(memmove_saved);
    RTS();
END_ROUTINE(lib_memmove)

// Same parity: blocks of longs after at most one odd byte; different parity:
// byte by byte. Forwards when dst <= src, else backwards from the ends. The
// fixed cost is that of the argument parities, whichever direction.
ROUTINE(memmove_core)
    if (D2 == 0) {
        COUNT(3);
        RTS();
    }
    if (A0 == A2) {
        COUNT(7);
        RTS();
    }
    if ((A0 ^ A2) & 1u) {
        COUNT(19);
        if (A0 < A2) {
            if (A2 & 1u) {
                COUNT(2);
                copy_byte_up();
                D2 -= 1;
            }
            goto bytes_up;
        }
        A0 += D2;
        A2 += D2;
        if (A2 & 1u) {
            COUNT(2);
            copy_byte_down();
            D2 -= 1;
        }
        goto bytes_down;
    }
    if (A0 & 1u) COUNT(3 + 18 + ((D2 - 1) & 1u ? 2 : 0));
    else COUNT(18 + (D2 & 1u ? 2 : 0));
    if (A0 < A2) {
        if (A2 & 1u) {
            copy_byte_up();
            D2 -= 1;
        }
        if (D2 & 1u) goto up_with_byte;
        D2 >>= 1;
        JUMP(memmove_fwd_block_at);
    }
    A0 += D2;
    A2 += D2;
    if (A2 & 1u) {
        copy_byte_down();
        D2 -= 1;
    }
    if (D2 & 1u) goto down_with_byte;
    D2 >>= 1;
    JUMP(memmove_back_block_at);
  up_with_byte:
    D2 >>= 1;
    CALL(memmove_fwd_block);
    copy_byte_up();
    RTS();
  down_with_byte:
    D2 >>= 1;
    CALL(memmove_back_block);
    copy_byte_down();
    RTS();
  LOOP(bytes_up);
    if (D2 != 0) {
        COUNT(2);
        extension_count(D2);
        copy_byte_up();
        D2 -= 1;
        AGAIN(bytes_up);
    }
    RTS();
  LOOP(bytes_down);
    if (D2 != 0) {
        COUNT(2);
        extension_count(D2);
        copy_byte_down();
        D2 -= 1;
        AGAIN(bytes_down);
    }
    RTS();
END_ROUTINE(memmove_core)

ROUTINE(memmove_fwd_block)
    COUNT(5);
    if (D2 & 1u) {
        COUNT(2);
        write16(A0, read16(A2));
        A0 += 2;
        A2 += 2;
    }
    D2 >>= 1;
  LOOP(longs);
    if (D2 != 0) {
        COUNT(2);
        extension_count(D2);
        write32(A0, read32(A2));
        A0 += 4;
        A2 += 4;
        D2 -= 1;
        AGAIN(longs);
    }
    RTS();
END_ROUTINE(memmove_fwd_block)

ROUTINE(memmove_back_block)
    COUNT(5);
    if (D2 & 1u) {
        COUNT(2);
        A0 -= 2;
        A2 -= 2;
        write16(A0, read16(A2));
    }
    D2 >>= 1;
  LOOP(longs);
    if (D2 != 0) {
        COUNT(2);
        extension_count(D2);
        A0 -= 4;
        A2 -= 4;
        write32(A0, read32(A2));
        D2 -= 1;
        AGAIN(longs);
    }
    RTS();
END_ROUTINE(memmove_back_block)
