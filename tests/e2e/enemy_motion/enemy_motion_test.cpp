// Enemy motion end to end, headless and native, on a builder disc with the
// synthetic main module: the real start-up and the real main enter
// playfield 5 at entry 5, the real loader brings the playfield's
// definitions, map and graphics blocks (whose images are drawing code
// assembled from 68000 source), and the real drop_sprite sets the visit up
// (init_enemies: a type-1 walker between walls, a type-3 walker with random
// targets, a type-4 walker over a pit with cell 74, a sleeper beside the
// hero's path, a platform on a track of 20s with a stop cell and a wait)
// and runs its frame loop: the hero walks right on the scripted stick with
// the real move_vorn and steps onto the platform, which carries him to the
// stop cell under exit marker 77, and the exit ends the visit; the real
// check_enemy_motion moves the enemies (the sleeper's and the platform's
// boxes tested by the real check_combat_box and check_riding_box), and the
// real layered draw shows the hero and the live enemies on plane A's pages.
// In the last frame the real chk_raft_pos places the raft for playfield 15
// entered from 16. The test works out every slot's position per frame with
// its own model and random generator, and checks the frames with its own
// decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/core/display_setup.h"
#include "game/core/rle_sprites.h"
#include "game/enemies/dispatcher.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/dropping_walkers.h"
#include "game/enemies/macros.h"
#include "game/enemies/platforms.h"
#include "game/enemies/raft.h"
#include "game/enemies/riding_setup.h"
#include "game/enemies/sleepers.h"
#include "game/enemies/walker_setup.h"
#include "game/enemies/walkers.h"
#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "game/playfield/playfield_entry.h"
#include "game/playfield/sprite_slots.h"
#include "guest_programs/enemy_mark.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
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

// ---- the level ----------------------------------------------------------------

using namespace level_disc;
using namespace walk_level;

// The map's cells (the codes get_sprite_block classifies).
constexpr uint8_t cell_floor = 5, cell_stair = 1, cell_wall = 57, cell_track = 20, cell_stop = 12, cell_restart = 74,
                  cell_marker = 77;
constexpr int32_t exit_frames = 20;   // frames of motion after the first; the platform reaches the stop in the last
// Without the exit marker the visit goes on: the platform waits, turns and
// carries the hero back.
constexpr int32_t return_frames = 26;
// The hero walks right from the second frame on (the first sets the
// pointer's reference) for walk_frames frames, then stands: the scripted
// stick, right for the polls up to the twelfth frame's.
constexpr int32_t walk_first = 2, walk_frames = 10;
constexpr const char* walk_script = "1:R:186";

// The enemies, by slot.
constexpr uint32_t bouncer = 1, roamer = 2, dropper = 3, sleeper = 4, platform = 5, enemy_slots = 5;
// The bouncer (type 1) between walls at 50 and 90 on row 25.
constexpr int32_t bounce_row = 25, bounce_left_wall = 50, bounce_right_wall = 90, bounce_start = 80;
// The roamer (type 3) on open floor, range 60..100, turn chance 10 in 10.
constexpr int32_t roam_row = 32, roam_left = 60, roam_right = 100, roam_start = 90;
// The dropper (type 4) walks off a ledge ending at 110 into a pit whose
// bottom at row 21 is cell 74.
constexpr int32_t drop_row = 16, drop_start = 106, drop_edge = 110, pit_bottom = 21;
// The sleeper stands on the hero's floor; its box (absolute) takes the
// hero's point from x 64 on.
constexpr int32_t sleeper_x = 66, sleeper_box_x0 = 64;
// The platform: its deck on the hero's floor row, a track of 20s on the
// row below to a stop cell at 81 (an exit marker above it), a wait of 2.
constexpr int32_t platform_start = 72, track_first = 73, track_stop = 81;
constexpr uint16_t platform_wait = 2;
// Every enemy is drawn in layer 1, after the hero's layer 3, by code that
// paints a block of colour 40 + its slot.
constexpr uint8_t enemy_layer = 1;
constexpr uint32_t enemy_colour_base = 40;

constexpr int32_t first_dump = 100;   // the start-up and the load take about 140 fields

int32_t platform_row() { return start_y() + 1; }

// The run's map has the exit marker above the stop cell.
bool exit_marker = true;

