// Set-up for the tests of the game's audio routines: the core fixture with an
// audio path, the play structures and effect buffers at fixed addresses, the
// module data the routines read, and doubles for the routines of the real-time
// play and recovery and for the bindings whose effects the tests script. Every
// double records its call (entry and arguments, or the values named below) in
// the call log of core_support.h.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <limits>
#include <vector>

#include "game/core/signal_handler.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/stream/audio_setup.h"
#include "game/stream/play_structures.h"
#include "game/stream/sound_effects.h"
#include "game/stream/streamed_music.h"
#include "game/stream/voice_overs.h"
#include "runtime/cdi/audio.h"
#include "runtime/os9/kernel.h"
#include "tests/game/core_support.h"

namespace audio_test {

// The real-time play block (as init_rtr carves it) and the effect buffers.
inline constexpr uint32_t rtr_at = 0x0B8000;
inline constexpr uint32_t buf_a_at = 0x0D0000;   // 32,768 bytes
inline constexpr uint32_t buf_b_at = 0x0D8000;   // 11,862 bytes
inline constexpr uint32_t script_at = 0x0C1000;  // play_error's results: count, next, then the longs
inline constexpr uint32_t ss_play_mode_at = 0x0C1100;

inline constexpr uint32_t pcl_at(uint32_t k) { return rtr_at + 346 + 28 * k; }

// What the scripted ss_play does besides recording its call.
enum SsPlayMode : uint32_t {
    play_ends = 0,        // D0 = 0; the record's end has come (play_done = 1)
    play_refused = 1,     // D0 = -1, nothing else
    play_unflagged = 2,   // D0 = 0; the play has finished at an end of file (status 0x0180)
    music_arrives = 3,    // D0 = 0; the first music sector has come (music_half = 1)
    play_silent = 4,      // D0 = 0, nothing else
};

inline void log_values(uint32_t entry, std::initializer_list<uint32_t> values) {
    log_call(entry);
    uint32_t n = guest_read32(call_log_at);
    uint32_t at = call_log_at + 4 + (n - 1) * call_log_record;
    uint32_t k = 1;
    for (uint32_t v : values) guest_write32(at + 4 * k++, v);
}

// set_pcb and set_pcl store their arguments, init_error_buffer writes its
// record, as their routines do.
inline uint32_t set_pcb_double(uint32_t entry) {
    log_call(entry);
    uint32_t pcb = play_pcb;
    guest_write16(pcb + pcb_stat, uint16_t(arg(1)));
    guest_write16(pcb + pcb_sig, uint16_t(arg(2)));
    guest_write32(pcb + pcb_rec, arg(3));
    guest_write32(pcb + pcb_chan, arg(4));
    guest_write16(pcb + pcb_achan, uint16_t(arg(5)));
    guest_write32(pcb + pcb_video_cil, arg(6));
    guest_write32(pcb + pcb_audio_cil, arg(7));
    guest_write32(pcb + pcb_data_cil, arg(8));
    return pop32();
}

inline uint32_t set_pcl_double(uint32_t entry) {
    log_call(entry);
    uint32_t pcl = arg(1);
    guest_write8(pcl + pcl_ctrl, uint8_t(arg(2)));
    guest_write8(pcl + pcl_sm, uint8_t(arg(3)));
    guest_write8(pcl + pcl_ci, uint8_t(arg(4)));
    guest_write16(pcl + pcl_sig, uint16_t(arg(5)));
    guest_write32(pcl + pcl_nxt, arg(6));
    guest_write32(pcl + pcl_buf, arg(7));
    guest_write32(pcl + pcl_sz, arg(8));
    guest_write32(pcl + pcl_error, arg(9));
    guest_write32(pcl + pcl_cnt, arg(10));
    return pop32();
}

inline uint32_t init_error_buffer_double(uint32_t entry) {
    log_call(entry);
    uint32_t record = pcl_error_record.address() + 30 * arg(1);
    guest_write32(record, 27);
    guest_write8(record + 4, 0);
    guest_write16(record + 6, 0);
    guest_write16(record + 8, 0);
    guest_write8(record + 26, 0);
    cpu.d[0] = record;
    return pop32();
}

// play_error: the next result of the script (0 when it is used up); the log
// holds play_failed at the call.
inline uint32_t play_error_double(uint32_t entry) {
    log_values(entry, {play_failed});
    uint32_t count = guest_read32(script_at), next = guest_read32(script_at + 4);
    cpu.d[0] = next < count ? guest_read32(script_at + 8 + 4 * next) : 0;
    guest_write32(script_at + 4, next + 1);
    return pop32();
}

inline uint32_t ss_play_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = 0;
    switch (guest_read32(ss_play_mode_at)) {
    case play_ends:
        play_done = 1;
        break;
    case play_refused:
        cpu.d[0] = 0xFFFFFFFFu;
        break;
    case play_unflagged:
        guest_write16(play_pcb, 0x0180);
        break;
    case music_arrives:
        music_half = 1;
        break;
    default:
        break;
    }
    return pop32();
}

// The field wait: the log holds the sound level and the driver's
// left-to-left attenuation at the call.
inline uint32_t field_wait_double(uint32_t entry) {
    log_values(entry, {attenuation_level, uint32_t(audio.audio_attenuation[0])});
    cpu.d[0] = 0;
    return pop32();
}

