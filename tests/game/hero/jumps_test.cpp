// The rise of straight and directed jumps over small maps in both
// directions (mirrored maps): ceilings, the 2/2/1/1 sideways units, a wall
// after the first unit, slopes of both kinds, empty table entries, the end
// of the rise at step 4; and the big jump: its start, its rise towards the
// facing side, its end on a slope and its descent of at most ten frames.
#include <gtest/gtest.h>

#include "game/hero/jumps.h"
#include "tests/game/hero_motion_support.h"

namespace {

constexpr uint32_t kept = 0xEEEE;

uint32_t mirrored_direction(uint32_t d) { return d == 0 || d == 4 || d == 8 ? d : 8 - d; }

struct RiseCase {
    const char* what;
    std::vector<std::string> rows;   // drawn for a jump to the right
    uint32_t latched;                // record +4, for the right
    int8_t step;
    int32_t rise;                    // jump_rise_steps[step]
    int32_t dx, dy;
    uint8_t jumping, falling;
    int8_t step_after;
    uint32_t macro_index;            // slot_macro_index[0] afterwards, or kept
    bool directed_action;            // action 5 selected
};

const std::vector<RiseCase>& rise_cases() {
    static const std::vector<RiseCase> cases = {
        {"straight up", {".", ".", ".", "@"}, 8, 0, 3, 0, -3, 1, 0, 1, kept, false},
        {"straight into a ceiling", {"=", ".", "@"}, 8, 0, 3, 0, -1, 0, 1, 0, 1, false},
        {"a table entry of 0", {".", "@"}, 8, 1, 0, 0, 0, 1, 0, 2, kept, false},
        {"step 3 ends the rise", {".", "@"}, 8, 3, 1, 0, -1, 0, 1, 3, 1, false},
        {"directed, blocked right above", {"=.", "@."}, 2, 0, 3, 0, 0, 0, 1, 0, 1, true},
        {"directed 2 at step 0: two units", {"...", "...", "@.."}, 2, 0, 2, 2, -2, 1, 0, 1, kept, true},
        {"directed 1 at step 1: two units", {"...", "@.."}, 1, 1, 1, 2, -1, 1, 0, 2, kept, true},
        {"directed 2 at step 2: one unit", {"...", "@.."}, 2, 2, 1, 1, -1, 1, 0, 3, kept, true},
        {"directed 1 at step 3: one unit, then the fall", {"...", "@.."}, 1, 3, 1, 1, -1, 0, 1, 3, 1, true},
        {"a wall after the first unit", {"..=", "@.."}, 2, 0, 1, 1, -1, 0, 1, 0, 1, true},
        {"onto a slope of its side", {"./.", "@.."}, 2, 0, 1, 1, -1, 0, 0, 0, 1, true},
        {"a slope of the other side blocks", {".\\.", "@.."}, 2, 0, 1, 0, -1, 0, 1, 0, 1, true},
        {"stick down: no sideways part", {".", "@"}, 3, 0, 1, 0, -1, 1, 0, 1, kept, false},
    };
    return cases;
}

class Jumps : public HeroMotionTest {
  protected:
    void SetUp() override {
        HeroMotionTest::SetUp();
        for (uint32_t i = 0; i < hero_action_count; i++)
            write8(hero_actions.address() + i * action_entry::size + action_entry::id, uint8_t((i + 1) % 15));
    }
    static void prepare(const std::vector<std::string>& rows, uint32_t facing) {
        lay_out(rows);
        write32(hero_sprite_info.address() + sprite_info::direction, facing);
        slot_x[0] = hero_view_x - (facing == facing_right ? 8 : 9);
        hero_jumping = 1;
        hero_falling = 0;
        hero_big_jump = 0;
        for (uint32_t i = 0; i < 4; i++) jump_rise_steps[i] = 2;
    }
    static void expect_at(int32_t dx, int32_t dy) {
        EXPECT_EQ(int32_t(hero_map_x), hero_start_x + dx);
        EXPECT_EQ(int32_t(hero_view_x), hero_start_x - 10 + dx);
        EXPECT_EQ(int32_t(hero_map_y), hero_start_y + dy);
        EXPECT_EQ(int32_t(hero_view_y), hero_start_y - 5 + dy);
        EXPECT_EQ(int32_t(slot_y[0]), hero_start_y - 19 + dy);
        const uint32_t facing = read32(hero_sprite_info.address() + sprite_info::direction);
        EXPECT_EQ(int32_t(slot_x[0]), hero_view_x - (facing == facing_right ? 8 : 9)) << "drawn x";
    }
    static std::vector<std::pair<uint32_t, uint32_t>> jump_writes() {
        std::vector<std::pair<uint32_t, uint32_t>> allowed = hero_writes();
        allowed.push_back({hero_sprite_info.address(), hero_sprite_info.address() + 4});
        allowed.push_back({hero_jumping.address(), hero_jumping.address() + 20});
        allowed.push_back(entry_of(slot_action, 0));
        allowed.push_back(entry_of(slot_macro_index, 0));
        allowed.push_back(entry_of(slot_frame, 0));
        allowed.push_back(bytes_of(hero_idle_frames));
        allowed.push_back({stick_record.address(), stick_record.address() + 4});
        return allowed;
    }
};

TEST_F(Jumps, EachRiseGivesItsMovesInBothDirections) {
    for (const RiseCase& k : rise_cases()) {
        for (int32_t sign : {1, -1}) {
            const uint32_t latched = sign > 0 ? k.latched : mirrored_direction(k.latched);
            SCOPED_TRACE(testing::Message() << k.what << ", direction " << latched);
            // The hero looks away from the jump: only a sideways unit turns him.
            prepare(sign > 0 ? k.rows : mirrored(k.rows), sign > 0 ? facing_left : facing_right);
            jump_rise_steps[uint32_t(k.step)] = k.rise;
            hero_jump_step = k.step;
            stick_direction = 0;
            jump_direction = latched;
            LibCall c = call(jump_up_at, {stick_record.address()});
            expect_at(k.dx * sign, k.dy);
            EXPECT_EQ(uint32_t(stick_direction), latched) << "the latched direction";
            EXPECT_EQ(hero_jumping, k.jumping);
            EXPECT_EQ(hero_falling, k.falling);
            EXPECT_EQ(int32_t(hero_jump_step), k.step_after);
            EXPECT_EQ(slot_macro_index[0], k.macro_index == kept ? 0x4444u : k.macro_index);
            EXPECT_EQ(slot_action[0], k.directed_action ? 4 : 0x33) << "the entry of action 5";
            EXPECT_EQ(hero_step_request, k.dx == 0 && k.dy == 0 ? 0x77 : 1);
            if (k.dx != 0 && std::string(k.what).find("slope") == std::string::npos) {
                EXPECT_EQ(read32(hero_sprite_info.address() + sprite_info::direction),
                          sign > 0 ? facing_right : facing_left)
                    << "a sideways unit faces its side";
            }
            expect_kept(c);
            expect_only(c, jump_writes());
        }
    }
}

TEST_F(Jumps, ABigJumpStartsWithTheJumpActionsFirstImage) {
    prepare({"@"}, facing_right);
    const uint32_t macro = test_macros_at;
    put_words(macro, {17, 3, 999});
    write32(hero_actions.address() + 3 * action_entry::size + action_entry::macro, macro);   // id 4
    hero_jumping = 0;
    hero_jump_step = 3;
    hero_thrusting = 1;
    hero_idle_frames = 12;
    LibCall c = call(init_big_jump_at, {});
    EXPECT_EQ(slot_action[0], 3);
    EXPECT_EQ(slot_macro_index[0], 0u);
    EXPECT_EQ(slot_frame[0], test_image(0, 17));
    EXPECT_EQ(hero_step_request, 1);
    EXPECT_EQ(hero_macro_started, 0);
    EXPECT_EQ(hero_jumping, 1);
    EXPECT_EQ(int32_t(hero_jump_step), 0);
    EXPECT_EQ(hero_thrusting, 0);
    EXPECT_EQ(hero_big_jump, 1);
    EXPECT_EQ(uint32_t(hero_idle_frames), 0u);
    expect_moved(0, 0);
    expect_only(c, jump_writes());
}

TEST_F(Jumps, ABigJumpRisesTowardsTheFacingSideAndFallsFromStep9) {
    for (uint32_t facing : {facing_right, facing_left}) {
        SCOPED_TRACE(facing);
        const int32_t side = facing == facing_right ? 1 : -1;
        prepare({"@"}, facing);
        hero_big_jump = 1;
        stick_direction = 0;
        hero_jump_step = 0;
        // Four frames: 2 up and 2 sideways, 2 and 2, 2 and 1, 2 and 1.
        const int32_t dx[] = {2, 4, 5, 6};
        for (int frame = 0; frame < 4; frame++) {
            LibCall c = call(big_jump_up_at, {});
            expect_at(side * dx[frame], -2 * (frame + 1));
            expect_only(c, jump_writes());
        }
        EXPECT_EQ(hero_jumping, 0);
        EXPECT_EQ(hero_falling, 1);
        EXPECT_EQ(int32_t(hero_jump_step), 9);
        EXPECT_EQ(slot_macro_index[0], 1u);
        EXPECT_EQ(hero_big_jump, 1);
    }
    // A ceiling: no rise, no sideways unit, the fall from step 9.
    prepare({"=", "@"}, facing_right);
    hero_big_jump = 1;
    hero_jump_step = 1;
    call(big_jump_up_at, {});
    expect_at(0, 0);
    EXPECT_EQ(hero_falling, 1);
    EXPECT_EQ(int32_t(hero_jump_step), 9);
    // A slope of its side ends the big jump at once.
    prepare({"./", "@."}, facing_right);
    jump_rise_steps[0] = 1;
    hero_big_jump = 1;
    hero_jump_step = 0;
    call(big_jump_up_at, {});
    expect_at(1, -1);
    EXPECT_EQ(hero_jumping, 0);
    EXPECT_EQ(hero_falling, 0);
    EXPECT_EQ(hero_big_jump, 0);
    EXPECT_EQ(int32_t(hero_jump_step), 9);
}

TEST_F(Jumps, ABigJumpsDescentEndsAfterTenFramesOrOnLanding) {
    // Nothing below for long: six frames sideways only, then four falls of
    // 2 units each; the own cell is free, so the action stays.
    prepare({"@"}, facing_left);
    hero_jumping = 0;
    hero_falling = 1;
    hero_big_jump = 1;
    hero_jump_step = 9;
    int frames = 0;
    while (hero_falling != 0 && frames < 20) {
        LibCall c = call(big_jump_down_at, {});
        expect_only(c, jump_writes());
        frames++;
    }
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(int32_t(hero_jump_step), -1);
    EXPECT_EQ(hero_big_jump, 0);
    EXPECT_EQ(int32_t(hero_map_y), hero_start_y + 8);
    EXPECT_EQ(int32_t(hero_map_x), hero_start_x - 11) << "ten steps and the last frame's second";
    EXPECT_EQ(slot_action[0], 0x33);
    // Ground under the feet after a fall of 3: the hero stands.
    prepare({"@...", "....", "....", "####"}, facing_right);
    hero_jumping = 0;
    hero_falling = 1;
    hero_big_jump = 1;
    hero_jump_step = 3;
    call(big_jump_down_at, {});
    EXPECT_EQ(hero_falling, 1);
    call(big_jump_down_at, {});
    EXPECT_EQ(hero_falling, 0);
    EXPECT_EQ(int32_t(hero_map_y), hero_start_y + 3);
    EXPECT_EQ(hero_big_jump, 0);
    EXPECT_EQ(slot_action[0], 14) << "the entry of the standing action";
    EXPECT_EQ(slot_macro_index[0], 0u);
    EXPECT_EQ(hero_macro_started, 0);
    // A slope of his side below ahead: he lands on it and the big jump ends,
    // but the action stays for the slide of the next frame.
    for (uint32_t facing : {facing_right, facing_left}) {
        SCOPED_TRACE(facing);
        const int32_t side = facing == facing_right ? 1 : -1;
        const std::vector<std::string> rows = {"@.", "./"};
        prepare(side > 0 ? rows : mirrored(rows), facing);
        hero_jumping = 0;
        hero_falling = 1;
        hero_big_jump = 1;
        hero_jump_step = 3;
        LibCall c = call(big_jump_down_at, {});
        expect_at(side, 1);
        EXPECT_EQ(hero_falling, 0);
        EXPECT_EQ(hero_big_jump, 0);
        EXPECT_EQ(int32_t(hero_jump_step), 3) << "a landing does not count the step down";
        EXPECT_EQ(slot_action[0], 0x33) << "no standing action on a slope";
        EXPECT_EQ(slot_macro_index[0], 0x4444u);
        expect_only(c, jump_writes());
    }
}

}  // namespace
