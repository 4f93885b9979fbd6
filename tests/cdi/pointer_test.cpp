#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/os9/syscall.h"
#include "tests/cdi/video_test_support.h"
#include "tests/support/fatal_capture.h"

class Pointer : public ::testing::Test {
  protected:
    void SetUp() override { video_test_reset(); }
    void TearDown() override { log_level = 1; }
};

static uint32_t status(uint32_t (*call)(uint32_t), uint32_t code, uint32_t function, uint32_t d3 = 0) {
    cpu.d[2] = function;
    cpu.d[3] = d3;
    return call(code);
}

TEST_F(Pointer, GetStatusReportsButtonsAndPosition) {
    for (auto call : {ptr_getstat, ucm_getstat}) {
        host_input = {0, 0, 1, 1, 0};
        pointer_position = {767, 479};
        EXPECT_EQ(status(call, SS_PT, 0), 0u);
        EXPECT_EQ(cpu.d[0], 0x8003u);
        EXPECT_EQ(cpu.d[1], 767u << 16 | 479);
        host_input.button1 = 0;
        status(call, SS_PT, 0);
        EXPECT_EQ(cpu.d[0], 0x8002u);
        host_input = {};
        status(call, SS_PT, 0);
        EXPECT_EQ(cpu.d[0], 0x8000u);
    }
    LogCapture log;
    EXPECT_EQ(status(ptr_getstat, SS_PT, 1), E_UnkSvc);
    EXPECT_EQ(status(ptr_getstat, 0x12, 0), E_UnkSvc);
    EXPECT_NE(log.text().find("PTR getstat 59 fn 1\n"), std::string::npos);
    EXPECT_NE(log.text().find("PTR getstat 12 fn 0\n"), std::string::npos);
}

TEST_F(Pointer, SetStatusFunctionsOnBothDevices) {
    for (auto call : {ptr_setstat, ucm_setstat}) {
        current_process = &process_table[1];
        EXPECT_EQ(status(call, SS_PT, 1, 0xABCD1234), 0u);
        EXPECT_EQ(pointer_signal.signal, 0x1234);
        EXPECT_EQ(pointer_signal.pid, 2);
        EXPECT_EQ(status(call, SS_PT, 2), 0u);
        EXPECT_EQ(pointer_signal.signal, 0);
        EXPECT_EQ(status(call, SS_PT, 3, 0xFFF6002A), 0u);   // signed words
        EXPECT_EQ(pointer_position.x, -10);
        EXPECT_EQ(pointer_position.y, 42);
        EXPECT_EQ(status(call, SS_PT, 4), 0u);
        EXPECT_EQ(pointer_position.x, -10);
    }
    LogCapture log;
    EXPECT_EQ(status(ptr_setstat, SS_PT, 5), E_UnkSvc);
    EXPECT_EQ(status(ptr_setstat, SS_GC, 1), E_UnkSvc);   // SS_GC is the video device's
    EXPECT_NE(log.text().find("PTR setstat 59 fn 5\n"), std::string::npos);
    EXPECT_NE(log.text().find("PTR setstat 52 fn 1\n"), std::string::npos);
}

