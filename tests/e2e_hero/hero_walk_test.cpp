// The hero walking end to end, headless and native, on a builder disc with
// the synthetic main module: the real start-up loads the resident record
// (the sprite macro block on channel 3, 24 run-length hero images on channel
// 4) and the real main enters playfield 5 at entry 5. This program's
// drop_sprite sets the hero up at the entry cell with the real init_sprites
// and init_vorn, then walks him right one step each frame tick with the real
// go_find_hero_action and check_map_while_walking and the animation step of
// the hero's frame, drawing his image with the real draw_sprite_rle into
// plane A's hidden page and flipping. The map has a floor, a three-cell
// stair and a wall: the frames show him stepping right, up the stair by
// three units in one step, and stopping at the wall, with the walking
// macro's images in order. The test checks them with its own path and
// run-length decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/core/signal_handler.h"
#include "game/core/rle_sprites.h"
#include "game/enemies/macros.h"
#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "game/playfield/playfield_entry.h"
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
#include "tests/support/overworld_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the level ----------------------------------------------------------------

constexpr uint32_t sector_bytes = 2048;
constexpr uint32_t stride = 1152, lines = 240;                 // three screens wide
constexpr uint32_t image_sectors = stride * lines / sector_bytes;   // 135
constexpr uint32_t phase_one_image_sectors = 60;
constexpr uint32_t walk_entry = 5;     // vorn_default_entries(): playfield 5, the hero 20 cells into the view
constexpr uint32_t pf = 5;
constexpr uint32_t map_width = stride / 4;
constexpr uint32_t view_x_cells = 40;  // the entry's view
constexpr uint32_t scroll_x = 4 * view_x_cells;
constexpr uint32_t plane_A_stride = 416;         // the screen shows the first 384 bytes of a row

// The map's cells (the codes get_sprite_block classifies).
constexpr uint8_t cell_floor = 5, cell_stair = 1, cell_wall = 57;
constexpr int32_t stair_x = 64, wall_x = 65;
constexpr int32_t steps = 6;           // frames of walking after the set-up

uint8_t image_index(uint32_t, uint32_t column) { return uint8_t(1 + (column / 4) * 5 % 127); }
uint32_t level_colour(uint32_t i) {
    return (20 + (i * 53) % 212) << 16 | (20 + (i * 29 + 53) % 212) << 8 | (20 + (i * 101) % 212);
}

void put32(std::string& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; k++) b[at + size_t(k)] = char(uint8_t(v >> (24 - 8 * k)));
}
void put16(std::string& b, size_t at, uint32_t v) {
    b[at] = char(uint8_t(v >> 8));
    b[at + 1] = char(uint8_t(v));
}

std::string image_part(uint32_t first_sector, uint32_t sectors) {
    std::string bytes;
    for (uint32_t at = first_sector * sector_bytes; at < (first_sector + sectors) * sector_bytes; at++)
        bytes += char(image_index(at / stride, at % stride));
    return bytes;
}

std::string palette_sector() {
    std::string b(sector_bytes, '\0');
    for (uint32_t i = 0; i < 128; i++) {
        uint32_t c = level_colour(i);
        b[4 + 3 * i] = char(c >> 16);
        b[5 + 3 * i] = char(c >> 8);
        b[6 + 3 * i] = char(c);
    }
    return b;
}

VornPlace entry() { return vorn_default_entries()[walk_entry]; }
int32_t start_x() { return entry().hero_x; }
int32_t start_y() { return entry().hero_y + 1; }   // main adds 1 to the record's y

// A floor row under the hero's feet, a stair column of three cells above the
// floor at stair_x, a wall column right of it, twelve cells high.
std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    auto cell = [&](int32_t x, int32_t y) -> char& { return m[size_t(y) * map_width + size_t(x)]; };
    for (int32_t x = start_x() - 10; x <= wall_x + 10; x++) cell(x, start_y()) = char(cell_floor);
    for (int32_t k = 1; k <= 3; k++) cell(stair_x, start_y() - k) = char(cell_stair);
    for (int32_t y = start_y() - 12; y <= start_y(); y++) cell(wall_x, y) = char(cell_wall);
    return m;
}

