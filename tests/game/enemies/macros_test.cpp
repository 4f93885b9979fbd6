// The sprite records' places and fields, the macro table built from the
// sprite_macro_block, the steps of action macros and move-macro words, the
// image a slot shows now and an enemy's action by id.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/enemies/macros.h"
#include "game/hero/hero_setup.h"
#include "game/playfield/map_cells.h"
#include "tests/game/sprite_support.h"

namespace {

// ---- layouts ---------------------------------------------------------------------------

struct Place {
    const char* name;
    int32_t offset;
    int32_t expected;
};

// The offset is read from the type G, not from the object, so the second parameter serves to
// deduce that type.
template <typename G>
Place place(const char* name, const G&, int32_t expected) {
    return {name, G::offset, expected};
}

TEST(SpriteRecords, EveryGlobalOfTheHeroAndTheEnemiesSitsAtItsPlaceAndTheRecordsDoNotOverlap) {
    const Place places[] = {
        place("sprite_defs", sprite_defs, -8810),         place("sprite_record_buf", sprite_record_buf, -8842),
        place("macro_block_buf", macro_block_buf, -8802), place("macro_table", macro_table, -9086),
        place("hero_position", hero_position, -7686),     place("hero_sprite_info", hero_sprite_info, -7670),
        place("hero_block_info", hero_block_info, -7622), place("stick_record", stick_record, -7590),
        place("hero_actions", hero_actions, -7276),       place("enemy_actions", enemy_actions, -7186),
        place("alt_macro_ptr", alt_macro_ptr, -6860),     place("alt_macro_index", alt_macro_index, -6882),
        place("alt_macro_base", alt_macro_base, -6926),   place("slot_move_macro", slot_move_macro, -6776),
        place("walk_step_parity", walk_step_parity, -6590), place("hero_graphics", hero_graphics, -8850),
        place("hero_idle_frames", hero_idle_frames, -7690), place("hero_off_ground_frames", hero_off_ground_frames, -6574),
        place("jump_rise_steps", jump_rise_steps, -6570),
        place("hero_macro_0", hero_macro_0, -6468),       place("hero_macro_2", hero_macro_2, -6478),
        place("hero_macro_4", hero_macro_4, -6484),       place("hero_macro_6", hero_macro_6, -6492),
        place("hero_macro_7", hero_macro_7, -6500),       place("hero_macro_8", hero_macro_8, -6504),
        place("hero_macro_9", hero_macro_9, -6514),       place("hero_macro_10", hero_macro_10, -6522),
        place("hero_macro_11", hero_macro_11, -6528),     place("hero_macro_12", hero_macro_12, -6534),
        place("hero_macro_13", hero_macro_13, -6540),     place("hero_macro_14", hero_macro_14, -6546),
        place("hero_macro_15", hero_macro_15, -6550),     place("hero_macro_16", hero_macro_16, -6554),
    };
    // Comparing with the expected column cannot catch a number that was repeated in both columns.
    // The set does, because inserting the same offset a second time fails.
    std::set<int32_t> seen;
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(p.offset, p.expected);
        EXPECT_TRUE(seen.insert(p.offset).second) << "two rows at one offset";
    }
    // The hero's records and tables end where the next begins.
    EXPECT_EQ(hero_position.offset + 16, hero_sprite_info.offset);
    // 15 actions of 6 bytes are 90 bytes, and -7276 + 90 = -7186, where the enemies' actions
    // begin.
    EXPECT_EQ(hero_actions.offset + 15 * 6, enemy_actions.offset);
    // 21 slots, the hero's slot 0 included, with 12 bytes each. An enemy's entries can therefore
    // be found at slot × 12 without subtracting 1.
    EXPECT_EQ(enemy_actions.count, 21u * 12u);
    EXPECT_EQ(hero_sprite_info.count, sprite_info::size);
    EXPECT_EQ(hero_block_info.count, block_info::size);
    EXPECT_EQ(hero_position.count, sprite_position::size);
    EXPECT_EQ(macro_table.count, macro_table_entries);
    // 50 longs from -9086 end at -8886. An entry number 50 would land on effects_buf_b, which is
    // why the table's build has to cut the count.
    EXPECT_EQ(macro_table.offset + 4 * 50, effects_buf_b.offset) << "the table's end";
}