// The hero's floor up to the platform, the walkers' floors and walls, the
// pit, and the platform's track; the deck itself is written by the set-up.
std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    auto cell = [&](int32_t x, int32_t y) -> char& { return m[size_t(y) * map_width + size_t(x)]; };
    for (int32_t x = start_x() - 10; x < platform_start - 2; x++) cell(x, hero_row()) = char(cell_floor);
    for (int32_t x = 45; x <= 100; x++) cell(x, bounce_row) = char(cell_stair);
    for (int32_t y : {bounce_row - 1, bounce_row}) {
        cell(bounce_left_wall, y) = char(cell_wall);
        cell(bounce_right_wall, y) = char(cell_wall);
    }
    for (int32_t x = 40; x <= 130; x++) cell(x, roam_row) = char(cell_stair);
    for (int32_t x = 100; x <= drop_edge; x++) cell(x, drop_row) = char(cell_stair);
    cell(drop_edge + 1, pit_bottom) = char(cell_restart);
    for (int32_t x = track_first; x < track_stop; x++) cell(x, platform_row()) = char(cell_track);
    cell(track_stop, platform_row()) = char(cell_stop);
    if (exit_marker) cell(track_stop, hero_row()) = char(cell_marker);
    return m;
}
// The playfield's definitions, as the loader brings them: the key list of
// the four graphics blocks, then the 20 definitions from +32.
std::string playfield_info_bytes() {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(graphics_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    auto define = [&](uint32_t slot, uint8_t type, int32_t x, int32_t y) {
        const size_t d = 32 + sprite_definition::size * (slot - 1);
        b[d + sprite_definition::type] = char(type);
        put16(b, d + sprite_definition::graphics_key, uint32_t(graphics_keys[0]));
        put16(b, d + sprite_definition::start_x, uint32_t(x));
        put16(b, d + sprite_definition::start_y, uint32_t(y));
        b[d + sprite_definition::layer] = char(enemy_layer);
        b[d + sprite_definition::frame_delay] = 1;
        put16(b, d + sprite_definition::present, 1);
        b[d + sprite_definition::sleep_mode_1] = 3;   // awake
        b[d + sprite_definition::sleep_mode_2] = 3;
        b[d + sprite_definition::combat_kind] = 1;
        return d;
    };
    auto walker = [&](uint32_t slot, uint8_t type, int32_t x, int32_t y, uint32_t dir, int32_t left, int32_t right,
                      uint32_t chance) {
        size_t d = define(slot, type, x, y);
        put16(b, d + walker_definition::direction, dir);
        put16(b, d + walker_definition::range_left, uint32_t(left));
        put16(b, d + walker_definition::range_right, uint32_t(right));
        put16(b, d + walker_definition::turn_chance, chance);
        return d;
    };
    walker(bouncer, 1, bounce_start, bounce_row, facing_right, 40, 120, 0);
    walker(roamer, 3, roam_start, roam_row, facing_right, roam_left, roam_right, 10);
    size_t d = define(dropper, 4, drop_start, drop_row);
    put16(b, d + walker_definition::direction, 0);   // pattern 0: every landing faces right
    d = walker(sleeper, 1, sleeper_x, hero_row(), facing_left, sleeper_x, sleeper_x, 0);
    b[d + sprite_definition::sleep_mode_1] = char(sleep_dormant);
    b[d + sprite_definition::wake_chance_1] = 10;
    const int16_t box[] = {sleeper_box_x0, int16_t(hero_row() - 6), sleeper_box_x0 + 6, int16_t(hero_row() + 2)};
    for (uint32_t i = 0; i < 4; i++) put16(b, d + sprite_definition::wake_box_1 + 2 * i, uint32_t(uint16_t(box[i])));
    d = define(platform, 6, platform_start, platform_row());
    b[d + type_6_definition::direction] = char(facing_right);
    b[d + type_6_definition::macro] = 3;
    put16(b, d + type_6_definition::wait, platform_wait);
    return b;
}

// The graphics blocks with image words 0 and 55 for every image (the erase
// band's line offset and rows less one): the erase pass clears 56 rows of
// the band from an enemy's place, over the rows 40 to 55 its code paints.
std::string enemy_graphics_bytes() {
    std::string b = graphics_bytes(guest_enemy_mark, guest_enemy_mark_size);
    for (uint32_t j = 0; j < images_per_slot; j++) put16(b, sprite_image_block::image_words + 2 * j, 55u);
    return b;
}

// The sprite macro block: three macros, one of one word, one starting 0xFFFF.
const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};

// ---- what the run showed ----------------------------------------------------------

