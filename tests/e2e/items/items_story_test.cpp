// Keys, tools, areas, drops and events end to end, headless and native, on a
// builder disc with the synthetic main module: the real start-up and main
// enter playfield 11 at entry 11 and the real drop_sprite runs the visit with
// the hero walking to the --script input. The real playfield tool routines
// place the module's permanent tools of the playfield (the key of the door
// 79 and the tool of area 12) and draw them through the playfield's tool
// pictures; the sword (the real thrust and collision passes) strikes the
// enemy, whose event the real start_anim chooses and whose drop the real
// combat pass and leave_item place; the sword takes the key and the area
// tool through the real pick_up_perm_tool; the real can_open_door asks
// check_for_key at the door. The projectiles, the hearts, the lantern, the
// subscreen and the event animation's playing are this program's doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/enemies/walkers.h"
#include "game/items/keys.h"
#include "game/items/perm_tools.h"
#include "game/items/playfield_tools.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/overworld/map_view.h"
#include "game/playfield/playfield_entry.h"
#include "guest_programs/enemy_mark.h"
#include "guest_programs/tool_mark.h"
#include "host/host_main.h"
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
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

using namespace level_disc;

// ---- the level ----------------------------------------------------------------

constexpr uint32_t items_pf = 11, items_entry = 11;   // vorn_default_entries()
constexpr uint32_t key_tool = 0, area_tool = 12, area_index = 14;

VornPlace entry() { return vorn_default_entries()[items_entry]; }
int32_t start_x() { return entry().hero_x; }
int32_t hero_row() { return entry().hero_y + 1; }   // main adds 1 to the record's y

// The hero's floor, and the door marker 79 above it at door_x, where the
// door run's first walk stops.
constexpr uint8_t cell_floor = 5, cell_door = 79;
constexpr int32_t door_x = 75;

// The enemy: a walker (type 1) in slot 1 on the hero's floor, drawn in layer
// 1, that dies quietly (combat kind 5) once its damage is above 0 and then
// leaves drop kind 1, pickup 2.
constexpr uint32_t enemy_slot = 1;
constexpr int32_t enemy_start = 74, enemy_left = 72, enemy_right = 76;
constexpr uint8_t quiet_kill = 5, drop_kind = 1;
constexpr uint32_t drop_pickup = 2;
constexpr uint32_t life_threshold = 108;   // sprite_definition: the quiet kill's word

// The collision blocks: the hero's sword reaches 6 columns from column 12 of
// row 10 of his image; the enemy's body fills its image.
constexpr uint8_t sword_row = 10, sword_column = 12, sword_width = 6;

// Tool picture i is a 16 x 16 block of colour 40 + i.
uint8_t tool_colour(uint32_t image) { return uint8_t(40 + image); }

// The keys of the four graphics blocks: keys the vulnerability table covers.
constexpr int32_t enemy_keys[4] = {10, 20, 30, 40};

std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    auto cell = [&](int32_t x, int32_t y) -> char& { return m[size_t(y) * map_width + size_t(x)]; };
    for (int32_t x = start_x() - 20; x < start_x() + 60; x++) cell(x, hero_row()) = char(cell_floor);
    cell(door_x, hero_row() - 1) = char(cell_door);
    return m;
}

std::string playfield_info_bytes() {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(enemy_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    const size_t d = 32 + sprite_definition::size * (enemy_slot - 1);
    b[d + sprite_definition::type] = 1;
    put16(b, d + sprite_definition::graphics_key, uint32_t(enemy_keys[0]));
    put16(b, d + sprite_definition::start_x, uint32_t(enemy_start));
    put16(b, d + sprite_definition::start_y, uint32_t(hero_row()));
    b[d + sprite_definition::layer] = 1;
    b[d + sprite_definition::frame_delay] = 1;
    put16(b, d + sprite_definition::present, 1);
    b[d + sprite_definition::sleep_mode_1] = 3;   // awake
    b[d + sprite_definition::sleep_mode_2] = 3;
    b[d + sprite_definition::combat_kind] = char(quiet_kill);
    b[d + sprite_definition::item] = char(drop_kind);
    put16(b, d + life_threshold, 0);
    put16(b, d + walker_definition::direction, facing_right);
    put16(b, d + walker_definition::range_left, uint32_t(enemy_left));
    put16(b, d + walker_definition::range_right, uint32_t(enemy_right));
    put16(b, d + walker_definition::turn_chance, 0);
    return b;
}

const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};

