// Run-length image drawers. Registers while drawing: A0 the next code byte,
// A1 the write position, D0 the rows left, D1 the pixels left of a literal
// run, D2 the code byte, D3 the row's remaining width (low byte, tested as a
// word), D4 the step from one row's end to the next row's start, D5 the
// cycle colour of the silhouettes.
#include "game/core/rle_sprites.h"

#include "game/lib/globals.h"

namespace {

constexpr uint16_t saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a0 | reg_a1 | reg_a2;
constexpr uint32_t icon_stride = 416;

// buffer + 4 × (slot_y & 0x3FFF) × stride + 4 × slot_x: the product of 16-bit
// values, unsigned; the low word of the slot_y entry.
uint32_t slot_row_start(uint32_t buffer, uint32_t slot, uint32_t stride) {
    uint32_t top = (4u * (read16(slot_y.element_address(slot) + 2) & 0x3FFFu)) & 0xFFFFu;
    uint32_t left = uint32_t(slot_x[slot]);
    return buffer + top * (stride & 0xFFFFu) + 4u * left;
}

// A code byte's pixel count: the skip length, or the literal run's length - 1.
uint32_t code_length(uint32_t code) { return code & 0x7Fu; }

void reduce_width(uint32_t pixels) { set_byte(D3, D3 - pixels); }
bool row_done() { return (D3 & 0xFFFFu) == 0; }

// The slot drawers' set-up: A0 = the slot's image, A1 = its first row's start
// in the buffer (one past the row's last pixel when mirrored), D4 = the step
// from one row's end to the next row's start.
void start_slot_draw(bool mirrored) {
    uint32_t buffer = arg(1), slot = arg(2), stride = arg(3);
    save_registers(saved);
    A0 = slot_frame[slot];
    A1 = slot_row_start(buffer, slot, stride) + (mirrored ? rle_width : 0);
    D4 = mirrored ? stride + rle_width : stride - rle_width;
}

// A skip code: the position moves right, or left when mirrored.
void skip_right(uint32_t pixels) { A1 += pixels; }
void skip_left(uint32_t pixels) { A1 -= pixels; }

// One pixel of a literal run: the image's byte, or the cycle colour of the
// silhouettes, which steps (colour + 1) & 7 after every pixel. Mirrored, the
// position moves one left before the pixel is written.
void image_pixel() {
    COUNT(2);
    write8(A1, read8(A0));
    A0 += 1;
    A1 += 1;
}
void image_pixel_mirrored() {
    COUNT(2);
    A1 -= 1;
    write8(A1, read8(A0));
    A0 += 1;
}
void flash_pixel() {
    COUNT(5);
    write8(A1, uint8_t(D5));
    A0 += 1;
    A1 += 1;
    set_byte(D5, (D5 + 1u) & 7u);
}
void flash_pixel_mirrored() {
    COUNT(5);
    A1 -= 1;
    write8(A1, uint8_t(D5));
    A0 += 1;
    set_byte(D5, (D5 + 1u) & 7u);
}

}  // namespace

// The rows of every drawer, after its set-up: `skip` moves the position over
// a skip code, `pixel` draws one pixel of a literal run.
#define RLE_DRAW_ROWS(skip, pixel)             \
    D0 = rle_height - 1;                       \
    D1 = 0xFFFFFFFFu;                          \
  LOOP(rows);                                  \
    set_word(D3, rle_width);                   \
  LOOP(codes);                                 \
    set_byte(D2, read8(A0));                   \
    A0 += 1;                                   \
    if (D2 & 0x80u) {                          \
        COUNT(8);                              \
        skip(code_length(D2));                 \
        reduce_width(code_length(D2));         \
    } else {                                   \
        COUNT(6);                              \
        reduce_width(code_length(D2) + 1);     \
        set_word(D1, code_length(D2));         \
      LOOP(pixels);                            \
        pixel();                               \
        if (dbra(D1)) AGAIN(pixels);           \
    }                                          \
    if (!row_done()) AGAIN(codes);             \
    COUNT(2);                                  \
    A1 += D4;                                  \
    if (dbra(D0)) {                            \
        COUNT(1);                              \
        AGAIN(rows);                           \
    }                                          \
    COUNT(2);                                  \
    restore_registers(saved);                  \
    RTS()

ROUTINE(draw_sprite_rle)
    COUNT(23);
    start_slot_draw(false);
    RLE_DRAW_ROWS(skip_right, image_pixel);
END_ROUTINE(draw_sprite_rle)

// Starts one past the row's last pixel; skips move left, and each literal
// pixel is written after the position moves one left.
ROUTINE(draw_sprite_rle_mirrored)
    COUNT(24);
    start_slot_draw(true);
    RLE_DRAW_ROWS(skip_left, image_pixel_mirrored);
END_ROUTINE(draw_sprite_rle_mirrored)

// At buffer + y × 416 + x, y the low word unsigned and x added as a long.
ROUTINE(draw_rle_icon)
    COUNT(11);
    {
        uint32_t buffer = arg(1), x = arg(2), y = arg(3), image = arg(4);
        save_registers(saved);
        A0 = image;
        A1 = buffer + (y & 0xFFFFu) * icon_stride + x;
        D4 = icon_stride - rle_width;
    }
    RLE_DRAW_ROWS(skip_right, image_pixel);
END_ROUTINE(draw_rle_icon)

// As draw_sprite_rle, each literal pixel in the cycle colour instead of the
// image's byte; the colour starts at the low byte of hero_draw_count and
// steps after every pixel, across runs and rows.
ROUTINE(draw_sprite_flash)
    COUNT(23);
    start_slot_draw(false);
    set_byte(D5, hero_draw_count);
    RLE_DRAW_ROWS(skip_right, flash_pixel);
END_ROUTINE(draw_sprite_flash)

ROUTINE(draw_sprite_flash_mirrored)
    COUNT(24);
    start_slot_draw(true);
    set_byte(D5, hero_draw_count);
    RLE_DRAW_ROWS(skip_left, flash_pixel_mirrored);
END_ROUTINE(draw_sprite_flash_mirrored)

#undef RLE_DRAW_ROWS
