// Set-up for the tests of the full-screen sequences: the game's display and
// play globals at test addresses, the real play-structure routines, and
// doubles for everything else that log their calls in guest memory. The
// doubles of ss_play, pt_read and wait_for_line_event follow scripts in guest
// memory (one byte per call, by the call's number), so that both runs of a
// twice-run see the same plays, buttons and fields.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/lib/globals.h"
#include "game/sequences/presentation.h"
#include "tests/game/core_support.h"

namespace sequence_doubles {

// Script counters and tables.
inline constexpr uint32_t script_at = 0x0D1000;   // +0 pt_read calls, +4 fields, +8 ss_play calls
inline constexpr uint32_t read_script = 0x0D2000;    // per pt_read call
inline constexpr uint32_t field_script = 0x0D4000;   // per field
inline constexpr uint32_t play_script_at = 0x0D1100; // per ss_play call
inline constexpr uint32_t script_size = 0x2000;
inline constexpr uint32_t script_end = field_script + script_size;
// set_icf's calls (lct, level), counted at script_at + 12: they and the
// fields and pointer reads are counted apart from the call log, which holds
// the other calls of a sequence.
inline constexpr uint32_t icf_log = 0x0D8000, icf_log_capacity = 2048;

// What a script byte does.
inline constexpr uint8_t ev_press = 1, ev_done = 2, ev_pcl = 4, ev_record = 8, ev_fail = 16;

inline void script_event(uint8_t e) {
    if (e & ev_done) play_done = 1;
    if (e & ev_pcl) pcl_event = 1;
    if (e & ev_record) {
        uint32_t rec = guest_read32(play_pcb + pcb_rec);
        guest_write32(play_pcb + pcb_rec, rec - 1);
    }
}
inline uint32_t script_next(uint32_t counter, uint32_t table) {
    uint32_t n = guest_read32(script_at + counter);
    guest_write32(script_at + counter, n + 1);
    return n < script_size ? guest_read8(table + n) : 0;
}

// The test addresses of the display and play structures.
inline constexpr uint32_t t_pcb = 0x0D0000, t_video_cil = 0x0D0100, t_data_cil = 0x0D0200, t_pcl = 0x0D0300;
inline constexpr uint32_t t_plane_A0 = 0x200000, t_plane_A1 = 0x218620;
inline constexpr uint32_t t_plane_B0 = 0x240000, t_plane_B1 = 0x256800, t_plane_B2 = 0x26D000;
inline constexpr uint32_t t_record_buf = 0x2A0000, t_palette_block = 0x2A1000;
inline constexpr uint32_t t_video = 7, t_picture = 9, t_music = 11;
inline constexpr uint32_t t_fct_A = 0x31, t_fct_B = 0x32, t_lct_A0 = 0x41, t_lct_A1 = 0x42, t_lct_B0 = 0x43,
                          t_lct_B1 = 0x44, t_lct_A_head = 0x45, t_lct_B_head = 0x46;

inline uint32_t logging_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = 0;
    return pop32();
}
inline uint32_t ss_play_double(uint32_t entry) {
    log_call(entry);
    uint8_t e = uint8_t(script_next(8, play_script_at));
    if (e & ev_fail) {
        lib_errno = 245;
        cpu.d[0] = 0xFFFFFFFFu;
    } else {
        script_event(e);
        cpu.d[0] = 0;
    }
    return pop32();
}
// pt_read(path, &state, &x, &y): the button as the script says.
inline uint32_t pt_read_double(uint32_t) {
    uint8_t e = uint8_t(script_next(0, read_script));
    guest_write32(arg(2), (e & ev_press) ? 1 : 0);
    guest_write32(arg(3), 100);
    guest_write32(arg(4), 50);
    script_event(e);
    cpu.d[0] = 0;
    return pop32();
}
inline uint32_t field_double(uint32_t) {
    script_event(uint8_t(script_next(4, field_script)));
    cpu.d[0] = 0;
    return pop32();
}
inline uint32_t icf_double(uint32_t) {
    uint32_t n = guest_read32(script_at + 12);
    if (n < icf_log_capacity) {
        guest_write32(icf_log + 8 * n, arg(1));
        guest_write32(icf_log + 8 * n + 4, arg(3));
        guest_write32(script_at + 12, n + 1);
    }
    cpu.d[0] = 0;
    return pop32();
}
// animation_flip_A(): the page flips as the display routine does it.
inline uint32_t flip_double(uint32_t entry) {
    log_call(entry);
    anim_page_A = 1u - uint32_t(anim_page_A);
    return pop32();
}

