// Set-up for the tests of the game core's display routines: the library
// fixture with a usable heap and CSD path, the module data the routines read,
// and test doubles for the routines of other subsystems. Every double writes
// what it was called with into a call log in guest memory, so that the runs
// with and without yields can be compared and the order of calls checked.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/core/buffer_clears.h"
#include "game/core/buffer_layout.h"
#include "game/lib/bindings.h"
#include "game/lib/csd.h"
#include "game/lib/globals.h"
#include "game/lib/heap.h"
#include "game/lib/strings.h"
#include "runtime/cdi/video.h"
#include "tests/game/lib_support.h"
#include "tests/game/routine_doubles.h"

// The call log: the count, then records of entry + 7 arguments, then the
// emulated clock (its low 32 bits) at each call.
inline constexpr uint32_t call_log_at = 0x0C0000;
inline constexpr uint32_t call_log_record = 32;
inline constexpr uint32_t call_log_capacity = 1024;
inline constexpr uint32_t call_clock_at = call_log_at + 4 + call_log_capacity * call_log_record;
inline constexpr uint32_t call_log_end = call_clock_at + 4 * call_log_capacity;

struct LoggedCall {
    uint32_t entry;
    uint32_t args[7];
    uint32_t clock;   // instruction_count at the call
};

inline void log_call(uint32_t entry) {
    uint32_t n = guest_read32(call_log_at);
    if (n >= call_log_capacity) return;
    uint32_t at = call_log_at + 4 + n * call_log_record;
    guest_write32(at, entry);
    for (int k = 1; k <= 7; k++) guest_write32(at + 4u * uint32_t(k), arg(k));
    guest_write32(call_clock_at + 4 * n, uint32_t(cpu.instruction_count));
    guest_write32(call_log_at, n + 1);
}

inline std::vector<LoggedCall> logged_calls() {
    std::vector<LoggedCall> calls;
    uint32_t n = guest_read32(call_log_at);
    for (uint32_t i = 0; i < n && i < call_log_capacity; i++) {
        LoggedCall c{};
        uint32_t at = call_log_at + 4 + i * call_log_record;
        c.entry = guest_read32(at);
        for (int k = 0; k < 7; k++) c.args[k] = guest_read32(at + 4u + 4u * uint32_t(k));
        c.clock = guest_read32(call_clock_at + 4 * i);
        calls.push_back(c);
    }
    return calls;
}

// A double that only records its call; D0 = a value made from the log count.
inline uint32_t recording_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = 0x5A5A0000u + guest_read32(call_log_at);
    return pop32();
}

// The clears of the graphics helpers, done as they are specified: zero bytes.
inline uint32_t clear_double(uint32_t entry) {
    log_call(entry);
    uint32_t size = entry == clear_buffer_384x240_at ? plane_B_page_size : plane_A_page_size;
    guest_fill(arg(1), 0, size);
    cpu.d[0] = 0;
    cpu.d[1] = 0;
    return pop32();
}

// The doubles of the routines of other subsystems.
inline void install_outside_doubles() {
    install_doubles({{clear_buffer_384x240_at, clear_double},
                     {clear_buffer_416x240_at, clear_double},
                     {attenuation_at, recording_double},
                     {ac_signal_process_at, recording_double},
                     {prepare_mod_dir_at, recording_double}});
}

// The CSD of the emulated player, with the video line's parameter text given.
inline std::string csd_with_video(const std::string& parameters) {
    const char* const lines[] = {"0::RV=\"1.1\":", "1:/cd:SP#27:", "2:/ap:AD#27:", nullptr,
                                 "4:/nvr:SZ#8:", "5:/ptr:CL=\"d\":", "6:CDDRIVE:SK#3:", "8:MONITOR:LI=\"525\":"};
    std::string text;
    for (const char* line : lines) {
        text += line ? std::string(line) : "3:/vid:" + parameters;
        text += '\r';
    }
    return text;
}

class CoreTest : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        set_library_initial_data();
        // The module data of the display set-up.
        put(display_pattern_a.address(), std::string("625") + '\0');
        put(display_pattern_b.address(), std::string("525") + '\0');
        put(setstat39_device_name.address(), std::string("/cd") + '\0');
        for (uint32_t i = 0; i < 12; i++) {
            pre_fct_A_words[i] = 0x10A00000u + i;
            pre_fct_B_words[i] = 0x10B00000u + i;
            post_fct_A_words[i] = 0x10C00000u + i;
            post_fct_B_words[i] = 0x10D00000u + i;
        }
        for (uint32_t i = 0; i < 8; i++) fct_tail_words[i] = 0x10E00000u + i;
        for (uint32_t i = 0; i < 16; i++) cursor_pattern[i] = uint16_t(0x8001u | (0x4000u >> i) | (i << 4));
        install_outside_doubles();
    }

    // Opens "/vid" as the game's video path.
    void open_video_path() {
        put(text_area + 0x40, std::string("/vid") + '\0');
        call(lib_open_at, {text_area + 0x40, 3});
        video_path = D0;
    }

    // The data area, the call log and the given ranges: where the routines may write.
    std::vector<uint32_t> changed_outside_data(const LibCall& c, std::vector<std::pair<uint32_t, uint32_t>> more = {}) {
        more.push_back({test_a5 - 14208, test_a5 + 2048});
        more.push_back({call_log_at, call_log_end});
        return changed_outside(c, more);
    }
};

// An LCT entry as the game addresses it: line numbers of a 480-line table.
inline uint32_t lct_cell(uint32_t id, uint32_t line, uint32_t column) {
    const LctRecord& l = lct_table[id];
    uint32_t row = l.full_resolution ? line : line / 2;
    return l.entries.at(size_t(row) * 8 + column);
}

inline uint32_t lct_jump(uint32_t target, uint32_t target_row) { return 0x20000000u | target << 12 | target_row; }