TEST(SpriteRecords, FieldNamesAreTheirRecordsBytes) {
    struct Alias {
        const char* name;
        int32_t offset;
        int32_t record;
        int32_t field;
    };
    // Each name is declared with an offset of its own, so nothing but this table ties it to its
    // record. For example hero_jumping must be -7670 + 6 = -7664. If a record moves, its names
    // have to move with it.
    const Alias aliases[] = {
        {"hero_view_x", hero_view_x.offset, hero_position.offset, sprite_position::view_x},
        {"hero_view_y", hero_view_y.offset, hero_position.offset, sprite_position::view_y},
        {"hero_map_x", hero_map_x.offset, hero_position.offset, sprite_position::map_x},
        {"hero_map_y", hero_map_y.offset, hero_position.offset, sprite_position::map_y},
        {"hero_jumping", hero_jumping.offset, hero_sprite_info.offset, 6},
        {"hero_falling", hero_falling.offset, hero_sprite_info.offset, 7},
        {"hero_jump_step", hero_jump_step.offset, hero_sprite_info.offset, 8},
        {"hero_up_delay", hero_up_delay.offset, hero_sprite_info.offset, 9},
        {"hero_thrusting", hero_thrusting.offset, hero_sprite_info.offset, 10},
        {"hero_crouching", hero_crouching.offset, hero_sprite_info.offset, 11},
        {"hero_down_delay", hero_down_delay.offset, hero_sprite_info.offset, 12},
        {"hero_on_ladder", hero_on_ladder.offset, hero_sprite_info.offset, 13},
        {"hero_on_climbable", hero_on_climbable.offset, hero_sprite_info.offset, 14},
        {"hero_step_request", hero_step_request.offset, hero_sprite_info.offset, sprite_info::step_flag},
        {"hero_macro_started", hero_macro_started.offset, hero_sprite_info.offset, sprite_info::macro_step},
        {"hero_sprite_info_17", hero_sprite_info_17.offset, hero_sprite_info.offset, 17},
        {"hero_on_rope", hero_on_rope.offset, hero_sprite_info.offset, 18},
        {"hero_sprite_info_19", hero_sprite_info_19.offset, hero_sprite_info.offset, 19},
        {"hero_big_jump", hero_big_jump.offset, hero_sprite_info.offset, 20},
        {"hero_slide_right", hero_slide_right.offset, hero_block_info.offset, block_info::slide_right},
        {"hero_ladder_cell", hero_ladder_cell.offset, hero_block_info.offset, block_info::ladder},
        {"hero_climbable_cell", hero_climbable_cell.offset, hero_block_info.offset, block_info::climbable},
        {"hero_blocked", hero_blocked.offset, hero_block_info.offset, block_info::wall},
        {"hero_at_marker", hero_at_marker.offset, hero_block_info.offset, block_info::marker},
        {"hero_hazard_cell", hero_hazard_cell.offset, hero_block_info.offset, block_info::hazard},
        {"hero_cell_free", hero_cell_free.offset, hero_block_info.offset, block_info::free},
        {"hero_ground_cell", hero_ground_cell.offset, hero_block_info.offset, block_info::ground},
        {"hero_exit_zone", hero_exit_zone.offset, hero_block_info.offset, block_info::exit_zone},
        {"stick_direction", stick_direction.offset, stick_record.offset, 0},
        {"stick_record +4", jump_direction.offset, stick_record.offset, 4},
        {"stick_record +8", jump_last_bend.offset, stick_record.offset, 8},
        {"stick_record +12", stick_idle_count.offset, stick_record.offset, 12},
    };
    for (const Alias& a : aliases) EXPECT_EQ(a.offset, a.record + a.field) << a.name;
    // The record fields of the enemies, as the buffer and the definitions hold them.
    EXPECT_EQ(sprite_record_buffer::sprite_infos, 20 * block_info::size);
    // The buffer holds runs of 20 records one behind the other: block infos, sprite infos,
    // positions, then the images. The hero's records are globals of their own, so the runs hold 20
    // and not 21.
    EXPECT_EQ(sprite_record_buffer::sprite_positions, sprite_record_buffer::sprite_infos + 20 * sprite_info::size);
    EXPECT_EQ(sprite_record_buffer::images, sprite_record_buffer::sprite_positions + 20 * sprite_position::size);
    EXPECT_EQ(sprite_definition::combat_kind, 80u);
    EXPECT_EQ(sprite_definition::wake_box_2, sprite_definition::wake_box_1 + 8);
    EXPECT_EQ(sprite_info::base_image, 39u);
    // Two actions of 6 bytes: the id in the first byte and the macro's address as a long at + 2.
    EXPECT_EQ(enemy_actions_slot_size, 12u);
}

// ---- the macro table ----------------------------------------------------------------------

constexpr uint32_t block_at = 0x230000;

