// Set-up for the tests of the hero's weapon and item use: a call log in
// guest memory wide enough for init_projectile's eleven arguments, and
// doubles of the routines these routines call that log each call and answer
// from guest memory, so that both runs of the twice-runner see the same.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "runtime/machine/translated.h"
#include "tests/game/hero_motion_support.h"
#include "tests/support/translated_harness.h"

inline constexpr uint32_t shot_log_at = 0x0D0000;   // count, then records of entry + 11 arguments
inline constexpr uint32_t shot_log_args = 11;
inline constexpr uint32_t shot_log_record = 4 + 4 * shot_log_args;
inline constexpr uint32_t shot_log_capacity = 64;
inline constexpr uint32_t shot_log_end = shot_log_at + 4 + shot_log_capacity * shot_log_record;
// The doubles' answers: init_sword_thrust's D0, hero_on_rope after
// init_rope, selected_tool after get_first_item, projectile_on_field's D0.

inline constexpr uint32_t answers_at = 0x0D2000;
inline constexpr uint32_t thrust_answer = answers_at;
inline constexpr uint32_t rope_answer = answers_at + 4;
inline constexpr uint32_t first_item_answer = answers_at + 8;
inline constexpr uint32_t on_field_answer = answers_at + 12;
inline constexpr uint32_t answers_end = answers_at + 16;

struct WeaponCall {
    uint32_t entry;
    std::vector<uint32_t> args;
    bool operator==(const WeaponCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const WeaponCall& c) {
    os << std::hex << "0x" << c.entry << "(" << std::dec;
    for (size_t i = 0; i < c.args.size(); i++) os << (i ? ", " : "") << int32_t(c.args[i]);
    return os << ")";
}

// Notes the call with its first `args` stack arguments (the rest 0).
inline void log_weapon_call(uint32_t entry, uint32_t args) {
    uint32_t n = guest_read32(shot_log_at);
    if (n >= shot_log_capacity) return;
    uint32_t at = shot_log_at + 4 + n * shot_log_record;
    guest_write32(at, entry);
    for (uint32_t k = 1; k <= shot_log_args; k++)
        guest_write32(at + 4 * k, k <= args ? guest_read32(cpu.a[7] + 4 * k) : 0);
    guest_write32(shot_log_at, n + 1);
}

inline std::vector<WeaponCall> weapon_calls() {
    std::vector<WeaponCall> calls;
    uint32_t n = guest_read32(shot_log_at);
    for (uint32_t i = 0; i < n && i < shot_log_capacity; i++) {
        uint32_t at = shot_log_at + 4 + i * shot_log_record;
        WeaponCall c{guest_read32(at), {}};
        uint32_t args = shot_log_args;
        while (args > 0 && guest_read32(at + 4 * args) == 0) args--;
        for (uint32_t k = 1; k <= args; k++) c.args.push_back(guest_read32(at + 4 * k));
        calls.push_back(c);
    }
    return calls;
}

// A call as the log shows it: trailing zero arguments left out.
inline WeaponCall weapon_call(uint32_t entry, std::vector<int32_t> args = {}) {
    while (!args.empty() && args.back() == 0) args.pop_back();
    WeaponCall c{entry, {}};
    for (int32_t a : args) c.args.push_back(uint32_t(a));
    return c;
}

// Doubles: each logs its call, changes what its routine would and returns.
template <uint32_t Args>
uint32_t logging_only(uint32_t entry) {
    log_weapon_call(entry, Args);
    return pop32();
}
inline uint32_t thrust_double(uint32_t entry) {
    log_weapon_call(entry, 0);
    cpu.d[0] = guest_read32(thrust_answer);
    return pop32();
}
inline uint32_t rope_double(uint32_t entry) {
    log_weapon_call(entry, 0);
    hero_on_rope = uint8_t(guest_read32(rope_answer));
    return pop32();
}
inline uint32_t first_item_double(uint32_t entry) {
    log_weapon_call(entry, 1);
    selected_tool = uint8_t(guest_read32(first_item_answer));
    return pop32();
}
inline uint32_t on_field_double(uint32_t entry) {
    log_weapon_call(entry, 1);
    cpu.d[0] = guest_read32(on_field_answer);
    return pop32();
}
// check_vulnerablility(slot, code) for the glove's code 104 as projectiles
// rule it: combat kind 7 always, others by bit 2 of their vulnerability byte.
inline uint32_t vulnerable_double(uint32_t entry) {
    log_weapon_call(entry, 2);
    const uint32_t slot = guest_read32(cpu.a[7] + 4);
    const uint32_t definition = sprite_defs + (slot - 1) * 176;
    const uint32_t key = guest_read16(slot_info[slot] + 4);
    cpu.d[0] = guest_read8(definition + 80) == 7 ? 1 : (vulnerability_bits[key - 1] & 4) != 0;
    return pop32();
}
// use_item(item) and use_rubies(n) as the inventory has them.
inline uint32_t use_item_double(uint32_t entry) {
    log_weapon_call(entry, 1);
    uint32_t item = guest_read32(cpu.a[7] + 4);
    cpu.d[0] = 0;
    if (item_quantity[item] != 0) {
        item_quantity[item] = uint16_t(item_quantity[item] - 1);
        cpu.d[0] = 1;
    }
    return pop32();
}
inline uint32_t use_rubies_double(uint32_t entry) {
    log_weapon_call(entry, 1);
    uint32_t n = guest_read32(cpu.a[7] + 4);
    cpu.d[0] = 0;
    if (n <= rubies) {
        rubies = uint16_t(rubies - n);
        cpu.d[0] = 1;
    } else {
        rubies_sign_pending = 1;
    }
    return pop32();
}

class HeroWeaponTest : public HeroMotionTest {
  protected:
    void SetUp() override {
        HeroMotionTest::SetUp();
        guest_write32(shot_log_at, 0);
    }
    static std::vector<std::pair<uint32_t, uint32_t>> log_writes() {
        return {{shot_log_at, shot_log_end}};
    }
};
