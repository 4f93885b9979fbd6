// The hero's status on the playfield end to end, headless and native, on a
// builder disc with the synthetic main module: the real main enters a
// playfield from the overworld and the real drop_sprite runs its frame loop
// with the real tool table, pickups, buying, tool drawing, hearts, signs and
// lantern. The tool and heart pictures are the playfield data's small 68000
// routines (status_mark.s, one colour per image) that the interpreter runs.
// In the shop (playfield 4) the hero walks by the --script input, buys the
// bombs with his sword, takes the shop's item 14, answers its got sign and
// is struck by a walker; in the dark playfield 8 he lights the lamp, the
// light rises, and the strike of a walker of the dimming graphics key lowers
// it to where it fades. The projectile routines are this program's doubles
// (nothing here shoots) and update_projectiles is the frame's observer: it
// notes the frame, gives the rubies or the lamp, places an enemy's drop as
// leave_item would, gives the walker its strike and ends the run.
// The signs' font is the level disc's menu icon block's, loaded by the real
// load_menu_icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/core/field_wait.h"
#include "game/combat/sprite_collisions.h"
#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/enemies/walkers.h"
#include "game/items/playfield_tools.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/playfield_entry.h"
#include "guest_programs/enemy_mark.h"
#include "guest_programs/status_mark.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/video.h"
#include "runtime/machine/dispatch.h"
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

// ---- the shop ------------------------------------------------------------------

constexpr uint32_t shop_entry = 6;   // vorn_default_entries(): playfield 4, its view at the top
constexpr uint32_t dark_entry = 7;   // vorn_default_entries(): the dark playfield 8, the hero as in the shop
constexpr uint32_t dark_playfield = 8;
// What the observer plays: the shop's rubies, drop and strike, or the dark
// room's lamp.
enum class Scene { shop, dark };
Scene scene = Scene::shop;
constexpr uint32_t shop_width = 384, shop_cells_x = shop_width / 4;
VornPlace shop() { return vorn_default_entries()[shop_entry]; }
int32_t floor_row() { return shop().hero_y + 1; }   // main adds 1 to the record's y

// The picture of tool image i is a block of colour 26 + i; the hearts are
// images 0 (full) and 1 (half).
uint8_t tool_colour(uint32_t image) { return uint8_t(26 + image); }
constexpr uint32_t mark_size = 8;

// The wares' places (add_bombs_to_buy, add_ropes_to_buy, add_oil_to_buy)
// and the heart container's (vorn_default_perm_tools()[26]).
struct Place {
    int16_t x, y;
};
constexpr Place bombs_place = {34, 47}, ropes_place = {77, 32}, oil_place = {47, 32};
constexpr uint32_t heart_tool = 26;
// The enemy's drop, placed in the frame drop_frame: one ruby, image 2.
constexpr Place drop_place = {20, 30};
constexpr uint32_t drop_frame = 6;
constexpr uint8_t drop_image = 2;
// The rubies the test gives the hero in the first frame.
constexpr uint16_t given_rubies = 50;

// The hero's collision records: the reach on row 7 of his image, all 18
// columns, so that from the floor row he touches the bombs ware (rows 45
// to 52 of map y 47) and nothing at map y 32; his body fills every row.
constexpr uint8_t reach_row = 7, reach_width = 18;
// The walker (type 1, slot 1, no combat kind of its own) patrols the hero's
// floor; the observer gives it its strike (hit power 1) once its hotspot
// lies within the hero's body, and the real check_sprite_collisions finds
// the hit.
constexpr uint32_t walker = 1;
constexpr int32_t left_wall = 48, right_wall = 90, walker_start = 70;
constexpr uint8_t cell_floor = 5, cell_stair = 1, cell_wall = 57;

std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    auto cell = [&](int32_t x, int32_t y) -> char& { return m[size_t(y) * shop_cells_x + size_t(x)]; };
    for (int32_t x = 0; x < left_wall; x++) cell(x, floor_row()) = char(cell_floor);
    for (int32_t x = left_wall; x <= right_wall; x++) cell(x, floor_row()) = char(cell_stair);
    for (int32_t y : {floor_row() - 1, floor_row()}) {
        cell(left_wall, y) = char(cell_wall);
        cell(right_wall, y) = char(cell_wall);
    }
    return m;
}

