// Set-up for the main menu's tests: the synthetic module's menu tables and
// texts loaded at their guest addresses, the menu's text pointers and option
// counts, a scripted stick, a font of 7-pixel glyphs, and doubles of the
// routines the menu calls, each recording its call in the call log and
// counting it in guest memory (the log holds 1,024 calls; the counts go on).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/lib/globals.h"
#include "game/overworld/main_menu.h"
#include "tests/game/input_support.h"
#include "tools/discbuild/vorn_module.h"

// Counts of calls by entry: +0 the number of entries, then (entry, count) pairs.
inline constexpr uint32_t call_counts_at = 0x0E0000;
inline constexpr uint32_t call_counts_capacity = 96;
inline constexpr uint32_t call_counts_end = call_counts_at + 4 + 8 * call_counts_capacity;

// The stick script: +0 count, +4 next entry, then (direction, buttons) longs;
// past its end the stick is at rest without buttons.
inline constexpr uint32_t stick_script_at = 0x0E1000;
inline constexpr uint32_t stick_script_capacity = 256;
inline constexpr uint32_t stick_script_end = stick_script_at + 8 + 8 * stick_script_capacity;

// The flags the mmenu_init double sets, one byte per opening: bits as below.
inline constexpr uint32_t menu_endings_at = 0x0E2000;   // +0 count, +4 next, then bytes
inline constexpr uint32_t menu_endings_end = menu_endings_at + 8 + 64;
enum MenuEnding : uint8_t {
    ends_quit = 1,
    ends_start = 2,
    ends_help = 4,
    ends_again = 8,
    ends_demo = 16,          // demo_mode = 1 (the idle demo started)
    ends_interrupted = 32,   // demo_interrupted = 1
    ends_again_clear = 64,   // mmenu_again = 0
};

inline constexpr uint32_t menu_panel_buffer = 0x200000;
inline constexpr uint32_t menu_line_table = 0x0E4000;
inline constexpr uint32_t menu_line_table_end = menu_line_table + 4 * 240;
inline constexpr uint32_t menu_font_height = 27;
inline constexpr uint32_t glyph_width = 7;

inline void count_call(uint32_t entry) {
    uint32_t n = guest_read32(call_counts_at);
    for (uint32_t i = 0; i < n; i++)
        if (guest_read32(call_counts_at + 4 + 8 * i) == entry) {
            guest_write32(call_counts_at + 8 + 8 * i, guest_read32(call_counts_at + 8 + 8 * i) + 1);
            return;
        }
    if (n >= call_counts_capacity) return;
    guest_write32(call_counts_at + 4 + 8 * n, entry);
    guest_write32(call_counts_at + 8 + 8 * n, 1);
    guest_write32(call_counts_at, n + 1);
}

inline uint32_t calls_counted(uint32_t entry) {
    uint32_t n = guest_read32(call_counts_at);
    for (uint32_t i = 0; i < n; i++)
        if (guest_read32(call_counts_at + 4 + 8 * i) == entry) return guest_read32(call_counts_at + 8 + 8 * i);
    return 0;
}

// A double that logs and counts its call; D0 from the results slot 0 of
// double_results_at (0 unless the test sets it).
inline uint32_t menu_call_double(uint32_t entry) {
    log_call(entry);
    count_call(entry);
    cpu.d[0] = 0;
    return pop32();
}

// load_game_from_NVR and save_game_to_NVR: D0 from results slots 1 and 2.
inline uint32_t load_double(uint32_t entry) {
    log_call(entry);
    count_call(entry);
    cpu.d[0] = guest_read32(double_results_at + (entry == save_game_to_NVR_at ? 8 : 4));
    return pop32();
}

inline std::string guest_text(uint32_t address) {
    std::string s;
    while (guest_read8(address) != 0 && s.size() < 512) s += char(guest_read8(address++));
    return s;
}

// font_string_width: 7 pixels per character.
inline uint32_t string_width_double(uint32_t entry) {
    count_call(entry);
    cpu.d[0] = glyph_width * uint32_t(guest_text(guest_read32(cpu.a[7] + 4)).size());
    return pop32();
}