class Macros : public SpriteTest {
  protected:
    void SetUp() override {
        SpriteTest::SetUp();
        macro_block_buf = block_at;
        // The log flags keep their value from one call to the next. Clearing them here means that
        // a true seen later was set by the same test.
        macro_count_logged = false;
        missing_action_logged = false;
    }
    // A block whose words lie from +0x200, macro i at word offset 5i + 1.
    static void put_block(int32_t count) {
        // words_offset counts bytes from the block's start, while the macro offsets count 16-bit
        // words from there. Macro 2 has word offset 11, so it lies at block_at + 0x200 + 22. The +
        // 1 keeps macro 0 off the start of the words, where a dropped offset would go unnoticed.
        write32(block_at + sprite_macro_block::words_offset, 0x200);
        write32(block_at + sprite_macro_block::macro_count, uint32_t(count));
        // 60 offsets are filled whatever the count says, so entries past 50 would hold believable
        // addresses if the cut were missing.
        for (uint32_t i = 0; i < 60; i++) write32(block_at + sprite_macro_block::macro_offsets + 4 * i, 5 * i + 1);
    }
};

TEST_F(Macros, TheTableHoldsTheBlocksMacrosAndZeroBeyondTheCountCutTo50) {
    struct Case {
        int32_t count;
        uint32_t filled;
    };
    // 60 is cut to 50, and -2 is taken as signed and fills nothing; read as unsigned it would be a
    // huge count and fill the table.
    for (Case k : {Case{3, 3}, Case{60, 50}, Case{50, 50}, Case{0, 0}, Case{-2, 0}}) {
        SCOPED_TRACE(k.count);
        // Marks every entry first, so the zeros beyond the count are seen to be written and not
        // just left over.
        for (uint32_t i = 0; i < 50; i++) macro_table[i] = 0xEEEE0000u + i;   // a table from before
        // effects_buf_b lies directly behind the table and would be the first long hit by an
        // overrun in the case of 60.
        effects_buf_b = 0xB0B0B0B0u;
        effects_buf_a = 0xA0A0A0A0u;
        put_block(k.count);
        LibCall c = call(init_sprite_macros_at, {});
        for (uint32_t i = 0; i < 50; i++)
            EXPECT_EQ(uint32_t(macro_table[i]), i < k.filled ? block_at + 0x200 + 2 * (5 * i + 1) : 0u) << i;
        EXPECT_EQ(uint32_t(effects_buf_b), 0xB0B0B0B0u);
        EXPECT_EQ(uint32_t(effects_buf_a), 0xA0A0A0A0u);
        expect_kept(c);
        expect_only(c, {{macro_table.address(), macro_table.address() + 200}});
    }
    EXPECT_TRUE(macro_count_logged) << "the count of 60 was logged";
}

// ---- action macros ------------------------------------------------------------------------

constexpr uint32_t enemy = 5;
constexpr uint32_t macro_at = test_macros_at;

// Gives enemy 5 two actions: entry 0 has id 2 and the one-image macro 9, entry 1 has id 3 and the
// images 4, 5, 6. The tests below read their expected images from these words.
class ActionMacros : public Macros {
  protected:
    void SetUp() override {
        Macros::SetUp();
        put_words(macro_at, {4, 5, 6, 999});
        put_words(macro_at + 0x10, {9, 999});
        uint32_t entries = enemy_actions.address() + enemy * 12;
        write8(entries, 2);
        write32(entries + 2, macro_at + 0x10);
        write8(entries + 6, 3);
        write32(entries + 8, macro_at);
        // slot_action holds the entry's index, not its id: 1 selects the action with id 3.
        slot_action[enemy] = 1;
    }
    uint32_t si() const { return slot_info[enemy]; }
    // What one image step may write: the index, the frame, the image number and the single
    // macro_step byte.
    std::vector<std::pair<uint32_t, uint32_t>> image_tables() const {
        return {entry_of(slot_macro_index, enemy), entry_of(slot_frame, enemy), entry_of(slot_image, enemy),
                {si() + sprite_info::macro_step, si() + sprite_info::macro_step + 1}};
    }
};

