// The enemies' set-up: the definitions to slots with their four states, the
// graphics, the restart, the walkers, the riding platforms and standing
// objects with their saved map cells, and the on-screen tests.
#include <gtest/gtest.h>

#include <vector>

#include "game/enemies/movement_type_8.h"
#include "game/enemies/on_screen.h"
#include "game/enemies/riding_setup.h"
#include "game/enemies/walker_setup.h"
#include "tests/game/enemies/enemy_support.h"

namespace {

constexpr uint32_t graphics_at = 0x280000;   // four graphics blocks, 0x1000 apart
// The directory holds keys as 32 bits and a definition as 16, so -3 is 0xFFFFFFFD in one and
// 0xFFFD in the other. The lookup has to match them all the same.
constexpr int32_t keys[4] = {11, -3, 700, 42};

uint32_t block_of(uint32_t index) { return graphics_at + 0x1000 * index; }

class Setup : public EnemyTest {
  protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // Both tables take 24 bytes a slot. Slot 20 ends at byte 503, so the 0x400 bytes between
        // the two bases keep them from overlapping.
        slot_image_high = 0x290000;
        slot_image_low = 0x290400;
        for (uint32_t i = 0; i < 4; i++) {
            // A directory entry is eight bytes: the key, then the address of its graphics block.
            const uint32_t entry = data_directory.address() + 8 * i;
            write32(entry, uint32_t(keys[i]));
            write32(entry + 4, block_of(i));
            for (uint32_t j = 0; j < 24; j++) {
                // Offsets and words differ by image and by block, so a wrong index shows in
                // either. Image 7 of block 2 has offset 0xE2 and word 0x825, which the set-up
                // splits into high byte 8 and low byte 0x25.
                write32(block_of(i) + sprite_image_block::image_offsets + 4 * j, 0x20 * j + i);
                write16(block_of(i) + sprite_image_block::image_words + 2 * j, uint16_t(0x100 * (j + 1) + 0x10 * i + 5));
            }
        }
    }
    // A filled definition of type 5 (no set-up of its own): awake, key 11.
    static void define(uint32_t slot, uint8_t type = 5) {
        const uint32_t d = definition(slot);
        write8(d + sprite_definition::type, type);
        write16(d + sprite_definition::graphics_key, uint16_t(keys[0]));
        write16(d + sprite_definition::start_x, uint16_t(20 + slot));
        write16(d + sprite_definition::start_y, 30);
        write8(d + sprite_definition::layer, 2);
        write8(d + sprite_definition::frame_delay, 3);
        write16(d + sprite_definition::present, 1);
        write8(d + sprite_definition::lives, 4);
        write8(d + sprite_definition::sleep_mode_1, 3);
    }
    LibCall init_enemies() { return call(init_enemies_at, {}); }
};

// ---- init_enemies ------------------------------------------------------------------------

TEST_F(Setup, EachDefinitionGivesItsSlotNoEnemyAnAwakeOrADormantOne) {
    // The first group of fields goes into the definition, and those ending in "after", with alive
    // and asleep, are what the slot must read afterwards. The last field tells whether the type
    // was copied and main_init ran.
    struct Case {
        const char* what;
        uint16_t present;
        uint8_t once_only, experience, sleep_mode;
        uint16_t timer;
        uint32_t alive, asleep, present_after;
        uint16_t timer_after;
        bool set_up;
    };
    // Every slot starts alive 7, asleep 5, present 9: what the set-up leaves shows.
    const Case cases[] = {
        {"empty record", 0, 0, 0, 3, 0, 7, 5, 9, 0, false},
        {"once-only, experience set", 1, 2, 17, 3, 0, 0, 5, 0, 0, false},
        {"once-only 1, experience set", 1, 1, 17, 3, 0, 0, 5, 0, 0, false},
        {"once-only, experience not set", 1, 2, 18, 3, 0, 1, 5, 0, 0, true},
        {"once-only value 3 is ordinary", 1, 3, 17, 3, 0, 1, 5, 0, 0, true},
        {"mode 0 without a timer", 1, 0, 0, 0, 0, 1, 5, 0, 0, true},
        {"mode 0 with a timer", 1, 0, 0, 0, 30, 7, 1, 9, 30, true},
        {"mode 1", 1, 0, 0, 1, 30, 7, 1, 9, 0, true},
        {"mode 2", 1, 0, 0, 2, 30, 7, 1, 9, 30, true},
        {"mode 7", 1, 0, 0, 7, 30, 1, 5, 0, 0, true},
    };
    // Experience 17 is the one held, so the cases that name 17 are already done with and the one
    // that names 18 is not.
    set_experience(17);
    for (uint32_t s = 1; s <= 20; s++) {
        slot_alive[s] = 7;
        slot_asleep[s] = 5;
        slot_present[s] = 9;
    }
    for (uint32_t i = 0; i < std::size(cases); i++) {
        const Case& k = cases[i];
        const uint32_t s = i + 1, d = definition(s);
        define(s);
        write16(d + sprite_definition::present, k.present);
        write8(d + sprite_definition::once_only, k.once_only);
        write8(d + sprite_definition::experience, k.experience);
        write8(d + sprite_definition::sleep_mode_1, k.sleep_mode);
        write16(d + sprite_definition::wake_reload_1, k.timer);
        // 0xEE is no type used here: where it survives, the set-up left the slot before copying
        // the type.
        write8(info(s) + sprite_info::movement_type, 0xEE);
    }
    LibCall c = init_enemies();
    expect_kept(c);
    for (uint32_t i = 0; i < std::size(cases); i++) {
        const Case& k = cases[i];
        const uint32_t s = i + 1;
        SCOPED_TRACE(k.what);
        EXPECT_EQ(uint32_t(slot_alive[s]), k.alive);
        EXPECT_EQ(uint32_t(slot_asleep[s]), k.asleep);
        EXPECT_EQ(uint32_t(slot_present[s]), k.present_after);
        EXPECT_EQ(read8(info(s) + sprite_info::movement_type), k.set_up ? 5 : 0xEE);
        if (k.set_up) {
            // The timer is compared only where the set-up ran, since a skipped slot has no defined
            // value there.
            EXPECT_EQ(read16(info(s) + sprite_info::wake_timer), k.timer_after);
        }
        EXPECT_EQ(map_x(s), k.set_up ? int32_t(20 + s) : 0) << "main_init placed it";
    }
}

