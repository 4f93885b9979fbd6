// Decoding one display line of each plane from guest memory and mixing the
// two into a frame buffer row. Colours stay in video range (16 black, 235
// full) until the last step expands them to 0..255.
#include <algorithm>
#include <array>
#include <cstring>
#include <emmintrin.h>

#include "runtime/cdi/video_vectors.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"

DecodedLine decoded_line[2];

// Plane A's display address at the start of its current line: RGB 5:5:5 on
// plane B takes its high bytes from the line plane A shows, not the next one.
static uint32_t plane_a_line_start;

// Whether a plane's transparency bytes may hold anything but 0.
static bool line_has_transparency[2] = {true, true};

static bool wrap_logged;
static bool run_length_logged;

void reset_decoding_log() {
    wrap_logged = false;
    run_length_logged = false;
}

// A line that runs past the top of memory wraps to address 0 as every guest
// access does, logged once.
static void note_wrap(uint32_t address, size_t count, int plane) {
    if ((address & guest_address_mask) + count > guest_memory_size && log_first_time(wrap_logged)) {
        log_message(1, "plane %c line at %06x runs past the end of memory", plane ? 'B' : 'A',
                    address & guest_address_mask);
    }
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

// A DYUV line's 384 colours, one per source pixel.
static void decode_dyuv(uint32_t* out, const uint8_t* bytes, uint32_t start) {
    static void (*const line)(const uint8_t*, uint32_t, uint32_t*) = host_has_avx2() ? dyuv_line_avx2 : dyuv_line_sse2;
    line(bytes, start, out);
}

// The CLUT4 colours of each byte value (its high nibble first), for the
// sixteen CLUT entries a plane's CLUT4 lines use; rebuilt when those entries
// differ from the ones it was built from.
struct NibbleColours {
    uint32_t entries[16];
    bool built;
    uint32_t pair[256][2];   // one pixel per nibble
};

static const NibbleColours& nibble_colours(int plane, uint32_t offset) {
    static NibbleColours tables[2];
    NibbleColours& t = tables[plane];
    const uint32_t* entries = decoder.clut + offset;
    if (t.built && std::memcmp(t.entries, entries, sizeof t.entries) == 0) return t;
    std::memcpy(t.entries, entries, sizeof t.entries);
    for (int b = 0; b < 256; b++) {
        const uint32_t high = entries[b >> 4], low = entries[b & 15];
        t.pair[b][0] = high;
        t.pair[b][1] = low;
    }
    t.built = true;
    return t;
}

// The pixels of `count` CLUT4 bytes, two bytes (four pixels) a store.
static void nibble_pixels(const NibbleColours& by_byte, const uint8_t* bytes, int count, uint32_t* out) {
    for (int i = 0; i < count; i += 2) {
        const __m128i first = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(by_byte.pair[bytes[i]]));
        const __m128i second = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(by_byte.pair[bytes[i + 1]]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), _mm_unpacklo_epi64(first, second));
    }
}

// A run-length line's codes without the pixels (for a field that is not
// shown): the single-pixel codes before the next run code are counted sixteen
// at a time.
static uint32_t walk_run_length(const uint8_t* bytes, bool& cut_run) {
    uint32_t at = 0;
    int x = 0;
    bool cut = false;
    while (x < source_width) {   // every code gives a pixel or more: never 2,000 codes
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const uint32_t run_codes = uint32_t(_mm_movemask_epi8(next));
        const int singles = run_codes ? __builtin_ctz(run_codes) : 16;
        const int rest_of_line = source_width - x;
        if (singles >= rest_of_line) {
            at += uint32_t(rest_of_line);
            break;
        }
        at += uint32_t(singles);
        x += singles;
        if (singles == 16) continue;
        const int n = bytes[at + 1];
        at += 2;
        const int rest = source_width - x;
        if (n > rest) cut = true;
        x += n == 0 || n > rest ? rest : n;
    }
    cut_run = cut;
    return at;
}

