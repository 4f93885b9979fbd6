// The hero's weapons and items end to end, headless and native, on the
// hero's builder disc: the real start-up and main enter playfield 5 at entry
// 5, whose keys record holds two enemy definitions of combat kind 7, one 16
// cells right of the hero and one 17 cells left. This program's drop_sprite
// sets the hero up with the real init_sprites and init_vorn, places the two
// enemies from their definitions, and runs the frame loop's steps that
// matter here: the frame tick, the hero's cell, check_stick on the --script
// input, the buttons' hold filter (a sword press starts the thrust), the
// drawing of the hero, the glove steps with the real power_glove_effect,
// convert_palette and power_glove_blast, the flip and the real init_weapon.
// Each new press takes the next stage of the plan: the tool it selects and
// the hero's facing, crouch and jump. The test checks plane B's inverted
// grey on the two flash frames and its colours afterwards, the glove's
// damage, the rubies paid, and every projectile with its launch point and
// speeds, all computed by the test from the map, the palette and the plan.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/field_wait.h"
#include "game/core/signal_handler.h"
#include "game/core/rle_sprites.h"
#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "game/hero/power_glove.h"
#include "game/hero/weapon_use.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/playfield_entry.h"
#include "host/host_main.h"
#include "host/log.h"
#include "host/input.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "tests/e2e_hero/hero_e2e_support.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;
using namespace hero_e2e;

namespace {

constexpr uint8_t cell_floor = 5;
constexpr int32_t near_dx = 16, far_dx = -17;   // the enemies' map x from the hero's

// A floor under the hero's feet across the level.
std::string floor_map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    for (uint32_t x = 0; x < map_width; x++) m[size_t(start_y()) * map_width + x] = char(cell_floor);
    return m;
}

// The key list's end mark, then at +32 the playfield's sprite definitions:
// two enemies of combat kind 7 standing on the hero's row.
std::string keys_and_definitions_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, 0, 0xFFFFFFFFu);
    for (int32_t n = 0; n < 2; n++) {
        const size_t at = 32 + size_t(n) * sprite_definition::size;
        b[at + sprite_definition::type] = 5;
        put16(b, at + sprite_definition::graphics_key, 1);
        put16(b, at + sprite_definition::start_x, uint32_t(start_x() + (n == 0 ? near_dx : far_dx)));
        put16(b, at + sprite_definition::start_y, uint32_t(start_y()));
        put16(b, at + sprite_definition::present, 1);
        b[at + sprite_definition::combat_kind] = 7;
    }
    return b;
}

// ---- the plan -----------------------------------------------------------------------

struct Stage {
    uint32_t button;     // 1 the sword, 2 the selected tool
    uint8_t tool;
    uint32_t facing;
    bool crouching, jumping;
};
constexpr uint8_t tool_glove = 3, tool_lobbed = 4, tool_triple = 5;
const std::vector<Stage> plan = {
    {2, tool_glove, facing_right, false, false},  {2, tool_lobbed, facing_right, true, false},
    {2, tool_triple, facing_left, false, true},   {1, 0, facing_left, false, false},
    {2, tool_triple, facing_right, true, false},  {1, 0, facing_right, false, true},
};
// Input polls; the first well after the playfield's set-up (about 140 polls
// into a fresh run, about 300 after another run in the same process).
constexpr uint32_t first_press = 400, press_gap = 60;

std::string script() {
    std::string s;
    for (size_t k = 0; k < plan.size(); k++)
        s += (k ? "," : "") + std::to_string(first_press + press_gap * k) + ":" + std::to_string(plan[k].button) + ":6";
    return s;
}

// ---- what the run showed ---------------------------------------------------------------