std::string key_list_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, 0, 0xFFFFFFFFu);
    return b;
}

// Plane A's colours (long k for FCT A entry 12 + k): index 0 is true black,
// the key colour; index i of 1 to 63 is plane_A_colour(i).
uint32_t plane_A_colour(uint32_t i) { return 0xE0E0E0u - (i + 1); }
std::string plane_A_palette_bytes() {
    std::string b(sector_bytes, '\0');
    for (uint32_t k = 0; k < 130; k++) {
        uint32_t reg = k < 65 ? k - 1 : k - 66;
        uint32_t colour = (k == 1 || k == 66) ? 0 : 0xE0E0E0u - k;
        put32(b, 4 * k, (k == 0 || k == 65) ? 0x10000000u : (0x80u + reg) << 24 | colour);
    }
    return b;
}

std::string image_set_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, 4, 0x100);
    put32(b, 8, 0x100);
    return b;
}

// The sprite macro block: three macros, one of one word, one starting 0xFFFF.
const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};
constexpr uint32_t macro_words_at = 32;
std::string macro_block_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, sprite_macro_block::words_offset, macro_words_at);
    put32(b, sprite_macro_block::macro_count, uint32_t(block_macros.size()));
    uint32_t word = 0;
    for (size_t m = 0; m < block_macros.size(); m++) {
        put32(b, sprite_macro_block::macro_offsets + 4 * m, word);
        for (uint16_t w : block_macros[m]) put16(b, macro_words_at + 2 * word++, w);
    }
    return b;
}

// Hero image n: rows 0 to 47 empty, rows 48 to 55 a bar of 8 + n pixels of
// colour n + 1 from column 20 + n.
uint8_t hero_colour(uint32_t n) { return uint8_t(n + 1); }
std::string hero_image(uint32_t n) {
    std::string b;
    for (uint32_t row = 0; row < rle_height; row++) {
        if (row < 48) {
            b += char(0x80 | rle_width);
            continue;
        }
        uint32_t left = 20 + n, width = 8 + n;
        b += char(0x80 | left);
        b += char(width - 1);
        b += std::string(width, char(hero_colour(n)));
        b += char(0x80 | (rle_width - left - width));
    }
    return b;
}
std::string hero_graphics_bytes() {
    std::string b(hero_graphics_block::images, '\0');
    std::string images;
    for (uint32_t n = 0; n < images_per_slot; n++) {
        put32(b, hero_graphics_block::image_offsets + 4 * n, uint32_t(images.size()));
        images += hero_image(n);
    }
    b += images;
    b.resize(2 * sector_bytes, '\0');
    return b;
}

std::string disc_description() {
    std::string d = "file cdi_vorn\n  vorn\nend\n";
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 2 ch 0 sm video\n  record 1 ch 1 sm video\n";   // the world
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         "  sectors 2 ch 2 sm data\n  sectors 1 ch 3 sm data include macros.bin\n"
         "  sectors 2 ch 4 sm data include hero.bin\n  sectors 1 ch 5 sm data\n"
         "  record 1 ch 6 sm data\n";   // the resident data
    d += "  goto " + std::to_string(201 + 192 * pf) + "\n";
    d += "  sectors 1 ch 0 sm data include keys.bin\n  sectors 1 ch 1 sm data\n  sectors 1 ch 2 sm data\n";
    d += "  sectors 9 ch 3 sm data include map.bin\n";
    d += "  sectors " + std::to_string(phase_one_image_sectors) + " ch 4 sm video include image_1.bin\n";
    d += "  sectors 1 ch 4 sm data+trigger include palette.bin\n  skip 2\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 3 ch 1 sm data\n";
    d += "  sectors " + std::to_string(image_sectors - phase_one_image_sectors - 1) +
         " ch 4 sm video include image_2.bin\n";
    d += "  record 1 ch 4 sm video include image_3.bin\n";
    d += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  record 1 ch 4 sm data\n";
    d += "end\n";
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 2\n  record 4 ch 1 sm data\nend\n";
    return d;
}

// ---- what the walk showed --------------------------------------------------------

