// Field rendering cost: two full planes built through the display-control
// calls, rendered and mixed field after field. Prints fields per second for
// run-length CLUT7 over CLUT7, and for DYUV under run-length CLUT7 with the
// coding switched on every line.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/machine_state.h"

static uint32_t dc(uint32_t function, int32_t d3, int32_t d4 = 0, int32_t d5 = 0, uint32_t d6 = 0) {
    cpu.d[2] = function;
    cpu.d[3] = uint32_t(d3);
    cpu.d[4] = uint32_t(d4);
    cpu.d[5] = uint32_t(d5);
    cpu.d[6] = d6;
    if (ucm_setstat(0x56) != 0) std::fprintf(stderr, "DC fn %u failed\n", function);
    return cpu.d[0];
}

inline constexpr uint32_t picture_a = 0x200000;   // run-length CLUT7, 240 lines
inline constexpr uint32_t picture_b = 0x300000;   // CLUT7 or DYUV, 384 bytes a line

static uint32_t seed = 12345;
static uint32_t next_random() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
}

// Runs of 1 to 24 pixels and single pixels, as sprites and backgrounds give.
static void write_run_length_picture() {
    uint32_t at = picture_a;
    for (int line = 0; line < 240; line++) {
        int x = 0;
        while (x < 384) {
            uint32_t colour = next_random() & 0x7F;
            if (next_random() & 1) {
                guest_write8(at++, uint8_t(colour));
                x++;
            } else {
                int run = int(next_random() % 24) + 1;
                if (x + run >= 384) run = 0;
                guest_write8(at++, uint8_t(0x80 | colour));
                guest_write8(at++, uint8_t(run));
                x = run == 0 ? 384 : x + run;
            }
        }
    }
}

static void build_display(bool dyuv) {
    video_init();
    write_run_length_picture();
    for (uint32_t i = 0; i < 240 * 384; i++) guest_write8(picture_b + i, uint8_t(next_random()));

    uint32_t fct_a = dc(0, 0, 150, 0);
    uint32_t fct_b = dc(0, 1, 150, 0);
    uint32_t lct_a = dc(6, 0, 480, 0);
    uint32_t lct_b = dc(6, 1, 480, 0);
    int index = 0;
    auto fct = [&](uint32_t id, uint32_t instruction) { dc(4, int32_t(id), index++, int32_t(instruction)); };
    uint32_t icm = dyuv ? 0x0503 : 0x0303;
    fct(fct_a, 0xC0000000 | icm);
    fct(fct_a, 0xC1000000 | 0x0801);    // plane A keyed on colour 0, plane B opaque
    fct(fct_a, 0xC2000000);             // plane A in front
    fct(fct_a, 0xC4000000);             // key colour black
    fct(fct_a, 0x78000002);             // plane A run-length
    fct(fct_a, 0x40000000 | picture_a);
    fct(fct_a, 0xDB00003F);
    fct(fct_a, 0xCB108080);             // DYUV start values of plane B
    for (uint32_t bank = 0; bank < 2; bank++) {
        fct(fct_a, 0xC3000000 | bank);
        for (uint32_t c = 0; c < 64; c++) fct(fct_a, (0x80 + c) << 24 | ((next_random() << 8 | next_random()) & 0xFFFFFF));
    }
    index = 0;
    fct(fct_b, 0x40000000 | picture_b);
    fct(fct_b, 0xDC000030);
    for (uint32_t bank = 2; bank < 4; bank++) {
        fct(fct_b, 0xC3000000 | bank);
        for (uint32_t c = 0; c < 64; c++) fct(fct_b, (0x80 + c) << 24 | ((next_random() << 8 | next_random()) & 0xFFFFFF));
    }
    dc(12, int32_t(fct_a), int32_t(lct_a), 0);
    dc(12, int32_t(fct_b), int32_t(lct_b), 0);
    for (int line = 0; line < 480; line += 2) {
        // The coding switch: every other line plane B shows CLUT7 instead of DYUV.
        if (dyuv) dc(10, int32_t(lct_a), line, 0, 0xC0000000 | (line & 2 ? 0x0303 : 0x0503));
        dc(10, int32_t(lct_b), line, 0, 0xDC000000 | uint32_t(32 + line % 32));
        // Plane B's lines restart from their own address, as a scrolled picture's do.
        dc(10, int32_t(lct_b), line, 1, 0x40000000 | (picture_b + uint32_t(line / 2) * 384));
    }
    dc(10, int32_t(lct_a), 406, 1, 0x60000000);
    dc(14, int32_t(fct_a), int32_t(fct_b));
}

static double fields_per_second(bool dyuv, int fields) {
    build_display(dyuv);
    for (int i = 0; i < fields / 10 + 1; i++) render_field();   // warm up
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < fields; i++) render_field();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return fields / elapsed.count();
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int fields = quick ? 20 : 5000;
    guest_memory_init();
    std::printf("%-52s %10.0f fields/s\n", "run-length CLUT7 over CLUT7", fields_per_second(false, fields));
    std::printf("%-52s %10.0f fields/s\n", "DYUV under run-length CLUT7, coding switch per line",
                fields_per_second(true, fields));
    return 0;
}
