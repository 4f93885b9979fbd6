// The enemies' set-up end to end, headless and native, on a builder disc
// with the synthetic main module: the real start-up loads the resident
// record (the sprite macro block with four move macros), the real main
// enters playfield 5 at entry 5 and the real loader fills the playfield's
// key list, its 20 sprite definitions, its map and its four enemy graphics
// blocks, whose images are the drawing code of box_frame.s, each block
// painting a box of its own colour. The real drop_sprite sets the slots up
// (init_sprites, init_vorn, init_enemies) and draws its first picture: every
// live slot that check_if_on_screen accepts through its disc code into page
// 0, shown until the first frame's flip. In that first frame the real
// erase_riding_paths puts the map back and the run ends. The definitions hold
// an empty record, a once-only enemy already met, two sleepers, one enemy
// outside the view and live enemies of types 1 to 4 and 6 to 8: the frame
// shows a box for each live one in view at 4 × slot_x - pf_scroll_x,
// 4 × slot_y - pf_scroll_y.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/macros.h"
#include "game/enemies/movement_type_2.h"
#include "game/enemies/riding_setup.h"
#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/hero/hero_setup.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/playfield_entry.h"
#include "game/playfield/sprite_slots.h"
#include "guest_programs/box_frame.h"
#include "host/host_main.h"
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

constexpr uint32_t enemy_entry = 5;    // vorn_default_entries(): playfield 5, the view 40 cells in
constexpr uint32_t map_rows = 60;
constexpr int32_t view_x_cells = 40;
constexpr int32_t scroll_x = 4 * view_x_cells;
constexpr uint32_t box_width = 16, box_rows = 12;   // box_frame.s

// The sprite macro block: move macros 1 to 4 (type 2, the platform, the
// standing object, the marker guard).
const std::vector<std::vector<uint16_t>> block_macros = {
    {0x0003, 0x0101, 0xFFFF}, {0x0001, 0x0100, 0xFFFF}, {0x0002, 0xFFFF}, {0x0004, 0xFFFF}};
// ---- the enemies ------------------------------------------------------------------

// The four graphics blocks' box colours (plane A indices).
constexpr uint8_t box_colours[4] = {5, 17, 29, 41};
constexpr uint32_t met_experience = 33, unmet_experience = 34;

struct Enemy {
    uint32_t slot;
    uint8_t type;
    int16_t x, y;
    uint32_t graphics;       // index of its block
    uint16_t direction;      // walkers: +14 word; type 2: mode; type 6: direction
    uint8_t macro;           // types 2, 6, 7, 8
    uint8_t sleep_mode = 3;
    uint16_t timer = 0;
    uint8_t once_only = 0, experience = 0;
};
// Slot 1 and 14 to 20 are empty.
const std::vector<Enemy> enemies = {
    {2, 1, 60, 20, 0, 2, 0, 3, 0, 2, met_experience},      // once-only, already met
    {3, 1, 50, 25, 0, 2, 0},                               // a walker facing right
    {4, 2, 75, 25, 1, 6, 1},                               // a macro mover facing left
    {5, 1, 95, 25, 1, 2, 0, 1},                            // a sleeper (mode 1)
    {6, 3, 115, 25, 2, 6, 0},                              // a walker with an alternate macro
    {7, 4, 50, 45, 3, 0x0001, 0},                          // a dropping walker, pattern bit 0: left
    {8, 6, 75, 45, 0, 2, 2},                               // a platform
    {9, 7, 95, 45, 1, 0, 3},                               // a standing object
    {10, 8, 115, 45, 2, 0, 4},                             // a marker guard
    {11, 2, 60, 55, 3, 2, 1, 0, 20},                       // a sleeper (mode 0 with a timer)
    {12, 1, 125, 55, 3, 6, 0, 3, 0, 1, unmet_experience},  // once-only, not met yet
    {13, 1, 200, 30, 0, 2, 0},                             // alive, outside the view
};
const Enemy* enemy_in(uint32_t slot) {
    for (const Enemy& e : enemies)
        if (e.slot == slot) return &e;
    return nullptr;
}
bool faces_left(const Enemy& e) {
    return (e.type == 1 || e.type == 3 || e.type == 2) ? e.direction == 6 : e.type == 4 ? (e.direction & 1) != 0 : false;
}
bool drawn_expected(uint32_t slot) {
    const Enemy* e = enemy_in(slot);
    return e && e->slot != 2 && e->slot != 5 && e->slot != 11 && e->slot != 13;
}
int32_t expected_slot_x(const Enemy& e) { return e.x - (faces_left(e) ? 9 : 8); }
int32_t expected_slot_y(const Enemy& e) { return e.y - 14; }

