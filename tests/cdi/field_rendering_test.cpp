#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/cdi/video_test_support.h"

// The host calls of a field, in order.
static std::vector<std::string> calls;
static int32_t next_mode;

static void record_hooks() {
    calls.clear();
    next_mode = 0;
    host_services.runahead_field_mode = [] {
        calls.push_back("mode");
        return next_mode;
    };
    host_services.smooth_begin_field = [](uint64_t field, int32_t shown) {
        calls.push_back("begin " + std::to_string(field) + " " + std::to_string(shown));
    };
    host_services.smooth_plane_flip = [](uint32_t address) { calls.push_back("flip " + std::to_string(address)); };
    host_services.smooth_undo = [] { calls.push_back("undo"); };
    host_services.runahead_cooldown_tick = [] { calls.push_back("cooldown"); };
    host_services.draw_osd = [] { calls.push_back("osd"); };
    host_services.present_field = [] { calls.push_back("present"); };
    host_services.poll_input = [] { calls.push_back("poll"); };
    host_services.runahead_field_done = [] { calls.push_back("done"); };
}

class FieldRendering : public ::testing::Test {
  protected:
    void SetUp() override { video_test_reset(); }
    void TearDown() override { host_services = default_host_services(); }
};

static uint32_t fnv1a(const uint32_t* pixels, size_t count) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < count; i++)
        for (int b = 0; b < 4; b++) {
            h ^= (pixels[i] >> (8 * b)) & 0xFF;
            h *= 16777619u;
        }
    return h;
}

// With QARVEX_FRAME_DIR set, the frame is also written there as a BMP to be looked at.
static void write_frame(const char* name) {
    const char* dir = std::getenv("QARVEX_FRAME_DIR");
    if (!dir) return;
    std::string path = std::string(dir) + "/" + name + ".bmp";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    const int w = 768, h = 480;   // each field row shown twice
    uint32_t size = 54 + uint32_t(w * h * 3);
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++) header[at + i] = uint8_t(v >> (8 * i));
    };
    put32(2, size);
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    header[26] = 1;
    header[28] = 24;
    std::fwrite(header, 1, 54, f);
    for (int y = h - 1; y >= 0; y--)
        for (int x = 0; x < w; x++) {
            uint32_t p = frame_buffer[(y / 2) * 768 + x];
            uint8_t bgr[3] = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)};
            std::fwrite(bgr, 1, 3, f);
        }
    std::fclose(f);
}

TEST_F(FieldRendering, HostCallsInOrderForEachRunAheadMode) {
    record_hooks();
    int32_t fct = new_fct(0, 2);
    dc_call(4, fct, 0, 0x40001000);
    dc_call(14, fct, 0);
    const std::vector<std::string> expected[4] = {
        {"mode", "begin 0 1", "flip 4096", "undo", "cooldown", "osd", "present", "poll"},
        {"mode", "begin 1 0", "flip 4096", "undo", "cooldown"},
        {"mode", "begin 2 0", "flip 4096", "undo", "done"},
        {"mode", "begin 3 1", "flip 4096", "undo", "osd", "present", "done"},
    };
    for (int mode = 0; mode < 4; mode++) {
        calls.clear();
        next_mode = mode;
        render_field();
        EXPECT_EQ(calls, expected[mode]) << mode;
    }
    EXPECT_EQ(field_counter, 4u);
}

TEST_F(FieldRendering, NoExecutingTablesGiveABlackField) {
    std::fill_n(frame_buffer, 768 * 240, 0x123456u);
    decoder.backdrop = 0xF;
    int32_t fct = new_fct(0, 1);
    dc_call(4, fct, 0, 0x6000000);   // a signal instruction that must not run
    render_field();
    for (int i = 0; i < 768 * 240; i++) ASSERT_EQ(frame_buffer[i], 0u) << i;
    EXPECT_EQ(decoder.signal_count, 0);
    // An id that is no table still enables the display: the backdrop shows.
    dc_call(14, 9, 0);
    render_field();
    EXPECT_EQ(frame_buffer[0], 0xFFFFFFu);
}