std::string padded(std::string b, size_t sectors) {
    b.resize(sectors * sector_bytes, '\0');
    return b;
}

// ---- what the run showed ----------------------------------------------------------

struct ToolSeen {
    uint8_t kind, image;
    int16_t x, y;
    bool operator==(const ToolSeen&) const = default;
};
// Each frame at its end (the erase pass), after the flip: `field` is the
// next field, whose dump (when asked for) shows the page drawn in it.
struct FrameSeen {
    uint64_t field;
    int32_t hero_x, view_x, view_y;
    uint32_t enemy_alive, enemy_damage;
    int32_t enemy_x, enemy_y;
    std::vector<ToolSeen> tools;
    bool key_flag, area_flag;
    uint8_t area_open, leave;
    int32_t saved_cursor_x, saved_cursor_y, saved_scroll_x, saved_scroll_y;
    bool dumped;
};
struct Observed {
    std::vector<std::string> calls;
    std::vector<FrameSeen> frames;
    std::vector<int32_t> animations;        // play_animation's numbers
    std::vector<size_t> animation_frames;   // the frames seen before each
    uint64_t door_dumps_from = 0, door_dumps_to = 0;   // fields dumped while the hero is at the shut door
};
Observed seen;

bool experience_set(uint32_t n) { return (experiences[n / 8] >> (n % 8)) & 1; }


}  // namespace

std::vector<std::string>& noted_calls() { return seen.calls; }

// The routines the items' run leaves out: each notes its call and answers 0.

NOTING_ZERO_DOUBLE(seen.calls, call_subscreen)
NOTING_ZERO_DOUBLE(seen.calls, check_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, clear_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, dim_lantern)
NOTING_ZERO_DOUBLE(seen.calls, draw_life_hearts)
NOTING_ZERO_DOUBLE(seen.calls, draw_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, erase_life_hearts)
NOTING_ZERO_DOUBLE(seen.calls, init_environment_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, lantern_brightness)
NOTING_ZERO_DOUBLE(seen.calls, update_projectiles)
NOTING_ZERO_DOUBLE(seen.calls, win_game)

namespace {

// The frames dumped: the one in which the key is taken and the second after
// it, the first with the enemy's drop; while the hero stands at the door
// with the key not yet taken, every fourth field.
int32_t key_taken_frame = -1, drop_frame = -1;

void choose_dumps(const FrameSeen& f, size_t index) {
    if (key_taken_frame < 0 && f.key_flag) key_taken_frame = int32_t(index);
    bool has_drop = false;
    for (const ToolSeen& t : f.tools) has_drop = has_drop || t.kind >= 100;
    if (drop_frame < 0 && has_drop) drop_frame = int32_t(index);
    const bool dump = int32_t(index) == key_taken_frame || int32_t(index) == key_taken_frame + 2 ||
                      int32_t(index) == drop_frame;
    const bool at_door = f.hero_x == door_x && !f.key_flag;
    host_options.dump_every = dump ? 1 : at_door ? 4 : 0;
    host_options.dump_from = int32_t(f.field);
    if (at_door && seen.door_dumps_from == 0) seen.door_dumps_from = f.field;
    if (!at_door && seen.door_dumps_from != 0 && seen.door_dumps_to == 0) seen.door_dumps_to = f.field;
}

}  // namespace

// erase_projectiles(page): the frame's end; notes it and chooses the dumps.
ROUTINE_DECL(test_erase_projectiles, erase_projectiles_at);
ROUTINE(test_erase_projectiles)
    COUNT(1);
    {
        FrameSeen f{presented_count + 1,
                    hero_map_x,
                    pf_x,
                    pf_y,
                    slot_alive[enemy_slot],
                    uint32_t(slot_damage[enemy_slot]),
                    slot_x[enemy_slot],
                    slot_y[enemy_slot],
                    {},
                    experience_set(key_flag_base + key_tool),
                    experience_set(key_flag_base + area_tool),
                    area_flags[area_index],
                    leave_playfield,
                    saved_cursor_x,
                    saved_cursor_y,
                    saved_scroll_x,
                    saved_scroll_y,
                    false};
        for (uint32_t i = 0; i < tool_records; i++) {
            const uint32_t r = tool_record(i);
            if (read8(r + tool_kind) == tool_free) continue;
            f.tools.push_back({read8(r + tool_kind), read8(r + tool_image), int16_t(read16(r + tool_map_x)),
                               int16_t(read16(r + tool_map_y))});
        }
        choose_dumps(f, seen.frames.size());
        f.dumped = host_options.dump_every == 1;
        seen.frames.push_back(f);
    }
    RTS();