// The playfield's definitions: the walker, with the graphics of the key
// list's first key, `walker_key`.
std::string playfield_info_bytes(int32_t walker_key) {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(i == 0 ? walker_key : graphics_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    const size_t d = 32;
    b[d + sprite_definition::type] = 1;
    put16(b, d + sprite_definition::graphics_key, uint32_t(walker_key));
    put16(b, d + sprite_definition::start_x, uint32_t(walker_start));
    put16(b, d + sprite_definition::start_y, uint32_t(floor_row()));
    b[d + sprite_definition::layer] = 1;
    b[d + sprite_definition::frame_delay] = 1;
    put16(b, d + sprite_definition::present, 1);
    b[d + sprite_definition::sleep_mode_1] = 3;   // awake
    b[d + sprite_definition::sleep_mode_2] = 3;
    b[d + sprite_definition::combat_kind] = 0;    // no combat of its own
    put16(b, d + walker_definition::direction, facing_left);
    put16(b, d + walker_definition::range_left, uint32_t(left_wall - 10));
    put16(b, d + walker_definition::range_right, uint32_t(right_wall + 10));
    put16(b, d + walker_definition::turn_chance, 0);
    return b;
}

// font_draw draws the font's ink in colour 7.
constexpr int font_ink = 7;
// The shop's item-giving tool gives item 14, and the got sign names it.
constexpr uint32_t given_item = 14;

const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};

// ---- what the run showed -----------------------------------------------------------

struct Tool {
    int16_t map_x, map_y;
    uint8_t image, kind, on_screen, erase_left;
    uint16_t timer;
    bool operator==(const Tool&) const = default;
};
// Each frame as the observer sees it: after update_tools, draw_tools and the
// sprites into the page being built, before the hearts and signs.
struct FrameSeen {
    uint32_t page;                      // page_A: the page on show
    std::array<Tool, tool_records> tools;
    // In the shop: the shown page, 384 x 240, the last frame's whole picture,
    // and the page being built, as far as drawn.
    std::vector<uint8_t> shown, building;
    uint16_t rubies, bombs;
    int32_t damage, hearts;
    uint8_t got_pending, got_state;
    uint16_t item_14;
    int32_t hero_x;
    int32_t lantern_level, lantern_icf;
    int32_t decoder_icf;                // plane B's contrast in the video decoder
    std::array<int32_t, 2> table_icf;   // the level of the ICF instruction in line 0 of lct_B0 and lct_B1, -1: none
};
struct Observed {
    std::vector<std::string> calls;
    std::vector<FrameSeen> frames;
    size_t strike_frame = 0;            // 0: none
    size_t sign_frame = 0;              // the first frame that draws the got sign, 0: none
    std::vector<std::pair<size_t, uint64_t>> dumps;   // (frame, field whose dump shows it)
};
Observed seen;

std::vector<uint8_t> page_pixels(uint32_t offset) {
    std::vector<uint8_t> p(size_t(shop_width) * lines);
    for (uint32_t y = 0; y < lines; y++)
        guest_copy_out(p.data() + size_t(y) * shop_width, draw_buffer + offset + plane_A_stride * y, shop_width);
    return p;
}

// The frames whose pictures are dumped: picture_frame, the got sign's
// frame and the frame after the strike. The strike comes after the sign.
constexpr size_t picture_frame = 10, strike_after = 45;
size_t frames_to_play = 0;

}  // namespace

std::vector<std::string>& noted_calls() { return seen.calls; }


NOTING_ZERO_DOUBLE(seen.calls, check_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, clear_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, draw_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, erase_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, init_environment_projectiles)

