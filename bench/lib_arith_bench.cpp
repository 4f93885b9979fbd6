// Cost of the game library's arithmetic helpers, called as translated code
// calls them (through the entry table, with the return address on the guest
// stack). Prints nanoseconds per call for the multiply and for the
// two divide paths.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "game/lib/arithmetic.h"

static constexpr uint32_t return_address = 0x0E0100;

static double per_call(uint32_t entry, uint32_t divisor_base, int calls) {
    uint32_t sink = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; i++) {
        D0 = 0x9E3779B9u * uint32_t(i + 1);
        D1 = divisor_base + uint32_t(i & 0xFF);
        push32(return_address);
        if (call_guest(entry) != return_address) std::abort();
        sink += D0;
    }
    double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    if (sink == 0x12345678) std::puts("");
    return ns / calls;
}

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int calls = quick ? 20000 : 20000000;
    build_dispatch_array();
    guest_memory_init();
    cpu = CpuState{};
    cpu.event_deadline = std::numeric_limits<int64_t>::max();
    A7 = 0x10000;

    std::printf("lib_mul32:                  %6.2f ns per call\n", per_call(lib_mul32_at, 3, calls));
    std::printf("lib_sdiv32, divisor <= FFFF: %6.2f ns per call\n", per_call(lib_sdiv32_at, 3, calls));
    std::printf("lib_smod32, divisor <= FFFF: %6.2f ns per call\n", per_call(lib_smod32_at, 3, calls));
    std::printf("lib_udiv32, divisor > FFFF:  %6.2f ns per call\n",
                per_call(lib_udiv32_at, 0x10003, calls));
    std::printf("instructions charged: %lld\n", static_cast<long long>(cpu.instruction_count));
    return 0;
}
