// The type table, init_projectile's ranges, fields and one-step-back start,
// the playfield's own projectiles and limits, cancelling and the question
// whether a shot of a type flies.
#include <gtest/gtest.h>

#include "tests/game/projectiles/projectile_support.h"
#include "tests/support/fatal_capture.h"
#include "tools/discbuild/vorn_module.h"

namespace {

using Pool = ProjectileTest;

// ---- setup_projectile_types -------------------------------------------------------

struct TypeRowExpected {
    int32_t left, right;   // A5 offsets; 0 address 0; 1 the block's old bytes
    uint8_t kind, walls, lands, off_screen;
};
constexpr TypeRowExpected expected_types[30] = {
    {-5336, -5334, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0},         {-5396, -5392, 1, 1, 0, 1}, {-5404, -5400, 1, 1, 0, 1},
    {-5412, -5408, 1, 1, 0, 1}, {-5342, -5340, 0, 1, 0, 0}, {-5346, -5344, 0, 1, 0, 0}, {-5348, -5348, 0, 1, 0, 0},
    {1, 1, 2, 0, 0, 1},         {-5350, -5350, 2, 0, 0, 1}, {-5352, -5352, 2, 0, 0, 1}, {-5354, -5354, 2, 0, 0, 1},
    {-5356, -5356, 2, 0, 0, 1}, {-5358, -5358, 2, 0, 0, 1}, {-5360, -5360, 2, 0, 0, 1}, {-5362, -5362, 2, 0, 0, 1},
    {-5364, -5364, 2, 0, 0, 1}, {-5366, -5366, 2, 0, 0, 1}, {-5368, -5368, 2, 0, 0, 1}, {-5370, -5370, 2, 0, 0, 1},
    {-5372, -5372, 2, 0, 0, 1}, {-5374, -5374, 2, 0, 0, 1}, {-5376, -5376, 2, 0, 0, 1}, {-5378, -5378, 2, 0, 0, 1},
    {-5380, -5380, 2, 0, 0, 1}, {-5338, -5338, 0, 0, 1, 1}, {-5384, -5384, 3, 0, 0, 1}, {1, 1, 2, 0, 0, 1},
    {-5388, -5388, 3, 0, 0, 1}, {1, 1, 2, 0, 0, 1},
};

TEST_F(Pool, SetupPlacesTheTableAndThePoolAndWritesEveryTypeByteForByte) {
    // A block full of old bytes, and the three globals elsewhere.
    for (uint32_t b = 0; b < 3072; b++) write8(pool_buf_at + b, 0xEE);
    projectile_types = 1;
    projectiles = 2;
    environment_projectile_table = 3;
    LibCall c = call(setup_projectile_types_at, {});
    EXPECT_EQ(projectile_types, pool_buf_at);
    EXPECT_EQ(projectiles - projectile_types, 360u);
    EXPECT_EQ(environment_projectile_table, env_buf_at);
    for (uint32_t t = 0; t < 30; t++) {
        SCOPED_TRACE(testing::Message() << "type " << t);
        const TypeRowExpected& e = expected_types[t];
        const uint32_t at = type_rec(t);
        auto list = [](int32_t offset) { return offset == 1 ? 0xEEEEEEEEu : offset == 0 ? 0u : test_a5 + uint32_t(offset); };
        EXPECT_EQ(read32(at + 0), list(e.left));
        EXPECT_EQ(read32(at + 4), list(e.right));
        EXPECT_EQ(read8(at + 8), e.kind);
        EXPECT_EQ(read8(at + 9), e.walls);
        EXPECT_EQ(read8(at + 10), e.lands);
        EXPECT_EQ(read8(at + 11), e.off_screen);
    }
    // The pool itself is not cleared.
    EXPECT_EQ(read8(pool_at + 100), 0xEE);
    expect_only(c, {{pool_buf_at, pool_buf_at + 360}, bytes_of(projectile_types), bytes_of(projectiles),
                     bytes_of(environment_projectile_table)});
    expect_kept(c);
}

TEST(ProjectileModuleData, TheSyntheticFrameListsEachEndInTheirRoomWithImagesOfTheTable) {
    const std::vector<uint8_t> lists = vorn_default_projectile_frame_lists();
    ASSERT_EQ(lists.size(), 80u);
    for (uint32_t at = 0; at < 80;) {
        const uint32_t room = at < 32 ? 4 : 2;
        SCOPED_TRACE(testing::Message() << "the list at A5" << int32_t(at) - 5412);
        EXPECT_LT(lists[at], 66) << "the first image";
        bool ended = false;
        for (uint32_t k = 1; k < room; k++) ended = ended || lists[at + k] == 255;
        EXPECT_TRUE(ended);
        at += room;
    }
    for (const char* name : {"projectile_frame_lists", "vulnerability_bits", "cmap_left_masks", "cmap_right_masks"})
        EXPECT_NE(vorn_manifest_row(name), nullptr) << name;
}

// ---- init_projectile ---------------------------------------------------------------

struct StepBack {
    int32_t dx;
    int32_t start_x;      // relative to the creation x
    bool left_list;
};

TEST_F(Pool, InitProjectileStartsOneWholeStepBackAndPicksItsListByTheStoredWord) {
    const StepBack cases[] = {{0, 0, false},   {7, 0, false},   {-7, 0, true},     {-1, 0, true},
                              {8, -1, false},  {15, -1, false}, {-8, 1, true},     {-15, 1, true},
                              {16, -2, false}, {65535, -8191, true}};
    for (const StepBack& k : cases) {
        SCOPED_TRACE(testing::Message() << "dx " << k.dx);
        write8(rec(0) + projectile::state, projectile_free);
        const int32_t x = 130, y = 40;
        LibCall c = call(init_projectile_at, {5, uint32_t(x), uint32_t(y), uint32_t(k.dx), uint32_t(-k.dx), 3, 2, 0,
                                              7, 9, 4});
        EXPECT_EQ(byte(0, projectile::type), 5);
        EXPECT_EQ(state(0), projectile_flying);
        EXPECT_EQ(word(0, projectile::x), x - view_left);
        EXPECT_EQ(word(0, projectile::last_x), x - view_left);
        EXPECT_EQ(word(0, projectile::y), y - view_top);
        EXPECT_EQ(word(0, projectile::last_y), y - view_top);
        EXPECT_EQ(word(0, projectile::start_x), int16_t(x + k.start_x));
        EXPECT_EQ(word(0, projectile::start_y), int16_t(y - k.start_x)) << "dy = -dx backs y off the other way";
        EXPECT_EQ(uint16_t(word(0, projectile::fine_x)), uint16_t((x + k.start_x) * 8));
        EXPECT_EQ(word(0, projectile::dx), int16_t(k.dx));
        EXPECT_EQ(word(0, projectile::start_dx), int16_t(k.dx));
        EXPECT_EQ(word(0, projectile::dy), int16_t(-k.dx));
        EXPECT_EQ(word(0, projectile::start_dy), int16_t(-k.dx));
        EXPECT_EQ(byte(0, projectile::gravity), 3);
        EXPECT_EQ(read32(rec(0) + projectile::frames), test_a5 + uint32_t(k.left_list ? -5342 : -5340));
        EXPECT_EQ(byte(0, projectile::frame), 0) << "a list of one image";
        EXPECT_EQ(byte(0, projectile::on_screen), 0);
        EXPECT_EQ(byte(0, projectile::was_on_screen), 0);
        EXPECT_EQ(byte(0, projectile::runs), 2);
        EXPECT_EQ(byte(0, projectile::delay_reload), 7);
        EXPECT_EQ(byte(0, projectile::delay), 7);
        EXPECT_EQ(byte(0, projectile::life), 9);
        EXPECT_EQ(byte(0, projectile::life_left), 9);
        EXPECT_EQ(byte(0, projectile::power), 4);
        expect_only(c, {record_bytes(0)});
        expect_kept(c);
    }
}

TEST_F(Pool, TheDelayLongDecidesWaitingAndItsLowByteTheCountdown) {
    struct DelayCase {
        uint32_t delay, reload;
        uint8_t state, countdown;
    };
    const DelayCase cases[] = {{0, 5, projectile_flying, 5}, {3, 5, projectile_waiting, 3}, {256, 5, projectile_waiting, 0}};
    for (const DelayCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << k.delay);
        write8(rec(20) + projectile::state, projectile_free);
        call(init_projectile_at, {9, 120, 30, 0, 0, 0, 1, k.delay, k.reload, 0, 1});
        EXPECT_EQ(state(20), k.state);
        EXPECT_EQ(byte(20, projectile::delay), k.countdown);
        EXPECT_EQ(byte(20, projectile::delay_reload), k.reload);
    }
}

