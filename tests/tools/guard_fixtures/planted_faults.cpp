// Planted faults for the host-state guard: host state kept across a call or a
// loop head in the two forms the compiler lets through. Each line marked
// "finding:" must be reported with that text, and no other line. Not compiled.
#include "runtime/machine/translated.h"

ROUTINE(counts_its_calls)
    COUNT(2);
    static uint32_t calls = 0;   // finding: static local
    calls += 1;
    CALL(lib_other);
    COUNT(2);
    D0 = calls;
    RTS();
END_ROUTINE(counts_its_calls)

ROUTINE(keeps_d2_on_the_host)
    COUNT(3);
    uint32_t saved;   // finding: host local 'saved' without an initialiser
    saved = D2;
    CALL(lib_other);
    COUNT(2);
    D2 = saved;
    RTS();
END_ROUTINE(keeps_d2_on_the_host)

ROUTINE(more_forms)
    COUNT(1);
    const uint8_t* source;                  // finding: host local 'source' without an initialiser
    uint32_t first = D0, second, third = 0; // finding: host local 'second' without an initialiser
    uint16_t lengths[4];                    // finding: host local 'lengths' without an initialiser
    unsigned long long wide;                // finding: host local 'wide' without an initialiser
    std::array<uint32_t, 2> pair;           // finding: host local 'pair' without an initialiser
  LOOP(walk);
    COUNT(4);
    if (D1 != 0) {
        static const uint32_t limit = 9;    // finding: static local
        int32_t step;                       // finding: host local 'step' without an initialiser
        step = int32_t(limit);
        D1 -= 1;
        AGAIN(walk);
    } else
        static int32_t misses = 0;          // finding: static local
    switch (D3) {
    case 1: uint32_t there; break;          // finding: host local 'there' without an initialiser
    default: break;
    }
    RTS();
END_ROUTINE(more_forms)
