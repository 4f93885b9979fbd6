// The video decoder's vector work with AVX2: sixteen 16-bit lanes. This file
// alone is compiled for AVX2 (and FMA) and is called only on hosts that have
// them; it includes nothing that other files share code with (the kernel has
// internal linkage).
#include <immintrin.h>

#include "runtime/cdi/video_vectors.h"

namespace {

// Every operation is inlined into the kernel.
struct Ops {
    using V = __m256i;
    static constexpr int lanes = 16;   // source pixels per block
    static constexpr int lanes32 = 8;   // 32-bit lanes per vector

    static V zero() { return _mm256_setzero_si256(); }
    static V set16(int16_t v) { return _mm256_set1_epi16(v); }
    static V set32(int32_t v) { return _mm256_set1_epi32(v); }
    static V set64(uint64_t v) { return _mm256_set1_epi64x(int64_t(v)); }
    static V add16(V a, V b) { return _mm256_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    static V mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi_u16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V mulhi_i16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    static constexpr bool has_sign = true;
    static V abs16(V a) { return _mm256_abs_epi16(a); }
    static V sign16(V a, V b) { return _mm256_sign_epi16(a, b); }
    static V cmpeq16(V a, V b) { return _mm256_cmpeq_epi16(a, b); }
    static V cmpeq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    static V xor_(V a, V b) { return _mm256_xor_si256(a, b); }
    static V andnot(V a, V b) { return _mm256_andnot_si256(a, b); }
    template <int N> static V srli16(V a) { return _mm256_srli_epi16(a, N); }
    template <int N> static V srai16(V a) { return _mm256_srai_epi16(a, N); }
    template <int N> static V srli32(V a) { return _mm256_srli_epi32(a, N); }
    // Two vectors of 32-bit lanes into one of 16-bit lanes. AVX2 packs
    // within 128-bit halves, so a block's 16-bit lanes are not in pixel order:
    // the loads and the stores below agree on the order the packs make, and
    // everything between works lane by lane.
    static V pack32(V a, V b) { return _mm256_packs_epi32(a, b); }
    // The low halves of two vectors' 32-bit lanes, in the same order.
    static V low_halves(V a, V b) {
        const V half = _mm256_set1_epi32(0xFFFF);
        return _mm256_packus_epi32(_mm256_and_si256(a, half), _mm256_and_si256(b, half));
    }

    static void store(uint32_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static V load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    // The even pixels of p[0..15]: source pixels 0 1 4 5 | 2 3 6 7.
    static V even_pixels(const uint32_t* p) {
        __m256 a = _mm256_castsi256_ps(load(p)), b = _mm256_castsi256_ps(load(p + 8));
        return _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    }
    // A block's sixteen pixels as two vectors of 32-bit lanes, which pack into
    // 16-bit lanes of the pixels 0 1 4 5 8 9 12 13 | 2 3 6 7 10 11 14 15 when
    // paired, else 0-3 8-11 | 4-7 12-15.
    template <int Form>
    static void load_pixels(const uint32_t* p, V& p0, V& p1) {
        if constexpr (Form == form_compact) {
            // Source pixels 0-7 and 8-15 in a row, into the paired order.
            p0 = _mm256_permute4x64_epi64(load(p), _MM_SHUFFLE(3, 1, 2, 0));
            p1 = _mm256_permute4x64_epi64(load(p + 8), _MM_SHUFFLE(3, 1, 2, 0));
        } else if constexpr (Form == form_paired) {
            p0 = even_pixels(p);
            p1 = even_pixels(p + 16);
        } else {
            p0 = load(p);
            p1 = load(p + 8);
        }
    }
    // A block's sixteen transparency bytes as 16-bit lanes, in the packs' order.
    template <int Form>
    static V load_bytes(const uint8_t* b) {
        if constexpr (Form == form_compact) {
            V in_order = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
            return _mm256_permutevar8x32_epi32(in_order, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
        } else if constexpr (Form == form_paired) {
            V in_order = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(b)), _mm256_set1_epi16(0xFF));
            return _mm256_permutevar8x32_epi32(in_order, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
        } else {
            V in_order = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
            return _mm256_permute4x64_epi64(in_order, _MM_SHUFFLE(3, 1, 2, 0));
        }
    }
    // Sixteen colours from channel lanes in the packs' order: each into two
    // adjacent pixels, or sixteen in a row.
    template <bool Paired>
    static void store_pixels(uint32_t* out, V red, V green, V blue) {
        // Each channel clamped to 0..255 by the saturating packs.
        V blue_red = _mm256_packus_epi16(blue, red), green_zero = _mm256_packus_epi16(green, _mm256_setzero_si256());
        V blue_green = _mm256_unpacklo_epi8(blue_red, green_zero);
        V red_zero = _mm256_unpackhi_epi8(blue_red, green_zero);
        V low = _mm256_unpacklo_epi16(blue_green, red_zero);    // paired 0 1 4 5 | 2 3 6 7, else 0-7
        V high = _mm256_unpackhi_epi16(blue_green, red_zero);   // paired 8 9 12 13 | 10 11 14 15, else 8-15
        __m256i* to = reinterpret_cast<__m256i*>(out);
        if constexpr (Paired) {
            _mm256_storeu_si256(to, _mm256_unpacklo_epi32(low, low));        // 0 0 1 1 | 2 2 3 3
            _mm256_storeu_si256(to + 1, _mm256_unpackhi_epi32(low, low));    // 4 4 5 5 | 6 6 7 7
            _mm256_storeu_si256(to + 2, _mm256_unpacklo_epi32(high, high));
            _mm256_storeu_si256(to + 3, _mm256_unpackhi_epi32(high, high));
        } else {
            _mm256_storeu_si256(to, low);
            _mm256_storeu_si256(to + 1, high);
        }
    }
};

}  // namespace

#include "runtime/cdi/video_vectors_kernel.h"

void mix_line_avx2(const MixJob& job, uint32_t* out) { mix_line_with<Ops>(job, out); }

uint32_t run_length_line_avx2(const uint8_t* bytes, const uint32_t* colours, bool clut3, uint32_t* out, bool& cut) {
    return run_length_line_with<Ops>(bytes, colours, clut3, out, cut);
}

namespace {

// (a + b) / 2 rounded down, byte by byte.
[[gnu::always_inline]] inline __m256i mean_down(__m256i a, __m256i b) {
    return _mm256_add_epi8(_mm256_and_si256(a, b),
                           _mm256_and_si256(_mm256_srli_epi16(_mm256_xor_si256(a, b), 1), _mm256_set1_epi8(0x7F)));
}

// The colours of sixteen pixels from their Y, U and V in 16-bit lanes, as
// 32-bit colours in the order the unpacks give: the low halves of each lane
// in `first`, the high halves in `second`.
[[gnu::always_inline]] inline void dyuv_colours16(__m256i yy, __m256i u16, __m256i v16, __m256i& first, __m256i& second) {
    const __m256i centre = _mm256_set1_epi16(128);
    const __m256i factors = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(-114)) << 16 | uint16_t(-299)));
    const __m256 reciprocal = _mm256_set1_ps(1.0f / 587.0f), bias = _mm256_set1_ps(134.0005f);
    const __m256i du = _mm256_sub_epi16(u16, centre), dv = _mm256_sub_epi16(v16, centre);
    const __m256i r = _mm256_sign_epi16(
        _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_abs_epi16(dv), 1), _mm256_set1_epi16(int16_t(44924))), dv);
    const __m256i bl = _mm256_sign_epi16(
        _mm256_mulhi_epu16(_mm256_slli_epi16(_mm256_abs_epi16(du), 1), _mm256_set1_epi16(int16_t(56780))), du);
    const __m256i k_low = _mm256_madd_epi16(_mm256_unpacklo_epi16(r, bl), factors);
    const __m256i k_high = _mm256_madd_epi16(_mm256_unpackhi_epi16(r, bl), factors);
    const __m256i q_low = _mm256_cvttps_epi32(_mm256_fmadd_ps(_mm256_cvtepi32_ps(k_low), reciprocal, bias));
    const __m256i q_high = _mm256_cvttps_epi32(_mm256_fmadd_ps(_mm256_cvtepi32_ps(k_high), reciprocal, bias));
    const __m256i g = _mm256_sub_epi16(_mm256_packs_epi32(q_low, q_high), _mm256_set1_epi16(134));
    const __m256i blue_red = _mm256_packus_epi16(_mm256_add_epi16(yy, bl), _mm256_add_epi16(yy, r));
    const __m256i green = _mm256_packus_epi16(_mm256_add_epi16(yy, g), _mm256_setzero_si256());
    const __m256i blue_green = _mm256_unpacklo_epi8(blue_red, green);
    const __m256i red = _mm256_unpackhi_epi8(blue_red, green);
    first = _mm256_unpacklo_epi16(blue_green, red);
    second = _mm256_unpackhi_epi16(blue_green, red);
}

