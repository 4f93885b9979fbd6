// Interpreter speed on guest loops of the kinds the disc supplies, each
// decoded afresh every time: a sprite copy loop (bench/sprite_copy.s), loops
// with calls and compares (bench/call_loop.s) that wait out a delay in a DBRA
// spin, in a SUBQ/BPL loop or not at all, and a sprite drawing routine
// (bench/sprite_draw.s). Prints guest instructions per second for each, and
// for the drawing routine also with the smooth-motion recorder on (a
// recorder that only counts). Beside each figure: how many of the counted
// instructions were really decoded. The passes of a branch to itself (the
// DBRA spin) after its first are counted but made at once, so a comparison
// with another core compares the same work only on the decoded figure.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "guest_programs/call_loop.h"
#include "guest_programs/sprite_copy.h"
#include "guest_programs/sprite_draw.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"

inline constexpr uint32_t draw_code_at = 0x300000;
inline constexpr uint32_t copy_code_at = 0x301000;
inline constexpr uint32_t loop_code_at = 0x302000;
inline constexpr uint32_t pixels_at = 0x310000;
inline constexpr uint32_t masks_at = 0x320000;
inline constexpr uint32_t table_at = 0x330000;
inline constexpr uint32_t screen_at = 0x400000;
inline constexpr uint32_t return_at = 0x0E0148;   // in the test program's translated code: leaving the interpreter
inline constexpr uint32_t rows = 32;

static uint64_t writes_recorded;
static void count_write(uint32_t, uint32_t, uint32_t) { writes_recorded++; }

// Sets up the registers of call i of a loop.
using SetUp = void (*)(uint32_t i);

static void draw_set_up(uint32_t i) {
    cpu.a[0] = pixels_at;
    cpu.a[1] = screen_at + (i & 63) * 4;
    cpu.a[2] = masks_at;
    cpu.d[7] = rows - 1;
}
static void copy_set_up(uint32_t i) {
    cpu.a[0] = pixels_at;
    cpu.a[1] = screen_at + (i & 63) * 4;
    cpu.d[7] = rows - 1;
}
static void loop_set_up(uint32_t) {
    cpu.a[0] = table_at;
    cpu.d[7] = 255;
}

// Calls the loop at `code` `calls` times; returns the seconds taken.
static double run(uint32_t code, SetUp set_up, uint32_t calls) {
    auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < calls; i++) {
        set_up(i);
        cpu.a[7] = 0x8000 - 4;
        guest_write32(cpu.a[7], return_at);
        if (interp_run(code) != return_at) {
            std::fprintf(stderr, "the routine did not return\n");
            return 0;
        }
    }
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count();
}

static void report(const char* what, uint32_t code, SetUp set_up, uint32_t calls) {
    run(code, set_up, calls / 10 + 1);   // warm up
    const int64_t before = cpu.instruction_count, skipped_before = interp_passes_skipped;
    double seconds = run(code, set_up, calls);
    const int64_t instructions = cpu.instruction_count - before;
    const int64_t decoded = instructions - (interp_passes_skipped - skipped_before);
    std::printf("%-44s %8.1f million guest instructions/s  (%lld instructions, %lld decoded (%.0f%%), %.3f s)\n",
                what, double(instructions) / seconds / 1e6, (long long)instructions, (long long)decoded,
                instructions > 0 ? 100.0 * double(decoded) / double(instructions) : 0.0, seconds);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    uint32_t calls = quick ? 200 : 100000;
    guest_memory_init();
    guest_copy_in(draw_code_at, guest_sprite_draw, guest_sprite_draw_size);
    guest_copy_in(copy_code_at, guest_sprite_copy, guest_sprite_copy_size);
    guest_copy_in(loop_code_at, guest_call_loop, guest_call_loop_size);
    for (uint32_t i = 0; i < 64 * rows; i++) guest_write8(pixels_at + i, uint8_t(i % 5 ? i * 7 + 3 : 0));
    for (uint32_t i = 0; i < 8; i++) guest_write8(masks_at + i, uint8_t(0x5A + i));
    for (uint32_t i = 0; i < 16; i++) guest_write16(table_at + 2 * i, uint16_t(i * 37 % 300));
    cpu.event_deadline = std::numeric_limits<int64_t>::max();

    report("sprite copy loop", copy_code_at, copy_set_up, calls);
    report("calls, compares and DBRA spins", loop_code_at, loop_set_up, calls / 2);
    report("calls, compares and SUBQ/BPL delay loops", loop_code_at + 4, loop_set_up, calls / 2);
    report("calls and compares", loop_code_at + 8, loop_set_up, calls / 2);
    report("sprite drawing", draw_code_at, draw_set_up, calls);
    host_services.smooth_record_write = count_write;
    smooth_write_recording = 1;
    report("sprite drawing, writes recorded", draw_code_at, draw_set_up, calls);
    smooth_write_recording = 0;
    return writes_recorded ? 0 : 1;
}