TEST_F(ActionMacros, AStepAdvancesOrShowsTheImageAgainAndWrapsAt999) {
    struct Case {
        uint32_t index;
        uint8_t macro_step;
        uint32_t index_after;
        uint32_t image;
    };
    // With the flag at 1 the index goes up first and is then tested for 999; with 0 it is tested
    // where it stands. From index 2 an advance reaches the 999 at index 3 and wraps to 0, image 4.
    // Index 3 with flag 0 wraps as well, so 999 is not taken for an image.
    const Case cases[] = {
        {2, 1, 0, 4},   // onto the 999: back to the first image
        {2, 0, 2, 6},   // just restarted: the current image again
        {0, 1, 1, 5},
        {3, 0, 0, 4},   // standing on the 999 without advancing
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "index " << k.index << " flag " << int(k.macro_step));
        slot_macro_index[enemy] = k.index;
        write8(si() + sprite_info::macro_step, k.macro_step);
        LibCall c = call(get_new_image_at, {enemy});
        EXPECT_EQ(uint32_t(slot_macro_index[enemy]), k.index_after);
        EXPECT_EQ(uint32_t(slot_image[enemy]), k.image);
        EXPECT_EQ(uint32_t(slot_frame[enemy]), test_image(enemy, k.image));
        // The flag ends at 1 in every case. Showing an image again therefore lasts one step, and
        // code that wants to hold it longer must clear the flag before each call.
        EXPECT_EQ(read8(si() + sprite_info::macro_step), 1);
        expect_kept(c);
        expect_only(c, image_tables());
    }
    // After the image shown again, the next step goes on to the 999 and wraps.
    call(get_new_image_at, {enemy});
    // The last case left index 0 and the flag at 1, so this call advances to index 1, image 5.
    EXPECT_EQ(uint32_t(slot_image[enemy]), 5u);
}

TEST_F(ActionMacros, AnActionIsFoundByItsIdAsALongAndAMissingIdChangesNothing) {
    // An arbitrary index, to show that the lookup does not restart the macro. A caller that wants
    // the new action from its first image has to reset the index itself.
    slot_macro_index[enemy] = 7;
    LibCall c = call(go_find_action_at, {enemy, 3});
    EXPECT_EQ(slot_action[enemy], 1);
    EXPECT_EQ(uint32_t(slot_macro_index[enemy]), 7u);
    expect_kept(c);
    expect_only(c, {entry_of(slot_action, enemy)});
    call(go_find_action_at, {enemy, 2});
    EXPECT_EQ(slot_action[enemy], 0);
    EXPECT_FALSE(missing_action_logged);
    // 0x102 has the low byte 2, which entry 0 holds, so a comparison of that byte alone would
    // report a match.
    for (uint32_t id : {4u, 0x102u}) {   // no entry holds it; the whole long is compared
        SCOPED_TRACE(id);
        LibCall m = call(go_find_action_at, {enemy, id});
        EXPECT_EQ(slot_action[enemy], 0);
        // Nothing at all may be written for a missing id: the slot goes on with the action it had.
        expect_only(m, {});
    }
    EXPECT_TRUE(missing_action_logged);
}

// ---- move-macro words -----------------------------------------------------------------------

TEST_F(ActionMacros, AMacroWordNamesTheImageAndMovesMirroredByTheBase) {
    struct Case {
        uint32_t base, word;
        uint32_t image;
        int32_t dx, dy;
    };
    // Bits 0 to 4 are the image, bits 8 to 11 the columns, bits 12 to 15 the rows, and the signs
    // come from bits 6 and 7. 0x1203 is image 3, two columns and one row; 0x12C3 has both signs
    // set. Base 3 makes it image 6 and reverses the columns, but not the rows.
    const Case cases[] = {
        {0, 0x1203, 3, 2, 1},     {3, 0x1203, 6, -2, 1},     {0, 0x12C3, 3, -2, -1}, {3, 0x12C3, 6, 2, -1},
        {0, 0x0040, 0, 0, 0},     {7, 0x0040, 7, 0, 0},      {0x103, 0x1203, 6, -2, 1},   // low byte: base 3
        {0, 0xFFFF1203u, 3, 2, 1},   // the low 16 bits
        {0, 0xFF1F, 31, 15, 15},     {0, 0xFFDF, 31, -15, -15},   // bit 5 unused
        {2, 0x0F05, 7, -15, 0},
    };
    const uint32_t pos = slot_position[enemy];
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "base " << k.base << " word " << std::hex << k.word);
        // The view fields get marks because the word moves the map position alone: the ranges
        // allowed below start at pos + 8, behind them.
        write32(pos + sprite_position::view_x, 0x11111111u);
        write32(pos + sprite_position::view_y, 0x22222222u);
        // The word's moves are added to the present place, so it is put back before each case.
        write32(pos + sprite_position::map_x, 40);
        write32(pos + sprite_position::map_y, 30);
        slot_x[enemy] = 32;
        slot_y[enemy] = 16;
        LibCall c = call(get_new_macro_image_at, {enemy, k.base, k.word});
        EXPECT_EQ(uint32_t(slot_image[enemy]), k.image);
        // The frames stand in one table with 24 entries for each slot. Slot 5 with image 6 reads
        // entry 5 × 24 + 6 = 126.
        EXPECT_EQ(uint32_t(slot_frame[enemy]), read32(slot_images + 4 * (enemy * 24 + k.image)));
        EXPECT_EQ(int32_t(read32(pos + sprite_position::map_x)), 40 + k.dx);
        EXPECT_EQ(int32_t(slot_x[enemy]), 32 + k.dx);
        EXPECT_EQ(int32_t(read32(pos + sprite_position::map_y)), 30 + k.dy);
        EXPECT_EQ(int32_t(slot_y[enemy]), 16 + k.dy);
        expect_kept(c);
        expect_only(c, {entry_of(slot_frame, enemy), entry_of(slot_image, enemy), entry_of(slot_x, enemy),
                        entry_of(slot_y, enemy), {pos + 8, pos + 16}});
    }
}

