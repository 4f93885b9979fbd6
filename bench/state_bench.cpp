// Save states and run-ahead, on two workloads:
// - a builder disc that plays like the game: the synthetic main module with
//   native game code that waits for each field by polling a flag that its
//   signal handler sets on the field signal, and does a field's work each
//   field (slot updates and collision tests in native code, sprites erased in
//   native code and drawn by interpreted drawing code, a page flip through
//   the game's FCTs and head and page LCTs);
// - the worst case: an interpreted program that redraws a picture without end
//   and never waits.
// For each: the real fields per second at run-ahead depths 0 to 3 (60 is real
// time), the emulated fields per second, and the host allocations made per
// real field; and the time to save and to restore a state.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/lib/startup.h"
#include "guest_programs/sprite_draw.h"
#include "host/host_main.h"
#include "host/platform/platform.h"
#include "host/run_ahead.h"
#include "host/save_state.h"
#include "host/settings.h"
#include "host/smooth_motion.h"
#include "host/wiring.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "runtime/power_on.h"
#include "tools/discbuild/discbuild.h"

static long allocations;

void* operator new(size_t size) {
    allocations += 1;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Out of line, so that no compiler sees free paired with a new expression.
[[gnu::noinline]] static void release(void* p) noexcept { std::free(p); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
// The nothrow forms too (the library's temporary buffers use them), so that
// every form is paired with its own delete.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    allocations += 1;
    return std::malloc(size ? size : 1);
}
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }

static void quiet(const char*) {}

// ---- the builder disc with native game code ---------------------------------

// Where the bench game keeps its sprite drawing code and data in its load block.
inline constexpr uint32_t sprite_code_offset = 0;
inline constexpr uint32_t sprite_pixels_offset = 0x1000;
inline constexpr uint32_t sprite_masks_offset = 0x2000;
inline constexpr uint32_t slot_table_offset = 0x3000;   // 21 slots of x, y, dx, dy words
inline constexpr uint32_t page_width = 416;
inline constexpr uint32_t sprite_rows = 24;
inline constexpr uint32_t drawn_sprites = 6;

inline constexpr uint32_t bench_handler_at = game_main_at + 0x200;

static void install_field_hook();

ROUTINE_DECL(bench_game_main, game_main_at, bench_handler_at);

#define DISPLAY_CONTROL(function, d3, d4, d5) \
    D0 = video_path;                          \
    D1 = SS_DC;                               \
    D2 = (function);                          \
    D3 = (d3);                                \
    D4 = (d4);                                \
    D5 = (d5);                                \
    TRAP0(I_SetStt)

