// The hero with his real action table: the ids of hero_actions and their
// macros at their places in the data area, with test words, and the view at
// (pf_x, pf_y) that the motion tests' placement implies.
#pragma once

#include <cstdint>
#include <vector>

#include "game/hero/hero_setup.h"
#include "tests/game/hero_motion_support.h"

// The words of each entry's macro, by entry index (entries 2 and 3 share one).
inline const std::vector<std::vector<uint16_t>>& frame_test_macros() {
    static const std::vector<std::vector<uint16_t>> macros = {
        {0, 999},          {1, 2, 3, 4, 999}, {5, 6, 999},       {5, 6, 999},  {7, 8, 9, 999},
        {10, 11, 12, 999}, {13, 999},         {14, 15, 16, 17, 999}, {18, 19, 20, 999}, {21, 22, 999},
        {23, 1, 999},      {2, 3, 999},       {4, 5, 999},       {6, 999},     {7, 999},
    };
    return macros;
}

class HeroFrameTest : public HeroMotionTest {
  protected:
    void SetUp() override {
        HeroMotionTest::SetUp();
        for (uint32_t i = 0; i < hero_action_count; i++) {
            const uint32_t entry = hero_actions.address() + i * action_entry::size;
            const uint32_t macro = A5 + uint32_t(hero_action_table[i].macro);
            write8(entry + action_entry::id, hero_action_table[i].id);
            write32(entry + action_entry::macro, macro);
            put_words(macro, frame_test_macros()[i]);
        }
        pf_x = 10;   // the view of lay_out: x - 10, y - 5
        pf_y = 5;
    }
    // The hero standing at the start, facing right, with the first image of
    // standing and every state clear.
    static void stand() {
        pf_x = 10;
        pf_y = 5;
        write32(hero_sprite_info.address() + sprite_info::direction, facing_right);
        for (uint32_t b = 6; b <= 20; b++) write8(hero_sprite_info.address() + b, 0);
        hero_up_delay = 10;
        hero_down_delay = 10;
        hero_macro_started = 1;
        slot_action[0] = 0;
        slot_macro_index[0] = 0;
        slot_frame[0] = test_image(0, 0);
        hero_idle_frames = 0;
        hero_off_ground_frames = 0;
        write8(hero_block_info.address() + 31, 0x31);
    }
    // Where the hero's frame routines may write.
    static std::vector<std::pair<uint32_t, uint32_t>> frame_writes() {
        std::vector<std::pair<uint32_t, uint32_t>> allowed = hero_writes();
        allowed.push_back({hero_sprite_info.address(), hero_sprite_info.address() + 21});
        allowed.push_back(bytes_of(hero_idle_frames));
        allowed.push_back({stick_record.address(), stick_record.address() + 16});
        allowed.push_back(entry_of(slot_action, 0));
        allowed.push_back(entry_of(slot_macro_index, 0));
        allowed.push_back(entry_of(slot_frame, 0));
        allowed.push_back(entry_of(slot_knockback, 0));
        allowed.push_back(entry_of(slot_hit_power, 0));
        allowed.push_back(bytes_of(walk_step_parity));
        allowed.push_back(bytes_of(climb_step_parity));
        allowed.push_back(bytes_of(item_8));
        allowed.push_back({rope_step_parity.address(), hero_off_ground_frames.address() + 4});
        return allowed;
    }
};
