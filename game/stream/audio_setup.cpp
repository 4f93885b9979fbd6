// The sound level, the one-time audio set-up, the effects load and the
// sound maps' own buffers given back.
#include "game/stream/audio_setup.h"

#include "game/core/signal_handler.h"
#include "game/stream/play_structures.h"
#include "game/lib/globals.h"
#include "runtime/machine/log.h"

namespace {

bool play_not_started_logged;
bool play_ended_unflagged_logged;

// The level's four attenuation bytes: v in every byte, made of 32-bit shifts
// of the whole long.
uint32_t all_paths(uint32_t v) { return v << 24 | v << 16 | v << 8 | v; }

}  // namespace

// D7 = the level, then the attenuation in dB.
ROUTINE(attenuation)
    COUNT(6);
    link_a6(0);
    push32(D7);
    D7 = frame_arg(1);
    attenuation_level = uint8_t(D7);
    if (int32_t(D7) >= int32_t(silent_level)) goto level_known;
    COUNT(3);
    D0 = D7;
    D1 = 10;
    CALL(lib_sdiv32);
    COUNT(1);
    D7 = D0;
  level_known:
    COUNT(11);
    D0 = all_paths(D7);
    push_args({audio_path, D0});
    CALL(sc_atten);
    COUNT(4);
    A7 += 8;
    D7 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(attenuation)

// As attenuation, in steps of 12, with the cross paths silent.
ROUTINE(sattenuation)
    COUNT(6);
    link_a6(0);
    push32(D7);
    D7 = frame_arg(1);
    attenuation_level = uint8_t(D7);
    if (int32_t(D7) >= int32_t(silent_level)) goto level_known;
    COUNT(3);
    D0 = D7;
    D1 = 12;
    CALL(lib_sdiv32);
    COUNT(1);
    D7 = D0;
  level_known:
    COUNT(12);
    D0 = all_paths(D7) | 0xFF00FF00u;
    push_args({audio_path, D0});
    CALL(sc_atten);
    COUNT(4);
    A7 += 8;
    D7 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(sattenuation)

// D7 = the sound map being set up (0, 1).
ROUTINE(init_audio)
    COUNT(4);
    link_a6(0);
    push32(D7);
    if (audio_flags_low & audio_set_up) goto done;
    COUNT(8);
    smap_path = audio_path;
    audio_flags = audio_set_up;
    music_half = 0;
    current_effect = 0;
    effect_queue = 0;
    sig_audio_out = sig_audio_out_number;
    CALL(lib_getpid);
    COUNT(5);
    own_pid = D0;
    push_args({music_file_name.address(), 1});
    CALL(lib_open);
    COUNT(4);
    A7 += 8;
    music_path = D0;
    D7 = 0;
  LOOP(map);
    COUNT(8);
    push_args({audio_path, smap_coding, smap_groups, smap_buffer.element_address(D7)});
    CALL(sm_creat);
    COUNT(14);
    A7 += 16;
    smap_id[D7] = D0;
    A0 = smap_status.address() + status_block_bytes * D7;
    write16(A0, 0);
    write16(A0 + status_block_signal, sig_audio_out_low);
    push_args({audio_path, smap_id[D7]});
    CALL(sm_stat);
    COUNT(9);
    A7 += 8;
    smap_block[D7] = D0;
    smap_data[D7] = read32(D0 + smap_block_buffer);
    D7 += 1;
    if (D7 < 2) AGAIN(map);
    CALL(load_effects);
  done:
    COUNT(3);
    D7 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(init_audio)

