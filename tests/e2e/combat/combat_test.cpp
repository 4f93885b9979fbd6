// Combat end to end, headless and native, on a builder disc with the
// synthetic main module: the real main enters playfield 5 at entry 5 and the
// real drop_sprite runs its frames with the real move_vorn, enemy motion,
// combat pass, collision pass, projectiles and items (the overworld's
// doubles, the sound, and the drawing of hearts and tools, whose pictures
// this disc does not carry, are this program's). The playfield holds a
// striker with two lives and a drop, an aimed shooter and an ambusher; the
// hero, who holds the sword that hurts, walks in on the scripted stick and
// thrusts on the scripted button. Each frame is sampled as it begins (after
// the previous frame's collisions and weapon); the tests check the samples
// against their own model of the combat routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "game/combat/enemy_combat.h"
#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/items/drops.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/projectiles/projectile_records.h"
#include "guest_programs/burst_mark.h"
#include "guest_programs/enemy_mark.h"
#include "host/cheats.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/level/level_disc.h"
#include "tests/support/one_run_suite.h"
#include "tests/support/overworld_doubles.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

using namespace level_disc;
using namespace walk_level;

// ---- the playfield ----------------------------------------------------------------

constexpr uint8_t cell_floor = 5, cell_hazard = 82;
constexpr uint32_t striker = 1, shooter = 2, ambusher = 3, enemies = 3;
constexpr uint8_t striker_kind = 4, shooter_kind_byte = 2, ambusher_kind = 3;   // by the module's kind table
constexpr uint8_t enemy_layer = 1;
// The graphics blocks' keys: small, as the vulnerability table is indexed by them.
constexpr int32_t keys[4] = {1, 2, 3, 4};

// The enemies stand on the hero's floor row: movement type 1 with a walk
// range of one cell, facing left.
constexpr int32_t striker_x = 72, shooter_x = 100, ambusher_x = 20;
// The striker: two lives (one return), drop kind 1, dies above 1 point of
// damage; first strike 3 frames after the hero enters its box, then every
// 12; hit power 1, push 3; no strike animation (repeat 0).
constexpr int16_t striker_box[4] = {-9, -10, 0, 10};
constexpr uint8_t striker_lives = 2, striker_drop = 1;
constexpr int16_t striker_first_delay = 3, striker_interval = 12, striker_threshold = 1, striker_push = 3;
constexpr uint8_t striker_power = 1;
// The shooter: a box holding every place the hero reaches; one aimed shot
// (998) a volley after an alert of 2 frames, rest 40; muzzle 2 cells in and
// 12 down, speed 8, gravity 2, no hit power (the shot never hurts).
constexpr int16_t shooter_box[4] = {-90, -30, 10, 30};
constexpr int16_t shooter_muzzle = 2, shooter_drop_y = 12, shooter_speed = 8, shooter_gravity = 2;
constexpr int16_t shooter_alert = 2, shooter_volley = 1, shooter_delay = 3, shooter_rest = 40;
constexpr int16_t shooter_life = 30;
// The ambusher: waits 5 frames in a box the hero never enters.
constexpr int16_t ambusher_box[4] = {-4, -4, 4, 4};
constexpr int16_t ambusher_wait = 5;

std::string map_bytes(bool hazard) {
    std::string m(9 * sector_bytes, '\0');
    auto cell = [&](int32_t x, int32_t y) -> char& { return m[size_t(y) * map_width + size_t(x)]; };
    for (int32_t x = 10; x < 130; x++) cell(x, hero_row()) = char(cell_floor);
    if (hazard) cell(start_x(), hero_row()) = char(cell_hazard);
    return m;
}

void put_box(std::string& b, size_t at, const int16_t (&box)[4]) {
    for (size_t k = 0; k < 4; k++) put16(b, at + 2 * k, uint16_t(box[k]));
}

size_t definition_at(uint32_t slot) { return 32 + sprite_definition::size * (slot - 1); }

