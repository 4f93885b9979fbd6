// The lantern of a dark playfield: lighting (the level reflected about the
// middle of its course), one frame of dimming with the brightness it gives,
// and the brightness written into both page tables of plane B.
#include "game/lib/globals.h"
#include "game/routines.h"

namespace {

constexpr int32_t best_lamp_peak = 1280;
constexpr int32_t lamp_peak = 640;
constexpr int32_t no_lamp_peak = 320;
constexpr int32_t fade_frames = 32;
constexpr int32_t full_light = 63;
constexpr uint32_t plane_b = 1;

}  // namespace

ROUTINE(light_lantern)
    COUNT(2);
    if (item_lamp2 == 0) goto lamp1;
    COUNT(2);
    D0 = best_lamp_peak;
    goto chosen;
  lamp1:
    COUNT(2);
    if (item_lamp1 == 0) goto none;
    COUNT(2);
    D0 = lamp_peak;
    goto chosen;
  none:
    COUNT(1);
    D0 = no_lamp_peak;
  chosen:
    COUNT(4);
    lantern_peak = int32_t(D0);
    lantern_level = int32_t(D0) + fade_frames - lantern_level;
    RTS();
END_ROUTINE(light_lantern)

// lantern_brightness(x): full light on the glove's flash frames 4 and 2.
ROUTINE(lantern_brightness)
    COUNT(3);
    if (glove_timer == 4 || glove_timer == 2) goto flash;
    COUNT(3);
    push_args({lct_B0, plane_b, uint32_t(lantern_icf)});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    push_args({lct_B1, plane_b, uint32_t(lantern_icf)});
    CALL(set_icf);
    COUNT(2);
    A7 += 12;
    RTS();
  flash:
    COUNT(3);
    push_args({lct_B0, plane_b, uint32_t(full_light)});
    CALL(set_icf);
    COUNT(4);
    A7 += 12;
    push_args({lct_B1, plane_b, uint32_t(full_light)});
    CALL(set_icf);
    COUNT(2);
    A7 += 12;
    RTS();
END_ROUTINE(lantern_brightness)

// dim_lantern: the level one frame down (never below 0); full light from 32
// to the peak, darkness at 0, 2 x level while fading, the rise above the peak.
ROUTINE(dim_lantern)
    COUNT(3);
    lantern_level -= 1;
    if (lantern_level >= 0) goto level;
    COUNT(1);
    lantern_level = 0;
  level:
    COUNT(4);
    D0 = uint32_t(lantern_level);
    if (int32_t(D0) < fade_frames || int32_t(D0) > lantern_peak) goto not_full;
    COUNT(2);
    lantern_icf = full_light;
    RTS();
  not_full:
    COUNT(2);
    if (D0 != 0) goto lit;
    COUNT(2);
    lantern_icf = 0;
    RTS();
  lit:
    COUNT(2);
    if (int32_t(D0) > lantern_peak) goto rising;
    COUNT(2);
    lantern_icf = int32_t(D0) * 2;
    RTS();
  rising:
    COUNT(2);
    lantern_icf = full_light - 2 * (int32_t(D0) - lantern_peak);
    RTS();
END_ROUTINE(dim_lantern)
