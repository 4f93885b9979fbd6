// The streamed music: starting, replaying and stopping a piece, and the
// signal processing that outputs one sector per finished output with the
// current effect mixed in. ac_signal_process, ac_process and
// mix_sound_groups run inside the signal handler and never wait; the code
// outside it changes the shared state only with signals masked.
#include "game/stream/streamed_music.h"

#include "game/lib/globals.h"
#include "game/stream/audio_setup.h"
#include "game/stream/play_structures.h"
#include "runtime/machine/log.h"

namespace {

bool music_not_started_logged;
bool effect_cut_logged;

constexpr uint32_t fade_step = 8;

// A music list of the ring over the two sound maps: one sector into the
// buffer, then the other list.
void fill_music_pcl(uint32_t list, uint32_t next, uint32_t buffer) {
    write8(list + pcl_ctrl, 0);
    write8(list + pcl_sm, 0);
    write8(list + pcl_ci, 0);
    write16(list + pcl_sig, uint16_t(sig_music_buffer));
    write32(list + pcl_nxt, next);
    write32(list + pcl_buf, buffer);
    write32(list + pcl_sz, 1);
}

}  // namespace

// D7 = the piece, D6 = its channel (the piece mod 8).
ROUTINE(start_music)
    COUNT(4);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    CALL(abort_rtrs);
    COUNT(4);
    D7 = frame_arg(1);
    current_music = D7;
    if (help_mode == 0) goto streaming;
    COUNT(2);
    push_args({0});
    CALL(attenuation);
    COUNT(2);
    A7 += 4;
    goto done;
  streaming:
    CALL(restore_smaps);
    COUNT(6);
    music_half = 0;
    current_effect = 0;
    effect_queue = 0;
    A0 = audio_cil;
    D0 = 15;
  LOOP(clear_cil);
    COUNT(2);
    write32(A0, 0);
    A0 += 4;
    if (dbra(D0)) AGAIN(clear_cil);
    COUNT(3);
    D0 = D7;
    D1 = music_channels;
    CALL(lib_smod32);
    COUNT(22);
    D6 = D0;
    write32(word_indexed(audio_cil, D6 << 2), music_pcl_a.address());
    A0 = music_pcb.address();
    write16(A0 + pcb_stat, 0);
    write16(A0 + pcb_sig, uint16_t(sig_music_end));
    write32(A0 + pcb_rec, 1);
    write32(A0 + pcb_chan, bit_masks[D6]);
    write16(A0 + pcb_achan, 0);
    write32(A0 + pcb_video_cil, 0);
    write32(A0 + pcb_audio_cil, audio_cil);
    write32(A0 + pcb_data_cil, 0);
    fill_music_pcl(music_pcl_a.address(), music_pcl_b.address(), smap_buffer[0]);
    push_args({0});
    CALL(init_error_buffer);
    COUNT(13);
    A7 += 4;
    write32(music_pcl_a.address() + pcl_error, D0);
    write32(music_pcl_a.address() + pcl_cnt, 0);
    fill_music_pcl(music_pcl_b.address(), music_pcl_a.address(), smap_buffer[1]);
    push_args({1});
    CALL(init_error_buffer);
    COUNT(5);
    A7 += 4;
    write32(music_pcl_b.address() + pcl_error, D0);
    write32(music_pcl_b.address() + pcl_cnt, 0);
    push_args({0xFFFFFFFFu});
    CALL(stopsound);
    COUNT(5);
    A7 += 4;
    play_done = 0;
    music_last_half = -1;
    push_args({0});
    CALL(attenuation);
    COUNT(4);
    A7 += 4;
    D0 = D7;
    D1 = music_channels;
    CALL(lib_sdiv32);
    COUNT(2);
    D1 = 75;
    CALL(lib_mul32);
    COUNT(2);
    D1 = 120;
    CALL(lib_mul32);
    COUNT(7);
    D0 += D6;
    D0 <<= 11;
    push_args({music_path, D0, 0});
    CALL(lib_lseek);
    COUNT(3);
    A7 += 12;
    push_args({1});
    CALL(lib_sigmask);
    COUNT(4);
    A7 += 4;
    audio_flags_low |= music_streaming;
    push_args({0xFFFFFFFFu});
    CALL(lib_sigmask);
    COUNT(4);
    A7 += 4;
    push_args({music_path, music_pcb.address()});
    CALL(ss_play);
    COUNT(3);
    A7 += 8;
    // A play the binding refuses would never bring a sector: the piece
    // counts as ended.
    if (D0 != minus_one) goto first_sector;
    COUNT(1);
    if (log_first_time(music_not_started_logged)) log_message(1, "music play not started: piece %u counted as ended", D7);
    play_done = 1;
  LOOP(first_sector);
    COUNT(3);
    if (music_half != 0) goto arrived;
    COUNT(2);
    if (play_done == 0) {
        SKIP_IDLE_PASSES(first_sector);   // only a signal handler at a yield changes what it tests
        AGAIN(first_sector);
    }
  arrived:
    COUNT(5);
    push_args({smap_data[0], 0, smap_bytes});
    CALL(lib_memset);
    COUNT(2);
    A7 += 12;
    CALL(wait_for_line_event);
    COUNT(1);
    CALL(wait_for_line_event);
    COUNT(5);
    music_flowing = 0;
    push_args({own_pid, sig_audio_out});
    CALL(lib_send);
    COUNT(1);
    A7 += 8;
  done:
    COUNT(3);
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(start_music)

