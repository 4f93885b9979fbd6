// load_piracy(): the notice picture, the first record of the credits' slot,
// by real-time play into plane_B_buf0, and its palette into plane B.
#include "game/sequences/credits.h"

#include "game/lib/globals.h"

namespace {
constexpr uint16_t kept = reg_d3 | reg_d7;
}

// D7 counts the lists' longs and the palette's bytes.
ROUTINE(load_piracy)
    COUNT(5);
    link_a6(0);
    save_registers(kept);
    push_args({rtr_picture_path});
    CALL(ss_abort);
    COUNT(10);
    A7 += 4;
    PICTURE_PLAY_START(1, notice_channels, 0, notice_picture_sectors, credits_slot_byte(tall_display));
  LOOP(wait);
    COUNT(2);
    if (play_done == 0) {
        SKIP_IDLE_PASSES(wait);   // only a signal handler at a yield changes what it tests
        AGAIN(wait);
    }
    COUNT(1);
    D7 = 0;
  LOOP(palette);
    COUNT(5);
    palette_buffer[D7] = read8(record_buf + 4 + D7);
    D7 += 1;
    if (D7 < credits_palette_bytes) AGAIN(palette);
    CALL(convert_palette);
    COUNT(3);
    restore_registers(kept);
    unlink_a6();
    RTS();
END_ROUTINE(load_piracy)
