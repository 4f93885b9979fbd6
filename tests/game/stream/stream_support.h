// Set-up for the tests of the real-time play structures, the loaders and the
// main sequence: the load buffers at test addresses, and a player served by
// doubles. The ss_play double plays a scripted record into the lists that the
// play control block names, by the file manager's rules, and sets the play
// flags as the signal handler does on the signals the play sends; it stops
// after the first trigger sector, and the convert_palette double (the first
// call a loader makes after its first wait) plays the rest. The script's
// position lives in guest memory, so that both runs of a twice-run replay it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/stream/loaders.h"
#include "game/stream/play_structures.h"
#include "runtime/cdi/cd_file_manager.h"
#include "tests/game/core_support.h"
#include "tools/discbuild/discbuild.h"

// One sector of a scripted record: its channel, its submode byte and its
// 2,048 bytes (the given bytes padded with zeros, or the builder's pattern
// of `seed`).
struct ScriptSector {
    uint32_t channel;
    uint8_t submode;
    uint32_t seed;
    std::vector<uint8_t> bytes = {};
};

inline uint8_t script_byte(const ScriptSector& s, uint32_t i) {
    if (!s.bytes.empty()) return i < s.bytes.size() ? s.bytes[i] : 0;
    return discbuild_pattern_byte(s.seed, i);
}

// One attempt's play: its sectors, or an ss_play that fails.
struct ScriptedPlay {
    std::vector<ScriptSector> sectors;
    bool start_fails = false;
};

// The plays of successive ss_play calls; the last one repeats.
inline std::vector<ScriptedPlay> play_script;

inline constexpr uint32_t play_state_at = 0x0C1000;   // ss_play calls, next sector, playing
inline constexpr uint32_t play_state_end = play_state_at + 12;

inline uint32_t plays_started() { return guest_read32(play_state_at); }

inline const ScriptedPlay& current_play() {
    uint32_t n = guest_read32(play_state_at);
    size_t index = n == 0 ? 0 : n - 1;
    if (index >= play_script.size()) index = play_script.size() - 1;
    return play_script.at(index);
}

// The flags of the signals 501 and 503 as the signal handler sets them.
inline void signal_play_status() {
    uint32_t stat = guest_read16(play_pcb);
    if (stat & play_trigger_bit) play_trigger = 1;
    if (stat & play_end_of_record) play_done = 1;
    if (stat & play_error_bit) {
        play_failed = 1;
        play_done = 1;
    }
}
inline void signal_list_full() {
    play_failed = 1;
    play_done = 1;
}

inline void finish_scripted_play(uint32_t error) {
    uint32_t pcb = play_pcb;
    guest_write16(pcb, uint16_t(guest_read16(pcb) | play_finished_bit | (error ? play_error_bit : 0)));
    uint32_t signal = guest_read16(pcb + pcb_sig);
    if (error) guest_write16(pcb + pcb_sig, uint16_t(error));
    guest_write32(play_state_at + 8, 0);
    if (signal == play_signal) signal_play_status();
}

// A sector into the list of its channel's CIL entry, as the file manager does it.
inline void deliver_scripted(uint32_t cil, const ScriptSector& s) {
    uint32_t entry = cil + 4 * s.channel;
    uint32_t pcl = guest_read32(entry);
    if (pcl == 0) return;
    if (guest_read8(pcl + pcl_ctrl) & 1) {
        finish_scripted_play(244);
        return;
    }
    guest_write8(pcl + pcl_sm, s.submode);
    guest_write8(pcl + pcl_ci, 0);
    uint32_t buffer = guest_read32(pcl + pcl_buf), count = guest_read32(pcl + pcl_cnt);
    if (buffer != 0) {
        for (uint32_t i = 0; i < sector_bytes; i++) guest_write8(buffer + count + i, script_byte(s, i));
        count += sector_bytes;
        guest_write32(pcl + pcl_cnt, count);
    }
    if (buffer != 0 && count / sector_bytes < guest_read32(pcl + pcl_sz)) return;
    guest_write8(pcl + pcl_ctrl, uint8_t(guest_read8(pcl + pcl_ctrl) | 1));
    guest_write32(entry, guest_read32(pcl + pcl_nxt));
    if (guest_read16(pcl + pcl_sig) == list_full_signal) signal_list_full();
}