// The key list, then the 20 definitions from +32.
std::string playfield_info_bytes() {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(graphics_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    for (const Enemy& e : enemies) {
        const size_t d = 32 + sprite_definition::size * (e.slot - 1);
        b[d + sprite_definition::type] = char(e.type);
        put16(b, d + sprite_definition::graphics_key, uint32_t(graphics_keys[e.graphics]));
        put16(b, d + sprite_definition::start_x, uint32_t(e.x));
        put16(b, d + sprite_definition::start_y, uint32_t(e.y));
        b[d + sprite_definition::layer] = 1;
        b[d + sprite_definition::frame_delay] = 2;
        put16(b, d + sprite_definition::present, 1);
        b[d + sprite_definition::sleep_mode_1] = char(e.sleep_mode);
        put16(b, d + sprite_definition::wake_reload_1, e.timer);
        b[d + sprite_definition::once_only] = char(e.once_only);
        b[d + sprite_definition::experience] = char(e.experience);
        b[d + sprite_definition::combat_kind] = 1;
        switch (e.type) {
        case 1:
        case 3:
            put16(b, d + walker_definition::direction, e.direction);
            put16(b, d + walker_definition::range_left, uint32_t(e.x - 5));
            put16(b, d + walker_definition::range_right, uint32_t(e.x + 5));
            break;
        case 4:
            put16(b, d + walker_definition::direction, e.direction);
            break;
        case 2:
            b[d + type_2_definition::macro] = char(e.macro);
            b[d + type_2_definition::repeat] = 1;
            b[d + type_2_definition::mode] = char(e.direction);
            break;
        case 6:
            b[d + type_6_definition::direction] = char(e.direction);
            b[d + type_6_definition::macro] = char(e.macro);
            break;
        default:
            b[d + standing_definition::macro] = char(e.macro);
            break;
        }
    }
    return b;
}

// The map: a pattern of codes 100 to 149 (no marker, wall or deck code),
// and in the marker guard's row y - 1 from x - 9 the six marker codes.
constexpr uint8_t marker_cells[] = {94, 79, 84, 91, 89, 77};
uint8_t pattern_cell(uint32_t x, uint32_t y) { return uint8_t(100 + (x * 7 + y * 13) % 50); }
std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    for (uint32_t y = 0; y < map_rows; y++)
        for (uint32_t x = 0; x < map_width; x++) m[y * map_width + x] = char(pattern_cell(x, y));
    const Enemy& guard = *enemy_in(10);
    for (uint32_t k = 0; k < 6; k++)
        m[uint32_t(guard.y - 1) * map_width + uint32_t(guard.x - 9) + 3 * k] = char(marker_cells[k]);
    return m;
}

// ---- what the visit showed --------------------------------------------------------

struct SlotSeen {
    uint32_t alive = 0, asleep = 0, present = 0;
    int32_t slot_x = 0, slot_y = 0;
    uint32_t graphics = 0, frame = 0, image = 0;
    bool drawn = false;
};
struct Observed {
    std::vector<uint8_t> map_loaded, map_set_up, map_erased;
    SlotSeen slots[21];
    uint32_t map_width = 0;
    int32_t pf_x = 0, pf_y = 0, pf_scroll_x = 0, pf_scroll_y = 0;
    uint32_t block_address[4] = {};
    uint64_t dump = 0;
    std::vector<std::string> calls;
};
Observed seen;

std::vector<uint8_t> map_now() {
    std::vector<uint8_t> m;
    for (uint32_t i = 0; i < map_width * map_rows; i++) m.push_back(read8(pf_map + i));
    return m;
}

void note_slots() {
    for (uint32_t s = 1; s < 21; s++) {
        SlotSeen& v = seen.slots[s];
        v.alive = slot_alive[s];
        v.asleep = slot_asleep[s];
        v.present = slot_present[s];
        v.slot_x = slot_x[s];
        v.slot_y = slot_y[s];
        v.graphics = slot_graphics[s];
        v.frame = slot_frame[s];
        v.image = slot_image[s];
    }
    for (uint32_t i = 0; i < 4; i++) seen.block_address[i] = read32(data_directory.address() + 8 * i + 4);
    seen.map_width = pf_map_width;
    seen.pf_x = pf_x;
    seen.pf_y = pf_y;
    seen.pf_scroll_x = pf_scroll_x;
    seen.pf_scroll_y = pf_scroll_y;
}

}  // namespace

// ---- the visit observed ----------------------------------------------------------

std::vector<std::string>& noted_calls() { return seen.calls; }

namespace {
bool first_picture = false;
}  // namespace

