// The video decoder's vector work, with SSE2 on every x86-64 host and AVX2
// where the host has it; both give the same bits.
//
// Mixing a whole display line under one set of weights and transparency
// rules (no region register applying), by the same integer formulas as the
// mixing rules of plane_decoding.cpp:
//   weighted: (c - 16) * w / 63 truncating toward 0 (the weighted channel
//             less the black level 16) is floor(t * 16645 / 2^20), plus 1
//             when t < 0, for t = (c - 16) * w; with AVX2's sign operations
//             |c - 16| * ceil(w * 2^16 / 63) / 2^16 with the sign of c - 16;
//   mixed:    the sum of the opaque planes' weighted channels (less black);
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
    // With paired: the planes' pixels and bytes hold 384 source pixels, each
    // shown as two adjacent pixels of the line.
    bool compact = false;
};

// How a mixer reads the planes' pixels: one colour per output pixel, pairs of
// equal colours, or one colour per pair (MixJob::compact).
enum MixForm : int { form_single, form_paired, form_compact };

void mix_line_sse2(const MixJob& job, uint32_t* out);
void mix_line_avx2(const MixJob& job, uint32_t* out);   // only where host_has_avx2()

// The pixels of a run-length line from its code bytes (768 of them readable):
// 384 colours of `colours` (a CLUT at the plane's offset), or with clut3 768;
// the stores may reach 48 colours past the line. Returns the bytes the codes
// took; `cut` tells whether the last run reached past the line's end.
uint32_t run_length_line_sse2(const uint8_t* bytes, const uint32_t* colours, bool clut3, uint32_t* out, bool& cut);
uint32_t run_length_line_avx2(const uint8_t* bytes, const uint32_t* colours, bool clut3, uint32_t* out, bool& cut);

// The colours of a DYUV line, one per source pixel (384 of them), by
// yuv_to_rgb's integer formulas
//   R = Y + trunc((V - 128) * 1371 / 1000), B = Y + trunc((U - 128) * 1733 / 1000),
//   G = Y + floor((-299 (R - Y) - 114 (B - Y)) / 587)
// (a negative numerator of yuv_to_rgb's G clamps to 0 either way), each
// clamped. Where worked in single precision, the products (V - 128) * 1.371
// and (U - 128) * 1.733 lie at least 1/1000 from an integer (or are 0), and
// the quotient by 587 is an integer or lies at least 1/587 below the next
// one, while the rounding errors stay below 1/40000; the quotient, taken as
// a product by the rounded reciprocal, is nudged up by 1/2000 so that an
// integer quotient cannot fall just below itself. Every U and V is checked
// against yuv_to_rgb by the tests.
//
// From the 384 bytes of the line and the start values (the plane's
// dyuv_start register), as the decoder's one-by-one walk gives the values
// (bytes b0 b1 of a pair: U by b0's high nibble, V by b1's, Y by the low
// nibbles in turn; the pair's first pixel takes the mean of the old and new U
// and V, rounded down).
void dyuv_line_sse2(const uint8_t* bytes, uint32_t start, uint32_t* out);
void dyuv_line_avx2(const uint8_t* bytes, uint32_t start, uint32_t* out);

// The colours of an RGB 5:5:5 line from its 384 high and low bytes (bits
// 10-14 red, 5-9 green, 0-4 blue, each in the top of its channel), one colour
// per source pixel, and bit 15 into its transparency byte: 384 of each.
void rgb555_source_colours_sse2(const uint8_t* high, const uint8_t* low, uint32_t* out, uint8_t* transparency);

// A compact line's 384 colours, each into its two pixels, in place (from the
// end, which never overwrites one not yet read).
void widen_pixels_sse2(uint32_t* pixels);
void widen_pixels_avx2(uint32_t* pixels);

bool host_has_avx2();   // AVX2 and the fused multiply-add that comes with it