TEST_F(Setup, TheCommonFieldsAndTheGraphicsComeFromTheDefinitionAndItsBlock) {
    struct Case {
        uint8_t delay, delay_after;
        uint32_t key_index;
    };
    // The delay is held within 1 to 8: 0 becomes 1, while 9 and 200 become 8. The last two cases
    // share key 3, so two slots can use one block.
    const Case cases[] = {{0, 1, 0}, {200, 8, 1}, {8, 8, 2}, {9, 8, 3}, {1, 1, 3}};
    pf_x = 10;
    pf_y = 4;
    for (uint32_t i = 0; i < std::size(cases); i++) {
        // Cases go into the odd slots 1 to 9. The even slots stay empty, which shows that a slot's
        // data doesn't spill into its neighbour.
        const uint32_t s = 2 * i + 1, d = definition(s);
        define(s, 1);   // a walker, whose set-up places its drawing origin
        write8(d + sprite_definition::frame_delay, cases[i].delay);
        write16(d + sprite_definition::graphics_key, uint16_t(keys[cases[i].key_index]));
        write16(d + walker_definition::direction, facing_right);
        write8(d + sprite_definition::lives, uint8_t(i + 1));
        // These fields and the damage start non-zero, because a zero afterwards would otherwise
        // prove nothing.
        write8(info(s) + sprite_info::wake_latch, 1);
        write8(info(s) + sprite_info::wake_box_seen, 1);
        write8(info(s) + sprite_info::restarted, 1);
        slot_damage[s] = 3;
    }
    LibCall c = init_enemies();
    expect_kept(c);
    for (uint32_t i = 0; i < std::size(cases); i++) {
        const Case& k = cases[i];
        const uint32_t s = 2 * i + 1, si = info(s), b = block_of(k.key_index);
        SCOPED_TRACE(s);
        EXPECT_EQ(read8(si + sprite_info::movement_type), 1);
        EXPECT_EQ(read16(si + sprite_info::graphics_key), uint16_t(keys[k.key_index]));
        EXPECT_EQ(read8(si + sprite_info::layer), 2);
        EXPECT_EQ(read8(si + sprite_info::frame_delay), k.delay_after);
        EXPECT_EQ(read8(si + sprite_info::countdown), k.delay_after) << "main_init: a full delay";
        EXPECT_EQ(read8(si + sprite_info::alt_frame_delay), 1);
        EXPECT_EQ(read8(si + sprite_info::lives_left), i + 1);
        EXPECT_EQ(read8(si + sprite_info::restarted), 0);
        EXPECT_EQ(read8(si + sprite_info::wake_latch), 0);
        EXPECT_EQ(read8(si + sprite_info::wake_box_seen), 0);
        EXPECT_EQ(read8(si + sprite_info::macro_step), 1);
        // The graphics number counts from 1, so that 0 can mean a slot without graphics, as the
        // empty slots below show.
        EXPECT_EQ(uint32_t(slot_graphics[s]), k.key_index + 1);
        EXPECT_EQ(int32_t(slot_damage[s]), 0);
        for (uint32_t j = 0; j < 24; j++) {
            // The table holds ready addresses, not offsets: the block's start, plus 156, plus the
            // image's own offset. For image 2 of block 1 that is the block plus 156 + 0x41.
            EXPECT_EQ(read32(slot_images + 4 * (24 * s + j)), b + 156 + 0x20 * j + k.key_index) << j;
            EXPECT_EQ(read8(slot_image_high + 24 * s + j), j + 1) << j;
            EXPECT_EQ(read8(slot_image_low + 24 * s + j), 0x10 * k.key_index + 5) << j;
        }
        // The walker shows image 7 of its right walk: the drawing tables follow it.
        EXPECT_EQ(uint32_t(slot_frame[s]), b + 156 + 0x20 * 7 + k.key_index);
        EXPECT_EQ(uint32_t(slot_prev_image[s]), 7u);
        // The screen place is the map place less the sprite's origin and the view: slot 1 gives 21
        // - 8 - 10 = 3 across and 30 - 14 - 4 = 12 down.
        EXPECT_EQ(int32_t(slot_screen_x[s]), int32_t(20 + s) - 8 - 10);
        EXPECT_EQ(int32_t(slot_screen_y[s]), 30 - 14 - 4);
    }
    // Nothing of the even (empty) slots changed.
    for (uint32_t s = 2; s <= 20; s += 2) {
        EXPECT_EQ(read8(info(s) + sprite_info::movement_type), 0) << s;
        EXPECT_EQ(uint32_t(slot_graphics[s]), 0u) << s;
    }
}

TEST_F(Setup, AnUnknownGraphicsKeyLeavesTheSlotWithoutAnEnemy) {
    define(3);
    // 12 is not among the four keys; slot 4 keeps the known key 11 and so shows whether the loop
    // goes on.
    write16(definition(3) + sprite_definition::graphics_key, 12);
    define(4);
    // Both flags start at 1, so the zero sum below means that they were cleared. The values are
    // unsigned and small, so the sum is 0 only if all three are.
    slot_present[3] = 1;
    slot_asleep[3] = 1;
    LibCall c = init_enemies();
    expect_kept(c);
    EXPECT_EQ(uint32_t(slot_alive[3]) + slot_asleep[3] + slot_present[3], 0u);
    EXPECT_EQ(uint32_t(slot_graphics[3]), 0u);
    EXPECT_EQ(map_x(3), 0) << "no main_init";
    EXPECT_EQ(uint32_t(slot_alive[4]), 1u) << "the next slot still follows";
    EXPECT_TRUE(unknown_graphics_logged);
}