// main(argc, argv, envp), served in place of the game's: the display and
// memory set-up, then one pass of the field loop per field for ever. The
// signal handler is an entry of its own.
ROUTINE(bench_game_main)
    COUNT(4);
    install_field_hook();
    push_args({bench_handler_at});
    CALL(lib_intercept);
    COUNT(6);
    A7 += 4;
    A7 -= 8;
    for (uint32_t i = 0; i < 7; i++) write8(A7 + i, uint8_t("/video"[i]));
    A0 = A7;
    D0 = 3;
    TRAP0(I_Open);
    COUNT(12);
    A7 += 8;
    video_path = D0 & 0xFFFF;
    D0 = 0x47420;   // the plane-A block: two pages and the display block
    D1 = 0x80;
    TRAP0(F_SRqCMem);
    COUNT(6);
    draw_buffer = A2;
    plane_A_buf0 = A2;
    plane_A_buf1 = A2 + 0x18620;
    D0 = 0x4D800;   // the plane-B block
    D1 = 0x81;
    TRAP0(F_SRqCMem);
    COUNT(4);
    plane_B_block = A2;
    plane_B_buf0 = A2;
    D0 = 0x1FC00;   // the load block
    D1 = 0x80;
    TRAP0(F_SRqCMem);
    COUNT(8);
    load_block = A2;
    // The sprite's drawing code as the disc supplies it, its pixels and masks,
    // and the slots' start positions and steps.
    for (uint32_t i = 0; i < guest_sprite_draw_size; i++)
        write8(A2 + sprite_code_offset + i, guest_sprite_draw[i]);
    for (uint32_t i = 0; i < 64 * sprite_rows; i++) write8(A2 + sprite_pixels_offset + i, uint8_t(i * 7 + 3));
    for (uint32_t i = 0; i < 8; i++) write8(A2 + sprite_masks_offset + i, uint8_t(0x5A + i));
    for (uint32_t s = 0; s < 21; s++) {
        uint32_t slot = A2 + slot_table_offset + 8 * s;
        write16(slot, uint16_t(10 + 13 * s));
        write16(slot + 2, uint16_t(8 + 9 * s));
        write16(slot + 4, uint16_t(1 + s % 3));
        write16(slot + 6, uint16_t(1 + s % 2));
    }
    // The game's display tables: an FCT of 150 instructions per plane, and per
    // plane a 4-line head LCT whose line 2 continues in one of two 480-line
    // page LCTs; each page LCT starts the display at its page buffer.
    DISPLAY_CONTROL(0, 0, 150, 0);   // DC_CrFCT
    COUNT(2);
    fct_A = D0 & 0xFFFF;
    DISPLAY_CONTROL(0, 1, 150, 0);
    COUNT(2);
    fct_B = D0 & 0xFFFF;
    DISPLAY_CONTROL(6, 0, 4, 1);     // DC_CrLCT, full resolution
    COUNT(2);
    lct_A_head = D0 & 0xFFFF;
    DISPLAY_CONTROL(6, 0, 480, 0);
    COUNT(2);
    lct_A0 = D0 & 0xFFFF;
    DISPLAY_CONTROL(6, 0, 480, 0);
    COUNT(2);
    lct_A1 = D0 & 0xFFFF;
    DISPLAY_CONTROL(6, 1, 4, 1);
    COUNT(2);
    lct_B_head = D0 & 0xFFFF;
    DISPLAY_CONTROL(6, 1, 480, 0);
    COUNT(2);
    lct_B0 = D0 & 0xFFFF;
    DISPLAY_CONTROL(6, 1, 480, 0);
    COUNT(2);
    lct_B1 = D0 & 0xFFFF;
    DISPLAY_CONTROL(4, fct_A, 0, 0xC0000003);
    DISPLAY_CONTROL(4, fct_A, 1, 0xC1000008);
    DISPLAY_CONTROL(4, fct_A, 2, 0x60000000);   // a signal instruction: the field signal
    D6 = 0x40000000 | plane_A_buf0;
    DISPLAY_CONTROL(10, lct_A0, 0, 0);          // DC_WrLI: line 0, column 0
    D6 = 0x40000000 | plane_A_buf1;
    DISPLAY_CONTROL(10, lct_A1, 0, 0);
    D6 = 0x40000000 | plane_B_buf0;
    DISPLAY_CONTROL(10, lct_B0, 0, 0);
    D6 = 0x40000000 | plane_B_buf0;
    DISPLAY_CONTROL(10, lct_B1, 0, 0);
    DISPLAY_CONTROL(12, fct_A, lct_A_head, 0);   // DC_FLnk
    DISPLAY_CONTROL(12, fct_B, lct_B_head, 0);
    D6 = 0;
    DISPLAY_CONTROL(13, lct_A_head, 2, lct_A0);  // DC_LLnk: head line 2 to page line 0
    D6 = 0;
    DISPLAY_CONTROL(13, lct_B_head, 2, lct_B0);
    DISPLAY_CONTROL(14, fct_A, fct_B, 0);        // DC_Exec
    DISPLAY_CONTROL(17, 500, 0, 0);              // signal 500 after the next field
    COUNT(2);
    page_A = 0;
    tick_count = 0;

  LOOP(field);
    COUNT(2);
    line_event = 0;
  LOOP(wait);
    COUNT(2);
    if (uint32_t(line_event) == 0) AGAIN(wait);

    // Slot motion: 21 slots bounce inside the page.
    COUNT(3);
    A3 = load_block + slot_table_offset;
    D6 = 20;
  LOOP(move);
    COUNT(14);
    {
        uint32_t x = read16(A3) + read16(A3 + 4), y = read16(A3 + 2) + read16(A3 + 6);
        if (x > page_width - 80) write16(A3 + 4, uint16_t(-int16_t(read16(A3 + 4))));
        if (y > 240 - sprite_rows - 8) write16(A3 + 6, uint16_t(-int16_t(read16(A3 + 6))));
        write16(A3, uint16_t(x & 0xFFFF));
        write16(A3 + 2, uint16_t(y & 0xFFFF));
    }
    A3 += 8;
    if (D6-- != 0) AGAIN(move);

    // Collision tests of every pair of slots (boxes of 32 by 24).
    COUNT(3);
    A3 = load_block + slot_table_offset;
    D6 = 20;
    D3 = 0;
  LOOP(outer);
    COUNT(3);
    A4 = A3 + 8;
    D5 = D6;
  LOOP(inner);
    COUNT(9);
    if (D5 != 0) {
        int32_t dx = int16_t(read16(A3)) - int16_t(read16(A4));
        int32_t dy = int16_t(read16(A3 + 2)) - int16_t(read16(A4 + 2));
        if (dx > -32 && dx < 32 && dy > -24 && dy < 24) D3 += 1;
        A4 += 8;
        D5 -= 1;
        AGAIN(inner);
    }
    COUNT(2);
    A3 += 8;
    if (D6-- != 0) AGAIN(outer);

    // The first six slots: erase from the background, then draw with the
    // disc's drawing code.
    COUNT(2);
    D6 = drawn_sprites - 1;
  LOOP(sprite);
    COUNT(12);
    {
        uint32_t slot = load_block + slot_table_offset + 8 * D6;
        uint32_t x = read16(slot) & ~3u, y = read16(slot + 2);
        uint32_t page = uint32_t(page_A) ? uint32_t(plane_A_buf1) : uint32_t(plane_A_buf0);
        A3 = page + y * page_width + x;
        A4 = uint32_t(plane_B_buf0) + y * 384 + x;
    }
    D5 = sprite_rows - 1;
  LOOP(erase);
    COUNT(20);
    for (uint32_t i = 0; i < 64; i += 4) write32(A3 + i, read32(A4 + i));
    A3 += page_width;
    A4 += 384;
    if (D5-- != 0) AGAIN(erase);
    COUNT(6);
    A1 = A3 - sprite_rows * page_width;
    A0 = load_block + sprite_pixels_offset;
    A2 = load_block + sprite_masks_offset;
    D7 = sprite_rows - 1;
    CALL_GUEST(load_block + sprite_code_offset);
    COUNT(1);
    if (D6-- != 0) AGAIN(sprite);

    // Show the page drawn into, as flip_A does.
    COUNT(6);
    page_A = 1 - uint32_t(page_A);
    D6 = 0;
    DISPLAY_CONTROL(13, lct_A_head, 2, uint32_t(page_A) ? uint32_t(lct_A1) : uint32_t(lct_A0));
    COUNT(3);
    tick_count += 1;
    AGAIN(field);

  // The signal handler, called by the library's trampoline with the signal.
  LABEL(handler, bench_handler_at);
    COUNT(4);
    if (arg(1) != 500) RTS();
    COUNT(2);
    line_event = 1;
    DISPLAY_CONTROL(17, 500, 0, 0);   // the next field's signal
    COUNT(1);
    RTS();