TEST_F(FieldRendering, HiddenFieldsDecodeButKeepTheShownPicture) {
    record_hooks();
    int32_t fct = new_fct(0, 4);
    dc_call(4, fct, 0, 0xC0000003);
    dc_call(4, fct, 1, 0xC1000008);
    dc_call(4, fct, 2, 0x40200000);
    dc_call(14, fct, 0);
    decoder.clut[0] = 0xEBEBEB;
    render_field();
    EXPECT_EQ(frame_buffer[0], 0xFFFFFFu);
    decoder.clut[0] = 0x101010;
    for (int mode : {1, 2}) {
        next_mode = mode;
        render_field();
        EXPECT_EQ(frame_buffer[0], 0xFFFFFFu);   // not mixed
        EXPECT_EQ(decoder.plane[0].display_address, 0x200000u + 240 * 384);   // but decoded
    }
    EXPECT_EQ(field_counter, 3u);
    next_mode = 0;
    render_field();
    EXPECT_EQ(frame_buffer[0], 0u);
}

TEST_F(FieldRendering, TheLineWalkFollowsStartsJumpsAndRunsOff) {
    int32_t fct = new_fct(0, 3);
    int32_t first = new_lct(0, 4, 1);
    int32_t second = new_lct(0, 480, 0);
    dc_call(4, fct, 0, 0xC0000003);   // CLUT7
    dc_call(4, fct, 1, 0xC1000008);
    dc_call(4, fct, 2, 0x40100000);
    dc_call(12, fct, first, 1);   // start at row 1 of the first LCT
    // Row 1: colour 0 = grey; row 2 jumps to line 200 (row 100) of the
    // second table, whose last row leads nowhere.
    dc_call(10, first, 1, 0, 0x80404040);
    dc_call(10, first, 2, 0, 0x80606060);
    dc_call(13, first, 2, second, 200);
    dc_call(10, second, 200, 0, 0x80A0A0A0);
    dc_call(10, second, 478, 0, 0x80C0C0C0);   // row 239
    dc_call(10, first, 0, 0, 0x80FFFFFF);      // row 0 is never walked
    dc_call(14, fct, 0);
    render_field();
    std::vector<uint32_t> rows(240);
    for (int r = 0; r < 240; r++) rows[size_t(r)] = frame_buffer[r * 768] & 0xFF;
    auto level = [](int v) { return uint32_t(std::clamp((v - 16) * 255 / 219, 0, 255)); };
    EXPECT_EQ(rows[0], level(0x40));   // row 1
    EXPECT_EQ(rows[1], level(0x60));   // row 2, then the jump
    EXPECT_EQ(rows[2], level(0xA0));   // second table row 100
    EXPECT_EQ(rows[140], level(0xA0));
    EXPECT_EQ(rows[141], level(0xC0));   // row 239 of the second table
    EXPECT_EQ(rows[239], level(0xC0));   // ran off: nothing more executes
    // The display address runs on from line to line.
    EXPECT_EQ(decoder.plane[0].display_address, 0x100000u + 240 * 384);
    EXPECT_EQ(line_walk[0].lct, second);
    EXPECT_EQ(line_walk[0].row, 240 + 98);
}

TEST_F(FieldRendering, AStartLctOfZeroRunsOnlyTheFct) {
    int32_t fct = new_fct(1, 3);
    dc_call(4, fct, 0, 0x40300000);
    dc_call(4, fct, 1, 0x60000000);
    dc_call(14, 0, fct);
    render_field();
    EXPECT_EQ(line_walk[1].lct, 0);
    EXPECT_EQ(decoder.signal_count, 1);
    EXPECT_EQ(decoder.plane[1].start_loaded, 1);
    EXPECT_EQ(decoder.plane[0].start_loaded, 0);
}

