// The hero's weapons and items end to end in the real playfield loop
// (tests/e2e/hero/hero_support.h gives the program): the playfield's
// keys record holds two standing enemies of combat kind 7, placed at the
// scene's set-up 16 cells right of the hero and 17 cells left. The --script input presses the
// buttons through the real check_stick and button filter; each new press
// takes the next stage of the plan: the tool it selects, and the hero's
// facing, crouch and jump, posed before the weapon's use by the real
// init_weapon, projectiles, inventory and vulnerability routines. The test
// checks plane B's inverted grey on the two flash frames and its colours
// afterwards, the glove's damage, the rubies paid, and every projectile with
// its launch point and speeds as its record holds them, all computed by the
// test from the map, the palette and the plan.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/hero/hero_setup.h"
#include "game/hero/power_glove.h"
#include "game/lib/globals.h"
#include "game/playfield/colour_cycling.h"
#include "game/projectiles/projectile_records.h"
#include "host/input.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/machine/translated.h"
#include "tests/e2e/hero/hero_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/one_run_suite.h"

using namespace host_test;
using namespace hero_e2e;

namespace {

constexpr uint8_t cell_floor = 5;
constexpr int32_t near_dx = 16, far_dx = -17;   // the enemies' map x from the hero's

// A floor under the hero's feet across the level.
std::string floor_map() {
    std::string m = empty_map();
    for (uint32_t x = 0; x < map_width; x++) map_cell(m, int32_t(x), entry_y()) = char(cell_floor);
    return m;
}

// The key list's end mark, then at +32 the playfield's sprite definitions:
// two enemies of combat kind 7 standing on the hero's row.
std::string keys_and_definitions() {
    std::string b = key_list_bytes();
    for (int32_t n = 0; n < 2; n++) {
        const size_t at = 32 + size_t(n) * sprite_definition::size;
        // Movement type 1 with a walk range of its own cell: it stands.
        b[at + sprite_definition::type] = 1;
        put16(b, at + walker_definition::direction, facing_right);
        put16(b, at + walker_definition::range_left, uint32_t(entry_x() + (n == 0 ? near_dx : far_dx)));
        put16(b, at + walker_definition::range_right, uint32_t(entry_x() + (n == 0 ? near_dx : far_dx)));
        put16(b, at + sprite_definition::graphics_key, 1);
        put16(b, at + sprite_definition::start_x, uint32_t(entry_x() + (n == 0 ? near_dx : far_dx)));
        put16(b, at + sprite_definition::start_y, uint32_t(entry_y()));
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
constexpr uint32_t guard_sound = 6, wall_sound = 7;   // a shot guarded by a sprite, a shot at a wall
const std::vector<Stage> plan = {
    {2, tool_glove, facing_right, false, false},  {2, tool_lobbed, facing_right, true, false},
    {2, tool_triple, facing_left, false, true},   {1, 0, facing_left, false, false},
    {2, tool_triple, facing_right, true, false},  {1, 0, facing_right, false, true},
};
// Input polls counted from the scene's set-up (the program's start-up takes
// a number of fields that varies with the runs before it in the process):
// the first after the set-up frame, the others far enough apart for each
// thrust and jump to end before the next press.
constexpr uint32_t first_press = 40, press_gap = 60;
constexpr size_t most_frames = 400;

std::string script() {
    std::string s;
    for (size_t k = 0; k < plan.size(); k++) {
        if (k) s += ',';
        s += std::to_string(first_press + press_gap * k);
        s += ':';
        s += std::to_string(plan[k].button);
        s += ":6";
    }
    return s;
}

// ---- what the run showed ---------------------------------------------------------------

struct Projectile {
    std::vector<int32_t> args;   // init_projectile's eleven (a miss is one of type 28)
    size_t stage;
};
struct WeaponsSeen {
    std::vector<Projectile> projectiles;
    std::vector<uint32_t> sounds;
    size_t stage = 0;              // presses taken
    uint32_t quiet_frames = 0;     // frames since the last press
    int32_t near_damage = -1, far_damage = -1, rubies_left = -1;
    bool dumping = false;
    uint32_t after_glove = 0;      // frames dumped since the glove's last step
    bool crouch_posed = false;     // the last pose crouched
    std::vector<uint32_t> cycled_colours;   // bg_cycle_colors' 16 in each glove frame
    // Each projectile record at the last look (all free at first).
    std::array<std::array<uint8_t, projectile::size>, projectile_count> records = [] {
        std::array<std::array<uint8_t, projectile::size>, projectile_count> r{};
        for (auto& bytes : r) bytes[projectile::state] = projectile_free;
        return r;
    }();
};
WeaponsSeen weapons;

// The scene's set-up: the script's polls count from here, and the enemies
// are placed as standing enemies facing right: slots 1 and 2 from
// definitions 1 and 2.
void set_up_scene() {
    poll_count = 0;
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

// A new press: the plan's next stage selects its tool.
void take_stage() {
    if (weapons.stage >= plan.size()) return;
    selected_tool = plan[weapons.stage++].tool;
    weapons.quiet_frames = 0;
}

// Before the press's weapon use: the hero posed as its stage says.
void pose_hero() {
    if (weapons.stage == 0) return;
    const Stage& st = plan[weapons.stage - 1];
    hero_facing = st.facing;
    slot_x[0] = uint32_t(hero_view_x - (st.facing == facing_right ? hero_reference_right : hero_reference_left));
    hero_crouching = st.crouching ? 1 : 0;
    hero_jumping = st.jumping ? 1 : 0;
    weapons.crouch_posed = st.crouching;
}

// Fields are dumped from the glove's first step to four frames after its last.
void note_drawn(const Drawn& d) {
    if (d.glove != 0)
        for (uint32_t k = 0; k < 16; k++) weapons.cycled_colours.push_back(bg_cycle_colors[k] & 0xFFFFFFu);
    if (d.glove != 0 && !weapons.dumping) {
        weapons.dumping = true;
        host_options.dump_every = 1;
        host_options.dump_from = int32_t(presented_count + 1);
    }
    if (weapons.after_glove > 0 && ++weapons.after_glove > 5) host_options.dump_every = 0;
    if (d.glove == 1) weapons.after_glove = 1;
}

// The records the weapon's use filled since the last frame, as their
// init_projectile call gave them: type, map x and y, dx, dy, gravity, runs,
// the first delay, the reload delay, the life and the power. A record is new
// where it was free at the last look or holds other start values.
void note_new_projectiles() {
    for (uint32_t p = 0; p < projectile_count; p++) {
        const uint32_t r = projectiles + projectile::size * p;
        std::array<uint8_t, projectile::size> bytes{};
        for (uint32_t k = 0; k < projectile::size; k++) bytes[k] = read8(r + k);
        const uint8_t state = bytes[projectile::state];
        std::array<uint8_t, projectile::size>& last = weapons.records[p];
        const bool fresh = state != projectile_free &&
                           (last[projectile::state] == projectile_free ||
                            read16(r + projectile::start_x) != uint32_t(last[projectile::start_x] << 8 | last[projectile::start_x + 1]) ||
                            read16(r + projectile::start_y) != uint32_t(last[projectile::start_y] << 8 | last[projectile::start_y + 1]) ||
                            bytes[projectile::type] != last[projectile::type]);
        last = bytes;
        if (!fresh || weapons.stage == 0) continue;
        auto word = [&](uint32_t at) { return int32_t(sign_extend16(read16(r + at))); };
        const int32_t delay = read8(r + projectile::delay);
        weapons.projectiles.push_back(
            {{int32_t(bytes[projectile::type]), word(projectile::x) + pf_x, word(projectile::y) + pf_y,
              word(projectile::start_dx), word(projectile::start_dy), int32_t(bytes[projectile::gravity]),
              int32_t(bytes[projectile::runs]), state == projectile_waiting ? delay : 0,
              int32_t(bytes[projectile::delay_reload]), int32_t(bytes[projectile::life]),
              int32_t(bytes[projectile::power])},
             weapons.stage - 1});
    }
}

// Whether the scene goes on: until every stage has been taken and twelve
// quiet frames have followed the last.
bool scene_goes_on() {
    note_new_projectiles();
    // A posed crouch lasts its weapon's use only: crouching on plain ground,
    // the next press of button 2 would open the inventory.
    if (weapons.crouch_posed) hero_crouching = 0;
    weapons.crouch_posed = false;
    weapons.near_damage = slot_damage[1];
    weapons.far_damage = slot_damage[2];
    weapons.rubies_left = rubies;
    weapons.quiet_frames += 1;
    return weapons.stage < plan.size() || weapons.quiet_frames < 12;
}

const SceneHooks hooks = {set_up_scene, take_stage, pose_hero, note_drawn, scene_goes_on};

}  // namespace

// ---- the sounds ---------------------------------------------------------------------

// play_sound(n) notes the sound's number: the effect the real one queues
// cannot tell the numbers apart (several share an effect).
ROUTINE_DECL(test_play_sound, play_sound_at);
ROUTINE(test_play_sound)
    COUNT(1);
    weapons.sounds.push_back(arg(1));
    RTS();
END_DOUBLE(test_play_sound)

namespace {

// ---- the checks ------------------------------------------------------------------------

// Plane B's colour of index i in the glove's flash: the inverted grey of its
// mean, but for the colours of FCT entries 126 to 141 (indices 112 to 127),
// which the colour cycling writes again in every frame.
constexpr uint32_t first_cycled_index = bg_cycle_fct_entry - 14;
uint32_t flash_colour(uint32_t i) {
    const uint32_t c = level_colour(i);
    if (i >= first_cycled_index) return c;
    const uint32_t grey = 255 - ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) / 3;
    return grey * 0x010101u;
}

// The projectiles a stage launches on a free row, as init_projectile gets them.
std::vector<std::vector<int32_t>> expected_projectiles(const Stage& st) {
    const bool right = st.facing == facing_right;
    const int32_t hx = entry_x() - (right ? hero_reference_right : hero_reference_left), hy = entry_y() - hero_height;
    const int32_t row = hy + 8 + (st.crouching ? 2 : st.jumping ? -4 : 0);
    const bool sword = st.button == 1;
    // The item's own thrust sets hero_sprite_info_17 unless in the air; the
    // sword's beam starts without the thrust's shift.
    const int32_t adjust = !sword && !st.jumping ? 4 : 0;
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

class HeroWeapons : public OneRunSuite<HeroWeapons, HeroRun> {
  protected:
    void SetUp() override {
        run_once([] {
            weapons = WeaponsSeen{};
            Scene scene{entry_x(), entry_y(), std::vector<uint8_t>(most_frames, 0)};
            scene.hooks = &hooks;
            RunSettings settings;
            settings.keys = keys_and_definitions();
            settings.script = script();
            settings.dump_every_field = false;
            HeroRun r = run_hero_program("hero_weapons", floor_map(), {scene}, settings);
            suite_seen = seen;
            suite_weapons = weapons;
            return r;
        });
        seen = suite_seen;
        weapons = suite_weapons;
        ASSERT_TRUE(run.ok) << run.error;
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(weapons.stage, plan.size()) << "every press of the script was taken; frames " << seen.drawn.size();
        ASSERT_LT(seen.drawn.size(), most_frames + 1) << "the scene ended after the last press";
    }
    static inline Observed suite_seen;
    static inline WeaponsSeen suite_weapons;
};

TEST_F(HeroWeapons, TheGloveFlashesPlaneBInInvertedGreyTwiceAndPutsItsColoursBack) {
    // The cycled entries hold the level's colours (the cycling's ranges leave them).
    ASSERT_EQ(weapons.cycled_colours.size(), 5u * 16);
    for (size_t k = 0; k < weapons.cycled_colours.size(); k++)
        EXPECT_EQ(weapons.cycled_colours[k], level_colour(first_cycled_index + uint32_t(k % 16))) << k;
    size_t first = 0;
    while (first < seen.drawn.size() && seen.drawn[first].glove != glove_steps) first++;
    ASSERT_LE(first + 6, seen.drawn.size()) << "the glove's five steps and a frame after them";
    for (size_t k = 0; k < 6; k++) {
        const Drawn& d = seen.drawn[first + k];
        SCOPED_TRACE(testing::Message() << "glove step " << d.glove << ", dump " << d.dump);
        EXPECT_EQ(d.glove, k < 5 ? glove_steps - uint32_t(k) : 0u);
        const bool flash = d.glove == 5 || d.glove == 3;
        expect_dump(run.saves_folder, d.dump,
                    expected_frame(d.slot_x, d.slot_y, d.image, flash ? flash_colour : level_colour, d.scroll_x),
                    "glove frame " + std::to_string(k));
    }
}

TEST_F(HeroWeapons, TheBlastHurtsTheEnemySixteenCellsAwayButNotTheOneSeventeenAwayAndThePriceIsPaid) {
    EXPECT_EQ(weapons.near_damage, 200);
    EXPECT_EQ(weapons.far_damage, 0);
    EXPECT_EQ(weapons.rubies_left, 0) << "10 rubies from the module data, all paid for the glove";
}

TEST_F(HeroWeapons, EveryShotStartsAtTheLaunchPointOfItsFacingCrouchAndJump) {
    std::vector<std::vector<int32_t>> expected, launched;
    std::vector<size_t> expected_stages, launched_stages;
    for (size_t k = 0; k < plan.size(); k++)
        for (const std::vector<int32_t>& p : expected_projectiles(plan[k])) {
            expected.push_back(p);
            expected_stages.push_back(k);
        }
    // The shots fly on through the real projectile pass: each that meets a
    // standing enemy (the glove's kind, which shots do not hurt) or a wall
    // ends in a miss effect with the guard or wall sound.
    size_t misses = 0;
    for (const Projectile& p : weapons.projectiles) {
        if (p.args[0] == int32_t(miss_projectile)) {
            misses++;
            continue;
        }
        launched.push_back(p.args);
        launched_stages.push_back(p.stage);
    }
    EXPECT_EQ(launched, expected);
    EXPECT_EQ(launched_stages, expected_stages);
    std::vector<uint32_t> weapon_sounds;
    size_t impacts = 0;
    for (uint32_t sound : weapons.sounds)
        if (sound == guard_sound || sound == wall_sound)
            impacts++;
        else
            weapon_sounds.push_back(sound);
    EXPECT_EQ(weapon_sounds, (std::vector<uint32_t>{8, 9, 9, 4, 9, 4})) << "glove, lobbed, triple, beam, triple, beam";
    EXPECT_GT(misses, 0u) << "the shots toward the enemies end at them";
    EXPECT_EQ(impacts, misses) << "a sound for each shot's end";
}

}  // namespace
