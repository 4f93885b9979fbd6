// Projectiles end to end, headless and native, on a builder disc with the
// synthetic main module: the real start-up, main and loader enter playfield
// 5 at entry 5, and the real drop_sprite runs the visit with the real
// projectile routines, combat, tool timers and hero. The playfield's
// environment table starts a repeating projectile; a shooter (combat kind 2,
// graphics 1) stands on the hero's floor and fires at him; the --script
// input throws a bomb. The projectile images are two drawing routines of
// this program, run by the interpreter: a 4 x 4 marker through the row
// offsets (the repeating type and the shot) and a 2 x 2 one (the bomb and
// the effects). The heart routines are this program's: they look at the
// page each frame has drawn, and at the page the erase pass has cleaned.
// The test follows every projectile from its creation with its speeds, the
// screen window and the limits, and checks the pages, the frame dumps, the
// hero's damage, the bomb's landing, fuse and explosion.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "game/combat/enemy_combat.h"
#include "game/combat/hit_boxes.h"
#include "game/core/buffer_layout.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/hero/hero_setup.h"
#include "game/hero/weapon_use.h"
#include "game/items/playfield_tools.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/playfield_entry.h"
#include "game/projectiles/projectile_records.h"
#include "guest_programs/enemy_mark.h"
#include "guest_programs/shot_marker.h"
#include "guest_programs/spark_marker.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/level/level_disc.h"
#include "tests/support/one_run_suite.h"
#include "tests/support/overworld_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

using namespace level_disc;
using namespace walk_level;

// ---- the level ----------------------------------------------------------------

constexpr uint8_t cell_floor = 5;
constexpr int32_t floor_left = 20, floor_right = 200;   // the floor cells on the hero's row
constexpr int32_t view_x = 40, view_y = 0;              // entry 5's view

// The shooter: slot 1, standing (its walk range one cell) on the hero's
// floor, facing right until it turns to the hero; graphics key 10, the
// playfield's only graphics block.
constexpr int16_t shooter_key = 10;
constexpr int32_t shooter_x = 104;
constexpr int16_t muzzle_x = 2, muzzle_y = 6, shot_speed = 16, shot_life = 60, shot_power = 3;
constexpr int16_t alert_delay = 4, volley_rest = 1000, life_threshold = 50;
constexpr int16_t ending_macro = 2;   // block macro 2 starts with its end word: it ends when it starts
constexpr uint8_t enemy_layer = 1;

// The environment table's one record: type 9 (class 2, no map tests, kept
// off screen), dx one cell a frame, repeating for ever, launched at once
// and again 3 frames after each start, alive 6 frames, power 0.
constexpr uint32_t environment_type = 9;
constexpr int32_t environment_x = 50, environment_y = 8, environment_dx = 8, environment_reload = 3,
                  environment_life = 6;

// Images: the frame lists of the synthetic module show image n mod 24 for
// list n; type 9 shows image 23, the bomb (type 25) image 5, the effects
// (types 26 and 28) images 7 and 6; the shot (type 2) the entry 48 that
// init_enemy_projectiles fills from the shooter's last image.
constexpr uint32_t environment_image = 23, bomb_image = 5, effect_image = 7;
constexpr uint8_t marker_colour = 48;   // shot_marker.s
constexpr uint8_t spark_colour(uint32_t image) { return uint8_t(40 + (image & 7)); }   // spark_marker.s
constexpr uint32_t shot_type = 2;       // slot_graphics 1, plus 1

// The --script press of button 2 (the selected bombs), polls counted from
// the visit's set-up, and the frames the run plays.
constexpr uint32_t bomb_press_poll = 30;
constexpr size_t frames_played = 100;

std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    for (int32_t x = floor_left; x < floor_right; x++) m[size_t(hero_row()) * map_width + size_t(x)] = char(cell_floor);
    return m;
}