TEST_F(Setup, PlayfieldsFiveInHelpAnd49WithExperience40HaveRulesOfTheirOwn) {
    struct Case {
        const char* what;
        uint32_t pf;
        uint8_t help;
        bool experience_40;
        uint32_t alive[5], asleep[5];   // slots 1 to 5
    };
    // Help on playfield 5 removes slots 1, 2 and 4, neither alive nor asleep. On playfield 49,
    // experience 40 wakes slot 2, which would otherwise sleep. The playfield 48 case has both help
    // and the experience set and still follows the ordinary rules.
    const Case cases[] = {
        {"playfield 5 in help", 5, 1, false, {0, 0, 1, 0, 1}, {0, 0, 0, 0, 0}},
        {"playfield 5 without help", 5, 0, false, {1, 0, 1, 1, 1}, {0, 1, 0, 0, 0}},
        {"playfield 49 with 40", 49, 0, true, {1, 1, 1, 1, 1}, {0, 0, 0, 0, 0}},
        {"playfield 49 without 40", 49, 0, false, {1, 0, 1, 1, 1}, {0, 1, 0, 0, 0}},
        {"playfield 48 with 40", 48, 1, true, {1, 0, 1, 1, 1}, {0, 1, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        for (uint32_t s = 1; s <= 5; s++) {
            define(s);
            // A dormant set-up leaves alive as it finds it, so without this reset slot 2 would
            // carry over the value of the case before.
            slot_alive[s] = 0;
            slot_asleep[s] = 0;
        }
        // Slot 2 is the one dormant enemy: its mode 1 is what the rule for playfield 49 has to
        // override.
        write8(definition(2) + sprite_definition::sleep_mode_1, 1);
        pf_number = k.pf;
        help_mode = k.help;
        // Experience 40 is bit 0 of entry 5, as 40 = 8 * 5 + 0.
        experiences[5] = k.experience_40 ? 1 : 0;
        LibCall c = init_enemies();
        expect_kept(c);
        for (uint32_t s = 1; s <= 5; s++) {
            EXPECT_EQ(uint32_t(slot_alive[s]), k.alive[s - 1]) << s;
            EXPECT_EQ(uint32_t(slot_asleep[s]), k.asleep[s - 1]) << s;
        }
    }
}

TEST_F(Setup, ARestartTakesParameterSet2AndPutsTheEnemyBackAtItsStart) {
    struct Case {
        const char* what;
        uint8_t mode;
        uint16_t timer;
        uint32_t alive, asleep;
        uint16_t timer_after;
        uint8_t latch_after;
    };
    // The sleep modes decide as at the first set-up, but from the second pair of fields. Mode 0
    // with a timer also clears the wake latch; the other modes leave it at 1. The old timer of 99
    // goes in all cases, to 25 or to 0.
    const Case cases[] = {
        {"mode 0 with a timer", 0, 25, 0, 1, 25, 0}, {"mode 0 without", 0, 0, 1, 0, 0, 1},
        {"mode 1", 1, 25, 0, 1, 0, 1},              {"mode 2", 2, 25, 0, 1, 25, 1},
        {"mode 9", 9, 25, 1, 0, 0, 1},
    };
    const uint32_t s = 4, d = definition(s), si = info(s);
    // Parameter set 1 keeps the mode 3 that define gives it. If the restart read that set by
    // mistake, the enemy would be awake in all five cases.
    define(s, 1);
    write16(d + walker_definition::direction, facing_left);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write8(d + sprite_definition::sleep_mode_2, k.mode);
        write16(d + sprite_definition::wake_reload_2, k.timer);
        // The enemy is moved well away from its start at (24, 30), and its damage and macro index
        // are made non-zero, so that the return to the start can be seen.
        place(s, 90, 50);
        slot_damage[s] = 6;
        slot_macro_index[s] = 3;
        slot_alive[s] = 0;
        slot_asleep[s] = 0;
        slot_present[s] = 1;
        write8(si + sprite_info::wake_latch, 1);
        write8(si + sprite_info::wake_box_seen, 1);
        write16(si + sprite_info::wake_timer, 99);
        write8(si + sprite_info::lives_left, 2);
        write8(si + sprite_info::frame_delay, 4);
        LibCall c = call(reinit_sprite_at, {s});
        expect_kept(c);
        EXPECT_EQ(uint32_t(slot_alive[s]), k.alive);
        EXPECT_EQ(uint32_t(slot_asleep[s]), k.asleep);
        // Unlike the first set-up, which writes 0 for an awake enemy, the restart doesn't touch
        // the present flag.
        EXPECT_EQ(uint32_t(slot_present[s]), 1u);
        EXPECT_EQ(read16(si + sprite_info::wake_timer), k.timer_after);
        EXPECT_EQ(read8(si + sprite_info::wake_latch), k.latch_after);
        EXPECT_EQ(read8(si + sprite_info::wake_box_seen), 0);
        EXPECT_EQ(read8(si + sprite_info::restarted), 1);
        // The count stays at 2 though the definition says 4: refilling lives here would undo what
        // the caller has counted.
        EXPECT_EQ(read8(si + sprite_info::lives_left), 2) << "the caller's business";
        EXPECT_EQ(read8(si + sprite_info::countdown), 4);
        EXPECT_EQ(map_x(s), 24);
        EXPECT_EQ(map_y(s), 30);
        EXPECT_EQ(int32_t(slot_damage[s]), 0);
        EXPECT_EQ(uint32_t(slot_macro_index[s]), 0u);
        // Facing left, the origin is 9 columns from the map place, not 8, so 24 becomes 15.
        EXPECT_EQ(int32_t(slot_x[s]), 24 - 9);
        EXPECT_EQ(uint32_t(slot_image[s]), 5u) << "the left walk's first image";
    }
}

TEST_F(Setup, TheTypeChoiceCallsNoSetUpForType5OrATypeOutside1To8) {
    // 0 and 9 lie just outside the range, and 200 has its top bit set, which would be negative if
    // the type were read as a signed byte.
    for (uint8_t type : {uint8_t(0), uint8_t(5), uint8_t(9), uint8_t(200)}) {
        SCOPED_TRACE(int(type));
        const uint32_t s = 7;
        define(s, type);
        // These two values are never compared directly. They are missing from the list given to
        // expect_only, so any write to them fails there.
        slot_x[s] = 77;
        slot_frame[s] = 0x1234;
        write8(info(s) + sprite_info::frame_delay, 2);
        LibCall c = call(main_init_at, {s, definition(s)});
        expect_kept(c);
        EXPECT_EQ(map_x(s), 27);
        EXPECT_EQ(read8(info(s) + sprite_info::countdown), 2);
        // This is the footprint of main_init's common part. Other tests in this file start from
        // the same entries and add what their type writes, so a new common field has to be added
        // in those lists too.
        expect_only(c, {entry_of(slot_damage, s), bytes(position(s) + 8, 8), bytes(info(s) + 16, 1),
                        bytes(info(s) + 25, 2), entry_of(slot_macro_index, s)});
    }
}

// ---- walkers --------------------------------------------------------------------------------

TEST_F(Setup, AWalkerFacesItsDirectionWalksToTheEndOfItsRangeAndShowsItsWalk) {
    struct Case {
        uint16_t direction;
        int32_t slot_x;
        uint8_t action;
        uint16_t target;
        uint32_t image;
    };
    // Direction 4 is neither left nor right and shows that two separate tests are made. The
    // drawing asks for 2 and otherwise takes the left-hand origin, action and image; the target
    // asks for 6 and otherwise takes the right end, 30.
    const Case cases[] = {{2, 12, 1, 30, 7}, {6, 11, 0, 10, 5}, {4, 11, 0, 30, 5}};
    const uint32_t s = 3, d = definition(s), si = info(s);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.direction);
        define(s, 1);
        write16(d + sprite_definition::start_x, 20);
        write16(d + walker_definition::direction, k.direction);
        write16(d + walker_definition::range_left, 10);
        write16(d + walker_definition::range_right, 30);
        write16(d + walker_definition::turn_chance, 7);
        LibCall c = call(main_init_at, {s, d});
        expect_kept(c);
        EXPECT_EQ(read32(si + sprite_info::direction), k.direction);
        EXPECT_EQ(read16(si + walker_info::range_left), 10);
        EXPECT_EQ(read16(si + walker_info::range_right), 30);
        EXPECT_EQ(read16(si + walker_info::target), k.target);
        // The definition's chance is stored ten times as large: 7 becomes 70.
        EXPECT_EQ(read16(si + walker_info::turn_chance), 70);
        EXPECT_EQ(int32_t(slot_x[s]), k.slot_x);
        EXPECT_EQ(int32_t(slot_y[s]), 16);
        EXPECT_EQ(slot_action[s], k.action);
        EXPECT_EQ(uint32_t(slot_image[s]), k.image);
        EXPECT_EQ(uint32_t(slot_frame[s]), test_image(s, k.image));
        // A slot has two six-byte entries, each with a leading byte and a macro address two bytes
        // in. Entry 0 walks left and entry 1 right, which is why the action number above is 0 or
        // 1.
        const uint32_t entries = enemy_actions.address() + 12 * s;
        EXPECT_EQ(read8(entries), 2);
        EXPECT_EQ(read32(entries + 2), walker_left_macro.address());
        EXPECT_EQ(read8(entries + 6), 3);
        EXPECT_EQ(read32(entries + 8), walker_right_macro.address());
        auto allowed = image_tables(s);
        allowed.push_back(bytes(si, 4));
        allowed.push_back(bytes(si + 16, 1));
        allowed.push_back(bytes(si + 25, 2));
        // These eight bytes are the four walker words checked above: both ends of the range, the
        // target and the turn chance.
        allowed.push_back(bytes(si + 34, 8));
        allowed.push_back(entry_of(slot_damage, s));
        allowed.push_back(entry_of(slot_macro_index, s));
        allowed.push_back(entry_of(slot_action, s));
        allowed.push_back(bytes(entries, 12));
        expect_only(c, allowed);
    }
}