// check_stick(&direction): the next scripted reading.
inline uint32_t stick_double(uint32_t entry) {
    log_call(entry);
    count_call(entry);
    uint32_t n = guest_read32(stick_script_at), i = guest_read32(stick_script_at + 4);
    uint32_t direction = 0, buttons = 0;
    if (i < n) {
        direction = guest_read32(stick_script_at + 8 + 8 * i);
        buttons = guest_read32(stick_script_at + 12 + 8 * i);
    }
    guest_write32(stick_script_at + 4, i + 1);
    guest_write32(guest_read32(cpu.a[7] + 4), direction);
    pointer_buttons = buttons;
    return pop32();
}

// draw_line, logged with text_buffer in place of argument 6.
inline uint32_t line_double(uint32_t entry) {
    log_call(entry);
    count_call(entry);
    uint32_t n = guest_read32(call_log_at);
    if (n > 0 && n <= call_log_capacity) guest_write32(call_log_at + 4 + (n - 1) * call_log_record + 24, text_buffer);
    return pop32();
}

inline uint32_t flip_A_double(uint32_t entry) {
    log_call(entry);
    count_call(entry);
    page_A = 1 - page_A;
    return pop32();
}

// mmenu_init: the next scripted ending's flags.
inline uint32_t menu_init_double(uint32_t entry) {
    log_call(entry);
    count_call(entry);
    uint32_t n = guest_read32(menu_endings_at), i = guest_read32(menu_endings_at + 4);
    uint8_t e = i < n ? guest_read8(menu_endings_at + 8 + i) : 0;
    guest_write32(menu_endings_at + 4, i + 1);
    mmenu_quit_chosen = (e & ends_quit) ? 1 : 0;
    mmenu_start_chosen = (e & ends_start) ? 1 : 0;
    mmenu_help_chosen = (e & ends_help) ? 1 : 0;
    if (e & ends_again) mmenu_again = 1;
    if (e & ends_again_clear) mmenu_again = 0;
    if (e & ends_demo) demo_mode = 1;
    if (e & ends_interrupted) demo_interrupted = 1;
    return pop32();
}

struct StickReading {
    uint32_t direction = 0, buttons = 0;
};

inline void set_stick_script(const std::vector<StickReading>& readings) {
    guest_write32(stick_script_at, uint32_t(readings.size()));
    guest_write32(stick_script_at + 4, 0);
    for (size_t i = 0; i < readings.size() && i < stick_script_capacity; i++) {
        guest_write32(stick_script_at + 8 + 8 * uint32_t(i), readings[i].direction);
        guest_write32(stick_script_at + 12 + 8 * uint32_t(i), readings[i].buttons);
    }
}

inline void set_menu_endings(const std::vector<uint8_t>& endings) {
    guest_write32(menu_endings_at, uint32_t(endings.size()));
    guest_write32(menu_endings_at + 4, 0);
    for (size_t i = 0; i < endings.size(); i++) guest_write8(menu_endings_at + 8 + uint32_t(i), endings[i]);
}

