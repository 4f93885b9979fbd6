#include "game/lib/initial_data.h"

// Registers while the records are applied: A0 the stream, A3 the base, A1 the
// record's destination, A2 the copy position, D7.w the records left, D4 the
// flags, D3 the length, D2 the bytes left to copy, D5 and D6 the addend.
ROUTINE(unpack_initial_data)
    COUNT(4);
    save_registers(reg_d0 | reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a0 | reg_a1 |
                   reg_a2 | reg_a3);
    A0 = initial_data_stream_at;
    D1 = read32(A0);
    A0 += 4;
    if (int32_t(D1) <= 0) goto done;
    COUNT(4);
    A3 = read32(A0);
    A0 += 4;
    if (A3 == 0) {
        COUNT(2);
        A3 = A5 - D1;
    }
    A2 = A3;
    CALL(unpack_clear_area);
    COUNT(4);
    D7 = read16(A0);
    A0 += 4;   // the count and the reserved word
    if ((D7 & 0xFFFF) == 0) goto done;
  LOOP(record);
    COUNT(5);
    D4 = read8(A0);
    A0 += 1;
    D3 = D4 & 0x0F;
    if (D4 & 0x10) {
        COUNT(4);
        uint32_t first = read8(A0);
        A0 += 1;
        if (D4 & 0x08) {
            COUNT(4);
            uint32_t second = read8(A0);
            A0 += 1;
            D3 = ((D4 & 7) << 16) | (first << 8) | second;
        } else {
            D3 = ((D4 & 7) << 8) | first;
        }
    }
    if (D4 & 0x80) {
        COUNT(3);
        uint32_t skip = read8(A0);
        A0 += 1;
        if (skip & 0x80) {
            COUNT(2);
            A0 += 1;
            if (skip & 0x40) {
                COUNT(2);
                A0 += 1;
            }
        }
    }
    COUNT(4);
    {
        uint32_t offset = read16(A0);
        A0 += 2;
        if (offset & 0x8000) {
            COUNT(4);
            offset = ((offset & 0x7FFF) << 8) | read8(A0);
            A0 += 1;
        }
        A1 = A3 + offset;
    }
    if (D4 & 0x20) goto additive;
    COUNT(3);
    A2 = A1;
    D2 = D3;
    if (D2 == 0) goto relocate;
  LOOP(copy);
    COUNT(2);
    write8(A2, read8(A0));
    A2 += 1;
    A0 += 1;
    D2 -= 1;
    if (D2 != 0) AGAIN(copy);
    goto relocate;
  additive:
    COUNT(2);
    D6 = D3;
    CALL(unpack_read_value);
    COUNT(4);
    {
        int32_t width = int16_t(uint16_t(D3));
        if (width == 2) {
            write16(A1, uint16_t(read16(A1) + D5));
        } else if (width < 2) {
            COUNT(1);
            write8(A1, uint8_t(read8(A1) + D5));
        } else {
            COUNT(1);
            write32(A1, read32(A1) + D5);
        }
    }
  relocate:
    COUNT(2);
    if (D4 & 0x40) {
        COUNT(1);
        write32(A1, read32(A1) + A5);
    }
    COUNT(1);
    if (count_down(D7)) AGAIN(record);
  done:
    COUNT(2);
    restore_registers(reg_d0 | reg_d1 | reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a0 | reg_a1 |
                      reg_a2 | reg_a3);
    RTS();
END_ROUTINE(unpack_initial_data)

// D5 = the next D6.w stream bytes, big-endian; D6.w ends as 0xFFFF.
ROUTINE(unpack_read_value)
    COUNT(2);
    D5 = 0;
  LOOP(next);
    if (!dbra(D6)) {   // entered at the DBRA: D6.w bytes
        COUNT(2);
        RTS();
    }
    COUNT(3);
    D5 = (D5 << 8) | read8(A0);
    A0 += 1;
    AGAIN(next);
END_ROUTINE(unpack_read_value)

// Clears D1 bytes from A2: bytes up to a multiple of 4, then longs, then the
// remaining bytes. A2 ends past the area; D0 and D1 change.
ROUTINE(unpack_clear_area)
    COUNT(2);
    if (D1 == 0) RTS();
  LOOP(align);
    COUNT(2);
    if ((A2 & 3) == 0) goto longs;
    COUNT(4);
    write8(A2, 0);
    A2 += 1;
    D1 -= 1;
    if (D1 == 0) {
        COUNT(1);
        RTS();
    }
    AGAIN(align);
  longs:
    COUNT(4);
    D0 = D1 >> 2;
    D1 &= 3;
    if (D0 == 0) goto tail;
  LOOP(clear_long);
    COUNT(2);
    write32(A2, 0);
    A2 += 4;
    D0 -= 1;
    if (D0 != 0) AGAIN(clear_long);
  tail:
    COUNT(1);
    if (D1 == 0) RTS();
  LOOP(clear_byte);
    COUNT(3);
    write8(A2, 0);
    A2 += 1;
    D1 -= 1;
    if (D1 != 0) AGAIN(clear_byte);
    COUNT(1);
    RTS();
END_ROUTINE(unpack_clear_area)
