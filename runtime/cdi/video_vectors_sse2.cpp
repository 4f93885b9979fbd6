// The line mixer with SSE2, which every x86-64 host has: eight 16-bit lanes.
#include <emmintrin.h>

#include "runtime/cdi/video_vectors.h"

namespace {

// Every operation is inlined into the kernel.
struct Ops {
    using V = __m128i;
    static constexpr int lanes = 8;   // source pixels per block

    static V zero() { return _mm_setzero_si128(); }
    static V set16(int16_t v) { return _mm_set1_epi16(v); }
    static V set32(int32_t v) { return _mm_set1_epi32(v); }
    static V set64(uint64_t v) { return _mm_set1_epi64x(int64_t(v)); }
    static V add16(V a, V b) { return _mm_add_epi16(a, b); }
    static V sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    static V mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhi_u16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V mulhi_i16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    static constexpr bool has_sign = false;   // no SSSE3
    static V cmpeq16(V a, V b) { return _mm_cmpeq_epi16(a, b); }
    static V cmpeq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    static V xor_(V a, V b) { return _mm_xor_si128(a, b); }
    static V andnot(V a, V b) { return _mm_andnot_si128(a, b); }
    template <int N> static V srli16(V a) { return _mm_srli_epi16(a, N); }
    template <int N> static V srai16(V a) { return _mm_srai_epi16(a, N); }
    template <int N> static V slli32(V a) { return _mm_slli_epi32(a, N); }
    template <int N> static V srli32(V a) { return _mm_srli_epi32(a, N); }
    template <int N> static V srai32(V a) { return _mm_srai_epi32(a, N); }
    // Single precision and 32-bit lanes, for the DYUV colours.
    using F = __m128;
    static constexpr int lanes32 = 4;
    static F setf(float v) { return _mm_set1_ps(v); }
    static F mulf(F a, F b) { return _mm_mul_ps(a, b); }
    static F divf(F a, F b) { return _mm_div_ps(a, b); }
    static F addf(F a, F b) { return _mm_add_ps(a, b); }
    static F to_float(V a) { return _mm_cvtepi32_ps(a); }
    static V truncate(F a) { return _mm_cvttps_epi32(a); }
    static V less_than(F a, F b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }   // all ones where a < b
    static V add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V sub32(V a, V b) { return _mm_sub_epi32(a, b); }
    // Each 32-bit lane clamped to 0..255 (through 16-bit lanes, which clamp
    // every value the colours can take).
    static V clamp_byte32(V a) {
        V narrow = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(a, a), _mm_setzero_si128()), _mm_set1_epi16(255));
        return _mm_unpacklo_epi16(narrow, _mm_setzero_si128());
    }
    // Two vectors of 32-bit lanes into one of 16-bit lanes, in order.
    static V pack32(V a, V b) { return _mm_packs_epi32(a, b); }
    // The low halves of two vectors' 32-bit lanes, in order (sign-extended
    // first, so that the pack is exact).
    static V low_halves(V a, V b) {
        return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
    }

    static void store(uint32_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static V load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // The even pixels of p[0..7].
    static V even_pixels(const uint32_t* p) {
        __m128 a = _mm_castsi128_ps(load(p)), b = _mm_castsi128_ps(load(p + 4));
        return _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
    }
    // A block's eight pixels as two vectors of 32-bit lanes.
    template <int Form>
    static void load_pixels(const uint32_t* p, V& p0, V& p1) {
        if constexpr (Form == form_compact) {
            p0 = load(p);
            p1 = load(p + 4);
        } else if constexpr (Form == form_paired) {
            p0 = even_pixels(p);
            p1 = even_pixels(p + 8);
        } else {
            p0 = load(p);
            p1 = load(p + 4);
        }
    }
    // A block's eight transparency bytes as 16-bit lanes.
    template <int Form>
    static V load_bytes(const uint8_t* b) {
        if constexpr (Form == form_paired)
            return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), _mm_set1_epi16(0xFF));
        else
            return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), _mm_setzero_si128());
    }
    // Eight colours from channel lanes: each into two adjacent pixels, or eight in a row.
    template <bool Paired>
    static void store_pixels(uint32_t* out, V red, V green, V blue) {
        // Each channel clamped to 0..255 by the saturating packs.
        V blue_red = _mm_packus_epi16(blue, red), green_zero = _mm_packus_epi16(green, _mm_setzero_si128());
        V blue_green = _mm_unpacklo_epi8(blue_red, green_zero);
        V red_zero = _mm_unpackhi_epi8(blue_red, green_zero);
        V first = _mm_unpacklo_epi16(blue_green, red_zero);    // colours 0-3
        V second = _mm_unpackhi_epi16(blue_green, red_zero);   // colours 4-7
        __m128i* to = reinterpret_cast<__m128i*>(out);
        if constexpr (Paired) {
            _mm_storeu_si128(to, _mm_unpacklo_epi32(first, first));
            _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(first, first));
            _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(second, second));
            _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(second, second));
        } else {
            _mm_storeu_si128(to, first);
            _mm_storeu_si128(to + 1, second);
        }
    }
};

}  // namespace