TEST_F(Setup, AType3WalkerSettlesItsAlternateModeAndDelay) {
    struct Case {
        uint8_t mode, delay;
        uint8_t mode_after, delay_after;
    };
    // Mode 7 turns into 2, while 10, 6 and 2 are kept. A delay of 0 becomes 1 and 9 becomes 8, but
    // 200 with mode 10 gives 1, where the ordinary frame delay turns 200 into 8.
    const Case cases[] = {{7, 0, 2, 1}, {10, 200, 10, 1}, {6, 9, 6, 8}, {2, 5, 2, 5}};
    const uint32_t s = 2, d = definition(s), si = info(s);
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.mode));
        define(s, 3);
        write16(d + walker_definition::direction, facing_right);
        write8(d + walker_definition::alt_macro, 9);
        write8(d + walker_definition::alt_repeat, 4);
        write8(d + walker_definition::alt_chance, 3);
        write8(d + walker_definition::alt_mode, k.mode);
        write8(d + walker_definition::alt_delay, k.delay);
        LibCall c = call(main_init_at, {s, d});
        expect_kept(c);
        // The settled mode is written back to the definition as well as to the slot, so the loop
        // has to store the mode anew for the next case.
        EXPECT_EQ(read8(d + walker_definition::alt_mode), k.mode_after);
        EXPECT_EQ(read8(si + type_3_alternate.mode), k.mode_after);
        EXPECT_EQ(read8(si + type_3_alternate.delay), k.delay_after);
        EXPECT_EQ(read8(si + type_3_alternate.macro), 9);
        EXPECT_EQ(read8(si + type_3_alternate.repeat), 4);
        EXPECT_EQ(read8(si + type_3_alternate.chance), 3);
        EXPECT_EQ(slot_action[s], 1);
    }
}