void put_stander(std::string& b, uint32_t slot, int32_t graphics_key, int32_t x) {
    const size_t d = definition_at(slot);
    b[d + sprite_definition::type] = 1;
    put16(b, d + sprite_definition::graphics_key, uint32_t(graphics_key));
    put16(b, d + sprite_definition::start_x, uint32_t(x));
    put16(b, d + sprite_definition::start_y, uint32_t(hero_row()));
    b[d + sprite_definition::layer] = char(enemy_layer);
    b[d + sprite_definition::frame_delay] = 1;
    put16(b, d + sprite_definition::present, 1);
    b[d + sprite_definition::sleep_mode_1] = 3;   // awake
    b[d + sprite_definition::sleep_mode_2] = 3;
    put16(b, d + walker_definition::direction, facing_left);
    put16(b, d + walker_definition::range_left, uint32_t(x));
    put16(b, d + walker_definition::range_right, uint32_t(x));
}

void put_word(std::string& b, uint32_t slot, uint32_t offset, int32_t v) {
    put16(b, definition_at(slot) + offset, uint32_t(v));
}

// The key list of the four graphics blocks, then the definitions from +32.
std::string playfield_info_bytes() {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(keys[i]));
    put32(b, 16, 0xFFFFFFFFu);

    put_stander(b, striker, keys[0], striker_x);
    size_t d = definition_at(striker);
    b[d + sprite_definition::lives] = char(striker_lives);
    b[d + sprite_definition::once_only] = char(comes_back);
    b[d + combat_definition::drop_kind] = char(striker_drop);
    b[d + combat_definition::kind] = char(striker_kind);
    b[d + combat_definition::box_mode] = 1;
    put_box(b, d + combat_definition::combat_box, striker_box);
    b[d + 109] = char(striker_power);
    put_word(b, striker, 110, striker_first_delay);
    put_word(b, striker, 112, striker_interval);
    put_word(b, striker, 114, striker_threshold);
    put_word(b, striker, 116, 1);   // the strike macro, repeat 0: no animation
    put_word(b, striker, 118, 1);
    put_word(b, striker, 120, 0);
    put_word(b, striker, 122, striker_push);

    put_stander(b, shooter, keys[1], shooter_x);
    d = definition_at(shooter);
    b[d + combat_definition::kind] = char(shooter_kind_byte);
    b[d + combat_definition::box_mode] = 1;
    put_box(b, d + combat_definition::combat_box, shooter_box);
    put_word(b, shooter, 108, 1);   // one shot image
    put_word(b, shooter, 110, shooter_volley);
    put_word(b, shooter, 112, shooter_muzzle);
    put_word(b, shooter, 114, shooter_drop_y);
    put_word(b, shooter, 116, shooter_speed);
    put_word(b, shooter, 118, scaled_aim_mode);
    put_word(b, shooter, 120, shooter_gravity);
    put_word(b, shooter, 122, shooter_life);
    put_word(b, shooter, 124, 0);
    put_word(b, shooter, 126, shooter_alert);
    put_word(b, shooter, 128, shooter_delay);
    put_word(b, shooter, 130, shooter_rest);
    put_word(b, shooter, 132, 10);   // life threshold
    for (uint32_t m : {134u, 136u, 138u}) put_word(b, shooter, m, 1);   // macros, repeat 0 (+146..+150)

    put_stander(b, ambusher, keys[2], ambusher_x);
    d = definition_at(ambusher);
    b[d + combat_definition::kind] = char(ambusher_kind);
    b[d + combat_definition::box_mode] = 1;
    put_box(b, d + combat_definition::combat_box, ambusher_box);
    put_word(b, ambusher, 108, ambusher_wait);
    put_word(b, ambusher, 110, 1);
    put_word(b, ambusher, 112, 10);   // life threshold
    return b;
}

// The sprite macro block: three macros, one of one word, one starting 0xFFFF.
const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};

// ---- collision data ----------------------------------------------------------------