// update_projectiles(): the frame's observer.
ROUTINE_DECL(test_status_observer, update_projectiles_at);
ROUTINE(test_status_observer)
    COUNT(1);
    {
        FrameSeen f;
        f.page = page_A;
        for (uint32_t i = 0; i < tool_records; i++) {
            const uint32_t r = tool_record(i);
            f.tools[i] = {int16_t(read16(r + tool_map_x)), int16_t(read16(r + tool_map_y)), read8(r + tool_image),
                          read8(r + tool_kind), read8(r + tool_on_screen), read8(r + tool_erase_left),
                          read16(r + tool_timer)};
        }
        if (scene == Scene::shop) {
            f.shown = page_pixels(page_A * 99840 + 32);
            f.building = page_pixels((1 - page_A) * 99840 + 32);
        }
        f.rubies = rubies;
        f.bombs = item_7;
        f.damage = slot_damage[0];
        f.hearts = life_hearts;
        f.got_pending = got_sign_pending;
        f.got_state = got_sign_state;
        f.item_14 = item_quantity[given_item];
        f.hero_x = hero_map_x;
        f.lantern_level = lantern_level;
        f.lantern_icf = lantern_icf;
        f.decoder_icf = decoder.plane[1].icf;
        for (uint32_t t = 0; t < 2; t++) {
            const LctRecord& table = lct_table[t == 0 ? lct_B0 : lct_B1];
            f.table_icf[t] = -1;
            for (uint32_t column = 0; column < 8 && column < table.entries.size(); column++)
                if (table.entries[column] >> 24 == icf_B_instruction >> 24) f.table_icf[t] = int32_t(table.entries[column] & 63);
        }
        const size_t k = seen.frames.size();
        seen.frames.push_back(std::move(f));
        // The rubies the hero comes with; in the dark room the lamp without
        // oil, chosen as the subscreen would.
        if (k == 0 && scene == Scene::shop) rubies = given_rubies;
        if (k == 0 && scene == Scene::dark) {
            item_quantity[0] = 1;
            selected_tool = 0;
        }
        // The walker's strike, once its hotspot row lies over the hero's body.
        const int32_t ax = slot_x[walker] - pf_x;
        const bool strike_due = scene == Scene::shop ? k > strike_after
                                                     : lantern_level >= 32 && lantern_level <= lantern_peak;
        if (strike_due && seen.strike_frame == 0 && ax < slot_x[0] + 17 && ax + 17 > slot_x[0]) {
            seen.strike_frame = k;
            slot_hit_power[walker] = 1;
        }
        // The dumps of the named frames: from the next field on; the last
        // field before the next frame's observer shows the frame's picture.
        if (host_options.dump_every != 0) {
            seen.dumps.push_back({k - 1, presented_count});
            host_options.dump_every = 0;
        }
        const bool sign_frame = got_sign_pending != 0 && seen.sign_frame == 0;
        if (sign_frame) seen.sign_frame = k;
        const bool named = k == picture_frame || sign_frame || (seen.strike_frame != 0 && k == seen.strike_frame + 1);
        if (scene == Scene::shop && named) {
            host_options.dump_every = 1;
            host_options.dump_from = int32_t(presented_count + 1);
        }
    }
    if (seen.frames.size() == frames_to_play) {
        push32(0);
        CALL(lib_exit);
    }
    if (scene != Scene::shop || seen.frames.size() != drop_frame + 1) goto done;
    // The enemy's drop, as leave_item places it.
    push_args({1, drop_image, uint32_t(drop_place.x), uint32_t(drop_place.y), drop_image, 80});
    CALL(add_to_playfield_tools);
    A7 += 24;
  done:
    RTS();
END_DOUBLE(test_status_observer)

namespace {

struct SceneRun {
    fs::path dir;
    bool ok = false;
    int status = -1;
    std::string log;
    Observed seen;
};

constexpr int32_t field_limit = 4000;

SceneRun run_scene(Scene played, const std::string& tag, const std::string& script, size_t frames) {
    SceneRun r;
    r.dir = fresh_folder(tag.c_str());
    const fs::path& dir = r.dir;
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "info.bin",
               playfield_info_bytes(played == Scene::shop ? graphics_keys[0] : int32_t(dimming_graphics_key)));
    write_file(dir / "graphics.bin", graphics_bytes(guest_enemy_mark, guest_enemy_mark_size));
    write_level_files(dir);
    write_file(dir / "macros.bin", macro_block_bytes(block_macros));
    write_file(dir / "hero.bin", walk_level::hero_graphics_bytes());
    write_file(dir / "hero_cmap.bin", collision_block_bytes(0xFFFF, reach_row * 18, reach_width));
    std::string enemies;
    for (int b = 0; b < 3; b++) enemies += collision_block_bytes(0, reach_row * 18, reach_width);
    write_file(dir / "enemy_cmaps.bin", enemies);
    write_file(dir / "tools.bin", tool_pictures_bytes(guest_status_mark, guest_status_mark_size, 1, tool_colour));
    write_menu_icon_file(dir);
    write_file(dir / "map.bin", map_bytes());
    PlayfieldFiles files;
    files.playfield = played == Scene::shop ? shop_playfield : dark_playfield;
    files.hero_cmaps = "hero_cmap.bin";
    files.collision_blocks = "enemy_cmaps.bin";
    files.tool_pictures = "tools.bin";
    files.menu_icons = "menu.bin";
    std::string bin = native(dir / "status.bin");
    std::string error;
    r.ok = discbuild_write(disc_description(files), native(dir), bin, native(dir / "status.cue"), &error);
    EXPECT_TRUE(r.ok) << error;
    if (!r.ok) return r;
    seen = Observed{};
    frames_to_play = frames;
    entries_chosen = {played == Scene::shop ? shop_entry : dark_entry};
    scene = played;
    presented_count = 0;
    tall_level_logged = false;
    // The real set_life_hearts, load_tool_imagery and load_menu_icons serve,
    // not the shared doubles.
    for (NativeFunction f : {sattenuation, init_audio, play_overworld_music, stop_overworld_music,
                             test_set_life_hearts, test_load_tool_imagery, test_load_menu_icons})
        withdraw_routine(f);
    ProgramRun run = run_installed_program(
        program, {"--headless", "--frames", std::to_string(field_limit), "--script", script, bin});
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    log_level = 1;
    return r;
}

