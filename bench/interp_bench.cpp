// Interpreter speed on a sprite-drawing routine (bench/sprite_draw.s): guest
// instructions per second, decoded afresh each time, with the smooth-motion
// recorder off and on (a recorder that only counts).
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "guest_programs/sprite_draw.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"

inline constexpr uint32_t code_at = 0x300000;
inline constexpr uint32_t pixels_at = 0x310000;
inline constexpr uint32_t masks_at = 0x320000;
inline constexpr uint32_t screen_at = 0x400000;
inline constexpr uint32_t return_at = translated_range_start + 0x100;   // leaving the interpreter
inline constexpr uint32_t rows = 32;

static uint64_t writes_recorded;
static void count_write(uint32_t, uint32_t, uint32_t) { writes_recorded++; }

// Draws the sprite `draws` times; returns the seconds taken.
static double run(uint32_t draws) {
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < draws; i++) {
        cpu.a[0] = pixels_at;
        cpu.a[1] = screen_at + (i & 63) * 4;
        cpu.a[2] = masks_at;
        cpu.d[7] = rows - 1;
        cpu.a[7] = 0x8000 - 4;
        guest_write32(cpu.a[7], return_at);
        if (interp_run(code_at) != return_at) {
            std::fprintf(stderr, "the routine did not return\n");
            return 0;
        }
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

static void report(const char* what, uint32_t draws) {
    run(draws / 10 + 1);   // warm up
    int64_t before = cpu.instruction_count;
    double seconds = run(draws);
    int64_t instructions = cpu.instruction_count - before;
    std::printf("%-40s %8.1f million guest instructions/s  (%lld instructions, %.3f s)\n", what,
                double(instructions) / seconds / 1e6, (long long)instructions, seconds);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    uint32_t draws = quick ? 200 : 100000;
    guest_memory_init();
    guest_copy_in(code_at, guest_sprite_draw, guest_sprite_draw_size);
    for (uint32_t i = 0; i < 64 * rows; i++) guest_write8(pixels_at + i, uint8_t(i * 7 + 3));
    for (uint32_t i = 0; i < 8; i++) guest_write8(masks_at + i, uint8_t(0x5A + i));
    cpu.event_deadline = std::numeric_limits<int64_t>::max();

    report("sprite drawing", draws);
    host_services.smooth_record_write = count_write;
    smooth_write_recording = 1;
    report("sprite drawing, writes recorded", draws);
    smooth_write_recording = 0;
    return writes_recorded ? 0 : 1;
}