TEST_F(FieldRendering, TheLineSignalFiresOnceAfterItsInstruction) {
    int32_t fct = new_fct(0, 1);
    int32_t lct = new_lct(0, 480, 0);
    dc_call(12, fct, lct, 0);
    dc_call(10, lct, 0, 0, 0x60000000);     // row 0
    dc_call(10, lct, 406, 1, 0x60000000);   // row 203
    dc_call(14, fct, 0);
    ProcessRecord& p = process_table[0];
    render_field();
    EXPECT_EQ(decoder.signal_count, 2);
    EXPECT_EQ(p.signal_count, 0);   // not armed
    dc_call(17, 500, 0);
    render_field();
    ASSERT_EQ(p.signal_count, 1);
    EXPECT_EQ(p.signal_queue[0], 500u);
    EXPECT_EQ(line_signal.countdown, -1);
    render_field();   // one-shot
    EXPECT_EQ(p.signal_count, 1);
    // Countdown 1: the second signal instruction of the field raises it.
    dc_call(17, 500, 1);
    render_field();
    EXPECT_EQ(p.signal_count, 2);
    // Countdown 2 with two instructions per field: in the next field.
    dc_call(17, 501, 2);
    render_field();
    EXPECT_EQ(p.signal_count, 2);
    EXPECT_EQ(line_signal.countdown, 0);
    render_field();
    EXPECT_EQ(p.signal_count, 3);
    EXPECT_EQ(p.signal_queue[2], 501u);
    // Without signal instructions it never fires.
    dc_call(10, lct, 0, 0, 0x10000000);
    dc_call(10, lct, 406, 1, 0x10000000);
    dc_call(17, 502, 0);
    for (int i = 0; i < 3; i++) render_field();
    EXPECT_EQ(p.signal_count, 3);
    // It goes to the process that armed it.
    dc_call(10, lct, 0, 0, 0x60000000);
    current_process = &process_table[1];
    dc_call(17, 503, 0);
    render_field();
    EXPECT_EQ(process_table[1].signal_count, 1);
}

TEST_F(FieldRendering, PointerMovesClampsAndSignalsChanges) {
    ProcessRecord& p = process_table[0];
    pointer_position = {760, 5};
    host_input = {20, -9, 0, 0, 0};
    render_field();
    EXPECT_EQ(pointer_position.x, 767);
    EXPECT_EQ(pointer_position.y, 0);
    EXPECT_EQ(p.signal_count, 0);   // no pointer signal set

    cpu.d[2] = 1;
    cpu.d[3] = 0x10203;   // the low word
    EXPECT_EQ(ptr_setstat(SS_PT), 0u);
    host_input = {};
    render_field();
    EXPECT_EQ(p.signal_count, 0);   // nothing changed
    host_input.button2 = 1;
    render_field();
    ASSERT_EQ(p.signal_count, 1);
    EXPECT_EQ(p.signal_queue[0], 0x203u);
    render_field();   // still held: no change
    EXPECT_EQ(p.signal_count, 1);
    host_input.button2 = 0;
    host_input.button1 = 1;
    render_field();
    EXPECT_EQ(p.signal_count, 2);
    host_input = {0, 1, 1, 0, 0};
    render_field();
    EXPECT_EQ(p.signal_count, 3);
    EXPECT_EQ(pointer_position.y, 1);
    // Position set by SS_PT reads unclamped until the next field.
    cpu.d[2] = 3;
    cpu.d[3] = 1000u << 16 | 0xFFFF;
    ptr_setstat(SS_PT);
    cpu.d[2] = 0;
    ptr_getstat(SS_PT);
    EXPECT_EQ(cpu.d[1], 1000u << 16 | 0xFFFF);
    host_input = {0, 0, 1, 0, 0};
    render_field();
    EXPECT_EQ(pointer_position.x, 767);
    EXPECT_EQ(pointer_position.y, 0);
}

