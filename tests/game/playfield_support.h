// Set-up for the tests of the playfield's routines: a call log in guest
// memory wide enough for ten arguments and long enough for a loop of calls,
// doubles that write into it, and the buffers of a small playfield.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/lib/globals.h"
#include "runtime/machine/translated.h"
#include "tests/game/core_support.h"

inline constexpr uint32_t wide_log_at = 0x0C2000;   // count, then records of entry + 10 arguments
inline constexpr uint32_t wide_log_args = 10;
inline constexpr uint32_t wide_log_record = 4 + 4 * wide_log_args;
inline constexpr uint32_t wide_log_capacity = 320;
inline constexpr uint32_t wide_log_end = wide_log_at + 4 + wide_log_capacity * wide_log_record;

struct WideCall {
    uint32_t entry;
    std::vector<uint32_t> args;
    bool operator==(const WideCall&) const = default;
};

inline void wide_log(uint32_t entry) {
    uint32_t n = guest_read32(wide_log_at);
    if (n >= wide_log_capacity) return;
    uint32_t at = wide_log_at + 4 + n * wide_log_record;
    guest_write32(at, entry);
    for (uint32_t k = 1; k <= wide_log_args; k++) guest_write32(at + 4 * k, guest_read32(cpu.a[7] + 4 * k));
    guest_write32(wide_log_at, n + 1);
}

// The calls logged, each with its first `args` arguments.
inline std::vector<WideCall> wide_calls(uint32_t args) {
    std::vector<WideCall> calls;
    uint32_t n = guest_read32(wide_log_at);
    for (uint32_t i = 0; i < n && i < wide_log_capacity; i++) {
        uint32_t at = wide_log_at + 4 + i * wide_log_record;
        WideCall c{guest_read32(at), {}};
        for (uint32_t k = 1; k <= args; k++) c.args.push_back(guest_read32(at + 4 * k));
        calls.push_back(c);
    }
    return calls;
}

// A double that records its call and returns; D0 = 0.
inline uint32_t logging_double(uint32_t entry) {
    wide_log(entry);
    cpu.d[0] = 0;
    return pop32();
}
