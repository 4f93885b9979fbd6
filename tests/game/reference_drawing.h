// Reference renderers for the game's 72 x 56 run-length images and its bitmap
// font, written from their formats, for checking the game's drawers: the
// decoded pixels and the clock their codes cost.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "runtime/machine/machine_state.h"

// A run-length image decoded: pixel values by row and column (-1: skipped),
// the literal pixels in the order of the codes, the clock the codes cost at
// per_pixel counts per literal pixel, and the drawer's loop back-edges (one
// per pixel of a run but its first, per code of a row but its last and per
// row but the last).
struct RleDecoded {
    std::array<int, 72 * 56> pixel;
    std::vector<std::pair<int, int>> order;   // (row, column)
    int64_t code_counts;
    int64_t back_edges;
};

inline RleDecoded decode_rle(const std::vector<uint8_t>& image, int64_t per_pixel = 2) {
    RleDecoded d;
    d.pixel.fill(-1);
    d.code_counts = 0;
    d.back_edges = 55;
    size_t at = 0;
    for (int row = 0; row < 56; row++) {
        int column = 0;
        d.back_edges -= 1;
        while (column < 72) {
            uint8_t b = image.at(at++);
            d.back_edges += 1;
            if (b & 0x80) {
                column += b & 0x7F;
                d.code_counts += 8;
            } else {
                for (int i = 0; i <= b; i++) {
                    d.pixel[row * 72 + column] = image.at(at++);
                    d.order.push_back({row, column});
                    column++;
                }
                d.code_counts += per_pixel * (b + 1) + 6;
                d.back_edges += b;
            }
        }
        EXPECT_EQ(column, 72) << "fixture row " << row;
    }
    EXPECT_EQ(at, image.size()) << "fixture length";
    return d;
}

// A font: widths by character 32-127, and each drawn glyph's rows of codes
// (one vector of code bytes per row, as many rows as the font is high).
struct GlyphFont {
    std::map<int, int> width;
    std::map<int, std::vector<std::vector<uint8_t>>> rows;
};

// Writes the font block at `block`: offsets from +384, widths at +192, glyph
// data from +384.
inline void write_font_block(const GlyphFont& f, uint32_t block) {
    uint32_t data = 0;
    for (int c = 32; c < 128; c++) {
        guest_write16(block + 2 * uint32_t(c - 32), uint16_t(data));
        guest_write16(block + 192 + 2 * uint32_t(c - 32), uint16_t(f.width.at(c)));
        if (f.width.at(c) == 0) continue;
        for (const auto& codes : f.rows.at(c))
            for (uint8_t b : codes) guest_write8(block + 384 + data++, b);
    }
}

struct RenderedText {
    std::vector<std::pair<int, int>> ink;   // (x, y)
    int64_t counts;
    int64_t back_edges;   // of the blitter's loops: per character, per row but a glyph's last, per code but a row's last
};

// Ink pixels of the string with its first glyph's top-left corner at (x, y),
// and the blitter's clock and loop back-edges.
inline RenderedText render_text(const GlyphFont& f, const std::string& text, int x, int y) {
    RenderedText out{{}, 13, 0};
    for (unsigned char c : text) {
        out.counts += 4 + 7;
        out.back_edges += 1;
        int w = f.width.at(c);
        if (w == 0) continue;
        const std::vector<std::vector<uint8_t>>& rows = f.rows.at(c);
        out.counts += 6;
        out.back_edges += int64_t(rows.size()) - 1;
        for (size_t row = 0; row < rows.size(); row++) {
            int column = 0;
            out.back_edges += int64_t(rows[row].size()) - 1;
            for (uint8_t b : rows[row]) {
                out.counts += 2;
                if (b & 0x80) {
                    column += b & 0x7F;
                    out.counts += 5 + (column == w ? 1 : 0);
                } else {
                    out.ink.push_back({x + column, y + int(row)});
                    column++;
                    out.counts += 4;
                }
            }
            out.counts += row + 1 < rows.size() ? 7 : 10;
        }
        x += w + 1;
    }
    out.counts += 4 + 2;
    return out;
}
