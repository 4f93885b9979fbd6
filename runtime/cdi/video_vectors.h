// The video decoder's vector work, with SSE2 on every x86-64 host and AVX2
// where the host has it; both give the same bits.
//
// Mixing a whole display line under one set of weights and transparency
// rules (no region register applying), by the same integer formulas as the
// mixing rules of plane_decoding.cpp:
//   weighted: (c - 16) * w / 63 + 16 truncating toward 0 is
//             floor((t + 1008 [+ 62 when t < 0]) / 63) for t = (c - 16) * w;
//   expanded: for d = max(v, 16) - 16, d * 255 / 219 = d + d * 36 / 219;
// each division by a multiply-high that is exact over its whole range.
#pragma once

#include <cstdint>

// What transparency depends on for one plane along the line: the colour key
// (a match, or with key_invert a mismatch, makes it transparent) and the
// transparency byte (a set byte, or with byte_invert a clear one).
struct MixPlane {
    const uint32_t* pixels;   // 768 colours 0x00RRGGBB
    const uint8_t* bytes;     // 768 transparency bytes
    uint32_t key, care;       // a pixel matches when (pixel ^ key) & care is 0
    int32_t weight;           // 0 to 63
    bool shown;               // false: transparent at every pixel (nothing else is read)
    bool key_rule, key_invert;
    bool byte_rule, byte_invert;
};

struct MixJob {
    MixPlane plane[2];
    uint32_t backdrop;   // 0x00RRGGBB, already expanded
    bool mixing;         // false: the front plane over the back one
    bool b_in_front;
    bool paired;         // every odd pixel (and byte) of both shown planes equals its even neighbour
};

void mix_line_sse2(const MixJob& job, uint32_t* out);
void mix_line_avx2(const MixJob& job, uint32_t* out);   // only where the host has AVX2

// The colours of a DYUV line from each of its 384 source pixels' Y, U and V
// (0 to 255), each colour into two adjacent pixels of `out`: yuv_to_rgb's
// integer formulas, worked in single precision where every value is an
// integer below 2^24 and every quotient lies far enough from an integer (or
// on one) that its correctly rounded value truncates or floors the same:
//   R = Y + trunc((V - 128) * 1371 / 1000), B = Y + trunc((U - 128) * 1733 / 1000),
//   G = Y + floor((-299 (R - Y) - 114 (B - Y)) / 587)
// (a negative numerator of yuv_to_rgb's G clamps to 0 either way), each clamped.
void dyuv_colours_sse2(const int32_t* y, const int32_t* u, const int32_t* v, uint32_t* out);
void dyuv_colours_avx2(const int32_t* y, const int32_t* u, const int32_t* v, uint32_t* out);

// The colours of an RGB 5:5:5 line from its 384 high and low bytes (bits
// 10-14 red, 5-9 green, 0-4 blue, each in the top of its channel), each into
// two adjacent pixels of `out`, and bit 15 into both pixels' transparency bytes.
void rgb555_colours_sse2(const uint8_t* high, const uint8_t* low, uint32_t* out, uint8_t* transparency);

bool host_has_avx2();