// Every image of a block has the same record: a body of all 16 columns in
// all 14 rows and the hotspot (row, first column, width).
struct Hotspot {
    uint32_t row, column, width;
};
constexpr Hotspot sword = {7, 12, 5};        // the hero's, facing right
constexpr Hotspot strike = {7, 0, 6};        // every enemy's (only the striker arms it)
constexpr uint16_t full_body = 0xFFFF;
constexpr uint32_t record_bytes = 58, block_bytes = 24 * record_bytes;

std::string collision_block(const Hotspot& h) {
    std::string b(block_bytes, '\0');
    for (uint32_t i = 0; i < 24; i++) {
        const size_t r = record_bytes * i;
        for (uint32_t row = 0; row < 14; row++) put16(b, r + 2 * row, full_body);
        b[r + 56] = char(h.row * 18 + h.column);
        b[r + 57] = char(h.width);
    }
    return b;
}
std::string hero_cmaps_bytes() {
    std::string b = collision_block(sword);
    b.resize(sector_bytes, '\0');
    return b;
}
std::string enemy_cmaps_bytes() {
    std::string b;
    for (int k = 0; k < 3; k++) b += collision_block(strike);
    b.resize(3 * sector_bytes, '\0');
    return b;
}

// ---- what the run showed ------------------------------------------------------------

struct SlotSeen {
    uint32_t alive;
    int32_t x, y, damage, knockback;
    uint8_t hit_power, state, flash, quiet, lives;
    int16_t timer, count, facing;
};
struct ShotSeen {
    uint8_t type, state;
    int16_t start_dx, start_dy, dx, dy;
};
struct Sample {
    uint64_t field;
    int32_t pf_x, pf_y, scroll_x, scroll_y, hero_map_x, hero_map_y;
    uint8_t hero_killed, hazard;
    std::array<SlotSeen, enemies + 1> slots;   // slot 0 the hero
    uint32_t graphics[enemies + 1];
    std::vector<uint8_t> tools;
    std::vector<ShotSeen> shots;
};
struct Observed {
    std::vector<std::string> calls;
    std::vector<Sample> samples;
};
Observed seen;

size_t frames_to_play = 0;
bool dump_burst = false;
int32_t burst_dumps = 0;   // 0 before the burst, then 1 + frames since the return; -1 after

int16_t definition_word(uint32_t slot, uint32_t offset) {
    return int16_t(read16(sprite_defs + sprite_definition::size * (slot - 1) + offset));
}

Sample take_sample() {
    Sample s{};
    s.field = presented_count;
    s.pf_x = pf_x;
    s.pf_y = pf_y;
    s.scroll_x = pf_scroll_x;
    s.scroll_y = pf_scroll_y;
    s.hero_map_x = hero_map_x;
    s.hero_map_y = hero_map_y;
    s.hero_killed = hero_killed;
    s.hazard = hero_hazard_cell;
    for (uint32_t k = 0; k <= enemies; k++) {
        SlotSeen& o = s.slots[k];
        o.alive = slot_alive[k];
        o.x = slot_x[k];
        o.y = slot_y[k];
        o.damage = slot_damage[k];
        o.knockback = slot_knockback[k];
        o.hit_power = slot_hit_power[k];
        o.state = combat_state[k];
        o.flash = slot_killed_flash[k];
        o.quiet = slot_killed_quiet[k];
        s.graphics[k] = slot_graphics[k];
        if (k == 0) continue;
        o.lives = read8(slot_info[k] + sprite_info::lives_left);
        o.timer = definition_word(k, combat_definition::timer);
        o.count = definition_word(k, combat_definition::count);
        o.facing = definition_word(k, combat_definition::facing);
    }
    for (uint32_t i = 0; i < 400; i++) s.tools.push_back(playfield_tools[i]);
    for (uint32_t p = 0; p < projectile_count; p++) {
        const uint32_t r = projectiles + projectile::size * p;
        if (read8(r + projectile::state) == projectile_free) continue;
        s.shots.push_back({read8(r + projectile::type), read8(r + projectile::state),
                           int16_t(read16(r + projectile::start_dx)), int16_t(read16(r + projectile::start_dy)),
                           int16_t(read16(r + projectile::dx)), int16_t(read16(r + projectile::dy))});
    }
    return s;
}

}  // namespace

