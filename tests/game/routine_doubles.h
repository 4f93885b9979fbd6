// Helpers for the game library's routine tests: guest strings and bytes, the
// arguments a double sees, and the parameter block of lib_exec.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "runtime/machine/machine_state.h"
#include "runtime/machine/translated.h"
#include "tests/support/translated_harness.h"

inline void put_guest_bytes(uint32_t address, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); i++) guest_write8(address + uint32_t(i), uint8_t(bytes[i]));
}

inline void put_guest_string(uint32_t address, const std::string& text) {
    put_guest_bytes(address, text);
    guest_write8(address + uint32_t(text.size()), 0);
}

inline std::string guest_string(uint32_t address, size_t limit = 256) {
    std::string s;
    for (size_t i = 0; i < limit; i++) {
        uint8_t b = guest_read8(address + uint32_t(i));
        if (b == 0) break;
        s += char(b);
    }
    return s;
}

inline std::string guest_bytes(uint32_t address, size_t count) {
    std::string s;
    for (size_t i = 0; i < count; i++) s += char(guest_read8(address + uint32_t(i)));
    return s;
}

// The parameter block a program's lib_exec builds, laid out here byte by byte
// from its table, independently of lib_exec.
inline std::string exec_block(const std::string& name, const std::vector<std::string>& args,
                       const std::vector<std::string>& envs) {
    uint32_t n = uint32_t(args.size()), m = uint32_t(envs.size()), arg_sum = 0, env_sum = 0;
    for (const std::string& a : args) arg_sum += uint32_t(a.size());
    for (const std::string& e : envs) env_sum += uint32_t(e.size());
    uint32_t A = arg_sum + n + 1, V = env_sum + m, p = (A + V) & 1;
    std::string b;
    for (const std::string& a : args) b += a + " ";
    if (n > 0) b.back() = '\0';
    b += '\r';
    if (p) b += '\0';
    for (const std::string& e : envs) b += e + " ";
    b.back() = '\0';
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; i++) b += char(uint8_t(v >> (24 - 8 * i)));
    };
    b += "\xFC\x01";
    put32(A + p + V + 6);
    b += name;
    b += '\0';
    if ((name.size() + 1) & 1) b += '\0';
    b += std::string("\0\r", 2);
    put32(0);
    uint32_t offset = 0;
    for (const std::string& a : args) {
        put32(offset);
        offset += uint32_t(a.size()) + 1;
    }
    put32(0);
    offset = A + p;
    for (const std::string& e : envs) {
        put32(offset);
        offset += uint32_t(e.size()) + 1;
    }
    put32(0);
    return b;
}