struct SlotSeen {
    int32_t map_x, map_y, slot_x, slot_y;
    uint32_t direction, alive, asleep;
    bool operator==(const SlotSeen&) const = default;
};
struct FrameSeen {
    SlotSeen slots[enemy_slots + 1];   // slot 0 the hero
    uint32_t hero_image;
    uint8_t exit_zone;
    uint32_t playfield;
    int32_t scroll_x, scroll_y;
    uint64_t field;   // the fields presented before the frame's draw
};
struct RaftSeen {
    int32_t map_x = 0, map_y = 0, slot_x = 0, slot_y = 0;
    uint32_t direction = 0, base_image = 0;
    std::string deck, old_place, saved;
};
struct Observed {
    std::vector<FrameSeen> frames;
    RaftSeen unmoved, raft;
    std::vector<std::string> calls;
    bool image_known = true;
};
Observed seen;

std::string guest_bytes_of(uint32_t at, uint32_t n) {
    std::string s;
    for (uint32_t i = 0; i < n; i++) s += char(read8(at + i));
    return s;
}

uint8_t map_cell(int32_t x, int32_t y) { return read8(pf_map + uint32_t(y) * pf_map_width + uint32_t(x)); }
std::string map_row(int32_t x, int32_t y, int32_t n) {
    std::string s;
    for (int32_t i = 0; i < n; i++) s += char(map_cell(x + i, y));
    return s;
}

void note_frame() {
    FrameSeen f{};
    for (uint32_t s = 0; s <= enemy_slots; s++) {
        uint32_t pos = slot_position[s], si = slot_info[s];
        f.slots[s] = {int32_t(read32(pos + sprite_position::map_x)), int32_t(read32(pos + sprite_position::map_y)),
                      slot_x[s], slot_y[s], read32(si + sprite_info::direction), slot_alive[s], slot_asleep[s]};
    }
    f.hero_image = images_per_slot;
    for (uint32_t n = 0; n < images_per_slot; n++)
        if (read32(slot_images + 4 * n) == uint32_t(slot_frame[0])) f.hero_image = n;
    seen.image_known = seen.image_known && f.hero_image < images_per_slot;
    f.exit_zone = hero_exit_zone;
    f.playfield = pf_number;
    f.scroll_x = pf_scroll_x;
    f.scroll_y = pf_scroll_y;
    f.field = presented_count;
    seen.frames.push_back(f);
}

RaftSeen note_raft() {
    RaftSeen r;
    uint32_t pos = slot_position[platform], si = slot_info[platform];
    r.map_x = int32_t(read32(pos + sprite_position::map_x));
    r.map_y = int32_t(read32(pos + sprite_position::map_y));
    r.slot_x = slot_x[platform];
    r.slot_y = slot_y[platform];
    r.direction = read32(si + sprite_info::direction);
    r.base_image = read8(si + sprite_info::base_image);
    r.deck = map_row(r.map_x - 2, r.map_y - 1, 6);
    r.saved = guest_bytes_of(riding_paths + 18 * platform, 6);
    return r;
}

}  // namespace

// ---- the routines of later subsystems -------------------------------------------

std::vector<std::string>& noted_calls() { return seen.calls; }

// The frames a run ends after (the program's exit, as a quit would), and
// the frame (from 1) of the raft checks, 0 for none.
size_t frames_to_play = 0, raft_frame = 0;

// update_tools(), once a frame after the motion and before the draw: notes
// the frame, then runs the real routine (which neither yields nor has
// labels, so it is called straight). In the last frame of the visit (the
// platform at the stop under the exit marker) the raft check for this
// playfield and for playfield 15 entered from 16; the program ends in the
// first frame after.
ROUTINE_DECL(test_update_tools, update_tools_at);
ROUTINE(test_update_tools)
    COUNT(1);
    note_frame();
    if (seen.frames.size() == frames_to_play) {
        push32(0);
        CALL(lib_exit);
    }
    if (seen.frames.size() != raft_frame) return update_tools(update_tools_at);
    // The raft: nothing for this playfield, then the site of playfield 15
    // entered from 16 (the upper bytes of came_from do not count).
    push_args({pf_number, 0});
    CALL(chk_raft_pos);
    A7 += 8;
    seen.unmoved = note_raft();
    push_args({15, 0x7F000010u});
    CALL(chk_raft_pos);
    A7 += 8;
    seen.raft = note_raft();
    seen.raft.old_place = map_row(seen.unmoved.map_x - 2, seen.unmoved.map_y - 1, 6);
    return update_tools(update_tools_at);