// The byte of a's high lane that index picks, in every byte.
[[gnu::always_inline]] inline __m256i high_lane_byte(__m256i a, __m256i index) {
    const __m256i in_lane = _mm256_shuffle_epi8(a, index);
    return _mm256_permute2x128_si256(in_lane, in_lane, 0x11);
}
// a's low lane's bytes picked by index added to its high lane.
[[gnu::always_inline]] inline __m256i carry_to_high_lane(__m256i a, __m256i index) {
    const __m256i in_lane = _mm256_shuffle_epi8(a, index);
    return _mm256_add_epi8(a, _mm256_permute2x128_si256(in_lane, in_lane, 0x08));
}
}  // namespace

// A DYUV line 32 bytes at a time: the delta table's prefix sums in each lane
// (Y pixel by pixel, U and V pair by pair in the even and odd bytes), the low
// lane's carried into the high one, then the
// colours in 16-bit lanes by integer steps: trunc(x * 1371 / 1000) and
// trunc(x * 1733 / 1000) for x = V - 128 and U - 128 as the multiply-highs of
// 2|x| by 44924 and 56780 with x's sign (exact for |x| up to 128); the
// numerator of G's quotient exact in 32-bit lanes and its floor in single
// precision as in the SSE2 kernel (the product and the bias in one rounding),
// biased to stay positive; the clamps by the
// saturating packs to bytes.
void dyuv_line_avx2(const uint8_t* bytes, uint32_t start, uint32_t* out) {
    const __m256i deltas = _mm256_setr_epi8(0, 1, 4, 9, 16, 27, 44, 79, -128, -79, -44, -27, -16, -9, -4, -1,
                                            0, 1, 4, 9, 16, 27, 44, 79, -128, -79, -44, -27, -16, -9, -4, -1);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i even = _mm256_set1_epi16(0x00FF), odd = _mm256_set1_epi16(int16_t(0xFF00));
    const __m256i last = _mm256_set1_epi8(15), last_pair = _mm256_set1_epi16(0x0F0E), zero = _mm256_setzero_si256();
    // Y before the vector in every byte; U before it in the even bytes, V in the odd ones.
    __m256i y = _mm256_set1_epi8(char(start >> 16));
    __m256i uv = _mm256_set1_epi16(int16_t((start & 0xFF) << 8 | (start >> 8 & 0xFF)));
    for (int i = 0; i < 384; i += 32) {
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        const __m256i low = _mm256_shuffle_epi8(deltas, _mm256_and_si256(b, nibble));
        const __m256i high = _mm256_shuffle_epi8(deltas, _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble));
        __m256i ys = low;
        ys = _mm256_add_epi8(ys, _mm256_slli_si256(ys, 1));
        ys = _mm256_add_epi8(ys, _mm256_slli_si256(ys, 2));
        ys = _mm256_add_epi8(ys, _mm256_slli_si256(ys, 4));
        ys = _mm256_add_epi8(ys, _mm256_slli_si256(ys, 8));
        ys = _mm256_add_epi8(y, carry_to_high_lane(ys, last));
        __m256i uvs = high;
        uvs = _mm256_add_epi8(uvs, _mm256_slli_si256(uvs, 2));
        uvs = _mm256_add_epi8(uvs, _mm256_slli_si256(uvs, 4));
        uvs = _mm256_add_epi8(uvs, _mm256_slli_si256(uvs, 8));
        uvs = _mm256_add_epi8(uv, carry_to_high_lane(uvs, last_pair));
        // U and V before each pair: the pair before, or the values before the vector.
        const __m256i before = _mm256_alignr_epi8(uvs, _mm256_permute2x128_si256(uvs, uv, 0x02), 14);
        const __m256i means = mean_down(before, uvs);
        const __m256i u_shown = _mm256_or_si256(_mm256_and_si256(means, even), _mm256_slli_epi16(uvs, 8));
        const __m256i v_shown = _mm256_or_si256(_mm256_srli_epi16(means, 8), _mm256_and_si256(uvs, odd));
        y = high_lane_byte(ys, last);
        uv = high_lane_byte(uvs, last_pair);
        // Pixels 0-7 | 16-23 and 8-15 | 24-31.
        __m256i a0, a1, b0, b1;
        dyuv_colours16(_mm256_unpacklo_epi8(ys, zero), _mm256_unpacklo_epi8(u_shown, zero),
                       _mm256_unpacklo_epi8(v_shown, zero), a0, a1);
        dyuv_colours16(_mm256_unpackhi_epi8(ys, zero), _mm256_unpackhi_epi8(u_shown, zero),
                       _mm256_unpackhi_epi8(v_shown, zero), b0, b1);
        __m256i* to = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(to, _mm256_permute2x128_si256(a0, a1, 0x20));
        _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(b0, b1, 0x20));
        _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(a0, a1, 0x31));
        _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(b0, b1, 0x31));
    }
}

void widen_pixels_avx2(uint32_t* pixels) {
    const __m256i firsts = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3), seconds = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    for (int x = 384 - 8; x >= 0; x -= 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + x));
        __m256i* to = reinterpret_cast<__m256i*>(pixels + 2 * x);
        _mm256_storeu_si256(to + 1, _mm256_permutevar8x32_epi32(v, seconds));
        _mm256_storeu_si256(to, _mm256_permutevar8x32_epi32(v, firsts));
    }
}