TEST_F(Pointer, CursorCallsStoreThePatternAndAreLogged) {
    LogCapture log;
    log_level = 2;
    for (uint32_t i = 0; i < 80; i++) guest_write16(0x10000 + i * 2, uint16_t(0x1000 + i));
    cpu.a[0] = 0x10000;
    cpu.d[4] = 32u << 16 | 40;   // width 32, 40 lines
    cpu.d[5] = 0xFFFF0002;
    EXPECT_EQ(status(ucm_setstat, SS_GC, 3, 0x0003FFFE), 0u);
    const GraphicsCursor& c = graphics_cursor;
    EXPECT_EQ(c.hotspot_x, 3);
    EXPECT_EQ(c.hotspot_y, -2);
    EXPECT_EQ(c.width, 32);
    EXPECT_EQ(c.lines, 32);
    EXPECT_EQ(c.resolution, 2);
    for (int i = 0; i < 32; i++) EXPECT_EQ(c.pattern[i], 0x1000 + 2 * i) << i;   // the first word of each line
    EXPECT_NE(log.text().find("GC fn 3 d3=0003fffe\n"), std::string::npos);

    cpu.d[4] = 0u << 16 | 2;   // width 0: words 0, the lines read as 0
    status(ucm_setstat, SS_GC, 3, 0);
    EXPECT_EQ(c.pattern[0], 0);
    EXPECT_EQ(c.pattern[1], 0);
    EXPECT_EQ(c.pattern[2], 0x1004);   // beyond the lines: as before

    EXPECT_EQ(status(ucm_setstat, SS_GC, 0, 0xFFFF0010), 0u);
    EXPECT_EQ(c.x, -1);
    EXPECT_EQ(c.y, 16);
    status(ucm_setstat, SS_GC, 1);
    EXPECT_EQ(c.shown, 1);
    status(ucm_setstat, SS_GC, 4, 0x80008080);
    EXPECT_EQ(c.colour, 0x80008080u);
    status(ucm_setstat, SS_GC, 5, 0x00050006);
    EXPECT_EQ(c.origin_x, 5);
    EXPECT_EQ(c.origin_y, 6);
    status(ucm_setstat, SS_GC, 6, 0x12348303);
    EXPECT_EQ(c.flash, 0x8303u);
    status(ucm_setstat, SS_GC, 2);
    EXPECT_EQ(c.shown, 0);
    EXPECT_EQ(status(ucm_setstat, SS_GC, 9, 7), 0u);   // unknown: nothing, success
    EXPECT_NE(log.text().find("GC fn 9 d3=00000007\n"), std::string::npos);
}

// A cursor of one pattern line with the leftmost and the last bit set.
static void simple_cursor(int32_t x, int32_t y, int32_t resolution, uint32_t colour) {
    GraphicsCursor& c = graphics_cursor;
    c = GraphicsCursor{};
    c.shown = 1;
    c.x = x;
    c.y = y;
    c.lines = 2;
    c.pattern[0] = 0x8001;
    c.pattern[1] = 0x8000;
    c.resolution = resolution;
    c.colour = colour;
}

static int lit_pixels() {
    return int(std::count_if(frame_buffer, frame_buffer + 768 * 240, [](uint32_t p) { return p != 0; }));
}

TEST_F(Pointer, CursorColours) {
    struct Case {
        uint32_t colour, expected;
    };
    const Case cases[] = {
        {0x80008080, 0x00FFFF}, {0x80000000, 0x000000}, {0x00800000, 0x7F0000},
        {0x80808080, 0xFFFFFF}, {0x7FFFFFFF, 0x7F7F7F}, {0x00000080, 0x00007F},
    };
    for (const Case& c : cases) {
        std::fill_n(frame_buffer, 768 * 240, 0x123456u);
        simple_cursor(100, 100, 0, c.colour);
        draw_cursor();
        EXPECT_EQ(frame_buffer[50 * 768 + 100], c.expected) << std::hex << c.colour;
    }
}