// A suite of tests over one run, made by its first case.
template <class Suite>
class SceneSuite : public OneRunSuite<Suite, SceneRun> {
  protected:
    using OneRunSuite<Suite, SceneRun>::run;
    void SetUp() override {
        this->run_once([] { return run_scene(Suite::scene(), Suite::tag(), Suite::script(), Suite::frames()); });
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(run.seen.frames.size(), Suite::frames()) << run.log;
    }
    const Observed& s() const { return run.seen; }
};


// ---- the pictures the tests draw -----------------------------------------------------

// A picture of plane A's page: the colour index of each pixel the test
// knows, -1 where it does not say.
struct Picture {
    std::vector<int> index = std::vector<int>(size_t(shop_width) * lines, -1);
    void set(int x, int y, int c) { index[size_t(y) * shop_width + size_t(x)] = c; }
    void block(int x, int y, int w, int h, int c) {
        for (int j = y; j < y + h; j++)
            for (int i = x; i < x + w; i++) set(i, j, c);
    }
};

// The picture of a tool at playfield place p (the view is the playfield's
// top-left corner) and of the hearts.
void mark(Picture& p, Place at, uint32_t image) { p.block(4 * at.x, 4 * at.y, mark_size, mark_size, tool_colour(image)); }
void no_mark(Picture& p, Place at) { p.block(4 * at.x, 4 * at.y, mark_size, mark_size, 0); }
void hearts(Picture& p, uint32_t full, bool half) {
    const std::array<int32_t, 8> columns = vorn_default_heart_columns();
    for (uint32_t i = 0; i < full + (half ? 1 : 0); i++)
        p.block(4 * columns[i], 4 * vorn_default_heart_row, mark_size, mark_size, tool_colour(i < full ? 0 : 1));
}

Place perm_place(uint32_t tool) { return {vorn_default_perm_tools()[tool].x, vorn_default_perm_tools()[tool].y}; }
uint8_t perm_image(uint32_t tool) { return vorn_default_perm_tools()[tool].image; }
constexpr uint32_t amulet_tool = 46;   // the block that gives item 14 and names it

// The got sign as draw_outlined_box and font_draw make it: two rings of
// colour 3, the inside of colour 1, the two texts with the sign font.
// The menu icon block's font (menu_icon_block_bytes): each glyph
// menu_glyph_width wide, its ink one row.
int text_width(const std::string& t) { return int(t.size()) * int(menu_glyph_width + 1); }
void text(Picture& p, const std::string& t, int x, int y) {
    for (char c : t) {
        if (menu_glyph_row(c) >= 0) p.block(x, y + menu_glyph_row(c), int(menu_glyph_width), 1, font_ink);
        x += int(menu_glyph_width) + 1;
    }
}
std::string got_text(int line) {
    const VornItemName name = vorn_default_item_names()[given_item];
    return line == 0 ? name.first : name.second;
}
struct Box {
    int left, top, right, bottom;
};
Box got_box() {
    const int half = (text_width(got_text(0)) + text_width(got_text(1)) + 44) / 2;
    return {192 - half, 100, 192 + half, 138};
}
void got_sign(Picture& p) {
    const Box b = got_box();
    p.block(b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1, 3);
    p.block(b.left + 2, b.top + 2, b.right - b.left - 3, b.bottom - b.top - 3, 1);
    text(p, got_text(0), b.left + 20, 104);
    text(p, got_text(1), b.left + text_width(got_text(0)) + 24, 104);
}

