// The intro program's strings, numbers, memory fill, 64-bit multiply and
// unsigned divide, stream set-up and argument splitting.
#include "bumper/strings.h"

#include "bumper/globals.h"
#include "game/lib/c_library.h"
#include "runtime/machine/log.h"

namespace {

// The class bits of a character; bytes of 0x80 and above have none.
uint8_t char_class_of(uint32_t c) {
    // Masking first lets callers pass a longer value; the range test then keeps the index inside
    // the table's 128 entries, so 0xE9 has no class.
    c &= 0xFFu;
    if (c >= 0x80) return 0;
    return bumper_char_class[c];
}

}  // namespace

// (s1, s2): negative, 0 or positive; bytes compare unsigned.
ROUTINE(bumper_compare)
    COUNT(5);
    push32(A0);
    A0 = D0;
    // After the swap A1 is s2 and D1 keeps the caller's A1 until the swap at done, so D1 must stay
    // untouched in between.
    std::swap(D1, A1);
    // With one address odd and the other even, word reads could not be aligned on both sides, so
    // the bytes are compared singly. D0 is cleared because the loop replaces its low byte alone
    // and later tests the low word.
    if ((A0 ^ A1) & 1) {
        COUNT(1);
        D0 = 0;
        goto bytes;
    }
    // Both addresses are odd: one byte is compared first so that the word loop starts on even
    // addresses.
    if (A0 & 1) {
        COUNT(4);
        set_byte(D0, read8(A0));
        A0 += 1;
        A1 += 1;
        if ((D0 & 0xFFu) != read8(A1 - 1)) {
            COUNT(2);
            D0 = (D0 & 0xFFu) < read8(A1 - 1) ? 0xFFFFFFFFu : 1;
            goto done;
        }
        if ((D0 & 0xFFu) == 0) {
            COUNT(1);
            D0 = 0;
            goto done;
        }
    }
  LOOP(words);
    COUNT(4);
    D0 = read16(A0);
    A0 += 2;
    A1 += 2;
    {
        uint32_t u = read16(A1 - 2);
        if (D0 == u) {
            // A NUL in either half of two equal words means both strings end there.
            if ((D0 & 0xFFu) == 0 || (D0 >> 8) == 0) {
                COUNT(3);
                D0 = 0;
                goto done;
            }
            COUNT(2);
            AGAIN(words);
        }
        COUNT(3);
        // The high byte comes first in the string. If both high bytes are NUL the strings are
        // equal whatever follows: 0x0041 against 0x0042 gives 0. In the other branch a zero high
        // byte in D0 means the smaller word has one too.
        if (D0 < u) D0 = (D0 >> 8) != 0 ? 0xFFFFFFFFu : ((u >> 8) == 0 ? 0 : 0xFFFFFFFFu);
        else D0 = (D0 >> 8) != 0 ? 1 : 0;
        goto done;
    }
  LOOP(bytes);
    COUNT(4);
    set_byte(D0, read8(A0));
    A0 += 1;
    A1 += 1;
    if ((D0 & 0xFFu) != read8(A1 - 1)) {
        COUNT(2);
        // Just the sign of the result counts: 'b' against 'a' gives 0x63, not 1.
        D0 = (D0 & 0xFFu) < read8(A1 - 1) ? 0xFFFFFFFFu : (D0 & 0xFFu) + 1;
        goto done;
    }
    COUNT(2);
    // Subtracting 1 turns the low word into 0xFFFF exactly when the equal byte was NUL; this
    // relies on the word's upper byte being 0.
    set_word(D0, D0 - 1);
    if ((D0 & 0xFFFFu) != 0xFFFFu) AGAIN(bytes);
    D0 = 0;
done:
    COUNT(3);
    std::swap(D1, A1);
    A0 = pop32();
    RTS();
END_ROUTINE(bumper_compare)

// (string): the bytes before the NUL, four per pass.
ROUTINE(bumper_strlen)
    COUNT(3);
    save_registers(reg_d1 | reg_a0);
    A0 = D0;
    D1 = D0;
  LOOP(scan);
    COUNT(8);
    for (int k = 0; k < 4; k++) {
        if (read8(A0) == 0) goto found;
        A0 += 1;
    }
    AGAIN(scan);
