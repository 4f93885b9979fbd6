// Set-up for the tests of the item and story routines: A5 at the library
// tests' data area, the routines of other subsystems served by doubles that
// log their calls into guest memory (so both runs of the twice-runner see
// the same), and helpers for the experience flags.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/lib/globals.h"
#include "runtime/machine/translated.h"
#include "tests/game/lib_support.h"
#include "tests/game/playfield_support.h"

class ItemsTest : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        install_doubles({{tell_what_got_at, logging_double},
                         {add_to_playfield_tools_at, logging_double},
                         {get_water_of_life_at, logging_double},
                         {kill_sprite_noflash_at, logging_double},
                         {set_new_map_at, logging_double}});
        guest_write32(wide_log_at, 0);
    }

    static void clear_log() { guest_write32(wide_log_at, 0); }
    static WideCall logged(uint32_t entry, std::vector<uint32_t> args) { return WideCall{entry, std::move(args)}; }

    static bool flag(uint32_t n) { return (experiences[n / 8] >> (n % 8)) & 1; }
    static void set_flag(uint32_t n) { experiences[n / 8] |= uint8_t(1u << (n % 8)); }
    static void clear_flags() {
        for (uint32_t i = 0; i < 32; i++) experiences[i] = 0;
    }
    static std::vector<uint8_t> flag_bytes() {
        std::vector<uint8_t> b;
        for (uint32_t i = 0; i < 32; i++) b.push_back(experiences[i]);
        return b;
    }

    // The data area and the call log: where the routines and doubles may write.
    static std::vector<uint32_t> changed_outside_data(const LibCall& c,
                                                      std::vector<std::pair<uint32_t, uint32_t>> more = {}) {
        more.push_back({wide_log_at, wide_log_end});
        return changed_outside(c, more);
    }
    template <typename G>
    static std::pair<uint32_t, uint32_t> bytes_of(const G& global, uint32_t size) {
        return {global.address(), global.address() + size};
    }
};