std::vector<std::string>& noted_calls() { return seen.calls; }

// The hearts and the tools' images, whose pictures this disc does not
// carry: each notes its call.
NOTING_DOUBLE(seen.calls, draw_life_hearts)
NOTING_DOUBLE(seen.calls, erase_life_hearts)
NOTING_DOUBLE(seen.calls, draw_tools)
NOTING_DOUBLE(seen.calls, erase_tools)

// screen_dimmer(), once a frame before the hero's motion: the frame's sample
// (the first also hands the hero the sword item that hurts), the kill
// burst's fields dumped while it runs; then the real screen dimmer.
ROUTINE_DECL(test_screen_dimmer, screen_dimmer_at);
ROUTINE(test_screen_dimmer)
    COUNT(1);
    if (seen.samples.empty()) item_quantity[22] = 1;
    seen.samples.push_back(take_sample());
    // Every field is dumped from the striker's burst until two frames after
    // its return.
    if (dump_burst) {
        if (burst_dumps == 0 && slot_killed_flash[striker] != 0) {
            burst_dumps = 1;
            host_options.dump_every = 1;
            host_options.dump_from = int32_t(presented_count + 1);
        } else if (burst_dumps > 0 && slot_alive[striker] != 0 && ++burst_dumps > 3) {
            host_options.dump_every = 0;
            burst_dumps = -1;
        }
    }
    if (seen.samples.size() == frames_to_play) {
        push32(0);
        CALL(lib_exit);
    }
    return screen_dimmer(screen_dimmer_at);
END_DOUBLE(test_screen_dimmer)

namespace {

constexpr int32_t field_limit = 1200;

struct CombatRun {
    fs::path dir;
    bool ok = false;
    int status = -1;
    std::string log;
    Observed seen;
};

CombatRun run_combat(const std::string& tag, bool hazard, const std::string& script, size_t frames, bool dumps) {
    CombatRun r;
    r.dir = fresh_folder(tag.c_str());
    const fs::path& dir = r.dir;
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "info.bin", playfield_info_bytes());
    write_file(dir / "graphics.bin", graphics_bytes(guest_enemy_mark, guest_enemy_mark_size));
    write_level_files(dir);
    // The projectiles' image sets: every image the burst's code.
    write_file(dir / "sets.bin", graphics_bytes(guest_burst_mark, guest_burst_mark_size));
    write_file(dir / "macros.bin", macro_block_bytes(block_macros));
    write_file(dir / "hero.bin", hero_graphics_bytes());
    write_file(dir / "hero_cmaps.bin", hero_cmaps_bytes());
    write_file(dir / "cmaps.bin", enemy_cmaps_bytes());
    write_file(dir / "map.bin", map_bytes(hazard));
    write_file(dir / "environment.bin", std::string(sector_bytes, '\0'));   // no environment projectiles
    std::string bin = native(dir / "combat.bin");
    std::string error;
    PlayfieldFiles files;
    files.hero_cmaps = "hero_cmaps.bin";
    files.collision_blocks = "cmaps.bin";
    files.environment = "environment.bin";
    r.ok = discbuild_write(disc_description(files), native(dir), bin, native(dir / "combat.cue"), &error);
    EXPECT_TRUE(r.ok) << error;
    if (!r.ok) return r;
    seen = Observed{};
    frames_to_play = frames;
    dump_burst = dumps;
    burst_dumps = 0;
    entries_chosen = {walk_entry};
    presented_count = 0;
    poll_count = 0;
    input_script_count = 0;
    invincible = 0;
    for (NativeFunction f : {sattenuation, init_audio, play_overworld_music, stop_overworld_music,
                             test_setup_projectile_types, test_set_life_hearts, screen_dimmer})
        withdraw_routine(f);
    std::vector<std::string> args = {"--headless", "--frames", std::to_string(field_limit), bin};
    if (!script.empty()) args.insert(args.end() - 1, {"--script", script});
    ProgramRun run = run_installed_program(program, args);
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    invincible = 0;
    log_level = 1;
    return r;
}

