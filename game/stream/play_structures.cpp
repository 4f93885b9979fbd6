// The real-time play block and its fillers, the lists' error records and the
// stop of whatever play runs.
#include "game/stream/play_structures.h"

#include "game/lib/globals.h"

// The pointers into rtr_block, the three channel index lists emptied, the
// block cleared for signal 501 and the six lists emptied. D7 counts entries.
ROUTINE(init_rtr)
    COUNT(24);
    save_registers(reg_d7);
    play_pcb = rtr_block;
    video_cil = rtr_block + rtr_video_cil_offset;
    audio_cil = rtr_block + rtr_audio_cil_offset;
    data_cil = rtr_block + rtr_data_cil_offset;
    play_pcl0 = rtr_block + rtr_pcl_offset;
    play_pcl1 = rtr_block + rtr_pcl_offset + pcl_size;
    play_pcl2 = rtr_block + rtr_pcl_offset + 2 * pcl_size;
    play_pcl3 = rtr_block + rtr_pcl_offset + 3 * pcl_size;
    play_pcl4 = rtr_block + rtr_pcl_offset + 4 * pcl_size;
    play_pcl5 = rtr_block + rtr_pcl_offset + 5 * pcl_size;
    D7 = 0;
  LOOP(video_and_data);
    COUNT(9);
    write32(video_cil + 4 * D7, 0);
    write32(data_cil + 4 * D7, 0);
    D7 += 1;
    if (int32_t(D7) < int32_t(video_cil_entries)) AGAIN(video_and_data);
    COUNT(1);
    D7 = 0;
  LOOP(audio);
    COUNT(6);
    write32(audio_cil + 4 * D7, 0);
    D7 += 1;
    if (int32_t(D7) < int32_t(audio_cil_entries)) AGAIN(audio);
    COUNT(9);
    push_args({0, play_signal, 0, 0, 0, video_cil, audio_cil, data_cil});
    CALL(set_pcb);
    COUNT(2);
    A7 += 32;
    D7 = 0;
  LOOP(lists);
    COUNT(14);
    push_args({read32(play_pcl0.address() + 4 * D7), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    CALL(set_pcl);
    COUNT(4);
    A7 += 40;
    D7 += 1;
    if (int32_t(D7) < 6) AGAIN(lists);
    COUNT(2);
    restore_registers(reg_d7);
    RTS();
END_ROUTINE(init_rtr)

// set_pcb(stat, sig, rec, chan, achan, video CIL, audio CIL, data CIL).
ROUTINE(set_pcb)
    COUNT(10);
    A0 = play_pcb;
    write16(A0 + pcb_stat, uint16_t(arg(1)));
    write16(A0 + pcb_sig, uint16_t(arg(2)));
    write32(A0 + pcb_rec, arg(3));
    write32(A0 + pcb_chan, arg(4));
    write16(A0 + pcb_achan, uint16_t(arg(5)));
    write32(A0 + pcb_video_cil, arg(6));
    write32(A0 + pcb_audio_cil, arg(7));
    write32(A0 + pcb_data_cil, arg(8));
    RTS();
END_ROUTINE(set_pcb)

// set_pcl(pcl, ctrl, sm, ci, sig, nxt, buf, sz, error record, cnt).
ROUTINE(set_pcl)
    COUNT(11);
    A0 = arg(1);
    write8(A0 + pcl_ctrl, uint8_t(arg(2)));
    write8(A0 + pcl_sm, uint8_t(arg(3)));
    write8(A0 + pcl_ci, uint8_t(arg(4)));
    write16(A0 + pcl_sig, uint16_t(arg(5)));
    write32(A0 + pcl_nxt, arg(6));
    write32(A0 + pcl_buf, arg(7));
    write32(A0 + pcl_sz, arg(8));
    write32(A0 + pcl_error, arg(9));
    write32(A0 + pcl_cnt, arg(10));
    RTS();
END_ROUTINE(set_pcl)

// reset_pcl(pcl, ctrl, buf, cnt): the list handed back with a new buffer.
ROUTINE(reset_pcl)
    COUNT(5);
    A0 = arg(1);
    write8(A0 + pcl_ctrl, uint8_t(arg(2)));
    write32(A0 + pcl_buf, arg(3));
    write32(A0 + pcl_cnt, arg(4));
    RTS();
END_ROUTINE(reset_pcl)

// D0 counts the entries.
ROUTINE(zero_data_cil)
    COUNT(1);
    D0 = 0;
  LOOP(entry);
    COUNT(7);
    A0 = data_cil;
    D1 = D0 << 2;
    write32(A0 + D1, 0);
    D0 += 1;
    if (int32_t(D0) < int32_t(data_cil_entries)) AGAIN(entry);
    COUNT(1);
    RTS();
END_ROUTINE(zero_data_cil)

ROUTINE(zero_video_cil)
    COUNT(1);
    D0 = 0;
  LOOP(entry);
    COUNT(7);
    A0 = video_cil;
    D1 = D0 << 2;
    write32(A0 + D1, 0);
    D0 += 1;
    if (int32_t(D0) < int32_t(video_cil_entries)) AGAIN(entry);
    COUNT(1);
    RTS();
END_ROUTINE(zero_video_cil)

// init_error_buffer(n): record n of pcl_error_record, its offset the low word
// of 30 n.
ROUTINE(init_error_buffer)
    COUNT(10);
    D0 = arg(1) * error_record_size;
    A0 = word_indexed(pcl_error_record.address(), D0);
    write32(A0, error_record_mark);
    write8(A0 + 4, 0);
    write16(A0 + 6, 0);
    write16(A0 + 8, 0);
    write8(A0 + 26, 0);
    D0 = A0;
    RTS();
END_ROUTINE(init_error_buffer)

// SS_Abort on the music, data and picture files: the one play stops,
// whichever file it reads.
ROUTINE(abort_rtrs)
    COUNT(2);
    push_args({music_path});
    CALL(ss_abort);
    COUNT(3);
    A7 += 4;
    push_args({rtr_data_path});
    CALL(ss_abort);
    COUNT(3);
    A7 += 4;
    push_args({rtr_picture_path});
    CALL(ss_abort);
    COUNT(2);
    A7 += 4;
    RTS();
END_ROUTINE(abort_rtrs)
