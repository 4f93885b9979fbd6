// Game library routines through the run loop: block moves and fills,
// allocation and freeing in the heap arena, and string compares. Prints the
// time per call and the bytes per second of the block operations.
#include <cstdio>
#include <cstring>
#include <limits>

#include "game/lib/globals.h"
#include "game/lib/heap.h"
#include "game/lib/memory.h"
#include "game/lib/strings.h"
#include "bench/timed_run.h"
#include "runtime/machine/translated.h"

inline constexpr uint32_t data_area = 0x080000;

// One call of `entry` with the arguments pushed last first; seconds taken.
static double call(uint32_t entry, uint32_t a, uint32_t b, uint32_t c) {
    A7 = 0x0A0000;
    push32(c);
    push32(b);
    push32(a);
    return timed_run(entry);
}

static void report_block(const char* what, uint32_t entry, uint32_t a, uint32_t b, uint32_t c, uint32_t bytes,
                         int repeats) {
    double total = 0;
    for (int i = 0; i < repeats; i++) total += call(entry, a, b, c);
    std::printf("%-40s %10.1f MB/s  %10.1f us per call\n", what, bytes * double(repeats) / total / 1e6,
                total * 1e6 / repeats);
}

int main(int argc, char** argv) {
    bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    int repeats = quick ? 2 : 200;
    int calls = quick ? 1000 : 1000000;
    guest_memory_init();
    build_dispatch_array();
    yield_service = no_service;
    cpu = CpuState{};
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    A5 = data_area;
    expected_a5 = data_area;
    write32(heap_base.address(), heap_arena.address());
    heap_release_cursor = uint32_t(heap_areas.address() + 8 * 31);
    heap_release_min = 512;

    const uint32_t n = 0x10000;
    report_block("lib_memmove 64 KB, both even", lib_memmove_at, 0x200000, 0x300000, n, n, repeats);
    report_block("lib_memmove 64 KB, overlapping backwards", lib_memmove_at, 0x300002, 0x300000, n, n, repeats);
    report_block("lib_memmove 64 KB, different parity", lib_memmove_at, 0x200001, 0x300000, n, n, repeats);
    report_block("lib_memset 64 KB", lib_memset_at, 0x200000, 0x55, n, n, repeats);

    double total = 0;
    for (int i = 0; i < calls; i++) {
        total += call(lib_malloc_at, 40, 0, 0);
        total += call(lib_free_at, D0, 0, 0);
    }
    std::printf("%-40s %10.1f ns per pair\n", "lib_malloc(40) + lib_free", total * 1e9 / calls);

    for (uint32_t i = 0; i < 32; i++) {
        guest_write8(0x210000 + i, uint8_t('a' + i % 26));
        guest_write8(0x210100 + i, uint8_t('a' + i % 26));
    }
    total = 0;
    for (int i = 0; i < calls; i++) total += call(lib_strcmp_at, 0x210000, 0x210100, 0);
    std::printf("%-40s %10.1f ns per call\n", "lib_strcmp of two equal 32-byte strings", total * 1e9 / calls);
    return 0;
}
