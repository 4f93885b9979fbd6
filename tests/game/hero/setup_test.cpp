// The hero at a playfield's entry point (exactly the bytes it sets), his
// action by id, and his sideways moves with and without a turn.
#include <gtest/gtest.h>

#include <vector>

#include "game/hero/hero_setup.h"
#include "tests/game/sprite_support.h"

namespace {

constexpr uint32_t graphics_at = 0x240000;

// Fills the records with known patterns before each test, so that a byte the code leaves alone can
// be told from one it writes.
class HeroSetup : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        hero_graphics = graphics_at;
        // The 24 offsets start at +12 and end at +108, the point they are counted from. They fall
        // from 0x550 to 0x100, so a table copied in the wrong order, or without the base added,
        // gives wrong pointers.
        for (uint32_t i = 0; i < 24; i++) write32(graphics_at + 12 + 4 * i, 0x100 + 0x30 * (23 - i));
        // Every hero macro starts with a distinct image.
        const uint32_t firsts[] = {
            hero_macro_0.address(),  hero_macro_2.address(),  hero_macro_4.address(),  hero_macro_6.address(),
            hero_macro_7.address(),  hero_macro_8.address(),  hero_macro_9.address(),  hero_macro_10.address(),
            hero_macro_11.address(), hero_macro_12.address(), hero_macro_13.address(), hero_macro_14.address(),
            hero_macro_15.address(), hero_macro_16.address(),
        };
        // The first word of each macro is its image index, and it differs from macro to macro.
        // hero_macro_0 gets 3, which is why the entry test expects the fourth image pointer in
        // slot_frame.
        for (uint32_t i = 0; i < std::size(firsts); i++) put_words(firsts[i], {uint16_t(i + 3), 999});
        // What a previous playfield left in the records.
        for (uint32_t b = 0; b < 48; b++) hero_sprite_info[b] = uint8_t(0x80 + b);
        for (uint32_t b = 0; b < 32; b++) hero_block_info[b] = uint8_t(0x40 + b);
        // The pattern wraps past 0xFF from byte 64 on. The check of the +1 bytes uses the same
        // cast, so the expected values wrap with it.
        for (uint32_t b = 0; b < 90; b++) hero_actions[b] = uint8_t(0xC0 + b);
        pf_x = 100;
        pf_y = 12;
    }
};

