// Set-up for the game library's routine tests: a fresh kernel (with its
// saves folder) and drivers, A5 at a fixed data area, and a call helper that
// runs a routine through the run loop twice (no yields; a yield at every
// back-edge) from the same guest, kernel and driver state and requires the
// same result.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/lib/globals.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/state_stream.h"
#include "tests/os9/kernel_support.h"

inline constexpr uint32_t test_a5 = 0x080000;
inline constexpr uint32_t test_sp = 0x0A0000;
inline constexpr uint32_t stack_scratch = 0x1000;   // below the caller's A7: the routines' own stack
inline constexpr uint32_t text_area = 0x0B0000;      // strings and buffers of the tests

// What a call leaves for the checks: the registers and guest memory at entry,
// the counts charged, the yields taken.
using LibCall = TwiceResult;

class LibTest : public KernelTest {
  protected:
    void SetUp() override {
        KernelTest::SetUp();
        video_init();
        audio_init();
        A5 = test_a5;
        expected_a5 = test_a5;
        A7 = test_sp;
        for (int r = 0; r < 8; r++) cpu.d[r] = 0xD0D00000u + uint32_t(r) * 0x1111u;
        for (int r = 0; r < 5; r++) cpu.a[r] = 0xA0A00000u + uint32_t(r) * 0x1111u;
        A6 = 0xA6A6A6A6u;
    }

    // What the module's initial data give the library: the digit (0x08) and
    // lower-case (0x04) classes, the heap's anchor and release settings, and
    // the CSD file's path name (at `csd_text`; 0: none).
    static void set_library_initial_data(uint32_t csd_text = text_area) {
        for (uint32_t c = 0; c < 128; c++) {
            uint8_t bits = 0;
            if (c >= '0' && c <= '9') bits |= 0x08;
            if (c >= 'a' && c <= 'z') bits |= 0x04;
            char_class[c] = bits;
        }
        guest_write32(heap_base.address(), heap_arena.address());
        heap_release_cursor = uint32_t(heap_areas.address() + 8 * 31);
        heap_release_min = 512;
        if (csd_text == 0) return;
        const char path[] = "/nvr/csd";
        for (uint32_t i = 0; i < sizeof path; i++) guest_write8(csd_text + i, uint8_t(path[i]));
        csd_path_name = csd_text;
    }

    static void save_drivers(StateStream& s) {
        os9_serialize(s);
        video_serialize(s);
        audio_serialize(s);
        cd_serialize(s);
    }

    // Pushes the arguments (last first), runs `entry` twice (kernel and driver
    // state included) and pops them again. `twice` false runs it once: for
    // calls on NVR files, whose host files and positions the kernel's state
    // record does not hold.
    LibCall call(uint32_t entry, std::initializer_list<uint32_t> args, bool twice = true) {
        return run_twice(entry, {.args = args, .twice = twice, .host = {host_stream(save_drivers, compare_kernel_state)}});
    }
    // Whether the kernel and driver state after both runs must be the same.
    bool compare_kernel_state = true;

    // The registers the library convention keeps (all but D0, D1, A0, A1).
    static void expect_kept(const LibCall& c) {
        for (int r = 2; r < 8; r++) EXPECT_EQ(cpu.d[r], c.before.d[r]) << "D" << r;
        for (int r = 2; r < 7; r++) EXPECT_EQ(cpu.a[r], c.before.a[r]) << "A" << r;
        EXPECT_EQ(A7, c.caller_sp) << "A7";
    }

    // Guest bytes that changed outside the routines' stack scratch and the
    // given ranges [first, second).
    static std::vector<uint32_t> changed_outside(const LibCall& c,
                                                 std::vector<std::pair<uint32_t, uint32_t>> allowed = {}) {
        std::vector<GuestRange> ranges = {{c.before.a[7] - stack_scratch, c.before.a[7]}};
        for (auto& r : allowed) ranges.push_back({r.first, r.second});
        return changed_since(c.start, ranges);
    }

    static void put(uint32_t address, const std::string& bytes) {
        for (size_t i = 0; i < bytes.size(); i++) guest_write8(address + uint32_t(i), uint8_t(bytes[i]));
    }
    static std::string get(uint32_t address, size_t n) {
        std::string s;
        for (size_t i = 0; i < n; i++) s += char(guest_read8(address + uint32_t(i)));
        return s;
    }
    static std::string cstr(uint32_t address) {
        std::string s;
        while (guest_read8(address) != 0 && s.size() < 4096) s += char(guest_read8(address++));
        return s;
    }
};