TEST_F(FieldRendering, Rgb555UsesPlaneAsBytesOfTheSameLine) {
    // Plane A CLUT8 and plane B RGB 5:5:5 from two pictures whose lines differ.
    const uint32_t a_at = 0x200000, b_at = 0x300000;
    for (uint32_t line = 0; line < 240; line++)
        for (uint32_t i = 0; i < 384; i++) {
            guest_write8(a_at + line * 384 + i, uint8_t(line & 0x7F));   // red in bits 2-6 of the high byte
            guest_write8(b_at + line * 384 + i, uint8_t(i));
        }
    int32_t fa = new_fct(0, 4), fb = new_fct(1, 1);
    dc_call(4, fa, 0, 0xC0000101);
    dc_call(4, fa, 1, 0xC1800800);   // no mixing, B opaque in front, A always transparent
    dc_call(4, fa, 2, 0x40000000 | a_at);
    dc_call(4, fa, 3, 0xC2000001);
    dc_call(4, fb, 0, 0x40000000 | b_at);
    dc_call(14, fa, fb);
    render_field();
    for (int line : {0, 1, 77, 239}) {
        for (int i : {0, 200}) {
            uint32_t v = uint32_t(line & 0x7F) << 8 | uint32_t(i);
            int r = int(v >> 10 & 31) << 3, g = int(v >> 5 & 31) << 3, b = int(v & 31) << 3;
            auto e = [](int c) { return uint32_t(std::clamp((c - 16) * 255 / 219, 0, 255)); };
            EXPECT_EQ(frame_buffer[line * 768 + 2 * i], e(r) << 16 | e(g) << 8 | e(b)) << line << " " << i;
        }
    }
}

// A whole field from tables and pictures, checked once by eye, then by checksum.
struct GoldenFrame {
    const char* name;
    void (*build)();
    uint32_t checksum;
};

static void write_picture_lines(uint32_t at, int lines, uint8_t (*byte)(int line, int x)) {
    for (int line = 0; line < lines; line++)
        for (int x = 0; x < 384; x++) guest_write8(at + uint32_t(line * 384 + x), byte(line, x));
}

// Plane B: a CLUT7 gradient from the upper CLUT half; plane A: run-length
// shapes keyed on colour 0 in front; the cursor over both.
static void build_runs_over_gradient() {
    int32_t fa = new_fct(0, 140), fb = new_fct(1, 140);
    int index = 0;
    auto put = [&](int32_t fct, uint32_t instruction) { dc_call(4, fct, index++, int32_t(instruction)); };
    put(fa, 0xC0000303);
    put(fa, 0xC1800801);   // A keyed, B opaque, no mixing
    put(fa, 0xC2000000);
    put(fa, 0xC4000000 | 0x101010);   // key: colour 0
    put(fa, 0x78000002);
    put(fa, 0x40200000);
    put(fa, 0x80101010);
    for (uint32_t c = 1; c < 64; c++) put(fa, (0x80 + c) << 24 | (c * 3 + 40) << 16 | (230 - c * 2) << 8 | (c * 53 % 200 + 20));
    index = 0;
    put(fb, 0x40300000);
    for (uint32_t bank = 2; bank < 4; bank++) {
        put(fb, 0xC3000000 | bank);
        for (uint32_t c = 0; c < 64; c++) {
            uint32_t i = (bank - 2) * 64 + c;
            put(fb, (0x80 + c) << 24 | (16 + i * 3 / 2) << 16 | (40 + i) << 8 | (200 - i));
        }
    }
    write_picture_lines(0x300000, 240, [](int line, int x) { return uint8_t((x / 3 + line / 2) & 0x7F); });
    // Run-length picture: per line a transparent run, a shape, a transparent rest.
    uint32_t at = 0x200000;
    for (int line = 0; line < 240; line++) {
        int left = 40 + (line % 60) * 2, width = 60 + line / 4;
        guest_write8(at++, 0x80);
        guest_write8(at++, uint8_t(left));
        guest_write8(at++, uint8_t(0x80 | (1 + line / 8)));
        guest_write8(at++, uint8_t(width));
        for (int i = 0; i < 5; i++) guest_write8(at++, uint8_t(60 - i * 4));
        guest_write8(at++, 0x80);
        guest_write8(at++, 0);
    }
    dc_call(14, fa, fb);
    cpu.d[2] = 3;
    cpu.d[3] = 0;
    cpu.d[4] = 16u << 16 | 16;
    cpu.d[5] = 0;
    cpu.a[0] = 0x500000;
    for (uint32_t i = 0; i < 16; i++) guest_write16(0x500000 + i * 2, uint16_t(0xFFFF >> i));
    ucm_setstat(SS_GC);
    cpu.d[2] = 0;
    cpu.d[3] = 300u << 16 | 200;
    ucm_setstat(SS_GC);
    cpu.d[2] = 4;
    cpu.d[3] = 0x80808000;
    ucm_setstat(SS_GC);
    cpu.d[2] = 1;
    ucm_setstat(SS_GC);
}