// Plays sectors of the current script from where it stands: up to the first
// trigger sector, or to its end, which is the end of the file; at most
// `limit` of them.
inline void play_scripted_sectors(bool stop_at_trigger, uint32_t limit = 0xFFFFFFFFu) {
    const ScriptedPlay& play = current_play();
    uint32_t pcb = play_pcb;
    for (uint32_t n = 0; n < limit && guest_read32(play_state_at + 8) != 0; n++) {
        uint32_t next = guest_read32(play_state_at + 4);
        if (next >= play.sectors.size()) {
            finish_scripted_play(0);
            return;
        }
        guest_write32(play_state_at + 4, next + 1);
        const ScriptSector& s = play.sectors[next];
        if (!(guest_read32(pcb + pcb_chan) >> s.channel & 1)) {
            if (s.submode & submode_eof) finish_scripted_play(0);
            continue;
        }
        guest_write16(pcb, uint16_t((guest_read16(pcb) & play_finished_bit) | s.submode));
        uint32_t cil = guest_read32(pcb + ((s.submode & submode_video) ? pcb_video_cil : pcb_data_cil));
        if (cil != 0) deliver_scripted(cil, s);
        if (guest_read32(play_state_at + 8) == 0) return;
        if (s.submode & submode_eor) {
            uint32_t records = guest_read32(pcb + pcb_rec);
            if (records != 0) guest_write32(pcb + pcb_rec, records - 1);
            if (records <= 1) {
                finish_scripted_play(0);
                return;
            }
        }
        if (s.submode & (submode_eor | submode_trigger)) signal_play_status();
        if (guest_read32(pcb + pcb_rec) == 0 || (s.submode & submode_eof)) {
            finish_scripted_play(0);
            return;
        }
        if (stop_at_trigger && (s.submode & submode_trigger)) return;
    }
}

// ss_play(path, pcb): starts the next scripted play.
inline uint32_t scripted_ss_play(uint32_t entry) {
    log_call(entry);
    guest_write32(play_state_at, guest_read32(play_state_at) + 1);
    if (current_play().start_fails) {
        lib_errno = 221;
        cpu.d[0] = 0xFFFFFFFFu;
        return pop32();
    }
    guest_write16(play_pcb, 0);
    guest_write32(play_state_at + 4, 0);
    guest_write32(play_state_at + 8, 1);
    play_scripted_sectors(true);
    cpu.d[0] = 0;
    return pop32();
}

// ss_abort(path): the play stops where it is, without a signal.
inline uint32_t scripted_ss_abort(uint32_t entry) {
    log_call(entry);
    guest_write32(play_state_at + 8, 0);
    cpu.d[0] = 0;
    return pop32();
}

// convert_palette(): the rest of the play arrives.
inline uint32_t convert_palette_double(uint32_t entry) {
    log_call(entry);
    if (guest_read32(play_state_at + 8) != 0) play_scripted_sectors(false);
    return pop32();
}

// lib_open(name, mode): path 0x40 + the call's number in the log.
inline uint32_t lib_open_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = 0x40 + guest_read32(call_log_at);
    return pop32();
}

// do_mmenu_code(): leaves 0, as its last call gc_show does.
inline uint32_t menu_double(uint32_t entry) {
    log_call(entry);
    cpu.d[0] = 0;
    return pop32();
}

// quit_game(status): the program ends; here the run does.
inline uint32_t quit_double(uint32_t entry) {
    log_call(entry);
    return harness_sentinel();
}

// Where the tests put the load buffers: 64 KiB apart from 0x200000, the
// colour memory blocks the display set-up would carve.
inline constexpr uint32_t test_buffers_at = 0x200000;
inline constexpr uint32_t test_buffer_spacing = 0x10000;
inline constexpr uint32_t test_rtr_block = 0x1F0000;

class StreamTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        uint32_t at = test_buffers_at;
        for (auto* buffer : {&record_buf_at, &area_data_buf_at, &plane_B_buf0_at, &plane_A_buf1_at, &pf_info_at,
                             &projectile_data_buf_at, &pf_map_at, &pf_load_buf_at, &pf_load_buf_c_at,
                             &projectile_cmap_buf_at, &menu_icons_at, &macro_block_buf_at, &hero_graphics_at,
                             &palette_block_at, &cmap_at}) {
            *buffer = at;
            at += test_buffer_spacing;
        }
        record_buf = record_buf_at;
        area_data_buf = area_data_buf_at;
        plane_B_buf0 = plane_B_buf0_at;
        plane_A_buf1 = plane_A_buf1_at;
        pf_info = pf_info_at;
        projectile_data_buf = projectile_data_buf_at;
        pf_map = pf_map_at;
        pf_load_buf = pf_load_buf_at;
        pf_load_buf_c = pf_load_buf_c_at;
        projectile_cmap_buf = projectile_cmap_buf_at;
        menu_icons = menu_icons_at;
        macro_block_buf = macro_block_buf_at;
        hero_graphics = hero_graphics_at;
        palette_block = palette_block_at;
        for (uint32_t k = 0; k < 6; k++) cmap_table[k] = cmap_at + k * cmap_block_bytes;
        cmap_table[4] = projectile_cmap_buf_at;
        rtr_block = test_rtr_block;
        rtr_data_path = 7;
        rtr_picture_path = 8;
        music_path = 9;
        put(reopen_name_0.address(), std::string("data0.rtf") + '\0');
        put(reopen_name_1.address(), std::string("data_1.rtf") + '\0');
        put(reopen_name_2.address(), std::string("data_22.rtf") + '\0');
        call(init_rtr_at, {});
        install_player_doubles();
        write32(call_log_at, 0);
        for (uint32_t i = 0; i < 3; i++) write32(play_state_at + 4 * i, 0);
    }

    static void install_player_doubles() {
        install_doubles({{ss_play_at, scripted_ss_play},
                         {ss_abort_at, scripted_ss_abort},
                         {lib_open_at, lib_open_double},
                         {lib_close_at, recording_double},
                         {lib_lseek_at, recording_double},
                         {convert_palette_at, convert_palette_double},
                         {load_tool_imagery_at, recording_double},
                         {clean_disc_at, recording_double},
                         {do_mmenu_code_at, menu_double},
                         {quit_game_at, quit_double}});
    }

    // Guest memory a load may change: the data area, the call log, the play
    // state, the real-time block and the buffers.
    std::vector<uint32_t> changed_outside_load(const LibCall& c) {
        return changed_outside_data(
            c, {{play_state_at, play_state_end}, {test_rtr_block, test_rtr_block + rtr_block_size},
                {test_buffers_at, test_buffers_at + 15 * test_buffer_spacing}});
    }

    static std::vector<uint32_t> entries_of(const std::vector<LoggedCall>& calls) {
        std::vector<uint32_t> e;
        for (const LoggedCall& c : calls) e.push_back(c.entry);
        return e;
    }

    uint32_t record_buf_at = 0, area_data_buf_at = 0, plane_B_buf0_at = 0, plane_A_buf1_at = 0, pf_info_at = 0,
             projectile_data_buf_at = 0, pf_map_at = 0, pf_load_buf_at = 0, pf_load_buf_c_at = 0,
             projectile_cmap_buf_at = 0, menu_icons_at = 0, macro_block_buf_at = 0, hero_graphics_at = 0,
             palette_block_at = 0, cmap_at = 0;
};

// Byte i of what `sectors` (in order) put one after another into a buffer.
inline uint8_t stream_byte(const std::vector<ScriptSector>& sectors, uint32_t i) {
    return script_byte(sectors.at(i / sector_bytes), i % sector_bytes);
}

inline std::vector<uint8_t> be32_bytes(std::initializer_list<uint32_t> longs) {
    std::vector<uint8_t> b;
    for (uint32_t v : longs)
        for (int k = 0; k < 4; k++) b.push_back(uint8_t(v >> (24 - 8 * k)));
    return b;
}
