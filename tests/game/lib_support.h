// Set-up for the game library's routine tests: a fresh kernel (with its
// saves folder) and drivers, A5 at a fixed data area, and a call helper that
// runs a routine through the run loop twice (no yields; a yield at every
// back-edge) from the same guest, kernel and driver state and requires the
// same result.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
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

struct LibCall {
    CpuState before;                 // at entry, arguments pushed
    std::vector<uint8_t> memory;     // guest memory at entry
    int64_t counts;                  // instruction counts charged
    int64_t yields;                  // yields of the run with yields
    uint32_t caller_sp;              // A7 before the arguments were pushed
};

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

    // Pushes the arguments (last first), runs `entry` twice and pops them again.
    // `twice` false runs it once: for calls on NVR files, whose host files and
    // positions the kernel's state record does not hold.
    LibCall call(uint32_t entry, std::initializer_list<uint32_t> args, bool twice = true) {
        const uint32_t pushed = push_args(args);
        LibCall result{cpu, {}, 0, 0, A7 + 4u * pushed};
        GuestSnapshot start = take_snapshot();
        result.memory = start.memory;
        StateStream kernel = state_writer();
        save_drivers(kernel);

        run_once(entry);
        GuestSnapshot first = take_snapshot();
        result.counts = cpu.instruction_count - start.cpu.instruction_count;
        if (!twice) {
            A7 += 4u * pushed;
            return result;
        }

        restore_snapshot(start);
        StateStream back = state_reader(kernel.buffer.data(), kernel.buffer.size());
        save_drivers(back);
        void (*saved_service)() = yield_service;
        static int64_t yields;
        yields = 0;
        yield_service = [] { yields++; };
        cpu.event_deadline = std::numeric_limits<int64_t>::min();
        run_guest(entry);
        yield_service = saved_service;
        cpu.event_deadline = start.cpu.event_deadline;
        result.yields = yields;
        GuestSnapshot second = take_snapshot();
        second.cpu.event_deadline = first.cpu.event_deadline;
        for (int r = 0; r < 8; r++) EXPECT_EQ(first.cpu.d[r], second.cpu.d[r]) << "D" << r << " with yields";
        for (int r = 0; r < 8; r++) EXPECT_EQ(first.cpu.a[r], second.cpu.a[r]) << "A" << r << " with yields";
        EXPECT_EQ(first.cpu.instruction_count, second.cpu.instruction_count) << "counts with yields";
        EXPECT_EQ(first.cpu.flag_c, second.cpu.flag_c) << "carry with yields";
        int reported = 0;
        for (size_t i = 0; i < first.memory.size() && reported < 4; i++)
            if (first.memory[i] != second.memory[i]) {
                ADD_FAILURE() << "guest byte " << std::hex << i << " differs with yields";
                reported++;
            }
        A7 += 4u * pushed;
        return result;
    }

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
        std::vector<uint32_t> out;
        uint32_t low = c.before.a[7] - stack_scratch, high = c.before.a[7];
        for (uint32_t a = 0; a < guest_memory_size; a++) {
            if (guest_ram[a] == c.memory[a]) continue;
            if (a >= low && a < high) continue;
            bool ok = false;
            for (auto& r : allowed) ok = ok || (a >= r.first && a < r.second);
            if (!ok) out.push_back(a);
        }
        return out;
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