// D7 = the effect or list being set up, A2 = its record. A play that the
// binding refuses, and one that finishes without raising a flag, count as
// failed plays, so the recovery runs instead of a wait without end.
ROUTINE(load_effects)
    COUNT(5);
    link_a6(0);
    save_registers(reg_d7 | reg_a2);
    read_error_count = 0;
  LOOP(attempt);
    COUNT(3);
    A0 = audio_cil;
    D0 = 15;
  LOOP(clear_cil);
    COUNT(2);
    write32(A0, 0);
    A0 += 4;
    if (dbra(D0)) AGAIN(clear_cil);
    COUNT(10);
    A0 = audio_cil;
    write32(A0, play_pcl0);
    write32(A0 + 4, play_pcl1);
    write32(A0 + 8, play_pcl2);
    write32(A0 + 12, play_pcl3);
    write32(A0 + 16, play_pcl4);
    write32(A0 + 20, play_pcl5);
    push_args({0, sig_play, 1, effects_channels, 0, 0, audio_cil, 0});
    CALL(set_pcb);
    COUNT(4);
    A7 += 32;
    D7 = 0;
    A2 = effect_records.address();
  LOOP(record);
    COUNT(10);
    write32(A2 + effect_next, 0);
    write32(A2 + effect_key, 0);
    write8(A2 + effect_flags, 0);
    D0 = effect_lengths[D7];
    write32(A2 + effect_length, D0);
    A2 += effect_record_bytes;
    D7 += 1;
    if (D7 < effect_count) AGAIN(record);
    // Effects 0, 1, 2, 3 and 5 one after another from effects_buf_a; 4 alone.
    COUNT(26);
    A2 = effect_records.address();
    D0 = effects_buf_a;
    write32(A2 + 0 * effect_record_bytes + effect_data, D0);
    D0 += effect_lengths[0] * smap_bytes;
    write32(A2 + 1 * effect_record_bytes + effect_data, D0);
    D0 += effect_lengths[1] * smap_bytes;
    write32(A2 + 2 * effect_record_bytes + effect_data, D0);
    D0 += effect_lengths[2] * smap_bytes;
    write32(A2 + 3 * effect_record_bytes + effect_data, D0);
    D0 += effect_lengths[3] * smap_bytes;
    write32(A2 + 5 * effect_record_bytes + effect_data, D0);
    write32(A2 + 4 * effect_record_bytes + effect_data, effects_buf_b);
    D7 = 0;
  LOOP(list);
    COUNT(13);
    push_args({read32(play_pcl0.address() + 4 * D7), 0, 0, 0, sig_load_overflow, 0, read32(A2 + effect_data), 255, 0,
               0});
    CALL(set_pcl);
    COUNT(5);
    A7 += 40;
    A2 += effect_record_bytes;
    D7 += 1;
    if (D7 < effect_count) AGAIN(list);
    COUNT(7);
    play_done = 0;
    play_failed = 0;
    push_args({rtr_data_path, effects_record_sector * sector_bytes, 0});
    CALL(lib_lseek);
    COUNT(5);
    A7 += 12;
    push_args({rtr_data_path, play_pcb});
    CALL(ss_play);
    COUNT(3);
    A7 += 8;
    if (D0 != minus_one) goto wait;
    COUNT(2);
    if (log_first_time(play_not_started_logged)) log_message(1, "effects play not started: counted as failed");
    play_failed = 1;
    play_done = 1;
  LOOP(wait);
    COUNT(2);
    if (play_done != 0) goto played;
    COUNT(4);
    if (!play_finished_unflagged(read16(play_pcb + pcb_stat))) AGAIN(wait);
    COUNT(2);
    if (log_first_time(play_ended_unflagged_logged))
        log_message(1, "effects play finished without an end of record: counted as failed");
    play_failed = 1;
    play_done = 1;
  played:
    CALL(play_error);
    COUNT(2);
    if (D0 != 0) AGAIN(attempt);
    COUNT(3);
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(load_effects)

// Both sound maps back to their own one-sector buffers.
ROUTINE(restore_smaps)
    COUNT(3);
    D0 = 1;
    A0 = smap_block.address();
    A1 = smap_data.address();
  LOOP(map);
    COUNT(7);
    D1 = read32(A0);
    write32(D1 + smap_block_buffer, read32(A1));
    write32(D1 + smap_block_size, smap_bytes);
    write16(D1 + smap_block_groups, smap_groups);
    write16(D1 + smap_block_clear, 0);
    A0 += 4;
    A1 += 4;
    if (dbra(D0)) AGAIN(map);
    COUNT(1);
    RTS();
END_ROUTINE(restore_smaps)
