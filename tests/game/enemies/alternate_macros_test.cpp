// Alternate macros: the random start, the start, the steps and the end; and
// movement type 2, which plays its own move macro and offers the alternate
// macro after every repeat count of passes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/enemies/enemy_support.h"

namespace {

constexpr uint32_t slot = 6;
constexpr uint32_t alt = 12;      // the alternate macro's number
constexpr uint16_t w1 = 0x0101;   // image 1, one cell right
constexpr uint16_t w2 = 0x1002;   // image 2, one cell down

class Alternate : public EnemyTest {
  protected:
    void SetUp() override {
        EnemyTest::SetUp();
        put_move_macro(alt, {w1, w2, 0xFFFF});
        write8(info(slot) + sprite_info::movement_type, 2);
        write32(info(slot) + sprite_info::direction, facing_right);
        place(slot, 40, 30);
        slot_x[slot] = 32;
        slot_y[slot] = 16;
    }
    // The type-2 parameters of the random start.
    static void parameters(uint8_t macro, uint8_t repeat, uint8_t chance, uint8_t mode, uint8_t delay,
                           const AlternateParameters& at = type_2_alternate) {
        write8(info(slot) + at.macro, macro);
        write8(info(slot) + at.repeat, repeat);
        write8(info(slot) + at.chance, chance);
        write8(info(slot) + at.mode, mode);
        write8(info(slot) + at.delay, delay);
    }
    // The alternate state of the slot and the fields its start and end write.
    std::vector<std::pair<uint32_t, uint32_t>> alternate_state() const {
        std::vector<std::pair<uint32_t, uint32_t>> r = image_tables(slot);
        for (auto e : {entry_of(alt_macro_ptr, slot), entry_of(alt_macro_index, slot), entry_of(alt_macro_repeat, slot),
                       entry_of(alt_macro_base, slot)})
            r.push_back(e);
        r.push_back(bytes(info(slot) + sprite_info::macro_step, 1));
        r.push_back(bytes(info(slot) + sprite_info::countdown, 3));
        r.push_back(bytes(roll_calls_at, 4));
        return r;
    }
    bool running() const { return read8(info(slot) + sprite_info::alt_running) != 0; }
};

TEST_F(Alternate, ARandomStartShowsTheFirstWordAndTheStepsPlayTheRepeatCountOfPassesThenEnd) {
    struct Case {
        uint8_t repeat;
        std::vector<uint32_t> images;   // the start's own step, then each later step while it runs
    };
    for (const Case& k : {Case{2, {1, 2, 1, 2}}, Case{1, {1, 2}}}) {
        SCOPED_TRACE(int(k.repeat));
        place(slot, 40, 30);
        slot_x[slot] = 32;
        slot_y[slot] = 16;
        write8(info(slot) + sprite_info::macro_step, 1);
        parameters(alt, k.repeat, 10, facing_right, 1);
        LibCall c = call(check_for_alternate_macro_at, {slot, facing_right});
        EXPECT_EQ(D0, 1u);
        expect_kept(c);
        expect_only(c, alternate_state());
        EXPECT_EQ(roll_calls(), 0u) << "a chance of 10 makes no roll";
        EXPECT_TRUE(running());
        EXPECT_EQ(read8(info(slot) + sprite_info::alt_frame_delay), 1);
        int32_t x = 40, y = 30;
        for (size_t i = 0; i < k.images.size(); i++) {
            SCOPED_TRACE(i);
            if (i > 0) {
                LibCall s = call(do_alternate_macro_at, {slot});
                expect_kept(s);
                expect_only(s, alternate_state());
            }
            (k.images[i] == 1 ? x : y) += 1;
            EXPECT_EQ(uint32_t(slot_image[slot]), k.images[i]);
            EXPECT_EQ(uint32_t(slot_frame[slot]), test_image(slot, k.images[i]));
            EXPECT_EQ(map_x(slot), x);
            EXPECT_EQ(map_y(slot), y);
            EXPECT_EQ(int32_t(slot_x[slot]), x - 8);
            EXPECT_TRUE(running());
        }
        LibCall end = call(do_alternate_macro_at, {slot});
        expect_only(end, {bytes(info(slot) + sprite_info::countdown, 2), bytes(info(slot) + sprite_info::macro_step, 1),
                          entry_of(alt_macro_index, slot), entry_of(alt_macro_repeat, slot)});
        EXPECT_FALSE(running());
        EXPECT_EQ(read8(info(slot) + sprite_info::countdown), 1) << "the normal step runs next frame";
        EXPECT_EQ(read8(info(slot) + sprite_info::macro_step), 0);
        EXPECT_EQ(uint32_t(slot_image[slot]), k.images.back()) << "no image at the end";
    }
}

TEST_F(Alternate, AMacroOpeningWithItsEndWordEndsInOneStep) {
    put_move_macro(alt, {0xFFFF, w1, 0xFFFF});
    call(set_alternate_macro_at, {slot, alt, 3, facing_right, 1});
    ASSERT_EQ(D0, 0u);
    slot_image[slot] = 9;
    LibCall c = call(do_alternate_macro_at, {slot});
    expect_kept(c);
    EXPECT_FALSE(running());
    EXPECT_EQ(alt_macro_repeat[slot], 0);
    EXPECT_EQ(uint32_t(slot_image[slot]), 9u);
    EXPECT_EQ(map_x(slot), 40);
}

TEST_F(Alternate, AStartIsRefusedForRepeat0AnEmptyTableEntryOrANumberOutside1To50) {
    struct Case {
        const char* what;
        uint32_t number, repeat;
        uint32_t ptr_after;
    };
    const Case cases[] = {
        {"repeat 0", alt, 0, 0xABCDEF00u},      {"table entry 0", 13, 2, 0},
        {"number 0", 0, 2, 0},                  {"number 51", 51, 2, 0},
        {"number -1", uint32_t(-1), 2, 0},      {"repeat 0 with an empty entry", 13, 0, 0xABCDEF00u},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        alt_macro_ptr[slot] = 0xABCDEF00u;
        write8(info(slot) + sprite_info::alt_running, 7);
        LibCall c = call(set_alternate_macro_at, {slot, k.number, k.repeat, facing_left, 3});
        EXPECT_EQ(D0, 1u);
        expect_kept(c);
        EXPECT_EQ(uint32_t(alt_macro_ptr[slot]), k.ptr_after);
        expect_only(c, {entry_of(alt_macro_ptr, slot)});
    }
}

TEST_F(Alternate, TheStartClampsTheDelayAndTakesTheBaseFromTheMode) {
    struct Case {
        uint32_t mode, direction, delay;
        uint8_t base_before, base, delay_after;
    };
    const Case cases[] = {
        {2, 6, 4, 9, 0, 4},   {6, 2, 4, 9, 3, 4},   {10, 6, 4, 9, 3, 4},   {10, 2, 4, 9, 0, 4},
        {7, 6, 4, 9, 9, 4},   // an unknown mode keeps the base
        {2, 2, 0, 9, 0, 1},   {2, 2, uint32_t(-5), 9, 0, 1}, {2, 2, 12, 9, 0, 8},  {2, 2, 8, 9, 0, 8},
        {2, 2, 1, 9, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << k.mode << " direction " << k.direction << " delay "
                                        << int32_t(k.delay));
        write32(info(slot) + sprite_info::direction, k.direction);
        alt_macro_base[slot] = k.base_before;
        write8(info(slot) + sprite_info::alt_running, 0);
        LibCall c = call(set_alternate_macro_at, {slot, alt, 0x105, k.mode, k.delay});
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        EXPECT_EQ(alt_macro_base[slot], k.base);
        EXPECT_EQ(read8(info(slot) + sprite_info::alt_frame_delay), k.delay_after);
        EXPECT_EQ(read8(info(slot) + sprite_info::countdown), k.delay_after);
        EXPECT_EQ(alt_macro_index[slot], 255);
        EXPECT_EQ(alt_macro_repeat[slot], 5) << "the low byte";
        EXPECT_EQ(uint32_t(alt_macro_ptr[slot]), move_macro_at(alt));
        EXPECT_TRUE(running());
        expect_only(c, alternate_state());
    }
}

TEST_F(Alternate, TheChanceRollsRandomizeModulo100OverTheChance) {
    struct Case {
        const char* what;
        uint8_t macro, chance;
        uint32_t roll;
        uint32_t started, rolls;
    };
    const Case cases[] = {
        {"chance 0", alt, 0, 0, 0, 0},           {"no macro", 0, 5, 0, 0, 0},
        {"chance 10", alt, 10, 99, 1, 0},        {"chance 15", alt, 15, 99, 1, 0},
        {"chance 5, 29 mod 20", alt, 5, 29, 1, 1}, {"chance 5, 30 mod 20", alt, 5, 30, 0, 1},
        {"chance 1, 109 mod 100", alt, 1, 109, 1, 1}, {"chance 1, 110 mod 100", alt, 1, 110, 0, 1},
        {"chance 9, 20 mod 11", alt, 9, 20, 1, 1},  {"chance 9, 21 mod 11", alt, 9, 21, 0, 1},
        {"chance 130: nothing to divide by", alt, 130, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        write8(info(slot) + sprite_info::alt_running, 0);
        write32(roll_at, k.roll);
        write32(roll_calls_at, 0);
        parameters(k.macro, 1, k.chance, facing_right, 2);
        LibCall c = call(check_for_alternate_macro_at, {slot, facing_right});
        expect_kept(c);
        EXPECT_EQ(D0, k.started);
        EXPECT_EQ(roll_calls(), k.rolls);
        EXPECT_EQ(running(), k.started == 1);
        if (k.started == 0) expect_only(c, {bytes(roll_calls_at, 4)});
    }
    EXPECT_TRUE(alternate_chance_logged);
}

TEST_F(Alternate, AType3SlotReadsItsOwnParametersAndMode10PlaysTheCallersSide) {
    write8(info(slot) + sprite_info::movement_type, 3);
    parameters(0, 0, 0, 0, 0);   // the type-2 places hold nothing
    parameters(alt, 1, 10, 10, 3, type_3_alternate);
    write32(info(slot) + sprite_info::direction, facing_right);
    LibCall c = call(check_for_alternate_macro_at, {slot, facing_left});
    EXPECT_EQ(D0, 1u);
    expect_kept(c);
    EXPECT_EQ(alt_macro_base[slot], 3) << "the side the caller passes";
    EXPECT_EQ(read8(info(slot) + sprite_info::alt_frame_delay), 3);
    EXPECT_EQ(uint32_t(slot_image[slot]), 4u) << "w1 with base 3";
    EXPECT_EQ(map_x(slot), 39) << "the x step mirrored";
}

TEST_F(Alternate, TheEndClearsOnlyItsThreeFieldsAlsoWithNoMacroRunning) {
    for (uint32_t s : {0u, slot}) {
        SCOPED_TRACE(s);
        write8(info(s) + sprite_info::alt_running, 0);
        write8(info(s) + sprite_info::countdown, 5);
        write8(info(s) + sprite_info::macro_step, 1);
        LibCall c = call(end_alternate_macro_at, {s});
        expect_kept(c);
        EXPECT_EQ(read8(info(s) + sprite_info::countdown), 1);
        EXPECT_EQ(read8(info(s) + sprite_info::macro_step), 0);
        expect_only(c, {bytes(info(s) + sprite_info::countdown, 1), bytes(info(s) + sprite_info::macro_step, 1)});
    }
}

// ---- movement type 2 ----------------------------------------------------------------------

constexpr uint32_t own = 3;       // the enemy's own move macro
constexpr uint16_t word_a = 0x0001;   // image 1, no step
constexpr uint16_t word_b = 0x0102;   // image 2, one cell right (left with base 3)

class Type2 : public Alternate {
  protected:
    void SetUp() override {
        Alternate::SetUp();
        put_move_macro(own, {word_a, word_b, 0xFFFF});
        const uint32_t d = definition(slot);
        write8(d + type_2_definition::macro, own);
        write8(d + type_2_definition::repeat, 2);
        write8(d + type_2_definition::mode, 10);
        write8(d + type_2_definition::alt_macro, alt);
        write8(d + type_2_definition::alt_delay, 2);
        write8(d + type_2_definition::alt_repeat, 1);
        write8(d + type_2_definition::alt_chance, 0);
        write8(d + type_2_definition::alt_mode, 10);
        slot_alive[slot] = 1;
    }
    LibCall init() { return call(init_type_2_at, {slot, definition(slot)}); }
};

TEST_F(Type2, TheSetUpShowsWordZeroWithoutItsStepAndSettlesTheModesAndTheDelay) {
    struct Case {
        uint8_t mode, alt_mode, delay;
        uint8_t mode_after, alt_mode_after, delay_after;
        uint32_t direction, base;
        int32_t slot_x;
    };
    const Case cases[] = {
        {10, 10, 2, 10, 10, 2, 2, 0, 32}, {6, 2, 0, 6, 2, 1, 6, 3, 31}, {7, 9, 200, 2, 2, 1, 2, 0, 32},
        {2, 6, 12, 2, 6, 8, 2, 0, 32},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(k.mode) << " delay " << int(k.delay));
        const uint32_t d = definition(slot);
        write8(d + type_2_definition::mode, k.mode);
        write8(d + type_2_definition::alt_mode, k.alt_mode);
        write8(d + type_2_definition::alt_delay, k.delay);
        slot_macro_index[slot] = 4;
        LibCall c = init();
        expect_kept(c);
        EXPECT_EQ(read8(d + type_2_definition::mode), k.mode_after);
        EXPECT_EQ(read8(d + type_2_definition::alt_mode), k.alt_mode_after);
        const uint32_t si = info(slot);
        EXPECT_EQ(read8(si + type_2_info::macro), own);
        EXPECT_EQ(read8(si + type_2_info::repeat), 2);
        EXPECT_EQ(read8(si + type_2_info::passes_left), 2);
        EXPECT_EQ(read8(si + type_2_info::mode), k.mode_after);
        EXPECT_EQ(read8(si + type_2_alternate.macro), alt);
        EXPECT_EQ(read8(si + type_2_alternate.repeat), 1);
        EXPECT_EQ(read8(si + type_2_alternate.chance), 0);
        EXPECT_EQ(read8(si + type_2_alternate.mode), k.alt_mode_after);
        EXPECT_EQ(read8(si + type_2_alternate.delay), k.delay_after);
        EXPECT_EQ(read32(si + sprite_info::direction), k.direction);
        EXPECT_EQ(read8(si + type_2_info::base), k.base);
        EXPECT_EQ(int32_t(slot_x[slot]), k.slot_x);
        EXPECT_EQ(int32_t(slot_y[slot]), 16);
        EXPECT_EQ(uint32_t(slot_macro_index[slot]), 0u);
        EXPECT_EQ(uint32_t(slot_move_macro[slot]), move_macro_at(own));
        EXPECT_EQ(uint32_t(slot_image[slot]), 1 + k.base);
        EXPECT_EQ(uint32_t(slot_frame[slot]), test_image(slot, 1 + k.base));
        EXPECT_EQ(map_x(slot), 40) << "word 0's step is not applied";
        auto allowed = image_tables(slot);
        allowed.push_back(bytes(si, 4));
        allowed.push_back(bytes(si + 34, 10));
        allowed.push_back(entry_of(slot_macro_index, slot));
        allowed.push_back(entry_of(slot_move_macro, slot));
        allowed.push_back(bytes(d + 16, 1));
        allowed.push_back(bytes(d + 21, 1));
        expect_only(c, allowed);
    }
}

TEST_F(Type2, AMissingMacroOrRepeatLeavesTheSlotWithoutAnEnemy) {
    struct Case {
        const char* what;
        uint8_t macro, repeat;
    };
    for (const Case& k : {Case{"repeat 0", own, 0}, Case{"macro 0", 0, 2}, Case{"empty table entry", 13, 2},
                          Case{"macro 51", 51, 2}, Case{"macro 200", 200, 2}}) {
        SCOPED_TRACE(k.what);
        write8(definition(slot) + type_2_definition::macro, k.macro);
        write8(definition(slot) + type_2_definition::repeat, k.repeat);
        write8(definition(slot) + type_2_definition::mode, 7);
        slot_alive[slot] = 1;
        slot_present[slot] = 1;
        slot_asleep[slot] = 1;
        LibCall c = init();
        expect_kept(c);
        expect_only(c, {entry_of(slot_alive, slot), entry_of(slot_present, slot), entry_of(slot_asleep, slot)});
        EXPECT_EQ(uint32_t(slot_alive[slot]) + slot_present[slot] + slot_asleep[slot], 0u);
    }
}

TEST_F(Type2, PassesInMode10TurnAfterEveryRepeatCountAndPlayWordZeroAtOnce) {
    init();
    struct Step {
        uint32_t image;
        int32_t map_x, slot_x;
        uint32_t direction;
    };
    const Step steps[] = {
        {2, 41, 33, 2}, {1, 41, 33, 2}, {2, 42, 34, 2},
        {4, 42, 33, 6},   // the end of the second pass: turned, origin at map x - 9, A with base 3
        {5, 41, 32, 6}, {4, 41, 32, 6}, {5, 40, 31, 6},
        {1, 40, 32, 2},   // turned right again
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        SCOPED_TRACE(i);
        LibCall c = call(move_type_2_at, {slot});
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        EXPECT_EQ(uint32_t(slot_image[slot]), steps[i].image);
        EXPECT_EQ(map_x(slot), steps[i].map_x);
        EXPECT_EQ(int32_t(slot_x[slot]), steps[i].slot_x);
        EXPECT_EQ(read32(info(slot) + sprite_info::direction), steps[i].direction);
        EXPECT_EQ(roll_calls(), 0u) << "chance 0 makes no roll";
    }
}

TEST_F(Type2, TheEndOfTheRepeatCountOffersTheAlternateMacroInTheOldDirection) {
    write8(definition(slot) + type_2_definition::repeat, 1);
    write8(definition(slot) + type_2_definition::alt_chance, 10);
    init();
    call(move_type_2_at, {slot});   // B
    LibCall c = call(move_type_2_at, {slot});
    EXPECT_EQ(D0, 1u);
    expect_kept(c);
    EXPECT_TRUE(running());
    EXPECT_EQ(read32(info(slot) + sprite_info::direction), facing_left) << "turned";
    EXPECT_EQ(alt_macro_base[slot], 0) << "mode 10 plays the side before the turn";
    EXPECT_EQ(uint32_t(slot_macro_index[slot]), 0u) << "the own macro waits at index 0";
    EXPECT_EQ(uint32_t(slot_image[slot]), 1u) << "w1, the alternate's first step";
    EXPECT_EQ(read8(info(slot) + sprite_info::countdown), 2) << "the alternate delay";
}

TEST_F(Type2, AnEmptyMacroEndsThePassWithoutAStep) {
    put_move_macro(own, {0xFFFF, 0xFFFF});
    write8(definition(slot) + type_2_definition::repeat, 3);
    init();
    for (int i = 0; i < 4; i++) {
        SCOPED_TRACE(i);
        slot_image[slot] = 9;
        LibCall c = call(move_type_2_at, {slot});
        EXPECT_EQ(D0, 0u);
        expect_kept(c);
        EXPECT_EQ(uint32_t(slot_image[slot]), 9u);
        EXPECT_EQ(map_x(slot), 40);
        EXPECT_EQ(uint32_t(slot_macro_index[slot]), 0u);
    }
    EXPECT_TRUE(empty_move_macro_logged);
}

}  // namespace