// The most bytes a run-length line's decoding reads: its codes, at most two
// bytes for each of 384 pixels, and the skip's sixteen-byte reads past them.
static constexpr uint32_t run_length_reach = 2 * source_width + 16;

template <bool Pixels>
static uint32_t decode_run_length(DecodedLine& line, uint32_t address, int32_t coding, uint32_t offset) {
    // In place when the bytes lie inside guest memory, else copied by the
    // addressing rule (running on at address 0).
    const uint32_t start = address & guest_address_mask;
    alignas(16) uint8_t room[run_length_reach];
    const uint8_t* bytes = guest_ram + start;
    if (start + run_length_reach > guest_memory_size) {
        guest_copy_out(room, address, run_length_reach);
        bytes = room;
    }
    bool cut = false;
    uint32_t consumed;
    if constexpr (Pixels) {
        static uint32_t (*const pixels)(const uint8_t*, const uint32_t*, bool, uint32_t*, bool&) =
            host_has_avx2() ? run_length_line_avx2 : run_length_line_sse2;
        consumed = pixels(bytes, decoder.clut + offset, coding == 11, line.pixels, cut);
        line.paired = line.compact = coding != 11;
    } else {
        consumed = walk_run_length(bytes, cut);
    }
    if (cut && log_first_time(run_length_logged)) {
        log_message(1, "run-length line at %06x: a run cut at the end of the line", address & guest_address_mask);
    }
    return consumed;
}

// A line's bytes: in place when they lie inside guest memory, else copied
// into `room` by the addressing rule. For a line that is not shown only the
// wrap check.
template <bool Pixels>
static inline const uint8_t* line_bytes(uint8_t* room, uint32_t address, size_t count, int plane) {
    note_wrap(address, count, plane);
    const uint32_t start = address & guest_address_mask;
    if (start + count <= guest_memory_size) return guest_ram + start;
    if constexpr (Pixels) guest_copy_out(room, address, count);
    return room;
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
        line.compact = 0;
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
    uint8_t room[source_width];
    const uint8_t* bytes;
    // Every form but CLUT4 at double resolution has one colour per source
    // pixel, decoded once as a compact line.
    if constexpr (Pixels) line.paired = line.compact = 1;
    switch (coding) {
    case 1:
        bytes = line_bytes<Pixels>(room, p.display_address, source_width, plane);
        if (plane == 0) {
            if constexpr (Pixels)
                for (int x = 0; x < source_width; x++) out[x] = clut[bytes[x]];
        } else {
            uint8_t high_room[source_width];
            const uint8_t* high = line_bytes<Pixels>(high_room, plane_a_line_start, source_width, 0);
            if constexpr (Pixels) {
                line_has_transparency[plane] = true;
                rgb555_source_colours_sse2(high, bytes, out, line.transparency);
            }
        }
        p.display_address += source_width;
        break;
    case 3:
    case 4:
        bytes = line_bytes<Pixels>(room, p.display_address, source_width, plane);
        if constexpr (Pixels)
            for (int x = 0; x < source_width; x++) out[x] = clut[(bytes[x] & 0x7F) + offset];
        p.display_address += source_width;
        break;
    case 5:
        bytes = line_bytes<Pixels>(room, p.display_address, source_width, plane);
        if constexpr (Pixels) decode_dyuv(out, bytes, p.dyuv_start);
        p.display_address += source_width;
        break;
    case 11:
        if ((p.display_parameters >> 8 & 3) == 1) {
            bytes = line_bytes<Pixels>(room, p.display_address, source_width, plane);
            if constexpr (Pixels) {
                line.paired = line.compact = 0;
                nibble_pixels(nibble_colours(plane, offset), bytes, source_width, out);
            }
            p.display_address += source_width;
        } else {
            bytes = line_bytes<Pixels>(room, p.display_address, source_width / 2, plane);
            if constexpr (Pixels) {
                nibble_pixels(nibble_colours(plane, offset), bytes, source_width / 2, out);
            }
            p.display_address += source_width / 2;
        }
        break;
    default:
        if constexpr (Pixels) std::fill(out, out + source_width, 0u);
        break;
    }
}