#include "runtime/cdi/video_vectors_kernel.h"

namespace {

// The colours of 384 source pixels from their Y | U << 8 | V << 16, in single
// precision (video_vectors.h gives the margins).
void dyuv_colours(const uint32_t* yuv, uint32_t* out) {
    using O = Ops;
    using V = O::V;
    using F = O::F;
    const V centre = O::set32(128);
    const F red_factor = O::setf(1.371f), blue_factor = O::setf(1.733f);
    const F f299 = O::setf(-299.0f), f114 = O::setf(-114.0f), reciprocal = O::setf(1.0f / 587.0f);
    const F nudge = O::setf(0.0005f);
    for (int i = 0; i < 384; i += O::lanes32) {
        const V packed = O::load(yuv + i), bytes = O::set32(0xFF);
        const V yy = O::and_(packed, bytes), uu = O::and_(O::srli32<8>(packed), bytes);
        const V vv = O::srli32<16>(packed);
        const V r = O::truncate(O::mulf(O::to_float(O::sub32(vv, centre)), red_factor));
        const V b = O::truncate(O::mulf(O::to_float(O::sub32(uu, centre)), blue_factor));
        const F m = O::addf(O::mulf(O::to_float(r), f299), O::mulf(O::to_float(b), f114));
        const F q = O::addf(O::mulf(m, reciprocal), nudge);
        V g = O::truncate(q);
        g = O::add32(g, O::less_than(q, O::to_float(g)));   // floor: one less where truncation rounded up
        const V red = O::clamp_byte32(O::add32(yy, r));
        const V green = O::clamp_byte32(O::add32(yy, g));
        const V blue = O::clamp_byte32(O::add32(yy, b));
        const V colours = O::or_(O::or_(O::slli32<16>(red), O::slli32<8>(green)), blue);
        O::store(out + i, colours);
    }
}

}  // namespace

void mix_line_sse2(const MixJob& job, uint32_t* out) { mix_line_with<Ops>(job, out); }

uint32_t run_length_line_sse2(const uint8_t* bytes, const uint32_t* colours, bool clut3, uint32_t* out, bool& cut) {
    return run_length_line_with<Ops>(bytes, colours, clut3, out, cut);
}

// The deltas run from pixel to pixel, giving each source pixel's Y, U and V;
// the colours follow in a second pass.
void dyuv_line_sse2(const uint8_t* bytes, uint32_t start, uint32_t* out) {
    static constexpr uint8_t delta[16] = {0, 1, 4, 9, 16, 27, 44, 79, 128, 177, 212, 229, 240, 247, 252, 255};
    alignas(16) uint32_t yuv[384];   // Y | U << 8 | V << 16
    uint32_t y = start >> 16 & 0xFF;
    uint32_t u = start >> 8 & 0xFF;
    uint32_t v = start & 0xFF;
    for (int i = 0; i < 192; i++) {
        const uint8_t b0 = bytes[2 * i];
        const uint8_t b1 = bytes[2 * i + 1];
        const uint32_t u_new = (u + delta[b0 >> 4]) & 0xFF;
        const uint32_t v_new = (v + delta[b1 >> 4]) & 0xFF;
        const uint32_t y1 = (y + delta[b0 & 15]) & 0xFF;
        const uint32_t y2 = (y1 + delta[b1 & 15]) & 0xFF;
        yuv[2 * i] = y1 | (u + u_new) / 2 << 8 | (v + v_new) / 2 << 16;
        yuv[2 * i + 1] = y2 | u_new << 8 | v_new << 16;
        u = u_new;
        v = v_new;
        y = y2;
    }
    dyuv_colours(yuv, out);
}

void widen_pixels_sse2(uint32_t* pixels) {
    for (int x = 384 - 4; x >= 0; x -= 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x));
        __m128i* to = reinterpret_cast<__m128i*>(pixels + 2 * x);
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(v, v));
        _mm_storeu_si128(to, _mm_unpacklo_epi32(v, v));
    }
}

void rgb555_source_colours_sse2(const uint8_t* high, const uint8_t* low, uint32_t* out, uint8_t* transparency) {
    const __m128i zero = _mm_setzero_si128(), five_bits = _mm_set1_epi32(31);
    for (int i = 0; i < 384; i += 8) {
        const __m128i words = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low + i)),
                                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high + i)));
        for (int half = 0; half < 2; half++) {
            const __m128i v = half ? _mm_unpackhi_epi16(words, zero) : _mm_unpacklo_epi16(words, zero);
            const __m128i red = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(v, 10), five_bits), 19);
            const __m128i green = _mm_slli_epi32(_mm_and_si128(_mm_srli_epi32(v, 5), five_bits), 11);
            const __m128i blue = _mm_slli_epi32(_mm_and_si128(v, five_bits), 3);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4 * half), _mm_or_si128(_mm_or_si128(red, green), blue));
        }
        const __m128i bits = _mm_packus_epi16(_mm_srli_epi16(words, 15), zero);   // eight bytes of 0 or 1
        _mm_storel_epi64(reinterpret_cast<__m128i*>(transparency + i), bits);
    }
}

bool host_has_avx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("fma") != 0;
    }();
    return has;
}
