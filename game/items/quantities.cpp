// initial_item_quantity, use_item, use_rubies and the experience flags:
// flag n is bit n mod 8 of byte n / 8, both taken with the library's signed
// division.
#include "game/items/quantities.h"

#include "game/lib/globals.h"

// Fills the new-game item counts, spends items and rubies, and keeps one-bit flags packed eight to
// a byte. use_item and use_rubies answer 1 in D0 when something was spent and 0 when nothing was,
// so a caller has to test D0 before granting the effect. The three flag routines open with
// EXPERIENCE_BIT, which saves D6 and D7 and leaves their restoring to the routine itself.
// clear_area_experiences reaches the flags through unmark_experience.
ROUTINE(initial_item_quantity)
    COUNT(2);
    D0 = 0;
  LOOP(quantities);
    COUNT(5);
    item_quantity[D0] = uint16_t(initial_quantities[D0]);
    D0 += 1;
    if (int32_t(D0) < int32_t(quantity_words)) AGAIN(quantities);
    COUNT(1);
    D0 = 0;
  LOOP(flags);
    COUNT(4);
    experiences[D0] = 0;
    D0 += 1;
    if (int32_t(D0) < int32_t(experience_bytes)) AGAIN(flags);
    COUNT(1);
    RTS();
END_ROUTINE(initial_item_quantity)

ROUTINE(use_item)
    COUNT(4);
    D1 = arg(1);
    // Testing for zero first keeps the unsigned count from wrapping below 0.
    if (item_quantity[D1] == 0) goto none;
    COUNT(3);
    item_quantity[D1] -= 1;
    D0 = 1;
    RTS();
  none:
    COUNT(2);
    D0 = 0;
    RTS();
END_ROUTINE(use_item)

ROUTINE(use_rubies)
    COUNT(5);
    D0 = arg(1);
    D1 = rubies;
    // A price equal to the purse is accepted: 10 rubies against a price of 10 leave 0.
    if (int32_t(D0) > int32_t(D1)) goto too_few;
    COUNT(3);
    rubies -= uint16_t(D0);
    D0 = 1;
    RTS();
  too_few:
    COUNT(3);
    // The refusal leaves rubies untouched and asks for the sign; wait_rubies_sign clears this
    // byte.
    rubies_sign_pending = 1;
    D0 = 0;
    RTS();
END_ROUTINE(use_rubies)

// D7 = the byte index n / 8 and D6 = the mask 1 << (n mod 8) of the flag in
// the routine's first argument, D6 and D7 saved.
#define EXPERIENCE_BIT()                         \
    COUNT(4);                                    \
    save_registers(reg_d6 | reg_d7);             \
    D0 = saved_arg(reg_d6 | reg_d7, 1);          \
    D1 = 8;                                      \
    CALL(lib_sdiv32);                            \
    COUNT(3);                                    \
    D7 = D0;                                     \
    D0 = saved_arg(reg_d6 | reg_d7, 1);          \
    D1 = 8;                                      \
    CALL(lib_smod32);                            \
    COUNT(2);                                    \
    D6 = alu_lsl_l(1, D0)

ROUTINE(mark_experience)
    EXPERIENCE_BIT();
    COUNT(3);
    // Flag 95 is byte 11, mask 0x80.
    experiences[D7] |= uint8_t(D6);
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(mark_experience)

ROUTINE(unmark_experience)
    EXPERIENCE_BIT();
    COUNT(4);
    experiences[D7] &= uint8_t(~D6);
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(unmark_experience)

ROUTINE(check_experience)
    EXPERIENCE_BIT();
    COUNT(4);
    // The answer is the masked bit, not 1: flag 95 set gives 128, so test it against zero.
    D0 = uint32_t(experiences[D7]) & (D6 & 0xFFu);
    restore_registers(reg_d6 | reg_d7);
    RTS();
END_ROUTINE(check_experience)

ROUTINE(clear_area_experiences)
    COUNT(2);
    // This exit skips restore_registers because D7 has not been saved yet.
    if (pf_entered_from_map == 0) goto done;
    COUNT(2);
    save_registers(reg_d7);
    D7 = first_area_experience;
  LOOP(flags);
    COUNT(5);
    push_args({D7});
    CALL(unmark_experience);
    COUNT(3);
    A7 += 4;
    D7 += 1;
    if (int32_t(D7) <= int32_t(last_area_experience)) AGAIN(flags);
    COUNT(1);
    restore_registers(reg_d7);
  done:
    COUNT(1);
    RTS();
END_ROUTINE(clear_area_experiences)
