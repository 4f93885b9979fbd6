// draw_projectiles with drawing code assembled from 68000 source and run by
// the interpreter: which projectiles are drawn, what the code receives, the
// list's wrap, and code that breaks the contract; erase_projectiles' blocks.
#include <gtest/gtest.h>

#include "guest_programs/frame_probe.h"
#include "guest_programs/projectile_clobber.h"
#include "tests/game/projectiles/projectile_support.h"
#include "tests/support/fatal_capture.h"

namespace {

constexpr uint32_t code_at = 0x240000;
constexpr uint32_t clobber_at = 0x240100;
constexpr uint32_t probe_record = 0x250000;   // where frame_probe notes its call
constexpr uint32_t row_table = 0x260000;
constexpr uint32_t buffer_at = 0x300000;
constexpr uint32_t page_offset = 32;
constexpr uint8_t image_type0 = 39;   // the fixture's +4 list of type 0
constexpr uint8_t image_type9 = 31;

class Drawing : public ProjectileTest {
  protected:
    void SetUp() override {
        ProjectileTest::SetUp();
        guest_copy_in(code_at, guest_frame_probe, guest_frame_probe_size);
        guest_copy_in(clobber_at, guest_projectile_clobber, guest_projectile_clobber_size);
        row_offsets = row_table;
        for (uint32_t i = 0; i < 240; i++) write32(row_table + 4 * i, 416 * i);
        draw_buffer = buffer_at;
        for (uint32_t i = 0; i < projectile_image_count; i++) projectile_images[i] = code_at;
        bad_projectile_image_logged = false;
    }
    static uint8_t pixel(int32_t x, int32_t y) {
        return read8(buffer_at + page_offset + 416 * uint32_t(4 * y) + uint32_t(4 * x));
    }
};

TEST_F(Drawing, FlyingProjectilesOnScreenAreDrawnThroughTheirImagesCodeFromOneCallSite) {
    lay(3, {.type = 0, .x = 10, .y = 5});
    lay(21, {.type = 9, .x = -2, .y = 51});
    lay(7, {.type = 0, .x = 30, .y = 30, .on_screen = 0});                    // kept off screen
    lay(8, {.type = 0, .state = projectile_ended, .x = 40, .y = 30});         // ended this frame
    lay(24, {.type = 9, .state = projectile_waiting, .x = 50, .y = 30});
    projectile_images[image_type9] = code_at;
    LibCall c = call(draw_projectiles_at, {page_offset});
    EXPECT_EQ(pixel(10, 5), 3);
    EXPECT_EQ(pixel(30, 30), 0);
    EXPECT_EQ(pixel(40, 30), 0);
    EXPECT_EQ(pixel(50, 30), 0);
    // The last call, projectile 21's.
    EXPECT_EQ(read32(probe_record), 21u) << "D7 the index";
    EXPECT_EQ(read32(probe_record + 4), 4u * image_type9) << "D0 the image times 4";
    EXPECT_EQ(int32_t(read32(probe_record + 8)), -8) << "x in pixels";
    EXPECT_EQ(read32(probe_record + 12), 204u) << "y in pixels";
    EXPECT_EQ(read32(probe_record + 16), buffer_at + page_offset);
    EXPECT_EQ(read32(probe_record + 20), row_table);
    EXPECT_EQ(read32(probe_record + 24), draw_projectiles_return);
    EXPECT_EQ(read8(buffer_at + page_offset + 416 * 204 - 8), 21) << "the pixel of x -8";
    expect_kept(c);
    std::vector<std::pair<uint32_t, uint32_t>> allowed = {{probe_record, probe_record + 0x1C}};
    for (uint32_t at : {buffer_at + page_offset + 416 * 20 + 40, buffer_at + page_offset + 416 * 204 - 8})
        allowed.push_back({at, at + 1});
    expect_only(c, allowed);
}

TEST_F(Drawing, TheListsEndWrapsTheIndexToItsFirstImage) {
    lay(2, {.type = 0, .x = 10, .y = 5, .frame = 1});   // a list of one image: index 1 is its 255
    call(draw_projectiles_at, {page_offset});
    EXPECT_EQ(byte(2, projectile::frame), 0);
    EXPECT_EQ(read32(probe_record + 4), 4u * image_type0);
    EXPECT_EQ(pixel(10, 5), 2);
}

TEST_F(Drawing, AnImageNumberOutsideTheTableIsNotCalledAndIsLogged) {
    lay(2, {.type = 0, .x = 10, .y = 5});
    constexpr uint32_t list_at = 0x262000;
    write8(list_at, 66);
    write8(list_at + 1, frame_list_end);
    write32(rec(2) + projectile::frames, list_at);
    LogCapture log;
    LibCall c = call(draw_projectiles_at, {page_offset}, false);
    EXPECT_EQ(read32(probe_record), 0u) << "nothing called";
    EXPECT_NE(log.text().find("image 66"), std::string::npos) << log.text();
    expect_kept(c);
}

TEST_F(Drawing, CodeThatBreaksTheContractIsAFatalErrorNamingTheImage) {
    struct Broken {
        const char* what;
        uint32_t code;
        const char* message;
    };
    const Broken cases[] = {{"A7 off by a long", code_at + 80, "image 39 returned with A7"},
                            {"D5 changed", clobber_at, "image 39 returned with D5"},
                            {"D7 changed", clobber_at + 4, "image 39 returned with D5, D7"}};
    for (const Broken& k : cases) {
        SCOPED_TRACE(k.what);
        lay(2, {.type = 0, .x = 10, .y = 5});
        projectile_images[image_type0] = k.code;
        A7 = test_sp;
        push32(page_offset);
        std::string message = fatal_message_of([&] { run_once(draw_projectiles_at); });
        EXPECT_NE(message.find(k.message), std::string::npos) << message;
    }
}

TEST_F(Drawing, EraseClearsThePreviousPlaceOfEveryUsedRecordThatWasOnScreen) {
    install_doubles({{erase_block_32x32_at, logging_only<3>}});
    struct EraseCase {
        uint32_t index;
        uint8_t state, was_on_screen;
        bool erased;
    };
    const EraseCase cases[] = {{1, projectile_flying, 1, true},   {2, projectile_ended, 1, true},
                               {3, projectile_waiting, 1, true},  {4, projectile_cancelled, 1, true},
                               {5, projectile_free, 1, false},    {6, projectile_flying, 0, false}};
    std::vector<WeaponCall> expected;
    for (const EraseCase& k : cases) {
        lay(k.index, {.state = k.state});
        write16(rec(k.index) + projectile::last_x, uint16_t(-3 - int32_t(k.index)));
        write16(rec(k.index) + projectile::last_y, uint16_t(7 * k.index));
        write8(rec(k.index) + projectile::was_on_screen, k.was_on_screen);
        if (k.erased)
            expected.push_back(weapon_call(erase_block_32x32_at,
                                           {-3 - int32_t(k.index), 7 * int32_t(k.index), int32_t(buffer_at + 99872)}));
    }
    LibCall c = call(erase_projectiles_at, {99872});
    EXPECT_EQ(weapon_calls(), expected);
    expect_only(c, log_writes());
    expect_kept(c);
}

}  // namespace