// A suite of tests over one run, made by its first case.
template <class Suite>
class CombatSuite : public OneRunSuite<Suite, CombatRun> {
  protected:
    using OneRunSuite<Suite, CombatRun>::run;
    void SetUp() override {
        this->run_once(
            [] { return run_combat(Suite::tag(), Suite::hazard(), Suite::script(), Suite::frames(), Suite::dumps()); });
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        samples = run.seen.samples;
        ASSERT_EQ(samples.size(), Suite::frames()) << run.log;
    }
    std::vector<Sample> samples;
};

// The stick right for two frames into the striker's box, then two sword
// thrusts while he stands beside it.
class CombatEndToEnd : public CombatSuite<CombatEndToEnd> {
  public:
    static std::string tag() { return "combat"; }
    static bool hazard() { return false; }
    static std::string script() { return "148:R:8,200:1:4,240:1:4"; }
    static size_t frames() { return 40; }
    static bool dumps() { return true; }
};

// The first sample whose frame saw `pred`, or samples.size().
template <class Pred>
size_t first_sample(const std::vector<Sample>& samples, Pred pred) {
    size_t f = 0;
    while (f < samples.size() && !pred(samples[f])) f++;
    return f;
}

// The hero's point as check_box computes it, in the striker's box.
bool hero_in_striker_box(const Sample& s) {
    const int32_t hx = s.slots[0].x + 9 + s.pf_x, hy = s.slots[0].y + 14 + s.pf_y;
    const int32_t ox = s.slots[striker].x + 9, oy = s.slots[striker].y + 7;
    return hx >= ox + striker_box[0] && hy >= oy + striker_box[1] && hx <= ox + striker_box[2] &&
           hy <= oy + striker_box[3];
}

TEST_F(CombatEndToEnd, TheStrikerCountsItsDelayStrikesAndTheHeroIsHurtAndPushedBack) {
    // Sample f + 1 shows what frame f's combat pass saw and did.
    int16_t timer = 0;
    size_t strike = 0;
    for (size_t f = 1; f + 1 < samples.size() && strike == 0; f++) {
        const Sample& after = samples[f + 1];
        if (after.slots[striker].alive == 0 || samples[f].slots[striker].alive == 0) break;
        if (samples[f].slots[0].damage != 0) break;
        if (!hero_in_striker_box(after)) {
            timer = striker_first_delay;
        } else if (timer > 0) {
            timer -= 1;
        } else {
            timer = striker_interval;
            strike = f;
        }
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(after.slots[striker].timer, timer);
    }
    ASSERT_NE(strike, 0u) << "the striker never struck";
    EXPECT_EQ(strike, 5u) << "the stick brings the hero into the box in frame 2, the first delay is 3";
    const Sample& hit = samples[strike + 1];
    EXPECT_EQ(hit.slots[0].damage, int32_t(striker_power)) << "hero_hit with the strike's power";
    EXPECT_EQ(hit.slots[0].knockback, -striker_push) << "pushed away from the striker facing left";
    EXPECT_EQ(hit.slots[striker].hit_power, 0) << "the contact spends the strike";
    EXPECT_EQ(hit.slots[striker].knockback, 0);
    for (int32_t k = 1; k <= striker_push; k++) {
        SCOPED_TRACE(testing::Message() << "step " << k);
        const Sample& s = samples[strike + 1 + size_t(k)];
        EXPECT_EQ(s.slots[0].knockback, -striker_push + k);
        EXPECT_EQ(s.hero_map_x, hit.hero_map_x - k) << "one cell back a frame";
    }
}