TEST_F(Setup, OnlySlot1OfPlayfield4InHelpGetsTheHelpWalkersRange) {
    struct Case {
        uint32_t slot, pf;
        uint8_t help;
        bool special;
    };
    // The first case meets all three conditions; the others each break one of them: the slot, the
    // playfield or help.
    for (const Case& k : {Case{1, 4, 1, true}, Case{2, 4, 1, false}, Case{1, 5, 1, false}, Case{1, 4, 0, false}}) {
        SCOPED_TRACE(testing::Message() << "slot " << k.slot << " playfield " << k.pf << " help " << int(k.help));
        const uint32_t d = definition(k.slot), si = info(k.slot);
        define(k.slot, 3);
        write16(d + sprite_definition::start_x, 40);
        write16(d + walker_definition::direction, facing_left);
        write16(d + walker_definition::range_left, 30);
        write16(d + walker_definition::range_right, 50);
        write8(d + walker_definition::alt_chance, 3);
        write8(d + walker_definition::alt_repeat, 4);
        pf_number = k.pf;
        help_mode = k.help;
        call(main_init_at, {k.slot, d});
        // The special range of 55 to 56 lies outside the definition's 30 to 50. The target must be
        // 55, so it has to be chosen after the range is replaced, not before.
        EXPECT_EQ(read16(si + walker_info::range_left), k.special ? 55 : 30);
        EXPECT_EQ(read16(si + walker_info::range_right), k.special ? 56 : 50);
        EXPECT_EQ(read16(si + walker_info::target), k.special ? 55 : 30);
        EXPECT_EQ(read8(si + type_3_alternate.chance), k.special ? 10 : 3);
        EXPECT_EQ(read8(si + type_3_alternate.repeat), k.special ? 8 : 4);
    }
}

TEST_F(Setup, AType4WalkerStartsByBit0OfItsPatternAndConsultsBit1Next) {
    struct Case {
        uint16_t pattern;
        uint32_t direction;
        int32_t slot_x;
    };
    const uint32_t s = 9, d = definition(s), si = info(s);
    // The direction field holds a bit pattern for this type. In 0x0005 bit 0 is set and the walker
    // starts left (6); in 0x0004 it is clear and it starts right (2). From x 29 the origins are 29
    // - 9 = 20 and 29 - 8 = 21.
    for (const Case& k : {Case{0x0005, 6, 20}, Case{0x0004, 2, 21}}) {
        SCOPED_TRACE(k.pattern);
        define(s, 4);
        write16(d + walker_definition::direction, k.pattern);
        LibCall c = call(main_init_at, {s, d});
        expect_kept(c);
        // A type 4 walker has no range, so the two range words serve otherwise: the left one keeps
        // the whole pattern and the right one the mask of the bit to consult next, 2 for bit 1.
        EXPECT_EQ(read16(si + walker_info::range_left), k.pattern);
        EXPECT_EQ(read16(si + walker_info::range_right), 2);
        EXPECT_EQ(read32(si + sprite_info::direction), k.direction);
        EXPECT_EQ(int32_t(slot_x[s]), k.slot_x);
    }
}

// ---- riding platforms, standing objects and markers ---------------------------------------

class Riding : public Setup {
  protected:
    void SetUp() override {
        Setup::SetUp();
        // Since 7 is odd, 256 cells in a row hold 256 different values, so a cell restored from a
        // neighbour's save is noticed.
        for (uint32_t i = 0; i < test_map_width * test_map_rows; i++) write8(test_map_at + i, uint8_t(i * 7 + 1));
        // Macro 4 is the one the riders below use. Types 6 to 8 are switched off when their macro
        // entry is empty, so it must exist before main_init is called.
        put_move_macro(4, {0x0002, 0x0101, 0xFFFF});
    }
    static uint8_t cell(int32_t x, int32_t y) { return read8(test_map_at + uint32_t(y) * test_map_width + uint32_t(x)); }
    static std::vector<uint8_t> map() {
        std::vector<uint8_t> m;
        for (uint32_t i = 0; i < test_map_width * test_map_rows; i++) m.push_back(read8(test_map_at + i));
        return m;
    }
    // Both saved-cell tables have 18 bytes a slot, the longest record being a type 8 row; a
    // platform uses 6 of them and a standing object 14 in each table.
    static std::vector<uint8_t> record(uint32_t table, uint32_t slot, uint32_t n) {
        std::vector<uint8_t> r;
        for (uint32_t i = 0; i < n; i++) r.push_back(read8(table + 18 * slot + i));
        return r;
    }
    // A type-6, 7 or 8 definition at (x, y) with move macro 4.
    static void define_rider(uint32_t s, uint8_t type, int16_t x, int16_t y, uint8_t direction = 2) {
        define(s, type);
        const uint32_t d = definition(s);
        write16(d + sprite_definition::start_x, uint16_t(x));
        write16(d + sprite_definition::start_y, uint16_t(y));
        if (type == 6) {
            write8(d + type_6_definition::direction, direction);
            write8(d + type_6_definition::macro, 4);
            write16(d + type_6_definition::wait, 12);
        } else {
            write8(d + standing_definition::macro, 4);
            // The field starts at 5, so that the 2 expected later must have been written by the
            // set-up.
            write8(d + standing_definition::rewritten, 5);
        }
    }
};

