// check_sleepers and wake_on_chance.
#include "game/enemies/sleepers.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

// Decides on each pass which sleeping slots wake. check_sleepers goes through slots 1 to 20 and,
// by the sleep mode in the definition's current parameter set, waits for a timer, for a hit in the
// wake box, or for a hit followed by a timer. wake_on_chance then rolls and either wakes the slot
// or reloads its timer. The fields wake_latch, wake_box_seen and wake_timer carry the state from
// one pass to the next.
constexpr uint8_t sleep_by_timer = 0;
constexpr uint8_t sleep_by_box = 1;

// One of the definition's two parameter sets, by sprite_info +33.
struct SleepSet {
    // These are byte offsets into a definition, not values; the reader adds the definition's
    // address.
    uint32_t mode, mirror, box, chance, reload;
};
constexpr SleepSet first_set = {sprite_definition::sleep_mode_1, sprite_definition::mirror_mode_1,
                                sprite_definition::wake_box_1, sprite_definition::wake_chance_1,
                                sprite_definition::wake_reload_1};
constexpr SleepSet second_set = {sprite_definition::sleep_mode_2, sprite_definition::mirror_mode_2,
                                 sprite_definition::wake_box_2, sprite_definition::wake_chance_2,
                                 sprite_definition::wake_reload_2};

const SleepSet& set_of(uint32_t info) { return read8(info + sprite_info::restarted) == 0 ? first_set : second_set; }

// The arguments of check_combat_box for the set's wake box: (box, mirror
// mode, slot, direction 0).
void push_wake_box(uint32_t slot, uint32_t info, uint32_t definition) {
    const SleepSet& set = set_of(info);
    push_args({definition + set.box, read8(definition + set.mirror), slot, 0});
}

}  // namespace

bool wake_chance_logged = false;

// D7 = the slot; A2, A3 = its sprite_info and sprite_definition.
ROUTINE(check_sleepers)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d7 | reg_a2 | reg_a3);
    D7 = 1;
  LOOP(slots);
    COUNT(4);
    A2 = slot_info[D7];
    A3 = definition_of(D7);
    if (slot_asleep[D7] == 0 && slot_alive[D7] == 0) goto next;
    COUNT(2);
    // A latched slot sits out until its wake box is empty, so one stay in the box gives one roll.
    // Live slots come through here too, which lets the latch clear while they are awake.
    if (read8(A2 + sprite_info::wake_latch) == 0) goto asleep;
    COUNT(1);
    push_wake_box(D7, A2, A3);
    CALL(check_combat_box);
    COUNT(3);
    A7 += 16;
    if (D0 != 0) goto next;
    COUNT(1);
    write8(A2 + sprite_info::wake_latch, 0);
  asleep:
    COUNT(2);
    if (slot_asleep[D7] == 0) goto next;
    COUNT(3);
    D0 = read8(A3 + set_of(A2).mode);
    if (D0 != sleep_by_timer) goto by_box;
    COUNT(3);
    // The word drops before the test, so a timer of 3 rolls on the third pass.
    write16(A2 + sprite_info::wake_timer, uint16_t(read16(A2 + sprite_info::wake_timer) - 1));
    if (read16(A2 + sprite_info::wake_timer) != 0) goto next;
    COUNT(1);
    push_args({D7, A3});
    CALL(wake_on_chance);
    COUNT(2);
    A7 += 8;
    goto next;
  by_box:
    COUNT(2);
    if (D0 != sleep_by_box) goto box_then_timer;
    COUNT(1);
    push_wake_box(D7, A2, A3);
    CALL(check_combat_box);
    COUNT(3);
    A7 += 16;
    if (D0 == 0) goto next;
    COUNT(1);
    push_args({D7, A3});
    CALL(wake_on_chance);
    COUNT(3);
    A7 += 8;
    // The latch is set whether or not the roll woke the slot.
    write8(A2 + sprite_info::wake_latch, 1);
    goto next;
  box_then_timer:
    COUNT(2);
    if (read8(A2 + sprite_info::wake_box_seen) != 0) goto timer;
    COUNT(1);
    push_wake_box(D7, A2, A3);
    CALL(check_combat_box);
    COUNT(3);
    A7 += 16;
    if (D0 == 0) goto next;
    COUNT(2);
    // From the next pass on the timer runs even if the box is empty again.
    write8(A2 + sprite_info::wake_box_seen, 1);
    goto next;
  timer:
    COUNT(2);
    // A timer already at 0 is not lowered, which would wrap it to 65535; it rolls at once.
    if (read16(A2 + sprite_info::wake_timer) == 0) goto timer_out;
    COUNT(1);
    write16(A2 + sprite_info::wake_timer, uint16_t(read16(A2 + sprite_info::wake_timer) - 1));
  timer_out:
    COUNT(2);
    if (read16(A2 + sprite_info::wake_timer) != 0) goto next;
    COUNT(1);
    push_args({D7, A3});
    CALL(wake_on_chance);
    COUNT(3);
    A7 += 8;
    // Both flags start over: a new countdown needs the box left and then entered again.
    write8(A2 + sprite_info::wake_box_seen, 0);
    write8(A2 + sprite_info::wake_latch, 1);
  next:
    COUNT(2);
    D7 += 1;
    if (D7 < 21) AGAIN(slots);
    COUNT(3);
    restore_registers(reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(check_sleepers)

// (slot, definition): wakes the slot when randomize modulo 100 / chance is
// below 10, else reloads its timer. D7 = the slot, D6 = 100 / chance; A2, A3 =
// the slot's sprite_info and the definition.
ROUTINE(wake_on_chance)
    COUNT(8);
    link_a6(0);
    save_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3);
    D7 = frame_arg(1);
    A3 = frame_arg(2);
    A2 = slot_info[D7];
    D0 = read8(A3 + set_of(A2).chance);
    if (D0 == 0) goto dormant;
    COUNT(3);
    D6 = 100 / D0;
    // A chance above 100 divides to 0, and the roll below cannot take a remainder by 0.
    if (D6 != 0) goto roll;
    COUNT(1);
    if (log_first_time(wake_chance_logged))
        log_message(1, "sleeping slot %u: a wake chance of %u leaves no roll; it stays dormant", D7, D0);
    goto dormant;
  roll:
    COUNT(1);
    CALL(randomize);
    COUNT(1);
    D1 = D6;
    // The remainder of D0 by D1 comes back in D0. For a random number of 0 or more, chance 1 wakes
    // on 10 of 100 remainders, chance 5 on 10 of 20, and a chance from 10 to 100 on every roll.
    CALL(lib_smod32);
    COUNT(2);
    if (int32_t(D0) >= 10) goto dormant;
    COUNT(3);
    slot_asleep[D7] = 0;
    slot_alive[D7] = 1;
    goto done;
  dormant:
    COUNT(1);
    // A failed roll starts the timer again from the current set; a wake leaves the timer as it is.
    write16(A2 + sprite_info::wake_timer, read16(A3 + set_of(A2).reload));
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7 | reg_a2 | reg_a3);
    unlink_a6();
    RTS();
END_ROUTINE(wake_on_chance)