TEST_F(CombatEndToEnd, TwoSwordHitsKillTheStrikerWhoseBurstEndsInItsReturnAndDrop) {
    std::vector<size_t> hits;
    for (size_t f = 1; f < samples.size(); f++)
        if (samples[f].slots[striker].damage > samples[f - 1].slots[striker].damage) hits.push_back(f);
    ASSERT_EQ(hits.size(), 2u) << "the striker hit twice";
    for (size_t k = 0; k < 2; k++) EXPECT_EQ(samples[hits[k]].slots[striker].damage, int32_t(k + 1));
    // The pass after the second hit finds the damage above the threshold:
    // kill_sprite, and the burst's first image drawn in the same frame.
    const size_t killed = hits[1] + 1;
    ASSERT_LT(killed + 6, samples.size());
    EXPECT_EQ(samples[hits[1]].slots[striker].alive, 1u);
    EXPECT_EQ(samples[killed].slots[striker].alive, 0u);
    const std::array<uint16_t, 6> burst = vorn_default_burst_frames();
    size_t images = 0;
    while (images < burst.size() && burst[images] != 999) images++;
    for (size_t k = 0; k < images; k++) {
        SCOPED_TRACE(testing::Message() << "burst step " << k);
        EXPECT_EQ(samples[killed + k].slots[striker].flash, k + 2);
        EXPECT_EQ(samples[killed + k].slots[striker].quiet, 0);
    }
    // The end mark: the burst cleared, slot_killed_quiet set; the next pass
    // settles it: the drop, then the return (+51 = 3, two lives: one left).
    const Sample& ended = samples[killed + images];
    EXPECT_EQ(ended.slots[striker].flash, 0);
    EXPECT_EQ(ended.slots[striker].quiet, 1);
    EXPECT_EQ(ended.slots[striker].alive, 0u);
    const Sample& settled = samples[killed + images + 1];
    EXPECT_EQ(settled.slots[striker].quiet, 0);
    EXPECT_EQ(settled.slots[striker].alive, 1u) << "back from its start";
    EXPECT_EQ(settled.slots[striker].lives, striker_lives - 1);
    EXPECT_EQ(settled.slots[striker].damage, 0);
    EXPECT_EQ(settled.slots[striker].state, 0);
    // Drop kind 1 is pickup 2 (the module's drop table), left at the dead
    // striker's place + 7; update_tools has counted its word once.
    ASSERT_EQ(vorn_default_drop_table()[striker_drop - 1], int16_t(drop_pickup_2_at - drop_block_base));
    size_t found = 0;
    for (size_t t = 0; t < 20; t++) {
        const uint8_t* r = &settled.tools[20 * t];
        if (r[13] == 255) continue;
        found++;
        EXPECT_EQ(r[13], pickup_class * 100 + 2);
        EXPECT_EQ(int16_t(r[0] << 8 | r[1]), ended.slots[striker].x + int32_t(drop_offset));
        EXPECT_EQ(int16_t(r[2] << 8 | r[3]), ended.slots[striker].y + int32_t(drop_offset));
        EXPECT_EQ(r[12], 2);
        EXPECT_EQ(r[18] << 8 | r[19], int32_t(pickup_flags) - 1);
    }
    EXPECT_EQ(found, 1u) << "one record in playfield_tools";
    for (size_t f = 0; f < killed + images + 1; f++)
        for (size_t t = 0; t < 20; t++) EXPECT_EQ(samples[f].tools[20 * t + 13], 255) << "no drop before";
}

// The aimed shot of 9.106 from the shooter's place, facing and the hero's
// place as the frame's combat saw them.
struct Speeds {
    int32_t dx, dy;
};
Speeds aimed_shot(const Sample& s, int16_t facing) {
    const int32_t m = shooter_muzzle, speed = shooter_speed, g = shooter_gravity;
    const int32_t sx = facing == int16_t(facing_left) ? s.slots[shooter].x + (10 - m) : s.slots[shooter].x + m;
    const int32_t sy = s.slots[shooter].y + shooter_drop_y;
    const int32_t dx = (s.pf_x + s.slots[0].x + 5 - sx) * 8, dy = (s.pf_y + s.slots[0].y + 6 - sy) * 8;
    int32_t n = (dx > 0 ? dx : -dx) / speed;
    if (n == 0) n = 1;
    int32_t vy = dy / n - (g * (n + 1)) / 2, vx = speed;
    if (vy > vx) {
        vx = vx * speed / vy;
        vy = speed;
    }
    if (vy < -vx) {
        vx = vx * -speed / vy;
        vy = -speed;
    }
    return {facing == int16_t(facing_left) ? -vx : vx, vy};
}

