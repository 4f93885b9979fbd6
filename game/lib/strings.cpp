// Strings and number conversion of the game library.
#include "game/lib/strings.h"

#include "game/lib/c_library.h"
#include "game/lib/globals.h"

namespace {
constexpr uint16_t strpos_saved = reg_d2 | reg_a2;
}  // namespace

// Position (from 1) of the first occurrence of pattern at or after start.
ROUTINE(lib_strpos)
    COUNT(8);
    save_registers(strpos_saved);
    D2 = saved_arg(strpos_saved, 1);                    // start
    A2 = saved_arg(strpos_saved, 2) + D2 - 1;           // s + start - 1
  LOOP(scan);
    if (read8(A2) == 0) goto none;
    COUNT(5);
    push_args({A2, saved_arg(strpos_saved, 3)});       // pattern
    CALL(lib_has_prefix);
    A7 += 8;
    if (D0 == 1) {
        COUNT(8);
        D0 = D2;
        restore_registers(strpos_saved);
        RTS();
    }
    COUNT(5);
    A2 += 1;
    D2 += 1;
    AGAIN(scan);
  none:
    COUNT(5);
    D0 = 0;
    restore_registers(strpos_saved);
    RTS();
END_ROUTINE(lib_strpos)

ROUTINE(lib_has_prefix)
    A0 = arg(1);
    A1 = arg(2);
  LOOP(next);
    if (read8(A1) == 0) {
        COUNT(9);
        D0 = 1;
        RTS();
    }
    if (read8(A0) != read8(A1)) {
        COUNT(12);
        D0 = 0;
        RTS();
    }
    COUNT(4);
    A0 += 1;
    A1 += 1;
    AGAIN(next);
END_ROUTINE(lib_has_prefix)

ROUTINE(lib_strlen)
    COUNT(4);
    A0 = arg(1);
    D0 = 0;
  LOOP(next);
    COUNT(2);
    if (read8(A0 + D0) != 0) {
        D0 += 1;
        AGAIN(next);
    }
    COUNT(4);
    RTS();
END_ROUTINE(lib_strlen)

ROUTINE(lib_strcpy)
    COUNT(6);
    A0 = arg(1);
    A1 = arg(2);
  LOOP(next);
    COUNT(4);
    D1 = read8(A1);
    write8(A0, uint8_t(D1));
    A0 += 1;
    A1 += 1;
    if (D1 != 0) AGAIN(next);
    D0 = arg(1);
    RTS();
END_ROUTINE(lib_strcpy)

ROUTINE(lib_strcat)
    COUNT(5);
    A0 = arg(1);
    A1 = arg(2);
  LOOP(find);
    COUNT(2);
    if (read8(A0) != 0) {
        A0 += 1;
        AGAIN(find);
    }
    COUNT(2);
  LOOP(copy);
    COUNT(4);
    D1 = read8(A1);
    write8(A0, uint8_t(D1));
    A0 += 1;
    A1 += 1;
    if (D1 != 0) AGAIN(copy);
    D0 = arg(1);
    RTS();
END_ROUTINE(lib_strcat)

ROUTINE(lib_strcmp)
    COUNT(7);
    A0 = arg(1);
    A1 = arg(2);
  LOOP(next);
    if (read8(A0) != read8(A1)) {
        COUNT(9);
        D0 = sign_extend8(read8(A0)) - sign_extend8(read8(A1));
        RTS();
    }
    if (read8(A0) == 0) {
        COUNT(6);
        D0 = 0;
        RTS();
    }
    COUNT(6);
    A0 += 1;
    A1 += 1;
    AGAIN(next);
END_ROUTINE(lib_strcmp)

// Exactly n bytes when n >= 0: the string, then NULs; none for n <= 0.
ROUTINE(lib_strncpy)
    COUNT(6);
    A0 = arg(1);
    A1 = arg(2);
    D1 = arg(3);
  LOOP(copy);
    if (int32_t(D1) <= 0) {
        COUNT(3);
        D1 -= 1;
        goto done;
    }
    COUNT(6);
    D1 -= 1;
    D0 = read8(A1);
    write8(A0, uint8_t(D0));
    A0 += 1;
    A1 += 1;
    if (D0 == 0) goto fill;
    AGAIN(copy);
  fill:
  LOOP(pad);
    if (int32_t(D1) > 0) {
        COUNT(5);
        D1 -= 1;
        write8(A0, 0);
        A0 += 1;
        AGAIN(pad);
    }
  done:
    COUNT(6);
    D0 = arg(1);
    RTS();
END_ROUTINE(lib_strncpy)

ROUTINE(lib_strchr)
    A0 = arg(1);
    D1 = arg(2) & 0xFFu;
  LOOP(next);
    if (read8(A0) == D1) {
        COUNT(9);
        D0 = A0;
        RTS();
    }
    if (read8(A0) == 0) {
        COUNT(10);
        D0 = 0;
        RTS();
    }
    COUNT(4);
    A0 += 1;
    AGAIN(next);
END_ROUTINE(lib_strchr)

ROUTINE(lib_toupper)
    D0 = arg(1);
    if (char_class[D0] & clib_class_lower) {
        COUNT(14);
        D0 &= 0xFFFFFFDFu;
    } else {
        COUNT(12);
    }
    RTS();
END_ROUTINE(lib_toupper)

// Blanks and tabs, one optional sign, then decimal digits, wrapping at 32 bits.
ROUTINE(lib_atoi)
    COUNT(13);
    A0 = arg(1);
    D0 = 0;
    D1 = 0;                                         // 1 when negative
  LOOP(blanks);
    if (read8(A0) == 0x20) {
        COUNT(3);
        A0 += 1;
        AGAIN(blanks);
    }
    if (read8(A0) == 0x09) {
        COUNT(5);
        A0 += 1;
        AGAIN(blanks);
    }
    if (read8(A0) == '-') {
        COUNT(3);
        D1 = 1;
        A0 += 1;
    } else if (read8(A0) == '+') {
        COUNT(2);
        A0 += 1;
    }
  LOOP(digits);
    if (char_class[sign_extend8(read8(A0))] & clib_class_digit) {
        COUNT(17);
        D0 = D0 * 10u + (uint32_t(read8(A0)) - uint32_t('0'));
        A0 += 1;
        AGAIN(digits);
    }
    COUNT(13);
    if (D1) D0 = 0u - D0;
    RTS();
END_ROUTINE(lib_atoi)

// A heap copy of s, or -1 when there is no room.
ROUTINE(lib_strdup)
    COUNT(5);
    push_args({arg(1)});
    CALL(lib_strlen);
    COUNT(5);
    A7 += 4;
    push_args({D0 + 1});
    CALL(lib_malloc);
    COUNT(3);
    A7 += 4;
    if (D0 == 0) {
        COUNT(6);
        D0 = minus_one;
        RTS();
    }
    COUNT(3);
    push_args({D0, arg(1)});
    CALL(lib_strcpy);
    COUNT(3);
    A7 += 8;
    RTS();
END_ROUTINE(lib_strdup)
