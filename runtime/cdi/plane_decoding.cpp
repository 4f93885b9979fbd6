// Decoding one display line of each plane from guest memory and mixing the
// two into a frame buffer row. Colours stay in video range (16 black, 235
// full) until the last step expands them to 0..255.
#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/cdi/video.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"

DecodedLine decoded_line[2];

// Plane A's display address at the start of its current line: RGB 5:5:5 on
// plane B takes its high bytes from the line plane A shows, not the next one.
static uint32_t plane_a_line_start;

static constexpr uint8_t dyuv_delta[16] = {0, 1, 4, 9, 16, 27, 44, 79, 128, 177, 212, 229, 240, 247, 252, 255};

// Whether a plane's transparency bytes may hold anything but 0.
static bool line_has_transparency[2] = {true, true};

static bool wrap_logged;
static bool run_length_logged;

void reset_decoding_log() {
    wrap_logged = false;
    run_length_logged = false;
}

// Copies a line's bytes out of guest memory; a line that runs past the top of
// memory wraps to address 0 as every guest access does, logged once.
static void note_wrap(uint32_t address, size_t count, int plane) {
    if ((address & guest_address_mask) + count > guest_memory_size && log_first_time(wrap_logged)) {
        log_message(1, "plane %c line at %06x runs past the end of memory", plane ? 'B' : 'A',
                    address & guest_address_mask);
    }
}

static void read_line_bytes(uint8_t* to, uint32_t address, size_t count, int plane) {
    note_wrap(address, count, plane);
    guest_copy_out(to, address, count);
}

uint32_t yuv_to_rgb(int32_t y, int32_t u, int32_t v) {
    int32_t r = y + (v - 128) * 1371 / 1000;
    int32_t b = y + (u - 128) * 1733 / 1000;
    int32_t g = (1000 * y - 299 * r - 114 * b) / 587;
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// yuv_to_rgb by tables: R = Y + red[V], B = Y + blue[U], and G from the
// numerator 587 Y - 299 red[V] - 114 blue[U]. Where that numerator is
// negative G clamps to 0 whichever way the division rounds, so
// G = Y + green[U][V] with green = floor((-299 red[V] - 114 blue[U]) / 587),
// clamped. Equal to yuv_to_rgb for every Y, U and V.
struct YuvTables {
    int16_t red[256], blue[256];
    int16_t green[256][256];   // [U][V]
};
static const YuvTables* const yuv_tables = [] {
    static YuvTables t;
    for (int i = 0; i < 256; i++) {
        t.red[i] = int16_t((i - 128) * 1371 / 1000);
        t.blue[i] = int16_t((i - 128) * 1733 / 1000);
    }
    for (int u = 0; u < 256; u++)
        for (int v = 0; v < 256; v++)
            t.green[u][v] = int16_t((-299 * t.red[v] - 114 * t.blue[u] + 587 * 256) / 587 - 256);
    return &t;
}();

[[maybe_unused]] static inline int32_t clamp_byte(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

#if defined(__SSE2__)
// Eight colours from 16-bit channel lanes, each written to two adjacent pixels.
static inline void store_pairs(uint32_t* out, __m128i red, __m128i green, __m128i blue) {
    __m128i blue_green = _mm_or_si128(blue, _mm_slli_epi16(green, 8));
    __m128i first = _mm_unpacklo_epi16(blue_green, red);    // colours 0-3
    __m128i second = _mm_unpackhi_epi16(blue_green, red);   // colours 4-7
    __m128i* to = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(to, _mm_unpacklo_epi32(first, first));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(first, first));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(second, second));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(second, second));
}
#endif