// ---- the image a slot shows ---------------------------------------------------------------

TEST_F(ActionMacros, TheImageNumberComesFromTheAlternateTheHerosTheMoveOrTheActionMacro) {
    const uint32_t move_at = macro_at + 0x40, alt_at = macro_at + 0x80;
    // As images these words give 1 and 2; their upper bits are moves and must not reach the image
    // number.
    put_words(move_at, {0x1101, 0x2102, 0xFFFF});
    put_words(alt_at, {0x0004, 0x3305});
    // The alternate index is an unsigned byte, so 255 reads 510 bytes ahead of alt_at and not the
    // word before it. The mark 9 at that place proves it.
    write16(alt_at + 510, 0x0009);   // where index 255 reads
    put_words(macro_at + 0x100, {11, 12, 999});
    // The hero's actions are also 6 bytes each with the macro's address at + 2, so this fills
    // entry 2.
    write32(hero_actions.address() + 6 * 2 + 2, macro_at + 0x100);
    struct Case {
        const char* what;
        uint32_t slot;
        uint8_t alt_running, type;
        uint8_t base38, base39;
        uint32_t index;
        uint8_t alt_index, alt_base;
        uint32_t expected;
    };
    // Type 2 adds the signed base: word image 2 and 0xFF give 1. Types 6 to 8 add the unsigned
    // one: image 1 and 0x80 give 129. Walkers read their action macro without a base, hence the 9s
    // that must not show. A running alternate macro goes before all of these: image 5 and its own
    // base 3 give 8.
    const Case cases[] = {
        {"type 2, base 3", enemy, 0, 2, 3, 0, 1, 0, 0, 5},
        {"type 2, base -1", enemy, 0, 2, 0xFF, 0, 1, 0, 0, 1},
        {"type 6, base 128 unsigned", enemy, 0, 6, 0, 0x80, 0, 0, 0, 129},
        {"type 7, base 3", enemy, 0, 7, 9, 3, 1, 0, 0, 5},
        {"type 8, base 0", enemy, 0, 8, 9, 0, 0, 0, 0, 1},
        {"walker (type 1) reads its action macro", enemy, 0, 1, 9, 9, 1, 0, 0, 5},
        {"walker (type 4)", enemy, 0, 4, 9, 9, 2, 0, 0, 6},
        {"alternate macro, base 3", enemy, 1, 2, 9, 9, 0, 1, 3, 8},
        {"alternate macro before its first step", enemy, 1, 6, 9, 9, 0, 255, 0, 9},
        {"the hero ignores slot_move_macro", 0, 0, 2, 9, 9, 1, 0, 0, 12},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const uint32_t info = slot_info[k.slot];
        write8(info + sprite_info::alt_running, k.alt_running);
        write8(info + sprite_info::movement_type, k.type);
        write8(info + sprite_info::base_image_signed, k.base38);
        write8(info + sprite_info::base_image, k.base39);
        slot_move_macro[k.slot] = move_at;
        slot_macro_index[k.slot] = k.index;
        // For the hero, action 2 is the entry filled above, whose index 1 gives 12. For the enemy,
        // action 1 is the macro 4, 5, 6.
        slot_action[k.slot] = k.slot == 0 ? 2 : 1;
        alt_macro_ptr[k.slot] = alt_at;
        alt_macro_index[k.slot] = k.alt_index;
        alt_macro_base[k.slot] = k.alt_base;
        LibCall c = call(get_image_number_at, {k.slot});
        EXPECT_EQ(D0, k.expected);
        expect_kept(c);
        // The function is a pure query: it reads the index as it stands, without advancing it, and
        // writes nothing.
        expect_only(c, {});
    }
}

}  // namespace