struct Frame {
    uint32_t glove;      // glove_timer at the glove step
    uint64_t dump;       // the field whose dump shows the frame
};
struct Projectile {
    std::vector<int32_t> args;   // init_projectile's eleven
    size_t stage;
};
struct Observed {
    std::vector<Frame> frames;
    std::vector<Projectile> projectiles;
    std::vector<uint32_t> sounds, misses;
    size_t stage = 0;              // presses taken
    uint32_t quiet_frames = 0;     // frames since the last press
    int32_t near_damage = -1, far_damage = -1, rubies_left = -1;
    bool dumping = false;
};
Observed seen;

// The enemies' set-up as the enemy code makes it for a standing enemy facing
// right: slots 1 and 2 from definitions 1 and 2.
void place_enemies() {
    for (uint32_t s = 1; s <= 2; s++) {
        const uint32_t def = sprite_defs + (s - 1) * sprite_definition::size;
        if (read16(def + sprite_definition::present) == 0) continue;
        slot_alive[s] = 1;
        slot_x[s] = uint32_t(sign_extend16(read16(def + sprite_definition::start_x)) - hero_reference_right);
        slot_y[s] = uint32_t(sign_extend16(read16(def + sprite_definition::start_y)) - hero_height);
        write32(slot_info[s] + sprite_info::direction, facing_right);
        write16(slot_info[s] + sprite_info::graphics_key, read16(def + sprite_definition::graphics_key));
        slot_damage[s] = 0;
    }
}

// A new press: the plan's next stage poses the hero and selects the tool.
void take_stage() {
    if (seen.stage >= plan.size()) return;
    const Stage& st = plan[seen.stage++];
    seen.quiet_frames = 0;
    selected_tool = st.tool;
    hero_facing = st.facing;
    slot_x[0] = uint32_t(hero_view_x - (st.facing == facing_right ? 8 : 9));
    hero_crouching = st.crouching ? 1 : 0;
    hero_jumping = st.jumping ? 1 : 0;
}

// The frame as the glove step finds it. Fields are dumped from the glove's
// first step to four frames after its last.
void note_frame() {
    if (glove_timer != 0 && !seen.dumping) {
        seen.dumping = true;
        host_options.dump_every = 1;
        host_options.dump_from = int32_t(presented_count + 1);
    }
    seen.frames.push_back({glove_timer, presented_count + 2});
    const size_t n = seen.frames.size();
    if (n > 4 && seen.frames[n - 5].glove == 1) host_options.dump_every = 0;
}

// Whether the run goes on after this frame: until every stage has been
// taken and twelve quiet frames have followed the last.
bool run_goes_on() {
    seen.quiet_frames += 1;
    return seen.stage < plan.size() || seen.quiet_frames < 12;
}

}  // namespace

// ---- the routines of later issues ----------------------------------------------------

// init_sword_thrust(): the thrust starts, with hit power 1 and
// hero_sprite_info_17 set for the standing and crouching thrusts.
ROUTINE_DECL(test_init_sword_thrust, init_sword_thrust_at);
ROUTINE(test_init_sword_thrust)
    COUNT(1);
    slot_hit_power[0] = 1;
    hero_thrusting = 1;
    hero_sprite_info_17 = hero_jumping == 0 ? 1 : 0;
    D0 = 1;
    RTS();
END_ROUTINE(test_init_sword_thrust)

ROUTINE_DECL(test_init_projectile, init_projectile_at);
ROUTINE(test_init_projectile)
    COUNT(1);
    {
        Projectile p{{}, seen.stage - 1};
        for (int k = 1; k <= 11; k++) p.args.push_back(int32_t(arg(k)));
        seen.projectiles.push_back(p);
    }
    RTS();
END_ROUTINE(test_init_projectile)

ROUTINE_DECL(test_init_miss, init_miss_at);
ROUTINE(test_init_miss)
    COUNT(1);
    seen.misses.push_back(arg(1));
    RTS();
END_ROUTINE(test_init_miss)

ROUTINE_DECL(test_play_sound, play_sound_at);
ROUTINE(test_play_sound)
    COUNT(1);
    seen.sounds.push_back(arg(1));
    RTS();