static void decode_dyuv(uint32_t* out, const uint8_t* bytes, uint32_t start) {
    // The deltas run from pixel to pixel; the colours follow in a second pass.
    alignas(16) int16_t red[source_width], green[source_width], blue[source_width];
    int32_t y = int32_t(start >> 16 & 0xFF);
    int32_t u = int32_t(start >> 8 & 0xFF);
    int32_t v = int32_t(start & 0xFF);
    const YuvTables& t = *yuv_tables;
    for (int i = 0; i < source_width / 2; i++) {
        uint8_t b0 = bytes[2 * i];
        uint8_t b1 = bytes[2 * i + 1];
        int32_t u_new = (u + dyuv_delta[b0 >> 4]) & 0xFF;
        int32_t v_new = (v + dyuv_delta[b1 >> 4]) & 0xFF;
        int32_t y1 = (y + dyuv_delta[b0 & 15]) & 0xFF;
        int32_t y2 = (y1 + dyuv_delta[b1 & 15]) & 0xFF;
        int32_t u_mid = (u + u_new) / 2, v_mid = (v + v_new) / 2;
        red[2 * i] = int16_t(y1 + t.red[v_mid]);
        green[2 * i] = int16_t(y1 + t.green[u_mid][v_mid]);
        blue[2 * i] = int16_t(y1 + t.blue[u_mid]);
        red[2 * i + 1] = int16_t(y2 + t.red[v_new]);
        green[2 * i + 1] = int16_t(y2 + t.green[u_new][v_new]);
        blue[2 * i + 1] = int16_t(y2 + t.blue[u_new]);
        u = u_new;
        v = v_new;
        y = y2;
    }
#if defined(__SSE2__)
    __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(255);
    for (int i = 0; i < source_width; i += 8) {
        __m128i r = _mm_load_si128(reinterpret_cast<const __m128i*>(red + i));
        __m128i g = _mm_load_si128(reinterpret_cast<const __m128i*>(green + i));
        __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(blue + i));
        store_pairs(out + 2 * i, _mm_min_epi16(_mm_max_epi16(r, zero), top), _mm_min_epi16(_mm_max_epi16(g, zero), top),
                    _mm_min_epi16(_mm_max_epi16(b, zero), top));
    }
#else
    for (int i = 0; i < source_width; i++) {
        uint32_t colour =
            uint32_t(clamp_byte(red[i])) << 16 | uint32_t(clamp_byte(green[i])) << 8 | uint32_t(clamp_byte(blue[i]));
        out[2 * i] = out[2 * i + 1] = colour;
    }
#endif
}

static inline void put_pair(uint32_t* out, int source_x, uint32_t colour) {
    out[2 * source_x] = colour;
    out[2 * source_x + 1] = colour;
}

// Returns the code bytes consumed. Every code gives at least one pixel, so
// the limit of 2,000 codes is never what ends a line of 384 pixels; runs are
// written with a fixed-size store that may reach past pixel 767 (into the
// line's spare room) or into pixels that the following codes write again, so
// that short runs need no loop. A counted run that reaches past the end of
// the line is cut there; the first such run is logged.
// Without Pixels only the codes are walked (for a field that is not shown).
template <bool Pixels>
static uint32_t decode_run_length(DecodedLine& line, uint32_t address, int32_t coding, uint32_t offset) {
    const uint32_t* clut = decoder.clut;
    uint32_t* out = line.pixels;
    uint32_t at = address;
    int x = 0;
    int codes = 0;
    uint32_t cut = 0;
    while (x < source_width && codes < 2000) {
        uint32_t b = guest_read8(at);
        uint32_t n = guest_read8(at + 1);
        uint32_t is_run = b >> 7;
        at += 1 + is_run;
        codes++;
        int rest = source_width - x;
        int run = int(n) < rest ? int(n) : rest;
        cut |= is_run & uint32_t(int(n) > rest);
        if (n == 0) run = rest;
        if (!is_run) run = 1;
        if constexpr (Pixels) {
            uint32_t quad[4];   // two source pixels
            if (coding == 11) {
                quad[0] = quad[2] = clut[((b >> 4) & 7) + offset];
                quad[1] = quad[3] = clut[(b & 7) + offset];
            } else {
                quad[0] = quad[1] = quad[2] = quad[3] = clut[(b & 0x7F) + offset];
            }
            uint32_t* p = out + 2 * x;
            for (int i = 0; i < 8; i += 2) std::memcpy(p + 2 * i, quad, sizeof quad);
            for (int i = 8; i < run; i += 2) std::memcpy(p + 2 * i, quad, sizeof quad);
        }
        x += run;
    }
    if constexpr (Pixels) line.paired = coding != 11;
    if (cut && log_first_time(run_length_logged)) {
        log_message(1, "run-length line at %06x: a run cut at the end of the line", address & guest_address_mask);
    }
    return at - address;
}

// A line's bytes, or for a line that is not shown only the wrap check.
template <bool Pixels>
static inline void line_bytes(uint8_t* to, uint32_t address, size_t count, int plane) {
    if constexpr (Pixels) read_line_bytes(to, address, count, plane);
    else note_wrap(address, count, plane);
}

static bool regions_idle();
static bool plane_hidden(int plane, bool idle);

