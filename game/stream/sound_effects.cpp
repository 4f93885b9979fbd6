// play_sound and stopsound change the queue and the current effect only with
// signals masked; the list routines take no lock of their own.
#include "game/stream/sound_effects.h"

#include "game/lib/globals.h"
#include "game/stream/audio_setup.h"
#include "runtime/machine/log.h"

namespace {

bool sound_number_logged;
bool effect_number_logged;

constexpr uint16_t list_registers = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a0 | reg_a1 |
                                    reg_a2 | reg_a3 | reg_a4;

}  // namespace

// D7 = the effect, A2 = its record. A sound number outside 0 to 15, or one
// that the module's table maps beyond the six effects, is ignored.
ROUTINE(play_sound)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d7 | reg_a2);
    D7 = frame_arg(1);
    if (D7 < sound_numbers) goto known_number;
    COUNT(1);
    if (log_first_time(sound_number_logged)) log_message(1, "play_sound: sound number %d ignored", int32_t(D7));
    goto done;
  known_number:
    COUNT(3);
    D7 = sound_to_effect[D7];
    if (D7 < effect_count) goto known_effect;
    COUNT(1);
    if (log_first_time(effect_number_logged))
        log_message(1, "play_sound: sound %u maps to effect %u, ignored", frame_arg(1), D7);
    goto done;
  known_effect:
    COUNT(2);
    push_args({1});
    CALL(lib_sigmask);
    COUNT(5);
    A7 += 4;
    A2 = effect_records.address() + effect_record_bytes * D7;
    if (help_mode == 0) goto not_help;
    COUNT(16);
    A0 = smap_block[0];
    write32(A0 + smap_block_buffer, read32(A2 + effect_data));
    write32(A0 + smap_block_size, effect_lengths[D7] * smap_bytes);
    write16(A0 + smap_block_groups, uint16_t(effect_lengths[D7] * smap_groups));
    write16(A0 + smap_block_clear, 0);
    A0 = smap_status.address();
    write16(A0, 0);
    write16(A0 + status_block_signal, 0);
    push_args({smap_path, smap_id[0], A0});
    CALL(sm_out);
    COUNT(2);
    A7 += 12;
    goto release;
  not_help:
    COUNT(2);
    if (!(audio_flags_low & music_streaming)) goto release;
    COUNT(2);
    push_args({D7});
    CALL(stopsound);
    COUNT(4);
    A7 += 4;
    push_args({effect_queue.address(), A2});
    CALL(insert_sorted);
    COUNT(2);
    A7 += 8;
    write8(A2 + effect_flags, read8(A2 + effect_flags) | effect_waiting);
  release:
    COUNT(2);
    push_args({0xFFFFFFFFu});
    CALL(lib_sigmask);
    COUNT(1);
    A7 += 4;
  done:
    COUNT(4);
    D0 = 0;
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(play_sound)

// Empties the queue, and cuts the current effect when it is e (any with -1).
// D7 = e.
ROUTINE(stopsound)
    COUNT(4);
    link_a6(0);
    push32(D7);
    push_args({1});
    CALL(lib_sigmask);
    COUNT(4);
    A7 += 4;
    D7 = frame_arg(1);
    if (D7 != 0xFFFFFFFFu) goto one_effect;
    COUNT(2);
    A0 = current_effect;
    if (A0 == 0) goto empty_queue;
    COUNT(2);
    write8(A0 + effect_flags, read8(A0 + effect_flags) & uint8_t(~(effect_waiting | effect_mixed)));
    current_effect = 0;
    goto empty_queue;
  one_effect:
    COUNT(5);
    A0 = effect_records.address() + effect_record_bytes * D7;
    if (current_effect != A0) goto empty_queue;
    COUNT(1);
    current_effect = 0;
  empty_queue:
  LOOP(remove);
    COUNT(2);
    push_args({effect_queue.address()});
    CALL(remove_first);
    COUNT(2);
    A7 += 4;
    if (D0 == 0) goto emptied;
    COUNT(2);
    A0 = D0;
    write8(A0 + effect_flags, read8(A0 + effect_flags) & uint8_t(~(effect_waiting | effect_mixed)));
    AGAIN(remove);
  emptied:
    COUNT(2);
    push_args({0xFFFFFFFFu});
    CALL(lib_sigmask);
    COUNT(4);
    A7 += 4;
    D7 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(stopsound)

// A1 = the list head's address, A2 = the record. Keys compare as 32-bit
// differences; a key of 0 goes in front, an equal key after the one there.
// A3 walks the list, A4 is the record before it (0 at the first); D7 = the
// key.
ROUTINE(insert_sorted_inner)
    COUNT(2);
    if (read32(A1) != 0) goto not_empty;
    COUNT(3);
    write32(A2 + effect_next, 0);
    write32(A1, A2);
    RTS();
  not_empty:
    COUNT(2);
    D7 = read32(A2 + effect_key);
    if (D7 != 0) goto walk_list;
    COUNT(3);
    write32(A2 + effect_next, read32(A1));
    write32(A1, A2);
    RTS();
  walk_list:
    COUNT(2);
    A3 = read32(A1);
    A4 = 0;
  LOOP(walk);
    COUNT(3);
    D6 = D7 - read32(A3 + effect_key);
    if (int32_t(D6) < 0) goto found;
    COUNT(3);
    A4 = A3;
    A3 = read32(A3 + effect_next);
    if (A3 != 0) AGAIN(walk);
  found:
    COUNT(2);
    write32(A2 + effect_next, A3);
    if (A4 != 0) goto after_record;
    COUNT(2);
    write32(A1, A2);
    RTS();
  after_record:
    COUNT(2);
    write32(A4 + effect_next, A2);
    RTS();
END_ROUTINE(insert_sorted_inner)

// A1 = the list head's address; A2 = the first record, taken off, or 0. The
// record keeps its next.
ROUTINE(remove_first_inner)
    COUNT(2);
    A2 = read32(A1);
    if (A2 == 0) {
        COUNT(1);
        RTS();
    }
    COUNT(3);
    D7 = read32(A2 + effect_next);
    write32(A1, D7);
    RTS();
END_ROUTINE(remove_first_inner)

ROUTINE(insert_sorted)
    COUNT(4);
    save_registers(list_registers);
    A1 = saved_arg(list_registers, 1);
    A2 = saved_arg(list_registers, 2);
    CALL(insert_sorted_inner);
    COUNT(2);
    restore_registers(list_registers);
    RTS();
END_ROUTINE(insert_sorted)

ROUTINE(remove_first)
    COUNT(3);
    save_registers(list_registers);
    A1 = saved_arg(list_registers, 1);
    CALL(remove_first_inner);
    COUNT(3);
    D0 = A2;
    restore_registers(list_registers);
    RTS();
END_ROUTINE(remove_first)