// The key list (the shooter's key, the end mark), then its definition at +32.
std::string playfield_info_bytes() {
    namespace cd = combat_definition;
    std::string b(2 * sector_bytes, '\0');
    put32(b, 0, uint32_t(shooter_key));
    put32(b, 4, 0xFFFFFFFFu);
    const size_t d = 32;
    auto word = [&](uint32_t at, int32_t v) { put16(b, d + at, uint32_t(v)); };
    b[d + sprite_definition::type] = 1;
    word(sprite_definition::graphics_key, shooter_key);
    word(sprite_definition::start_x, shooter_x);
    word(sprite_definition::start_y, hero_row());
    b[d + sprite_definition::layer] = char(enemy_layer);
    b[d + sprite_definition::frame_delay] = 1;
    word(sprite_definition::present, 1);
    b[d + sprite_definition::sleep_mode_1] = 3;   // awake
    b[d + sprite_definition::sleep_mode_2] = 3;
    word(walker_definition::direction, int32_t(facing_right));
    word(walker_definition::range_left, shooter_x);
    word(walker_definition::range_right, shooter_x);
    b[d + cd::kind] = char(shooter_kind);
    b[d + cd::box_mode] = char(box_absolute);
    for (uint32_t k = 0; k < 4; k++) word(cd::combat_box + 2 * k, k < 2 ? 0 : 1000);   // the whole level
    word(definition_shot_images, 1);
    word(110, 1);              // one shot a volley
    word(112, muzzle_x);
    word(114, muzzle_y);
    word(116, shot_speed);
    word(118, 0);              // a fixed shot, level
    word(120, 0);              // no gravity
    word(122, shot_life);
    word(124, shot_power);
    word(126, alert_delay);
    word(128, 10);
    word(130, volley_rest);
    word(132, life_threshold);
    for (uint32_t at : {134u, 136u, 138u}) word(at, ending_macro);
    for (uint32_t at : {146u, 148u, 150u}) word(at, 1);
    for (uint32_t at : {140u, 142u, 144u}) word(at, 1);
    return b;
}

// The shooter's graphics block: images 0 to 22 the enemy mark, image 23
// (its one shot image) the marker; erase bands of the whole sprite.
constexpr uint32_t code_room = 128;
std::string graphics_block_bytes() {
    std::string b(sprite_image_block::images + 2 * code_room, '\0');
    put32(b, 4, sprite_image_block::images);
    put32(b, 8, 2 * code_room);
    for (uint32_t j = 0; j < images_per_slot; j++) {
        put32(b, sprite_image_block::image_offsets + 4 * j, j == images_per_slot - 1 ? code_room : 0);
        put16(b, sprite_image_block::image_words + 2 * j, 55);
    }
    for (size_t k = 0; k < guest_enemy_mark_size; k++) b[sprite_image_block::images + k] = char(guest_enemy_mark[k]);
    for (size_t k = 0; k < guest_shot_marker_size; k++)
        b[sprite_image_block::images + code_room + k] = char(guest_shot_marker[k]);
    b.resize(sector_bytes, '\0');
    return b;
}

// The two projectile image sets, alike: image 23 the marker, every other
// image the spark.
std::string image_sets_bytes() {
    constexpr uint32_t set_size = 0x200, spark_at = 64;
    std::string b(sector_bytes, '\0');
    for (uint32_t s = 0; s < 2; s++) {
        const size_t at = s * set_size;
        put32(b, at + 4, 0x100);
        put32(b, at + 8, set_size - 0x100);
        for (uint32_t i = 0; i < images_per_slot; i++)
            put32(b, at + 12 + 4 * i, i == environment_image ? 0 : spark_at);
        for (size_t k = 0; k < guest_shot_marker_size; k++) b[at + 156 + k] = char(guest_shot_marker[k]);
        for (size_t k = 0; k < guest_spark_marker_size; k++) b[at + 156 + spark_at + k] = char(guest_spark_marker[k]);
    }
    return b;
}

// Collision records (58 bytes): 14 body rows, 14 guard rows, the hotspot's
// start (row x 18 + column) and width.
constexpr uint32_t cmap_record = 58, cmap_block = 24 * cmap_record;
void hotspot(std::string& b, size_t record_at) {
    b[record_at + 56] = 0;
    b[record_at + 57] = 1;   // one cell at the image's top left
}
// The hero's 24 records: all body, no guard.
std::string hero_cmaps_bytes() {
    std::string b(sector_bytes, '\0');
    for (uint32_t r = 0; r < images_per_slot; r++)
        for (uint32_t row = 0; row < 14; row++) put16(b, r * cmap_record + 2 * row, 0xFFFF);
    return b;
}
// Collision blocks 1 to 3: the shooter's images have no body; its shot
// image has the hotspot.
std::string collision_blocks_bytes() {
    std::string b(3 * sector_bytes, '\0');
    hotspot(b, (images_per_slot - 1) * cmap_record);
    return b;
}
// The projectile images' records: the bomb's hotspot.
std::string projectile_cmaps_bytes() {
    std::string b(sector_bytes, '\0');
    hotspot(b, bomb_image * cmap_record);
    return b;
}

std::string environment_bytes() {
    std::string b(sector_bytes, '\0');
    const uint32_t longs[11] = {environment_type, uint32_t(environment_x), uint32_t(environment_y),
                                uint32_t(environment_dx), 0, 0, 0, 0, uint32_t(environment_reload),
                                uint32_t(environment_life), 0xFFFFFFFFu};   // power - 1
    for (uint32_t k = 0; k < 11; k++) put32(b, 4 * k, longs[k]);
    return b;
}

// ---- what the run showed ----------------------------------------------------------