END_DOUBLE(test_erase_projectiles)

// play_animation(n): notes the number; the animation plays to its end.
ROUTINE_DECL(test_play_animation, play_animation_at);
ROUTINE(test_play_animation)
    COUNT(1);
    seen.animations.push_back(int32_t(arg(1)));
    seen.animation_frames.push_back(seen.frames.size());
    D0 = 0;
    RTS();
END_DOUBLE(test_play_animation)

namespace {

constexpr int32_t field_limit = 700;

struct ItemsRun {
    fs::path dir, saves;
    bool ok = false;
    int status = -1;
    std::string log;
    Observed seen;
};

// Builds the disc and runs the program on it with the --script input.
ItemsRun run_items(const std::string& tag, const std::string& script) {
    ItemsRun r;
    r.dir = fresh_folder(tag.c_str());
    const fs::path& dir = r.dir;
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "info.bin", playfield_info_bytes());
    write_file(dir / "graphics.bin", graphics_bytes(guest_enemy_mark, guest_enemy_mark_size));
    write_level_files(dir);
    write_file(dir / "macros.bin", macro_block_bytes(block_macros));
    write_file(dir / "hero.bin", walk_level::hero_graphics_bytes());
    write_file(dir / "map.bin", map_bytes());
    write_file(dir / "hero_cmap.bin", padded(collision_block_bytes(0, sword_row * 18 + sword_column, sword_width), 1));
    const std::string enemy_block = collision_block_bytes(0xFFFF, 0, 0);
    write_file(dir / "cmaps.bin", padded(enemy_block + enemy_block + enemy_block, 3));
    write_file(dir / "tools.bin", padded(tool_pictures_bytes(guest_tool_mark, guest_tool_mark_size, 5, tool_colour), 1));
    PlayfieldFiles contents;
    contents.playfield = items_pf;
    contents.hero_cmaps = "hero_cmap.bin";
    contents.collision_blocks = "cmaps.bin";
    contents.tool_pictures = "tools.bin";
    std::string bin = native(dir / "items.bin");
    std::string error;
    r.ok = discbuild_write(disc_description(contents), native(dir), bin, native(dir / "items.cue"), &error);
    EXPECT_TRUE(r.ok) << error;
    if (!r.ok) return r;
    seen = Observed{};
    key_taken_frame = drop_frame = -1;
    entries_chosen = {items_entry};
    presented_count = 0;
    poll_count = 0;
    input_script_count = 0;
    tall_level_logged = false;
    // The audio is this program's; the tool pictures are loaded for real.
    for (NativeFunction f : {sattenuation, init_audio, play_overworld_music, stop_overworld_music,
                             test_load_tool_imagery})
        withdraw_routine(f);
    ProgramRun run = run_installed_program(
        program, {"--headless", "--trace", "--frames", std::to_string(field_limit), "--script", script, bin});
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    r.saves = program / "saves";
    put_back_after_run();
    log_level = 1;
    return r;
}

// A suite of tests over one run, made by its first case: Suite::script()
// gives its input.
template <class Suite>
class ItemsSuite : public OneRunSuite<Suite, ItemsRun> {
  protected:
    using OneRunSuite<Suite, ItemsRun>::run;
    void SetUp() override {
        this->run_once([] { return run_items(Suite::tag(), Suite::script()); });
        ASSERT_TRUE(run.ok);
        seen = run.seen;
        ASSERT_EQ(run.status, 0) << run.log.substr(0, 4000);
        ASSERT_FALSE(seen.frames.empty()) << run.log.substr(0, 4000);
    }

