// A running player for the save-state, run-ahead and smooth-motion tests: the
// player powered on as the program does it (with the test harness's entry
// table) and the host's player services, a plane-A picture at 0x200000 shown
// through a CLUT, and small interpreted guest programs outside the
// translated range.
#pragma once

#include <cstring>
#include <initializer_list>
#include <vector>

#include "host/options.h"
#include "host/osd.h"
#include "host/run_ahead.h"
#include "host/save_state.h"
#include "host/settings.h"
#include "host/smooth_motion.h"
#include "host/wiring.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/interpreter.h"
#include "runtime/power_on.h"
#include "tests/os9/kernel_support.h"

inline constexpr uint32_t picture_address = 0x200000;
inline constexpr uint32_t picture_bytes = 384 * 240;
inline constexpr uint32_t program_address = 0x300000;

inline void put_words(uint32_t at, std::initializer_list<uint16_t> words) {
    for (uint16_t w : words) {
        guest_write16(at, w);
        at += 2;
    }
}

// Fills the picture over and over with a byte that steps by one per pass.
//   loop: addq.l #1,(a0); move.b d0,(a1)+; addq.b #1,d0; cmpa.l d2,a1; blt loop
//         movea.l d3,a1; addq.b #1,d1; move.b d1,d0; bra loop
inline void write_picture_program(uint32_t at) {
    put_words(at, {0x5290, 0x12C0, 0x5200, 0xB3C2, 0x6DF6, 0x2243, 0x5201, 0x1001, 0x60EE});
}

inline uint32_t fnv_of(const void* data, size_t length) {
    return fnv1a32(static_cast<const uint8_t*>(data), length);
}

inline uint32_t machine_hash() {
    StateStream s = state_writer();
    serialize_machine(s);
    return fnv_of(s.buffer.data(), s.buffer.size());
}

class MachineTest : public KernelTest {
  protected:
    int32_t stop = 0;
    static inline int32_t picture_fct;

    void SetUp() override {
        KernelTest::SetUp();
        std::snprintf(saves_dir, sizeof saves_dir, "%s", saves.string().c_str());
        wire_player_services(host_services);
        power_on_player();
        smooth_reset();
        smooth_enabled = 0;
        runahead_frames = 0;
        runahead_cooldown = 0;
        runahead_start_pending = 0;
        state_request = 0;
        state_slot = 1;
        osd_fields_left = 0;
        osd_text[0] = 0;
        show_picture();
    }

    void TearDown() override {
        runahead_frames = 0;
        smooth_enabled = 0;
        smooth_reset();
        KernelTest::TearDown();
    }

    // The player switched on, without a main module. The test harness's fresh
    // start builds the entry table: every registered routine and its sentinel.
    static void power_on_player() {
        PowerOnParts parts;
        parts.build_entry_table = harness_reset;
        power_on(parts);
    }

    // One FCT: CLUT8 plane A from the picture, every CLUT entry its own colour.
    static void show_picture() {
        auto dc = [](uint32_t function, int32_t d3, int32_t d4, int32_t d5) {
            cpu.d[2] = function;
            cpu.d[3] = uint32_t(d3);
            cpu.d[4] = uint32_t(d4);
            cpu.d[5] = uint32_t(d5);
            return ucm_setstat(0x56);
        };
        dc(0, 0, 4, 0);
        int32_t fct = int32_t(cpu.d[0]);
        picture_fct = fct;
        dc(4, fct, 0, int32_t(0xC0000003));
        dc(4, fct, 1, int32_t(0xC1000008));
        dc(4, fct, 2, int32_t(0x40000000 | picture_address));
        dc(14, fct, 0, 0);
        for (uint32_t i = 0; i < 256; i++) decoder.clut[i] = (i * 0x010305u) & 0xFFFFFF;
        cpu = CpuState{};
        init_timers();
        // The program, its picture and its stack lie in allocated memory, below
        // the high water that bounds what a state stores.
        uint32_t granted = 0;
        if (mem_alloc(0x300000, &granted) != free_memory_start) ADD_FAILURE() << "test memory not at its place";
    }

    // Starts the picture program with its registers.
    static void start_picture_program() { start_picture_program_with_counter(0x3F0000); }
    // The same with the long it counts its steps in at `counter`.
    static void start_picture_program_with_counter(uint32_t counter) {
        write_picture_program(program_address);
        cpu.pc = program_address;
        cpu.a[0] = counter;
        cpu.a[1] = picture_address;
        cpu.d[2] = picture_address + picture_bytes;
        cpu.d[3] = picture_address;
        cpu.a[7] = 0x3E0000;
    }

    // Points the picture's display start at `address`.
    static void show_buffer(uint32_t address) {
        cpu.d[2] = 4;
        cpu.d[3] = uint32_t(picture_fct);
        cpu.d[4] = 2;
        cpu.d[5] = 0x40000000 | address;
        ucm_setstat(0x56);
    }

    // Runs the machine until `stop` is set by a hook.
    void run() {
        stop = 0;
        run_until(&stop);
    }
};