found:
    COUNT(3);
    // A0 stops on the NUL, not past it, so an empty string gives 0 and "abc" gives 3.
    D0 = A0 - D1;
    restore_registers(reg_d1 | reg_a0);
    RTS();
END_ROUTINE(bumper_strlen)

// (destination, source): up to and including the NUL; D1 ends past it.
ROUTINE(bumper_strcpy)
    COUNT(3);
    save_registers(reg_a0 | reg_a1);
    // D0 is not changed, so the destination is also the result. Nothing limits the copy: the
    // destination needs room for the text and its NUL.
    A0 = D0;
    A1 = D1;
  LOOP(copy);
    COUNT(8);
    for (int k = 0; k < 4; k++) {
        uint8_t b = read8(A1);
        A1 += 1;
        write8(A0, b);
        A0 += 1;
        if (b == 0) goto copied;
    }
    AGAIN(copy);
copied:
    COUNT(3);
    D1 = A1;
    restore_registers(reg_a0 | reg_a1);
    RTS();
END_ROUTINE(bumper_strcpy)

// (string): bumper_strtol(string, 0, 10).
ROUTINE(bumper_atoi)
    COUNT(4);
    save_registers(reg_d0 | reg_d1 | reg_a2);
    push32(10);
    D1 = 0;
    CALL_GUEST_UNCHECKED_AT(bumper_strtol_at, 0x0e1a32);
    COUNT(4);
    A7 += 4;
    // Dropping the saved D0 instead of restoring it keeps the number from bumper_strtol as the
    // result.
    A7 += 4;   // the saved D0
    restore_registers(reg_d1 | reg_a2);
    RTS();
END_ROUTINE(bumper_atoi)

// (string, &end, base): the signed value, clamped with bumper_errno = 256.
ROUTINE(bumper_strtol)
    COUNT(3);
    save_registers(reg_d2 | reg_a0);
    A0 = D0;
  LOOP(blanks);
    COUNT(3);
    if (char_class_of(read8(A0)) & clib_class_space) {
        A0 += 1;
        AGAIN(blanks);
    }
    COUNT(3);
    D2 = 0;
    if (read8(A0) == '+') {
        COUNT(1);
        A0 += 1;
    } else if (read8(A0) == '-') {
        COUNT(2);
        A0 += 1;
        D2 = 1;
    }
    COUNT(4);
    // Cleared before the core runs, so the range test after it sees an overflow of this call
    // alone.
    bumper_errno = 0;
    // The base lies on the stack beyond the registers saved here, so the mask must match the one
    // given to save_registers.
    push32(saved_arg(reg_d2 | reg_a0, 1));
    D0 = A0;
    CALL(bumper_strtol_core);
    COUNT(4);
    A7 += 4;
    {
        // A negative number may be one larger in magnitude. "-2147483648" passes with 0x80000000,
        // which negates to itself; "2147483648" is clamped to 0x7FFFFFFF with the range error.
        const uint32_t limit = D2 ? 0x80000000u : 0x7FFFFFFFu;
        if (bumper_errno == bumper_range_error || D0 > limit) {
            COUNT(2);
            D0 = limit;
            bumper_errno = bumper_range_error;
        } else if (D2) {
            COUNT(1);
            D0 = 0u - D0;
        }
    }
    COUNT(2);
    restore_registers(reg_d2 | reg_a0);
    RTS();
END_ROUTINE(bumper_strtol)