END_ROUTINE(test_play_sound)

// check_vulnerablility(slot, code): kind 7 is hurt by the glove.
ROUTINE_DECL(test_check_vulnerablility, check_vulnerablility_at);
ROUTINE(test_check_vulnerablility)
    COUNT(1);
    D0 = read8(sprite_defs + (arg(1) - 1) * sprite_definition::size + sprite_definition::combat_kind) == 7 &&
         arg(2) == 104;
    RTS();
END_ROUTINE(test_check_vulnerablility)

// use_item(item) and use_rubies(n) as the inventory has them.
ROUTINE_DECL(test_use_item, use_item_at);
ROUTINE(test_use_item)
    COUNT(1);
    D0 = 0;
    if (item_quantity[arg(1)] != 0) {
        item_quantity[arg(1)] = uint16_t(item_quantity[arg(1)] - 1);
        D0 = 1;
    }
    RTS();
END_ROUTINE(test_use_item)

ROUTINE_DECL(test_use_rubies, use_rubies_at);
ROUTINE(test_use_rubies)
    COUNT(1);
    D0 = 0;
    if (arg(1) <= rubies) {
        rubies = uint16_t(rubies - arg(1));
        D0 = 1;
    } else {
        rubies_sign_pending = 1;
    }
    RTS();
END_ROUTINE(test_use_rubies)

// drop_sprite(music, with_enemies, x, y, restarted, raft_arg). D7 counts
// the frames left, D6 holds the alarm, D5 is input_live.
ROUTINE_DECL(test_weapons_drop_sprite, drop_sprite_at);
ROUTINE(test_weapons_drop_sprite)
    COUNT(1);
    save_registers(reg_d5 | reg_d6 | reg_d7);
    push32(0);
    CALL(back_on_playfield);
    A7 += 4;
    push_args({video_path, lct_A_head, 2, lct_A0, 0});
    CALL(dc_llnk);
    A7 += 20;
    page_A = 0;
    CALL(init_sprites);
    push_args({saved_arg(reg_d5 | reg_d6 | reg_d7, 3), saved_arg(reg_d5 | reg_d6 | reg_d7, 4)});
    CALL(init_vorn);
    A7 += 8;
    slot_macro_index[0] = 0;
    place_enemies();
    push_args({sig_frame_alarm, 3});
    CALL(lib_alarm_cycle);
    A7 += 8;
    D6 = D0;
    D7 = 600;
    D5 = 0;
  LOOP(tick);
    COUNT(2);
    if (frame_tick == 0) AGAIN(tick);
    frame_tick = 0;
    push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()});
    CALL(get_sprite_block);
    A7 += 12;
    if (D5 == 0) goto buttons;
    push_args({stick_direction.address()});
    CALL(check_stick);
    A7 += 4;
  buttons:
    // The hold filter: a press counts in its first frame.
    if ((pointer_buttons == 1 || pointer_buttons == 2) && slot_alive[0] != 0) {
        if (button_hold_count == 0) {
            weapon_mode = pointer_buttons;
            take_stage();
        } else {
            pointer_buttons = 0;
        }
        button_hold_count += 1;
    } else if (pointer_buttons == 0) {
        button_hold_count = 0;
    }
    if (pointer_buttons != 1) goto moved;
    CALL(init_sword_thrust);
  moved:
    if (hero_step_request != 0) hero_idle_frames = 0;
    // The hero into the hidden page.
    clear_hidden_page();
    push_args({hidden_page(), 0, plane_A_stride});
    CALL(draw_sprite_rle);
    A7 += 12;
    // The glove steps.
    note_frame();
    if (glove_timer == 0) goto flip;
    if (glove_timer == glove_steps) slot_hit_power[0] = 0;
    if (glove_timer != 1) goto flash;
    CALL(power_glove_blast);
    goto counted;
  flash:
    if ((glove_timer & 1) == 0) goto palette;
    CALL(power_glove_effect);
    goto counted;
  palette:
    CALL(convert_palette);
  counted:
    glove_timer -= 1;
  flip:
    CALL(flip_A);
    if (weapon_mode == 0 || slot_alive[0] == 0 || D5 == 0) goto waits;
    CALL(init_weapon);
  waits:
    CALL(wait_for_line_event);
    CALL(wait_for_line_event);
    D5 = 1;
    D7 -= 1;
    if (D7 != 0 && run_goes_on()) AGAIN(tick);
    host_options.dump_every = 0;
    seen.near_damage = slot_damage[1];
    seen.far_damage = slot_damage[2];
    seen.rubies_left = rubies;
    push32(D6);
    CALL(lib_alarm_delete);
    A7 += 4;
    restore_registers(reg_d5 | reg_d6 | reg_d7);
    D0 = uint32_t(-1);
    RTS();
