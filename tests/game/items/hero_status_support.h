// Set-up for the tests of the hero status routines (hearts, tools, signs,
// doors, lantern): the core fixture's call log, doubles of the routines of
// other subsystems that answer from guest memory (so both runs of the
// twice-runner see the same), and picture routines served natively at
// addresses of their own that log their four stack arguments.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/items/playfield_tools.h"
#include "tests/game/core_support.h"

namespace hero_status {

// The doubles' answers.
inline constexpr uint32_t item_answers_at = 0x0D2000;
inline constexpr uint32_t experience_answers = item_answers_at;          // 3 longs: 151, 152, 153
inline constexpr uint32_t image_answer = item_answers_at + 12;           // get_image_number
inline constexpr uint32_t perm_answer = item_answers_at + 16;            // pick_up_perm_tool
inline constexpr uint32_t key_answer = item_answers_at + 20;             // check_for_key
inline constexpr uint32_t owned_answers = item_answers_at + 24;          // 54 longs, check_if_have_tool
inline constexpr uint32_t width_answers = item_answers_at + 24 + 216;    // font_string_width: 2 longs
inline constexpr uint32_t item_answers_end = width_answers + 8;

// Picture routines: tool_images entries point here; each logs its call.
inline constexpr uint32_t picture_at = 0x11fc00;
inline uint32_t picture_of(uint32_t image) { return picture_at + 4 * image; }

// The text addresses the got sign's double of font_string_width knows.
inline constexpr uint32_t got_text_a = 0x0B1000;
inline constexpr uint32_t got_text_b = 0x0B1040;

inline uint32_t experience_double(uint32_t) {
    log_call(check_experience_at);
    const uint32_t n = arg(1);
    cpu.d[0] = n >= 151 && n <= 153 ? guest_read32(experience_answers + 4 * (n - 151)) : 0;
    return pop32();
}
inline uint32_t answer_double(uint32_t entry) {
    log_call(entry);
    uint32_t at = entry == get_image_number_at ? image_answer : entry == pick_up_perm_tool_at ? perm_answer : key_answer;
    if (entry == check_if_have_tool_at) at = owned_answers + 4 * (arg(1) % 54);
    cpu.d[0] = guest_read32(at);
    return pop32();
}
inline uint32_t width_double(uint32_t) {
    log_call(font_string_width_at);
    cpu.d[0] = guest_read32(width_answers + (arg(1) == got_text_b ? 4 : 0));
    return pop32();
}
// explode_bomb(index) frees the record, as the bomb's explosion does.
inline uint32_t explode_double(uint32_t) {
    log_call(explode_bomb_at);
    guest_write8(tool_record(arg(1)) + tool_kind, tool_free);
    return pop32();
}
// A picture routine: its address and four arguments in the call log.
inline uint32_t picture_double(uint32_t entry) {
    log_call(entry);
    return pop32();
}

class HeroStatusTest : public CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        std::vector<TestDouble> doubles = {{check_experience_at, experience_double},
                                           {kill_sprite_at, recording_double},
                                           {play_sound_at, recording_double},
                                           {wait_for_line_event_at, recording_double},
                                           {erase_block_16x16_at, recording_double},
                                           {get_image_number_at, answer_double},
                                           {pick_up_perm_tool_at, answer_double},
                                           {check_for_key_at, answer_double},
                                           {check_if_have_tool_at, answer_double},
                                           {explode_bomb_at, explode_double},
                                           {font_string_width_at, width_double},
                                           {font_draw_at, recording_double},
                                           {wait_for_button_press_music_at, recording_double},
                                           {set_icf_at, recording_double}};
        for (uint32_t i = 0; i < tool_image_count; i++) {
            doubles.push_back({picture_of(i), picture_double});
            tool_images[i] = picture_of(i);
        }
        install_doubles(doubles);
        guest_write32(call_log_at, 0);
        draw_buffer = 0x200000;
        row_offsets = 0x0B8000;
        for (uint32_t i = 0; i < 8; i++) heart_columns[i] = int32_t(10 + 5 * i);
        heart_row = 3;
        empty_table();
    }
    // Every record free and cleared.
    static void empty_table() {
        for (uint32_t i = 0; i < tool_records; i++) {
            const uint32_t r = tool_record(i);
            for (uint32_t b = 0; b < tool_record_size; b++) guest_write8(r + b, 0);
            guest_write8(r + tool_kind, tool_free);
        }
    }
    // A live record as add_to_playfield_tools makes it, with the view at pf.
    static void place(uint32_t i, uint8_t kind, uint8_t image, int16_t x, int16_t y, uint16_t timer = 0) {
        const uint32_t r = tool_record(i);
        guest_write16(r + tool_map_x, uint16_t(x));
        guest_write16(r + tool_map_y, uint16_t(y));
        guest_write8(r + tool_kind, kind);
        guest_write8(r + tool_image, image);
        guest_write16(r + tool_timer, timer);
    }
    static uint8_t field8(uint32_t i, uint32_t field) { return guest_read8(tool_record(i) + field); }
    static uint16_t field16(uint32_t i, uint32_t field) { return guest_read16(tool_record(i) + field); }

    // The logged calls to `entry`, each with its first `n` arguments.
    static std::vector<std::vector<uint32_t>> calls_to(uint32_t entry, int n) {
        std::vector<std::vector<uint32_t>> out;
        for (const LoggedCall& c : logged_calls())
            if (c.entry == entry) out.push_back(std::vector<uint32_t>(c.args, c.args + n));
        return out;
    }
    static std::vector<uint32_t> entries() {
        std::vector<uint32_t> out;
        for (const LoggedCall& c : logged_calls()) out.push_back(c.entry);
        return out;
    }
    // Where the routines may write: the data area and the call log.
    std::vector<uint32_t> changed_elsewhere(const LibCall& c) { return changed_outside_data(c); }
};

}  // namespace hero_status