// (string, &end, base): the unsigned magnitude, negated after a sign of its own.
// A0 = position, A1 = end pointer address, D2 = acc, D3 = base, D4 = sign, D5 = digit.
ROUTINE(bumper_strtol_core)
    COUNT(5);
    save_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1);
    A0 = D0;
    A1 = D1;
    D3 = saved_arg(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1, 1);
    D4 = 0;
  LOOP(blanks);
    COUNT(3);
    if (char_class_of(read8(A0)) & clib_class_space) {
        A0 += 1;
        AGAIN(blanks);
    }
    COUNT(2);
    // Stored before the base is checked, so an early exit with 0 leaves the end pointer at the
    // first character that is not a blank.
    if (A1 != 0) write32(A1, A0);
    COUNT(2);
    // Accepted bases are 0, which picks the base from the prefix, and 2 to 35.
    if (D3 == 1 || D3 > 35) {
        COUNT(1);
        D0 = 0;
        goto leave;
    }
    COUNT(2);
    switch (read8(A0)) {
    case '-':
        D4 = 1;
        [[fallthrough]];
    case '+':
        A0 += 1;
        [[fallthrough]];
    case '0':
        COUNT(3);
        if (read8(A0 + 1) == 'x' || read8(A0 + 1) == 'X') {
            if (D3 == 0) D3 = 16;
            if (D3 != 16) {
                D0 = 0;
                goto leave;
            }
            A0 += 2;
        } else if (D3 == 0) {
            D3 = 8;
            A0 += 1;
        }
        break;
    default:
        break;
    }
    COUNT(2);
    // Base 0 with no leading 0 falls back to decimal.
    if (D3 == 0) D3 = 10;
    D2 = 0;
  LOOP(digits);
    COUNT(6);
    {
        const uint32_t c = read8(A0);
        const uint8_t cls = char_class_of(c);
        if (D3 <= 10) {
            if (!(cls & clib_class_digit) || c - '0' >= D3) goto ended;
            D5 = c - '0';
        } else if (cls & clib_class_digit) {
            D5 = c - '0';
        } else if (cls & clib_class_letter) {
            // The mask folds lower case to upper and 55 maps 'A' to 10: 'f' becomes 0x46, or 70,
            // and gives 15. In this range of bases a decimal digit is below the base anyway.
            D5 = (c & 0xDFu) - 55;
            if (D5 >= D3) goto ended;
        } else {
            goto ended;
        }
    }
    COUNT(3);
    // The quotient is the largest accumulator that still fits with this digit. In base 10 with
    // 429496729 so far, digit 5 gives 429496729 and passes; digit 6 gives 429496728, an overflow.
    D0 = 0xFFFFFFFFu - D5;
    D1 = D3;
    CALL(bumper_udivmod);
    COUNT(2);
    if (D0 < D2) {
        COUNT(3);
        bumper_errno = bumper_range_error;
        // At this value the test fails for each further digit too, so the rest of the number is
        // consumed and the end pointer lands after it.
        D2 = 0xFFFFFFFFu;
        A0 += 1;
        AGAIN(digits);
    }
    COUNT(3);
    D0 = D2;
    D1 = D3;
    CALL(bumper_umul);
    COUNT(3);
    // The test above rules out a carry, so the product's high long in D1 can be ignored.
    D2 = D0 + D5;
    A0 += 1;
    AGAIN(digits);
ended:
    COUNT(3);
    if (A1 != 0) write32(A1, A0);
    D0 = D4 ? 0u - D2 : D2;
leave:
    COUNT(2);
    restore_registers(reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_a0 | reg_a1);
    RTS();
END_ROUTINE(bumper_strtol_core)

// The flags and path words of the three standard stream records.
ROUTINE(bumper_init_streams)
    COUNT(9);
    link_a5(0);
    // The stream records are 28 bytes apart, with flags at +0 and the path number at +2; paths 0,
    // 1 and 2 follow in order.
    write16(bumper_streams.address() + 0, 0x0041);
    write16(bumper_streams.address() + 2, 0);
    write16(bumper_streams.address() + 28, 0x0002);
    write16(bumper_streams.address() + 30, 1);
    write16(bumper_streams.address() + 56, 0x0002);
    write16(bumper_streams.address() + 58, 2);
    unlink_a5();
    // The start-up tests the carry right after this call and takes its error path if it is set.
    cpu.flag_n = cpu.flag_z = cpu.flag_v = cpu.flag_c = 0;
    RTS();
END_ROUTINE(bumper_init_streams)

// (destination, byte, count): D0 = destination. A0 = position, D2 = bytes left,
// D3 = counter, D1 = the fill pattern from 12 bytes on.
ROUTINE(bumper_memset)
    COUNT(5);
    save_registers(reg_d2 | reg_d3 | reg_a0 | reg_a1);
    A0 = D0;
    D2 = saved_arg(reg_d2 | reg_d3 | reg_a0 | reg_a1, 1);
    if (D2 >= 12) goto large;
  LOOP(bytes);
    COUNT(2);
    if (D2 == 0) goto done;
    COUNT(2);
    write8(A0, uint8_t(D1));
    A0 += 1;
    D2 -= 1;
    AGAIN(bytes);
