// Bitmap font. Registers of the string blitters: A0 the next character, A1
// the pen, A2 the next glyph code byte, D0 the code byte, D2 the character's
// table offset, D3 the glyph width, D4 the row's remaining width, D5 the
// glyph rows left (16-bit, DBRA), D6 the glyph height (the ink for
// color_font_blit, which keeps the height in A3), D7 the row stride.
#include "game/core/font.h"

#include "game/lib/globals.h"

namespace {

constexpr uint8_t draw_ink = 7;
constexpr uint8_t erase_ink = 12;
constexpr uint16_t blit_saved = reg_d2 | reg_d3 | reg_d4 | reg_d5 | reg_d6 | reg_d7 | reg_a0 | reg_a1 | reg_a2;
constexpr uint16_t color_blit_saved = blit_saved | reg_a3;

// The tables' byte offset of character c, 2 × (c - 32), into the low word of
// the register; they are indexed by it as a signed word.
void char_offset(uint32_t& reg) { set_word(reg, 2u * ((reg & 0xFFu) - 32u)); }
uint32_t glyph_width(uint32_t offset) { return read16(word_indexed(font_widths, offset)); }
uint32_t glyph_data(uint32_t offset) { return font_glyphs + read16(word_indexed(font_offsets, offset)); }

// text_buffer + x + y × font_stride, the product of the low words.
uint32_t pen_start(uint32_t x, uint32_t y) { return text_buffer + x + (y & 0xFFFFu) * (font_stride & 0xFFFFu); }

// From the end of a glyph's last row to its top row, one column past it.
uint32_t next_glyph_step(uint32_t height) { return D7 - (height & 0xFFFFu) * (D7 & 0xFFFFu) + 1; }

// The blitters' set-up: A0 = the string, A1 = the pen at (x, y), D6 = `d6`
// and D7 = the stride, with `saved` pushed once the arguments are read.
void start_blit(uint16_t saved, uint32_t d6) {
    uint32_t x = arg(1), y = arg(2), string = arg(3);
    save_registers(saved);
    A0 = string;
    A1 = pen_start(x, y);
    D6 = d6;
    D7 = font_stride;
}

// One code byte of a glyph row: bit 7 set skips (b & 0x7F) pixels, clear
// writes one pixel of `ink`; D4 counts the row's pixels down.
void glyph_code(uint8_t ink) {
    COUNT(2);
    set_byte(D0, read8(A2));
    A2 += 1;
    if (D0 & 0x80u) {
        COUNT(5);
        A1 += D0 & 0x7Fu;
        set_word(D4, D4 - (D0 & 0x7Fu));
        if ((D4 & 0xFFFFu) == 0) COUNT(1);
    } else {
        COUNT(4);
        write8(A1, ink);
        A1 += 1;
        set_word(D4, D4 - 1);
    }
}

}  // namespace

ROUTINE(load_font)
    COUNT(16);
    link_a6(0);
    {
        uint32_t block = frame_arg(1);
        font_height = font_glyph_height;
        font_stride = font_row_stride;
        font_offsets = block;
        font_widths = block + font_widths_offset;
        font_glyphs = block + font_glyphs_offset;
    }
    unlink_a6();
    RTS();
END_ROUTINE(load_font)

// The three drawers point text_buffer at their buffer for the blitter's call
// and put the old value back (kept in D7); `count` is the set-up's count.
#define FONT_DRAW_THROUGH(count, blitter, ...) \
    COUNT(count);                              \
    link_a6(0);                                \
    save_registers(reg_d7 | reg_a3);           \
    D7 = text_buffer;                          \
    A3 = frame_arg(4);                         \
    text_buffer = A3;                          \
    push_args({__VA_ARGS__});                  \
    CALL(blitter);                             \
    COUNT(4);                                  \
    text_buffer = D7;                          \
    restore_registers_and_unlink_a6(reg_d7 | reg_a3); \
    RTS()

ROUTINE(font_draw)
    FONT_DRAW_THROUGH(9, font_blit, frame_arg(1), frame_arg(2), frame_arg(3));
END_ROUTINE(font_draw)

ROUTINE(color_font_draw)
    FONT_DRAW_THROUGH(10, color_font_blit, frame_arg(1), frame_arg(2), frame_arg(3), frame_arg(5));
END_ROUTINE(color_font_draw)

ROUTINE(font_erase)
    FONT_DRAW_THROUGH(9, font_erase_blit, frame_arg(1), frame_arg(2), frame_arg(3));
END_ROUTINE(font_erase)

#undef FONT_DRAW_THROUGH

// The string walk of the three blitters, after their set-up: `saved` are the
// registers they saved, `ink` the pixel value they write, `height` the
// register that holds the glyph height, loaded per glyph by `load_height`.
#define FONT_BLIT_STRING(saved, ink, height, load_height) \
  LOOP(chars);                                           \
    COUNT(4);                                            \
    set_byte(D2, read8(A0));                             \
    A0 += 1;                                             \
    if ((D2 & 0xFFu) == 0) {                             \
        COUNT(2);                                        \
        restore_registers(saved);                        \
        RTS();                                           \
    }                                                    \
    COUNT(7);                                            \
    char_offset(D2);                                     \
    D3 = glyph_width(D2);                                \
    if (D3 == 0) AGAIN(chars);                           \
    COUNT(6);                                            \
    A2 = glyph_data(D2);                                 \
    load_height;                                         \
    set_word(D5, height - 1);                            \
  LOOP(rows);                                            \
    set_word(D4, D3);                                    \
  LOOP(codes);                                           \
    glyph_code(ink);                                     \
    if ((D4 & 0xFFFFu) != 0) AGAIN(codes);               \
    if (dbra(D5)) {                                      \
        COUNT(7);                                        \
        A1 += D7 - D3;                                   \
        AGAIN(rows);                                     \
    }                                                    \
    COUNT(10);                                           \
    A1 += next_glyph_step(height);                       \
    AGAIN(chars)

ROUTINE(font_blit)
    COUNT(13);
    start_blit(blit_saved, font_height);
    FONT_BLIT_STRING(blit_saved, draw_ink, D6, (void)0);
END_ROUTINE(font_blit)

ROUTINE(color_font_blit)
    COUNT(13);
    start_blit(color_blit_saved, arg(4));   // D6 = the colour
    FONT_BLIT_STRING(color_blit_saved, uint8_t(D6), A3, A3 = font_height);
END_ROUTINE(color_font_blit)

ROUTINE(font_erase_blit)
    COUNT(13);
    start_blit(blit_saved, font_height);
    FONT_BLIT_STRING(blit_saved, erase_ink, D6, (void)0);
END_ROUTINE(font_erase_blit)

#undef FONT_BLIT_STRING

// D0 += width + 1 for every character; A0 the next character, D1 its offset.
ROUTINE(font_string_width)
    COUNT(5);
    {
        uint32_t string = arg(1);
        save_registers(reg_a0);
        A0 = string;
    }
    D0 = 0;
  LOOP(chars);
    set_byte(D1, read8(A0));
    A0 += 1;
    if ((D1 & 0xFFu) != 0) {
        COUNT(11);
        char_offset(D1);
        D0 += glyph_width(D1) + 1;
        AGAIN(chars);
    }
    COUNT(6);
    restore_registers(reg_a0);
    RTS();
END_ROUTINE(font_string_width)