TEST_F(Riding, APlatformsDeckReplacesSixCellsAndComesOffAgain) {
    struct Case {
        uint8_t direction;
        int32_t slot_x;
        uint8_t base;
    };
    for (const Case& k : {Case{2, 32, 0}, Case{6, 31, 3}}) {
        SCOPED_TRACE(int(k.direction));
        const uint32_t s = 5, si = info(s);
        // The map is copied anew for both cases. The erase at the end of the first has to give it
        // back, or the second would start from a changed map.
        const std::vector<uint8_t> before = map();
        std::vector<uint8_t> covered;
        // The covered cells must be read before the call. For a platform at (40, 30) they are x 38
        // to 43 in row 29: two columns left of it to three right, one row up.
        for (int32_t x = 38; x <= 43; x++) covered.push_back(cell(x, 29));
        define_rider(s, 6, 40, 30, k.direction);
        slot_alive[s] = 1;
        slot_asleep[s] = 0;
        // main_init takes the type from the definition, but the erase looks at the slot's own type
        // and alive flag. Calling main_init directly skips init_enemies, so both are set by hand.
        write8(si + sprite_info::movement_type, 6);
        LibCall c = call(main_init_at, {s, definition(s)});
        expect_kept(c);
        for (int32_t x = 38; x <= 43; x++) EXPECT_EQ(cell(x, 29), 3) << x;
        // The cells on either side, 37 and 44, prove that the deck is six wide and no more.
        EXPECT_EQ(cell(37, 29), before[29 * test_map_width + 37]);
        EXPECT_EQ(cell(44, 29), before[29 * test_map_width + 44]);
        EXPECT_EQ(record(riding_paths, s, 6), covered);
        EXPECT_EQ(read32(si + sprite_info::direction), k.direction);
        EXPECT_EQ(read16(si + type_6_info::wait_reload), 12);
        // The wait starts at 0 although its reload is 12: the reload is only stored here, not yet
        // loaded.
        EXPECT_EQ(read16(si + type_6_info::wait), 0);
        EXPECT_EQ(read8(si + type_6_info::moving), 0);
        EXPECT_EQ(read8(si + sprite_info::base_image), k.base);
        EXPECT_EQ(int32_t(slot_x[s]), k.slot_x);
        EXPECT_EQ(int32_t(slot_y[s]), 16);
        // The base image shifts the picture: 2 facing right, 2 + 3 = 5 facing left.
        EXPECT_EQ(uint32_t(slot_image[s]), 2u + k.base);
        EXPECT_EQ(uint32_t(slot_frame[s]), test_image(s, 2 + k.base));
        EXPECT_EQ(uint32_t(slot_move_macro[s]), move_macro_at(4));
        // It travels two cells and writes its deck there (as its mover does); the erase gives the map back.
        for (int32_t x = 38; x <= 43; x++) write8(test_map_at + 29 * test_map_width + uint32_t(x), covered[uint32_t(x - 38)]);
        // The new deck covers 40 to 45 and overlaps the old one on 40 to 43. The old cells
        // therefore had to go back first, or the record would save deck cells as map.
        place(s, 42, 30);
        for (int32_t x = 40; x <= 45; x++) {
            write8(riding_paths + 18 * s + uint32_t(x - 40), cell(x, 29));
            write8(test_map_at + 29 * test_map_width + uint32_t(x), 3);
        }
        // The erase works from the platform's present place and its record. Putting the cells back
        // at the start place instead would leave the map different from the copy.
        LibCall e = call(erase_riding_paths_at, {});
        expect_kept(e);
        EXPECT_EQ(map(), before);
    }
}

TEST_F(Riding, ASleepingPlatformLeavesTheMapAsItWasAndItsRecordHoldsTheCells) {
    const uint32_t s = 5;
    const std::vector<uint8_t> before = map();
    define_rider(s, 6, 40, 30);
    // Asleep, the platform still saves the cells under its deck but doesn't lay it.
    slot_asleep[s] = 1;
    LibCall c = call(main_init_at, {s, definition(s)});
    expect_kept(c);
    EXPECT_EQ(map(), before);
    std::vector<uint8_t> covered;
    // Reading the cells after the call is sound only because the map has just been found
    // unchanged.
    for (int32_t x = 38; x <= 43; x++) covered.push_back(cell(x, 29));
    EXPECT_EQ(record(riding_paths, s, 6), covered);
}

TEST_F(Riding, AStandingObjectsColumnsComeOffAgainAndItsDefinitionReads2) {
    const uint32_t s = 8, si = info(s);
    const std::vector<uint8_t> before = map();
    std::vector<uint8_t> left, right;
    // The columns stand two cells left and right of x 50 and rise from the object's own row: 14
    // cells, y 27 to 40.
    for (int32_t y = 27; y <= 40; y++) {
        left.push_back(cell(48, y));
        right.push_back(cell(52, y));
    }
    define_rider(s, 7, 50, 40);
    write8(si + sprite_info::movement_type, 7);
    slot_alive[s] = 1;
    LibCall c = call(main_init_at, {s, definition(s)});
    expect_kept(c);
    for (int32_t y = 27; y <= 40; y++) {
        EXPECT_EQ(cell(48, y), 37) << y;
        EXPECT_EQ(cell(52, y), 86) << y;
    }
    // The rows just above and below the left column must be untouched, which fixes its height at
    // 14.
    EXPECT_EQ(cell(48, 26), before[26 * test_map_width + 48]);
    EXPECT_EQ(cell(48, 41), before[41 * test_map_width + 48]);
    // Each column has a table of its own, left in the first and right in the second. The erase
    // needs both to give the map back.
    EXPECT_EQ(record(riding_paths, s, 14), left);
    EXPECT_EQ(record(riding_paths_b, s, 14), right);
    EXPECT_EQ(read8(definition(s) + standing_definition::rewritten), 2);
    EXPECT_EQ(read8(si + standing_info::rewritten), 2);
    EXPECT_EQ(read8(si + standing_info::macro), 4);
    EXPECT_EQ(read32(si + sprite_info::direction), 2u);
    EXPECT_EQ(int32_t(slot_x[s]), 42);
    EXPECT_EQ(uint32_t(slot_image[s]), 2u);
    call(erase_riding_paths_at, {});
    EXPECT_EQ(map(), before);
}