// One line of a plane. Without Pixels (a field that is not shown) only what
// decoding does to the decoder and the log is done: the display address moves
// and guest data that wraps or runs are cut are logged as decoding logs them.
template <bool Pixels>
static void plane_line(int plane) {
    DecodedLine& line = decoded_line[plane];
    PlaneRegisters& p = decoder.plane[plane];
    if (plane == 0) plane_a_line_start = p.display_address;
    int32_t coding = int32_t(plane == 0 ? decoder.icm & 0xF : decoder.icm >> 8 & 0xF);
    line.coding = coding;
    if constexpr (Pixels) {
        if (line_has_transparency[plane]) {
            std::memset(line.transparency, 0, sizeof line.transparency);
            line_has_transparency[plane] = false;
        }
    }
    if (coding == 0) return;

    uint32_t offset = 0;
    if (plane == 1 && (coding == 3 || coding == 11)) offset = 128;
    if (coding == 4 && (decoder.icm >> 22 & 1)) offset = 128;

    if ((p.display_parameters & 3) == 2) {
        p.display_address += decode_run_length<Pixels>(line, p.display_address, coding, offset);
        return;
    }

    const uint32_t* clut = decoder.clut;
    uint32_t* out = line.pixels;
    uint8_t bytes[source_width];
    if constexpr (Pixels) line.paired = 1;
    switch (coding) {
    case 1:
        line_bytes<Pixels>(bytes, p.display_address, source_width, plane);
        if (plane == 0) {
            if constexpr (Pixels)
                for (int x = 0; x < source_width; x++) put_pair(out, x, clut[bytes[x]]);
        } else {
            uint8_t high[source_width];
            line_bytes<Pixels>(high, plane_a_line_start, source_width, 0);
            if constexpr (Pixels) {
                line_has_transparency[plane] = true;
                for (int x = 0; x < source_width; x++) {
                    uint32_t v = uint32_t(high[x]) << 8 | bytes[x];
                    uint32_t colour = (v >> 10 & 31) << 19 | (v >> 5 & 31) << 11 | (v & 31) << 3;
                    put_pair(out, x, colour);
                    line.transparency[2 * x] = line.transparency[2 * x + 1] = uint8_t(v >> 15);
                }
            }
        }
        p.display_address += source_width;
        break;
    case 3:
    case 4:
        line_bytes<Pixels>(bytes, p.display_address, source_width, plane);
        if constexpr (Pixels)
            for (int x = 0; x < source_width; x++) put_pair(out, x, clut[(bytes[x] & 0x7F) + offset]);
        p.display_address += source_width;
        break;
    case 5:
        line_bytes<Pixels>(bytes, p.display_address, source_width, plane);
        if constexpr (Pixels) decode_dyuv(out, bytes, p.dyuv_start);
        p.display_address += source_width;
        break;
    case 11:
        if ((p.display_parameters >> 8 & 3) == 1) {
            line_bytes<Pixels>(bytes, p.display_address, source_width, plane);
            if constexpr (Pixels) {
                line.paired = 0;
                for (int i = 0; i < source_width; i++) {
                    out[2 * i] = clut[(bytes[i] >> 4) + offset];
                    out[2 * i + 1] = clut[(bytes[i] & 15) + offset];
                }
            }
            p.display_address += source_width;
        } else {
            line_bytes<Pixels>(bytes, p.display_address, source_width / 2, plane);
            if constexpr (Pixels) {
                for (int i = 0; i < source_width / 2; i++) {
                    put_pair(out, 2 * i, clut[(bytes[i] >> 4) + offset]);
                    put_pair(out, 2 * i + 1, clut[(bytes[i] & 15) + offset]);
                }
            }
            p.display_address += source_width / 2;
        }
        break;
    default:
        if constexpr (Pixels) std::fill(out, out + frame_width, 0u);
        break;
    }
}

void decode_plane_line(int plane) { plane_line<true>(plane); }

void decode_shown_plane_line(int plane) {
    if (plane_hidden(plane, regions_idle())) plane_line<false>(plane);
    else plane_line<true>(plane);
}
void skip_plane_line(int plane) { plane_line<false>(plane); }

// weighted[w][c] = (c - 16) * w / 63 + 16, truncating toward 0: always 0..255.
static const std::array<std::array<uint8_t, 256>, 64> weighted = [] {
    std::array<std::array<uint8_t, 256>, 64> t{};
    for (int w = 0; w < 64; w++)
        for (int c = 0; c < 256; c++) t[size_t(w)][size_t(c)] = uint8_t((c - 16) * w / 63 + 16);
    return t;
}();