class MenuTest : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        guest_write32(call_counts_at, 0);
        set_stick_script({});
        set_menu_endings({});
        // The module's menu tables and texts where the code reads them.
        const std::vector<uint8_t> module = discbuild_vorn_module(VornPlan{});
        const uint32_t from = vorn_menu_page_table_address - vorn_module_address;
        const uint32_t to = vorn_menu_direction_table_address + 2 * 9 - vorn_module_address;
        for (uint32_t i = from; i < to && i < module.size(); i++) guest_write8(vorn_module_address + i, module[i]);
        const VornMenu menu = vorn_default_menu();
        const std::vector<uint32_t> texts = vorn_menu_text_addresses(menu);
        mmenu_normal_title = texts[0];
        mmenu_warning_title = texts[1];
        mmenu_start_text = texts[2];
        for (uint32_t p = 0; p < 7; p++) mmenu_page_titles[p] = texts[3 + p];
        uint32_t next = 10;
        for (uint32_t p = 0; p < 7; p++) {
            mmenu_option_counts[p] = menu.option_counts[p];
            for (uint32_t k = 0; k < 6; k++)
                mmenu_option_texts[6 * p + k] = k < menu.options[p].size() ? texts[next++] : 0;
        }
        font_height = menu_font_height;
        plane_A_buf0 = menu_panel_buffer;
        plane_A_line_table = menu_line_table;
        text_buffer = 0x00300000;
        mmenu_title_color = mmenu_title_colour;
        mmenu_page_title_color = mmenu_page_title_colour;
        mmenu_text_color = mmenu_text_colour;
        mmenu_highlight_color = mmenu_highlight_colour;
        mmenu_unavailable_color = mmenu_unavailable_colour;
        lct_A0 = 0xA0;
        lct_A1 = 0xA1;
        lct_B0 = 0xB0;
        lct_B1 = 0xB1;
        lct_A_head = 0xAF;
        read_error_count = 0;
        game_started = 0;
        guest_write32(double_results_at + 4, 0);
        guest_write32(double_results_at + 8, 0);
    }

    // Every double the menu's tests use; `also` adds or replaces some, and
    // the routines at the entries of `real` run as they are.
    void install_menu_doubles(const std::vector<TestDouble>& also = {}, const std::vector<uint32_t>& real = {}) {
        std::vector<TestDouble> d = {
            {wait_for_line_event_at, menu_call_double},  {dc_write_lct_at, menu_call_double},
            {dc_llnk_at, menu_call_double},              {flip_A_at, flip_A_double},
            {sattenuation_at, menu_call_double},         {set_icf_at, menu_call_double},
            {plane_A_over_B_at, menu_call_double},       {plane_B_over_A_at, menu_call_double},
            {draw_edge_at, menu_call_double},            {font_string_width_at, string_width_double},
            {color_font_draw_at, menu_call_double},      {draw_line_at, line_double},
            {clear_buffer_416x240_at, menu_call_double}, {check_stick_at, stick_double},
            {screen_dimmer_at, menu_call_double},        {debounce_trig_at, menu_call_double},
            {debounce_stick_at, menu_call_double},       {play_overworld_music_at, menu_call_double},
            {gc_hide_at, menu_call_double},              {gc_show_at, menu_call_double},
            {load_game_from_NVR_at, load_double},   {save_game_to_NVR_at, load_double},
            {set_life_hearts_at, menu_call_double},      {quit_game_at, menu_call_double},
        };
        for (const TestDouble& a : also) {
            bool replaced = false;
            for (TestDouble& x : d)
                if (x.address == a.address) {
                    x = a;
                    replaced = true;
                }
            if (!replaced) d.push_back(a);
        }
        std::vector<TestDouble> kept;
        for (const TestDouble& x : d)
            if (std::find(real.begin(), real.end(), x.address) == real.end()) kept.push_back(x);
        install_doubles(kept);
    }

    LibCall run(uint32_t entry, std::vector<uint32_t> args = {}) {
        return run_twice(entry, {.args = std::move(args), .twice = true, .host = {}});
    }

    // The writes a menu routine may make: the data area, the logs and
    // scripts, the panel buffer, the line table, and the routines' stack.
    static void expect_menu_writes_only(const LibCall& c, std::vector<GuestRange> allowed = {}) {
        allowed.push_back({test_a5 - 14208, test_a5});
        allowed.push_back({call_counts_at, call_counts_end});
        allowed.push_back({stick_script_at, stick_script_end});
        allowed.push_back({menu_endings_at, menu_endings_end});
        expect_writes_only(c, allowed);
    }

    // The logged calls to `entry`, argument k (from 1) of each.
    static std::vector<uint32_t> args_of(uint32_t entry, int k) {
        std::vector<uint32_t> out;
        for (const LoggedCall& c : calls_to(entry)) out.push_back(c.args[k - 1]);
        return out;
    }
};
