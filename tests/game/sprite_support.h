// Set-up for the tests of the hero's and the enemies' routines: the slot
// record pointers as the game lays them out at start (slot 0 in the data
// area, slots 1 to 20 in a record buffer followed by the image pointers), a
// map filled with one cell code, and image pointers that name their slot and
// image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "game/enemies/sprite_records.h"
#include "game/lib/globals.h"
#include "tests/game/lib_support.h"

inline constexpr uint32_t record_buf_at = 0x200000;
inline constexpr uint32_t record_buf_end = record_buf_at + sprite_record_buffer::images + 21 * 24 * 4;
inline constexpr uint32_t test_map_at = 0x210000;
inline constexpr uint32_t test_map_width = 96;
inline constexpr uint32_t test_map_rows = 60;
inline constexpr uint32_t test_macros_at = 0x220000;   // macros and graphics of the tests

// The image pointer the fixture gives image i of slot s.
inline uint32_t test_image(uint32_t slot, uint32_t image) { return 0x300000u + slot * 0x1000u + image * 0x40u; }

class SpriteTest : public LibTest {
  protected:
    void SetUp() override {
        LibTest::SetUp();
        sprite_record_buf = record_buf_at;
        slot_position[0] = uint32_t(hero_position.address());
        slot_info[0] = uint32_t(hero_sprite_info.address());
        slot_block_info[0] = uint32_t(hero_block_info.address());
        for (uint32_t s = 1; s < 21; s++) {
            slot_block_info[s] = record_buf_at + sprite_record_buffer::block_infos + 32 * (s - 1);
            slot_info[s] = record_buf_at + sprite_record_buffer::sprite_infos + 48 * (s - 1);
            slot_position[s] = record_buf_at + sprite_record_buffer::sprite_positions + 16 * (s - 1);
        }
        slot_images = record_buf_at + sprite_record_buffer::images;
        for (uint32_t s = 0; s < 21; s++)
            for (uint32_t i = 0; i < 24; i++) write32(slot_images + 4 * (s * 24 + i), test_image(s, i));
        pf_map = test_map_at;
        pf_map_width = test_map_width;
        pf_map_height = test_map_rows;
        pf_height_cells = test_map_rows;
        fill_map(0);
    }

    static void fill_map(uint8_t cell) {
        for (uint32_t i = 0; i < test_map_width * test_map_rows; i++) write8(test_map_at + i, cell);
    }
    static void set_cell(int32_t x, int32_t y, uint8_t cell) {
        write8(test_map_at + uint32_t(y) * test_map_width + uint32_t(x), cell);
    }
    static void put_words(uint32_t at, const std::vector<uint16_t>& words) {
        for (size_t i = 0; i < words.size(); i++) write16(at + 2 * uint32_t(i), words[i]);
    }

    // Where a routine may write: its stack scratch and the given ranges.
    static void expect_only(const LibCall& c, std::vector<std::pair<uint32_t, uint32_t>> allowed,
                            const char* what = "") {
        EXPECT_EQ(changed_outside(c, std::move(allowed)), std::vector<uint32_t>{}) << what;
    }
    template <typename T, int32_t Offset, uint32_t Count>
    static std::pair<uint32_t, uint32_t> entry_of(const GuestArray<T, Offset, Count>& table, uint32_t index) {
        return {table.element_address(index), table.element_address(index) + uint32_t(sizeof(T))};
    }
    template <typename T, int32_t Offset>
    static std::pair<uint32_t, uint32_t> bytes_of(const GuestGlobal<T, Offset>& global) {
        return {global.address(), global.address() + uint32_t(sizeof(T))};
    }
};
