#include "game/lib/arguments.h"

#include "game/lib/c_library.h"

// A0 = text, D5 = its length, D2 = entries already pushed below the return
// address. Pushes each word's address, then argv and argc, reverses the vector
// into text order and returns through A6. D1 holds the open quote; the reversal
// walks A0 up and D1 down.
ROUTINE(lib_parse_args)
    COUNT(1);
    A6 = pop32();
  LOOP(between);
    COUNT(2);
    D5 -= 1;
    if (D5 == 0xFFFFFFFF) goto end;
    COUNT(3);
    D0 = read8(A0);
    A0 += 1;
    if (clib_word_separator(D0)) AGAIN(between);
    COUNT(2);
    if (D0 == 0x0D) goto end;
    COUNT(3);
    D2 += 1;
    if (clib_quote(D0)) {
        COUNT(2);
        D1 = D0;
        push32(A0);
        goto quoted;
    }
    COUNT(1);
    push32(A0 - 1);
  LOOP(unquoted);
    COUNT(2);
    D5 -= 1;
    if (D5 == 0xFFFFFFFF) goto end;
    COUNT(3);
    D0 = read8(A0);
    A0 += 1;
    if (D0 == 0) AGAIN(between);
    COUNT(4);
    if (D0 == 0x0D || clib_word_separator(D0)) {
        COUNT(1);
        write8(A0 - 1, 0);
        AGAIN(between);
    }
    AGAIN(unquoted);
  LOOP(quoted);
    COUNT(2);
    D5 -= 1;
    if (D5 == 0xFFFFFFFF) goto end;
    COUNT(3);
    D0 = read8(A0);
    A0 += 1;
    if ((D0 & 0xFF) == (D1 & 0xFF)) {
        COUNT(1);
        write8(A0 - 1, 0);
        AGAIN(between);
    }
    AGAIN(quoted);
  end:
    COUNT(5);
    A0 = A7;
    push32(A0);
    push32(D2);
    D1 = A0 + 4 * (D2 - 1);
    if (D2 <= 1) goto done;
  LOOP(reverse);
    COUNT(4);
    if (A0 >= D1) goto done;
    {
        uint32_t low = read32(A0), high = read32(D1);
        write32(A0, high);
        write32(D1, low);
    }
    A0 += 4;
    D1 -= 4;
    AGAIN(reverse);
  done:
    COUNT(1);
    JUMP(A6);
END_ROUTINE(lib_parse_args)
