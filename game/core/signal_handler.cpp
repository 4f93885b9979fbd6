// The game's signal handler. D7 holds the signal number for the whole call.
#include "game/core/signal_handler.h"

#include "game/lib/globals.h"

namespace {

// The play control block's status bits and the play control list's error bit.
constexpr uint32_t pcb_end_of_record = 0x0001;
constexpr uint32_t pcb_trigger = 0x10;      // in the low byte of the status word
constexpr uint32_t pcb_error = 0x8000;
constexpr uint8_t pcl_error = 0x80;

}  // namespace

ROUTINE(signal_handler)
    COUNT(6);
    link_a6(0);
    push32(D7);
    D7 = frame_arg(1);
    D0 = D7 - sig_line_event;
    if (int32_t(D0) < 0) goto outside;
    COUNT(2);
    if (int32_t(D0) > 5) goto outside;
    COUNT(3);
    JUMP(word_indexed(signal_dispatch_base, read16(word_indexed(signal_dispatch_table_at, 2 * D0))));

  outside:
    COUNT(2);
    push_args({D7});
    CALL(ac_signal_process);
    COUNT(1);
    A7 += 4;
    goto done;

  LABEL(line_event_block, signal_dispatch_base + signal_line_event_offset);
    COUNT(8);
    line_event = 1;
    push_args({video_path, sig_line_event, 0});
    CALL(dc_line_signal);
    COUNT(2);
    A7 += 12;
    goto done;

  LABEL(alarm_block, signal_dispatch_base + signal_alarm_offset);
    COUNT(4);
    frame_tick = 1;
    tick_count += 1;
    goto done;

  LABEL(ring_block, signal_dispatch_base + signal_ring_offset);
    COUNT(9);
    pcl_event = 1;
    if (read8(play_pcl0) & pcl_error) goto ring_error;
    COUNT(7);
    if (read8(play_pcl1) & pcl_error) goto ring_error;
    COUNT(7);
    if (read8(play_pcl2) & pcl_error) goto ring_error;
    goto done;
  ring_error:
    COUNT(4);
    play_failed = 1;
    play_done = 1;
    goto done;

  LABEL(error_block, signal_dispatch_base + signal_error_offset);
    COUNT(4);
    play_failed = 1;
    play_done = 1;
    goto done;

  LABEL(play_status_block, signal_dispatch_base + signal_play_status_offset);
    COUNT(4);
    if (!(read8(play_pcb + 1) & pcb_trigger)) goto end_of_record;
    COUNT(2);
    push_args({255});
    CALL(attenuation);
    COUNT(3);
    A7 += 4;
    play_trigger = 1;
  end_of_record:
    COUNT(4);
    if (read16(play_pcb) & pcb_end_of_record) {
        COUNT(2);
        play_done = 1;
    }
    COUNT(6);
    if (read16(play_pcb) & pcb_error) {
        COUNT(4);
        play_failed = 1;
        play_done = 1;
    }

  done:
    COUNT(3);
    D7 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(signal_handler)