END_DOUBLE(bench_game_main)

// The measurement, at the end of each real field (fields of mode 0 and 1; the
// hidden fields never reach it): a warm-up, then phases at depths 0 to 3.
struct DiscPhase {
    double seconds;
    long allocations;
    uint32_t game_passes;
};
static DiscPhase disc_phases[4];
static int32_t disc_phase;   // -1 warming up
static int32_t disc_fields_in_phase;
static int32_t disc_fields_per_phase;
static std::chrono::steady_clock::time_point disc_phase_start;
static long disc_phase_allocations;
static uint32_t disc_phase_passes;
static bool field_hook_installed;
static bool disc_display_wrong;

struct BenchExit {};

struct SaveTimes {
    size_t bytes;
    double save;
    double restore;
    bool loaded;
};
static SaveTimes disc_save_times;
static SaveTimes time_save_and_restore(int rounds);
static int disc_save_rounds;

static void begin_disc_phase() {
    disc_fields_in_phase = 0;
    disc_phase_start = std::chrono::steady_clock::now();
    disc_phase_allocations = allocations;
    disc_phase_passes = tick_count;
}

static void disc_real_field() {
    runahead_cooldown_tick();
    disc_fields_in_phase += 1;
    const int32_t warm_up = 30;
    if (disc_phase < 0) {
        if (disc_fields_in_phase < warm_up) return;
        disc_phase = 0;
        runahead_frames = 0;
        begin_disc_phase();
        return;
    }
    if (disc_fields_in_phase < disc_fields_per_phase) return;
    DiscPhase& p = disc_phases[disc_phase];
    p.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - disc_phase_start).count();
    p.allocations = allocations - disc_phase_allocations;
    p.game_passes = tick_count - disc_phase_passes;
    // The page LCTs put plane A's display in the page buffers.
    uint32_t shown_at = decoder.plane[0].display_address;
    if (shown_at < uint32_t(plane_A_buf0) || shown_at >= uint32_t(plane_A_buf0) + 0x30C20) disc_display_wrong = true;
    if (++disc_phase == 4) {
        disc_save_times = time_save_and_restore(disc_save_rounds);
        throw BenchExit{};
    }
    runahead_frames = disc_phase;
    begin_disc_phase();
}

static void install_field_hook() {
    if (field_hook_installed) return;
    field_hook_installed = true;
    host_services.runahead_cooldown_tick = disc_real_field;
    host_services.log_line = quiet;
}

static std::string bench_program_path;
static int32_t bench_module_path(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s", bench_program_path.c_str());
    return int32_t(bench_program_path.size());
}
static void bench_exit(int) { throw BenchExit{}; }

