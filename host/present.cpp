/*
 * Takes each composed field through counting, dumping, the field limit, display and pacing, in
 * that order. present_video_field feeds the driver's frame buffer to present_field, which shows it
 * through Direct3D while gpu_ok is set and through GDI otherwise. pacing_start must run before the
 * first paced field, since a frequency of 0 turns the waiting off. The field count also decides
 * what is dumped, so video_field_pixels_wanted looks ahead from it.
 */
#include "host/present.h"

#include <cstdio>
#include <vector>

#include "host/input.h"
#include "host/little_endian.h"
#include "host/options.h"
#include "host/settings.h"
#include "host/window.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/log.h"

uint64_t presented_count;
int32_t gpu_ok;
PacingClock pacing;


int32_t write_frame_dump(const char* path, const uint32_t* pixels, int32_t width, int32_t height) {
    // The cap also keeps the file size, at most 67108918 bytes, within the header's 32-bit field.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return -1;
    size_t pixel_bytes = size_t(width) * size_t(height) * 4;
    static std::vector<uint8_t> file;
    // Zero-filled, so the header fields not written below are 0.
    file.assign(54 + pixel_bytes, 0);
    uint8_t* h = file.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, uint32_t(pixel_bytes + 54));
    put32(h + 10, 54);
    put32(h + 14, 40);
    put32(h + 18, uint32_t(width));
    // A negative height marks the rows as running from the top down, so the pixels are written in
    // the order given.
    put32(h + 22, uint32_t(-height));
    put16(h + 26, 1);
    put16(h + 28, 32);
    uint8_t* out = h + 54;
    for (size_t i = 0; i < size_t(width) * size_t(height); i++) put32(out + 4 * i, pixels[i]);
    FILE* f = std::fopen(path, "wb");
    if (!f) return -1;
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // fclose runs even after a short write, and its own failure counts, since buffered bytes may
    // reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    return ok ? 0 : -1;
}

GdiLayout gdi_layout(int32_t client_width, int32_t client_height) {
    GdiLayout l{};
    int32_t w = client_width, h = client_height;
    // Compares the height the full width would need with the height there is. 1920 by 1080 would
    // need 1440, so the picture is 1440 by 1080 at x 240, with bars 0 to 240 and 1680 to 1920. One
    // side always fills the client area, so there are at most two bars.
    if (w * 3 / 4 > h) {
        l.width = h * 4 / 3;
        l.height = h;
    } else {
        l.width = w;
        l.height = w * 3 / 4;
    }
    l.x = (w - l.width) / 2;
    l.y = (h - l.height) / 2;
    auto bar = [&](int32_t left, int32_t top, int32_t right, int32_t bottom) {
        int32_t* b = l.bars[l.bar_count++];
        b[0] = left;
        b[1] = top;
        b[2] = right;
        b[3] = bottom;
    };
    if (l.y > 0) {
        bar(0, 0, w, l.y);
        bar(0, l.y + l.height, w, h);
    }
    if (l.x > 0) {
        bar(0, 0, l.x, h);
        bar(l.x + l.width, 0, w, h);
    }
    return l;
}

static void show_in_window(const uint32_t* pixels, int32_t width, int32_t height) {
    // A failed present clears gpu_ok, so the same field is drawn by GDI just below.
    if (gpu_ok && platform.gpu_present(pixels, width, height) != 0) {
        log_message(1, "GPU present failed; falling back to GDI");
        gpu_ok = 0;
        update_window_title();
    }
    if (!gpu_ok) {
        int32_t w, h;
        platform.window_client_size(&w, &h);
        GdiLayout layout = gdi_layout(w, h);
        platform.gdi_present(pixels, width, height, &layout);
    }
}

void pacing_start() {
    pacing = PacingClock{};
    pacing.frequency = platform.clock_frequency();
    pacing.start = platform.clock_ticks();
    platform.request_timer_resolution();
}

static uint64_t pacing_now() { return platform.clock_ticks() - pacing.start; }

// The ticks of `fields` sixtieths of a second, without overflow or drift.
static uint64_t field_ticks(uint64_t fields) {
    // Whole seconds are split off so the product stays small. With 10000000 ticks a second, 61
    // fields give 10000000 + 166666.
    return fields / 60 * pacing.frequency + fields % 60 * pacing.frequency / 60;
}

void pace_field() {
    uint64_t f = pacing.frequency;
    if (f == 0) return;
    uint64_t now = pacing_now();
    uint64_t deadline = pacing.base + field_ticks(pacing.fields);
    // now > deadline is tested first because the unsigned difference would wrap. A delay of up to
    // 1/4 s keeps the base, and the following fields wait less until they have caught up.
    if (!pacing.based || (now > deadline && now - deadline > f / 4)) {
        pacing.based = 1;
        pacing.base = now;
        pacing.fields = 0;
    }
    pacing.fields += 1;
    deadline = pacing.base + field_ticks(pacing.fields);
    while (now < deadline) {
        uint64_t left = deadline - now;
        // Sleeps only with more than 2 ms left, and for one millisecond less than the whole ones,
        // then polls the clock. At 10000000 ticks a second, 166666 left gives 15 ms. The test also
        // keeps left * 1000 - f from wrapping below zero.
        if (left * 500 > f) platform.sleep_ms(uint32_t((left * 1000 - f) / f));
        now = pacing_now();
    }
}

// Whether the field presented as number n is dumped.
static bool dumped(uint64_t n) {
    const HostOptions& o = host_options;
    // The zero test guards the remainder. Multiples count from 0, not from dump_from: from 10 with
    // every 4, fields 12, 16 and 20 are dumped.
    return o.dump_every != 0 && n >= uint64_t(int64_t(o.dump_from)) && n % uint64_t(int64_t(o.dump_every)) == 0;
}

static bool in_window() { return !host_options.headless && platform.window_exists(); }

int32_t video_field_pixels_wanted() {
    // present_field counts before it tests, so the next field has this number.
    uint64_t n = presented_count + 1;
    return in_window() || dumped(n) || (runahead_frames > 0 && dumped(n + 1));
}

void present_field(const uint32_t* pixels, int32_t width, int32_t height) {
    presented_count += 1;
    uint64_t n = presented_count;
    const HostOptions& o = host_options;
    // Comes before the limit check, so the last field is still dumped before the program ends.
    if (dumped(n)) {
        char path[700];
        std::snprintf(path, sizeof path, "%s/frame_%06llu.bmp", saves_dir, (unsigned long long)n);
        write_frame_dump(path, pixels, width, height);
    }
    if (o.frame_limit != 0 && n >= uint64_t(int64_t(o.frame_limit))) {
        log_message(1, "reached %d fields, exiting", o.frame_limit);
        platform.exit_process(0);
    }
    if (in_window()) show_in_window(pixels, width, height);
    if (!fast_forward && !o.headless) pace_field();
}

// present_video_field passes the field's size with the driver's frame buffer, so the two sizes
// must agree.
static_assert(frame_width == field_width && frame_height == field_height);

const uint32_t* video_frame_pixels() { return frame_buffer; }

void present_video_field() { present_field(video_frame_pixels(), field_width, field_height); }