TEST_F(Riding, AType8EnemyTakesTheMarkersOutOfItsRowAndGivesThemBack) {
    const uint32_t s = 11, si = info(s);
    const int32_t x = 40, y = 30;
    // The row mixes the six markers 77, 79, 84, 89, 91 and 94 with close neighbours such as 76,
    // 78, 90 and 95, so a test for a range of values instead of the exact ones would fail.
    const uint8_t row[18] = {79, 1, 94, 84, 91, 89, 77, 5, 6, 20, 78, 80, 93, 95, 76, 90, 12, 94};
    for (int32_t i = 0; i < 18; i++) write8(test_map_at + uint32_t((y - 1) * int32_t(test_map_width) + x - 9 + i), row[i]);
    // The row covers x 31 to 48, that is x - 9 to x + 8. A marker at x 49 and one a row lower must
    // both survive.
    set_cell(x + 9, y - 1, 79);   // beside the row
    set_cell(x, y, 84);           // in the enemy's own row
    const std::vector<uint8_t> before = map();
    define_rider(s, 8, int16_t(x), int16_t(y));
    write8(si + sprite_info::movement_type, 8);
    slot_alive[s] = 1;
    LibCall c = call(main_init_at, {s, definition(s)});
    expect_kept(c);
    // All 18 cells are saved, not just the markers, so the erase can write the row back without
    // knowing which cells were cleared.
    EXPECT_EQ(record(riding_paths, s, 18), std::vector<uint8_t>(row, row + 18));
    for (int32_t i = 0; i < 18; i++) {
        const bool marker = row[i] == 94 || row[i] == 79 || row[i] == 84 || row[i] == 91 || row[i] == 89 || row[i] == 77;
        EXPECT_EQ(cell(x - 9 + i, y - 1), marker ? 0 : row[i]) << i;
    }
    EXPECT_EQ(cell(x + 9, y - 1), 79);
    EXPECT_EQ(cell(x, y), 84);
    EXPECT_EQ(read8(definition(s) + standing_definition::rewritten), 2);
    EXPECT_EQ(read8(si + standing_info::rewritten), 2);
    EXPECT_EQ(int32_t(slot_x[s]), 32);
    EXPECT_EQ(int32_t(slot_y[s]), 16);
    EXPECT_EQ(uint32_t(slot_image[s]), 2u);
    EXPECT_EQ(read32(si + sprite_info::direction), 2u);
    call(erase_riding_paths_at, {});
    EXPECT_EQ(map(), before);
}

TEST_F(Riding, AMacroNumberOf0Over50OrAnEmptyEntrySwitchesTypes6To8Off) {
    for (uint8_t type : {uint8_t(6), uint8_t(7), uint8_t(8)}) {
        // 0 and 51 lie just outside the valid numbers 1 to 50; 13 is valid but its table entry is
        // empty.
        for (uint8_t number : {uint8_t(0), uint8_t(51), uint8_t(13)}) {
            SCOPED_TRACE(testing::Message() << "type " << int(type) << " macro " << int(number));
            const uint32_t s = 5;
            define_rider(s, type, 40, 30);
            // Type 6 keeps its macro number in another field than types 7 and 8, so the offset
            // depends on the type.
            write8(definition(s) + (type == 6 ? type_6_definition::macro : standing_definition::macro), number);
            slot_alive[s] = 1;
            slot_present[s] = 1;
            slot_asleep[s] = 1;
            LibCall c = call(main_init_at, {s, definition(s)});
            expect_kept(c);
            EXPECT_EQ(uint32_t(slot_alive[s]) + slot_present[s] + slot_asleep[s], 0u);
            // Beyond the common part only the three flags may change. The macro number must thus
            // be checked before any map cell, saved record or rewritten field is touched.
            expect_only(c, {entry_of(slot_damage, s), bytes(position(s) + 8, 8), bytes(info(s) + 16, 1),
                            bytes(info(s) + 25, 2), entry_of(slot_macro_index, s), entry_of(slot_alive, s),
                            entry_of(slot_present, s), entry_of(slot_asleep, s)});
        }
    }
}

TEST_F(Riding, ARerunOfTheSetUpOverItsOwnCellsSavesThemAndTheEraseKeepsThem) {
    // Types 7 and 8 have no asleep test: a second set-up without an erase
    // between saves the cells the first wrote.
    {
        const uint32_t s = 8;
        define_rider(s, 7, 50, 40);
        write8(info(s) + sprite_info::movement_type, 7);
        slot_alive[s] = 1;
        // The asleep flag is set on purpose: the columns are written all the same, where a
        // sleeping platform's deck would not be.
        slot_asleep[s] = 1;
        call(main_init_at, {s, definition(s)});
        call(main_init_at, {s, definition(s)});
        // The second run read its own columns, so the records hold 37 and 86 throughout. A caller
        // who wants the first cells back has to erase between two set-ups.
        EXPECT_EQ(record(riding_paths, s, 14), std::vector<uint8_t>(14, 37));
        EXPECT_EQ(record(riding_paths_b, s, 14), std::vector<uint8_t>(14, 86));
        call(erase_riding_paths_at, {});
        EXPECT_EQ(cell(48, 30), 37) << "the first cells are lost";
        // The erase goes over all living slots, so this one is switched off to keep it out of the
        // second half.
        slot_alive[s] = 0;
    }
    {
        const uint32_t s = 11;
        // For an enemy at (40, 10) the row starts at x 31 in row 9, so this marker is the first
        // byte of the record.
        set_cell(31, 9, 79);
        define_rider(s, 8, 40, 10);
        write8(info(s) + sprite_info::movement_type, 8);
        slot_alive[s] = 1;
        call(main_init_at, {s, definition(s)});
        call(main_init_at, {s, definition(s)});
        EXPECT_EQ(read8(riding_paths + 18 * s), 0) << "the marker was already cleared";
        call(erase_riding_paths_at, {});
        EXPECT_EQ(cell(31, 9), 0) << "the marker stays out of the map";
    }
}