// lib_sigmask: the mask level, then the queue head, the current effect and
// audio_flags at the call.
inline uint32_t sigmask_double(uint32_t entry) {
    log_values(entry, {arg(1), effect_queue, current_effect, audio_flags});
    cpu.d[0] = 0;
    return pop32();
}

// The audio fixture: the real attenuation, effects and music routines and
// bindings, the doubles above for the rest.
class StreamTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        install_stream_doubles();
        put(text_area + 0x40, std::string("/ap") + '\0');
        call(lib_open_at, {text_area + 0x40, 3});
        audio_path = D0;
        ASSERT_NE(audio_path, 0xFFFFFFFFu);
        rtr_block = rtr_at;
        play_pcb = rtr_at;
        video_cil = rtr_at + 26;
        audio_cil = rtr_at + 154;
        data_cil = rtr_at + 218;
        for (uint32_t k = 0; k < 6; k++) guest_write32(play_pcl0.address() + 4 * k, pcl_at(k));
        effects_buf_a = buf_a_at;
        effects_buf_b = buf_b_at;
        rtr_data_path = 0x77;
        for (uint32_t k = 0; k < 16; k++) bit_masks[k] = uint16_t(1u << k);
        const uint8_t effects[16] = {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 5, 4, 3, 2};
        for (uint32_t n = 0; n < 16; n++) sound_to_effect[n] = effects[n];
        set_lengths({2, 1, 3, 2, 4, 1});
        for (uint32_t i = 0; i < 7; i++) effect_block_offsets[i] = 2304 * i;
        put(music_file_name.address(), std::string("/cd/music") + '\0');
        guest_write16(ac_signal_table_at, uint16_t(ac_music_end_offset));
        guest_write16(ac_signal_table_at + 2, uint16_t(ac_music_buffer_offset));
        guest_write32(ss_play_mode_at, play_ends);
        script({});
        guest_write32(call_log_at, 0);
    }

    void install_stream_doubles() {
        install_doubles({{clear_buffer_416x240_at, clear_double},
                         {abort_rtrs_at, recording_double},
                         {set_pcb_at, set_pcb_double},
                         {set_pcl_at, set_pcl_double},
                         {init_error_buffer_at, init_error_buffer_double},
                         {play_error_at, play_error_double},
                         {lib_lseek_at, recording_double},
                         {ss_play_at, ss_play_double},
                         {ss_abort_at, recording_double},
                         {lib_send_at, recording_double},
                         {wait_for_line_event_at, field_wait_double}});
    }

    static void set_lengths(std::initializer_list<uint8_t> lengths) {
        uint32_t e = 0;
        for (uint8_t l : lengths) effect_lengths[e++] = l;
    }

    // play_error's results, in order.
    static void script(std::initializer_list<uint32_t> results) {
        guest_write32(script_at, uint32_t(results.size()));
        guest_write32(script_at + 4, 0);
        uint32_t k = 0;
        for (uint32_t r : results) guest_write32(script_at + 8 + 4 * k++, r);
    }

    // The two sound maps as init_audio leaves them, made through the real driver.
    void set_up_audio() {
        call(init_audio_at, {});
        guest_write32(call_log_at, 0);
    }

    // The game's signal handler as the process's intercept routine, through
    // its jump-table entry.
    void install_signal_handler() {
        guest_write16(jt_signal_handler.address(), 0x4EF9);
        guest_write32(jt_signal_handler.address() + 2, signal_handler_at);
        call(lib_intercept_at, {jt_signal_handler.address()});
        guest_write32(call_log_at, 0);
    }

    // A routine of the signal handler's side, run as inside a delivery (the
    // process's signals held), through the twice-runner: in the run with a
    // yield at every back-edge, `signal` is queued for the process at each
    // yield. Both runs must end alike, and the signals wait. Gives the yields.
    int64_t call_with_signals_held(uint32_t entry, std::initializer_list<uint32_t> args, uint32_t signal) {
        process_table[0].signal_mask = 1;
        process_table[0].signal_count = 0;
        static uint32_t queued;
        static void (*harness_service)();
        static int32_t held, depth;
        queued = signal;
        held = -1;
        depth = -1;
        auto run = [entry] {
            harness_service = yield_service;
            const bool with_yields = cpu.event_deadline == std::numeric_limits<int64_t>::min();
            if (with_yields)
                yield_service = [] {
                    harness_service();
                    queue_signal(1, queued);
                    deliver_signal();
                };
            run_guest(entry);
            if (with_yields) {
                held = process_table[0].signal_count;
                depth = process_table[0].context_depth;
            }
            yield_service = harness_service;
        };
        LibCall c = run_twice(run, {.args = args, .twice = true, .host = {host_stream(save_drivers, false)}});
        EXPECT_EQ(depth, 0) << "no signal was delivered";
        EXPECT_EQ(held, std::min<int64_t>(signal_queue_capacity, c.yields)) << "the signals wait";
        process_table[0].signal_count = 0;
        process_table[0].signal_mask = 0;
        return c.yields;
    }

    static uint32_t record(uint32_t e) { return effect_records.address() + effect_record_bytes * e; }
    static uint8_t flags_of(uint32_t e) { return guest_read8(record(e) + effect_flags); }

    // Calls of one entry from the log, in order.
    static std::vector<LoggedCall> calls_of(uint32_t entry) {
        std::vector<LoggedCall> out;
        for (const LoggedCall& c : logged_calls())
            if (c.entry == entry) out.push_back(c);
        return out;
    }
};

}  // namespace audio_test