// The page shows the picture where it says anything; the first pixel that
// differs is reported.
void expect_page(const std::vector<uint8_t>& page, const Picture& p, const std::string& what) {
    ASSERT_EQ(page.size(), p.index.size());
    for (size_t i = 0; i < page.size(); i++)
        if (p.index[i] >= 0 && page[i] != p.index[i]) {
            ADD_FAILURE() << what << ": pixel (" << i % shop_width << ", " << i / shop_width << ") is "
                          << int(page[i]) << ", expected " << p.index[i];
            return;
        }
}
bool block_is(const std::vector<uint8_t>& page, Place at, uint8_t colour) {
    for (int y = 4 * at.y; y < 4 * at.y + int(mark_size); y++)
        for (int x = 4 * at.x; x < 4 * at.x + int(mark_size); x++)
            if (page[size_t(y) * shop_width + size_t(x)] != colour) return false;
    return true;
}

// Colours 1 to 8 are the sprite layer's cycled ones (vorn_default_sprite_cycle_words).
constexpr int last_cycled = 8;

// A dump shows the picture: each page pixel two dump pixels wide, two
// lines down; a fixed colour as plane A's palette gives it, a cycled one
// the same colour wherever it lies and another than the other cycled ones.
void expect_dump_shows(const fs::path& saves, uint64_t field, const Picture& p, const std::string& what) {
    const std::vector<uint32_t> frame = read_dump(dump_path(saves, field));
    ASSERT_EQ(frame.size(), size_t(frame_width) * frame_height) << what << ": dump " << field;
    std::map<int, uint32_t> cycled;
    for (uint32_t y = 0; y + 2 < uint32_t(frame_height); y++)
        for (uint32_t x = 0; x < shop_width; x++) {
            const int i = p.index[size_t(y) * shop_width + x];
            if (i < 0) continue;
            for (uint32_t half = 0; half < 2; half++) {
                const uint32_t got = frame[size_t(y + 2) * frame_width + 2 * x + half];
                uint32_t want = i > last_cycled || i == 0 ? shown_colour(plane_A_colour(uint32_t(i))) : 0;
                if (i >= 1 && i <= last_cycled) want = cycled.emplace(i, got).first->second;
                if (i == 0) continue;   // plane B shows through
                if (got != want) {
                    ADD_FAILURE() << what << " (dump " << field << "): pixel (" << x << ", " << y << ") is " << std::hex
                                  << got << ", expected " << want << " for colour " << std::dec << i;
                    return;
                }
            }
        }
    std::set<uint32_t> distinct;
    for (auto [i, c] : cycled) distinct.insert(c);
    EXPECT_EQ(distinct.size(), cycled.size()) << what << ": cycled colours told apart";
}

// ---- the tests ---------------------------------------------------------------------

class ShopEndToEnd : public SceneSuite<ShopEndToEnd> {
  public:
    static Scene scene() { return Scene::shop; }
    static std::string tag() { return "status_shop"; }
    // Right from the second frame for 96 fields, to the bombs ware; the
    // sword at 250 (the bombs) and 280 (item 14 beside them); a press for
    // the got sign at 300.
    static std::string script() { return "150:R:96,250:1:6,280:1:6,300:1:6"; }
    // Past the drop's end (frame 85) and the strike (frame 97).
    static size_t frames() { return 104; }

  protected:
    const std::vector<uint8_t>& picture_of(size_t k) const { return s().frames.at(k + 1).shown; }
    size_t bought_frame() const {
        for (size_t k = 1; k < s().frames.size(); k++)
            if (s().frames[k].rubies != given_rubies) return k - 1;
        return 0;
    }
};