// expanded[s] for a video-range value v = s - 16 (-16..495): clamp to 0..255,
// expand 16..235 to 0..255 truncating toward 0, clamp again.
static const std::array<uint8_t, 512> expanded = [] {
    std::array<uint8_t, 512> t{};
    for (int s = 0; s < 512; s++) {
        int v = std::clamp(s - 16, 0, 255);
        t[size_t(s)] = uint8_t(std::clamp((v - 16) * 255 / 219, 0, 255));
    }
    return t;
}();

// final_colour[w][c]: a channel weighted by w on its own, expanded.
static const std::array<std::array<uint8_t, 256>, 64> final_colour = [] {
    std::array<std::array<uint8_t, 256>, 64> t{};
    for (size_t w = 0; w < 64; w++)
        for (size_t c = 0; c < 256; c++) t[w][c] = expanded[weighted[w][c] + 16u];
    return t;
}();

// What makes a plane's pixel transparent within a stretch of constant region
// flags: always, or a key match, or a set transparency byte, each possibly
// inverted. Never is all zero.
struct TransparencyRule {
    uint32_t always;
    uint32_t key, key_invert;
    uint32_t byte, byte_invert;
};

static TransparencyRule rule_for(bool plane_off, uint32_t mode, const int flag[2]) {
    const TransparencyRule always = {1, 0, 0, 0, 0}, never = {0, 0, 0, 0, 0};
    const TransparencyRule key = {0, 1, 0, 0, 0}, not_key = {0, 1, 1, 0, 0};
    if (plane_off) return always;
    switch (mode) {
    case 0:
        return always;
    case 1:
        return key;
    case 2:
        return {0, 0, 0, 1, 0};
    case 3:
    case 4:
        return flag[mode - 3] ? always : never;
    case 5:
    case 6:
        return flag[mode - 5] ? always : key;
    case 9:
        return not_key;
    case 10:
        return {0, 0, 0, 1, 1};
    case 11:
    case 12:
        return flag[mode - 11] ? never : always;
    case 13:
    case 14:
        return flag[mode - 13] ? not_key : always;
    default:   // 7, 8, 15
        return never;
    }
}

// Whether no region register applies on the line: the head register of each
// list ends the list or lies past the last pixel.
static bool regions_idle() {
    const int heads = decoder.icm >> 19 & 1 ? 2 : 1;
    for (int l = 0; l < heads; l++) {
        uint32_t reg = decoder.region[4 * l];
        if ((reg >> 20 & 0xF) != 0 && (reg & 0x3FF) < uint32_t(frame_width)) return false;
    }
    return true;
}

// Whether a plane is transparent at every pixel of the line by its mode,
// whatever its pixels: mode 0 always; with no region register applying, the
// modes that want a region flag clear.
static bool plane_hidden(int plane, bool idle) {
    uint32_t mode = plane == 0 ? decoder.tcr & 0xF : decoder.tcr >> 8 & 0xF;
    if (mode == 0) return true;
    const int no_flags[2] = {0, 0};
    return idle && rule_for(false, mode, no_flags).always != 0;
}

static inline uint32_t is_transparent(const TransparencyRule& rule, uint32_t pixel, uint8_t byte, uint32_t key,
                                      uint32_t care) {
    uint32_t key_hit = ((pixel ^ key) & care) == 0;
    uint32_t byte_hit = byte != 0;
    return rule.always | (rule.key & (key_hit ^ rule.key_invert)) | (rule.byte & (byte_hit ^ rule.byte_invert));
}

// The plane's pixels after pixel hold: `scratch` when a hold factor above 1 applies.
static const uint32_t* held_pixels(int plane, uint32_t* scratch) {
    const PlaneRegisters& p = decoder.plane[plane];
    int32_t factor = p.mosaic_on ? p.mosaic_factor : 1;
    const uint32_t* source = decoded_line[plane].pixels;
    if (factor <= 1) return source;
    uint32_t held = 0;
    for (int x = 0; x < frame_width; x++) {
        if ((x & 1) == 0 && (x / 2) % factor == 0) held = source[x];
        scratch[x] = held;
    }
    return scratch;
}

struct MixInputs {
    const uint32_t* pixels[2];
    const uint8_t* bytes[2];
    uint32_t key[2], care[2];
    uint32_t backdrop;
    bool b_in_front;
};