// The whole program, headless, on a builder disc holding the synthetic main module.
static bool run_builder_disc(int32_t fields) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "qarvex_state_bench";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir / "program");
    bench_program_path = (dir / "program" / "qarvex.exe").string();
    std::string bin = (dir / "vorn.bin").string(), error;
    if (!discbuild_write("file cdi_vorn\n  vorn\nend\n", dir.string(), bin, (dir / "vorn.cue").string(), &error)) {
        std::printf("discbuild: %s\n", error.c_str());
        return false;
    }
    platform = native_platform();
    platform.module_path = bench_module_path;
    platform.exit_process = bench_exit;
    disc_phase = -1;
    disc_fields_in_phase = 0;
    disc_fields_per_phase = fields;
    field_hook_installed = false;
    std::string words[] = {"qarvex", "--headless", bin};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), nullptr};
    try {
        host_main(3, argv);
    } catch (const BenchExit&) {
        run_depth = 0;   // the run loop was left by the exit
        interp_depth = 0;
    }
    platform = headless_platform();
    host_services = default_host_services();
    runahead_frames = 0;
    disc_open(nullptr);
    fs::remove_all(dir, ignored);
    return disc_phase == 4;
}

// ---- the interpreted program that never waits ---------------------------------
static int32_t stop;
static int32_t real_fields_left;

static void count_real_field() {
    runahead_cooldown_tick();
    if (--real_fields_left <= 0) stop = 1;
}

static void no_routines() { build_dispatch_array_from(nullptr, 0); }

static void set_up() {
    host_services = default_host_services();
    wire_player_services(host_services);
    host_services.log_line = quiet;
    host_services.runahead_cooldown_tick = count_real_field;
    PowerOnParts parts;
    parts.build_entry_table = no_routines;
    power_on(parts);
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

// The time to save a state image of the machine as it is and to load it back
// (checked, with the fall-back copy of the running machine).
static SaveTimes time_save_and_restore(int rounds) {
    SaveTimes t{};
    StateStream image;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) build_state_image(image);
    t.save = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
    t.loaded = true;
    start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++) t.loaded = t.loaded && load_state_image(image.buffer.data(), image.buffer.size()) == state_loaded;
    t.restore = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
    t.bytes = image.buffer.size();
    return t;
}

static void print_save_times(const SaveTimes& t) {
    std::printf("  state of %zu bytes: save %.3f ms, restore %.3f ms (checked, with the fall-back copy)\n", t.bytes,
                t.save * 1000, t.restore * 1000);
}

static void print_depth(int32_t depth, int32_t fields, double seconds, long allocated) {
    std::printf("  run-ahead depth %d: %.0f real fields per second (%.1f x real time, %.0f emulated fields per "
                "second), %.1f host allocations per real field\n",
                depth, fields / seconds, fields / seconds / 60, fields * (depth + 1) / seconds,
                double(allocated) / fields);
}


int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int rounds = quick ? 5 : 200;
    const int32_t fields = quick ? 20 : 600;

    disc_save_rounds = rounds;
    if (!run_builder_disc(fields)) {
        std::printf("the builder disc did not run its phases\n");
        return 1;
    }
    if (disc_display_wrong) {
        std::printf("the builder disc's display did not show its pages\n");
        return 1;
    }
    std::printf("builder disc, native game code waiting for each field (per field: 21 slots moved, 210 pairs "
                "tested, %u sprites erased natively and drawn by interpreted code, a page flip; the game's FCTs and LCTs):\n",
                drawn_sprites);
    print_save_times(disc_save_times);
    if (!disc_save_times.loaded) {
        std::printf("the state did not load\n");
        return 1;
    }
    for (int32_t depth = 0; depth <= 3; depth++) {
        const DiscPhase& p = disc_phases[depth];
        print_depth(depth, fields, p.seconds, p.allocations);
        if (p.game_passes != uint32_t(fields)) {
            std::printf("  the game ran %u passes of its field loop in %d fields\n", p.game_passes, fields);
            return 1;
        }
    }

    set_up();
    run_fields(10);
    std::printf("worst case, an interpreted program that never waits:\n");
    SaveTimes t = time_save_and_restore(rounds);
    print_save_times(t);
    if (!t.loaded) {
        std::printf("the state did not load\n");
        return 1;
    }
    for (int32_t depth = 0; depth <= 3; depth++) {
        runahead_frames = depth;
        run_fields(5);   // the snapshot buffer reaches its size
        long allocated = allocations;
        auto start = std::chrono::steady_clock::now();
        run_fields(fields);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        print_depth(depth, fields, seconds, allocations - allocated);
    }
    return 0;
}