TEST_F(Riding, TheEraseSkipsSlotsNotAliveAndOtherTypes) {
    const std::vector<uint8_t> before = map();
    for (uint32_t s = 1; s <= 20; s++) {
        // The remainder gives types 0 to 8, so slots of types 6, 7 and 8 are present but dead, and
        // only the alive flag can hold the erase back.
        write8(info(s) + sprite_info::movement_type, uint8_t(s % 9));
        place(s, 20 + int32_t(s), 30);
        slot_alive[s] = 0;
        for (uint32_t i = 0; i < 18; i++) {
            // The records are filled with 0xEE, so that an erase of a wrong slot would write it
            // over the map.
            write8(riding_paths + 18 * s + i, 0xEE);
            write8(riding_paths_b + 18 * s + i, 0xEE);
        }
    }
    // The only two living slots have types without saved cells, so here it is the type that must
    // hold the erase back.
    slot_alive[1] = 1;   // type 1
    slot_alive[5] = 1;   // type 5
    LibCall c = call(erase_riding_paths_at, {});
    expect_kept(c);
    EXPECT_EQ(map(), before);
    expect_only(c, {});
}

// ---- on-screen tests ----------------------------------------------------------------------

TEST_F(Setup, TheDrawingWindowFollowsTheViewAndTheDarkRuleHidesKind4WithoutTheLamp) {
    struct Case {
        const char* what;
        int32_t x, y;
        uint32_t pf;
        uint16_t lamp;
        uint8_t kind;
        uint32_t alive;
        uint32_t drawn;
    };
    // With the view at (100, 20) the window is x 101 to 193 and y 34 to 79. Playfields 64 to 69
    // are dark, with 63 and 70 as the nearest lit ones. The dark rule needs a living enemy of kind
    // 4 and no lamp; if any of these fails, the window alone decides, as the case of the lamp
    // outside it shows.
    const Case cases[] = {
        {"left edge inside", 101, 34, 1, 0, 4, 1, 1},     {"left edge outside", 100, 34, 1, 0, 4, 1, 0},
        {"right edge inside", 193, 34, 1, 0, 4, 1, 1},    {"right edge outside", 194, 34, 1, 0, 4, 1, 0},
        {"top inside", 150, 34, 1, 0, 1, 1, 1},           {"top outside", 150, 33, 1, 0, 1, 1, 0},
        {"bottom inside", 150, 79, 1, 0, 1, 1, 1},        {"bottom outside", 150, 80, 1, 0, 1, 1, 0},
        {"dark, no lamp", 150, 50, 66, 0, 4, 1, 0},       {"dark 64, no lamp", 150, 50, 64, 0, 4, 1, 0},
        {"dark 69, no lamp", 150, 50, 69, 0, 4, 1, 0},    {"dark, lamp", 150, 50, 66, 1, 4, 1, 1},
        {"dark, lamp, outside", 194, 50, 66, 1, 4, 1, 0}, {"63", 150, 50, 63, 0, 4, 1, 1},
        {"70", 150, 50, 70, 0, 4, 1, 1},                  {"dark, kind 3", 150, 50, 66, 0, 3, 1, 1},
        {"dark, dead", 150, 50, 66, 0, 4, 0, 1},
    };
    const uint32_t s = 14;
    pf_x = 100;
    pf_y = 20;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        place(s, k.x, k.y);
        pf_number = k.pf;
        item_lamp2 = k.lamp;
        write8(definition(s) + sprite_definition::combat_kind, k.kind);
        slot_alive[s] = k.alive;
        // Asleep is set throughout, so it must play no part in the answer.
        slot_asleep[s] = 1;
        LibCall c = call(check_if_on_screen_at, {s});
        // The answer comes back in D0. Nothing else may change, since expect_only gets an empty
        // list.
        EXPECT_EQ(D0, k.drawn);
        expect_kept(c);
        expect_only(c, {});
    }
}

TEST_F(Setup, TheErasingWindowTestsTheLastDrawnPlace) {
    struct Case {
        int32_t sx, sy;
        uint32_t on;
    };
    // The window is -8 to 85 across and 0 to 45 down, in screen cells; the last four cases step
    // one cell over each edge in turn.
    const Case cases[] = {{-8, 0, 1}, {85, 45, 1}, {86, 0, 0}, {0, 46, 0}, {-9, 0, 0}, {0, -1, 0}};
    const uint32_t s = 20;
    // The slot is dead and still counts as on screen: an enemy that has just died must be found
    // where it was last drawn.
    slot_alive[s] = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.sx << ", " << k.sy);
        // Only the stored screen place is set, neither a map place nor the view, so an answer
        // worked out from the map would not follow these cases.
        slot_screen_x[s] = k.sx;
        slot_screen_y[s] = k.sy;
        LibCall c = call(check_if_was_on_screen_at, {s});
        EXPECT_EQ(D0, k.on);
        expect_kept(c);
        expect_only(c, {});
    }
}

}  // namespace