// plane_A_over_B(), main's last step before drop_sprite, which has no labels
// and does not yield: the loaded map is noted and experience 33 (the met
// enemy's) recorded.
ROUTINE_DECL(test_plane_A_over_B, plane_A_over_B_at);
ROUTINE(test_plane_A_over_B)
    COUNT(1);
    seen.map_loaded = map_now();
    experiences[met_experience / 8] = uint8_t(experiences[met_experience / 8] | 1u << (met_experience % 8));
    first_picture = true;
    return plane_A_over_B(plane_A_over_B_at);
END_DOUBLE(test_plane_A_over_B)

// check_if_on_screen(slot), which has no labels and does not yield: in the
// visit's first picture the first call notes the slots and the map as the
// set-up left them, and each call whether its slot is drawn. Every field
// from then on is dumped until the first frame.
ROUTINE_DECL(test_check_if_on_screen, check_if_on_screen_at);
ROUTINE(test_check_if_on_screen)
    COUNT(1);
    if (!first_picture) return check_if_on_screen(check_if_on_screen_at);
    if (seen.map_set_up.empty()) {
        seen.map_set_up = map_now();
        note_slots();
        host_options.dump_every = 1;
        host_options.dump_from = int32_t(presented_count + 1);
    }
    {
        const uint32_t slot = arg(1);
        const uint32_t next = check_if_on_screen(check_if_on_screen_at);
        if (slot < 21) seen.slots[slot].drawn = D0 != 0;
        return next;
    }
END_DOUBLE(test_check_if_on_screen)

// update_tools(), which has no labels and does not yield: in the first frame,
// before its draw and flip, the field on show is the first picture's; then
// the real erase_riding_paths puts the map back and the run ends.
ROUTINE_DECL(test_update_tools, update_tools_at);
ROUTINE(test_update_tools)
    COUNT(1);
    first_picture = false;
    seen.dump = presented_count;
    host_options.dump_every = 0;
    CALL(erase_riding_paths);
    seen.map_erased = map_now();
    push32(0);
    CALL(lib_exit);
    return update_tools(update_tools_at);
END_DOUBLE(test_update_tools)

