// The bodies of the video decoder's vector work, written once for a vector
// width: included by video_vectors_sse2.cpp and video_vectors_avx2.cpp, each
// after its own operations `Ops` (see there). Everything here has internal
// linkage, so the two files' copies, compiled for different instruction sets,
// never meet.
#pragma once

#include <cstdint>

#include "runtime/cdi/video_vectors.h"

#define MIXER_INLINE [[gnu::always_inline]] inline

namespace {

constexpr int line_pixels = 768;

template <class O>
struct PlaneVectors {
    typename O::V key, care, weight;
    typename O::V factor;   // ceil(weight * 2^16 / 63), below 2^16 for weights up to 62
    typename O::V key_invert, byte_invert;
    bool weighted_as_is;   // weight 63 leaves every channel as it is
};

template <class O>
MIXER_INLINE PlaneVectors<O> plane_vectors(const MixPlane& p) {
    const uint32_t factor = (uint32_t(p.weight) * 65536 + 62) / 63;
    return {O::set32(int32_t(p.key)),
            O::set32(int32_t(p.care)),
            O::set16(int16_t(p.weight)),
            O::set16(int16_t(uint16_t(factor))),
            O::set16(int16_t(p.key_invert ? -1 : 0)),
            O::set16(int16_t(p.byte_invert ? -1 : 0)),
            p.weight == 63};
}

// A channel c weighted by w (below 63), less the black level: (c - 16) * w / 63
// truncating toward 0. With the sign operations, as |c - 16| * factor / 2^16
// (exact for |c - 16| up to 239) with the sign of c - 16; else from
// t = (c - 16) * w as floor(t * 16645 / 2^20), one more where t is negative.
template <class O>
MIXER_INLINE typename O::V weigh(typename O::V channel, const PlaneVectors<O>& v) {
    using V = typename O::V;
    const V d = O::sub16(channel, O::set16(16));
    if constexpr (O::has_sign) {
        return O::sign16(O::mulhi_u16(O::abs16(d), v.factor), d);
    } else {
        V t = O::mullo16(d, v.weight);
        return O::sub16(O::template srai16<4>(O::mulhi_i16(t, O::set16(16645))), O::template srai16<15>(t));
    }
}

// The expansion of a video-range value v, given d = v - 16 (0 at black):
// d * 255 / 219, with d * 36 / 219 as d * 10774 / 2^16 (exact up to d = 239;
// past it the sum is above 255 either way, and below 0 where d is). The
// stores clamp it to 0..255.
template <class O>
MIXER_INLINE typename O::V expand_from_black(typename O::V d) {
    return O::add16(d, O::mulhi_i16(d, O::set16(10774)));
}

template <class O>
MIXER_INLINE typename O::V select(typename O::V mask, typename O::V if_set, typename O::V if_clear) {
    return O::or_(O::and_(mask, if_set), O::andnot(mask, if_clear));
}

// One block of a shown plane: its weighted channels less the black level
// (weigh) and where it is clear.
template <class O>
struct Block {
    typename O::V red, green, blue, clear;
};

template <class O, int Form>
MIXER_INLINE Block<O> plane_block(const MixPlane& plane, const PlaneVectors<O>& v, int x) {
    using V = typename O::V;
    V p0, p1;
    const int at = Form == form_compact ? x / 2 : x;
    O::template load_pixels<Form>(plane.pixels + at, p0, p1);
    Block<O> block;
    block.clear = O::zero();
    if (plane.key_rule) {
        V hit0 = O::cmpeq32(O::and_(O::xor_(p0, v.key), v.care), O::zero());
        V hit1 = O::cmpeq32(O::and_(O::xor_(p1, v.key), v.care), O::zero());
        block.clear = O::xor_(O::pack32(hit0, hit1), v.key_invert);
    }
    if (plane.byte_rule) {
        V byte_set = O::xor_(O::cmpeq16(O::template load_bytes<Form>(plane.bytes + at), O::zero()), O::set16(-1));
        block.clear = O::or_(block.clear, O::xor_(byte_set, v.byte_invert));
    }
    // Green and blue from the low halves, red from the high halves (colours
    // have no bits above red).
    V low = O::low_halves(p0, p1);
    block.red = O::pack32(O::template srli32<16>(p0), O::template srli32<16>(p1));
    block.green = O::template srli16<8>(low);
    block.blue = O::and_(low, O::set16(0xFF));
    if (v.weighted_as_is) {
        const V black = O::set16(16);
        block.red = O::sub16(block.red, black);
        block.green = O::sub16(block.green, black);
        block.blue = O::sub16(block.blue, black);
    } else {
        block.red = weigh<O>(block.red, v);
        block.green = weigh<O>(block.green, v);
        block.blue = weigh<O>(block.blue, v);
    }
    return block;
}

// One channel of the output: the planes' weighted channels f and b (less
// the black level), their clear masks (all clear for a plane that cannot be,
// by FrontClears and BackClears), and the backdrop's channel where both are
// clear.
template <class O, bool Mixing, bool FrontClears, bool BackClears>
MIXER_INLINE typename O::V mix_channel(typename O::V f, typename O::V b, typename O::V f_clear, typename O::V b_clear,
                                       typename O::V both, typename O::V backdrop) {
    using V = typename O::V;
    V d;
    if constexpr (Mixing) {
        // A transparent plane adds black, which is 0 here.
        const V front = FrontClears ? O::andnot(f_clear, f) : f;
        const V back = BackClears ? O::andnot(b_clear, b) : b;
        d = O::add16(front, back);
    } else {
        d = FrontClears ? select<O>(f_clear, b, f) : f;
    }
    if constexpr (FrontClears && BackClears) return select<O>(both, backdrop, expand_from_black<O>(d));
    else return expand_from_black<O>(d);
}

// The line with plane A and plane B each shown or not, mixed (Mixing) or the
// front plane over the back one, and both planes transparent at one pixel
// possible or not for each plane (FrontClears, BackClears). `front` and
// `back` are plane numbers.
template <class O, int Form, bool ShownFront, bool ShownBack, bool Mixing, bool FrontClears, bool BackClears>
void mix_kernel(const MixJob& job, int front, int back, uint32_t* out) {
    using V = typename O::V;
    constexpr int step = Form != form_single ? 2 * O::lanes : O::lanes;
    const MixPlane& f = job.plane[front];
    const MixPlane& b = job.plane[back];
    const PlaneVectors<O> fv = plane_vectors<O>(f), bv = plane_vectors<O>(b);
    for (int x = 0; x < line_pixels; x += step) {
        const V zero = O::zero(), all = O::set16(-1);
        Block<O> fb{zero, zero, zero, all}, bb{zero, zero, zero, all};
        if constexpr (ShownFront) fb = plane_block<O, Form>(f, fv, x);
        if constexpr (ShownBack) bb = plane_block<O, Form>(b, bv, x);
        V both = zero;
        if constexpr (FrontClears && BackClears) both = O::and_(fb.clear, bb.clear);
        constexpr bool fc = FrontClears, bc = BackClears;
        const V red = mix_channel<O, Mixing, fc, bc>(fb.red, bb.red, fb.clear, bb.clear, both,
                                                     O::set16(int16_t(job.backdrop >> 16 & 0xFF)));
        const V green = mix_channel<O, Mixing, fc, bc>(fb.green, bb.green, fb.clear, bb.clear, both,
                                                       O::set16(int16_t(job.backdrop >> 8 & 0xFF)));
        const V blue = mix_channel<O, Mixing, fc, bc>(fb.blue, bb.blue, fb.clear, bb.clear, both,
                                                      O::set16(int16_t(job.backdrop & 0xFF)));
        O::template store_pixels<Form != form_single>(out + x, red, green, blue);
    }
}

// Whether a shown plane can be transparent at some pixel.
inline bool can_clear(const MixPlane& p) { return !p.shown || p.key_rule || p.byte_rule; }

template <class O, int Form, bool ShownFront, bool ShownBack, bool Mixing>
void mix_clearing(const MixJob& job, int front, int back, uint32_t* out) {
    const bool f = can_clear(job.plane[front]), b = can_clear(job.plane[back]);
    if (f && b) mix_kernel<O, Form, ShownFront, ShownBack, Mixing, true, true>(job, front, back, out);
    else if (f) mix_kernel<O, Form, ShownFront, ShownBack, Mixing, true, false>(job, front, back, out);
    else if (b) mix_kernel<O, Form, ShownFront, ShownBack, Mixing, false, true>(job, front, back, out);
    else mix_kernel<O, Form, ShownFront, ShownBack, Mixing, false, false>(job, front, back, out);
}

template <class O, int Form, bool ShownFront, bool ShownBack>
void mix_shown(const MixJob& job, int front, int back, uint32_t* out) {
    if (job.mixing) mix_clearing<O, Form, ShownFront, ShownBack, true>(job, front, back, out);
    else mix_clearing<O, Form, ShownFront, ShownBack, false>(job, front, back, out);
}

template <class O, int Form>
void mix_paired(const MixJob& job, int front, int back, uint32_t* out) {
    const bool f = job.plane[front].shown, b = job.plane[back].shown;
    if (f && b) mix_shown<O, Form, true, true>(job, front, back, out);
    else if (f) mix_shown<O, Form, true, false>(job, front, back, out);
    else if (b) mix_shown<O, Form, false, true>(job, front, back, out);
    else
        for (int x = 0; x < line_pixels; x++) out[x] = job.backdrop;
}

// The whole line. Mixing adds the planes, so which is in front does not
// matter to it.
template <class O>
void mix_line_with(const MixJob& job, uint32_t* out) {
    const int front = job.b_in_front ? 1 : 0;
    if (job.paired && job.compact) mix_paired<O, form_compact>(job, front, 1 - front, out);
    else if (job.paired) mix_paired<O, form_paired>(job, front, 1 - front, out);
    else mix_paired<O, form_single>(job, front, 1 - front, out);
}

// ---- Run-length lines ------------------------------------------------------

// The colours of v at p[0] to p[count - 1] by whole stores: Fixed colours
// whatever the count (reaching past it), so that short runs need no loop.
template <class O, int Fixed>
MIXER_INLINE void fill(uint32_t* p, typename O::V v, uint32_t count) {
#pragma GCC unroll 12
    for (int i = 0; i < Fixed; i += O::lanes32) O::store(p + i, v);
    for (uint32_t i = Fixed; i < count; i += O::lanes32) O::store(p + i, v);
}

// A run-length line's codes: a byte below 128 is one source pixel of its
// colour, a byte with the top bit a run of it as long as the next byte says
// (0, or more than the line has left: to the line's end). Every code gives a
// pixel or more, so at most 384 codes (768 bytes) are read. CLUT3 gives each
// source pixel two colours (the byte's high and low three bits), the others
// one; runs are written by fixed-size fills.
template <class O>
uint32_t run_length_line_with(const uint8_t* bytes, const uint32_t* colours, bool clut3, uint32_t* out, bool& cut) {
    uint32_t at = 0, x = 0, is_run, count, rest;
    const auto walk = [&](auto fill) {
        do {
            const uint32_t b = bytes[at];
            count = bytes[at + 1];
            is_run = b >> 7;
            at += 1 + is_run;
            rest = uint32_t(line_pixels / 2) - x;
            const uint32_t counted = count - 1 < rest ? count : rest;
            const uint32_t run = 1 + ((counted - 1) & (0u - is_run));   // 1 for a single pixel, without a branch
            fill(b, x, run);
            x += run;
        } while (x < uint32_t(line_pixels / 2));
    };
    if (clut3)
        walk([&](uint32_t b, uint32_t from, uint32_t run) {
            const uint64_t pair = uint64_t(colours[b & 7]) << 32 | colours[b >> 4 & 7];
            fill<O, 48>(out + 2 * from, O::set64(pair), 2 * run);
        });
    else
        walk([&](uint32_t b, uint32_t from, uint32_t run) {
            fill<O, 24>(out + from, O::set32(int32_t(colours[b & 0x7F])), run);
        });
    // Only the line's last code can reach past its end.
    cut = is_run != 0 && count > rest;
    return at;
}

}  // namespace

#undef MIXER_INLINE