// Plane B DYUV (smooth ramps) mixed with plane A CLUT4 double-resolution
// stripes weighted by a region in the middle; ICF fading down the lines.
static void build_dyuv_mixed() {
    int32_t fa = new_fct(0, 40), fb = new_fct(1, 10);
    int32_t la = new_lct(0, 480, 0);
    int index = 0;
    auto put = [&](int32_t fct, uint32_t instruction) { dc_call(4, fct, index++, int32_t(instruction)); };
    put(fa, 0xC000050B);
    put(fa, 0xC1000808);   // mixing, both opaque
    put(fa, 0x78000100);
    put(fa, 0x40200000);
    put(fa, 0xCB206090);
    put(fa, 0xD0400000 | 10 << 10 | 256);   // weight A 10 from x 256
    put(fa, 0xD1400000 | 63 << 10 | 511);   // and 63 again from 511
    for (uint32_t c = 0; c < 16; c++) put(fa, (0x80 + c) << 24 | (c * 12) << 16 | (c * 5) << 8 | (180 - c * 10));
    index = 0;
    put(fb, 0x40300000);
    dc_call(12, fa, la, 0);
    for (int line = 0; line < 480; line += 2) dc_call(10, la, line, 0, 0xDB000000 | uint32_t(63 - line / 8));
    write_picture_lines(0x200000, 240, [](int line, int x) { return uint8_t(((x / 16 + line / 16) % 4) * 0x11 + 0x20); });
    write_picture_lines(0x300000, 240, [](int line, int x) {
        int y_delta = x % 2 == 0 ? (line % 3 == 0 ? 1 : 0) : 0;
        int chroma = x % 64 < 2 ? 1 : 0;
        return uint8_t(chroma << 4 | y_delta);
    });
    dc_call(14, fa, fb);
}

// Per-line coding switches, pixel hold, and backdrop lines where both planes are off.
static void build_switches_and_backdrop() {
    int32_t fa = new_fct(0, 20), fb = new_fct(1, 4);
    int32_t la = new_lct(0, 480, 0);
    int index = 0;
    auto put = [&](int32_t fct, uint32_t instruction) { dc_call(4, fct, index++, int32_t(instruction)); };
    put(fa, 0xC1800108);   // no mixing: B keyed on black in front of an opaque A
    put(fa, 0xC6101010);
    put(fa, 0xC2000001);
    put(fa, 0x40200000);
    put(fa, 0xD9800004);   // plane A held by 4
    for (uint32_t c = 0; c < 8; c++) put(fa, (0x80 + c) << 24 | (16 + c * 30) << 16 | (235 - c * 25) << 8 | 128);
    index = 0;
    put(fb, 0x40300000);
    put(fb, 0xC3000002);
    put(fb, 0x80EB1010);
    dc_call(12, fa, la, 0);
    for (int line = 0; line < 480; line += 2) {
        int band = line / 60;
        uint32_t icm = band % 4 == 0 ? 0x0001 : band % 4 == 1 ? 0x0501 : band % 4 == 2 ? 0x0000 : 0x0301;
        dc_call(10, la, line, 0, 0xC0000000 | icm);
        dc_call(10, la, line, 1, 0xD8000000 | uint32_t(band + 4));
        dc_call(10, la, line, 2, 0x40200000 + uint32_t(line % 16) * 384);
    }
    write_picture_lines(0x200000, 16, [](int line, int x) { return uint8_t((x / 8 + line) % 8); });
    write_picture_lines(0x300000, 240, [](int line, int x) { return uint8_t(x % 50 < 4 && line % 40 < 30 ? 0 : 0x80 | (x & 0x7F)); });
    dc_call(14, fa, fb);
    for (uint32_t c = 129; c < 256; c++) decoder.clut[c] = 0x101010;   // plane B: only colour 128 shows
}