END_ROUTINE(test_weapons_drop_sprite)

namespace {

// ---- the checks ------------------------------------------------------------------------

// Plane B's colour of index i in the glove's flash: the inverted grey of its mean.
uint32_t flash_colour(uint32_t i) {
    const uint32_t c = level_colour(i);
    const uint32_t grey = 255 - ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
    return grey * 0x010101u;
}

// The projectiles a stage launches on a free row, as init_projectile gets them.
std::vector<std::vector<int32_t>> expected_projectiles(const Stage& st) {
    const bool right = st.facing == facing_right;
    const int32_t hx = start_x() - (right ? 8 : 9), hy = start_y() - hero_height;
    const int32_t row = hy + 8 + (st.crouching ? 2 : st.jumping ? -4 : 0);
    const bool sword = st.button == 1;
    const int32_t adjust = !sword && !st.jumping ? 4 : 0;   // the thrust sets hero_sprite_info_17 unless jumping
    const int32_t s = right ? hx + 4 + adjust : hx + 13 - adjust;
    const int32_t x = right ? s + 7 : s - 13, sign = right ? 1 : -1;
    auto shot = [&](int32_t type, int32_t dx, int32_t dy, int32_t g) {
        return std::vector<int32_t>{type, x, row - 2, sign * dx, dy, g, 1, 0, 0, 0, 1};
    };
    if (sword) return {shot(0, 32, 0, 0)};
    if (st.tool == tool_lobbed) return {shot(5, 20, -10, 2)};
    if (st.tool == tool_triple) return {shot(6, 28, 4, 0), shot(6, 32, 0, 0), shot(6, 28, -4, 0)};
    return {};
}

class HeroWeaponsEndToEnd : public ::testing::Test {
  protected:
    static void run_program() {
        ran = true;
        dir = fresh_folder("hero_weapons");
        fs::path program = dir / "program";
        fs::create_directories(program);
        write_file(dir / "keys.bin", keys_and_definitions_bytes());
        write_file(dir / "sets.bin", image_set_bytes());
        write_file(dir / "plane_a_palette.bin", plane_A_palette_bytes());
        write_file(dir / "macros.bin", macro_block_bytes());
        write_file(dir / "hero.bin", hero_graphics_bytes());
        write_file(dir / "map.bin", floor_map_bytes());
        write_file(dir / "palette.bin", palette_sector());
        write_file(dir / "image_1.bin", image_part(0, phase_one_image_sectors));
        write_file(dir / "image_2.bin", image_part(phase_one_image_sectors, image_sectors - phase_one_image_sectors - 1));
        write_file(dir / "image_3.bin", image_part(image_sectors - 1, 1));
        std::string bin = native(dir / "weapons.bin");
        std::string error;
        ok = discbuild_write(disc_description(), native(dir), bin, native(dir / "weapons.cue"), &error);
        ASSERT_TRUE(ok) << error;
        seen = Observed{};
        serve_doubles({test_weapons_drop_sprite, test_init_sword_thrust, test_init_projectile, test_init_miss,
                       test_play_sound, test_check_vulnerablility, test_use_item, test_use_rubies});
        choose_overworld_entries({walk_entry});
        presented_count = 0;
        poll_count = 0;   // the script counts the polls of this run
        input_script_count = 0;
        tall_level_logged = false;
        for (NativeFunction f : {sattenuation, init_audio, play_overworld_music, stop_overworld_music})
            withdraw_routine(f);
        ProgramRun run =
            run_installed_program(program, {"--headless", "--frames", "20000", "--script", script(), bin});
        status = run.status;
        log = run.log;
        saves_folder = program / "saves";
        put_back_after_run();
        log_level = 1;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    void SetUp() override {
        if (!ran) run_program();
        ASSERT_TRUE(ok);
        ASSERT_EQ(status, 0) << log;
        ASSERT_EQ(seen.stage, plan.size()) << "every press of the script was taken; frames " << seen.frames.size();
    }
    static inline fs::path dir, saves_folder;
    static inline bool ran = false, ok = false;
    static inline int status = -1;
    static inline std::string log;
};

TEST_F(HeroWeaponsEndToEnd, TheGloveFlashesPlaneBInInvertedGreyTwiceAndPutsItsColoursBack) {
    size_t first = 0;
    while (first < seen.frames.size() && seen.frames[first].glove != glove_steps) first++;
    ASSERT_LE(first + 6, seen.frames.size()) << "the glove's five steps and a frame after them";
    const int32_t sx = start_x() - int32_t(view_x_cells) - hero_reference_right, sy = start_y() - hero_height;
    const uint32_t image = vorn_default_hero_macros().back()[0];
    for (size_t k = 0; k < 6; k++) {
        const Frame& f = seen.frames[first + k];
        SCOPED_TRACE(testing::Message() << "glove step " << f.glove << ", dump " << f.dump);
        EXPECT_EQ(f.glove, k < 5 ? glove_steps - k : 0u);
        const bool flash = f.glove == 5 || f.glove == 3;
        const std::vector<uint32_t> expected =
            flash ? expected_frame_with(sx, sy, image, flash_colour) : expected_frame_with(sx, sy, image, level_colour);
        const std::vector<uint32_t> frame = read_dump(dump_path(saves_folder, f.dump));
        ASSERT_EQ(frame.size(), expected.size());
        for (size_t i = 0; i < frame.size(); i++)
            if (frame[i] != expected[i]) {
                ADD_FAILURE() << "pixel (" << i % frame_width << ", " << i / frame_width << ") is " << std::hex
                              << frame[i] << ", expected " << expected[i];
                break;
            }
    }
}

TEST_F(HeroWeaponsEndToEnd, TheBlastHurtsTheEnemySixteenCellsAwayButNotTheOneSeventeenAwayAndThePriceIsPaid) {
    EXPECT_EQ(seen.near_damage, 200);
    EXPECT_EQ(seen.far_damage, 0);
    EXPECT_EQ(seen.rubies_left, 0) << "10 rubies from the module data, all paid for the glove";
}

TEST_F(HeroWeaponsEndToEnd, EveryShotStartsAtTheLaunchPointOfItsFacingCrouchAndJump) {
    std::vector<std::vector<int32_t>> expected, launched;
    for (size_t k = 0; k < plan.size(); k++)
        for (const std::vector<int32_t>& p : expected_projectiles(plan[k])) expected.push_back(p);
    for (const Projectile& p : seen.projectiles) launched.push_back(p.args);
    EXPECT_EQ(launched, expected);
    EXPECT_TRUE(seen.misses.empty());
    EXPECT_EQ(seen.sounds, (std::vector<uint32_t>{8, 9, 9, 4, 9, 4})) << "glove, lobbed, triple, beam, triple, beam";
}

}  // namespace