    // The first frame in which `holds` holds, or frames.size().
    template <class Holds>
    static size_t first_frame(Holds holds) {
        size_t f = 0;
        while (f < seen.frames.size() && !holds(seen.frames[f])) f++;
        return f;
    }
    // The loads of the data file from `from` on in the log: their sectors.
    static std::vector<std::string> sectors_played(size_t from) {
        std::vector<std::string> sectors;
        const std::string load = "SS_Play data.rtr pcb ", at = " from sector ";
        for (size_t p = run.log.find(load, from); p != std::string::npos; p = run.log.find(load, p + 1)) {
            const size_t s = run.log.find(at, p) + at.size();
            sectors.push_back(run.log.substr(s, run.log.find(' ', s) - s));
        }
        return sectors;
    }
};

// A dump's pixel at plane A's (x, y), and the colour a plane A index shows.
uint32_t dump_pixel(const std::vector<uint32_t>& dump, int32_t x, int32_t y) {
    return dump[size_t(y + 2) * frame_width + size_t(2 * x)];
}
uint32_t shown_A(uint32_t index) { return shown_colour(plane_A_colour(index)); }
// The pixels of the 16 x 16 picture of a tool at map cell (x, y) in a frame
// with that view that show the colour of tool picture `image`.
int count_tool_pixels(const std::vector<uint32_t>& dump, const FrameSeen& f, int32_t x, int32_t y, uint32_t image) {
    int n = 0;
    const int32_t px = 4 * (x - f.view_x), py = 4 * (y - f.view_y);
    for (int32_t row = py; row < py + 16; row++)
        for (int32_t column = px; column < px + 16; column++)
            if (dump_pixel(dump, column, row) == shown_A(tool_colour(image))) n++;
    return n;
}

// ---- the key, the door and the enemy --------------------------------------------

// The hero strikes the enemy in front of him, walks right to the door 79
// (still shut), answers the locked sign, walks on and strikes the key, walks
// back to the door and opens it. (The polls count from the start; the visit's
// first frame comes at about field 147, then one frame about every four
// fields.)
class ItemsDoorEndToEnd : public ItemsSuite<ItemsDoorEndToEnd> {
  public:
    static std::string tag() { return "items_door"; }
    static std::string script() { return "155:1:8,170:R:70,250:2:8,275:1:6,300:R:30,340:1:8,360:L:32,420:2:8"; }
};

TEST_F(ItemsDoorEndToEnd, TheModulesToolsOfThePlayfieldArePlacedAtTheirRecords) {
    const std::vector<VornPermTool> tools = vorn_default_perm_tools();
    std::vector<ToolSeen> expected;
    for (uint32_t t = 0; t < tools.size(); t++)
        if (tools[t].playfield == items_pf) expected.push_back({uint8_t(t), tools[t].image, tools[t].x, tools[t].y});
    ASSERT_EQ(expected.size(), 2u) << "the key and the area tool";
    std::vector<ToolSeen> first = seen.frames[0].tools;
    std::sort(first.begin(), first.end(), [](const ToolSeen& a, const ToolSeen& b) { return a.kind < b.kind; });
    EXPECT_EQ(first, expected);
}

TEST_F(ItemsDoorEndToEnd, TheStruckEnemyStartsItsEventAndLeavesThePickupOfItsKindAtItsCells) {
    const size_t hit = first_frame([](const FrameSeen& f) { return f.enemy_damage != 0; });
    ASSERT_LT(hit, seen.frames.size()) << "the sword never struck";
    EXPECT_EQ(seen.frames[hit].enemy_damage, 1u) << "the sword's hit power";
    // Playfield 11, slot 1 alive, struck by the sword (cause 99): animation 2,
    // played at the end of that frame.
    ASSERT_EQ(seen.animations, std::vector<int32_t>{2});
    EXPECT_EQ(seen.animation_frames[0], hit);
    // Damage above the threshold 0: the quiet kill in the next combat pass,
    // the drop in the pass after.
    const size_t dead = first_frame([](const FrameSeen& f) { return f.enemy_alive == 0; });
    ASSERT_EQ(dead, hit + 1);
    const FrameSeen& d = seen.frames[dead];
    const ToolSeen pickup{uint8_t(100 + drop_pickup), uint8_t(drop_pickup), int16_t(d.enemy_x + 7),
                          int16_t(d.enemy_y + 7)};
    for (size_t f = 0; f <= dead; f++)
        EXPECT_EQ(std::count(seen.frames[f].tools.begin(), seen.frames[f].tools.end(), pickup), 0) << f;
    ASSERT_LT(dead + 1, seen.frames.size());
    EXPECT_EQ(std::count(seen.frames[dead + 1].tools.begin(), seen.frames[dead + 1].tools.end(), pickup), 1);
    // Its picture stands at its cells in the frame's dump.
    ASSERT_EQ(drop_frame, int32_t(dead + 1));
    const FrameSeen& shown = seen.frames[dead + 1];
    std::vector<uint32_t> dump = read_dump(dump_path(run.saves, shown.field));
    ASSERT_FALSE(dump.empty()) << "no dump of field " << shown.field;
    EXPECT_EQ(count_tool_pixels(dump, shown, pickup.x, pickup.y, drop_pickup), 256);
}