large:
    COUNT(6);
    // Repeats the byte in all four positions: 0x2A becomes 0x2A2A2A2A.
    D1 = (D1 & 0xFFu) * 0x01010101u;
    // Aligning to a long takes at most 3 bytes of the 12 or more on this path, so D2 can't run
    // below 0.
    if (A0 & 1) {
        COUNT(2);
        write8(A0, uint8_t(D1));
        A0 += 1;
        D2 -= 1;
    }
    if (A0 & 2) {
        COUNT(2);
        write16(A0, uint16_t(D1));
        A0 += 2;
        D2 -= 2;
    }
    COUNT(2);
    if (D2 >= 96) {
        COUNT(4);
        D3 = D2 >> 5;                 // blocks, filled from the region's top down
        A1 = A0 + (D2 & ~31u);
        // A0 moves to the top of the blocks, where the leftover starts, while A1 fills downwards.
        // For 100 aligned bytes, three blocks cover 96 and one long remains.
        A0 = A1;
      LOOP(blocks);
        COUNT(10);
        A1 -= 32;
        for (uint32_t k = 0; k < 8; k++) write32(A1 + 4 * k, D1);
        D3 -= 1;
        if (D3 != 0) AGAIN(blocks);
        COUNT(1);
        D3 = (D2 & 31u) >> 2;
    } else {
        COUNT(1);
        D3 = D2 >> 2;
    }
  LOOP(longs);
    COUNT(2);
    if (D3 == 0) goto tail;
    COUNT(2);
    write32(A0, D1);
    A0 += 4;
    D3 -= 1;
    AGAIN(longs);
tail:
    COUNT(2);
    // The low two bits of D2 still hold the leftover: 47 bytes are 11 longs, one word and one
    // byte.
    if (D2 & 2) {
        COUNT(1);
        write16(A0, uint16_t(D1));
        A0 += 2;
    }
    if (D2 & 1) {
        COUNT(1);
        write8(A0, uint8_t(D1));
    }
done:
    COUNT(2);
    restore_registers(reg_d2 | reg_d3 | reg_a0 | reg_a1);
    RTS();
END_ROUTINE(bumper_memset)

// (a, b): D0 = low, D1 = high long of the unsigned 64-bit product.
ROUTINE(bumper_umul)
    COUNT(28);
    {
        // Widened before multiplying; a 32-bit product would lose the high long.
        const uint64_t product = uint64_t(D0) * uint64_t(D1);
        D0 = uint32_t(product);
        D1 = uint32_t(product >> 32);
    }
    set_logic_flags(D0, long_size);
    RTS();
END_ROUTINE(bumper_umul)