TEST_F(ShopEndToEnd, TheWaresTakeRecordsZeroToTwoAndTheShopsToolsFollow) {
    const FrameSeen& f = s().frames[0];
    EXPECT_EQ(f.tools[0], (Tool{bombs_place.x, bombs_place.y, 6, 106, 1, 0, 0}));
    EXPECT_EQ(f.tools[1], (Tool{ropes_place.x, ropes_place.y, 8, 108, 1, 0, 0}));
    EXPECT_EQ(f.tools[2], (Tool{oil_place.x, oil_place.y, 7, 107, 1, 0, 0}));
    // The permanent tools of playfield 4 in the order of perm_tool_places.
    EXPECT_EQ(f.tools[3], (Tool{perm_place(heart_tool).x, perm_place(heart_tool).y, 0, heart_tool, 1, 0, 0}));
    EXPECT_EQ(f.tools[4], (Tool{perm_place(amulet_tool).x, perm_place(amulet_tool).y, perm_image(amulet_tool),
                                amulet_tool, 1, 0, 0}));
    for (uint32_t i = 5; i < tool_records; i++) EXPECT_EQ(f.tools[i].kind, tool_free) << i;
    // The real set_life_hearts (three containers, no heart experience),
    // load_tool_imagery and load_menu_icons served, not the shared doubles.
    EXPECT_EQ(f.hearts, 3);
    for (const char* shared : {"set_life_hearts", "load_tool_imagery", "load_menu_icons"})
        EXPECT_EQ(std::count(s().calls.begin(), s().calls.end(), shared), 0) << shared;
    // The first frame's picture: each tool's picture routine drew its mark,
    // the hearts three full ones.
    Picture p;
    mark(p, bombs_place, 6);
    mark(p, ropes_place, 8);
    mark(p, oil_place, 7);
    mark(p, perm_place(heart_tool), 0);
    mark(p, perm_place(amulet_tool), perm_image(amulet_tool));
    hearts(p, 3, false);
    expect_page(picture_of(0), p, "frame 0");
}

TEST_F(ShopEndToEnd, BuyingTheBombsLowersTheRubiesAndTheWareComesBackOnThe15thUpdate) {
    const size_t b = bought_frame();
    ASSERT_GT(b, 1u) << "nothing bought";
    const std::vector<FrameSeen>& fr = s().frames;
    // The hero's sword reached the ware from where he stood.
    EXPECT_GE(fr[b].hero_x, bombs_place.x - 9);
    EXPECT_LE(fr[b].hero_x, bombs_place.x + 11);
    for (size_t k = 1; k <= b; k++) {
        EXPECT_EQ(fr[k].rubies, given_rubies) << k;
        EXPECT_EQ(fr[k].bombs, 2u) << k;
    }
    // 20 rubies for three bombs; the ware's record waits for its two
    // erasures, the sold-out bombs lie in the next free record with timer 16.
    const FrameSeen& after = fr[b + 1];
    EXPECT_EQ(after.rubies, given_rubies - 20);
    EXPECT_EQ(after.bombs, 5u);
    EXPECT_EQ(after.tools[0].kind, tool_free);
    EXPECT_EQ(after.tools[0].erase_left, 2u) << "one erasure done";
    EXPECT_EQ(fr[b + 2].tools[0].erase_left, 0u) << "both pages erased";
    EXPECT_EQ(after.tools[6], (Tool{bombs_place.x, bombs_place.y, 25, 125, 1, 0, 15}));
    EXPECT_EQ(after.got_pending, 0u) << "a purchase names nothing";
    // The ware's picture: drawn up to the frame of the touch, gone from both
    // pages after, the sold-out mark never drawn; the ware back on the 15th
    // update, the placeholder deleted after it.
    EXPECT_TRUE(block_is(fr[b].building, bombs_place, tool_colour(6)));
    const size_t back = b + 15;
    for (size_t k = b + 1; k < back; k++) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        EXPECT_TRUE(block_is(fr[k].building, bombs_place, 0));
        EXPECT_TRUE(block_is(fr[k + 1].shown, bombs_place, 0));
        EXPECT_EQ(fr[k].tools[6].kind, 125u);
    }
    EXPECT_EQ(fr[back].tools[0], (Tool{bombs_place.x, bombs_place.y, 6, 106, 1, 0, 0}));
    EXPECT_TRUE(block_is(fr[back].building, bombs_place, tool_colour(6)));
    EXPECT_EQ(fr[back].tools[6].kind, tool_free);
    EXPECT_EQ(fr[back].tools[6].erase_left, 2u);
    for (const FrameSeen& f : fr)
        for (const std::vector<uint8_t>* page : {&f.shown, &f.building})
            EXPECT_EQ(std::count(page->begin(), page->end(), tool_colour(25)), 0);
}