TEST_F(ItemsDoorEndToEnd, TheDoorStaysShutWithoutTheKeyAndTheLockedSignShows) {
    const size_t at_door = first_frame([](const FrameSeen& f) { return f.hero_x == door_x; });
    ASSERT_LT(at_door, seen.frames.size());
    EXPECT_FALSE(seen.frames[at_door].key_flag);
    // The visit goes on past the shut door: the hero walks on to the key.
    const size_t taken = first_frame([](const FrameSeen& f) { return f.key_flag; });
    ASSERT_LT(taken, seen.frames.size());
    EXPECT_GT(taken, at_door);
    EXPECT_GT(seen.frames[taken].hero_x, door_x);
    // One of the fields dumped at the shut door shows the locked sign: its
    // outline (colour 3) and fill (colour 1) at the box's left side.
    ASSERT_NE(seen.door_dumps_from, 0u);
    ASSERT_GT(seen.door_dumps_to, seen.door_dumps_from);
    bool sign = false;
    for (uint64_t n = seen.door_dumps_from; n < seen.door_dumps_to && !sign; n++) {
        std::vector<uint32_t> dump = read_dump(dump_path(run.saves, n));
        if (dump.empty()) continue;
        sign = dump_pixel(dump, 128, 120) == shown_A(3) && dump_pixel(dump, 135, 120) == shown_A(1) &&
               dump_pixel(dump, 135, 101) == shown_A(3);
    }
    EXPECT_TRUE(sign) << "no dump between fields " << seen.door_dumps_from << " and " << seen.door_dumps_to
                      << " shows the locked sign";
}

TEST_F(ItemsDoorEndToEnd, TheKeyTakenSetsItsFlagAndLeavesTheFrame) {
    const size_t taken = first_frame([](const FrameSeen& f) { return f.key_flag; });
    ASSERT_LT(taken, seen.frames.size());
    ASSERT_GT(taken, 0u);
    const std::vector<VornPermTool> tools = vorn_default_perm_tools();
    const ToolSeen key{uint8_t(key_tool), tools[key_tool].image, tools[key_tool].x, tools[key_tool].y};
    auto has_key = [&](const FrameSeen& f) { return std::count(f.tools.begin(), f.tools.end(), key) == 1; };
    EXPECT_TRUE(has_key(seen.frames[taken - 1]));
    // Flag 128 + 0 set, the record freed: the key's block answers 1.
    EXPECT_FALSE(has_key(seen.frames[taken]));
    for (size_t f = taken; f < seen.frames.size(); f++) EXPECT_TRUE(seen.frames[f].key_flag) << f;
    // The frame drawn as it is taken shows the key; the second after, not.
    ASSERT_EQ(key_taken_frame, int32_t(taken));
    ASSERT_LT(taken + 2, seen.frames.size());
    std::vector<uint32_t> before = read_dump(dump_path(run.saves, seen.frames[taken].field));
    std::vector<uint32_t> after = read_dump(dump_path(run.saves, seen.frames[taken + 2].field));
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(count_tool_pixels(before, seen.frames[taken], key.x, key.y, key.image), 256);
    EXPECT_EQ(count_tool_pixels(after, seen.frames[taken + 2], key.x, key.y, key.image), 0);
}

