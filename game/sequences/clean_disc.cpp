// clean_disc(): all play stopped, the clean-disc sign on plane A in front,
// voice-over 26 until its end or its trigger, then silence. A voice-over
// whose play is refused (start_voice_over leaves ss_play's -1 in D0, as with
// a data file that did not open) would never end the wait: it ends after the
// one field that puts the sign on the screen.
#include "game/lib/globals.h"
#include "game/routines.h"

namespace {
constexpr uint32_t clean_disc_voice_over = 26;
constexpr uint32_t second_plane_A_page = 0x18620;   // plane_A_buf1 - plane_A_buf0
}  // namespace

ROUTINE(clean_disc)
    COUNT(2);
    link_a6(0);
    CALL(abort_rtrs);
    COUNT(1);
    CALL(plane_B_over_A);
    COUNT(1);
    CALL(reinit_lct_A);
    COUNT(2);
    page_A = 1;
    CALL(flip_A);
    COUNT(2);
    push_args({plane_A_buf1});
    CALL(clear_buffer_416x240);
    COUNT(2);
    rewrite_args({second_plane_A_page});
    CALL(display_clean_disc_sign);
    COUNT(2);
    A7 += 4;
    CALL(flip_A);
    COUNT(1);
    CALL(fade_up_plane_A);
    COUNT(1);
    CALL(plane_A_over_B);
    COUNT(2);
    push_args({clean_disc_voice_over});
    CALL(start_voice_over);
    COUNT(2);
    A7 += 4;
    if (D0 != minus_one) goto wait;
    CALL(wait_for_line_event);
    COUNT(1);
    goto ended;
  LOOP(wait);
    COUNT(2);
    if (play_done != 0) goto ended;
    COUNT(2);
    if (play_trigger == 0) {
        SKIP_IDLE_PASSES(wait);   // only a signal handler at a yield changes what it tests
        AGAIN(wait);
    }
  ended:
    COUNT(2);
    push_args({255});
    CALL(attenuation);
    COUNT(3);
    A7 += 4;
    unlink_a6();
    RTS();
END_ROUTINE(clean_disc)
