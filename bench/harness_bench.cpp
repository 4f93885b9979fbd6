// The test harness's cost: one twice-run call of a game library routine as
// the routine tests make it (arguments pushed, both runs, every difference
// looked for, the state of the first run left), with and without the kernel
// and driver state the library tests save and compare, and the fresh guest
// memory and dispatch array each test starts from.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "game/lib/memory.h"
#include "game/lib/strings.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/os9/kernel.h"
#include "tests/support/test_folder.h"
#include "tests/support/translated_harness.h"

static void kernel_and_drivers(StateStream& s) {
    os9_serialize(s);
    video_serialize(s);
    audio_serialize(s);
    cd_serialize(s);
}

// Microseconds per repetition of `action`.
static double per_call_us(int repeats, const std::function<void()>& action) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; i++) action();
    std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() * 1e6 / repeats;
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int repeats = quick ? 5 : 2000;
    std::filesystem::path saves = make_test_folder("harness_bench");
    std::snprintf(nvr_folder, sizeof nvr_folder, "%s", saves.string().c_str());

    std::printf("%-58s %10.2f us\n", "harness_reset (each test's fresh start)",
                per_call_us(quick ? 2 : 200, [] {
                    harness_reset();
                    take_snapshot();
                }));
    os9_init();
    video_init();
    audio_init();
    cpu.a[7] = 0x0A0000;
    for (uint32_t i = 0; i < 32; i++) {
        guest_write8(0x210000 + i, uint8_t('a' + i % 26));
        guest_write8(0x210100 + i, uint8_t('a' + i % 26));
    }
    const std::vector<HostState> kernel = {host_stream(kernel_and_drivers)};
    std::printf("%-58s %10.2f us\n", "twice-run of lib_strcmp, 32 equal bytes",
                per_call_us(repeats, [] {
                    run_twice(lib_strcmp_at, {.args = {0x210000, 0x210100}, .twice = true, .host = {}});
                }));
    std::printf("%-58s %10.2f us\n", "  the same with kernel and driver state",
                per_call_us(repeats, [&] {
                    run_twice(lib_strcmp_at, {.args = {0x210000, 0x210100}, .twice = true, .host = kernel});
                }));
    std::printf("%-58s %10.2f us\n", "twice-run of lib_memset, 64 KiB (16 pages written)",
                per_call_us(quick ? 2 : 200, [] {
                    run_twice(lib_memset_at, {.args = {0x200000, 0x55, 0x10000}, .twice = true, .host = {}});
                }));
    std::printf("%-58s %10.2f us\n", "for comparison: one run of lib_strcmp, no checks",
                per_call_us(repeats, [] {
                    cpu.a[7] -= 8;
                    guest_write32(cpu.a[7], 0x210000);
                    guest_write32(cpu.a[7] + 4, 0x210100);
                    run_once(lib_strcmp_at);
                    cpu.a[7] += 8;
                }));
    std::printf("%-58s %10.2f us\n", "for comparison: one run of lib_memset, 64 KiB, no checks",
                per_call_us(quick ? 2 : 200, [] {
                    cpu.a[7] -= 12;
                    guest_write32(cpu.a[7], 0x200000);
                    guest_write32(cpu.a[7] + 4, 0x55);
                    guest_write32(cpu.a[7] + 8, 0x10000);
                    run_once(lib_memset_at);
                    cpu.a[7] += 12;
                }));

    std::error_code ignored;
    std::filesystem::remove_all(saves, ignored);
    // Every twice-run above must have found its two runs alike.
    if (testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed()) {
        std::printf("a twice-run reported a difference\n");
        return 1;
    }
    return 0;
}