namespace {

// The pool's routines in the playfield loop's order over the two pages: the
// playfield's own projectile is created, moved, drawn into the page not shown
// and, after the flip, erased from the page shown before it.
TEST_F(Drawing, AnEnvironmentProjectileIsDrawnEachFrameAndErasedFromThePageOfTheFrameBefore) {
    constexpr uint32_t page_bytes = 99840;
    for (uint32_t k = 0; k < 30; k++) write32(env_buf_at + 56 * k, 0);
    const int32_t start_x = view_left + 10, start_y = view_top + 5, dx = 16;
    const uint32_t env[] = {9, uint32_t(start_x), uint32_t(start_y), uint32_t(dx), 0, 0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 11; i++) write32(env_buf_at + 4 * i, env[i]);
    pf_env_mode = 1;
    pf_env_index = 0;
    call(init_environment_projectiles_at, {});
    ASSERT_EQ(state(20), projectile_flying);
    auto marks = [&](uint32_t page) {
        std::vector<uint32_t> at;
        for (uint32_t b = 0; b < page_bytes; b++)
            if (read8(buffer_at + page * page_bytes + b) != 0) at.push_back(b);
        return at;
    };
    for (uint32_t frame = 0; frame < 6; frame++) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const uint32_t page = frame % 2, shown_before = 1 - page;
        call(update_projectiles_at, {});
        call(draw_projectiles_at, {page * page_bytes + page_offset});
        call(check_projectiles_at, {});
        call(erase_projectiles_at, {shown_before * page_bytes + page_offset});
        // The first step brings it back to its creation cell; then 2 cells a frame.
        const int32_t x = 10 + int32_t(frame) * dx / 8, y = 5;
        EXPECT_EQ(word(20, projectile::x), x);
        EXPECT_EQ(marks(page), (std::vector<uint32_t>{page_offset + 416 * uint32_t(4 * y) + uint32_t(4 * x)}));
        EXPECT_EQ(marks(shown_before), std::vector<uint32_t>{}) << "no stale pixel in the other page";
    }
}

}  // namespace