struct Drawn {
    int32_t map_x, map_y;
    int32_t slot_x, slot_y;
    uint32_t image;      // the image number slot_frame[0] points at
    uint64_t dump;       // the field whose dump shows it
};
struct Observed {
    std::vector<uint32_t> macro_table_entries;   // the first four, less macro_block_buf (0: clear)
    std::vector<Drawn> drawn;
    uint32_t images_base = 0;
    bool image_known = true;
    std::vector<std::string> calls;
};
Observed seen;

// Plane A's page not shown: page 1 at plane_A_buf1, or page 0, whose pixels
// follow a 32-byte head at plane_A_buf0.
uint32_t hidden_page() { return page_A == 0 ? uint32_t(plane_A_buf1) : uint32_t(plane_A_buf0) + 32; }

void note_drawn() {
    Drawn d{hero_map_x, hero_map_y, slot_x[0], slot_y[0], images_per_slot, presented_count + 2};
    for (uint32_t n = 0; n < images_per_slot; n++)
        if (read32(slot_images + 4 * n) == uint32_t(slot_frame[0])) d.image = n;
    seen.image_known = seen.image_known && d.image < images_per_slot;
    seen.drawn.push_back(d);
}

void clear_hidden_page() {
    for (uint32_t i = 0; i < plane_A_page_size; i++) write8(hidden_page() + i, 0);
}

}  // namespace

// ---- the routines of later subsystems -------------------------------------------

std::vector<std::string>& noted_calls() { return seen.calls; }

// drop_sprite(music, with_enemies, x, y, restarted, raft_arg): the hero set
// up at the entry cell and shown, then `steps` frames of walking right, one
// for each frame_tick of a cyclic alarm. D7 counts the frames left to show,
// D6 holds the alarm.
ROUTINE_DECL(test_drop_sprite, drop_sprite_at);
ROUTINE(test_drop_sprite)
    COUNT(1);
    seen.calls.push_back("drop_sprite");
    for (uint32_t m = 0; m < 4; m++)
        seen.macro_table_entries.push_back(macro_table[m] == 0 ? 0 : uint32_t(macro_table[m]) - macro_block_buf);
    save_registers(reg_d6 | reg_d7);
    push32(0);
    CALL(back_on_playfield);
    A7 += 4;
    push_args({video_path, lct_A_head, 2, lct_A0, 0});
    CALL(dc_llnk);
    A7 += 20;
    page_A = 0;
    CALL(init_sprites);
    push_args({saved_arg(reg_d6 | reg_d7, 3), saved_arg(reg_d6 | reg_d7, 4)});
    CALL(init_vorn);
    A7 += 8;
    slot_macro_index[0] = 0;
    host_options.dump_every = 1;
    host_options.dump_from = int32_t(presented_count + 1);
    push_args({sig_frame_alarm, 3});
    CALL(lib_alarm_cycle);
    A7 += 8;
    D6 = D0;
    D7 = steps + 1;
  LOOP(frames);
    if (D7 == steps + 1) goto drawn;
  LOOP(tick);
    COUNT(2);
    if (frame_tick == 0) AGAIN(tick);
    frame_tick = 0;
    push32(2);
    CALL(go_find_hero_action);
    A7 += 4;
    push32(1);
    CALL(check_map_while_walking);
    A7 += 4;
    // The animation step of the hero's frame.
    if (hero_step_request == 0) goto drawn;
    if (hero_macro_started != 0) slot_macro_index[0] += 1;
    hero_macro_started = 1;
    A0 = read32(hero_actions.address() + uint32_t(slot_action[0]) * action_entry::size + action_entry::macro);
    if (read16(A0 + 2 * slot_macro_index[0]) == action_macro_end) slot_macro_index[0] = 0;
    slot_frame[0] = read32(slot_images + 4 * sign_extend16(read16(A0 + 2 * slot_macro_index[0])));
  drawn:
    // The image into the hidden page, the flip, two fields: the second
    // field's dump shows the page.
    clear_hidden_page();
    note_drawn();
    push_args({hidden_page(), 0, plane_A_stride});
    CALL(draw_sprite_rle);
    A7 += 12;
    CALL(flip_A);
    CALL(wait_for_line_event);
    CALL(wait_for_line_event);
    D7 -= 1;
    if (D7 != 0) AGAIN(frames);
    host_options.dump_every = 0;
    push32(D6);
    CALL(lib_alarm_delete);
    A7 += 4;
    restore_registers(reg_d6 | reg_d7);
    D0 = uint32_t(-1);
    RTS();
