// The playfield's per-frame drawers through the run loop: the hero's
// run-length frame (normal and colour-cycled) and a string through the font
// blitter. Prints frames, pixels and glyphs per second.
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "game/core/font.h"
#include "game/core/rle_sprites.h"
#include "game/lib/globals.h"
#include "bench/timed_run.h"
#include "runtime/machine/translated.h"

inline constexpr uint32_t data_area = 0x080000;
inline constexpr uint32_t buffer = 0x200000;
inline constexpr uint32_t frame_at = 0x260000;
inline constexpr uint32_t font_at = 0x280000;
inline constexpr uint32_t text_at = 0x2F0000;

static double call(uint32_t entry, std::vector<uint32_t> args) {
    A7 = 0x0A0000;
    for (size_t i = args.size(); i-- > 0;) push32(args[i]);
    return timed_run(entry);
}

// A hero-like frame: each row a transparent margin, a body of varying width
// in runs of up to 9 opaque pixels with one transparent pixel between them,
// and a transparent rest. Returns the opaque pixels.
static uint32_t write_frame() {
    uint32_t at = frame_at, opaque = 0;
    for (uint32_t row = 0; row < 56; row++) {
        uint32_t margin = 10 + (row * 7) % 13, body = 20 + (row * 5) % 25;
        guest_write8(at++, uint8_t(0x80 | margin));
        for (uint32_t left = body; left > 0;) {
            uint32_t run = left > 9 ? 9 : left;
            guest_write8(at++, uint8_t(run - 1));
            for (uint32_t i = 0; i < run; i++) guest_write8(at++, uint8_t(16 + (row + i) % 32));
            opaque += run;
            left -= run;
            if (left > 0) {
                guest_write8(at++, 0x81);
                left -= 1;
            }
        }
        guest_write8(at++, uint8_t(0x80 | (72 - margin - body)));
    }
    return opaque;
}

// Every glyph 8 pixels wide: per row a skip, four ink pixels, a skip.
static void write_font() {
    uint32_t data = 0;
    for (uint32_t c = 0; c < 96; c++) {
        guest_write16(font_at + 2 * c, uint16_t(data));
        guest_write16(font_at + 192 + 2 * c, 8);
        for (uint32_t row = 0; row < 27; row++) {
            const uint8_t codes[] = {uint8_t(0x80 | (1 + row % 2)), 0, 0, 0, 0, uint8_t(0x80 | (3 - row % 2))};
            for (uint8_t b : codes) guest_write8(font_at + 384 + data++, b);
        }
    }
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int repeats = quick ? 20 : 20000;
    guest_memory_init();
    build_dispatch_array();
    yield_service = no_service;
    cpu = CpuState{};
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    A5 = data_area;
    expected_a5 = data_area;

    uint32_t opaque = write_frame();
    slot_x[0] = 40;
    slot_y[0] = 20;
    slot_frame[0] = frame_at;
    const struct {
        const char* name;
        uint32_t entry;
    } sprites[] = {
        {"draw_sprite_rle", draw_sprite_rle_at},
        {"draw_sprite_rle_mirrored", draw_sprite_rle_mirrored_at},
        {"draw_sprite_flash", draw_sprite_flash_at},
    };
    for (const auto& s : sprites) {
        double total = 0;
        for (int i = 0; i < repeats; i++) total += call(s.entry, {buffer, 0, 416});
        std::printf("%-28s %8.2f us per frame  %8.1f M opaque pixels/s  %8.1f M frame pixels/s\n", s.name,
                    total * 1e6 / repeats, opaque * double(repeats) / total / 1e6,
                    72.0 * 56 * repeats / total / 1e6);
    }

    write_font();
    font_height = 27;
    font_stride = 416;
    font_offsets = font_at;
    font_widths = font_at + 192;
    font_glyphs = font_at + 384;
    text_buffer = buffer;
    const char* text = "THE GLOAMHOLD AWAITS, BRAVE ONE";
    for (size_t i = 0; i <= std::strlen(text); i++) guest_write8(text_at + uint32_t(i), uint8_t(text[i]));
    double total = 0;
    for (int i = 0; i < repeats; i++) total += call(font_blit_at, {8, 100, text_at});
    double glyphs = double(std::strlen(text)) * repeats;
    std::printf("%-28s %8.2f us per string  %8.2f M glyphs/s  %8.1f M ink pixels/s\n", "font_blit (31 glyphs)",
                total * 1e6 / repeats, glyphs / total / 1e6, glyphs * 27 * 4 / total / 1e6);
    return 0;
}