TEST_F(FieldRendering, GoldenFrames) {
    const GoldenFrame frames[] = {
        {"runs_over_gradient", build_runs_over_gradient, 4240195165u},
        {"dyuv_mixed", build_dyuv_mixed, 546197269u},
        {"switches_and_backdrop", build_switches_and_backdrop, 1455321945u},
    };
    for (const GoldenFrame& frame : frames) {
        video_test_reset();
        frame.build();
        render_field();
        write_frame(frame.name);
        EXPECT_EQ(fnv1a(frame_buffer, 768 * 240), frame.checksum) << frame.name;
        // A second field of unchanged tables is the same picture.
        render_field();
        EXPECT_EQ(fnv1a(frame_buffer, 768 * 240), frame.checksum) << frame.name;
    }
}

// A shown field whose pixels nobody wants leaves the frame buffer as it was
// (no planes, no cursor) and everything else as a drawn field leaves it.
static int32_t wanted_asked;
TEST_F(FieldRendering, AFieldNobodyLooksAtIsWalkedButNotDrawn) {
    const GoldenFrame builds[] = {{"runs_over_gradient", build_runs_over_gradient, 0},
                                  {"dyuv_mixed", build_dyuv_mixed, 0},
                                  {"switches_and_backdrop", build_switches_and_backdrop, 0}};
    for (const GoldenFrame& frame : builds) {
        SCOPED_TRACE(frame.name);
        std::vector<uint8_t> states[2];
        std::vector<uint32_t> frames[2];
        for (int wanted = 0; wanted < 2; wanted++) {
            video_test_reset();
            frame.build();
            dc_call(17, 77, 300);   // the line signal, after a field and some lines
            std::fill_n(frame_buffer, 768 * 240, 0x5A5A5Au);
            wanted_asked = 0;
            host_services.field_pixels_wanted = wanted ? [] { return ++wanted_asked, int32_t(1); }
                                                       : [] { return ++wanted_asked, int32_t(0); };
            for (int mode = 0; mode < 4; mode++) {
                host_input = {3, 2, 0, 0, 0};
                render_field();
            }
            EXPECT_EQ(wanted_asked, 4);   // asked for shown fields only (the default mode is 0)
            StateStream w = state_writer();
            video_serialize(w);
            states[wanted] = w.buffer;
            frames[wanted].assign(frame_buffer, frame_buffer + 768 * 240);
        }
        EXPECT_EQ(states[0], states[1]);
        EXPECT_TRUE(std::all_of(frames[0].begin(), frames[0].end(), [](uint32_t p) { return p == 0x5A5A5Au; }));
        EXPECT_NE(std::count(frames[1].begin(), frames[1].end(), 0x5A5A5Au), 768 * 240);
    }
    // Only the shown modes ask.
    video_test_reset();
    build_runs_over_gradient();
    wanted_asked = 0;
    host_services.field_pixels_wanted = [] { return ++wanted_asked, int32_t(1); };
    const int32_t asked_after[4] = {1, 1, 1, 2};
    for (int32_t mode = 0; mode < 4; mode++) {
        static int32_t current;
        current = mode;
        host_services.runahead_field_mode = [] { return current; };
        render_field();
        EXPECT_EQ(wanted_asked, asked_after[mode]) << mode;
    }
}

