// pack_bits and unpack_bits. The stream runs most significant bit first from
// bit 7 of the first byte, codes of n bits and raw bytes of 8 without any
// alignment. Code 0 opens a raw run of bytes below 0x80 (bit 7 set: another
// run byte follows), code 1 carries one byte of 0x80 or above, code c >= 2
// stands for table entry c - 2.
#include "game/overworld/name_packing.h"

namespace {

// pack_bits' writer: A4 is the current byte, D4 its free bits (1 to 8); a
// full byte makes the next one current at once, cleared.
void put_bits(uint32_t value, uint32_t width) {
    for (uint32_t b = width; b-- > 0;) {
        if ((value >> b) & 1) write8(A4, uint8_t(read8(A4) | (1u << (D4 - 1))));
        D4 -= 1;
        if (D4 == 0) {
            A4 += 1;
            write8(A4, 0);
            D4 = 8;
        }
    }
}

// unpack_bits' reader: A2 is the source, D4 the bit offset into it.
uint32_t get_bits(uint32_t width) {
    uint32_t value = 0;
    for (uint32_t b = 0; b < width; b++) {
        uint32_t bit = (read8(A2 + (D4 >> 3)) >> (7 - (D4 & 7))) & 1;
        value = (value << 1) | bit;
        D4 += 1;
    }
    return value;
}

// The table entry pack_bits finds for ch (entries 0 up to code 2^n - 3), or -1.
int32_t table_entry(uint32_t table, uint32_t n, uint8_t ch) {
    for (uint32_t i = 0; i == 0 || i + 2 < (1u << n) - 2; i++)
        if (read8(table + i) == ch) return int32_t(i);
    return -1;
}

constexpr uint16_t pack_saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_a2 | reg_a3 | reg_a4;
constexpr uint16_t unpack_saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a2 | reg_a3;

}  // namespace

uint32_t packed_length(uint32_t source, uint32_t count, uint32_t table, uint32_t n) {
    if (int32_t(count) <= 0 || n > 7) return 1;
    uint32_t bits = 0;
    bool run_open = false;
    for (uint32_t k = 0; k < count; k++) {
        uint8_t ch = read8(source + k);
        if (table_entry(table, n, ch) >= 0) {
            bits += n;
            run_open = false;
        } else if (ch >= 0x80) {
            bits += n + 8;
            run_open = false;
        } else {
            bits += run_open ? 8 : n + 8;
            run_open = true;
        }
    }
    return bits / 8 + 1;
}

// (source, destination, count, table, n) -> D0 the packed bytes.
// A2 source, A3 destination, A4 current byte, D4 its free bits, D2 the
// characters left, D3 n, D5 1 while a raw run is open, A1 and D6 the byte
// and bit that hold the top bit of the last raw run byte.
ROUTINE(pack_bits)
    COUNT(3);
    save_registers(pack_saved);
    A2 = saved_arg(pack_saved, 1);
    A3 = saved_arg(pack_saved, 2);
    D2 = saved_arg(pack_saved, 3);
    A0 = saved_arg(pack_saved, 4);
    D3 = saved_arg(pack_saved, 5);
    if (int32_t(D2) <= 0 || D3 > 7) {
        COUNT(4);
        D0 = 1;
        goto done;
    }
    COUNT(5);
    write8(A3, 0);
    A4 = A3;
    D4 = 8;
    D5 = 0;
  LOOP(next_character);
    COUNT(4);
    D1 = read8(A2);
    A2 += 1;
    D0 = uint32_t(table_entry(A0, D3, uint8_t(D1)));
    if (int32_t(D0) >= 0) {
        COUNT(4);
        put_bits(D0 + 2, D3);
        D5 = 0;
    } else if (D1 >= 0x80) {
        COUNT(5);
        put_bits(1, D3);
        put_bits(D1, 8);
        D5 = 0;
    } else if (D5 == 0) {
        COUNT(7);
        put_bits(0, D3);
        A1 = A4;
        D6 = D4 - 1;
        put_bits(D1, 8);
        D5 = 1;
    } else {
        COUNT(7);
        write8(A1, uint8_t(read8(A1) | (1u << D6)));
        A1 = A4;
        D6 = D4 - 1;
        put_bits(D1, 8);
    }
    COUNT(2);
    D2 -= 1;
    if (D2 != 0) AGAIN(next_character);
    COUNT(3);
    D0 = A4 - A3 + 1;
  done:
    restore_registers(pack_saved);
    RTS();
END_ROUTINE(pack_bits)

// (source, destination, count, table, n) -> D0 the characters written.
// A2 source, D4 the bit offset into it, D2 the bits left, A3 the next
// character's place, D5 the characters written, D3 n, A0 the table.
ROUTINE(unpack_bits)
    COUNT(3);
    save_registers(unpack_saved);
    A2 = saved_arg(unpack_saved, 1);
    A3 = saved_arg(unpack_saved, 2);
    D2 = saved_arg(unpack_saved, 3);
    A0 = saved_arg(unpack_saved, 4);
    D3 = saved_arg(unpack_saved, 5);
    D5 = 0;
    if (int32_t(D2) <= 0 || D3 > 7) {
        COUNT(3);
        goto done;
    }
    COUNT(4);
    D2 <<= 3;
    D4 = 0;
  LOOP(next_code);
    COUNT(3);
    if (D2 < D3 || D5 == unpack_character_limit) goto done;
    D1 = get_bits(D3);
    D2 -= D3;
    if (D1 >= 2) {
        COUNT(5);
        write8(A3, read8(A0 + D1 - 2));
        A3 += 1;
        D5 += 1;
        AGAIN(next_code);
    }
    if (D1 == 1) {
        COUNT(3);
        if (D2 < 8) goto done;
        COUNT(5);
        write8(A3, uint8_t(get_bits(8)));
        D2 -= 8;
        A3 += 1;
        D5 += 1;
        AGAIN(next_code);
    }
  LOOP(next_raw_byte);
    COUNT(3);
    if (D2 < 8 || D5 == unpack_character_limit) goto done;
    COUNT(6);
    D1 = get_bits(8);
    D2 -= 8;
    write8(A3, uint8_t(D1 & 0x7F));
    A3 += 1;
    D5 += 1;
    if (D1 & 0x80) AGAIN(next_raw_byte);
    COUNT(1);
    AGAIN(next_code);
  done:
    COUNT(3);
    D0 = D5;
    restore_registers(unpack_saved);
    RTS();
END_ROUTINE(unpack_bits)