TEST_F(Pointer, CursorGeometryByResolution) {
    // Resolution 0: each bit 2 pixels wide, each pattern line on its own field row.
    simple_cursor(100, 100, 0, 0x80800000);
    graphics_cursor.hotspot_x = 4;
    graphics_cursor.origin_y = 2;
    draw_cursor();
    EXPECT_EQ(lit_pixels(), 6);
    for (int x : {96, 97, 126, 127}) EXPECT_EQ(frame_buffer[51 * 768 + x], 0xFF0000u) << x;
    EXPECT_EQ(frame_buffer[52 * 768 + 96], 0xFF0000u);
    EXPECT_EQ(frame_buffer[52 * 768 + 97], 0xFF0000u);
    // Resolution 2: 1 pixel wide, two pattern lines on one field row.
    std::fill_n(frame_buffer, 768 * 240, 0u);
    simple_cursor(100, 100, 2, 0x80800000);
    draw_cursor();
    EXPECT_EQ(lit_pixels(), 2);
    EXPECT_EQ(frame_buffer[50 * 768 + 100], 0xFF0000u);
    EXPECT_EQ(frame_buffer[50 * 768 + 115], 0xFF0000u);
    // Resolution 1: 1 pixel wide, a row per line.
    std::fill_n(frame_buffer, 768 * 240, 0u);
    simple_cursor(100, 100, 1, 0x80800000);
    draw_cursor();
    EXPECT_EQ(lit_pixels(), 3);
    EXPECT_EQ(frame_buffer[51 * 768 + 100], 0xFF0000u);
}

TEST_F(Pointer, CursorClipsAtTheEdges) {
    GraphicsCursor& c = graphics_cursor;
    c = GraphicsCursor{};
    c.shown = 1;
    c.colour = 0x80808080;
    c.lines = 32;
    std::fill_n(c.pattern, 32, uint16_t(0xFFFF));
    c.x = -10;   // 32 pixels wide from x -10: columns 0..21 visible
    c.y = 470;   // rows 235..250: 235..239 visible
    draw_cursor();
    EXPECT_EQ(lit_pixels(), 22 * 5);
    EXPECT_EQ(frame_buffer[239 * 768 + 21], 0xFFFFFFu);
    EXPECT_EQ(frame_buffer[239 * 768 + 22], 0u);
    std::fill_n(frame_buffer, 768 * 240, 0u);
    c.x = 760;
    c.y = -20;   // rows -10..21: 0..21 visible
    draw_cursor();
    EXPECT_EQ(frame_buffer[0 * 768 + 767], 0xFFFFFFu);
    EXPECT_EQ(lit_pixels(), 8 * 22);
    c.lines = 1000;   // never more than 32 lines
    c.y = 0;
    std::fill_n(frame_buffer, 768 * 240, 0u);
    draw_cursor();
    EXPECT_EQ(lit_pixels(), 8 * 32);
}

TEST_F(Pointer, CursorFlashes) {
    simple_cursor(10, 10, 0, 0x80808080);
    struct Case {
        uint32_t flash;
        int drawn_of_first_144;
    };
    const Case cases[] = {{0x0303, 72}, {0x8303, 144}, {0x0000, 144}, {0x0300, 144}, {0x0103, 36}, {0x0001, 0}};
    for (const Case& c : cases) {
        graphics_cursor.flash = c.flash;
        int drawn = 0;
        for (uint32_t field = 0; field < 144; field++) {
            field_counter = field;
            frame_buffer[5 * 768 + 10] = 0;
            draw_cursor();
            if (frame_buffer[5 * 768 + 10]) drawn++;
            if (c.flash == 0x0303) {
                EXPECT_EQ(frame_buffer[5 * 768 + 10] != 0, field % 72 < 36) << field;
            }
        }
        EXPECT_EQ(drawn, c.drawn_of_first_144) << std::hex << c.flash;
    }
    graphics_cursor.shown = 0;
    graphics_cursor.flash = 0;
    frame_buffer[5 * 768 + 10] = 0;
    draw_cursor();
    EXPECT_EQ(frame_buffer[5 * 768 + 10], 0u);
}

TEST_F(Pointer, RenderFieldDrawsTheCursorOnShownFieldsOnly) {
    simple_cursor(10, 10, 0, 0x80808080);
    render_field();
    EXPECT_EQ(frame_buffer[5 * 768 + 10], 0xFFFFFFu);   // over the black field
    host_services.runahead_field_mode = [] { return int32_t(2); };
    std::fill_n(frame_buffer, 768 * 240, 0u);
    render_field();
    EXPECT_EQ(frame_buffer[5 * 768 + 10], 0u);
    host_services = default_host_services();
}