END_DOUBLE(test_update_tools)

namespace {

uint32_t shown(uint32_t colour) { return level_disc::shown_colour(colour); }


// The field: rows 0 and 1 black; row r shows line r - 2: plane A's hero
// image where it has pixels, else plane B's window.
std::vector<uint32_t> expected_frame(int32_t sx, int32_t sy, uint32_t image, uint32_t view_x) {
    std::vector<uint8_t> hero = level_disc::decode_rle_image(hero_image(image));
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    for (int32_t row = 2; row < frame_height; row++)
        for (int32_t x = 0; x < frame_width; x++) {
            int32_t line = row - 2, column = x / 2;
            int32_t hx = column - 4 * sx, hy = line - 4 * sy;
            uint8_t h = (hx >= 0 && hx < int32_t(rle_width) && hy >= 0 && hy < int32_t(rle_height))
                            ? hero[size_t(hy) * rle_width + size_t(hx)]
                            : 0;
            frame[size_t(row) * frame_width + size_t(x)] =
                h ? shown(plane_A_colour(h)) : shown(level_colour(image_index(uint32_t(line), view_x + uint32_t(column))));
        }
    return frame;
}

// ---- the run as this test works it out ------------------------------------------

struct Pos {
    int32_t x, y;
    uint32_t dir;
};
struct Expected {
    Pos slots[enemy_slots + 1];   // slot 0 the hero (dir: his facing)
    bool sleeper_awake;
    uint8_t exit_zone;
};

uint32_t next_seed(uint32_t seed) { return (seed * 415821u + 1u) & 0xFFFFu; }

std::vector<Expected> expected_run(int32_t run_frames = exit_frames) {
    std::vector<Expected> run;
    uint32_t seed = vorn_default_random_seed;
    auto draw = [&seed] {
        seed = next_seed(seed);
        return int32_t(seed >> 2);
    };
    Pos hero{start_x(), start_y(), facing_right};
    Pos bounce{bounce_start, bounce_row, facing_right};
    Pos roam{roam_start, roam_row, facing_right};
    int32_t roam_target = roam_right;
    Pos drop{drop_start, drop_row, facing_right};
    int32_t drop_tick = 0;
    Pos plat{platform_start, platform_row(), facing_right};
    bool moving = false, awake = false, carried = false;
    uint16_t wait = 0;
    uint8_t exit_zone = 0;
    auto track_at = [](int32_t x) { return x >= track_first && x <= track_stop; };
    for (int32_t f = 0; f <= run_frames; f++) {
        if (f > 0) {
            if (f >= walk_first && f < walk_first + walk_frames) hero.x += 1;
            // check_sleepers: the box takes the hero's point (map x + 1 facing right).
            if (!awake && hero.x + 1 >= sleeper_box_x0 && hero.x + 1 <= sleeper_box_x0 + 6) {
                draw();   // chance 10: q = 10, every draw wakes
                awake = true;
            }
            // The bouncer: a wall ahead turns it, else one cell.
            int32_t ahead = bounce.x + (bounce.dir == facing_right ? 1 : -1);
            if (ahead == bounce_left_wall || ahead == bounce_right_wall)
                bounce.dir = bounce.dir == facing_right ? facing_left : facing_right;
            else
                bounce.x = ahead;
            // The roamer: a turn and a new target at its target, then a step.
            bool step = true;
            if (roam_target == roam.x) {
                bool to_left = roam.dir == facing_right;
                roam.dir = to_left ? facing_left : facing_right;
                int32_t end = to_left ? roam_left : roam_right;
                if (end == roam.x) {
                    roam_target = end;
                } else {
                    int32_t d = to_left ? roam.x - roam_left : roam_right - roam.x;
                    int32_t r = draw() % (d * 100 / 100);
                    int32_t offset = r < d ? r : 0;
                    roam_target = to_left ? end + offset : end - offset;
                }
                step = roam_target != roam.x;
            }
            if (step) roam.x += roam.dir == facing_right ? 1 : -1;
            // The dropper: four steps to the edge, a step down, three cells of
            // fall, the landing on cell 74 and the restart.
            drop_tick = drop_tick % 7 + 1;
            if (drop_tick <= 4) drop = {drop_start + drop_tick, drop_row, facing_right};
            else if (drop_tick == 5) drop = {drop_edge + 1, drop_row + 1, facing_right};
            else if (drop_tick == 6) drop = {drop_edge + 1, drop_row + 4, facing_right};
            else drop = {drop_start, drop_row, facing_right};
            // The platform.
            bool rides = hero.x >= plat.x - 2 && hero.x <= plat.x + 3 && hero.y >= plat.y - 14 + 7 + 5 &&
                         hero.y <= plat.y - 14 + 7 + 6;
            bool latch = true;
            if (moving) {
                int32_t s = plat.dir == facing_right ? 1 : -1;
                bool way = track_at(plat.x + s);
                int32_t old_x = plat.x;
                if (way) plat.x += s;
                if (rides) {
                    if (way && plat.x == track_stop && exit_marker) exit_zone = cell_marker;
                    hero.x += plat.x - old_x;
                    if (!way) {
                        if (plat.dir == facing_right && hero.x != plat.x - 2) hero.x -= 1;
                        if (plat.dir != facing_right && hero.x != plat.x + 3) hero.x += 1;
                    }
                    if (!carried) hero.dir = plat.dir;   // the hero's own cell is never plain floor here
                }
                if (!way) {
                    moving = false;
                    wait = platform_wait;
                    plat.dir = plat.dir == facing_right ? facing_left : facing_right;
                }
            } else if (wait != 0) {
                wait -= 1;
                if (wait == 0) {
                    moving = true;
                    carried = false;
                    latch = false;
                }
            } else if (rides) {
                moving = true;
            }
            if (latch) carried = rides;
        }
        Expected e{};
        e.slots[0] = hero;
        e.slots[bouncer] = bounce;
        e.slots[roamer] = roam;
        e.slots[dropper] = drop;
        e.slots[sleeper] = {sleeper_x, hero_row(), facing_left};
        e.slots[platform] = plat;
        e.sleeper_awake = awake;
        e.exit_zone = exit_zone;
        run.push_back(e);
    }
    return run;
}

// A suite of tests over one run, made by its first case.
template <class Suite>
class MotionSuite : public OneRunSuite<Suite, ProgramRunRecord> {
  protected:
    using OneRunSuite<Suite, ProgramRunRecord>::run;
    static ProgramRunRecord run_program() {
        ProgramRunRecord r;
        r.dir = fresh_folder(Suite::tag());
        const fs::path& dir = r.dir;
        fs::path program = dir / "program";
        fs::create_directories(program);
        exit_marker = Suite::marker();
        write_file(dir / "info.bin", playfield_info_bytes());
        write_file(dir / "graphics.bin", enemy_graphics_bytes());
        write_level_files(dir);
        write_file(dir / "macros.bin", macro_block_bytes(block_macros));
        write_file(dir / "hero.bin", hero_graphics_bytes());
        write_file(dir / "map.bin", map_bytes());
        write_file(dir / "environment.bin", std::string(sector_bytes, '\0'));   // no environment projectiles
        std::string bin = native(dir / "enemies.bin");
        std::string error;
        PlayfieldFiles files;
        files.environment = "environment.bin";
        r.ok = discbuild_write(disc_description(files), native(dir), bin, native(dir / "enemies.cue"), &error);
        EXPECT_TRUE(r.ok) << error;
        if (!r.ok) return r;
        seen = Observed{};
        entries_chosen = {walk_entry};
        presented_count = 0;
        poll_count = 0;
        input_script_count = 0;
        tall_level_logged = false;
        frames_to_play = size_t(Suite::frames() + 2);   // the last frame's page is shown until the next frame's draw
        raft_frame = Suite::marker() ? size_t(exit_frames + 1) : 0;
        for (NativeFunction f : {sattenuation, init_audio, play_overworld_music, stop_overworld_music})
            withdraw_routine(f);
        ProgramRun result =
            run_installed_program(program, {"--headless", "--frames", "2000", "--script", walk_script, "--dump", "1",
                                            "--dump-from", std::to_string(first_dump), bin});
        r.status = result.status;
        r.log = result.log;
        r.saves_folder = program / "saves";

        put_back_after_run();
        log_level = 1;
        return r;
    }
    void SetUp() override {
        this->run_once(run_program);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(seen.frames.size(), size_t(Suite::frames() + 2)) << run.log;
    }
    // The run's saves folder, for cases whose own `run` is the expected one.
    static const fs::path& saves_folder() { return run.saves_folder; }
};

// The platform's stop under exit marker 77.
class EnemyMotionEndToEnd : public MotionSuite<EnemyMotionEndToEnd> {
  public:
    static const char* tag() { return "enemy_motion"; }
    static bool marker() { return true; }
    static int32_t frames() { return exit_frames; }
};

// No marker: the platform waits at the stop and carries the hero back.
class PlatformReturnEndToEnd : public MotionSuite<PlatformReturnEndToEnd> {
  public:
    static const char* tag() { return "platform_return"; }
    static bool marker() { return false; }
    static int32_t frames() { return return_frames; }
};

void expect_slot(const SlotSeen& got, const Pos& want, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.map_x, want.x);
    EXPECT_EQ(got.map_y, want.y);
    EXPECT_EQ(got.direction, want.dir);
    EXPECT_EQ(got.slot_x, want.x - (want.dir == facing_right ? 8 : 9));
    EXPECT_EQ(got.slot_y, want.y - 14);
}