TEST_F(ShopEndToEnd, TheDroppedItemFlashesBelowTimer32AndVanishesOnThe79thUpdate) {
    const std::vector<FrameSeen>& fr = s().frames;
    // Placed after the draw of drop_frame; the 79th update is drop_frame + 79's.
    const size_t gone = drop_frame + 79;
    ASSERT_GT(fr.size(), gone + 3);
    for (size_t k = drop_frame + 1; k < gone; k++) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        const uint16_t timer = uint16_t(80 - (k - drop_frame));
        EXPECT_EQ(fr[k].tools[5], (Tool{drop_place.x, drop_place.y, drop_image, 102, 1, 0, timer}));
        const bool drawn = timer >= 32 || timer % 2 == 0;
        EXPECT_EQ(block_is(fr[k].building, drop_place, tool_colour(drop_image)), drawn);
        EXPECT_EQ(block_is(picture_of(k), drop_place, tool_colour(drop_image)), drawn);
        if (!drawn) {
            EXPECT_TRUE(block_is(fr[k].building, drop_place, 0));
        }
    }
    EXPECT_EQ(fr[gone].tools[5].kind, tool_free);
    EXPECT_EQ(fr[gone].tools[5].erase_left, 2u) << "deleted while shown";
    EXPECT_EQ(fr[gone + 1].tools[5].erase_left, 0u) << "free after one more erasure";
    for (size_t k = gone; k + 1 < fr.size(); k++) {
        EXPECT_TRUE(block_is(fr[k].building, drop_place, 0)) << k;
        EXPECT_TRUE(block_is(fr[k + 1].shown, drop_place, 0)) << k;
    }
}

TEST_F(ShopEndToEnd, TheGotSignOfTheShopsItemIsShownAnsweredAndTakenOut) {
    const size_t g = s().sign_frame;
    ASSERT_GT(g, bought_frame()) << "no got sign after the purchase";
    const std::vector<FrameSeen>& fr = s().frames;
    ASSERT_GT(fr.size(), g + 2);
    // Taken in the frame before: item 14 held, the record waiting for its
    // second erasure.
    EXPECT_EQ(fr[g - 1].item_14, 0u);
    EXPECT_EQ(fr[g].item_14, 1u);
    EXPECT_EQ(fr[g].tools[4].kind, tool_free);
    EXPECT_EQ(fr[g].tools[4].erase_left, 2u);
    EXPECT_EQ(fr[g].got_pending, 1u);
    EXPECT_EQ(fr[g].got_state, 0u);
    // The sign in its frame's picture, drawn over the oil ware's mark.
    Picture p;
    got_sign(p);
    expect_page(picture_of(g), p, "the got sign");
    // Answered (state 1, pending cleared), state 2 at the end of that frame;
    // taken out of its page at the end of the next one.
    EXPECT_EQ(fr[g + 1].got_pending, 0u);
    EXPECT_EQ(fr[g + 1].got_state, 2u);
    EXPECT_EQ(fr[g + 2].got_state, 0u);
    Picture cleared;
    const Box b = got_box();
    cleared.block(b.left, b.top, b.right - b.left + 1, b.bottom - b.top + 1, 0);
    mark(cleared, oil_place, 7);   // drawn again before the sprites
    ASSERT_EQ(fr[g + 2].page, fr[g].page);
    expect_page(fr[g + 2].building, cleared, "the sign's page two frames on");
}

TEST_F(ShopEndToEnd, TheWalkersStrikeTakesHalfAHeart) {
    const size_t k = s().strike_frame;
    ASSERT_NE(k, 0u) << "the walker never came within the hero";
    const std::vector<FrameSeen>& fr = s().frames;
    ASSERT_GT(fr.size(), k + 2);
    EXPECT_EQ(fr[k].damage, 0);
    EXPECT_EQ(fr[k + 1].damage, 1) << "hero_hit from check_sprite_collisions";
    EXPECT_EQ(fr[k + 1].hearts, 3);
    Picture before, after;
    hearts(before, 3, false);
    hearts(after, 2, true);
    expect_page(picture_of(k), before, "the hearts before the strike");
    expect_page(picture_of(k + 1), after, "the hearts after the strike");
}