struct Pixel {
    uint8_t colour;
    uint32_t column, line;
    bool operator<(const Pixel& o) const {
        return std::tie(line, column, colour) < std::tie(o.line, o.column, o.colour);
    }
    bool operator==(const Pixel& o) const { return colour == o.colour && column == o.column && line == o.line; }
};
struct Tool {
    uint8_t kind;
    int16_t x, y;
    uint16_t timer;
};
// One frame at its draw of the hearts (after draw_projectiles) and at its
// erase of them (after erase_projectiles, the rope and the tools).
struct FrameSeen {
    std::array<uint8_t, projectile_count * projectile::size> pool;
    int32_t pf_x, pf_y;
    int32_t hero_x, hero_y, shooter_x, shooter_y;
    uint32_t hero_facing;
    int32_t hero_damage, shooter_damage;
    uint8_t bomb_state;
    std::vector<Tool> tools;
    std::vector<Pixel> drawn, left_after_erase;
    uint64_t presented_at_draw;
    uint16_t bombs_held;
};
struct Observed {
    std::vector<std::string> calls;
    std::vector<FrameSeen> frames;
    size_t heart_draws = 0;
    int32_t limits[4] = {0, 0, 0, 0};   // left, right, top, bottom
};
Observed seen;

bool marker(uint8_t c) { return c == marker_colour || c == spark_colour(bomb_image) || c == spark_colour(effect_image); }

std::vector<Pixel> markers_in_page(uint32_t page) {
    std::vector<Pixel> found;
    for (uint32_t i = 0; i < plane_A_page_size; i++) {
        const uint8_t c = read8(page + i);
        if (marker(c)) found.push_back({c, i % 416, i / 416});
    }
    return found;
}

// The frames whose fields are dumped: the field after each one's draw.
std::vector<size_t> dumped_frames;

}  // namespace

std::vector<std::string>& noted_calls() { return seen.calls; }

// The hearts' drawing: at the set-up the inventory and hearts the run gives
// the hero (bombs selected, two held, three hearts) and the count of input
// polls started; in a frame, the frame as drawn.
ROUTINE_DECL(test_draw_life_hearts, draw_life_hearts_at);
ROUTINE(test_draw_life_hearts)
    COUNT(1);
    seen.heart_draws += 1;
    if (seen.heart_draws == 1) {
        selected_tool = uint8_t(bomb_item);
        item_quantity[bomb_item] = 2;
        life_hearts = 3;
        poll_count = 0;
        seen.limits[0] = projectile_limit_left;
        seen.limits[1] = projectile_limit_right;
        seen.limits[2] = projectile_limit_top;
        seen.limits[3] = projectile_limit_bottom;
    }
    if (seen.heart_draws <= 2) RTS();
    {
        FrameSeen f{};
        for (uint32_t i = 0; i < f.pool.size(); i++) f.pool[i] = read8(projectiles + i);
        f.pf_x = pf_x;
        f.pf_y = pf_y;
        f.hero_x = slot_x[0];
        f.hero_y = slot_y[0];
        f.shooter_x = slot_x[1];
        f.shooter_y = slot_y[1];
        f.hero_facing = hero_facing;
        f.hero_damage = slot_damage[0];
        f.shooter_damage = slot_damage[1];
        f.bomb_state = bomb_state;
        f.bombs_held = item_quantity[bomb_item];
        for (uint32_t t = 0; t < tool_records; t++) {
            const uint32_t r = tool_record(t);
            if (read8(r + tool_kind) != 255)
                f.tools.push_back({read8(r + tool_kind), int16_t(read16(r + tool_map_x)),
                                   int16_t(read16(r + tool_map_y)), read16(r + tool_timer)});
        }
        f.drawn = markers_in_page(draw_buffer + arg(1));
        f.presented_at_draw = presented_count;
        seen.frames.push_back(f);
        const size_t n = seen.frames.size();
        const bool dump = std::find(dumped_frames.begin(), dumped_frames.end(), n) != dumped_frames.end();
        host_options.dump_every = dump ? 1 : 0;
        host_options.dump_from = dump ? int32_t(presented_count + 1) : 0;
    }
    RTS();
END_DOUBLE(test_draw_life_hearts)

// The hearts' erase, the frame's last step: the page the erase pass cleaned.
ROUTINE_DECL(test_erase_life_hearts, erase_life_hearts_at);
ROUTINE(test_erase_life_hearts)
    COUNT(1);
    if (!seen.frames.empty()) seen.frames.back().left_after_erase = markers_in_page(draw_buffer + arg(1));
    if (seen.frames.size() == frames_played) {
        host_options.dump_every = 0;
        push32(0);
        CALL(lib_exit);
    }
    RTS();
END_DOUBLE(test_erase_life_hearts)