TEST_F(EnemyMotionEndToEnd, TheWalkersTurnAtWallsAndTargetsFrameByFrame) {
    std::vector<Expected> run = expected_run();
    bool bounced = false, retargeted = false;
    for (size_t f = 0; f < run.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        expect_slot(seen.frames[f].slots[bouncer], run[f].slots[bouncer], "type 1");
        expect_slot(seen.frames[f].slots[roamer], run[f].slots[roamer], "type 3");
        if (f > 0 && run[f].slots[bouncer].dir != run[f - 1].slots[bouncer].dir) bounced = true;
        if (f > 0 && run[f].slots[roamer].dir != run[f - 1].slots[roamer].dir) retargeted = true;
    }
    EXPECT_TRUE(bounced) << "the type-1 walker met a wall";
    EXPECT_TRUE(retargeted) << "the type-3 walker turned at a target";
}

TEST_F(EnemyMotionEndToEnd, TheDroppingWalkerFallsIntoThePitAndRestartsAtCell74) {
    std::vector<Expected> run = expected_run();
    for (size_t f = 0; f < run.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        expect_slot(seen.frames[f].slots[dropper], run[f].slots[dropper], "type 4");
    }
}

TEST_F(EnemyMotionEndToEnd, TheSleeperWakesInTheFrameTheHeroEntersItsBox) {
    std::vector<Expected> run = expected_run();
    size_t woken = 0;
    for (size_t f = 0; f < run.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(seen.frames[f].slots[sleeper].alive, run[f].sleeper_awake ? 1u : 0u);
        EXPECT_EQ(seen.frames[f].slots[sleeper].asleep, run[f].sleeper_awake ? 0u : 1u);
        if (run[f].sleeper_awake && woken == 0) woken = f;
        expect_slot(seen.frames[f].slots[sleeper], run[f].slots[sleeper], "sleeper");
    }
    EXPECT_EQ(woken, size_t(sleeper_box_x0 - 1 - start_x() + walk_first - 1));
    EXPECT_EQ(seen.frames[woken].slots[0].map_x + 1, sleeper_box_x0) << "the frame his point reaches the box";
}