// A compact line's source pixels and bytes, each into its two pixels. Bytes
// that are all 0 stay as they are.
static void widen(int plane) {
    DecodedLine& line = decoded_line[plane];
    if (!line.compact) return;
    static void (*const pixels)(uint32_t*) = host_has_avx2() ? widen_pixels_avx2 : widen_pixels_sse2;
    pixels(line.pixels);
    if (line_has_transparency[plane])
        for (int x = source_width; x-- > 0;) line.transparency[2 * x] = line.transparency[2 * x + 1] = line.transparency[x];
    line.compact = 0;
}

void decode_plane_line(int plane) {
    plane_line<true>(plane);
    widen(plane);
}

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

static constexpr TransparencyRule rule_for(bool plane_off, uint32_t mode, const int flag[2]) {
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
    // By mode, with no region flag set.
    static constexpr std::array<bool, 16> hidden_when_idle = [] {
        std::array<bool, 16> hidden{};
        const int no_flags[2] = {0, 0};
        for (uint32_t mode = 0; mode < 16; mode++) hidden[mode] = rule_for(false, mode, no_flags).always != 0;
        return hidden;
    }();
    uint32_t mode = plane == 0 ? decoder.tcr & 0xF : decoder.tcr >> 8 & 0xF;
    return mode == 0 || (idle && hidden_when_idle[mode]);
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

// A line with no region register applying: one set of weights and rules,
// mixed with vector instructions (video_vectors.h), AVX2 where the host has it.
static void mix_whole_line(const MixInputs& in, uint32_t* out, bool paired, bool compact, const TransparencyRule& rule_a,
                           const TransparencyRule& rule_b, int32_t weight_a, int32_t weight_b, bool mixing) {
    MixJob job;
    const TransparencyRule* rules[2] = {&rule_a, &rule_b};
    const int32_t weights[2] = {weight_a, weight_b};
    for (int p = 0; p < 2; p++) {
        const TransparencyRule& r = *rules[p];
        job.plane[p] = {in.pixels[p], in.bytes[p], in.key[p], in.care[p], weights[p], r.always == 0,
                        r.key != 0, r.key_invert != 0, r.byte != 0, r.byte_invert != 0};
    }
    job.backdrop = in.backdrop;
    job.mixing = mixing;
    job.b_in_front = in.b_in_front;
    job.paired = paired;
    job.compact = compact;
    static void (*const mixer)(const MixJob&, uint32_t*) = host_has_avx2() ? mix_line_avx2 : mix_line_sse2;
    mixer(job, out);
}

struct RegionList {
    int next;
    int end;
    int flag;   // the flag this list sets, or -1: bit 16 of each register chooses
    bool ended;
};

void mix_line(int row) {
    uint32_t* out = frame_buffer + row * frame_width;
    // Compact lines are mixed as they are when nothing but whole pairs can
    // differ along the line (no region register applies, no pixel hold);
    // else they are widened first. A plane that shows nothing is not read.
    bool idle = regions_idle();
    bool compact = idle;
    for (int plane = 0; plane < 2; plane++) {
        const PlaneRegisters& p = decoder.plane[plane];
        const DecodedLine& line = decoded_line[plane];
        if (p.mosaic_on && p.mosaic_factor > 1) compact = false;
        if (!line.compact && line.coding != 0 && !plane_hidden(plane, idle)) compact = false;
    }
    if (!compact) {
        widen(0);
        widen(1);
    }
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
    bool paired = (off_a || plane_hidden(0, idle) || decoded_line[0].paired) &&
                  (off_b || plane_hidden(1, idle) || decoded_line[1].paired);
    if (idle) {
        TransparencyRule rule_a = rule_for(off_a, mode_a, flag);
        TransparencyRule rule_b = rule_for(off_b, mode_b, flag);
        mix_whole_line(in, out, paired, compact, rule_a, rule_b, weight_a, weight_b, mixing);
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