// The tools' drawing (the items' own end-to-end program draws them), the
// subscreen, the signs and the lantern the visit does not reach.
NOTING_DOUBLE(seen.calls, draw_tools)
NOTING_DOUBLE(seen.calls, erase_tools)
NOTING_DOUBLE(seen.calls, call_subscreen)
NOTING_DOUBLE(seen.calls, display_rubies_sign)
NOTING_DOUBLE(seen.calls, display_got_sign)
NOTING_DOUBLE(seen.calls, dim_lantern)

namespace {

// ---- the test's own account of the projectiles --------------------------------------

// A projectile as the pool's rules move it (screen cells, eighths of a map
// cell), created with init_projectile's eleven arguments.
struct Model {
    std::string name;
    uint32_t type = 0;
    uint8_t state = projectile_free;
    int32_t x = 0, y = 0, last_x = 0, last_y = 0, start_x = 0, start_y = 0, fine_x = 0, fine_y = 0;
    int32_t dx = 0, dy = 0, start_dx = 0, start_dy = 0, gravity = 0;
    uint32_t runs = 0, delay = 0, reload = 0, life = 0, life_left = 0;
    bool on = false, was_on = false, kept_off_screen = true;
    uint32_t image = 0;
    bool big = false;   // drawn with the 4 x 4 marker
};

int32_t toward_zero(int32_t a, int32_t b) { return a / b; }   // lib_sdiv32

Model created(const std::string& name, uint32_t type, int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t gravity,
              uint32_t runs, uint32_t delay, uint32_t reload, uint32_t life, int32_t pf_x, int32_t pf_y) {
    Model m;
    m.name = name;
    m.type = type;
    m.state = delay != 0 ? projectile_waiting : projectile_flying;
    m.delay = delay != 0 ? delay : reload;
    m.x = m.last_x = x - pf_x;
    m.y = m.last_y = y - pf_y;
    m.start_x = x - toward_zero(dx, 8);
    m.start_y = y - toward_zero(dy, 8);
    m.fine_x = 8 * m.start_x;
    m.fine_y = 8 * m.start_y;
    m.dx = m.start_dx = dx;
    m.dy = m.start_dy = dy;
    m.gravity = gravity;
    m.runs = runs;
    m.reload = reload;
    m.life = m.life_left = life;
    return m;
}

// One update_projectiles step.
void step(Model& m, int32_t pf_x, int32_t pf_y, const int32_t limits[4]) {
    if (m.state == projectile_ended) m.state = m.runs >= 2 ? (m.runs--, projectile_waiting)
                                               : m.runs == 1 ? projectile_free
                                                             : projectile_waiting;
    if (m.state == projectile_free) return;
    if (m.delay != 0) m.delay -= 1;
    if (m.state == projectile_waiting) {
        if (m.delay != 0) return;
        m.delay = m.reload;
        m.state = projectile_flying;
        m.x = m.last_x = m.start_x - pf_x;
        m.y = m.last_y = m.start_y - pf_y;
        m.fine_x = 8 * m.start_x;
        m.fine_y = 8 * m.start_y;
        m.dx = m.start_dx;
        m.dy = m.start_dy;
        m.on = m.was_on = false;
        m.life_left = m.life;
    }
    if (m.state == projectile_cancelled) m.state = projectile_ended;
    if (m.state == projectile_flying && m.life != 0) {
        const uint32_t left = m.life_left;
        m.life_left = (left - 1) & 0xFF;
        if (left == 0) m.state = projectile_ended;
    }
    if (m.state != projectile_flying && m.state != projectile_ended) return;
    m.last_x = m.x;
    m.last_y = m.y;
    m.fine_x += m.dx;
    m.fine_y += m.dy;
    m.dy += m.gravity;
    if (m.type == bomb_projectile && m.dy > bomb_fall_cap) m.dy = bomb_fall_cap;
    m.x = toward_zero(m.fine_x, 8) - pf_x;
    m.y = toward_zero(m.fine_y, 8) - pf_y;
    m.was_on = m.on;
    m.on = m.x >= screen_left && m.x <= screen_right && m.y >= screen_top && m.y <= screen_bottom;
    if (!m.on && !m.kept_off_screen) m.state = projectile_ended;
    if (m.on) return;
    if (m.fine_x < limits[0] || m.fine_x > limits[1] || m.fine_y < limits[2] || m.fine_y > limits[3])
        m.state = projectile_ended;
}

bool shown(const Model& m) { return m.state == projectile_flying && m.on; }

std::vector<Pixel> marker_pixels(const Model& m) {
    std::vector<Pixel> p;
    const uint32_t size = m.big ? 4 : 2;
    const uint8_t colour = m.big ? marker_colour : spark_colour(m.image);
    for (uint32_t r = 0; r < size; r++)
        for (uint32_t c = 0; c < size; c++) p.push_back({colour, uint32_t(4 * m.x) + c, uint32_t(4 * m.y) + r});
    return p;
}

// A pool record as seen.
struct Record {
    uint8_t type, state;
    int16_t x, y, start_x, start_y, dx, dy;
    uint8_t gravity, life, power;
};
Record record(const FrameSeen& f, uint32_t i) {
    const uint8_t* r = &f.pool[i * projectile::size];
    auto word = [&](uint32_t at) { return int16_t(uint16_t(r[at] << 8 | r[at + 1])); };
    return {r[projectile::type], r[projectile::state], word(projectile::x), word(projectile::y),
            word(projectile::start_x), word(projectile::start_y), word(projectile::start_dx),
            word(projectile::start_dy), r[projectile::gravity], r[projectile::life], r[projectile::power]};
}
// The first frame (index) at which a record of `type` is in use in slots
// first..last, from frame `from` on; frames.size() for none.
size_t first_frame_with(const Observed& o, uint32_t type, uint32_t first, uint32_t last, size_t from = 0) {
    for (size_t f = from; f < o.frames.size(); f++)
        for (uint32_t i = first; i <= last; i++) {
            const Record r = record(o.frames[f], i);
            if (r.type == type && r.state != projectile_free) return f;
        }
    return o.frames.size();
}

// The whole account: each frame's expected projectiles, from the run's
// creations, hits and landing as the rules make them.
struct Account {
    std::vector<std::vector<Model>> frames;   // after each frame's update
    size_t shot_frame = 0, hit_frame = 0, bomb_frame = 0, landing_frame = 0, blast_frame = 0;
    int32_t tool_x = 0, tool_y = 0;
    bool complete = false;
    std::string why;
};

Account account(const Observed& o) {
    Account a;
    const int32_t* limits = o.limits;
    if (o.frames.empty()) {
        a.why = "no frames";
        return a;
    }
    const int32_t pf_x = o.frames[0].pf_x, pf_y = o.frames[0].pf_y;
    std::vector<Model> live;
    Model env = created("environment", environment_type, environment_x, environment_y, environment_dx, 0, 0, 0, 0,
                        environment_reload, environment_life, pf_x, pf_y);
    env.image = environment_image;
    env.big = true;
    live.push_back(env);
    // The shot: in the frame the pool first holds it, from the shooter's
    // muzzle, facing the hero.
    a.shot_frame = first_frame_with(o, shot_type, enemy_range_start, other_range_start - 1);
    if (a.shot_frame == o.frames.size()) {
        a.why = "no shot";
        return a;
    }
    const FrameSeen& at_shot = o.frames[a.shot_frame];
    const bool shooter_left = at_shot.hero_x + pf_x >= at_shot.shooter_x;
    const int32_t muzzle = shooter_left ? at_shot.shooter_x + muzzle_x : at_shot.shooter_x + 10 - muzzle_x;
    // The bomb: its launch point as lob_bomb chose it, its speeds the rule's.
    a.bomb_frame = first_frame_with(o, bomb_projectile, 0, enemy_range_start - 1);
    if (a.bomb_frame == o.frames.size() || a.bomb_frame == 0) {
        a.why = "no bomb";
        return a;
    }
    const Record thrown = [&] {
        for (uint32_t i = 0; i < enemy_range_start; i++)
            if (record(o.frames[a.bomb_frame], i).type == bomb_projectile) return record(o.frames[a.bomb_frame], i);
        return Record{};
    }();
    const int32_t bomb_dx = o.frames[a.bomb_frame - 1].hero_facing == facing_right ? 20 : -20;
    for (size_t f = 0; f < o.frames.size(); f++) {
        const FrameSeen& now = o.frames[f];
        // Created before this frame's update: the shot (combat), the
        // fragments (the fuse's end in update_tools).
        if (f == a.shot_frame) {
            Model shot = created("shot", shot_type, muzzle, at_shot.shooter_y + muzzle_y,
                                 shooter_left ? shot_speed : -shot_speed, 0, 0, 1, 0, 0, shot_life, pf_x, pf_y);
            shot.big = true;
            live.push_back(shot);
        }
        if (a.landing_frame != 0 && f == a.landing_frame + 31) {
            a.blast_frame = f;
            static constexpr int32_t fragment_speeds[8][2] = {{0, -48}, {-32, -32}, {32, -32}, {-48, 0},
                                                             {48, 0},  {0, 48},    {-32, 32}, {32, 32}};
            for (const auto& s : fragment_speeds) {
                Model frag = created("fragment", hit_projectile, a.tool_x + 2 - 4, a.tool_y + 2 - 3, s[0], s[1], 0, 1,
                                     0, 0, 9, pf_x, pf_y);
                frag.image = effect_image;
                live.push_back(frag);
            }
        }
        for (Model& m : live) step(m, pf_x, pf_y, limits);
        a.frames.push_back(live);
        // After the flip: the collision pass, then the weapon.
        std::vector<Model> effects;
        for (Model& m : live) {
            if (m.state != projectile_flying) continue;
            if (m.name == "shot" && m.on && a.hit_frame == 0) {
                const int32_t across = m.x - now.hero_x, down = m.y - now.hero_y;
                if (across >= 1 && across <= 16 && down >= 0 && down < 14) {
                    a.hit_frame = f;
                    m.state = projectile_cancelled;
                    Model hit = created("hit", hit_projectile, m.x + pf_x - 4, m.y + pf_y - 3, 0, 0, 0, 1, 0, 0, 3,
                                        pf_x, pf_y);
                    hit.image = effect_image;
                    effects.push_back(hit);
                }
            }
            if (m.name == "bomb" && a.landing_frame == 0) {
                for (int32_t r = 0; r < 4; r++) {
                    const int32_t cx = m.x + pf_x, cy = m.y + pf_y + r;
                    if (cy == hero_row() && cx >= floor_left && cx < floor_right && m.dy >= 0) {
                        a.landing_frame = f;
                        a.tool_x = cx + 1;
                        a.tool_y = cy - 1;
                        m.state = projectile_cancelled;
                        break;
                    }
                }
            }
        }
        live.insert(live.end(), effects.begin(), effects.end());
        if (f + 1 == a.bomb_frame) {
            Model bomb = created("bomb", bomb_projectile, thrown.start_x + 2, thrown.start_y - 1, bomb_dx, -10, 2, 1, 0,
                                 0, 0, pf_x, pf_y);
            bomb.image = bomb_image;
            live.push_back(bomb);
        }
        live.erase(std::remove_if(live.begin(), live.end(), [](const Model& m) { return m.state == projectile_free; }),
                   live.end());
    }
    a.complete = true;
    return a;
}

std::vector<Pixel> expected_pixels(const std::vector<Model>& models) {
    std::vector<Pixel> p;
    for (const Model& m : models)
        if (shown(m))
            for (const Pixel& px : marker_pixels(m)) p.push_back(px);
    std::sort(p.begin(), p.end());
    return p;
}

// ---- the run ------------------------------------------------------------------------

struct ProjectilesRun {
    fs::path dir;
    bool ok = false;
    int status = -1;
    std::string log;
    Observed seen;
};

ProjectilesRun run_projectiles() {
    ProjectilesRun r;
    r.dir = fresh_folder("projectiles");
    const fs::path& dir = r.dir;
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "info.bin", playfield_info_bytes());
    write_file(dir / "graphics.bin", graphics_block_bytes());
    write_level_files(dir);
    write_file(dir / "projectile_sets.bin", image_sets_bytes());
    write_file(dir / "macros.bin", macro_block_bytes({{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}}));
    write_file(dir / "hero.bin", hero_graphics_bytes());
    write_file(dir / "map.bin", map_bytes());
    write_file(dir / "environment.bin", environment_bytes());
    write_file(dir / "collision_blocks.bin", collision_blocks_bytes());
    write_file(dir / "projectile_cmaps.bin", projectile_cmaps_bytes());
    write_file(dir / "hero_cmaps.bin", hero_cmaps_bytes());
    PlayfieldFiles files;
    files.environment = "environment.bin";
    files.collision_blocks = "collision_blocks.bin";
    files.projectile_cmaps = "projectile_cmaps.bin";
    files.image_sets = "projectile_sets.bin";
    files.hero_cmaps = "hero_cmaps.bin";
    std::string bin = native(dir / "projectiles.bin");
    std::string error;
    r.ok = discbuild_write(disc_description(files), native(dir), bin, native(dir / "projectiles.cue"), &error);
    EXPECT_TRUE(r.ok) << error;
    if (!r.ok) return r;
    seen = Observed{};
    entries_chosen = {walk_entry};
    presented_count = 0;
    tall_level_logged = false;
    // The real type table; the audio's routines this program's own.
    for (NativeFunction f : {test_setup_projectile_types, sattenuation, init_audio,
                             play_overworld_music, stop_overworld_music})
        withdraw_routine(f);
    const std::string script = std::to_string(bomb_press_poll) + ":2:6";
    ProgramRun run = run_installed_program(
        program, {"--headless", "--frames", "3000", "--script", script, bin});
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    log_level = 1;
    return r;
}