// (dividend, divisor): D0 = quotient, D1 = remainder. D2 = shifted divisor,
// D3 = quotient, D4 = steps left.
ROUTINE(bumper_udivmod)
    COUNT(3);
    if (D1 == 0) {
        // Raises the processor's zero-divide trap; control is not expected to come back.
        alu_divs_w(0, 0, bumper_udivmod_at);
        fatal_error("division by zero returned");
    }
    if (D1 == 1) {
        COUNT(2);
        D1 = 0;
        goto flags;
    }
    COUNT(2);
    if (D1 > D0) {
        COUNT(2);
        D1 = D0;
        D0 = 0;
        goto flags;
    }
    if (D1 == D0) {
        COUNT(2);
        D0 = 1;
        D1 = 0;
        goto flags;
    }
    // The divisor is below the dividend here and has its top bit set, so it fits exactly once.
    if (D1 & 0x80000000u) {
        COUNT(3);
        D1 = D0 - D1;
        D0 = 1;
        goto flags;
    }
    COUNT(2);
    if ((D1 & (D1 - 1)) == 0) {
        COUNT(4);
        {
            const uint32_t shift = uint32_t(std::countr_zero(D1));
            // Taken before D0 is shifted: 100 by 8 leaves 100 & 7 = 4, and the shift by 3 gives
            // 12.
            const uint32_t remainder = D0 & (D1 - 1);
            D0 = alu_lsr_l(D0, shift);
            D1 = remainder;
        }
        goto flags;
    }
    COUNT(4);
    save_registers(reg_d2 | reg_d3 | reg_d4);
    D2 = D1;
    D3 = 0;
    D4 = 1;
  LOOP(shift);
    COUNT(4);
    // Doubles the divisor while it still fits in the dividend; the top-bit test stops the doubling
    // from wrapping. For 100 by 7 it reaches 56 with D4 = 4.
    if (!(D2 & 0x80000000u) && (D2 << 1) <= D0) {
        D2 <<= 1;
        D4 += 1;
        AGAIN(shift);
    }
  LOOP(step);
    COUNT(6);
    D3 <<= 1;
    // For 100 by 7 the steps take off 56, 28 and 14 and then nothing: quotient bits 1110, or 14,
    // with 2 left in D0 as the remainder.
    if (D0 >= D2) {
        D0 -= D2;
        D3 |= 1;
    }
    D2 >>= 1;
    D4 -= 1;
    if (D4 != 0) AGAIN(step);
    COUNT(4);
    D1 = D0;
    D0 = D3;
    restore_registers(reg_d2 | reg_d3 | reg_d4);
flags:
    COUNT(1);
    set_logic_flags(D0, long_size);
    RTS();
END_ROUTINE(bumper_udivmod)

// A0 = text, D5 = length, D2 = arguments already pushed: pushes the words,
// argv and argc on the caller's stack and returns by jumping (A5 = return).
ROUTINE(bumper_parse_args)
    COUNT(1);
    // The return address must come off first, because the pointers pushed from here on stay on the
    // caller's stack.
    A5 = pop32();
  LOOP(between);
    COUNT(3);
    if (D5 == 0) goto finish;
    D5 -= 1;
    D0 = read8(A0);
    A0 += 1;
    COUNT(4);
    if (clib_word_separator(D0)) AGAIN(between);
    if (D0 == clib_line_end) goto finish;
    COUNT(2);
    D2 += 1;
    if (clib_quote(D0)) {
        COUNT(2);
        // Just the same quote character closes the argument, so separators and the other kind of
        // quote inside it are kept.
        D1 = D0;
        push32(A0);
      LOOP(quoted);
        COUNT(3);
        if (D5 == 0) goto finish;
        D5 -= 1;
        D0 = read8(A0);
        A0 += 1;
        COUNT(1);
        if (D0 != D1) AGAIN(quoted);
        COUNT(1);
        write8(A0 - 1, 0);
        AGAIN(between);
    }
    COUNT(1);
    push32(A0 - 1);
  LOOP(word);
    COUNT(3);
    if (D5 == 0) goto finish;
    D5 -= 1;
    D0 = read8(A0);
    A0 += 1;
    COUNT(2);
    if (D0 == 0) AGAIN(between);
    if (clib_word_separator(D0) || D0 == clib_line_end) {
        COUNT(1);
        // Ends the word in place: the argument pointers refer to the parameter text itself, which
        // is changed here.
        write8(A0 - 1, 0);
        AGAIN(between);
    }
    AGAIN(word);
finish:
    COUNT(5);
    // The stack pointer now addresses the last word pushed, the start of the vector; its address
    // and then the count go on top for the start-up to pop.
    push32(A7);
    push32(D2);
    // Pushing left the words in reverse order, so the ends are swapped inwards: word 2, word 1,
    // name becomes name, word 1, word 2. The 0 the start-up pushed first stays behind them as the
    // terminator.
    D1 = stack_long(1) + 4 * (D2 - 1);
    D0 = stack_long(1);
  LOOP(reverse);
    COUNT(2);
    if (D0 < D1) {
        COUNT(5);
        {
            const uint32_t low = read32(D0);
            write32(D0, read32(D1));
            write32(D1, low);
        }
        D0 += 4;
        D1 -= 4;
        AGAIN(reverse);
    }
    COUNT(1);
    JUMP(A5);
END_ROUTINE(bumper_parse_args)
