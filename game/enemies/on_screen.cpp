// The on-screen tests of the drawing and the erasing pass.
#include "game/enemies/on_screen.h"

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"

namespace {

constexpr int32_t window_left = -8;     // cells beside the view a sprite's origin may start
constexpr int32_t window_width = 104;   // cells from the view's left edge an image must end before
constexpr int32_t window_height = 60;
constexpr int32_t sprite_width = 18;

}  // namespace

// D1 = the slot, A0 = its sprite_position; D0 = the answer.
ROUTINE(check_if_on_screen)
    COUNT(4);
    link_a6(0);
    D1 = frame_arg(1);
    if (slot_alive[D1] == 0) goto window;
    COUNT(3);
    if (int32_t(pf_number) < int32_t(dark_first_playfield) || int32_t(pf_number) > int32_t(dark_last_playfield))
        goto window;
    COUNT(2);
    if (item_lamp2 != 0) goto window;
    COUNT(3);
    if (read8(sprite_defs + (D1 - 1) * sprite_definition::size + sprite_definition::combat_kind) == dark_hidden_kind)
        goto hidden;
  window:
    COUNT(4);
    A0 = slot_position[D1];
    if (int32_t(read32(A0 + sprite_position::map_x)) - 9 < pf_x + window_left) goto hidden;
    COUNT(3);
    if (int32_t(read32(A0 + sprite_position::map_x)) + 10 >= pf_x + window_width) goto hidden;
    COUNT(3);
    if (int32_t(read32(A0 + sprite_position::map_y)) - sprite_height < pf_y) goto hidden;
    COUNT(3);
    if (int32_t(read32(A0 + sprite_position::map_y)) >= pf_y + window_height) goto hidden;
    COUNT(3);
    D0 = 1;
    unlink_a6();
    RTS();
  hidden:
    COUNT(3);
    D0 = 0;
    unlink_a6();
    RTS();
END_ROUTINE(check_if_on_screen)

// D1 = the slot; D0 = the answer.
ROUTINE(check_if_was_on_screen)
    COUNT(4);
    link_a6(0);
    D1 = frame_arg(1);
    if (slot_screen_x[D1] < window_left) goto off;
    COUNT(2);
    if (slot_screen_x[D1] + sprite_width >= window_width) goto off;
    COUNT(2);
    if (slot_screen_y[D1] < 0) goto off;
    COUNT(2);
    if (slot_screen_y[D1] + sprite_height >= window_height) goto off;
    COUNT(3);
    D0 = 1;
    unlink_a6();
    RTS();
  off:
    COUNT(3);
    D0 = 0;
    unlink_a6();
    RTS();
END_ROUTINE(check_if_was_on_screen)
