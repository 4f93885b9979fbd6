#include "game/stream/voice_overs.h"

#include "game/core/signal_handler.h"
#include "game/lib/globals.h"
#include "game/overworld/main_menu.h"
#include "game/stream/audio_setup.h"
#include "game/stream/play_structures.h"

namespace {

// read_error_count once the disc has been given up.
constexpr uint32_t fade_step = 8;

}  // namespace

// Nothing once the disc has been given up.
ROUTINE(play_overworld_music)
    COUNT(3);
    if (read_error_count == disc_given_up) {
        COUNT(1);
        RTS();
    }
    CALL(abort_rtrs);
    COUNT(12);
    D0 = bit_masks[0];
    push_args({0, sig_play, 1, D0, D0, 0, 0, 0});
    CALL(set_pcb);
    COUNT(8);
    A7 += 32;
    play_done = 0;
    play_failed = 0;
    push_args({music_path, overworld_music_sector * sector_bytes, 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    push_args({music_path, play_pcb});
    CALL(ss_play);
    COUNT(2);
    A7 += 8;
    RTS();
END_ROUTINE(play_overworld_music)

// A fade in steps of 8 from the current level, one a field, then silence
// and the end of the play. D7 = the level.
ROUTINE(stop_overworld_music)
    COUNT(4);
    push32(D7);
    D7 = attenuation_level;
  LOOP(fade);
    COUNT(2);
    if (int32_t(D7) >= int32_t(silent_level)) goto muted;
    CALL(wait_for_line_event);
    COUNT(2);
    push_args({D7});
    CALL(sattenuation);
    COUNT(2);
    A7 += 4;
    D7 += fade_step;
    AGAIN(fade);
  muted:
    COUNT(2);
    push_args({silent_level});
    CALL(sattenuation);
    COUNT(3);
    A7 += 4;
    push_args({music_path});
    CALL(ss_abort);
    COUNT(3);
    A7 += 4;
    D7 = pop32();
    RTS();
END_ROUTINE(stop_overworld_music)

// D7 = v. D0 is left as ss_play answered: -1 when the play was refused.
ROUTINE(start_voice_over)
    COUNT(4);
    link_a6(0);
    push32(D7);
    D7 = frame_arg(1);
    CALL(abort_rtrs);
    CALL(restore_smaps);
    COUNT(2);
    push_args({0});
    CALL(attenuation);
    COUNT(4);
    A7 += 4;
    D0 = D7;
    D1 = voice_channels;
    CALL(lib_smod32);
    COUNT(12);
    D0 = bit_masks[D0];
    push_args({0, sig_play, 1, D0, D0, 0, 0, 0});
    CALL(set_pcb);
    COUNT(6);
    A7 += 32;
    play_trigger = 0;
    play_done = 0;
    play_failed = 0;
    if (int32_t(D7) >= int32_t(voice_channels)) {
        COUNT(4);
        D0 = (voice_high_base + D7) * sector_bytes;
    } else {
        COUNT(3);
        D0 = (voice_low_base + D7) * sector_bytes;
    }
    COUNT(4);
    push_args({rtr_data_path, D0, 0});
    CALL(lib_lseek);
    COUNT(4);
    A7 += 12;
    push_args({rtr_data_path, play_pcb});
    CALL(ss_play);
    COUNT(4);
    A7 += 8;
    D7 = pop32();
    unlink_a6();
    RTS();
END_ROUTINE(start_voice_over)