TEST_F(CombatEndToEnd, TheShooterFiresOneAimedShotAfterItsAlert) {
    // The first combat pass: the ambusher's start (state 0 to 1).
    const size_t first = first_sample(samples, [](const Sample& s) { return s.slots[ambusher].state == 1; });
    ASSERT_LT(first + 4, samples.size());
    EXPECT_EQ(samples[first - 1].slots[ambusher].state, 0);
    EXPECT_EQ(samples[first].slots[ambusher].count, ambusher_wait);
    // Alert: 2 frames of delay, then the turn to the hero and state 2; the
    // next frame fires (no aim animation) and the volley of one is done.
    EXPECT_EQ(samples[first].slots[shooter].state, 1);
    EXPECT_EQ(samples[first].slots[shooter].timer, shooter_alert - 1);
    EXPECT_EQ(samples[first + 1].slots[shooter].timer, 0);
    EXPECT_EQ(samples[first + 2].slots[shooter].state, 2);
    EXPECT_EQ(samples[first + 2].slots[shooter].facing, int16_t(facing_left)) << "the hero is left of it";
    for (size_t f = 0; f < first + 3; f++) EXPECT_TRUE(samples[f].shots.empty()) << "no shot before, sample " << f;
    const Sample& fired = samples[first + 3];
    EXPECT_EQ(fired.slots[shooter].state, 3);
    ASSERT_EQ(fired.shots.size(), 1u);
    const ShotSeen& shot = fired.shots[0];
    EXPECT_EQ(shot.type, fired.graphics[shooter] + 1) << "projectile type slot_graphics + 1";
    const Speeds aimed = aimed_shot(fired, samples[first + 2].slots[shooter].facing);
    EXPECT_EQ(shot.start_dx, aimed.dx);
    EXPECT_EQ(shot.start_dy, aimed.dy);
    EXPECT_EQ(aimed.dy, -shooter_speed) << "this layout takes the 998 clamp";
    EXPECT_EQ(shot.dy, aimed.dy + shooter_gravity) << "one frame's gravity";
    EXPECT_EQ(samples[first + 4].slots[shooter].state, 4) << "the rest after the volley";
}

TEST_F(CombatEndToEnd, TheAmbusherWaitsOutsideItsBox) {
    for (size_t f = 2; f < samples.size(); f++) {
        SCOPED_TRACE(testing::Message() << "sample " << f);
        EXPECT_EQ(samples[f].slots[ambusher].state, 1);
        EXPECT_EQ(samples[f].slots[ambusher].count, ambusher_wait);
        EXPECT_EQ(samples[f].slots[ambusher].x, samples[0].slots[ambusher].x);
    }
}

uint32_t shown(uint32_t colour) { return level_disc::shown_colour(colour); }

using level_disc::Patch;
Patch patch_of(const std::vector<uint32_t>& frame, uint32_t colour) {
    return level_disc::patch_of(frame, int32_t(frame_width), colour);
}

// A block drawn into plane A at (column, line), w by h pixels, as the dump
// shows it: two frame pixels a column, the frame's rows two lines down.
void expect_block(const Patch& p, int32_t column, int32_t line, int32_t w, int32_t h, const std::string& what) {
    EXPECT_EQ(p.count, size_t(2 * w * h)) << what;
    EXPECT_EQ(p.left, 2 * column) << what;
    EXPECT_EQ(p.right, 2 * (column + w) - 1) << what;
    EXPECT_EQ(p.top, line + 2) << what;
    EXPECT_EQ(p.bottom, line + h + 1) << what;
}

