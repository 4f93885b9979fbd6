// Set-up for the intro program's routine tests: a fresh kernel and drivers,
// the data area with A6 = data + 0x8000 and the module data its routines
// read, and a call helper that runs a routine twice (no yields; a yield at
// every back-edge) from the same guest, kernel and driver state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bumper/globals.h"
#include "bumper/routines.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/state_stream.h"
#include "tests/os9/kernel_support.h"

inline constexpr uint32_t bumper_data = 0x080000;
inline constexpr uint32_t bumper_a6 = bumper_data + 0x8000;
inline constexpr uint32_t bumper_sp = 0x0A0000;
inline constexpr uint32_t bumper_scratch = 0x1000;   // below the caller's A7: the routines' stack
inline constexpr uint32_t bumper_text = 0x0B0000;     // strings and buffers of the tests

using BumperCall = TwiceResult;

class BumperTest : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        video_init();
        audio_init();
        for (int r = 0; r < 8; r++) cpu.d[r] = 0xD0D00000u + uint32_t(r) * 0x1111u;
        for (int r = 0; r < 6; r++) cpu.a[r] = 0xA0A00000u + uint32_t(r) * 0x1111u;
        A6 = bumper_a6;
        A7 = bumper_sp;
        set_module_data();
    }

    // What the module's initialised data give: white space, digit and letter
    // classes, the heap's head record as a circle of one and its preset unit
    // size, the CSD path name, and the stack limit of a set-up stack.
    static void set_module_data() {
        for (uint32_t c = 0; c < 128; c++) {
            uint8_t bits = 0;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') bits |= 0x10;
            if (c >= '0' && c <= '9') bits |= 0x08;
            if (c >= 'a' && c <= 'z') bits |= 0x04;
            if (c >= 'A' && c <= 'Z') bits |= 0x02;
            bumper_char_class[c] = bits;
        }
        guest_write32(bumper_heap_base.address(), bumper_heap_base.address());
        guest_write32(bumper_heap_base.address() + 4, 0);
        bumper_heap_unit_size = 64;
        const char path[] = "/nvr/csd";
        for (uint32_t i = 0; i < sizeof path; i++) guest_write8(bumper_text + 0x3F00 + i, uint8_t(path[i]));
        bumper_csd_path_name = bumper_text + 0x3F00;
        bumper_stack_limit = bumper_a6 - 31288;
        bumper_stack_lowest = bumper_sp;
        bumper_stack_base = bumper_sp;
    }

    static void save_drivers(StateStream& s) {
        os9_serialize(s);
        video_serialize(s);
        audio_serialize(s);
        cd_serialize(s);
    }

    // Pushes the stack arguments (last first), runs `entry` twice (kernel and
    // driver state included) and pops them; `twice` false runs it once.
    BumperCall call(uint32_t entry, std::initializer_list<uint32_t> args = {}, bool twice = true) {
        return run_twice(entry, {.args = args, .twice = twice, .host = {host_stream(save_drivers, compare_kernel)}});
    }
    bool compare_kernel = true;

    // Guest bytes that changed outside the routines' stack and the given ranges.
    static std::vector<uint32_t> changed_outside(const BumperCall& c,
                                                 std::vector<std::pair<uint32_t, uint32_t>> allowed = {}) {
        std::vector<GuestRange> ranges = {{c.before.a[7] - bumper_scratch, c.before.a[7]}};
        for (auto& r : allowed) ranges.push_back({r.first, r.second});
        return changed_since(c.start, ranges);
    }

    // Every register but D0 (and those listed) as the call found it.
    static void expect_kept_but_d0(const BumperCall& c, std::vector<int> also_changed = {}) {
        for (int r = 1; r < 16; r++) {
            bool skip = false;
            for (int x : also_changed) skip = skip || x == r;
            if (skip) continue;
            const uint32_t now = r < 8 ? cpu.d[r] : cpu.a[r - 8];
            const uint32_t then = r < 8 ? c.before.d[r] : c.before.a[r - 8];
            if (r == 15) EXPECT_EQ(now, c.caller_sp) << "A7";
            else EXPECT_EQ(now, then) << (r < 8 ? "D" : "A") << (r & 7);
        }
    }

    static uint32_t put(uint32_t address, const std::string& bytes, bool nul = true) {
        for (size_t i = 0; i < bytes.size(); i++) guest_write8(address + uint32_t(i), uint8_t(bytes[i]));
        if (nul) guest_write8(address + uint32_t(bytes.size()), 0);
        return address;
    }
    static std::string cstr(uint32_t address) {
        std::string s;
        while (guest_read8(address) != 0 && s.size() < 4096) s += char(guest_read8(address++));
        return s;
    }
};
