// Save states and run-ahead on a running player (the kernel, the video driver
// showing a CLUT picture, an interpreted program redrawing it without end):
// the time to save and to restore a state, and the real fields per second at
// run-ahead depths 0 to 3 (60 is real time), with the host allocations made
// per real field.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/run_ahead.h"
#include "host/save_state.h"
#include "host/settings.h"
#include "host/smooth_motion.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/kernel.h"

static long allocations;

void* operator new(size_t size) {
    allocations += 1;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

static int32_t stop;
static int32_t real_fields_left;

static void count_real_field() {
    runahead_cooldown_tick();
    if (--real_fields_left <= 0) stop = 1;
}
static void quiet(const char*) {}
static void nothing() {}

static void set_up() {
    host_services = default_host_services();
    host_services.log_line = quiet;
    host_services.service_state_request = service_state_request;
    host_services.run_ahead = run_ahead;
    host_services.runahead_abort = runahead_abort;
    host_services.runahead_field_mode = runahead_field_mode;
    host_services.runahead_cooldown_tick = count_real_field;
    host_services.runahead_field_done = runahead_field_done;
    host_services.smooth_begin_blit = smooth_begin_blit;
    host_services.smooth_end_blit = smooth_end_blit;
    host_services.smooth_record_write = smooth_record_write;
    host_services.smooth_begin_field = smooth_begin_field;
    host_services.smooth_plane_flip = smooth_plane_flip;
    host_services.smooth_undo = smooth_undo;
    host_services.present_field = nothing;
    host_services.poll_input = nothing;
    guest_memory_init();
    build_dispatch_array_from(nullptr, 0);
    os9_init();
    video_init();
    audio_init();
    cd_reset();
    init_timers();
    uint32_t granted = 0;
    mem_alloc(0x300000, &granted);
    auto dc = [](uint32_t function, uint32_t d3, uint32_t d4, uint32_t d5) {
        cpu.d[2] = function;
        cpu.d[3] = d3;
        cpu.d[4] = d4;
        cpu.d[5] = d5;
        ucm_setstat(0x56);
    };
    dc(0, 0, 4, 0);
    uint32_t fct = cpu.d[0];
    dc(4, fct, 0, 0xC0000003);
    dc(4, fct, 1, 0xC1000008);
    dc(4, fct, 2, 0x40200000);
    dc(14, fct, 0, 0);
    for (uint32_t i = 0; i < 256; i++) decoder.clut[i] = (i * 0x010305u) & 0xFFFFFF;
    // Redraws the 384 x 240 picture at 0x200000 without end, a new byte each pass.
    const uint16_t program[] = {0x5290, 0x12C0, 0x5200, 0xB3C2, 0x6DF6, 0x2243, 0x5201, 0x1001, 0x60EE};
    for (uint32_t i = 0; i < 9; i++) guest_write16(0x300000 + 2 * i, program[i]);
    cpu = CpuState{};
    cpu.pc = 0x300000;
    cpu.a[0] = 0x3F0000;
    cpu.a[1] = 0x200000;
    cpu.d[2] = 0x200000 + 384 * 240;
    cpu.d[3] = 0x200000;
    cpu.a[7] = 0x3E0000;
    init_timers();
}

static void run_fields(int32_t n) {
    real_fields_left = n;
    stop = 0;
    run_until(&stop);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    set_up();
    run_fields(10);

    const int rounds = quick ? 5 : 200;
    StateStream image;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) build_state_image(image);
    double save = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++)
        if (load_state_image(image.buffer.data(), image.buffer.size()) != state_loaded) {
            std::printf("the state did not load\n");
            return 1;
        }
    double restore = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
    std::printf("state of %zu bytes: save %.3f ms, restore %.3f ms (checked, with the fall-back copy)\n",
                image.buffer.size(), save * 1000, restore * 1000);

    const int32_t fields = quick ? 20 : 600;
    for (int32_t depth = 0; depth <= 3; depth++) {
        runahead_frames = depth;
        run_fields(5);   // the snapshot buffer reaches its size
        long allocated = allocations;
        start = std::chrono::steady_clock::now();
        run_fields(fields);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("run-ahead depth %d: %.0f real fields per second (%.1f x real time, %.0f emulated fields per "
                    "second), %.1f host allocations per real field\n",
                    depth, fields / seconds, fields / seconds / 60, fields * (depth + 1) / seconds,
                    double(allocations - allocated) / fields);
    }
    return 0;
}
