// The pointer device (SS_PT) and the graphics cursor (SS_GC) with its drawing.
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/log.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"

GraphicsCursor graphics_cursor;
PointerPosition pointer_position = {384, 240};
PointerSignal pointer_signal = {0, 1};
int32_t previous_button1, previous_button2;

static int32_t high_word(uint32_t reg) { return int16_t(uint16_t(reg >> 16)); }
static int32_t low_word(uint32_t reg) { return int16_t(uint16_t(reg & 0xFFFF)); }

uint32_t ptr_getstat(uint32_t code) {
    uint32_t function = cpu.d[2] & 0xFFFF;
    if (code != SS_PT || function != 0) {
        log_message(1, "PTR getstat %x fn %x", code, function);
        return E_UnkSvc;
    }
    cpu.d[0] = 0x8000u | (host_input.button1 ? 1u : 0u) | (host_input.button2 ? 2u : 0u);
    cpu.d[1] = (uint32_t(pointer_position.x) & 0xFFFF) << 16 | (uint32_t(pointer_position.y) & 0xFFFF);
    return 0;
}

uint32_t ptr_setstat(uint32_t code) {
    uint32_t function = cpu.d[2] & 0xFFFF;
    if (code == SS_PT) {
        switch (function) {
        case 1:
            pointer_signal = {int32_t(cpu.d[3] & 0xFFFF), current_pid()};
            return 0;
        case 2:
            pointer_signal.signal = 0;
            return 0;
        case 3:
            pointer_position = {high_word(cpu.d[3]), low_word(cpu.d[3])};
            return 0;
        case 4:
            return 0;
        default:
            break;
        }
    }
    log_message(1, "PTR setstat %x fn %x", code, function);
    return E_UnkSvc;
}

uint32_t graphics_cursor_control(uint32_t function) {
    GraphicsCursor& c = graphics_cursor;
    if (log_level >= 2) log_message(2, "GC fn %x d3=%08x", function, cpu.d[3]);
    switch (function) {
    case 0:
        c.x = high_word(cpu.d[3]);
        c.y = low_word(cpu.d[3]);
        break;
    case 1:
        c.shown = 1;
        break;
    case 2:
        c.shown = 0;
        break;
    case 3: {
        c.hotspot_x = high_word(cpu.d[3]);
        c.hotspot_y = low_word(cpu.d[3]);
        c.width = high_word(cpu.d[4]);
        c.lines = low_word(cpu.d[4]);
        if (c.lines > 32) c.lines = 32;
        c.resolution = int32_t(cpu.d[5] & 0xFFFF);
        int32_t words = (c.width + 15) / 16;
        for (int32_t i = 0; i < c.lines; i++)
            c.pattern[i] = words == 0 ? 0 : guest_read16(cpu.a[0] + uint32_t(i * 2 * words));
        break;
    }
    case 4:
        c.colour = cpu.d[3];
        break;
    case 5:
        c.origin_x = high_word(cpu.d[3]);
        c.origin_y = low_word(cpu.d[3]);
        break;
    case 6:
        c.flash = cpu.d[3] & 0xFFFF;
        break;
    default:
        break;
    }
    return 0;
}

void draw_cursor() {
    const GraphicsCursor& c = graphics_cursor;
    if (!c.shown) return;
    uint32_t b = c.flash;
    uint32_t p = b & 0x7F, q = b >> 8 & 0x7F;
    if (b != 0 && p != 0) {
        uint32_t period = (p + q) * 12;
        uint32_t phase = field_counter % period;
        if (phase >= q * 12 && !(b & 0x8000)) return;
    }
    uint32_t level = c.colour & 0x80000000u ? 0xFF : 0x7F;
    uint32_t colour = (c.colour & 0x800000 ? level << 16 : 0) | (c.colour & 0x8000 ? level << 8 : 0) |
                      (c.colour & 0x80 ? level : 0);
    int64_t pixel_width = c.resolution != 0 ? 1 : 2;
    int64_t line_step = c.resolution == 2 ? 1 : 2;
    int64_t left = int64_t(c.x) - c.hotspot_x + c.origin_x;
    int64_t top = int64_t(c.y) - c.hotspot_y + c.origin_y;
    int32_t lines = c.lines < 32 ? c.lines : 32;
    for (int32_t i = 0; i < lines; i++) {
        int64_t row = (line_step * i + top) / 2;
        if (row < 0 || row >= frame_height) continue;
        uint32_t* out = frame_buffer + row * frame_width;
        for (int j = 0; j < 16; j++) {
            if (!(c.pattern[i] >> (15 - j) & 1)) continue;
            for (int64_t k = 0; k < pixel_width; k++) {
                int64_t x = left + j * pixel_width + k;
                if (x >= 0 && x < frame_width) out[x] = colour;
            }
        }
    }
}