// Mixes output pixels [from, to) under one set of weights and rules. With
// Step 2 every pixel pair is known to be equal and is computed once.
template <bool Mixing, int Step>
static void mix_span(const MixInputs& in, uint32_t* out, int from, int to, const TransparencyRule& rule_a,
                     const TransparencyRule& rule_b, int32_t weight_a, int32_t weight_b) {
    const uint32_t* pixels_a = in.pixels[0];
    const uint32_t* pixels_b = in.pixels[1];
    const uint8_t* bytes_a = in.bytes[0];
    const uint8_t* bytes_b = in.bytes[1];
    const uint8_t* wa = weighted[size_t(weight_a)].data();
    const uint8_t* wb = weighted[size_t(weight_b)].data();
    const uint8_t* fa = final_colour[size_t(weight_a)].data();
    const uint8_t* fb = final_colour[size_t(weight_b)].data();
    const uint8_t* none = weighted[0].data();   // 16 whatever the colour
    uint32_t last_a = ~pixels_a[from], last_b = 0, last_out = 0;
    uint8_t last_byte_a = 0, last_byte_b = 0;
    for (int x = from; x < to; x += Step) {
        uint32_t pa = pixels_a[x], pb = pixels_b[x];
        uint8_t ba = bytes_a[x], bb = bytes_b[x];
        if (pa != last_a || pb != last_b || ba != last_byte_a || bb != last_byte_b) {
            last_a = pa;
            last_b = pb;
            last_byte_a = ba;
            last_byte_b = bb;
            uint32_t clear_a = is_transparent(rule_a, pa, ba, in.key[0], in.care[0]);
            uint32_t clear_b = is_transparent(rule_b, pb, bb, in.key[1], in.care[1]);
            if (clear_a & clear_b) {
                last_out = in.backdrop;
            } else if (Mixing) {
                const uint8_t* ta = clear_a ? none : wa;
                const uint8_t* tb = clear_b ? none : wb;
                last_out = uint32_t(expanded[ta[pa >> 16 & 0xFF] + tb[pb >> 16 & 0xFF]]) << 16 |
                           uint32_t(expanded[ta[pa >> 8 & 0xFF] + tb[pb >> 8 & 0xFF]]) << 8 |
                           expanded[ta[pa & 0xFF] + tb[pb & 0xFF]];
            } else {
                bool use_b = in.b_in_front ? !clear_b : bool(clear_a);
                uint32_t pixel = use_b ? pb : pa;
                const uint8_t* f = use_b ? fb : fa;
                last_out = uint32_t(f[pixel >> 16 & 0xFF]) << 16 | uint32_t(f[pixel >> 8 & 0xFF]) << 8 | f[pixel & 0xFF];
            }
        }
        out[x] = last_out;
        if (Step == 2) out[x + 1] = last_out;
    }
}

// The common line: no region register applies and both planes' pixels come
// in pairs. With SSE2 eight pairs are computed at once in 16-bit lanes by the
// same integer formulas as the tables above:
//   weighted: (c - 16) * w / 63 + 16 truncating toward 0 is
//             floor((t + 1008 [+ 62 when t < 0]) / 63) for t = (c - 16) * w;
//   expanded: for d = max(v, 16) - 16, d * 255 / 219 = d + d * 36 / 219;
// each division by a multiply-high that is exact over its whole range.
#if defined(__SSE2__)
static inline __m128i even_pixels(const uint32_t* p) {
    __m128 a = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    __m128 b = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)));
    return _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
}

static inline __m128i weigh(__m128i channel, __m128i weight) {
    __m128i t = _mm_mullo_epi16(_mm_sub_epi16(channel, _mm_set1_epi16(16)), weight);
    __m128i negative = _mm_cmplt_epi16(t, _mm_setzero_si128());
    __m128i biased = _mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1008)), _mm_and_si128(negative, _mm_set1_epi16(62)));
    return _mm_srli_epi16(_mm_mulhi_epu16(biased, _mm_set1_epi16(int16_t(16645))), 4);
}

// The expansion of a video-range value v, given d = clamp(v - 16, 0, 239).
static inline __m128i expand_from_black(__m128i d) {
    __m128i k = _mm_mullo_epi16(d, _mm_set1_epi16(36));
    __m128i e = _mm_add_epi16(d, _mm_srli_epi16(_mm_mulhi_epu16(k, _mm_set1_epi16(int16_t(38305))), 7));
    return _mm_min_epi16(e, _mm_set1_epi16(255));
}

