// install_palette(fct, rgb, clut): 128 RGB colours to colour-load
// instructions in the block, then into FCT entries 13-76 and 78-141. Entries
// 12 and 77 (the bank selects) and the block's longs for them stay as they are.
#include "game/lib/globals.h"
#include "game/sequences/presentation.h"

namespace {
constexpr uint16_t kept = reg_d3 | reg_d6 | reg_d7 | reg_a3 | reg_a4;

// Colour-load instruction for register i from the three bytes at rgb.
uint32_t colour_load(uint32_t i, uint32_t rgb) {
    return 0x80000000u + (i << 24) + (uint32_t(read8(rgb)) << 16) + (uint32_t(read8(rgb + 1)) << 8) + read8(rgb + 2);
}
}  // namespace

// A3 = rgb, A4 = clut, D7 = the colour register, D6 = its byte in the palette.
ROUTINE(install_palette)
    COUNT(5);
    link_a6(0);
    save_registers(kept);
    A3 = frame_arg(2);
    A4 = frame_arg(3);
    D7 = 0;
  LOOP(colours);
    COUNT(24);
    D6 = D7 * 3;
    write32(A4 + clut_first_half + 4 * D7, colour_load(D7, A3 + D6));
    write32(A4 + clut_second_half + 4 * D7, colour_load(D7, A3 + 3 * colours_per_half + D6));
    D7 += 1;
    if (int32_t(D7) < int32_t(colours_per_half)) AGAIN(colours);
    COUNT(6);
    push_args({video_path, frame_arg(1), fct_first_colour, colours_per_half, A4 + clut_first_half});
    CALL(dc_write_fct);
    COUNT(7);
    A7 += 20;
    push_args({video_path, frame_arg(1), fct_second_colour, colours_per_half, A4 + clut_second_half});
    CALL(dc_write_fct);
    COUNT(4);
    A7 += 20;
    restore_registers(kept);
    unlink_a6();
    RTS();
END_ROUTINE(install_palette)