TEST_F(Pool, EachClassTakesTheFirstFreeRecordOfItsOwnRangeOrNothing) {
    // Slots 0 to 9 in use in every state but free.
    const uint8_t states[] = {0, 1, 5, 6, 1, 0, 5, 6, 1, 1};
    for (uint32_t i = 0; i < 10; i++) write8(rec(i) + projectile::state, states[i]);
    LibCall c = call(init_projectile_at, {0, 110, 30, 8, 0, 0, 1, 0, 0, 0, 1});
    expect_only(c, {}, "an eleventh hero projectile");
    call(init_projectile_at, {2, 110, 30, 8, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(byte(10, projectile::type), 2) << "class 1 in its own range";
    write8(rec(20) + projectile::state, projectile_flying);
    call(init_projectile_at, {26, 110, 30, 0, 0, 0, 1, 0, 0, 3, 0});
    EXPECT_EQ(byte(21, projectile::type), 26) << "an effect after the first used record of 20 to 49";
    call(init_projectile_at, {9, 110, 30, 0, 0, 0, 1, 0, 0, 3, 0});
    EXPECT_EQ(byte(22, projectile::type), 9) << "class 2 shares the range";
    for (uint32_t i = 20; i < 50; i++) write8(rec(i) + projectile::state, projectile_ended);
    LibCall full = call(init_projectile_at, {28, 110, 30, 0, 0, 0, 1, 0, 0, 3, 0});
    expect_only(full, {}, "no effect with 20 to 49 in use");
}

TEST_F(Pool, AListOfThreeImagesStartsAtItsLastIndex) {
    call(init_projectile_at, {2, 110, 30, 8, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(read32(rec(10) + projectile::frames), test_a5 + uint32_t(-5392));
    EXPECT_EQ(byte(10, projectile::frame), 2);
}

TEST_F(Pool, ATypeOutsideTheTableCreatesNothingAndIsLoggedOnce) {
    bad_projectile_type_logged = false;
    LogCapture log;
    for (uint32_t type : {30u, 255u, 0x10000u}) {
        LibCall c = call(init_projectile_at, {type, 110, 30, 8, 0, 0, 1, 0, 0, 0, 1}, false);
        expect_only(c, {});
    }
    EXPECT_NE(log.text().find("type 30"), std::string::npos) << log.text();
    EXPECT_EQ(log.text().find("type 255"), std::string::npos) << log.text();
}

TEST_F(Pool, ATypeWithoutAListIsCreatedShowingIndexZero) {
    call(init_projectile_at, {1, 110, 30, 8, 0, 0, 1, 0, 0, 0, 1});
    EXPECT_EQ(read32(rec(0) + projectile::frames), 0u);
    EXPECT_EQ(byte(0, projectile::frame), 0);
}

// ---- init_environment_projectiles -----------------------------------------------------

void put_environment(uint32_t k, std::vector<uint32_t> longs) {
    for (uint32_t i = 0; i < longs.size(); i++) write32(env_buf_at + 56 * k + 4 * i, longs[i]);
}

TEST_F(Pool, EnvironmentRecordsAreCreatedInTableOrderAfterThePoolIsFreed) {
    for (uint32_t i = 0; i < 50; i++) write8(rec(i) + projectile::state, i % 2 ? projectile_flying : projectile_ended);
    write32(rec(3) + projectile::frames, 0x1234);
    put_environment(0, {9, 120, 30, 8, 0, 0, 0, 4, 20, 0, 2});
    put_environment(1, {0, 120, 30, 8, 0, 0, 0, 4, 20, 0, 2});       // type 0: skipped
    put_environment(2, {10, 130, 31, 0, 0, 0, 1, 0, 0, 5, 0xFFFFFFFF});
    put_environment(29, {11, 140, 32, 0, 0, 0, 1, 0, 0, 5, 255});
    pf_env_mode = 1;
    pf_env_index = 2;
    LibCall c = call(init_environment_projectiles_at, {});
    EXPECT_EQ(byte(20, projectile::type), 9);
    EXPECT_EQ(state(20), projectile_waiting);
    EXPECT_EQ(byte(20, projectile::power), 3);
    EXPECT_EQ(byte(21, projectile::type), 10);
    EXPECT_EQ(byte(21, projectile::power), 0) << "-1 + 1";
    EXPECT_EQ(byte(22, projectile::type), 11);
    EXPECT_EQ(byte(22, projectile::power), 0) << "255 + 1, low byte";
    for (uint32_t i = 0; i < 50; i++)
        if (i < 20 || i > 22) {
            EXPECT_EQ(state(i), projectile_free) << i;
        }
    EXPECT_EQ(read32(rec(3) + projectile::frames), 0x1234u) << "nothing else of a record changes";
    EXPECT_EQ(projectile_limit_left, -64);
    EXPECT_EQ(projectile_limit_top, -240);
    EXPECT_EQ(projectile_limit_right, 2368);
    EXPECT_EQ(projectile_limit_bottom, 480);
    expect_only(c, {pool(), bytes_of(projectile_limit_left), bytes_of(projectile_limit_right),
                    bytes_of(projectile_limit_top), bytes_of(projectile_limit_bottom)});
    expect_kept(c);
}

TEST_F(Pool, TheLimitsFollowThePlayfieldsSize) {
    struct LimitCase {
        uint8_t mode;
        uint32_t index;
        int32_t right, bottom;
    };
    const LimitCase cases[] = {{1, 0, 832, 480}, {1, 2, 2368, 480}, {0, 1, 832, 960}, {0, 0, 832, 480}, {0, 5, 832, 2880}};
    for (const LimitCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(k.mode) << " index " << k.index);
        pf_env_mode = k.mode;
        pf_env_index = k.index;
        call(init_environment_projectiles_at, {});
        EXPECT_EQ(projectile_limit_right, k.right);
        EXPECT_EQ(projectile_limit_bottom, k.bottom);
    }
}

// ---- clear_projectiles and projectile_on_field ----------------------------------------

TEST_F(Pool, ClearingCancelsOnlyFlyingProjectiles) {
    const uint8_t states[] = {0, 1, 4, 5, 6};
    for (uint32_t i = 0; i < 50; i++) write8(rec(i) + projectile::state, states[i % 5]);
    LibCall c = call(clear_projectiles_at, {});
    for (uint32_t i = 0; i < 50; i++) EXPECT_EQ(state(i), states[i % 5] == 1 ? 6 : states[i % 5]) << i;
    expect_only(c, {pool()});
    expect_kept(c);
}

TEST_F(Pool, OnFieldAnswersForAFlyingProjectileOfTheTypeInTheHeroRange) {
    struct OnFieldCase {
        const char* what;
        uint32_t slot;
        uint8_t state;
        uint32_t asked;
        uint32_t answer;
    };
    const OnFieldCase cases[] = {{"flying in slot 9", 9, 1, 7, 1}, {"waiting", 3, 0, 7, 0}, {"cancelled", 3, 6, 7, 0},
                                 {"in slot 10", 10, 1, 7, 0},      {"another type", 3, 1, 5, 0},
                                 {"the type long, not its byte", 3, 1, 0x107, 0}};
    for (const OnFieldCase& k : cases) {
        SCOPED_TRACE(k.what);
        for (uint32_t i = 0; i < 50; i++) write8(rec(i) + projectile::state, projectile_free);
        lay(k.slot, {.type = 7, .state = k.state});
        D0 = 0x55;
        LibCall c = call(projectile_on_field_at, {k.asked});
        EXPECT_EQ(D0, k.answer);
        expect_only(c, {});
        expect_kept(c);
    }
}

}  // namespace