// The current piece again from its first sector, on the running ring.
// While the music streams and a sector that has come is still waiting for
// its output (the piece's last one, when its end was signalled with it), the
// replay waits: its first sector would take the list of the sound map that
// is playing, and the output would find no new sector. play_done stays set,
// so the caller replays at its next pass. D7 = the piece, D6 = its channel.
ROUTINE(restart_music)
    COUNT(8);
    link_a6(0);
    save_registers(reg_d6 | reg_d7);
    if (!(audio_flags_low & music_streaming)) goto replay;
    COUNT(4);
    if (int32_t(music_half == 0 ? 1 : 0) != music_last_half) goto done;
  replay:
    COUNT(2);
    A0 = music_pcb.address();
    write16(A0 + pcb_stat, 0);
    write16(A0 + pcb_sig, uint16_t(sig_music_end));
    write32(A0 + pcb_rec, 1);
    push_args({0});
    CALL(init_error_buffer);
    COUNT(2);
    push_args({1});
    CALL(init_error_buffer);
    COUNT(7);
    A7 += 8;
    play_done = 0;
    D7 = current_music;
    D0 = D7;
    D1 = music_channels;
    CALL(lib_smod32);
    COUNT(4);
    D6 = D0;
    D0 = D7;
    D1 = music_channels;
    CALL(lib_sdiv32);
    COUNT(2);
    D1 = 75;
    CALL(lib_mul32);
    COUNT(2);
    D1 = 120;
    CALL(lib_mul32);
    COUNT(7);
    D0 += D6;
    D0 <<= 11;
    push_args({music_path, D0, 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    push_args({music_path, music_pcb.address()});
    CALL(ss_play);
    COUNT(4);
    A7 += 8;
  done:
    COUNT(1);
    restore_registers(reg_d6 | reg_d7);
    unlink_a6();
    RTS();
END_ROUTINE(restart_music)

// A fade of 32 fields, then silence and the end of the outputs.
// D7 = the level.
ROUTINE(stop_music)
    COUNT(4);
    link_a6(0);
    push32(D7);
    if (!(audio_flags_low & music_streaming)) goto done;
    COUNT(1);
    D7 = 0;
  LOOP(fade);
    CALL(wait_for_line_event);
    COUNT(2);
    push_args({D7});
    CALL(attenuation);
    COUNT(4);
    A7 += 4;
    D7 += fade_step;
    if (D7 < 256) AGAIN(fade);
    COUNT(2);
    push_args({silent_level});
    CALL(attenuation);
    COUNT(3);
    A7 += 4;
    push_args({1});
    CALL(lib_sigmask);
    COUNT(3);
    A7 += 4;
    push_args({smap_path});
    CALL(sm_off);
    COUNT(3);
    A7 += 4;
    push_args({smap_path});
    CALL(ss_abort);
    COUNT(4);
    A7 += 4;
    audio_flags_low &= uint8_t(~music_streaming);
    A0 = effect_records.address();
    D0 = effect_count - 1;
  LOOP(records);
    COUNT(3);
    write8(A0 + effect_flags, read8(A0 + effect_flags) & uint8_t(~(effect_waiting | effect_mixed)));
    A0 += effect_record_bytes;
    if (dbra(D0)) AGAIN(records);
    COUNT(2);
    push_args({0xFFFFFFFFu});
    CALL(lib_sigmask);
    COUNT(1);
    A7 += 4;
  done:
    COUNT(3);
    D7 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(stop_music)

// The next output of the music: the sound map filled last (silenced when no
// sector came since the last output), the current effect's next block mixed
// in. D7 = that sound map (0, 1), A2 = the current effect.
ROUTINE(ac_process)
    COUNT(6);
    link_a6(0);
    save_registers(reg_d7 | reg_a2);
    if (frame_arg(1) != sig_audio_out) goto ignored;
    COUNT(2);
    if (audio_flags_low & music_streaming) goto streaming;
  ignored:
    COUNT(4);
    D0 = 0;
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
  streaming:
    COUNT(4);
    D7 = music_half == 0 ? 1 : 0;
    if (int32_t(D7) != music_last_half) goto sector_came;
    COUNT(4);
    push_args({smap_data[D7], 0, smap_bytes});
    CALL(lib_memset);
    COUNT(3);
    A7 += 12;
    if (music_flowing == 0) goto sector_came;
    COUNT(2);
    play_done = 1;
    music_flowing = 0;
  sector_came:
    COUNT(3);
    music_last_half = int32_t(D7);
    A2 = current_effect;
    if (A2 == 0) goto take_next;
    COUNT(6);
    effect_block += 1;
    if (int32_t(sign_extend16(effect_block)) < int32_t(read32(A2 + effect_length))) {
        COUNT(2);
        if (effect_block < effect_blocks_max) goto mix;
        // Seven block offsets: a longer effect ends here, as at its end.
        if (log_first_time(effect_cut_logged))
            log_message(1, "effect at %06x of %u blocks cut after %u", A2, read32(A2 + effect_length),
                        uint32_t(effect_blocks_max));
    }
    COUNT(5);
    write8(A2 + effect_flags, read8(A2 + effect_flags) & uint8_t(~(effect_waiting | effect_mixed)));
    write32(A2 + effect_next, 0);
    current_effect = 0;
    A2 = 0;
  take_next:
    COUNT(2);
    if (effect_queue == 0) goto output;
    COUNT(3);
    effect_block = 0;
    push_args({effect_queue.address()});
    CALL(remove_first);
    COUNT(5);
    A7 += 4;
    current_effect = D0;
    A2 = D0;
    write8(A2 + effect_flags, uint8_t((read8(A2 + effect_flags) & ~effect_waiting) | effect_mixed));
  mix:
    COUNT(8);
    push_args({smap_buffer[D7], read32(A2 + effect_data) + effect_block_offsets[effect_block]});
    CALL(mix_sound_groups);
    COUNT(1);
    A7 += 8;
  output:
    COUNT(9);
    A0 = smap_status.address() + status_block_bytes * D7;
    write16(A0, 0);
    write16(A0 + status_block_signal, sig_audio_out_low);
    push_args({smap_path, smap_id[D7], A0});
    CALL(sm_out);
    COUNT(3);
    A7 += 12;
    if (D0 != minus_one) {
        COUNT(1);
        D0 = 0;
    } else {
        COUNT(2);
        audio_flags_low &= uint8_t(~music_streaming);
    }
    COUNT(3);
    restore_registers(reg_d7 | reg_a2);
    unlink_a6();
    RTS();
END_ROUTINE(ac_process)

// 305 and 306 through the module's two-entry table; any other number goes
// to ac_process.
ROUTINE(ac_signal_process)
    COUNT(5);
    link_a6(0);
    D0 = frame_arg(1) - sig_music_end;
    if (int32_t(D0) < 0) goto other;
    COUNT(2);
    if (int32_t(D0) > 1) goto other;
    COUNT(3);
    JUMP(ac_signal_base + read16_signed(ac_signal_table_at + 2 * D0));
  other:
    COUNT(2);
    push_args({frame_arg(1)});
    CALL(ac_process);
    COUNT(3);
    A7 += 4;
    unlink_a6();
    RTS();

  LABEL(music_end_block, ac_signal_base + ac_music_end_offset);
    COUNT(5);
    play_done = 1;
    music_flowing = 0;
    D0 = 1;
    unlink_a6();
    RTS();

  LABEL(music_buffer_block, ac_signal_base + ac_music_buffer_offset);
    COUNT(2);
    if (music_half == 0) {
        COUNT(2);
        A0 = music_pcl_a.address();
    } else {
        COUNT(1);
        A0 = music_pcl_b.address();
    }
    COUNT(2);
    if (read8(A0 + pcl_ctrl) & pcl_error_mark) {
        COUNT(2);
        play_done = 1;
        music_flowing = 0;
    }
    COUNT(9);
    rearm_list(A0);
    music_half = music_half == 0 ? 1 : 0;
    music_flowing = 1;
    D0 = 1;
    unlink_a6();
    RTS();
END_ROUTINE(ac_signal_process)

// 18 sound groups: the odd units' parameter bytes and an OR of the data
// bytes from src into dst. A0 = dst, A1 = src, D2 = the groups left.
ROUTINE(mix_sound_groups)
    COUNT(4);
    save_registers(reg_d2 | reg_a0 | reg_a1);
    A0 = saved_arg(reg_d2 | reg_a0 | reg_a1, 1);
    A1 = saved_arg(reg_d2 | reg_a0 | reg_a1, 2);
    D2 = smap_groups - 1;
  LOOP(group);
    COUNT(1);
    D1 = 3;
  LOOP(parameters);
    COUNT(6);
    D0 = read32(A1) & 0x00FF00FFu;
    write32(A0, (read32(A0) & 0xFF00FF00u) | D0);
    A0 += 4;
    A1 += 4;
    if (dbra(D1)) AGAIN(parameters);
    COUNT(1);
    D1 = 27;
  LOOP(data);
    COUNT(3);
    write32(A0, read32(A0) | read32(A1));
    A0 += 4;
    A1 += 4;
    if (dbra(D1)) AGAIN(data);
    COUNT(1);
    if (dbra(D2)) AGAIN(group);
    COUNT(2);
    restore_registers(reg_d2 | reg_a0 | reg_a1);
    RTS();
END_ROUTINE(mix_sound_groups)