// The platform and the hero it carries, frame by frame.
void expect_platform_run(const std::vector<Expected>& run) {
    for (size_t f = 0; f < run.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        expect_slot(seen.frames[f].slots[platform], run[f].slots[platform], "platform");
        const SlotSeen& hero = seen.frames[f].slots[0];
        EXPECT_EQ(hero.map_x, run[f].slots[0].x) << "hero";
        EXPECT_EQ(hero.map_y, run[f].slots[0].y) << "hero";
        EXPECT_EQ(hero.slot_x,
                  run[f].slots[0].x - seen.frames[f].scroll_x / 4 - (run[f].slots[0].dir == facing_right ? 8 : 9));
        EXPECT_EQ(hero.slot_y, run[f].slots[0].y - hero_height);
        EXPECT_EQ(seen.frames[f].exit_zone, run[f].exit_zone);
    }
}

TEST_F(EnemyMotionEndToEnd, ThePlatformCarriesTheHeroToTheStopCellUnderTheExitMarker) {
    std::vector<Expected> run = expected_run();
    expect_platform_run(run);
    EXPECT_EQ(run[walk_first + walk_frames + 8].slots[platform].x, track_stop);
    EXPECT_EQ(run.back().exit_zone, cell_marker);
    // The exit byte ends the visit: marker 77 gives exit 5, and main leaves
    // playfield 5.
    for (size_t f = 0; f < run.size(); f++) EXPECT_EQ(seen.frames[f].playfield, pf) << f;
    EXPECT_NE(seen.frames[exit_frames + 1].playfield, pf) << "the next frame is the next visit's";
}