TEST_F(FieldRendering, StateRoundTripRestoresEverything) {
    build_runs_over_gradient();
    int32_t extra = new_lct(1, 7, 1);
    dc_call(10, extra, 3, 5, 0xCAFEBABE);
    dc_call(17, 500, 3);
    dc_call(5, 2);   // plane B's FCT deleted: its plane shows nothing
    cpu.d[2] = 1;
    cpu.d[3] = 321;
    ptr_setstat(SS_PT);
    decoder.region[3] = 0x123;
    host_input = {5, 7, 1, 0, 0};
    render_field();
    render_field();

    StateStream w = state_writer();
    video_serialize(w);
    size_t entries = 0;
    for (const FctRecord& f : fct_table) entries += f.active ? f.entries.size() : 0;
    for (const LctRecord& l : lct_table) entries += l.active ? l.entries.size() : 0;
    EXPECT_EQ(w.buffer.size(), 1024 + 1536 + entries * 4 + 8 + 16 + 1156 + 112 + 28);
    std::vector<uint32_t> shown(frame_buffer, frame_buffer + 768 * 240);

    video_init();
    StateStream r = state_reader(w.buffer.data(), w.buffer.size());
    video_serialize(r);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.read_position, w.buffer.size());
    StateStream again = state_writer();
    video_serialize(again);
    EXPECT_EQ(again.buffer, w.buffer);
    EXPECT_EQ(lct_table[extra].entries[3 * 8 + 5], 0xCAFEBABEu);
    EXPECT_EQ(field_counter, 2u);
    EXPECT_EQ(pointer_signal.signal, 321);
    EXPECT_EQ(line_signal.countdown, 3);
    // The restored driver renders the same picture as the saved one would.
    host_input = {};
    render_field();
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), frame_buffer));
}

TEST_F(FieldRendering, BadStatesFailWithoutHarm) {
    build_runs_over_gradient();
    new_lct(0, 480, 0);
    StateStream w = state_writer();
    video_serialize(w);
    auto load = [](std::vector<uint8_t> bytes) {
        StateStream r = state_reader(bytes.data(), bytes.size());
        video_serialize(r);
        return r.failed;
    };
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    EXPECT_FALSE(load(w.buffer));
    // Truncated anywhere.
    for (size_t cut : {size_t(0), size_t(100), size_t(3000), w.buffer.size() - 1}) {
        EXPECT_TRUE(load(std::vector<uint8_t>(w.buffer.begin(), w.buffer.begin() + std::ptrdiff_t(cut)))) << cut;
        for (const FctRecord& f : fct_table)
            if (f.active) {
                EXPECT_EQ(f.entries.size(), size_t(std::max(f.length, 0)) + 1);
            }
        for (const LctRecord& l : lct_table)
            if (l.active) {
                EXPECT_EQ(l.entries.size(), size_t(std::max(l.lines, 0)) * 8);
            }
    }
    std::vector<uint8_t> bad = w.buffer;
    put32(bad, 1 * 32 + 8, 0x7FFFFFFF);   // FCT 1 length
    EXPECT_TRUE(load(bad));
    bad = w.buffer;
    put32(bad, 3 * 32, 2);   // FCT 3 active flag
    EXPECT_TRUE(load(bad));
    bad = w.buffer;
    put32(bad, 1024 + 0 * 24, 1);   // LCT id 0 active
    EXPECT_TRUE(load(bad));
    bad = w.buffer;
    put32(bad, 1024 + 1 * 24 + 8, uint32_t(-70000));   // LCT 1 lines
    EXPECT_TRUE(load(bad));
    // A plane register used as an index: ICF of plane A.
    bad = w.buffer;
    size_t registers = w.buffer.size() - 28 - 112 - 1156;
    put32(bad, registers + 1024 + 16 + 32 + 3 * 4, 64);
    EXPECT_TRUE(load(bad));
    EXPECT_LE(decoder.plane[0].icf, 63);
    render_field();   // whatever was loaded renders without harm
}
