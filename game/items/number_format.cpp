// my_sprintf(buffer, width, value): each position counts how often its
// divisor (100, 10, 1 for width 3) fits into what is left; leading zeros but
// the last turn to blanks. A divisor that has reached 0 (a fourth position)
// counts nothing, so the position shows "0".
#include "game/items/number_format.h"

namespace {
constexpr uint16_t format_registers = reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a2;
}

ROUTINE(my_sprintf)
    COUNT(8);
    save_registers(format_registers);
    A2 = saved_arg(format_registers, 1);
    D4 = saved_arg(format_registers, 2);
    D5 = saved_arg(format_registers, 3);
    write8(A2 + D4, 0);
    D6 = 100;
    D3 = D4;
  LOOP(narrow);
    COUNT(2);
    if (int32_t(D3) >= 3) goto digits;
    COUNT(2);
    D0 = D6;
    D1 = 10;
    CALL(lib_sdiv32);
    COUNT(3);
    D6 = D0;
    D3 += 1;
    AGAIN(narrow);
  digits:
    COUNT(1);
    D7 = 0;
  LOOP(position);
    COUNT(2);
    if (int32_t(D7) >= int32_t(D4)) goto blanks;
    COUNT(1);
    write8(A2 + D7, '0');
  LOOP(fits);
    COUNT(3);
    if (D6 == 0 || int32_t(D6) > int32_t(D5)) goto next_position;
    COUNT(3);
    D5 -= D6;
    write8(A2 + D7, uint8_t(read8(A2 + D7) + 1));
    AGAIN(fits);
  next_position:
    COUNT(2);
    D0 = D6;
    D1 = 10;
    CALL(lib_sdiv32);
    COUNT(3);
    D6 = D0;
    D7 += 1;
    AGAIN(position);
  blanks:
    COUNT(1);
    D7 = 0;
  LOOP(blank);
    COUNT(4);
    if (int32_t(D7) >= int32_t(D4) - 1) goto done;
    if (read8(A2 + D7) != '0') goto done;
    COUNT(3);
    write8(A2 + D7, ' ');
    D7 += 1;
    AGAIN(blank);
  done:
    COUNT(2);
    restore_registers(format_registers);
    RTS();
END_ROUTINE(my_sprintf)
