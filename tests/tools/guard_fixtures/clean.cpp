// What the host-state guard must accept: initialised host temporaries,
// constants, loops with their own counters, lambdas, casts and calls, and
// anything outside routine bodies. Not compiled.
#include "runtime/machine/translated.h"

static uint32_t file_counter;   // outside a routine: not the guard's business
uint32_t helper() {
    uint32_t x;
    static int calls;
    x = uint32_t(calls++);
    return x;
}

ROUTINE(everything_allowed)
    COUNT(4);
    // A comment that says static uint32_t x; and uint32_t y; changes nothing.
    log_message(1, "static uint32_t x; uint32_t y;");
    {
        uint32_t x = read16(A3) + read16(A3 + 4), y = read16(A3 + 2);
        uint8_t buffer[8] = {};
        uint8_t others[2]{};
        std::array<uint32_t, 2> pair{1, 2};
        auto twice = [](uint32_t v) { uint32_t r = v * 2; return r; };
        const char* name = R"(static int z; int w;)";
        write32(A3, twice(x) + y + buffer[0] + others[1] + pair[0] + uint32_t(name[0]));
    }
    static constexpr uint32_t table[3] = {1, 2, 3};
    for (uint32_t i = 0; i < 3; i++) write8(A7 + i, uint8_t(table[i]));
    D0 = uint32_t(int16_t(D1)) * 2;
    A0 = D0 < D1 ? D0 : D1;
    push_args({D0, D1});
    CALL(lib_other);
  LOOP(again);
    COUNT(2);
    if (uint32_t(D2) == 0) AGAIN(again);
    switch (D4) {
    case 0: {
        int32_t delta = int32_t(D5);
        D5 = uint32_t(delta + 1);
        break;
    }
    default: break;
    }
    do {
        D6 -= 1;
    } while (D6 != 0);
    struct Local { int a; } local{3};
    D7 = uint32_t(local.a);
    RTS();
END_ROUTINE(everything_allowed)

ROUTINE(a_second_one)
    COUNT(1);
    RTS();
END_ROUTINE(a_second_one)
