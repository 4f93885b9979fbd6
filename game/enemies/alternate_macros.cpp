// The random start of an alternate macro, its start, its step and its end.
#include "game/enemies/alternate_macros.h"

#include "game/enemies/macros.h"
#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

const AlternateParameters& parameters_of(uint32_t info) {
    return read8(info + sprite_info::movement_type) == 3 ? type_3_alternate : type_2_alternate;
}

uint32_t parameter(uint32_t info, uint32_t AlternateParameters::*field) {
    return sign_extend8(read8(info + parameters_of(info).*field));
}

void log_empty_roll(uint32_t slot, uint32_t chance) {
    if (log_first_time(alternate_chance_logged))
        log_message(1, "sprite slot %u has an alternate chance of %d: no alternate macro", slot, int32_t(chance));
}

// Entry n - 1 of macro_table, or 0 for a number outside 1 to 50.
uint32_t move_macro_address(uint32_t number) {
    if (int32_t(number) < 1 || int32_t(number) > int32_t(macro_table_entries)) return 0;
    return macro_table[number - 1];
}

}  // namespace

bool alternate_chance_logged = false;

void settle_direction_mode(uint32_t at) {
    uint8_t mode = read8(at);
    if (mode == facing_left || mode == direction_mode_own || mode == facing_right) return;
    write8(at, uint8_t(facing_right));
}

uint8_t clamped_delay(uint8_t delay) {
    if (int8_t(delay) < 1) return 1;
    if (int8_t(delay) > 8) return 8;
    return delay;
}

// D7 = the slot, D6 = the direction, A2 = its sprite_info; D1 = q.
ROUTINE(check_for_alternate_macro)
    COUNT(7);
    link_a6(0);
    save_registers(reg_d6 | reg_d7 | reg_a2);
    D7 = frame_arg(1);
    D6 = frame_arg(2);
    A2 = slot_info[D7];
    if (parameter(A2, &AlternateParameters::macro) == 0) goto no;
    COUNT(2);
    if (parameter(A2, &AlternateParameters::chance) == 0) goto no;
    COUNT(2);
    if (int32_t(parameter(A2, &AlternateParameters::chance)) >= int32_t(chance_always)) goto start;
    COUNT(4);
    D1 = sign_extend16(uint32_t(int16_t(100) / int16_t(parameter(A2, &AlternateParameters::chance))));
    if (D1 != 0) goto roll;
    COUNT(1);
    log_empty_roll(D7, parameter(A2, &AlternateParameters::chance));
    goto no;
  roll:
    COUNT(2);
    push32(D1);
    CALL(randomize);
    COUNT(2);
    D1 = pop32();
    CALL(lib_smod32);
    COUNT(2);
    if (int32_t(D0) >= 10) goto no;
  start:
    COUNT(3);
    D0 = parameter(A2, &AlternateParameters::mode);
    if (D0 != direction_mode_own) goto mode_set;
    COUNT(1);
    D0 = D6;
  mode_set:
    COUNT(3);
    push_args({D7, parameter(A2, &AlternateParameters::macro), parameter(A2, &AlternateParameters::repeat), D0,
               parameter(A2, &AlternateParameters::delay)});
    CALL(set_alternate_macro);
    COUNT(3);
    A7 += 20;
    if (D0 != 0) goto no;
    COUNT(2);
    push_args({D7});
    CALL(do_alternate_macro);
    COUNT(3);
    A7 += 4;
    D0 = 1;
    goto done;
  no:
    COUNT(1);
    D0 = 0;
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(check_for_alternate_macro)

// D1 = the slot, A0 = its sprite_info, D0 = the mode, then the delay.
ROUTINE(set_alternate_macro)
    COUNT(3);
    link_a6(0);
    D1 = frame_arg(1);
    if (frame_arg(3) == 0) goto refused;
    COUNT(3);
    alt_macro_ptr[D1] = move_macro_address(frame_arg(2));
    if (alt_macro_ptr[D1] == 0) goto refused;
    COUNT(5);
    alt_macro_index[D1] = alt_index_before_start;
    alt_macro_repeat[D1] = uint8_t(frame_arg(3));
    A0 = slot_info[D1];
    D0 = frame_arg(4);
    if (D0 != direction_mode_own) goto mode_set;
    COUNT(1);
    D0 = read32(A0 + sprite_info::direction);
  mode_set:
    COUNT(2);
    if (D0 != facing_right) goto left;
    COUNT(2);
    alt_macro_base[D1] = base_facing_right;
    goto based;
  left:
    COUNT(2);
    if (D0 != facing_left) goto based;
    COUNT(1);
    alt_macro_base[D1] = base_facing_left;
  based:
    COUNT(4);
    write8(A0 + sprite_info::alt_running, 1);
    D0 = frame_arg(5);
    if (int32_t(D0) >= 1) goto not_short;
    COUNT(1);
    D0 = 1;
  not_short:
    COUNT(2);
    if (int32_t(D0) <= 8) goto clamped;
    COUNT(1);
    D0 = 8;
  clamped:
    COUNT(5);
    write8(A0 + sprite_info::alt_frame_delay, uint8_t(D0));
    write8(A0 + sprite_info::countdown, uint8_t(D0));
    D0 = 0;
    unlink_a6();
    RTS();
  refused:
    COUNT(3);
    D0 = 1;
    unlink_a6();
    RTS();
END_ROUTINE(set_alternate_macro)

// D7 = the slot, D6 = the word.
ROUTINE(do_alternate_macro)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    D7 = frame_arg(1);
    alt_macro_index[D7] = uint8_t(alt_macro_index[D7] + 1);
  LOOP(word);
    COUNT(3);
    D6 = read16(alt_macro_ptr[D7] + 2 * uint32_t(alt_macro_index[D7]));
    if (D6 != move_macro_end) goto show;
    COUNT(3);
    alt_macro_repeat[D7] = uint8_t(alt_macro_repeat[D7] - 1);
    if (alt_macro_repeat[D7] == 0) goto ended;
    COUNT(2);
    alt_macro_index[D7] = 0;
    AGAIN(word);
  ended:
    COUNT(2);
    push_args({D7});
    CALL(end_alternate_macro);
    COUNT(2);
    A7 += 4;
    goto done;
  show:
    COUNT(2);
    push_args({D7, alt_macro_base[D7], D6});
    CALL(get_new_macro_image);
    COUNT(1);
    A7 += 12;
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(do_alternate_macro)

ROUTINE(end_alternate_macro)
    COUNT(7);
    link_a6(0);
    A0 = slot_info[frame_arg(1)];
    write8(A0 + sprite_info::alt_running, 0);
    write8(A0 + sprite_info::countdown, 1);
    write8(A0 + sprite_info::macro_step, 0);
    unlink_a6();
    RTS();
END_ROUTINE(end_alternate_macro)