static inline __m128i select(__m128i mask, __m128i if_set, __m128i if_clear) {
    return _mm_or_si128(_mm_and_si128(mask, if_set), _mm_andnot_si128(mask, if_clear));
}

static inline __m128i all_or_none(uint32_t flag) { return _mm_set1_epi16(int16_t(flag ? -1 : 0)); }

struct PlaneBlock {
    __m128i channel[3];   // weighted red, green, blue
    __m128i clear;        // all ones where transparent
};

struct RuleMasks {
    __m128i always, key, key_invert, byte, byte_invert;
};

static RuleMasks rule_masks(const TransparencyRule& rule) {
    return {all_or_none(rule.always), all_or_none(rule.key), all_or_none(rule.key_invert), all_or_none(rule.byte),
            all_or_none(rule.byte_invert)};
}

// Eight pixels of a plane's line as 32-bit lanes, and their transparency
// bytes as 16-bit lanes: the even ones of sixteen output pixels when the
// line comes in pairs, else eight in a row.
template <bool Paired>
static inline void load_pixels(const uint32_t* p, __m128i& p0, __m128i& p1) {
    if constexpr (Paired) {
        p0 = even_pixels(p);
        p1 = even_pixels(p + 8);
    } else {
        p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4));
    }
}

template <bool Paired>
static inline __m128i load_bytes(const uint8_t* b) {
    if constexpr (Paired)
        return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), _mm_set1_epi16(0xFF));
    else
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)), _mm_setzero_si128());
}

// Eight colours from 16-bit channel lanes: each into two adjacent pixels, or
// into eight in a row.
template <bool Paired>
static inline void store_pixels(uint32_t* out, __m128i red, __m128i green, __m128i blue) {
    if constexpr (Paired) {
        store_pairs(out, red, green, blue);
    } else {
        __m128i blue_green = _mm_or_si128(blue, _mm_slli_epi16(green, 8));
        __m128i* to = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(blue_green, red));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(blue_green, red));
    }
}

template <bool Paired>
static inline PlaneBlock plane_block(const uint32_t* pixels, const uint8_t* bytes, const TransparencyRule& rule,
                                     const RuleMasks& masks, __m128i key, __m128i care, __m128i weight,
                                     bool weighted_as_is) {
    __m128i p0, p1;
    load_pixels<Paired>(pixels, p0, p1);
    PlaneBlock block;
    block.clear = masks.always;
    if (rule.key) {
        __m128i hit0 = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(p0, key), care), _mm_setzero_si128());
        __m128i hit1 = _mm_cmpeq_epi32(_mm_and_si128(_mm_xor_si128(p1, key), care), _mm_setzero_si128());
        block.clear = _mm_or_si128(block.clear, _mm_xor_si128(_mm_packs_epi32(hit0, hit1), masks.key_invert));
    }
    if (rule.byte) {
        __m128i byte_clear = _mm_cmpeq_epi16(load_bytes<Paired>(bytes), _mm_setzero_si128());   // the inverse of a set byte
        block.clear = _mm_or_si128(block.clear, _mm_xor_si128(byte_clear, _mm_xor_si128(masks.byte_invert, _mm_set1_epi16(-1))));
    }
    // Green and blue from the low halves (sign-extended so that the pack is
    // exact), red from the high halves (colours have no bits above red).
    __m128i low = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(p0, 16), 16), _mm_srai_epi32(_mm_slli_epi32(p1, 16), 16));
    __m128i byte_mask = _mm_set1_epi16(0xFF);
    block.channel[0] = _mm_packs_epi32(_mm_srli_epi32(p0, 16), _mm_srli_epi32(p1, 16));
    block.channel[1] = _mm_and_si128(_mm_srli_epi16(low, 8), byte_mask);
    block.channel[2] = _mm_and_si128(low, byte_mask);
    if (!weighted_as_is)
        for (__m128i& c : block.channel) c = weigh(c, weight);
    return block;
}

