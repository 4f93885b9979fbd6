// The life hearts: the container count from the experiences, hero_hit at the
// limit with the undying bit and the host's hook, the refill animation, and
// the row of full and half hearts drawn and erased on a page.
#include <gtest/gtest.h>

#include "game/core/cheats.h"
#include "runtime/host_services.h"
#include "tests/game/items/hero_status_support.h"
#include "tests/support/fatal_capture.h"

namespace {

using namespace hero_status;

// Each test here sets the guest's variables, empties the call log, runs one guest routine and
// compares the recorded calls and the variables with a worked-out expectation. The hero's damage
// lives in slot_damage[0] and counts half hearts, so a container holds two units.
class LifeHearts : public HeroStatusTest {};

TEST_F(LifeHearts, ContainersAreThreePlusOnePerExperienceSet) {
    struct Case {
        uint32_t e151, e152, e153;
        int32_t hearts;
    };
    // The answers differ in size on purpose: any nonzero answer adds exactly one container. With
    // 0x10 for 152 and 0x20 for 153 the count is 3 + 2 = 5, not a sum of the values.
    for (const Case& k : {Case{0, 0, 0, 3}, Case{0x08, 0, 0, 4}, Case{0, 0x10, 0x20, 5}, Case{1, 0x80, 4, 6}}) {
        guest_write32(experience_answers, k.e151);
        guest_write32(experience_answers + 4, k.e152);
        guest_write32(experience_answers + 8, k.e153);
        life_hearts = 9;   // a container added in play is dropped
        // The log runs on across calls, so it is emptied in each round; otherwise the three
        // questions of the round before would be counted again.
        guest_write32(call_log_at, 0);
        LibCall c = call(set_life_hearts_at, {});
        EXPECT_EQ(life_hearts, k.hearts);
        EXPECT_EQ(calls_to(check_experience_at, 1),
                  (std::vector<std::vector<uint32_t>>{{151}, {152}, {153}}));
        expect_kept(c);
    }
}

TEST_F(LifeHearts, AHitCountsUpToTheLimitWhereTheHeroDiesUnlessUndying) {
    struct Case {
        const char* what;
        int32_t damage_before, hit;
        uint8_t undying;
        int32_t damage_after;
        bool killed;
    };
    // With 3 containers the limit is 6. A hit of 100 on 1 is held at 6 and does not run past it, a
    // hit of 0 at the limit still kills, and a negative hit heals: 3 - 2 = 1. Undying looks at bit
    // 0 alone, so 0xFE does not save the hero, while 1 turns 5 + 1 into damage 0 without a kill.
    const Case cases[] = {
        {"below the limit", 2, 3, 0, 5, false},
        {"exactly to the limit", 4, 2, 0, 6, true},
        {"far beyond the limit", 1, 100, 0, 6, true},
        {"0 at the limit", 6, 0, 0, 6, true},
        {"a negative hit", 3, -2, 0, 1, false},
        {"undying at the limit", 5, 1, 1, 0, false},
        {"other undying bits", 5, 1, 0xFE, 6, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        life_hearts = 3;
        slot_damage[0] = k.damage_before;
        undying_flag = k.undying;
        guest_write32(call_log_at, 0);
        LibCall c = call(hero_hit_at, {uint32_t(k.hit)});
        EXPECT_EQ(slot_damage[0], k.damage_after);
        // The kill must name sprite 0, the same slot whose damage is counted, and must happen once
        // at most per hit.
        EXPECT_EQ(calls_to(kill_sprite_at, 1),
                  k.killed ? std::vector<std::vector<uint32_t>>{{0}} : std::vector<std::vector<uint32_t>>{});
        expect_kept(c);
        EXPECT_TRUE(changed_elsewhere(c).empty());
    }
}

TEST_F(LifeHearts, WithTheInvincibilityCheatOnAHitChangesNothing) {
    invincibility_cheat = 1;
    life_hearts = 3;
    slot_damage[0] = 5;
    LibCall c = call(hero_hit_at, {4});
    // The cheat is switched off straight after the call, ahead of the expectations, so that
    // nothing after this hit runs with it on.
    invincibility_cheat = 0;
    EXPECT_EQ(slot_damage[0], 5);
    EXPECT_TRUE(logged_calls().empty());
    EXPECT_EQ(A7, c.caller_sp);
}

TEST_F(LifeHearts, RestoreLifeFillsEachContainerInBothPagesTwentyFieldsApart) {
    // With no containers the damage must still be cleared, although no sound, picture or wait is
    // asked for.
    for (int32_t hearts : {4, 0}) {
        SCOPED_TRACE(hearts);
        life_hearts = hearts;
        slot_damage[0] = 5;
        guest_write32(call_log_at, 0);
        LibCall c = call(restore_life_at, {});
        EXPECT_EQ(slot_damage[0], 0);
        std::vector<uint32_t> expected;
        for (int32_t i = 0; i < hearts; i++) {
            expected.push_back(play_sound_at);
            expected.push_back(picture_of(0));
            expected.push_back(picture_of(0));
            // The twenty waits come after the sound and both pictures of a container, so the
            // hearts appear one after another.
            for (int f = 0; f < 20; f++) expected.push_back(wait_for_line_event_at);
        }
        EXPECT_EQ(entries(), expected);
        auto pictures = calls_to(picture_of(0), 4);
        ASSERT_EQ(pictures.size(), size_t(2 * hearts));
        for (int32_t i = 0; i < hearts; i++) {
            // Hearts stand 20 pixels apart from x = 40: container 2 gives 4 * (10 + 10) = 80.
            const uint32_t x = 4 * uint32_t(10 + 5 * i);
            EXPECT_EQ(pictures[2 * i], (std::vector<uint32_t>{x, 12, draw_buffer + 32, row_offsets}));
            // The second page begins 99840 bytes after the first, and 32 + 99840 = 99872. Both
            // pages get the full heart at the same place, or it would flicker when the pages
            // change.
            EXPECT_EQ(pictures[2 * i + 1], (std::vector<uint32_t>{x, 12, draw_buffer + 99872, row_offsets}));
        }
        for (auto& s : calls_to(play_sound_at, 1)) EXPECT_EQ(s[0], 3u);
        expect_kept(c);
    }
}

TEST_F(LifeHearts, TheRowShowsFullHeartsThenAHalfHeartForAnOddRest) {
    struct Case {
        int32_t hearts, damage;
        std::vector<uint32_t> kinds;   // picture per index
    };
    // Picture 0 is the full heart and picture 1 the half. What is left is 2 * containers - damage:
    // 6 containers with damage 3 leave 9 halves, hence four full hearts and one half. Damage at
    // the limit leaves an empty row.
    const Case cases[] = {
        {3, 0, {0, 0, 0}}, {3, 1, {0, 0, 1}}, {3, 2, {0, 0}}, {3, 5, {1}}, {3, 6, {}}, {6, 3, {0, 0, 0, 0, 1}},
        {0, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.hearts << " containers, damage " << k.damage);
        life_hearts = k.hearts;
        slot_damage[0] = k.damage;
        guest_write32(call_log_at, 0);
        LibCall c = call(draw_life_hearts_at, {99872});
        const auto calls = logged_calls();
        // This has to stop the test on a mismatch, because the loop below reads k.kinds by the
        // index of the call.
        ASSERT_EQ(calls.size(), k.kinds.size());
        for (size_t i = 0; i < calls.size(); i++) {
            EXPECT_EQ(calls[i].entry, picture_of(k.kinds[i]));
            EXPECT_EQ(calls[i].args[0], 4 * uint32_t(10 + 5 * i));
            EXPECT_EQ(calls[i].args[1], 12u);
            EXPECT_EQ(calls[i].args[2], draw_buffer + 99872);
            EXPECT_EQ(calls[i].args[3], row_offsets);
        }
        expect_kept(c);
    }
}

TEST_F(LifeHearts, DrawHeartUsesTheLowWordsAndHandsKindTimesFourInD0) {
    // The high words 0xABCD and 0x1234 must be ignored, leaving picture 1 at index 2, so x = 4 *
    // (10 + 5 * 2) = 80.
    call(draw_heart_at, {0xABCD0001u, 0x12340002u, 32});
    EXPECT_EQ(calls_to(picture_of(1), 4), (std::vector<std::vector<uint32_t>>{{80, 12, draw_buffer + 32, row_offsets}}));
    EXPECT_EQ(D0 & 0xFFFF, 4u);
}

TEST_F(LifeHearts, APictureThatMovesTheStackIsFatalNamingIt) {
    // An interpreted picture routine: MOVEA.L (A7)+,A0; ADDQ.L #4,A7; JMP (A0).
    const uint32_t code = 0x0B2000;
    const uint16_t words[] = {0x205F, 0x588F, 0x4ED0};
    for (uint32_t i = 0; i < 3; i++) guest_write16(code + 2 * i, words[i]);
    // Picture 1 now points at the small routine, which returns with A7 four bytes higher than an
    // ordinary return would leave it. The drawing code has to notice this and name the picture.
    tool_images[1] = code;
    const std::string message = fatal_message_of([this] { call(draw_heart_at, {1, 0, 32}, false); });
    EXPECT_NE(message.find("heart picture 1"), std::string::npos) << message;
}

TEST_F(LifeHearts, EveryContainerIsErasedWhateverWasDrawn) {
    life_hearts = 4;
    // Damage 8 uses up all of 4 containers, so a drawn row would be empty; four erasures are
    // expected all the same, since older hearts may still be on the page.
    slot_damage[0] = 8;
    LibCall c = call(erase_life_hearts_at, {32});
    std::vector<std::vector<uint32_t>> expected;
    // The erase routine counts in units of four pixels: 10 + 5 * i and 3 here match the x of 4 *
    // (10 + 5 * i) and the y of 12 used for drawing.
    for (uint32_t i = 0; i < 4; i++) expected.push_back({10 + 5 * i, 3, draw_buffer + 32});
    EXPECT_EQ(calls_to(erase_block_16x16_at, 3), expected);
    expect_kept(c);
}

}  // namespace