TEST_F(ItemsDoorEndToEnd, WithTheKeyTheDoorOpensAndMainTakesItsExitRecord) {
    const size_t taken = first_frame([](const FrameSeen& f) { return f.key_flag; });
    ASSERT_LT(taken, seen.frames.size());
    EXPECT_EQ(seen.frames.back().hero_x, door_x) << "back at the door";
    EXPECT_TRUE(seen.frames.back().key_flag);
    // Marker 79 gives 1: main takes playfield 11's exit record 1 and plays
    // that playfield's record, the last load of the run.
    // (The module lists bases up to playfield 5; the others are 0.)
    const std::vector<int8_t> bases = vorn_default_exit_bases();
    const int32_t base = items_pf < bases.size() ? bases[items_pf] : 0;
    const VornPlace next = vorn_default_exits()[size_t(base + 1)];
    const std::vector<std::string> loads = sectors_played(0);
    ASSERT_GE(loads.size(), 3u);
    EXPECT_EQ(loads[loads.size() - 2], std::to_string(201 + 192 * items_pf));
    EXPECT_EQ(loads.back(), std::to_string(201 + 192 * uint32_t(next.pf)));
    EXPECT_EQ(seen.calls.end(), std::find(seen.calls.begin(), seen.calls.end(), "call_subscreen"));
}

// ---- the area tool ------------------------------------------------------------------

// The hero walks left to the tool of area 12 and strikes it.
class ItemsAreaEndToEnd : public ItemsSuite<ItemsAreaEndToEnd> {
  public:
    static std::string tag() { return "items_area"; }
    static std::string script() { return "155:L:40,210:1:8"; }
};

// set_new_map's rule for one axis: the cursor at the rectangle's centre,
// the view scrolled to centre it as far as the limit allows, both even.
void centred(int32_t start, int32_t size, int32_t centre, int32_t limit, int32_t& cursor, int32_t& scroll) {
    cursor = start + size / 2;
    scroll = 0;
    if (cursor >= centre) {
        scroll = cursor - centre;
        cursor = centre;
        if (scroll >= limit) {
            cursor += scroll - limit;
            scroll = limit;
        }
    }
    cursor -= cursor % 2;
    scroll -= scroll % 2;
}

TEST_F(ItemsAreaEndToEnd, TheAreaToolOpensArea12ScrollsTheMapToItAndEndsThePlayfield) {
    const size_t taken = first_frame([](const FrameSeen& f) { return f.area_flag; });
    ASSERT_LT(taken, seen.frames.size()) << "the area tool was never taken";
    ASSERT_GT(taken, 0u);
    const FrameSeen& before = seen.frames[taken - 1];
    const FrameSeen& f = seen.frames[taken];
    EXPECT_EQ(before.area_open, 0);
    EXPECT_EQ(before.leave, 0);
    // Area 12 is index 14: its flag, and the map set to hotspot 14's rectangle.
    EXPECT_EQ(f.area_open, 1);
    EXPECT_EQ(f.leave, 1);
    const VornHotspot h = vorn_default_hotspots()[area_index];
    int32_t cursor_x, cursor_y, scroll_x, scroll_y;
    centred(h.left, h.width, map_centre_x, map_scroll_x_limit, cursor_x, scroll_x);
    centred(h.top, h.height, map_centre_y, map_scroll_y_limit, cursor_y, scroll_y);
    EXPECT_EQ(f.saved_cursor_x, cursor_x);
    EXPECT_EQ(f.saved_cursor_y, cursor_y);
    EXPECT_EQ(f.saved_scroll_x, scroll_x);
    EXPECT_EQ(f.saved_scroll_y, scroll_y);
    EXPECT_NE(before.saved_scroll_x, scroll_x) << "the map was elsewhere before";
    // The tool stays (the area block answers 0); the key is not touched.
    const std::vector<VornPermTool> tools = vorn_default_perm_tools();
    const ToolSeen tool{uint8_t(area_tool), tools[area_tool].image, tools[area_tool].x, tools[area_tool].y};
    EXPECT_EQ(std::count(f.tools.begin(), f.tools.end(), tool), 1);
    EXPECT_FALSE(f.key_flag);
    // The playfield ends in the next frame: main goes back to the overworld
    // (the world record again) and the player quits there.
    EXPECT_EQ(taken + 1, seen.frames.size());
    const std::vector<std::string> loads = sectors_played(0);
    ASSERT_GE(loads.size(), 3u);
    EXPECT_EQ(loads.back(), "0");
    EXPECT_EQ(loads[loads.size() - 2], std::to_string(201 + 192 * items_pf));
}

}  // namespace
