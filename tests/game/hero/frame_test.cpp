// The hero's frame over several frames on small maps, with the real state
// routines: per frame the stick and button 1, and the position, state flags,
// action, macro index, image and the exit test's byte the frame leaves. Every
// frame also holds the coordinate rule (map - view = the view's position,
// the image 14 rows above the view y and 8 or 9 cells left of the view x, 4
// cells further forward on a forward-pose thrust frame) and writes only the
// hero's records.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/hero/frame.h"
#include "game/hero/rope.h"
#include "game/hero/sword_thrust.h"
#include "tests/game/hero/hero_frame_support.h"

namespace {

// The state flags as letters: j jumping, f falling, t thrusting, c crouching,
// l ladder, b climbable, k big jump, p forward pose, then the rope's state.
std::string flags() {
    // Letters are added in a fixed order and compared as a whole string, so a row must spell them
    // in that order: "jfk" matches and "kjf" does not.
    std::string s;
    if (hero_jumping) s += 'j';
    if (hero_falling) s += 'f';
    if (hero_thrusting) s += 't';
    if (hero_crouching) s += 'c';
    if (hero_on_ladder) s += 'l';
    if (hero_on_climbable) s += 'b';
    if (hero_big_jump) s += 'k';
    if (hero_sprite_info_17) s += 'p';
    // The rope state comes last, as one digit; state 0 adds nothing. The digit is right for states
    // up to 9, and the rows use 1 to 6.
    if (hero_on_rope) s += char('0' + hero_on_rope);
    return s;
}

// What one frame is fed and what it must leave behind. Frames of a case run one after another on
// the same state, so each expectation includes the effect of the frames before it.
struct Frame {
    uint32_t stick;
    char press;        // before the frame: 't' init_sword_thrust (button 1), 'r' init_rope, ' ' none
    // Totals since the start, not the step of this frame: a steady walk off the edge reads 1, 4,
    // 7, 10 in y while he drops three rows a frame.
    int32_t dx, dy;    // from the start
    const char* flags;
    uint32_t action;   // slot_action[0]: the entry index
    uint32_t index;    // slot_macro_index[0]
    uint16_t image;    // the image word shown
    uint8_t exit_byte;
};

struct FrameCase {
    const char* what;
    std::vector<std::string> rows;
    // The code of the cell the hero stands in, given apart from the drawing because several cases
    // need one of their own, such as 20, 53 or 93.
    uint8_t hero_cell;
    // Runs after the map is laid and the hero stands, so it can override both. nullptr leaves the
    // standing hero as he is.
    std::function<void()> preset;
    std::vector<Frame> frames;
    std::function<void()> after = nullptr;   // checks after the last frame
};

// Writes a raw code at map coordinates, for cells such as 77 or the rope's hook. It does no range
// check, so x and y must lie inside the map, and it has to run after lay_out has drawn the rows.
void map_cell(int32_t x, int32_t y, uint8_t cell) {
    write8(test_map_at + uint32_t(y) * test_map_width + uint32_t(x), cell);
}

// The view at (x, y): the view coordinates and the drawn ones follow.
void view_at(int32_t x, int32_t y) {
    pf_x = x;
    pf_y = y;
    // Derives the view position from the map position, which keeps map - view equal to pf_x and
    // pf_y as the frame checks demand.
    hero_view_x = hero_map_x - x;
    hero_view_y = hero_map_y - y;
    // Reads the facing to choose between 8 and 9, so a preset that turns the hero must write the
    // direction before it calls view_at.
    slot_x[0] = hero_view_x - (read32(hero_sprite_info.address() + sprite_info::direction) == facing_right ? 8 : 9);
    slot_y[0] = hero_view_y - 14;
}

// A floor of ground cells with the hero in it and `air` empty rows above.
std::vector<std::string> floor(int air = 14, const std::string& row = "#####@#####") {
    // The empty rows are as wide as `row`, which is put last. With the default of 14 the hero
    // stands in the fifteenth row, inside the ground cells and not on top of them.
    std::vector<std::string> rows(size_t(air), std::string(row.size(), '.'));
    rows.push_back(row);
    return rows;
}

// Takes `rows` by value and extends that copy, which lets a floor be built and given a drop
// beneath it in one expression.
std::vector<std::string> with_rows_below(std::vector<std::string> rows, const std::vector<std::string>& below) {
    rows.insert(rows.end(), below.begin(), below.end());
    return rows;
}

// Built on the first call and kept for the whole run. The functions in it touch the game's state
// when run_frames calls them, not while the table is being built.
const std::vector<FrameCase>& frame_cases() {
    static const std::vector<FrameCase> cases = {
        {"five quiet frames show standing's first image",
         floor(),
         1,
         [] {
             // Starts as if a walk had just stopped on its third image. Four quiet frames must
             // keep that image, and the fifth must change to entry 0 at index 0.
             slot_action[0] = 1;
             slot_macro_index[0] = 2;
             slot_frame[0] = test_image(0, 3);
         },
         {
             {0, ' ', 0, 0, "", 1, 2, 3, 0},
             {0, ' ', 0, 0, "", 1, 2, 3, 0},
             {0, ' ', 0, 0, "", 1, 2, 3, 0},
             {0, ' ', 0, 0, "", 1, 2, 3, 0},
             {0, ' ', 0, 0, "", 0, 0, 0, 0},
             {0, ' ', 0, 0, "", 0, 0, 0, 0},
         }},
        {"five quiet frames crouched show crouching's first image",
         floor(),
         1,
         [] {
             // The crouched counterpart: the fifth quiet frame returns the macro to index 0 and
             // image 14, while entry 7 and the crouch stay.
             hero_crouching = 1;
             slot_action[0] = 7;
             slot_macro_index[0] = 2;
             slot_frame[0] = test_image(0, 16);
         },
         {
             {0, ' ', 0, 0, "c", 7, 2, 16, 0},
             {0, ' ', 0, 0, "c", 7, 2, 16, 0},
             {0, ' ', 0, 0, "c", 7, 2, 16, 0},
             {0, ' ', 0, 0, "c", 7, 2, 16, 0},
             {0, ' ', 0, 0, "c", 7, 0, 14, 0},
             {0, ' ', 0, 0, "c", 7, 0, 14, 0},
         }},
        {"walking off an edge: two frames of walking, then action 4 at index 1",
         with_rows_below(floor(14, "#####@....."), {"...........", "...........", "...........", "...........",
                                                    "...........", "...........", "...........", "...........",
                                                    "...........", "...........", "...........", "###########"}),
         1,
         nullptr,
         {
             {2, ' ', 1, 1, "", 1, 0, 1, 0},
             {2, ' ', 1, 4, "", 1, 0, 1, 0},
             {2, ' ', 1, 7, "", 1, 0, 1, 0},
             {2, ' ', 1, 10, "", 2, 1, 6, 0},
             {2, ' ', 1, 12, "", 2, 1, 6, 0},
             {2, ' ', 2, 12, "", 1, 2, 3, 0},
         }},
        {"jumping and falling both set: the rise wins",
         floor(),
         1,
         [] {
             // With both flags set, y goes from 0 to -2, the table's 2 applied upwards, and both
             // flags are still set after the frame.
             hero_jumping = 1;
             hero_falling = 1;
         },
         {
             {0, ' ', 0, -2, "jf", 0, 0, 0, 0},
         }},
        {"a big jump with both flags rises towards the facing side",
         floor(),
         1,
         [] {
             // The stick is at rest, yet x moves by 2: the big jump takes its direction from the
             // facing.
             hero_jumping = 1;
             hero_falling = 1;
             hero_big_jump = 1;
         },
         {
             {0, ' ', 2, -2, "jfk", 3, 0, 5, 0},
         }},
        {"a fall is steered by the latched direction, not by the stick",
         with_rows_below(floor(14, ".....@....."), {"...........", "...........", "...........", "...........",
                                                    "...........", "...........", "...........", "###########"}),
         0,
         [] {
             // Starting at step 1, the fall has two frames left at 2 rows each. It ends at dy 4
             // with the flag cleared, well above the ground 8 rows down, and neither stick 2 nor
             // stick 6 moves him sideways.
             hero_falling = 1;
             hero_jump_step = 1;
             jump_direction = 0;
         },
         {
             {2, ' ', 0, 2, "f", 0, 0, 0, 0},
             {6, ' ', 0, 4, "", 0, 0, 0, 0},
         },
         [] { EXPECT_EQ(uint32_t(stick_direction), 0u) << "the latched direction took the stick's place"; }},
        {"standing on the exit zone leaves the raw code of the cell above",
         floor(14, "#####@#####"),
         12,
         [] { map_cell(hero_start_x, hero_start_y - 1, 77); },
         {
             {0, ' ', 0, 0, "", 0, 0, 0, 77},
         }},
        {"crouched and down-right: the crouch holds and he walks right crouched",
         floor(),
         1,
         [] {
             // Stick 3 is down and right together. The crouch flag has to survive both frames
             // while x grows by one cell a frame and the macro steps from image 14 to 15.
             hero_crouching = 1;
             slot_action[0] = 7;
             slot_frame[0] = test_image(0, 14);
         },
         {
             {3, ' ', 1, 0, "c", 7, 0, 14, 0},
             {3, ' ', 2, 0, "c", 7, 1, 15, 0},
         }},
        {"crouched and down-right with the crouch refused: the frame stops",
         floor(),
         1,
         [] {
             hero_crouching = 1;
             // A zero here makes the crouch be refused. The flag goes, but the frame ends before a
             // walk or a new action, so x, entry 7 and image 14 stay.
             hero_down_delay = 0;
             slot_action[0] = 7;
             slot_frame[0] = test_image(0, 14);
         },
         {
             {3, ' ', 0, 0, "", 7, 0, 14, 0},
             {3, ' ', 0, 0, "", 7, 0, 14, 0},
         }},
        {"standing up with an up push: jumps refused for nine frames",
         floor(),
         1,
         [] {
             // The first frame with stick 8 uses the push to stand up. The nine after it leave him
             // standing, and the eleventh frame starts the jump.
             hero_crouching = 1;
             slot_action[0] = 7;
             slot_frame[0] = test_image(0, 14);
         },
         {
             {8, ' ', 0, 0, "", 0, 0, 0, 0},
             {8, ' ', 0, 0, "", 0, 0, 0, 0}, {8, ' ', 0, 0, "", 0, 0, 0, 0}, {8, ' ', 0, 0, "", 0, 0, 0, 0},
             {8, ' ', 0, 0, "", 0, 0, 0, 0}, {8, ' ', 0, 0, "", 0, 0, 0, 0}, {8, ' ', 0, 0, "", 0, 0, 0, 0},
             {8, ' ', 0, 0, "", 0, 0, 0, 0}, {8, ' ', 0, 0, "", 0, 0, 0, 0}, {8, ' ', 0, 0, "", 0, 0, 0, 0},
             {8, ' ', 0, 0, "j", 2, 0, 5, 0},
         }},
        {"a slide cell 86 slides right and counts toward the off-ground frames",
         {"..@.......", "...\\......", "....\\.....", ".....\\....", "......\\...", ".......\\..",
          "........\\.", ".........#"},
         86,
         nullptr,
         {
             {0, ' ', 2, 2, "", 0, 0, 0, 0},
             {0, ' ', 4, 4, "", 0, 0, 0, 0},
             {0, ' ', 6, 6, "", 2, 1, 6, 0},
         }},
        {"a slide cell 37 slides left",
         mirrored({"..@.......", "...\\......", "....\\.....", ".....\\....", ".........#"}),
         37,
         nullptr,
         {
             {0, ' ', -2, 2, "", 0, 0, 0, 0},
         }},
        {"a knockback on a slide cell is cancelled, and no return to standing follows",
         {"..@.......", "...\\......", "....\\.....", ".....\\....", "......\\...", "......###."},
         86,
         [] {
             // The slide must win over the pending push: x and y advance by 2 as in a plain slide,
             // and entry 1 stays instead of changing to 14 and then 0, as it does after a
             // knockback on the floor.
             slot_knockback[0] = 3;
             slot_action[0] = 1;
             slot_frame[0] = test_image(0, 1);
         },
         {
             {0, ' ', 2, 2, "", 1, 0, 1, 0},
             {0, ' ', 4, 4, "", 1, 0, 1, 0},
         },
         [] {
             EXPECT_EQ(int32_t(slot_knockback[0]), 0);
             // A flag left set here would bring on the return to standing in a later frame.
             EXPECT_EQ(hero_was_knocked, 0u);
         }},
        {"a knockback of 3 pushes three cells, then the hero stands",
         floor(),
         1,
         [] { slot_knockback[0] = 3; },
         {
             {0, ' ', 1, 0, "", 14, 0, 7, 0},
             {0, ' ', 2, 0, "", 14, 0, 7, 0},
             {0, ' ', 3, 0, "", 14, 0, 7, 0},
             {0, ' ', 3, 0, "", 0, 0, 0, 0},
         },
         [] { EXPECT_EQ(int32_t(slot_knockback[0]), 0); }},
        {"a knockback to the left with count 1: one push and the return",
         floor(),
         1,
         [] { slot_knockback[0] = -1; },
         {
             {0, ' ', -1, 0, "", 14, 0, 7, 0},
             {0, ' ', -1, 0, "", 0, 0, 0, 0},
         },
         [] { EXPECT_EQ(hero_was_knocked, 0u); }},
        {"a standing thrust: forward on the first image, back on the second",
         floor(),
         1,
         nullptr,
         {
             {0, 't', 0, 0, "tp", 4, 1, 8, 0},
             {0, ' ', 0, 0, "tp", 4, 2, 9, 0},
             {0, ' ', 0, 0, "p", 0, 0, 0, 0},
         },
         [] { EXPECT_EQ(slot_hit_power[0], 1); }},
        {"a thrust at the right screen edge is not shifted",
         floor(),
         1,
         [] { view_at(hero_start_x - 84, hero_start_y - 5); },
         {
             {0, 't', 0, 0, "tp", 4, 1, 8, 0},
             {0, ' ', 0, 0, "tp", 4, 2, 9, 0},
         },
         [] { EXPECT_EQ(hero_thrust_shifted, 0u); }},
        {"a thrust at the left screen edge is not shifted",
         floor(),
         1,
         [] {
             // Comes before view_at, which reads the facing to place the image.
             write32(hero_sprite_info.address() + sprite_info::direction, facing_left);
             // Puts the hero at view x 14 and, facing left, his image at 14 - 9 = 5, close enough
             // to the edge that the forward shift is left out.
             view_at(hero_start_x - 14, hero_start_y - 5);
         },
         {
             {0, 't', 0, 0, "tp", 4, 1, 8, 0},
             {0, ' ', 0, 0, "tp", 4, 2, 9, 0},
         },
         [] { EXPECT_EQ(hero_thrust_shifted, 0u); }},
        {"a thrust over a marker cell drops the hero",
         floor(14, ".....@....."),
         77,
         [] { map_cell(hero_start_x, hero_start_y + 1, 1); },
         {
             {0, 't', 0, 1, "tp", 4, 1, 8, 0},
         }},
        {"a thrust over cell 20 holds the hero, who drops once it has ended",
         with_rows_below(floor(14, ".....@....."), {"...........", "...........", "###########"}),
         20,
         nullptr,
         {
             {0, 't', 0, 0, "tp", 4, 1, 8, 0},
             {0, ' ', 0, 0, "tp", 4, 2, 9, 0},
             {0, ' ', 0, 0, "p", 0, 0, 0, 0},
             {0, ' ', 0, 3, "p", 0, 0, 0, 0},
         }},
        {"a thrust over cell 53 holds the hero, who drops once it has ended",
         with_rows_below(floor(14, ".....@....."), {"...........", "...........", "###########"}),
         53,
         nullptr,
         {
             {0, 't', 0, 0, "tp", 4, 1, 8, 0},
             {0, ' ', 0, 0, "tp", 4, 2, 9, 0},
             {0, ' ', 0, 0, "p", 0, 0, 0, 0},
             {0, ' ', 0, 3, "p", 0, 0, 0, 0},
         }},
        {"a thrust over cell 93 holds the hero, who drops once it has ended",
         with_rows_below(floor(14, ".....@....."), {"...........", "...........", "###########"}),
         93,
         nullptr,
         {
             {0, 't', 0, 0, "tp", 4, 1, 8, 0},
             {0, ' ', 0, 0, "tp", 4, 2, 9, 0},
             {0, ' ', 0, 0, "p", 0, 0, 0, 0},
             {0, ' ', 0, 3, "p", 0, 0, 0, 0},
         }},
        {"a thrust in a fall lands in the standing thrust, advanced, and unshifted",
         with_rows_below(floor(14, ".....@....."), {"...........", "###########"}),
         0,
         [] {
             // Builds the second half of a thrust begun in the air: entry 5 at index 1 with image
             // 11 showing. The ground two rows below ends the fall in this frame, and the thrust
             // goes on as entry 4 at index 1 instead of starting over.
             hero_falling = 1;
             hero_jump_step = 3;
             hero_thrusting = 1;
             // Set although the landing must end unshifted, so that the check after the last frame
             // proves it is cleared.
             hero_thrust_shifted = 1;
             slot_action[0] = 5;   // the thrust in the air, one frame shown
             slot_macro_index[0] = 1;
             slot_frame[0] = test_image(0, 11);
         },
         {
             {0, ' ', 0, 2, "t", 4, 1, 8, 0},
             {0, ' ', 0, 2, "t", 4, 2, 9, 0},
         },
         [] { EXPECT_EQ(hero_thrust_shifted, 0u); }},
        {"a thrust while riding: no forward pose, no drop",
         floor(14, ".....@....."),
         77,
         [] {
             // Uses the marker cell with ground beneath that drops a thrusting hero by one row in
             // an earlier case. With hero_sprite_info_19 set he must stay at dy 0 and show no
             // forward pose.
             map_cell(hero_start_x, hero_start_y + 1, 1);
             hero_sprite_info_19 = 1;
         },
         {
             {0, 't', 0, 0, "t", 4, 1, 8, 0},
             {0, ' ', 0, 0, "t", 4, 2, 9, 0},
         }},
        {"a thrust in a jump keeps rising and ends in the jump",
         floor(),
         1,
         [] { hero_jumping = 1; },
         {
             {0, 't', 0, -2, "jt", 5, 1, 11, 0},
             {2, ' ', 0, -4, "jt", 5, 2, 12, 0},
             {0, ' ', 0, -6, "j", 2, 0, 5, 0},
         }},
        {"a thrust of a single image ends on its first frame",
         floor(),
         1,
         [] {
             hero_sprite_info_19 = 1;
             // Overwrites the second word of the macro with the end mark 999, leaving one image.
             // The thrust then starts and ends within its first frame, which already shows
             // standing.
             write16(hero_macro_6.address() + 2, 999);
         },
         {
             {0, 't', 0, 0, "", 0, 0, 0, 0},
         }},
        {"the rope catches on a hook four rows above the tip and is climbed",
         floor(),
         1,
         [] {
             // Lines the top of the view up with map row 0, so that the hook 14 rows above the
             // hero is in view.
             view_at(hero_start_x - 10, 0);
             map_cell(hero_start_x, hero_start_y - 14, rope_hook_cell);
             // Two ropes, so the check at the end can tell one used from none and from both.
             item_8 = 2;
         },
         {
             {0, 'r', 0, 0, "1", 13, 0, 6, 0},
             {0, ' ', 0, 0, "2", 13, 0, 6, 0},
             {0, ' ', 0, 0, "4", 9, 0, 21, 0},
             {0, ' ', 0, -1, "4", 9, 0, 21, 0},
             {0, ' ', 0, -2, "4", 9, 1, 22, 0},
             {0, ' ', 0, -3, "4", 9, 1, 22, 0},
             {0, ' ', 0, -6, "5", 12, 1, 5, 0},
             {0, ' ', 0, -9, "5", 12, 0, 4, 0},
             {0, ' ', 0, -12, "5", 12, 1, 5, 0},
             {0, ' ', 0, -14, "5", 12, 0, 4, 0},
             {0, ' ', 0, -14, "6", 0, 0, 0, 0},
             {2, ' ', 0, -14, "", 0, 0, 0, 0},
         },
         [] {
             EXPECT_EQ(uint32_t(item_8), 1u) << "one rope used";
             // The tip is on the hook's row, which is also where the climb stops. The last step
             // before it is 2 rows instead of 3, from -12 to -14.
             EXPECT_EQ(int32_t(rope_tip_y), hero_start_y - 14);
             EXPECT_EQ(int32_t(rope_low_y), hero_start_y - 24);
         }},
        {"a throw clamped at the view's top row plus one misses and costs no rope",
         floor(),
         1,
         [] {
             // Faced left before the view is placed, and checked again at the end: the throw
             // passes through several rope states and must give this facing back.
             write32(hero_sprite_info.address() + sprite_info::direction, facing_left);
             // Puts the view's top row 12 above the hero, which leaves the throw little height
             // before it is clamped.
             view_at(hero_start_x - 10, hero_start_y - 12);
             item_8 = 2;
         },
         {
             {0, 'r', 0, 0, "3", 13, 0, 6, 0},
             {0, ' ', 0, 0, "6", 0, 0, 0, 0},
             {0, ' ', 0, 0, "", 0, 0, 0, 0},
         },
         [] {
             EXPECT_EQ(uint32_t(item_8), 2u) << "a miss costs no rope";
             EXPECT_EQ(read32(hero_sprite_info.address() + sprite_info::direction), facing_left);
         }},
    };
    return cases;
}

class HeroFrame : public HeroFrameTest {
  protected:
    void SetUp() override {
        HeroFrameTest::SetUp();
        // Replaces the values the base set-up may have left, so a rise or a fall by the table is 2
        // rows in each of its steps. The dy numbers of the jump and thrust cases rest on this.
        for (uint32_t i = 0; i < 4; i++) jump_rise_steps[i] = 2;
    }
    // Plays one case: map, standing hero, preset, then for each frame the stick, an optional
    // press, move_vorn and the checks. The order matters, since the preset changes what the first
    // two set up.
    void run_frames(const FrameCase& k) {
        lay_out(k.rows, k.hero_cell);
        stand();
        // A nullptr becomes an empty std::function, and calling that would throw.
        if (k.preset) k.preset();
        int n = 0;
        for (const Frame& f : k.frames) {
            SCOPED_TRACE(testing::Message() << k.what << ", frame " << ++n);
            // Set again for each frame because the game may overwrite it: in a fall the latched
            // direction takes its place.
            stick_direction = f.stick;
            if (f.press != ' ') {
                // The button's routine runs as a call of its own ahead of the frame, with its own
                // check of registers and writes, so a stray write is traced to the press and not
                // to move_vorn.
                LibCall b = call(f.press == 't' ? init_sword_thrust_at : init_rope_at, {});
                expect_kept(b);
                expect_only(b, frame_writes(), "the press");
            }
            LibCall c = call(move_vorn_at, {});
            expect_kept(c);
            expect_only(c, frame_writes(), "move_vorn");
            // Without this the count of quiet frames would run on through frames that asked for a
            // step, and the change to the first image on the fifth quiet frame could come too
            // early.
            if (hero_step_request != 0) hero_idle_frames = 0;   // as the playfield loop does
            EXPECT_EQ(int32_t(hero_map_x) - hero_start_x, f.dx) << "x";
            EXPECT_EQ(int32_t(hero_map_y) - hero_start_y, f.dy) << "y";
            EXPECT_EQ(flags(), f.flags);
            EXPECT_EQ(uint32_t(slot_action[0]), f.action) << "action entry";
            EXPECT_EQ(uint32_t(slot_macro_index[0]), f.index) << "macro index";
            EXPECT_EQ(uint32_t(slot_frame[0]), test_image(0, f.image)) << "image";
            EXPECT_EQ(uint8_t(hero_exit_zone), f.exit_byte) << "exit byte";
            // The coordinate rule.
            EXPECT_EQ(int32_t(hero_map_x) - int32_t(hero_view_x), int32_t(pf_x));
            EXPECT_EQ(int32_t(hero_map_y) - int32_t(hero_view_y), int32_t(pf_y));
            EXPECT_EQ(int32_t(slot_y[0]), int32_t(hero_view_y) - 14);
            // (The rope's end gives back the facing but keeps the right-facing
            // place, so the place need not match the facing.)
            const bool right = read32(hero_sprite_info.address() + sprite_info::direction) == facing_right;
            // The forward shift belongs to the thrust's first image, and by the time the frame
            // ends the macro index has already moved on to 1. At index 2 the image must be back in
            // its ordinary place.
            const bool shifted = hero_thrusting != 0 && hero_thrust_shifted != 0 && slot_macro_index[0] == 1;
            const int32_t reference = int32_t(hero_view_x) - int32_t(slot_x[0]);
            // Forward means a larger drawn x to the right and a smaller one to the left, so the
            // shift is subtracted from 8 and added to 9: with a shift of 4 the distances are 4 and
            // 13.
            if (shifted) EXPECT_EQ(reference, right ? 8 - thrust_shift : 9 + thrust_shift) << "drawn x, forward";
            else EXPECT_TRUE(reference == 8 || reference == 9) << "drawn x " << reference;
        }
        if (k.after) k.after();
    }
};

// The whole table runs in one test, so SetUp is not repeated between cases. A preset must set
// whatever its case depends on beyond what lay_out and stand restore.
TEST_F(HeroFrame, EachRowGivesItsFramesWithTheCoordinateRule) {
    for (const FrameCase& k : frame_cases()) run_frames(k);
}

}  // namespace