TEST_F(CombatEndToEnd, TheKillBurstIsDrawnWhereTheStrikerDiedAndTheStrikerAgainAfterItsReturn) {
    const size_t killed = first_sample(samples, [](const Sample& s) { return s.slots[striker].flash != 0; });
    size_t back = killed;
    while (back < samples.size() && samples[back].slots[striker].alive == 0) back++;
    ASSERT_LT(back + 3, samples.size());
    const fs::path saves = run.dir / "program" / "saves";
    const uint32_t burst_colour = shown(plane_A_colour(60 + striker));   // burst_mark: 60 + the slot
    const uint32_t striker_colour = shown(plane_A_colour(40 + striker)); // enemy_mark: 40 + the slot
    const Sample& dead = samples[killed];
    size_t bursts = 0, returns = 0;
    for (uint64_t n = samples[killed].field + 1; n <= samples[back + 2].field; n++) {
        SCOPED_TRACE(testing::Message() << "dump " << n);
        std::vector<uint32_t> frame = read_dump(dump_path(saves, n));
        ASSERT_EQ(frame.size(), size_t(frame_width) * frame_height);
        const Patch burst = patch_of(frame, burst_colour), body = patch_of(frame, striker_colour);
        if (burst.count != 0) {
            bursts++;
            expect_block(burst, 4 * dead.slots[striker].x - dead.scroll_x + 24,
                         4 * dead.slots[striker].y - dead.scroll_y + 24, 16, 8, "the burst");
            EXPECT_EQ(body.count, 0u) << "the dead striker is not drawn";
        } else if (body.count != 0) {
            returns++;
            const Sample& s = samples[back];
            expect_block(body, 4 * s.slots[striker].x - s.scroll_x + 32, 4 * s.slots[striker].y - s.scroll_y + 40, 8,
                         16, "the striker back");
        }
    }
    EXPECT_GE(bursts, 3u) << "the burst's images over the frames it runs";
    EXPECT_GE(returns, 1u) << "the striker drawn again after its return";
}

// The hero's start cell is a hazard (cell 82): drop_sprite asks kill_sprite
// to kill him in the first frame.
class HazardEndToEnd : public CombatSuite<HazardEndToEnd> {
  public:
    static std::string tag() { return "combat_hazard"; }
    static bool hazard() { return true; }
    static std::string script() { return ""; }
    static size_t frames() { return 4; }
    static bool dumps() { return false; }
};

TEST_F(HazardEndToEnd, WithoutInvincibilityTheHazardKillsTheHero) {
    const Sample& s = samples[2];
    EXPECT_EQ(s.slots[0].alive, 0u);
    EXPECT_NE(s.slots[0].flash, 0) << "his kill burst";
    EXPECT_NE(s.hazard, 0);
}

// The same with the invincibility option on from the first poll: the
// hero's kill_sprite returns at once.
class InvincibleEndToEnd : public CombatSuite<InvincibleEndToEnd> {
  public:
    static std::string tag() { return "combat_invincible"; }
    static bool hazard() { return true; }
    static std::string script() { return "1:I:1"; }
    static size_t frames() { return 4; }
    static bool dumps() { return false; }
};

TEST_F(InvincibleEndToEnd, TheHerosKillReturnsAtOnce) {
    for (size_t f = 1; f < samples.size(); f++) {
        SCOPED_TRACE(testing::Message() << "sample " << f);
        const Sample& s = samples[f];
        EXPECT_EQ(s.slots[0].alive, 1u);
        EXPECT_EQ(s.slots[0].flash, 0) << "no burst";
        EXPECT_EQ(s.slots[0].damage, 0);
        EXPECT_EQ(s.hero_killed, 0);
        EXPECT_EQ(s.hazard, 0) << "cleared by the cheat";
        EXPECT_EQ(s.hero_map_x, start_x()) << "on the hazard cell";
    }
}

}  // namespace