TEST_F(HeroSetup, TheEntryPointPlacesTheHeroAndWritesExactlyTheListedBytes) {
    // Values the entry code would not produce for these two fields: 9 has to survive the call,
    // while 0xDEAD has to be replaced by an image pointer.
    slot_action[0] = 9;
    slot_frame[0] = 0xDEAD;
    LibCall c = call(init_vorn_at, {130, 50});
    EXPECT_EQ(D0, 0u) << "the index of the entry with id 0";
    // The view position is the map position less the playfield's corner: 130 - 100 = 30 and 50 -
    // 12 = 38. The drawn position then lies 8 to the left and 14 above, at 22 and 24.
    EXPECT_EQ(int32_t(hero_view_x), 30);
    EXPECT_EQ(int32_t(hero_view_y), 38);
    EXPECT_EQ(int32_t(hero_map_x), 130);
    EXPECT_EQ(int32_t(hero_map_y), 50);
    EXPECT_EQ(int32_t(slot_x[0]), 22);
    EXPECT_EQ(int32_t(slot_y[0]), 24);
    EXPECT_EQ(int32_t(slot_screen_x[0]), 22);
    EXPECT_EQ(int32_t(slot_screen_y[0]), 24);
    EXPECT_EQ(uint32_t(slot_alive[0]), 1u);
    EXPECT_EQ(uint32_t(slot_present[0]), 1u);
    // hero_sprite_info: the listed bytes; +8 and +20 and everything past +20 kept.
    std::vector<uint8_t> info(48);
    // The expected record starts as the old pattern, and only the listed bytes are replaced. An
    // unlisted byte is thereby checked as kept: +8 must still be 0x88 and +20 must be 0x94.
    for (uint32_t b = 0; b < 48; b++) info[b] = uint8_t(0x80 + b);
    const std::pair<uint32_t, uint8_t> set[] = {{0, 0}, {1, 0}, {2, 0}, {3, 2}, {4, 0}, {5, 0}, {6, 0}, {7, 0},
                                                {9, 10}, {10, 0}, {11, 0}, {12, 10}, {13, 0}, {14, 0}, {15, 0},
                                                {16, 1}, {17, 0}, {18, 0}, {19, 0}};
    for (auto [b, v] : set) info[b] = v;
    for (uint32_t b = 0; b < 48; b++) EXPECT_EQ(hero_sprite_info[b], info[b]) << "hero_sprite_info +" << b;
    EXPECT_EQ(hero_exit_zone, 0);
    // The image pointers from the block's offsets, counted from +108.
    for (uint32_t i = 0; i < 24; i++)
        EXPECT_EQ(read32(slot_images + 4 * i), graphics_at + 108 + 0x100 + 0x30 * (23 - i)) << i;
    // The 15 entries; their +1 bytes not written.
    const uint8_t ids[15] = {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Ids 4 and 5 both lead to hero_macro_4, so 14 macros serve the 15 entries.
    const uint32_t macros[15] = {
        hero_macro_0.address(),  hero_macro_2.address(),  hero_macro_4.address(),  hero_macro_4.address(),
        hero_macro_6.address(),  hero_macro_7.address(),  hero_macro_8.address(),  hero_macro_9.address(),
        hero_macro_10.address(), hero_macro_11.address(), hero_macro_12.address(), hero_macro_13.address(),
        hero_macro_14.address(), hero_macro_15.address(), hero_macro_16.address(),
    };
    // An entry is 6 bytes: the id at +0, a byte left alone at +1 and the macro's address at +2.
    // Fifteen of them fill the 90 bytes allowed below.
    for (uint32_t e = 0; e < 15; e++) {
        SCOPED_TRACE(e);
        EXPECT_EQ(hero_actions[6 * e], ids[e]);
        EXPECT_EQ(hero_actions[6 * e + 1], uint8_t(0xC0 + 6 * e + 1));
        EXPECT_EQ(read32(hero_actions.address() + 6 * e + 2), macros[e]);
    }
    // The first image of action 0; slot_action is the caller's.
    EXPECT_EQ(uint32_t(slot_frame[0]), read32(slot_images + 4 * 3));
    EXPECT_EQ(slot_action[0], 9);
    expect_kept(c);
    // These ranges are wider than what is really written; the bytes inside them that must be kept
    // are compared one by one above.
    expect_only(c, {{hero_position.address(), hero_position.address() + 16},
                    {hero_sprite_info.address(), hero_sprite_info.address() + 48},
                    {hero_block_info.address(), hero_block_info.address() + 32},
                    {hero_actions.address(), hero_actions.address() + 90},
                    {slot_images, slot_images + 96},
                    entry_of(slot_x, 0), entry_of(slot_y, 0), entry_of(slot_screen_x, 0), entry_of(slot_screen_y, 0),
                    entry_of(slot_alive, 0), entry_of(slot_present, 0), entry_of(slot_frame, 0)});
}

TEST_F(HeroSetup, AnActionIsFoundByTheLowByteOfItsIdFirstMatchFirstAnd15WhenNone) {
    // The search reads the table that this call builds. Without it the ids would be SetUp's
    // pattern bytes.
    call(init_vorn_at, {130, 50});
    struct Case {
        uint32_t id;
        uint8_t index;
    };
    // Valid indexes run from 0 to 14, so 15 is one past the table and means no entry. 1 and 3 are
    // gaps between ids, 17 lies just past the last, and 0x302 is looked up as 2.
    const Case cases[] = {
        {5, 3},       // entry 2 has the same macro: the match is by id
        {4, 2},    {0, 0}, {16, 14}, {2, 1},
        {0x302, 1},   // only the low byte
        {1, 15},   {3, 15}, {17, 15}, {255, 15},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        // 0xAA is no possible result, so the index must have been written by this call. The macro
        // index set next may not change, as only slot_action is an allowed write.
        slot_action[0] = 0xAA;
        slot_macro_index[0] = 4;
        LibCall c = call(go_find_hero_action_at, {k.id});
        EXPECT_EQ(slot_action[0], k.index);
        expect_kept(c);
        expect_only(c, {entry_of(slot_action, 0)});
    }
}

TEST_F(HeroSetup, ASidewaysMoveShiftsMapViewAndDrawnXTogether) {
    struct Case {
        bool turn;
        int32_t dx;
        uint32_t facing;
        int32_t slot_x;
    };
    // Without a turn, dx is added to the old drawn x: 9 + 3 = 12. With a turn, the drawn x is
    // worked out again from the new view x: 30 + 2 - 8 = 24 facing right and 30 - 1 - 9 = 20
    // facing left.
    const Case cases[] = {
        {false, 3, 6, 12},   {false, -2, 6, 7},   // set_vorn_position keeps facing and offset
        {true, 0, 2, 22},    // dx 0 turns right: view x - 8
        {true, 2, 2, 24},    {true, -1, 6, 20},   // view x - 9 facing left
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.turn ? "and_dir " : "") << k.dx);
        hero_map_x = 130;
        hero_view_x = 30;
        // 9 fits neither view x - 8 nor view x - 9, so shifting the old value and working out a
        // new one give different results.
        slot_x[0] = 9;
        write32(hero_sprite_info.address(), 6);
        hero_step_request = 0;
        LibCall c = call(k.turn ? set_vorn_position_and_dir_at : set_vorn_position_at, {uint32_t(k.dx)});
        EXPECT_EQ(int32_t(hero_map_x), 130 + k.dx);
        EXPECT_EQ(int32_t(hero_view_x), 30 + k.dx);
        EXPECT_EQ(int32_t(slot_x[0]), k.slot_x);
        EXPECT_EQ(read32(hero_sprite_info.address()), k.facing);
        // A step is requested even for dx 0, where only the facing and the drawn x change.
        EXPECT_EQ(hero_step_request, 1);
        expect_kept(c);
        expect_only(c, {bytes_of(hero_map_x), bytes_of(hero_view_x), entry_of(slot_x, 0),
                        {hero_sprite_info.address(), hero_sprite_info.address() + 4}, bytes_of(hero_step_request)});
    }
}

}  // namespace