TEST_F(PlatformReturnEndToEnd, ThePlatformWaitsAtTheStopCellAndCarriesTheHeroBack) {
    std::vector<Expected> run = expected_run(return_frames);
    expect_platform_run(run);
    const size_t stop = size_t(walk_first + walk_frames + 8);
    EXPECT_EQ(run[stop].slots[platform].x, track_stop);
    EXPECT_LT(run.back().slots[platform].x, track_stop) << "on the way back";
    EXPECT_EQ(run.back().slots[0].dir, facing_left) << "turned to the platform's way when carried back";
    for (size_t f = 0; f < run.size(); f++) EXPECT_EQ(seen.frames[f].playfield, pf) << f;
}

// The live enemies drawn over it, slot by slot: each a block of 8 by 16
// pixels of colour 40 + slot, 32 pixels right of and 40 below its drawing
// origin (4 × slot_x - the scroll, 4 × slot_y); frame row r shows line
// r - 2, two frame pixels to a plane pixel.
void add_enemies(std::vector<uint32_t>& frame, const Expected& e, int32_t view_x) {
    for (uint32_t s = 1; s <= enemy_slots; s++) {
        if (s == sleeper && !e.sleeper_awake) continue;
        const Pos& p = e.slots[s];
        int32_t px = 4 * (p.x - (p.dir == facing_right ? 8 : 9)) - view_x + 32, py = 4 * (p.y - 14) + 40;
        for (int32_t line = py; line < py + 16; line++)
            for (int32_t column = px; column < px + 8; column++)
                for (int32_t half = 0; half < 2; half++)
                    frame[size_t(line + 2) * frame_width + size_t(2 * column + half)] =
                        shown(plane_A_colour(enemy_colour_base + s));
    }
}

// Each frame's page is on show until the next frame flips the other one: the
// last field presented before the next frame's draw shows it.
TEST_F(EnemyMotionEndToEnd, TheFramesShowTheHeroWalkingAndCarriedAndTheEnemiesWhereTheyStand) {
    std::vector<Expected> run = expected_run();
    ASSERT_TRUE(seen.image_known);
    // The last frame's page fades out with the visit's end.
    for (size_t k = 0; k + 1 < run.size(); k++) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        const int32_t view_x = seen.frames[k].scroll_x;
        ASSERT_EQ(seen.frames[k].scroll_y, 0);
        int32_t sx = run[k].slots[0].x - view_x / 4 - (run[k].slots[0].dir == facing_right ? 8 : 9);
        int32_t sy = run[k].slots[0].y - hero_height;
        std::vector<uint32_t> expected = expected_frame(sx, sy, seen.frames[k].hero_image, uint32_t(view_x));
        add_enemies(expected, run[k], view_x);
        expect_dump(saves_folder(), seen.frames[k + 1].field, expected, "frame " + std::to_string(k));
        if (HasFailure()) break;
    }
}

TEST_F(EnemyMotionEndToEnd, TheRaftStandsAtItsSiteForPlayfield15EnteredFrom16) {
    std::vector<Expected> run = expected_run();
    EXPECT_EQ(seen.unmoved.map_x, run.back().slots[platform].x) << "playfield 5 has no site";
    EXPECT_EQ(seen.raft.map_x, 146);
    EXPECT_EQ(seen.raft.map_y, 51);
    EXPECT_EQ(seen.raft.direction, facing_left);
    EXPECT_EQ(seen.raft.slot_x, 137);
    EXPECT_EQ(seen.raft.slot_y, 37);
    EXPECT_EQ(seen.raft.base_image, 3u);
    EXPECT_EQ(seen.raft.deck, std::string(6, char(deck_cell)));
    EXPECT_EQ(seen.raft.saved, std::string(6, '\0')) << "the map's own cells at the site";
    // The old place has its own cells back: the track and the hero's floor.
    std::string m = map_bytes(), old;
    for (int32_t i = 0; i < 6; i++)
        old += m[size_t(seen.unmoved.map_y - 1) * map_width + size_t(seen.unmoved.map_x - 2 + i)];
    EXPECT_EQ(seen.raft.old_place, old);
}

}  // namespace