namespace {

// ---- the frame as this test expects it --------------------------------------

uint32_t shown(uint32_t colour) { return level_disc::shown_colour(colour); }

// The field: rows 0 and 1 black; row r shows line r - 2: a box's colour
// where a drawn enemy's box covers the pixel, else plane B's window.
std::vector<uint32_t> expected_frame() {
    std::vector<uint8_t> plane_A(size_t(plane_A_stride) * lines, 0);
    for (const Enemy& e : enemies) {
        if (!drawn_expected(e.slot)) continue;
        int32_t px = 4 * expected_slot_x(e) - scroll_x, py = 4 * expected_slot_y(e);
        for (uint32_t r = 0; r < box_rows; r++)
            for (uint32_t c = 0; c < box_width; c++)
                plane_A[size_t(py + int32_t(r)) * plane_A_stride + size_t(px + int32_t(c))] = box_colours[e.graphics];
    }
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    for (int32_t row = 2; row < frame_height; row++)
        for (int32_t x = 0; x < frame_width; x++) {
            uint32_t line = uint32_t(row - 2), column = uint32_t(x / 2);
            uint8_t a = plane_A[size_t(line) * plane_A_stride + column];
            frame[size_t(row) * frame_width + size_t(x)] =
                a ? shown(plane_A_colour(a)) : shown(level_colour(image_index(line, uint32_t(scroll_x) + column)));
        }
    return frame;
}

class EnemySetupEndToEnd : public OneRunSuite<EnemySetupEndToEnd, ProgramRunRecord> {
  protected:
    static ProgramRunRecord run_program() {
        ProgramRunRecord r;
        r.dir = fresh_folder("enemy_setup");
        const fs::path& dir = r.dir;
        fs::path program = dir / "program";
        fs::create_directories(program);
        write_level_files(dir);
        write_file(dir / "macros.bin", macro_block_bytes(block_macros));
        write_file(dir / "info.bin", playfield_info_bytes());
        write_file(dir / "graphics.bin", graphics_bytes(guest_box_frame, guest_box_frame_size, box_colours));
        write_file(dir / "map.bin", map_bytes());
        std::string bin = native(dir / "enemies.bin");
        std::string error;
        write_silence_file(dir);
        PlayfieldFiles files;
        files.hero_graphics = false;
        files.silent_sound = true;
        r.ok = discbuild_write(disc_description(files), native(dir), bin, native(dir / "enemies.cue"), &error);
        EXPECT_TRUE(r.ok) << error;
        if (!r.ok) return r;
        seen = Observed{};
        entries_chosen = {enemy_entry};
        first_picture = false;
        presented_count = 0;
        tall_level_logged = false;
        // The menu and the saved-game survey are this program's own too.
        for (NativeFunction f :
             {test_sattenuation, test_init_audio, play_overworld_music, stop_overworld_music, do_mmenu_code, quit_game,
              verify_save_space})
            withdraw_routine(f);
        ProgramRun result = run_installed_program(program, {"--headless", "--frames", "20000", bin});
        r.status = result.status;
        r.log = result.log;
        r.saves_folder = program / "saves";

        put_back_after_run();
        log_level = 1;
        return r;
    }
    void SetUp() override {
        run_once(run_program);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(seen.map_erased.size(), size_t(map_width) * map_rows) << run.log;
    }
};

TEST_F(EnemySetupEndToEnd, TheLoadedDefinitionsGiveEachSlotItsState) {
    EXPECT_EQ(seen.map_width, map_width);
    EXPECT_EQ(seen.pf_x, view_x_cells);
    EXPECT_EQ(seen.pf_scroll_x, scroll_x);
    EXPECT_EQ(seen.pf_scroll_y, 0);
    for (uint32_t s = 1; s < 21; s++) {
        SCOPED_TRACE(s);
        const Enemy* e = enemy_in(s);
        const SlotSeen& v = seen.slots[s];
        EXPECT_EQ(v.present, 0u);
        if (!e || s == 2) {   // empty, or met already
            EXPECT_EQ(v.alive, 0u);
            EXPECT_EQ(v.asleep, 0u);
            EXPECT_EQ(v.graphics, 0u);
            continue;
        }
        const bool dormant = s == 5 || s == 11;
        EXPECT_EQ(v.alive, dormant ? 0u : 1u);
        EXPECT_EQ(v.asleep, dormant ? 1u : 0u);
        EXPECT_EQ(v.graphics, e->graphics + 1);
        EXPECT_EQ(v.slot_x, expected_slot_x(*e));
        EXPECT_EQ(v.slot_y, expected_slot_y(*e));
        EXPECT_EQ(v.frame, seen.block_address[e->graphics] + sprite_image_block::images) << "every image is the box";
    }
    // The images each type's set-up chose: the walkers' first walk images, the move macros' first words.
    const std::vector<std::vector<uint16_t>> walks = vorn_default_walker_macros();
    EXPECT_EQ(seen.slots[3].image, walks[1][0]);
    EXPECT_EQ(seen.slots[6].image, walks[0][0]);
    EXPECT_EQ(seen.slots[7].image, walks[0][0]);
    EXPECT_EQ(seen.slots[4].image, 3u + 3u) << "word 0 of macro 1 with base 3";
    EXPECT_EQ(seen.slots[8].image, 1u);
    EXPECT_EQ(seen.slots[9].image, 2u);
    EXPECT_EQ(seen.slots[10].image, 4u);
}

TEST_F(EnemySetupEndToEnd, TheFrameShowsABoxForEachLiveEnemyInViewAtItsDrawingOrigin) {
    for (uint32_t s = 1; s < 21; s++) EXPECT_EQ(seen.slots[s].drawn, drawn_expected(s)) << s;
    expect_dump(run.saves_folder, seen.dump, expected_frame(), "the enemies' boxes");
}

TEST_F(EnemySetupEndToEnd, TheMapHoldsThePlatformDeckTheColumnsAndNoMarkersUnderTheGuard) {
    std::vector<uint8_t> expected = seen.map_loaded;
    const std::string disc_map = map_bytes();
    ASSERT_EQ(expected, std::vector<uint8_t>(disc_map.begin(), disc_map.begin() + map_width * map_rows))
        << "the map as the disc holds it";
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return expected[size_t(y) * map_width + size_t(x)]; };
    const Enemy& deck = *enemy_in(8);
    for (int32_t x = deck.x - 2; x <= deck.x + 3; x++) at(x, deck.y - 1) = 3;
    const Enemy& object = *enemy_in(9);
    for (int32_t y = object.y - 13; y <= object.y; y++) {
        at(object.x - 2, y) = 37;
        at(object.x + 2, y) = 86;
    }
    const Enemy& guard = *enemy_in(10);
    uint32_t cleared = 0;
    for (int32_t x = guard.x - 9; x <= guard.x + 8; x++)
        for (uint8_t m : marker_cells)
            if (at(x, guard.y - 1) == m) {
                at(x, guard.y - 1) = 0;
                cleared++;
            }
    EXPECT_EQ(cleared, 6u);
    EXPECT_EQ(seen.map_set_up, expected);
}

TEST_F(EnemySetupEndToEnd, TheEraseGivesBackTheLoadedMapByteForByte) {
    EXPECT_NE(seen.map_set_up, seen.map_loaded);
    EXPECT_EQ(seen.map_erased, seen.map_loaded);
}

}  // namespace