// A line under one set of weights and rules, eight source pixels at a time.
// A plane that is transparent all along the line (Shown false) is not read.
template <bool Paired, bool ShownA, bool ShownB>
static void mix_simd_line(const MixInputs& in, uint32_t* out, const TransparencyRule& rule_a,
                          const TransparencyRule& rule_b, int32_t weight_a, int32_t weight_b, bool mixing) {
    __m128i key_a = _mm_set1_epi32(int32_t(in.key[0])), care_a = _mm_set1_epi32(int32_t(in.care[0]));
    __m128i key_b = _mm_set1_epi32(int32_t(in.key[1])), care_b = _mm_set1_epi32(int32_t(in.care[1]));
    __m128i w_a = _mm_set1_epi16(int16_t(weight_a)), w_b = _mm_set1_epi16(int16_t(weight_b));
    __m128i backdrop[3];
    for (int c = 0; c < 3; c++) backdrop[c] = _mm_set1_epi16(int16_t(in.backdrop >> (16 - 8 * c) & 0xFF));
    __m128i sixteen = _mm_set1_epi16(16), thirty_two = _mm_set1_epi16(32), zero = _mm_setzero_si128();
    __m128i black_to_full = _mm_set1_epi16(255 - 16);   // the largest d
    RuleMasks masks_a = rule_masks(rule_a), masks_b = rule_masks(rule_b);
    bool full_a = weight_a == 63, full_b = weight_b == 63;   // weight 63 leaves every channel as it is
    const PlaneBlock absent = {{zero, zero, zero}, _mm_set1_epi16(-1)};
    constexpr int step = Paired ? 16 : 8;
    for (int x = 0; x < frame_width; x += step) {
        PlaneBlock a = absent, b = absent;
        if constexpr (ShownA)
            a = plane_block<Paired>(in.pixels[0] + x, in.bytes[0] + x, rule_a, masks_a, key_a, care_a, w_a, full_a);
        if constexpr (ShownB)
            b = plane_block<Paired>(in.pixels[1] + x, in.bytes[1] + x, rule_b, masks_b, key_b, care_b, w_b, full_b);
        __m128i both = _mm_and_si128(a.clear, b.clear);
        // Mixing: a transparent plane adds 16, so d = a + b - 32 from the
        // opaque channels plus 16 for each transparent plane.
        __m128i bias = _mm_sub_epi16(_mm_add_epi16(_mm_and_si128(a.clear, sixteen), _mm_and_si128(b.clear, sixteen)),
                                     thirty_two);
        __m128i front_clear = in.b_in_front ? b.clear : a.clear;
        __m128i result[3];
        for (int c = 0; c < 3; c++) {
            __m128i d;
            if (mixing) {
                __m128i sum = _mm_add_epi16(_mm_andnot_si128(a.clear, a.channel[c]), _mm_andnot_si128(b.clear, b.channel[c]));
                d = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(sum, bias), zero), black_to_full);
            } else {
                __m128i front = in.b_in_front ? b.channel[c] : a.channel[c];
                __m128i back = in.b_in_front ? a.channel[c] : b.channel[c];
                d = _mm_max_epi16(_mm_sub_epi16(select(front_clear, back, front), sixteen), zero);
            }
            result[c] = select(both, backdrop[c], expand_from_black(d));
        }
        store_pixels<Paired>(out + x, result[0], result[1], result[2]);
    }
}
#endif

// A line with no region register applying: one set of weights and rules.
static void mix_whole_line(const MixInputs& in, uint32_t* out, bool paired, const TransparencyRule& rule_a,
                           const TransparencyRule& rule_b, int32_t weight_a, int32_t weight_b, bool mixing) {
#if defined(__SSE2__)
    using Mixer = void (*)(const MixInputs&, uint32_t*, const TransparencyRule&, const TransparencyRule&, int32_t,
                           int32_t, bool);
    static constexpr Mixer mixers[2][2][2] = {
        {{mix_simd_line<false, false, false>, mix_simd_line<false, false, true>},
         {mix_simd_line<false, true, false>, mix_simd_line<false, true, true>}},
        {{mix_simd_line<true, false, false>, mix_simd_line<true, false, true>},
         {mix_simd_line<true, true, false>, mix_simd_line<true, true, true>}}};
    mixers[paired][!rule_a.always][!rule_b.always](in, out, rule_a, rule_b, weight_a, weight_b, mixing);
#else
    if (paired) {
        if (mixing) mix_span<true, 2>(in, out, 0, frame_width, rule_a, rule_b, weight_a, weight_b);
        else mix_span<false, 2>(in, out, 0, frame_width, rule_a, rule_b, weight_a, weight_b);
    } else {
        if (mixing) mix_span<true, 1>(in, out, 0, frame_width, rule_a, rule_b, weight_a, weight_b);
        else mix_span<false, 1>(in, out, 0, frame_width, rule_a, rule_b, weight_a, weight_b);
    }
#endif
}