class SequenceTest : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        play_pcb = t_pcb;
        video_cil = t_video_cil;
        data_cil = t_data_cil;
        play_pcl0 = t_pcl;
        play_pcl1 = t_pcl + 28;
        play_pcl2 = t_pcl + 56;
        play_pcl3 = t_pcl + 84;
        play_pcl4 = t_pcl + 112;
        play_pcl5 = t_pcl + 140;
        plane_A_buf0 = t_plane_A0;
        plane_A_buf1 = t_plane_A1;
        plane_B_buf0 = t_plane_B0;
        plane_B_buf1 = t_plane_B1;
        plane_B_buf2 = t_plane_B2;
        record_buf = t_record_buf;
        palette_block = t_palette_block;
        video_path = t_video;
        rtr_picture_path = t_picture;
        music_path = t_music;
        fct_A = t_fct_A;
        fct_B = t_fct_B;
        lct_A0 = t_lct_A0;
        lct_A1 = t_lct_A1;
        lct_B0 = t_lct_B0;
        lct_B1 = t_lct_B1;
        lct_A_head = t_lct_A_head;
        lct_B_head = t_lct_B_head;
        std::vector<TestDouble> d;
        for (uint32_t e : logged_entries()) d.push_back({e, logging_double});
        d.push_back({ss_play_at, ss_play_double});
        d.push_back({pt_read_at, pt_read_double});
        d.push_back({wait_for_line_event_at, field_double});
        d.push_back({animation_flip_A_at, flip_double});
        d.push_back({set_icf_at, icf_double});
        install_doubles(d);
    }
    static std::vector<uint32_t> logged_entries() {
        return {abort_rtrs_at, ss_abort_at, lib_lseek_at, dc_write_fct_at, dc_write_lct_instr_at, dc_llnk_at,
                dc_write_fct_instr_at, dc_write_lct_at, gc_hide_at, set_fctA_rl7_at, set_fctB_rl7_at,
                set_fctA_clut7_at, attenuation_at, sattenuation_at, plane_B_over_A_at, plane_A_over_B_at,
                fade_up_plane_B_at, fade_out_plane_B_at, fade_out_plane_A_at, fade_out_plane_AB_at,
                fade_up_plane_A_at, convert_palette_at, debounce_trig_at, init_map_at, reinit_lct_A_at, flip_A_at,
                clear_buffer_416x240_at, display_clean_disc_sign_at, start_voice_over_at, initial_item_quantity_at,
                initial_areas_at, set_life_hearts_at, clean_disc_at, play_background_animation_at,
                load_piracy_at, load_backgrounds_at, flip_backgrounds_at, check_buttons_at, install_palette_at};
    }
    // Serves the given routines for real again (their doubles out).
    void serve_real(std::initializer_list<uint32_t> real) {
        std::vector<TestDouble> d;
        for (uint32_t e : logged_entries()) {
            bool keep = true;
            for (uint32_t r : real) keep = keep && r != e;
            if (keep) d.push_back({e, logging_double});
        }
        d.push_back({ss_play_at, ss_play_double});
        d.push_back({pt_read_at, pt_read_double});
        d.push_back({wait_for_line_event_at, field_double});
        d.push_back({animation_flip_A_at, flip_double});
        d.push_back({set_icf_at, icf_double});
        install_doubles(d);
    }
    static void script(uint32_t table, std::initializer_list<std::pair<uint32_t, uint8_t>> events) {
        for (auto& e : events) guest_write8(table + e.first, uint8_t(guest_read8(table + e.first) | e.second));
    }
    std::vector<LoggedCall> calls_to(uint32_t entry) {
        std::vector<LoggedCall> out;
        for (auto& c : logged_calls())
            if (c.entry == entry) out.push_back(c);
        return out;
    }
    static uint32_t fields() { return guest_read32(script_at + 4); }
    static uint32_t reads() { return guest_read32(script_at + 0); }
    // Where the sequences may write besides the given ranges.
    std::vector<uint32_t> changed_elsewhere(const LibCall& c, std::vector<std::pair<uint32_t, uint32_t>> more = {}) {
        more.push_back({test_a5 - 14208, test_a5 + 2048});
        more.push_back({call_log_at, call_log_end});
        more.push_back({script_at, script_at + 16});
        more.push_back({icf_log, icf_log + 8 * icf_log_capacity});
        more.push_back({t_pcb, t_pcl + 6 * 28});
        return changed_outside(c, more);
    }
};

}  // namespace sequence_doubles