END_ROUTINE(test_drop_sprite)

namespace {

// ---- the frames as this test expects them --------------------------------------

uint32_t shown_channel(uint32_t c) { return uint32_t(std::clamp((int32_t(c) - 16) * 255 / 219, 0, 255)); }
uint32_t shown(uint32_t colour) {
    return shown_channel(colour >> 16 & 0xFF) << 16 | shown_channel(colour >> 8 & 0xFF) << 8 |
           shown_channel(colour & 0xFF);
}

// This test's own decoder of a run-length image: 72 × 56 indices, 0 empty.
std::vector<uint8_t> decode(const std::string& code) {
    std::vector<uint8_t> pixels(size_t(rle_width) * rle_height, 0);
    size_t at = 0;
    for (uint32_t row = 0; row < rle_height; row++) {
        uint32_t x = 0;
        while (x < rle_width && at < code.size()) {
            uint8_t c = uint8_t(code[at++]);
            if (c & 0x80) {
                x += c & 0x7Fu;
            } else {
                for (uint32_t k = 0; k <= c && at < code.size(); k++, x++)
                    if (x < rle_width) pixels[size_t(row) * rle_width + x] = uint8_t(code[at++]);
            }
        }
    }
    return pixels;
}

// The field: rows 0 and 1 black; row r shows line r - 2: plane A's hero
// image where it has pixels, else plane B's window.
std::vector<uint32_t> expected_frame(int32_t sx, int32_t sy, uint32_t image) {
    std::vector<uint8_t> hero = decode(hero_image(image));
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    for (int32_t row = 2; row < frame_height; row++)
        for (int32_t x = 0; x < frame_width; x++) {
            int32_t line = row - 2, column = x / 2;
            int32_t hx = column - 4 * sx, hy = line - 4 * sy;
            uint8_t h = (hx >= 0 && hx < int32_t(rle_width) && hy >= 0 && hy < int32_t(rle_height))
                            ? hero[size_t(hy) * rle_width + size_t(hx)]
                            : 0;
            frame[size_t(row) * frame_width + size_t(x)] =
                h ? shown(plane_A_colour(h)) : shown(level_colour(image_index(uint32_t(line), scroll_x + uint32_t(column))));
        }
    return frame;
}

// The walk as this test works it out: the map position after each frame and
// the walking macro's image, from the module's macros and parity.
struct Step {
    int32_t x, y;
    uint32_t image;
};
std::vector<Step> expected_walk() {
    const std::vector<std::vector<uint16_t>> macros = vorn_default_hero_macros();
    const std::vector<uint16_t>& standing = macros.back();        // id 0
    const std::vector<uint16_t>& walking = macros[macros.size() - 2];   // id 2
    std::vector<Step> walk = {{start_x(), start_y(), standing[0]}};
    int32_t x = start_x(), y = start_y();
    uint32_t index = 0, parity = vorn_default_walk_step_parity, image = standing[0];
    bool started = true;
    for (int32_t s = 0; s < steps; s++) {
        bool moved = true;
        if (x + 1 == wall_x) {
            moved = false;
        } else if (x + 1 == stair_x) {
            y -= 3;   // up the whole stair column, then across
            x += 1;
        } else {
            x += 1;
        }
        if (moved) {
            started = parity != 0;
            parity = 1 - parity;
            if (started) index += 1;
            started = true;
            if (walking[index] == action_macro_end) index = 0;
            image = walking[index];
        }
        walk.push_back({x, y, image});
    }
    return walk;
}

class HeroWalkEndToEnd : public ::testing::Test {
  protected:
    static void run_program() {
        ran = true;
        dir = fresh_folder("hero_walk");
        fs::path program = dir / "program";
        fs::create_directories(program);
        write_file(dir / "keys.bin", key_list_bytes());
        write_file(dir / "sets.bin", image_set_bytes());
        write_file(dir / "plane_a_palette.bin", plane_A_palette_bytes());
        write_file(dir / "macros.bin", macro_block_bytes());
        write_file(dir / "hero.bin", hero_graphics_bytes());
        write_file(dir / "map.bin", map_bytes());
        write_file(dir / "palette.bin", palette_sector());
        write_file(dir / "image_1.bin", image_part(0, phase_one_image_sectors));
        write_file(dir / "image_2.bin", image_part(phase_one_image_sectors, image_sectors - phase_one_image_sectors - 1));
        write_file(dir / "image_3.bin", image_part(image_sectors - 1, 1));
        std::string bin = native(dir / "walk.bin");
        std::string error;
        ok = discbuild_write(disc_description(), native(dir), bin, native(dir / "walk.cue"), &error);
        ASSERT_TRUE(ok) << error;
        seen = Observed{};
        entries_chosen = {walk_entry};
        presented_count = 0;
        tall_level_logged = false;
        // The audio routines and the menu are this program's own.
        for (NativeFunction f :
             {sattenuation, init_audio, play_overworld_music, stop_overworld_music, do_mmenu_code, quit_game})
            withdraw_routine(f);
        ProgramRun run = run_installed_program(program, {"--headless", "--frames", "20000", bin});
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
        ASSERT_EQ(seen.drawn.size(), size_t(steps + 1)) << log;
    }
    static std::vector<uint32_t> dump(uint64_t n) {
        return read_dump(dump_path(saves_folder, n));
    }
    static inline fs::path dir, saves_folder;
    static inline bool ran = false, ok = false;
    static inline int status = -1;
    static inline std::string log;
};

TEST_F(HeroWalkEndToEnd, TheResidentMacroBlockFillsTheMacroTable) {
    EXPECT_EQ(seen.macro_table_entries, (std::vector<uint32_t>{macro_words_at, macro_words_at + 2, macro_words_at + 6, 0}))
        << "three macros at their words; the fourth entry clear";
}

TEST_F(HeroWalkEndToEnd, TheHeroStepsRightClimbsTheStairInOneStepAndStopsAtTheWall) {
    std::vector<Step> walk = expected_walk();
    ASSERT_TRUE(seen.image_known) << "slot_frame[0] always points at one of the slot's images";
    for (size_t k = 0; k < walk.size(); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(seen.drawn[k].map_x, walk[k].x);
        EXPECT_EQ(seen.drawn[k].map_y, walk[k].y);
        EXPECT_EQ(seen.drawn[k].slot_x, walk[k].x - int32_t(view_x_cells) - hero_reference_right);
        EXPECT_EQ(seen.drawn[k].slot_y, walk[k].y - hero_height);
        EXPECT_EQ(seen.drawn[k].image, walk[k].image);
    }
    // The path itself: four single steps, the stair's three units at once, then the wall.
    EXPECT_EQ(walk[4].y, start_y() - 3);
    EXPECT_EQ(walk[3].y, start_y());
    EXPECT_EQ(walk[5].x, walk[4].x);
    EXPECT_EQ(walk.back().x, wall_x - 1);
}

TEST_F(HeroWalkEndToEnd, TheFramesShowTheWalkingMacrosImagesAlongThePath) {
    std::vector<Step> walk = expected_walk();
    std::vector<uint32_t> images;
    for (const Step& s : walk) images.push_back(s.image);
    EXPECT_EQ(images, (std::vector<uint32_t>{0, 2, 3, 3, 4, 4, 4})) << "standing, then the walking macro in order";
    for (size_t k = 0; k < walk.size(); k++) {
        int32_t sx = walk[k].x - int32_t(view_x_cells) - hero_reference_right, sy = walk[k].y - hero_height;
        std::vector<uint32_t> expected = expected_frame(sx, sy, walk[k].image), frame = dump(seen.drawn[k].dump);
        ASSERT_EQ(frame.size(), expected.size()) << "frame " << k << ": dump " << seen.drawn[k].dump;
        for (size_t i = 0; i < frame.size(); i++)
            if (frame[i] != expected[i]) {
                ADD_FAILURE() << "frame " << k << " (dump " << seen.drawn[k].dump << "): pixel (" << i % frame_width
                              << ", " << i / frame_width << ") is " << std::hex << frame[i] << ", expected "
                              << expected[i];
                break;
            }
    }
}

}  // namespace