struct RegionList {
    int next;
    int end;
    int flag;   // the flag this list sets, or -1: bit 16 of each register chooses
    bool ended;
};

void mix_line(int row) {
    uint32_t* out = frame_buffer + row * frame_width;
    uint32_t scratch_a[frame_width], scratch_b[frame_width];
    MixInputs in;
    in.pixels[0] = held_pixels(0, scratch_a);
    in.pixels[1] = held_pixels(1, scratch_b);
    for (int plane = 0; plane < 2; plane++) {
        const PlaneRegisters& p = decoder.plane[plane];
        in.bytes[plane] = decoded_line[plane].transparency;
        in.key[plane] = p.transparent_colour;
        in.care[plane] = ~p.mask_colour & 0xFCFCFC;
    }
    bool off_a = decoded_line[0].coding == 0, off_b = decoded_line[1].coding == 0;
    uint32_t mode_a = decoder.tcr & 0xF, mode_b = decoder.tcr >> 8 & 0xF;
    bool mixing = (decoder.tcr >> 23 & 1) == 0;
    in.b_in_front = (decoder.plane_order & 7) == 1;

    uint32_t level = decoder.backdrop & 8 ? 235 : 126;
    in.backdrop = uint32_t(expanded[(decoder.backdrop & 4 ? level : 16) + 16]) << 16 |
                  uint32_t(expanded[(decoder.backdrop & 2 ? level : 16) + 16]) << 8 |
                  expanded[(decoder.backdrop & 1 ? level : 16) + 16];

    int32_t weight_a = decoder.plane[0].icf & 63, weight_b = decoder.plane[1].icf & 63;
    int flag[2] = {0, 0};
    RegionList lists[2];
    int list_count;
    if (decoder.icm >> 19 & 1) {
        lists[0] = {0, 4, 0, false};
        lists[1] = {4, 8, 1, false};
        list_count = 2;
    } else {
        lists[0] = {0, 8, -1, false};
        list_count = 1;
    }

    // A plane transparent all along the line (off, or by its mode) counts as
    // paired, whatever its pixels (which may not have been decoded) hold.
    bool idle = regions_idle();
    bool paired = (off_a || plane_hidden(0, idle) || decoded_line[0].paired) &&
                  (off_b || plane_hidden(1, idle) || decoded_line[1].paired);
    if (idle) {
        TransparencyRule rule_a = rule_for(off_a, mode_a, flag);
        TransparencyRule rule_b = rule_for(off_b, mode_b, flag);
        mix_whole_line(in, out, paired, rule_a, rule_b, weight_a, weight_b, mixing);
        return;
    }

    int x = 0;
    while (x < frame_width) {
        int next = frame_width;
        for (int l = 0; l < list_count; l++) {
            RegionList& list = lists[l];
            while (!list.ended) {
                uint32_t reg = decoder.region[list.next];
                uint32_t op = reg >> 20 & 0xF;
                if (op == 0) {
                    list.ended = true;
                    break;
                }
                int position = int(reg & 0x3FF);
                if (position > x) {
                    next = std::min(next, position);
                    break;
                }
                if (op & 8) flag[list.flag >= 0 ? list.flag : int(reg >> 16 & 1)] = int(op & 1);
                if ((op & 6) == 4) weight_a = int32_t(reg >> 10 & 0x3F);
                if ((op & 6) == 6) weight_b = int32_t(reg >> 10 & 0x3F);
                if (++list.next == list.end) list.ended = true;
            }
        }

        // One stretch [x, next) of constant weights and region flags.
        TransparencyRule rule_a = rule_for(off_a, mode_a, flag);
        TransparencyRule rule_b = rule_for(off_b, mode_b, flag);
        if (paired && (x & 1) == 0 && (next & 1) == 0) {
            if (mixing)
                mix_span<true, 2>(in, out, x, next, rule_a, rule_b, weight_a, weight_b);
            else
                mix_span<false, 2>(in, out, x, next, rule_a, rule_b, weight_a, weight_b);
        } else {
            if (mixing)
                mix_span<true, 1>(in, out, x, next, rule_a, rule_b, weight_a, weight_b);
            else
                mix_span<false, 1>(in, out, x, next, rule_a, rule_b, weight_a, weight_b);
        }
        x = next;
    }
}