TEST_F(ShopEndToEnd, TheNamedFramesDumpsShowTheMarksTheSignAndTheHearts) {
    const fs::path saves = run.dir / "program" / "saves";
    std::map<size_t, uint64_t> dumps(s().dumps.begin(), s().dumps.end());
    const size_t g = s().sign_frame, k = s().strike_frame;
    for (size_t frame : {picture_frame, g, k + 1}) ASSERT_EQ(dumps.count(frame), 1u) << frame;
    // All the tools and the drop (timer 76), three hearts.
    Picture first;
    mark(first, bombs_place, 6);
    mark(first, ropes_place, 8);
    mark(first, oil_place, 7);
    mark(first, perm_place(heart_tool), 0);
    mark(first, perm_place(amulet_tool), perm_image(amulet_tool));
    mark(first, drop_place, drop_image);
    hearts(first, 3, false);
    expect_dump_shows(saves, dumps[picture_frame], first, "frame " + std::to_string(picture_frame));
    // The sign over the ropes and the heart container, the bombs sold.
    Picture sign;
    got_sign(sign);
    mark(sign, ropes_place, 8);
    mark(sign, perm_place(heart_tool), 0);
    hearts(sign, 3, false);
    expect_dump_shows(saves, dumps[g], sign, "the got sign");
    // Half a heart gone, the bombs back, the drop gone.
    Picture struck;
    hearts(struck, 2, true);
    mark(struck, bombs_place, 6);
    no_mark(struck, drop_place);
    expect_dump_shows(saves, dumps[k + 1], struck, "after the strike");
}


// The dark playfield 8: the hero walks to where he stands in the shop and
// lights the lamp without oil (button 2 with the lamp chosen); at full light
// the walker, of the dimming graphics key 70, strikes him, which lowers the
// light to the start of its fall.
class DarkRoomEndToEnd : public SceneSuite<DarkRoomEndToEnd> {
  public:
    static Scene scene() { return Scene::dark; }
    static std::string tag() { return "status_dark"; }
    static std::string script() { return "150:R:96,260:2:6"; }
    // Past the fall after the strike (lit in frame 32, struck in frame 97).
    static size_t frames() { return 140; }
};

// The brightness the lantern's level gives with the lamp without oil
// (peak 320): the rise 1, 3 .. 61 above the peak, full light from the
// peak down to 32, the fall 62 .. 2, darkness at 0.
int32_t lamp_brightness(int32_t level) {
    constexpr int32_t peak = 320;
    if (level >= 32 && level <= peak) return 63;
    if (level == 0) return 0;
    if (level <= peak) return 2 * level;
    return 63 - 2 * (level - peak);
}

TEST_F(DarkRoomEndToEnd, TheLampsLightRisesAndTheDimmingStrikeFadesItInPlaneBsContrast) {
    const std::vector<FrameSeen>& fr = s().frames;
    size_t lit = 0;
    for (size_t k = 0; k < fr.size() && lit == 0; k++)
        if (fr[k].lantern_level != 0) lit = k;
    ASSERT_NE(lit, 0u) << "the lamp was never lit";
    const size_t struck = s().strike_frame;
    ASSERT_GT(struck, lit + 31) << "the strike comes at full light";
    ASSERT_GT(fr.size(), struck + 35);
    // Dark before: the level 0 from the playfield's start (no lamp then).
    for (size_t k = 1; k < lit; k++) {
        EXPECT_EQ(fr[k].lantern_icf, 0) << k;
        EXPECT_EQ(fr[k].decoder_icf, 0) << k;
    }
    // light_lantern from darkness: 320 + 32, then one level down a frame
    // until the strike takes it to 32; one level down a frame again.
    ASSERT_EQ(fr[lit].lantern_level, 352);
    EXPECT_EQ(fr[struck + 1].lantern_level, 32);
    EXPECT_EQ(fr[struck + 1].damage, 1);
    std::vector<int32_t> course;
    for (size_t k = lit + 1; k < fr.size(); k++) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        const FrameSeen& f = fr[k];
        const int32_t level = k <= struck ? 352 - int32_t(k - lit) : std::max(32 - int32_t(k - struck - 1), 0);
        EXPECT_EQ(f.lantern_level, level);
        EXPECT_EQ(f.lantern_icf, lamp_brightness(level));
        // The frame before wrote it into both page tables' line 0, and the
        // decoder showed plane B with it.
        EXPECT_EQ(f.table_icf[0], f.lantern_icf);
        EXPECT_EQ(f.table_icf[1], f.lantern_icf);
        EXPECT_EQ(f.decoder_icf, f.lantern_icf);
        course.push_back(f.decoder_icf);
    }
    std::vector<int32_t> expected;
    for (int32_t n = 1; n <= 31; n++) expected.push_back(2 * n - 1);   // the rise
    expected.insert(expected.end(), struck + 1 - lit - 31, 63);        // full light, the struck frame's too
    for (int32_t n = 31; n >= 1; n--) expected.push_back(2 * n);       // the fall from 32
    expected.resize(course.size(), 0);                                 // dark again
    EXPECT_EQ(course, expected);
}

}  // namespace