// The frames dumped (counted from 1, as the hearts' hook counts them):
// three of the repeating projectile's first flight, one with the shot and
// the bomb in flight, one while the bomb lies, one of the fragments.
void choose_dumps() { dumped_frames = {1, 2, 3, 12, 45, 55}; }

// The tests over one run, made by the first case.
class ProjectilesEndToEnd : public OneRunSuite<ProjectilesEndToEnd, ProjectilesRun> {
  protected:
    void SetUp() override {
        run_once([] {
            choose_dumps();
            ProjectilesRun r = run_projectiles();
            acc = account(r.seen);
            return r;
        });
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(run.seen.frames.size(), frames_played) << run.log;
        ASSERT_TRUE(acc.complete) << acc.why;
    }
    static inline Account acc;
    const Observed& o() const { return run.seen; }
};

// Records in use, as (type, state, x, y): what the pool holds and what the
// account gives.
using Flight = std::tuple<uint32_t, uint32_t, int32_t, int32_t>;
std::vector<Flight> pool_flights(const FrameSeen& f) {
    std::vector<Flight> v;
    for (uint32_t i = 0; i < projectile_count; i++) {
        const Record r = record(f, i);
        if (r.state != projectile_free) v.push_back({r.type, r.state, r.x, r.y});
    }
    std::sort(v.begin(), v.end());
    return v;
}
std::vector<Flight> account_flights(const std::vector<Model>& models) {
    std::vector<Flight> v;
    for (const Model& m : models)
        if (m.state != projectile_free) v.push_back({m.type, m.state, m.x, m.y});
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<Pixel> unique_pixels(std::vector<Pixel> p) {
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    return p;
}

TEST_F(ProjectilesEndToEnd, ThePoolHoldsEveryProjectileWhereItsSpeedsAndLimitsTakeIt) {
    ASSERT_EQ(acc.frames.size(), o().frames.size());
    for (size_t f = 0; f < o().frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(pool_flights(o().frames[f]), account_flights(acc.frames[f]));
    }
}

TEST_F(ProjectilesEndToEnd, TheEnvironmentTypeRepeatsItsFlightForEver) {
    // Launched at once and again in the frame after each end: shown at 10 to
    // 15 across, one cell a frame, then one frame ended at 16, period 7.
    const int32_t first = environment_x - view_x;
    for (size_t f = 0; f < o().frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const Record r = record(o().frames[f], other_range_start);
        ASSERT_EQ(r.type, environment_type);
        const int32_t k = int32_t(f % 7);
        EXPECT_EQ(r.state, k == 6 ? projectile_ended : projectile_flying);
        EXPECT_EQ(r.x, first + k);
        EXPECT_EQ(r.y, environment_y - view_y);
        EXPECT_EQ(r.power, 0) << "never hits a sprite";
    }
}

TEST_F(ProjectilesEndToEnd, EachFrameDrawsTheMarkersOfItsFlyingProjectilesIntoThePageNotShown) {
    size_t with_markers = 0;
    for (size_t f = 0; f < o().frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const std::vector<Pixel> expected = unique_pixels(expected_pixels(acc.frames[f]));
        EXPECT_EQ(unique_pixels(o().frames[f].drawn), expected);
        with_markers += expected.empty() ? 0 : 1;
    }
    EXPECT_GT(with_markers, frames_played / 2);
}

TEST_F(ProjectilesEndToEnd, TheFrameDumpsShowThePageDrawnAtItsMarkers) {
    // No colour of the level or of the sprites is a marker's colour.
    std::vector<uint32_t> marker_colours;
    for (uint8_t c : {marker_colour, spark_colour(bomb_image), spark_colour(effect_image)})
        marker_colours.push_back(shown_colour(plane_A_colour(c)));
    for (uint32_t i = 0; i < 128; i++)
        for (uint32_t c : marker_colours) ASSERT_NE(shown_colour(level_colour(i)), c) << i;
    for (size_t n : dumped_frames) {
        const size_t f = n - 1;
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // The field after the frame's draw shows its page.
        const uint64_t field = o().frames[f].presented_at_draw + 1;
        const std::vector<uint32_t> dump = read_dump(dump_path(run.dir / "program" / "saves", field));
        ASSERT_EQ(dump.size(), size_t(frame_width) * frame_height) << "dump " << field;
        const std::vector<Pixel> expected = unique_pixels(expected_pixels(acc.frames[f]));
        ASSERT_FALSE(expected.empty());
        size_t shown_pixels = 0;
        for (const Pixel& p : expected) {
            const uint32_t row = p.line + 2;
            if (row >= uint32_t(frame_height) || p.column >= 384) continue;
            for (uint32_t half = 0; half < 2; half++)
                EXPECT_EQ(dump[size_t(row) * frame_width + 2 * p.column + half], shown_colour(plane_A_colour(p.colour)))
                    << "line " << p.line << " column " << p.column;
            shown_pixels += 2;
        }
        size_t marker_pixels_seen = 0;
        for (uint32_t v : dump)
            marker_pixels_seen += std::count(marker_colours.begin(), marker_colours.end(), v) != 0 ? 1 : 0;
        EXPECT_EQ(marker_pixels_seen, shown_pixels) << "no marker elsewhere";
    }
}

TEST_F(ProjectilesEndToEnd, TheErasePassLeavesNoMarkerOnThePageItCleans) {
    size_t cleaned = 0;
    for (size_t f = 1; f < o().frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // The page the erase pass cleans is the one the frame before drew.
        EXPECT_TRUE(o().frames[f].left_after_erase.empty()) << o().frames[f].left_after_erase.size() << " stale pixels";
        cleaned += o().frames[f - 1].drawn.empty() ? 0 : 1;
    }
    EXPECT_GT(cleaned, frames_played / 2);
}

TEST_F(ProjectilesEndToEnd, TheShootersShotHitsTheHeroAndAddsItsPowerToHisDamage) {
    ASSERT_GT(acc.shot_frame, 0u);
    const FrameSeen& fired = o().frames[acc.shot_frame];
    const Record shot = record(fired, enemy_range_start);
    EXPECT_EQ(shot.type, shot_type) << "the type of graphics 1, plus 1";
    EXPECT_EQ(shot.dx, -shot_speed) << "toward the hero, on his left";
    EXPECT_EQ(shot.dy, 0);
    EXPECT_EQ(shot.life, shot_life);
    EXPECT_EQ(shot.power, shot_power);
    EXPECT_EQ(shot.x, fired.shooter_x + 10 - muzzle_x - view_x) << "from the muzzle";
    EXPECT_EQ(shot.y, fired.shooter_y + muzzle_y - view_y);
    EXPECT_EQ(first_frame_with(o(), shot_type, enemy_range_start, other_range_start - 1, acc.hit_frame + 3),
              o().frames.size())
        << "one volley of one shot";
    ASSERT_GT(acc.hit_frame, acc.shot_frame) << "the account's hit";
    for (size_t f = 0; f < o().frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(o().frames[f].hero_damage, f <= acc.hit_frame ? 0 : shot_power);
    }
}

TEST_F(ProjectilesEndToEnd, TheBombLandsOnTheFloorItsFuseRunsOutAndTheBlastHurtsTheShooter) {
    ASSERT_GT(acc.bomb_frame, 0u);
    const Record bomb = [&] {
        for (uint32_t i = 0; i < enemy_range_start; i++)
            if (record(o().frames[acc.bomb_frame], i).type == bomb_projectile) return record(o().frames[acc.bomb_frame], i);
        return Record{};
    }();
    EXPECT_EQ(bomb.dx, 20) << "lobbed ahead";
    EXPECT_EQ(bomb.dy, -10);
    EXPECT_EQ(bomb.gravity, 2);
    EXPECT_EQ(o().frames[acc.bomb_frame - 1].bombs_held, 2);
    EXPECT_EQ(o().frames[acc.bomb_frame].bombs_held, 1);
    ASSERT_GT(acc.landing_frame, acc.bomb_frame) << "the account's landing";
    EXPECT_EQ(acc.tool_y, hero_row() - 1) << "on the floor row";
    ASSERT_EQ(acc.blast_frame, acc.landing_frame + 31) << "the fuse of 32";
    ASSERT_LT(acc.blast_frame, o().frames.size());
    for (size_t f = acc.bomb_frame; f < o().frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const FrameSeen& now = o().frames[f];
        EXPECT_EQ(now.bomb_state, f < acc.blast_frame ? 1 : 0);
        if (f > acc.landing_frame && f < acc.blast_frame) {
            ASSERT_EQ(now.tools.size(), 1u) << "the burning bomb";
            EXPECT_EQ(now.tools[0].kind, 106);
            EXPECT_EQ(now.tools[0].x, acc.tool_x);
            EXPECT_EQ(now.tools[0].y, acc.tool_y);
            EXPECT_EQ(now.tools[0].timer, 32 - (f - acc.landing_frame)) << "one count a frame in update_tools";
        } else {
            EXPECT_TRUE(now.tools.empty());
        }
    }
    size_t fragments = 0;
    for (uint32_t i = other_range_start; i < projectile_count; i++) {
        const Record r = record(o().frames[acc.blast_frame], i);
        fragments += r.type == hit_projectile && r.state == projectile_flying ? 1 : 0;
    }
    EXPECT_EQ(fragments, 8u);
    // The shooter stands in the blast's reach, x - 33 to x + 15, y - 22 to y + 8.
    const int32_t bx = acc.tool_x + 2, by = acc.tool_y + 2;
    const FrameSeen& blast = o().frames[acc.blast_frame];
    EXPECT_GE(blast.shooter_x, bx - 33);
    EXPECT_LE(blast.shooter_x, bx + 15);
    EXPECT_GE(blast.shooter_y, by - 22);
    EXPECT_LE(blast.shooter_y, by + 8);
    for (size_t f = 0; f < o().frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(o().frames[f].shooter_damage, f < acc.blast_frame ? 0 : 10);
    }
}

}  // namespace
