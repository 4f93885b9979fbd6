// The playfield visit end to end, headless, on a builder disc with the
// synthetic main module: the real start-up, audio set-up and main enter
// playfield 5 at entry 5 through the real loader, and the real drop_sprite
// sets the playfield up (hero, a walker, a sleeping once-only enemy, the
// cyclic frame alarm, the music) and runs its frame loop with the real
// routines it calls: move_vorn, the enemies' motion, combat, projectiles,
// tools, signs and hearts, the layered draw into plane A's hidden page,
// flipped each frame, and the erase pass. The runs: the hero standing (the
// dumps show him and the walker on alternating pages, the wav dump the
// playfield's music looping); walking right into the exit zone (main enters
// playfield 4 from the exit table, shown in the dumps); walking left onto a
// hazard three times (his burst, the death screen, two continues that replay
// the playfield without a load, a pending quiet kill settled at the first
// death, the overworld after the third). The routines around the overworld
// that the builder disc cannot serve and the unbuilt subscreen and menu
// icons are this program's doubles; the tools' update notes each frame
// before running the real routine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/core/display_setup.h"
#include "game/core/font.h"
#include "game/core/rle_sprites.h"
#include "game/enemies/dispatcher.h"
#include "game/enemies/enemy_setup.h"
#include "game/enemies/macros.h"
#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/enemies/walkers.h"
#include "game/items/perm_tools.h"
#include "game/combat/enemy_combat.h"
#include "game/hero/hero_setup.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/playfield_entry.h"
#include "game/playfield/sprite_slots.h"
#include "guest_programs/enemy_mark.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/machine/log.h"
#include "runtime/machine/translated.h"
#include "tests/cdi/adpcm_reference.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/level/level_disc.h"
#define QV_OWN_LOAD_MENU_ICONS
#include "tests/support/one_run_suite.h"
#include "tests/support/overworld_doubles.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the level ----------------------------------------------------------------

using namespace level_disc;
using namespace walk_level;

// The map's cells: the hero's floor, the walker's floor and walls, an exit
// zone cell (12) in the floor a few cells right of the hero's start cell
// with the exit marker 79 above it.
constexpr uint8_t cell_floor = 5, cell_stair = 1, cell_wall = 57, cell_exit_zone = 12, cell_exit = 79,
                  cell_hazard = 82;
constexpr int32_t exit_distance = 6;
// A hazard a few cells left of his start cell, three cells deep.
constexpr int32_t hazard_distance = 4;

// The walker (type 1) in slot 1 between walls at 50 and 90 on row 25, drawn
// in layer 1 by code that paints a block of colour 40 + its slot.
constexpr uint32_t walker = 1, enemy_slots = 1;
constexpr int32_t bounce_row = 25, bounce_left_wall = 50, bounce_right_wall = 90, bounce_start = 80;
constexpr uint8_t enemy_layer = 1;

// A once-only enemy in slot 2, far right of the view, asleep until its timer
// wakes it in the frame before the first death takes effect (the fourth of
// the hero's burst frames): the combat pass of that frame kills it without a
// burst (combat kind 5 at damage 0 above -1), and the death is taken in the
// next frame before any combat pass settles the kill. It records experience
// 37 and leaves drop kind 9, tool 48 (which records experience 154).
constexpr uint32_t quiet_enemy = 2;
constexpr int32_t quiet_x = 200;
constexpr uint8_t quiet_experience = 37, quiet_drop = 9, quiet_kind = 5;
constexpr uint32_t quiet_tool = 48, quiet_tool_experience = 154;
constexpr uint16_t quiet_wake_frame = 12;


std::string map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    auto cell = [&](int32_t x, int32_t y) -> char& { return m[size_t(y) * map_width + size_t(x)]; };
    for (int32_t x = start_x() - 10; x < start_x() + 30; x++) cell(x, hero_row()) = char(cell_floor);
    cell(start_x() + exit_distance, hero_row()) = char(cell_exit_zone);
    cell(start_x() + exit_distance, hero_row() - 1) = char(cell_exit);
    for (int32_t y = hero_row(); y < hero_row() + 3; y++) cell(start_x() - hazard_distance, y) = char(cell_hazard);
    for (int32_t x = 45; x <= 100; x++) cell(x, bounce_row) = char(cell_stair);
    for (int32_t y : {bounce_row - 1, bounce_row}) {
        cell(bounce_left_wall, y) = char(cell_wall);
        cell(bounce_right_wall, y) = char(cell_wall);
    }
    return m;
}
// The playfield's definitions, as the loader brings them: the key list of
// the four graphics blocks, then the 20 definitions from +32.
std::string playfield_info_bytes() {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(graphics_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    const size_t d = 32 + sprite_definition::size * (walker - 1);
    b[d + sprite_definition::type] = 1;
    put16(b, d + sprite_definition::graphics_key, uint32_t(graphics_keys[0]));
    put16(b, d + sprite_definition::start_x, uint32_t(bounce_start));
    put16(b, d + sprite_definition::start_y, uint32_t(bounce_row));
    b[d + sprite_definition::layer] = char(enemy_layer);
    b[d + sprite_definition::frame_delay] = 1;
    put16(b, d + sprite_definition::present, 1);
    b[d + sprite_definition::sleep_mode_1] = 3;   // awake
    b[d + sprite_definition::sleep_mode_2] = 3;
    b[d + sprite_definition::combat_kind] = 1;
    put16(b, d + walker_definition::direction, facing_right);
    put16(b, d + walker_definition::range_left, 40);
    put16(b, d + walker_definition::range_right, 120);
    put16(b, d + walker_definition::turn_chance, 0);
    const size_t q = 32 + sprite_definition::size * (quiet_enemy - 1);
    b[q + sprite_definition::type] = 1;
    put16(b, q + sprite_definition::graphics_key, uint32_t(graphics_keys[0]));
    put16(b, q + sprite_definition::start_x, uint32_t(quiet_x));
    put16(b, q + sprite_definition::start_y, uint32_t(bounce_row));
    b[q + sprite_definition::layer] = char(enemy_layer);
    b[q + sprite_definition::frame_delay] = 1;
    put16(b, q + sprite_definition::present, 1);
    for (uint32_t set : {0u, 4u}) {   // both parameter sets: asleep on a timer that always wakes
        b[q + sprite_definition::sleep_mode_1 + set] = char(sleep_timed);
        put16(b, q + sprite_definition::wake_reload_1 + set, quiet_wake_frame);
    }
    b[q + sprite_definition::wake_chance_1] = 100;
    b[q + sprite_definition::wake_chance_2] = 100;
    b[q + sprite_definition::once_only] = 1;
    b[q + sprite_definition::experience] = char(quiet_experience);
    b[q + sprite_definition::item] = char(quiet_drop);
    b[q + sprite_definition::combat_kind] = char(quiet_kind);
    put16(b, q + combat_definition::parameters, 0xFFFFu);
    put16(b, q + walker_definition::direction, facing_left);
    put16(b, q + walker_definition::range_left, 150);
    put16(b, q + walker_definition::range_right, 250);
    return b;
}

// The graphics blocks, the walker's (the first) with image words 0 and 55
// for every image (erase_sprite_area's line offset and rows less one): the
// erase pass clears 56 rows of its band from its place, over the rows 40 to
// 55 its drawing code paints.
std::string walker_graphics_bytes() {
    std::string b = graphics_bytes(guest_enemy_mark, guest_enemy_mark_size);
    for (uint32_t j = 0; j < images_per_slot; j++) put16(b, sprite_image_block::image_words + 2 * j, 55u);
    return b;
}

// The image sets with the mark's drawing code as every image of the first
// set (each image's code at +156, its offset 0): the kill bursts' images
// (projectile images 0 to 23), a block of colour 40 + the slot.
std::string burst_set_bytes() {
    std::string b = image_set_bytes();
    for (size_t k = 0; k < guest_enemy_mark_size; k++) b[156 + k] = char(guest_enemy_mark[k]);
    return b;
}

// The sprite macro block: three macros, one of one word, one starting 0xFFFF.
const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};

// ---- the sound ---------------------------------------------------------------------

// The playfield's music, piece 5: sectors 5 + 8k of the music file in
// channel 5, four sectors, each sound group 4-bit stereo ADPCM with filter 0
// (every sample known from its nibble alone) on the even units (the left
// channel) only. The effects record at sector 14,678 of the data file: a
// silent block per effect block.
constexpr uint32_t piece = 5, piece_sectors = 4;
constexpr uint32_t group_bytes = 128, groups_per_sector = 18, form2_bytes = 2324;
constexpr uint8_t stereo_coding = 5;
using Group = std::vector<uint8_t>;
using Sector = std::vector<Group>;

Sector sound_sector(uint8_t even_parameter, uint8_t odd_parameter, uint32_t seed) {
    Sector sector;
    for (uint32_t g = 0; g < groups_per_sector; g++) {
        Group group(group_bytes, 0);
        for (uint32_t i = 0; i < 16; i++) group[i] = i % 2 ? odd_parameter : even_parameter;
        if (seed != 0)
            for (uint32_t k = 16; k < group_bytes; k++) group[k] = uint8_t(1 + (seed * 3 + g * 5 + k * 11) % 7);
        sector.push_back(group);
    }
    return sector;
}
Sector piece_sector(uint32_t k) { return sound_sector(0x02, 0x0C, 10 + k); }

std::string user_data(const Sector& s) {
    std::string bytes;
    for (const Group& g : s) bytes.append(g.begin(), g.end());
    bytes.resize(form2_bytes, '\0');
    return bytes;
}

// Writes the sound's sector files into dir and gives the lines of the data
// file's effects record and the music file.
std::string sound_files(const fs::path& dir, std::string* music_file) {
    const std::string audio = " sm audio+form2+rt ci 5 include ";
    write_file(dir / "silence.bin", user_data(sound_sector(0x0F, 0x03, 0)));
    std::string effects = "  goto 14678\n";
    const std::array<uint8_t, 6> lengths = vorn_default_effect_lengths();
    std::vector<uint32_t> order;   // a channel per effect, the blocks interleaved
    for (uint32_t b = 0;; b++) {
        bool any = false;
        for (uint32_t e = 0; e < 6; e++)
            if (b < lengths[e]) {
                order.push_back(e);
                any = true;
            }
        if (!any) break;
    }
    for (size_t i = 0; i < order.size(); i++)
        effects += std::string(i + 1 < order.size() ? "  sectors" : "  record") + " 1 ch " + std::to_string(order[i]) +
                   audio + "silence.bin\n";
    std::string m = "rtfile " + vorn_default_music_file_name() + " fnum 3\n  goto " + std::to_string(piece) + "\n";
    for (uint32_t k = 0; k < piece_sectors; k++) {
        const std::string name = "piece_" + std::to_string(k) + ".bin";
        write_file(dir / name, user_data(piece_sector(k)));
        m += std::string(k + 1 < piece_sectors ? "  sectors" : "  record") + " 1 ch " + std::to_string(piece) + audio +
             name + "\n";
        if (k + 1 < piece_sectors) m += "  skip 7\n";
    }
    m += "end\n";
    *music_file = m;
    return effects;
}

struct Frame {
    int left, right;
    bool operator==(const Frame& o) const { return left == o.left && right == o.right; }
};

// A sound map of these groups as the driver plays it: decoded, resampled to
// 44.1 kHz; at full level both inputs go to both outputs (the right input
// is silent here).
std::vector<Frame> map_frames(const Sector& groups) {
    ref::State state;
    std::vector<int> l, r;
    for (const Group& g : groups) ref::decode_group(g.data(), stereo_coding, state, l, r);
    std::vector<int16_t> resampled = ref::resample_map(l, r, stereo_coding);
    std::vector<Frame> frames;
    for (size_t i = 0; i + 1 < resampled.size(); i += 2) {
        const int sum = std::clamp(int(resampled[i]) + int(resampled[i + 1]), -32768, 32767);
        frames.push_back({sum, sum});
    }
    return frames;
}

std::vector<Frame> read_wav(const fs::path& path) {
    std::string bytes = file_text(path);
    std::vector<Frame> frames;
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return frames;
    for (size_t i = 44; i + 3 < bytes.size(); i += 4) {
        auto sample = [&](size_t at) { return int(int16_t(uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8))); };
        frames.push_back({sample(i), sample(i + 2)});
    }
    return frames;
}

// Where `part` lies in `wav`, each start once, in order.
std::vector<size_t> places_of(const std::vector<Frame>& wav, const std::vector<Frame>& part) {
    std::vector<size_t> at;
    if (part.empty()) return at;
    for (size_t t = 0; t + part.size() <= wav.size(); t++)
        if (std::equal(part.begin(), part.end(), wav.begin() + std::ptrdiff_t(t))) {
            at.push_back(t);
            t += part.size() - 1;
        }
    return at;
}

// ---- the second playfield ------------------------------------------------------

// Exit 1 of playfield 5 leads into playfield 4 (vorn_default_exits): one
// screen wide and three high, the hero at (20, 100) and the view 70 cells
// down. Its image of 384 x 720 has its own colour pattern; its map a floor
// under the hero; its definitions no enemy.
constexpr uint32_t second_pf = 4;
constexpr uint32_t second_stride = 384, second_lines = 720;
VornPlace second_entry() { return vorn_default_exits()[size_t(vorn_default_exit_bases()[pf] + 1)]; }

uint8_t second_index(uint32_t line, uint32_t column) { return uint8_t(1 + (line / 4 * 3 + column / 8 * 7) % 127); }
std::string second_image_part(uint32_t first_sector, uint32_t sectors) {
    std::string bytes;
    for (uint32_t at = first_sector * sector_bytes; at < (first_sector + sectors) * sector_bytes; at++)
        bytes += char(second_index(at / second_stride % second_lines, at % second_stride));
    return bytes;
}
std::string second_map_bytes() {
    std::string m(9 * sector_bytes, '\0');
    const uint32_t width = second_stride / 4;
    const int32_t floor_row = second_entry().hero_y + 1;
    for (uint32_t x = 0; x < width; x++) m[size_t(floor_row) * width + x] = char(cell_floor);
    return m;
}
std::string second_info_bytes() {
    std::string b(2 * sector_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(graphics_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    return b;
}
void write_second_playfield(const fs::path& dir) {
    write_file(dir / "pf4_info.bin", second_info_bytes());
    write_file(dir / "pf4_map.bin", second_map_bytes());
    write_file(dir / "pf4_image_1.bin", second_image_part(0, phase_one_image_sectors));
    write_file(dir / "pf4_image_2.bin",
               second_image_part(phase_one_image_sectors, image_sectors - phase_one_image_sectors - 1));
    write_file(dir / "pf4_image_3.bin", second_image_part(image_sectors - 1, 1));
}
// The disc: the shared level's, with playfield 4's record (laid out as
// playfield 5's) before playfield 5's.
std::string visit_disc_description(const fs::path& dir) {
    std::string music;
    const std::string effects = sound_files(dir, &music);
    std::string d = disc_description();
    std::string r = "  goto " + std::to_string(201 + 192 * second_pf) + "\n";
    r += "  sectors 2 ch 0 sm data include pf4_info.bin\n  sectors 1 ch 1 sm data\n  sectors 1 ch 2 sm data\n";
    r += "  sectors 9 ch 3 sm data include pf4_map.bin\n";
    r += "  sectors " + std::to_string(phase_one_image_sectors) + " ch 4 sm video include pf4_image_1.bin\n";
    r += "  sectors 1 ch 4 sm data+trigger include palette.bin\n  skip 2\n";
    r += "  sectors 1 ch 0 sm data include graphics.bin\n  sectors 3 ch 1 sm data\n";
    r += "  sectors " + std::to_string(image_sectors - phase_one_image_sectors - 1) +
         " ch 4 sm video include pf4_image_2.bin\n";
    r += "  record 1 ch 4 sm video include pf4_image_3.bin\n";
    r += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  record 1 ch 4 sm data\n";
    const std::string first = "  goto " + std::to_string(201 + 192 * pf) + "\n";
    d.insert(d.find(first), r);
    const size_t data_end = d.find("end\n", d.find(std::string("rtfile ") + vorn_data_file_name));
    d.insert(data_end, effects);
    return d + music;
}

// ---- what the run showed ----------------------------------------------------------

// Each frame as the tools' update sees it: after the motion and the combat,
// before the draw.
struct FrameSeen {
    uint32_t page = 0;
    int32_t hero_x = 0, hero_y = 0, walker_x = 0, walker_y = 0;
    uint32_t walker_alive = 0;
    uint8_t exit_zone = 0;
    // What the draw after it uses: the hero's slot place and image, the
    // view's scroll; and the fields presented so far.
    int32_t hero_slot_x = 0, hero_slot_y = 0;
    uint32_t hero_image = 0;
    int32_t walker_slot_x = 0, walker_slot_y = 0;
    int32_t scroll_x = 0, scroll_y = 0;
    uint64_t field = 0;
    // The hero's kill burst step and life, the deaths so far.
    uint8_t hero_flash = 0;
    uint32_t hero_alive = 0, deaths = 0;
    // The once-only enemy, its kill's settlement: the two experience bits
    // and tool 48's playfield.
    uint32_t quiet_alive = 0, quiet_asleep = 0;
    uint8_t quiet_killed = 0, quiet_flash = 0;
    bool experience_bit = false, tool_experience_bit = false;
    uint8_t tool_playfield = 0;
    uint32_t playfield = 0;
};
struct Observed {
    std::vector<std::string> calls;
    std::vector<FrameSeen> frames;
};
Observed seen;

}  // namespace

std::vector<std::string>& noted_calls() { return seen.calls; }

// The subscreen has its own end-to-end program: here its call notes itself
// and answers 0 (no choice).
NOTING_ZERO_DOUBLE(seen.calls, call_subscreen)

// load_menu_icons(block): the font the death screen draws its text with,
// written at the start of the block and registered: every width 0, so no
// character has a glyph; the icons counted as loaded.
ROUTINE_DECL(test_load_menu_icons, load_menu_icons_at);
ROUTINE(test_load_menu_icons)
    COUNT(1);
    seen.calls.push_back("load_menu_icons");
    guest_fill(arg(1), 0, font_glyphs_offset);
    push32(arg(1));
    CALL(load_font);
    COUNT(1);
    A7 += 4;
    menu_icons_loaded = 1;
    RTS();
END_DOUBLE(test_load_menu_icons)

// The frames a run ends after (the program's exit, as a quit would), 0 for
// no end but the field limit.
size_t frames_to_play = 0;

// update_tools(), step 15 of each frame, after the motion and the combat and
// before the draw: notes the frame, then runs the real routine (which
// neither yields nor has labels, so it is called straight).
ROUTINE_DECL(test_update_tools, update_tools_at);
ROUTINE(test_update_tools)
    COUNT(1);
    {
        FrameSeen f;
        f.page = page_A;
        f.hero_x = hero_map_x;
        f.hero_y = hero_map_y;
        f.walker_x = int32_t(read32(slot_position[walker] + sprite_position::map_x));
        f.walker_y = int32_t(read32(slot_position[walker] + sprite_position::map_y));
        f.walker_alive = slot_alive[walker];
        f.exit_zone = hero_exit_zone;
        f.hero_slot_x = slot_x[0];
        f.hero_slot_y = slot_y[0];
        f.hero_image = images_per_slot;
        for (uint32_t n = 0; n < images_per_slot; n++)
            if (read32(slot_images + 4 * n) == uint32_t(slot_frame[0])) f.hero_image = n;
        f.walker_slot_x = slot_x[walker];
        f.walker_slot_y = slot_y[walker];
        f.scroll_x = pf_scroll_x;
        f.scroll_y = pf_scroll_y;
        f.field = presented_count;
        f.hero_flash = slot_killed_flash[0];
        f.hero_alive = slot_alive[0];
        f.deaths = death_count;
        f.playfield = pf_number;
        f.quiet_alive = slot_alive[quiet_enemy];
        f.quiet_asleep = slot_asleep[quiet_enemy];
        f.quiet_killed = slot_killed_quiet[quiet_enemy];
        f.quiet_flash = slot_killed_flash[quiet_enemy];
        f.experience_bit = (experiences[quiet_experience / 8] >> (quiet_experience % 8) & 1) != 0;
        f.tool_experience_bit = (experiences[quiet_tool_experience / 8] >> (quiet_tool_experience % 8) & 1) != 0;
        f.tool_playfield = perm_tools[perm_tool_size * quiet_tool + perm_tool_playfield];
        seen.frames.push_back(f);
    }
    if (seen.frames.size() == frames_to_play) {
        push32(0);
        CALL(lib_exit);
    }
    return update_tools(update_tools_at);
END_DOUBLE(test_update_tools)


namespace {


struct VisitRun {
    fs::path dir, saves, wav;
    bool ok = false;
    int status = -1;
    std::string log;
    Observed seen;
};

// Builds the disc and runs the program on it with the --script input, if any.
// The first field dumped: the start-up and the load before the visit take
// about 140 fields.
constexpr int32_t first_dump = 100;

// The program's field limit (--frames) unless a run asks for another.
constexpr int32_t field_limit = 300;

VisitRun run_visit(const std::string& tag, const std::string& script, size_t frames, int32_t dumps = 0,
                   int32_t fields = field_limit) {
    VisitRun r;
    r.dir = fresh_folder(tag.c_str());
    const fs::path& dir = r.dir;
    fs::path program = dir / "program";
    fs::create_directories(program);
    write_file(dir / "info.bin", playfield_info_bytes());
    write_file(dir / "graphics.bin", walker_graphics_bytes());
    write_level_files(dir);
    write_file(dir / "sets.bin", burst_set_bytes());
    write_file(dir / "macros.bin", macro_block_bytes(block_macros));
    write_file(dir / "hero.bin", hero_graphics_bytes());
    write_file(dir / "map.bin", map_bytes());
    write_second_playfield(dir);
    std::string bin = native(dir / "visit.bin");
    std::string error;
    r.ok = discbuild_write(visit_disc_description(dir), native(dir), bin, native(dir / "visit.cue"), &error);
    EXPECT_TRUE(r.ok) << error;
    if (!r.ok) return r;
    seen = Observed{};
    frames_to_play = frames;
    entries_chosen = {walk_entry};
    presented_count = 0;
    poll_count = 0;
    input_script_count = 0;
    tall_level_logged = false;
    // The real audio set-up and the real routines around the overworld where
    // the builder disc has what they need; the overworld's music, its scroll
    // (the entries chosen), the menu, the title and the intro, the life
    // hearts and the projectile types stay this program's doubles.
    for (NativeFunction f : {test_sattenuation, test_init_audio, play_overworld_music, stop_overworld_music,
                             test_install_palette, test_clear_area_experiences, test_noshow_label,
                             test_load_tool_imagery, test_verify_save_space, test_prepare_mod_dir, test_init_map})
        withdraw_routine(f);
    std::vector<std::string> args = {"--headless", "--trace", "--frames", std::to_string(fields), bin};
    if (!script.empty()) args.insert(args.end() - 1, {"--script", script});
    // Every `dumps`-th field from just before the first visit's frames is dumped.
    if (dumps != 0)
        args.insert(args.end() - 1, {"--dump", std::to_string(dumps), "--dump-from", std::to_string(first_dump)});
    r.wav = dir / "sound.wav";
    args.insert(args.end() - 1, {"--wav", native(r.wav)});
    r.saves = program / "saves";
    ProgramRun run = run_installed_program(program, args);
    r.status = run.status;
    r.log = run.log;
    r.seen = seen;
    put_back_after_run();
    log_level = 1;
    return r;
}

// ---- the frames shown ----------------------------------------------------------

uint32_t shown(uint32_t colour) { return level_disc::shown_colour(colour); }


// The field showing frame f's page: frame row r shows line r - 2, two frame
// pixels to a plane pixel; plane A's hero image at 4 x his slot place, the
// walker's block of 8 by 16 pixels of colour 40 + its slot 32 pixels right of
// and 40 below its drawing origin (4 x slot_x - the scroll, 4 x slot_y - the
// scroll), and elsewhere plane B's window on the playfield's image.
std::vector<uint32_t> expected_frame(const FrameSeen& f) {
    const std::vector<uint8_t> hero = level_disc::decode_rle_image(hero_image(f.hero_image));
    const int32_t wx = 4 * f.walker_slot_x - f.scroll_x + 32, wy = 4 * f.walker_slot_y - f.scroll_y + 40;
    std::vector<uint32_t> frame(size_t(frame_width) * frame_height, 0);
    for (int32_t row = 2; row < frame_height; row++)
        for (int32_t x = 0; x < frame_width; x++) {
            const int32_t line = row - 2, column = x / 2;
            const int32_t hx = column - 4 * f.hero_slot_x, hy = line - 4 * f.hero_slot_y;
            const uint8_t h = (hx >= 0 && hx < int32_t(rle_width) && hy >= 0 && hy < int32_t(rle_height))
                                  ? hero[size_t(hy) * rle_width + size_t(hx)]
                                  : 0;
            uint32_t& pixel = frame[size_t(row) * frame_width + size_t(x)];
            if (h != 0)
                pixel = shown(plane_A_colour(h));
            else if (f.walker_alive == 1 && column >= wx && column < wx + 8 && line >= wy && line < wy + 16)
                pixel = shown(plane_A_colour(40 + walker));
            else if (f.playfield == second_pf)
                pixel = shown(level_colour(second_index(uint32_t(f.scroll_y + line), uint32_t(f.scroll_x + column))));
            else
                pixel = shown(level_colour(image_index(uint32_t(line), uint32_t(f.scroll_x + column))));
        }
    return frame;
}

// The lines of the log that start with `head`, in order.
std::vector<std::string> lines_starting(const std::string& log, const std::string& head) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        if (log.compare(at, head.size(), head) == 0) lines.push_back(log.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The plays of the data file in the log (the loader's, the effects'), each
// with its place in the log and the sector it starts from.
struct DataPlay {
    size_t at;
    std::string sector;
};
std::vector<DataPlay> data_plays(const std::string& log) {
    std::vector<DataPlay> plays;
    const std::string head = std::string("SS_Play ") + vorn_data_file_name + " ", from = " from sector ";
    for (size_t at = log.find(head); at != std::string::npos; at = log.find(head, at + 1)) {
        const size_t s = log.find(from, at) + from.size();
        plays.push_back({at, log.substr(s, log.find(' ', s) - s)});
    }
    return plays;
}
// The data plays after `from` and before `to` in the log.
std::vector<std::string> data_plays_between(const std::string& log, size_t from, size_t to) {
    std::vector<std::string> sectors;
    for (const DataPlay& p : data_plays(log))
        if (p.at > from && p.at < to) sectors.push_back(p.sector);
    return sectors;
}

// A suite of tests over one run: Suite::script() gives its input and
// Suite::frames() the frames it ends after.
template <class Suite>
class VisitSuite : public OneRunSuite<Suite, VisitRun> {
  protected:
    using OneRunSuite<Suite, VisitRun>::run;
    void SetUp() override {
        this->run_once(
            [] { return run_visit(Suite::tag(), Suite::script(), Suite::frames(), Suite::dumps(), Suite::fields()); });
        ASSERT_TRUE(run.ok);
        seen = run.seen;
        status = run.status;
        log = run.log;
    }
    int status = -1;
    std::string log;
};

// The stick held right from the start: the hero walks into the exit zone
// under marker 79.
class VisitExitEndToEnd : public VisitSuite<VisitExitEndToEnd> {
  public:
    static std::string tag() { return "visit_exit"; }
    static std::string script() { return "1:R:5000"; }
    // Eight frames in playfield 5, twelve in playfield 4.
    static size_t frames() { return 20; }
    static int32_t dumps() { return 1; }
    static int32_t fields() { return 600; }
};

// The sector the loader plays a playfield's first record from.
uint32_t playfield_sector(uint32_t p) { return 201 + 192 * p; }

TEST_F(VisitExitEndToEnd, TheHeroWalksIntoTheExitZoneAndMainTakesItsExitRecord) {
    ASSERT_EQ(status, 0) << log;
    ASSERT_FALSE(seen.frames.empty()) << log;
    size_t f = 0;
    // Frame 0 runs without input; from frame 1 on the stick moves him.
    for (; f < seen.frames.size() && seen.frames[f].exit_zone == 0; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        EXPECT_EQ(seen.frames[f].hero_x, start_x() + std::max(int32_t(f) - 1, 0)) << "a cell a frame to the right";
        EXPECT_EQ(seen.frames[f].hero_y, start_y());
    }
    ASSERT_LT(f, seen.frames.size()) << "the exit byte was never set";
    EXPECT_EQ(seen.frames[f].hero_x, start_x() + exit_distance) << "on the exit zone cell";
    EXPECT_EQ(seen.frames[f].exit_zone, cell_exit) << "the marker above it";
    EXPECT_EQ(seen.frames[f].playfield, pf);
    // The visit ends in the frame after: marker 79 gives 1, main takes
    // playfield 5's exit record 1, which leads into playfield 4, the loader
    // plays that playfield's record and the next visit runs there.
    ASSERT_LT(f + 1, seen.frames.size());
    for (size_t k = f + 1; k < seen.frames.size(); k++) EXPECT_EQ(seen.frames[k].playfield, second_pf) << k;
    const VornPlace next = second_entry();
    ASSERT_EQ(next.pf, int16_t(second_pf));
    EXPECT_EQ(seen.frames[f + 1].hero_x, next.hero_x);
    EXPECT_EQ(seen.frames[f + 1].hero_y, next.hero_y + 1);
    const std::vector<std::string> alarms = lines_starting(log, "F$Alarm fn 2 sig 505");
    ASSERT_EQ(alarms.size(), 2u) << "one cyclic alarm a visit";
    const size_t alarm = log.find("F$Alarm fn 2 sig 505");
    const size_t second_alarm = log.rfind("F$Alarm fn 2 sig 505");
    EXPECT_EQ(data_plays_between(log, alarm, second_alarm),
              std::vector<std::string>{std::to_string(playfield_sector(second_pf))})
        << "one load between the visits: playfield 4's record";
    EXPECT_TRUE(data_plays_between(log, second_alarm, log.size()).empty());
}

// The dumps follow the hero into playfield 4: each frame's page shows him
// and that playfield's image at its view, 70 cells (280 lines) down.
TEST_F(VisitExitEndToEnd, TheDumpsShowTheHeroInBothPlayfields) {
    ASSERT_EQ(seen.frames.size(), 20u) << log;
    size_t in_second = 0;
    for (size_t k = 0; k + 1 < seen.frames.size(); k++) {
        const FrameSeen& f = seen.frames[k];
        if (f.playfield != seen.frames[k + 1].playfield) continue;   // the next frame is the other playfield's
        if (f.playfield == second_pf) {
            in_second++;
            EXPECT_EQ(f.scroll_y, 4 * second_entry().view_y);
            EXPECT_EQ(f.hero_y, second_entry().hero_y + 1);
        }
        ASSERT_LT(f.hero_image, images_per_slot);
        expect_dump(run.saves, seen.frames[k + 1].field, expected_frame(f), "frame " + std::to_string(k));
        if (HasFailure()) break;
    }
    EXPECT_EQ(in_second, 11u);
}

// No input: the hero stands while the walker patrols.
class VisitEndToEnd : public VisitSuite<VisitEndToEnd> {
  public:
    static std::string tag() { return "visit"; }
    static std::string script() { return ""; }
    static size_t frames() { return 40; }
    static int32_t dumps() { return 1; }
    static int32_t fields() { return 2 * field_limit; }
};

TEST_F(VisitEndToEnd, TheVisitSetsUpTheCyclicFrameAlarmAndItsFramesRun) {
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("F$Alarm fn 2 sig 505"), std::string::npos) << "the cyclic frame alarm";
    // The trap before the cyclic alarm's is the previous alarm's deletion
    // (function 0), both from drop_sprite.
    const size_t create = log.find("os9 56 d0=00000000 d1=00000002 d2=000001f9");
    ASSERT_NE(create, std::string::npos) << log;
    const size_t line_start = log.rfind("\nos9 ", create - 2);
    ASSERT_NE(line_start, std::string::npos);
    const std::string before = log.substr(line_start + 1, log.find('\n', line_start + 1) - line_start - 1);
    EXPECT_EQ(before.rfind("os9 56 ", 0), 0u) << before;
    EXPECT_NE(before.find(" d1=00000000 "), std::string::npos) << before;
    EXPECT_NE(before.find("(drop_sprite)"), std::string::npos) << before;
    EXPECT_NE(log.find("(drop_sprite)", create), std::string::npos);
    EXPECT_EQ(log.find("FATAL"), std::string::npos) << log;
    ASSERT_EQ(seen.frames.size(), 40u) << log;
}

TEST_F(VisitEndToEnd, EachFrameDrawsIntoTheOtherPageWhileTheWalkerPatrols) {
    ASSERT_GT(seen.frames.size(), 2u);
    bool walked = false;
    for (size_t f = 0; f < seen.frames.size(); f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const FrameSeen& now = seen.frames[f];
        if (f > 0) {
            EXPECT_NE(now.page, seen.frames[f - 1].page) << "the pages alternate";
        }
        EXPECT_EQ(now.hero_x, start_x()) << "no input: he stands";
        EXPECT_EQ(now.hero_y, start_y());
        EXPECT_EQ(now.walker_alive, 1u);
        EXPECT_EQ(now.walker_y, bounce_row);
        EXPECT_GT(now.walker_x, bounce_left_wall);
        EXPECT_LT(now.walker_x, bounce_right_wall);
        if (f > 0 && now.walker_x != seen.frames[f - 1].walker_x) walked = true;
        EXPECT_EQ(now.exit_zone, 0);
    }
    EXPECT_TRUE(walked) << "the real enemy motion moved the walker";
}

// Each frame's page is on show until the next frame flips the other one: the
// last field presented before the next frame's draw shows it, with the hero
// and the walker where this frame left them and nothing of the frame before
// (drawn on the other page, erased from this one by the erase pass).
TEST_F(VisitEndToEnd, EachFramesDumpShowsTheHeroAndTheWalkerWhereTheyStand) {
    ASSERT_EQ(seen.frames.size(), 40u);
    size_t walker_moves = 0;
    for (size_t k = 0; k + 1 < seen.frames.size(); k++) {
        const FrameSeen& f = seen.frames[k];
        ASSERT_LT(f.hero_image, images_per_slot) << "slot_frame[0] is one of the hero's images";
        ASSERT_GT(seen.frames[k + 1].field, f.field) << "a field between two frames";
        if (seen.frames[k + 1].walker_slot_x != f.walker_slot_x) walker_moves++;
        expect_dump(run.saves, seen.frames[k + 1].field, expected_frame(f), "frame " + std::to_string(k));
        if (HasFailure()) break;
    }
    EXPECT_GT(walker_moves, 20u) << "the dumps show the walker on the move";
}

// The death run dumps every fourth field.
constexpr int32_t death_dump_period = 4;

// The stick held left and button 1 held from the start: the hero walks
// onto the hazard and dies; each death screen sees the button and continues,
// and the third death ends the stay.
class VisitDeathEndToEnd : public VisitSuite<VisitDeathEndToEnd> {
  public:
    static std::string tag() { return "visit_death"; }
    static std::string script() { return "1:L:20000,1:1:20000"; }
    static size_t frames() { return 0; }
    static int32_t dumps() { return death_dump_period; }
    static int32_t fields() { return 4000; }
};

// The frames of each visit, by the deaths before it.
std::vector<std::vector<FrameSeen>> visits_of(const std::vector<FrameSeen>& frames) {
    std::vector<std::vector<FrameSeen>> visits;
    for (const FrameSeen& f : frames) {
        if (f.deaths >= visits.size()) visits.resize(f.deaths + 1);
        visits[f.deaths].push_back(f);
    }
    return visits;
}

TEST_F(VisitDeathEndToEnd, OnTheHazardTheHerosBurstRunsToItsEndBeforeEachDeath) {
    ASSERT_EQ(status, 0) << log;
    const std::vector<std::vector<FrameSeen>> visits = visits_of(seen.frames);
    ASSERT_EQ(visits.size(), 3u) << "three visits: two deaths continued, the third ends the stay";
    const int32_t hazard_x = start_x() - hazard_distance;
    for (size_t v = 0; v < visits.size(); v++) {
        SCOPED_TRACE(testing::Message() << "visit " << v);
        const std::vector<FrameSeen>& frames = visits[v];
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().hero_x, start_x()) << "each visit starts at the entry";
        size_t k = 0;
        while (k < frames.size() && frames[k].hero_flash == 0) {
            EXPECT_EQ(frames[k].hero_alive, 1u);
            EXPECT_GT(frames[k].hero_x, hazard_x - 1);
            k++;
        }
        ASSERT_LT(k, frames.size()) << "no burst";
        ASSERT_GT(k, 0u);
        EXPECT_EQ(frames[k - 1].hero_x, hazard_x) << "the frame before, he walked onto it";
        // Killed on the hazard: the burst's four images (flash steps 1 to 4)
        // and the step that meets 999, then the visit ends.
        const std::vector<FrameSeen> burst(frames.begin() + std::ptrdiff_t(k), frames.end());
        ASSERT_EQ(burst.size(), 5u);
        for (size_t i = 0; i < burst.size(); i++) {
            EXPECT_EQ(burst[i].hero_flash, i + 1) << "burst frame " << i;
            EXPECT_EQ(burst[i].hero_alive, 0u);
            EXPECT_EQ(burst[i].hero_x, hazard_x) << "he lies where the hazard is";
        }
        EXPECT_EQ(vorn_default_burst_frames()[burst.size() - 1], 999);
    }
}

// The once-only enemy is killed without a burst in the frame before the
// first death takes effect; no combat pass settles it before the death, so
// check_for_animations does: its tool's record names the playfield and both
// experience bits are set before the replay's first frame. It stays dead in
// the replays.
// The death screen on plane A (page pixels): the box from (96, 80) to
// (288, 148), filled with colour 1 inside an outline of colour 3, the hero
// in it at slot (49, 22).
bool shows_death_screen(const std::vector<uint32_t>& frame) {
    auto at = [&](int32_t x, int32_t y) { return frame[size_t(y + 2) * frame_width + size_t(2 * x)]; };
    const uint32_t fill = shown(plane_A_colour(1)), outline = shown(plane_A_colour(3));
    for (int32_t x = 96; x <= 288; x += 8)
        if (at(x, 80) != outline || at(x, 148) != outline) return false;
    for (int32_t y = 80; y <= 148; y += 4)
        if (at(96, y) != outline || at(288, y) != outline) return false;
    if (at(100, 84) != fill || at(280, 100) != fill || at(150, 130) != fill) return false;
    for (int32_t x = 4 * 49; x < 4 * 49 + int32_t(rle_width); x++)
        for (int32_t y = 4 * 22; y < 4 * 22 + int32_t(rle_height); y++)
            if (at(x, y) != fill && at(x, y) != outline) return true;   // the hero's image
    return false;
}

// After each of the first two deaths the death screen is shown (both pages
// hold it) until the held button continues; after the third none is.
TEST_F(VisitDeathEndToEnd, TheDeathScreenFollowsTheFirstTwoDeathsOnly) {
    const std::vector<std::vector<FrameSeen>> visits = visits_of(seen.frames);
    ASSERT_EQ(visits.size(), 3u);
    auto screens_between = [&](uint64_t from, uint64_t to) {
        size_t shown_in = 0;
        for (uint64_t n = from + 1; n < to; n++) {
            if (n % uint64_t(death_dump_period) != 0) continue;
            const std::vector<uint32_t> frame = read_dump(dump_path(run.saves, n));
            if (frame.size() == size_t(frame_width) * frame_height && shows_death_screen(frame)) shown_in++;
        }
        return shown_in;
    };
    for (size_t v = 0; v + 1 < visits.size(); v++)
        EXPECT_GT(screens_between(visits[v].back().field, visits[v + 1].front().field), 0u) << "after death " << v + 1;
    EXPECT_EQ(screens_between(visits[2].back().field, visits[2].back().field + 400), 0u) << "after the third death";
    for (size_t v = 0; v < visits.size(); v++)
        EXPECT_EQ(screens_between(visits[v].front().field, visits[v].back().field), 0u) << "during visit " << v + 1;
}

TEST_F(VisitDeathEndToEnd, AtTheFirstDeathThePendingQuietKillIsSettled) {
    const std::vector<std::vector<FrameSeen>> visits = visits_of(seen.frames);
    ASSERT_EQ(visits.size(), 3u);
    const std::vector<FrameSeen>& first = visits[0];
    ASSERT_EQ(first.size(), size_t(quiet_wake_frame) + 1);
    for (size_t k = 0; k < first.size(); k++) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        const bool killed = k == quiet_wake_frame;
        EXPECT_EQ(first[k].quiet_asleep, killed ? 0u : 1u);
        EXPECT_EQ(first[k].quiet_alive, 0u);
        EXPECT_EQ(first[k].quiet_killed, killed ? 1 : 0) << "killed quietly when it wakes";
        EXPECT_EQ(first[k].quiet_flash, 0);
        EXPECT_FALSE(first[k].experience_bit);
        EXPECT_FALSE(first[k].tool_experience_bit);
        EXPECT_EQ(first[k].tool_playfield, vorn_default_perm_tools()[quiet_tool].playfield);
    }
    EXPECT_EQ(first.back().hero_flash, 5) << "the kill is in the hero's last burst frame";
    for (size_t v = 1; v < visits.size(); v++)
        for (const FrameSeen& f : visits[v]) {
            SCOPED_TRACE(testing::Message() << "visit " << v);
            EXPECT_TRUE(f.experience_bit) << "experience " << uint32_t(quiet_experience);
            EXPECT_TRUE(f.tool_experience_bit) << "experience " << quiet_tool_experience;
            EXPECT_EQ(f.tool_playfield, pf) << "tool " << quiet_tool << " left on the playfield";
            EXPECT_EQ(f.quiet_asleep + f.quiet_alive + f.quiet_killed, 0u) << "not set up again";
        }
}

TEST_F(VisitDeathEndToEnd, EachContinueReplaysThePlayfieldWithoutALoadAndTheThirdDeathLeadsToTheOverworld) {
    ASSERT_EQ(status, 0) << log;
    // One cyclic alarm a visit, each made after the previous one's deletion.
    const std::vector<std::string> alarms = lines_starting(log, "F$Alarm fn 2 sig 505");
    ASSERT_EQ(alarms.size(), 3u) << log;
    for (size_t v = 0; v < alarms.size(); v++)
        EXPECT_NE(alarms[v].find("-> id " + std::to_string(v + 1)), std::string::npos) << alarms[v];
    const std::vector<std::string> deletes = lines_starting(log, "os9 56 ");
    std::vector<std::string> previous_deleted;
    for (const std::string& l : deletes)
        if (l.find(" d1=00000000 ") != std::string::npos && l.find("(drop_sprite)") != std::string::npos)
            previous_deleted.push_back(l.substr(7, 11));
    // The first visit deletes the module's initial id (0).
    EXPECT_EQ(previous_deleted, (std::vector<std::string>{"d0=00000000", "d0=00000001", "d0=00000002"}));
    // The playfield's one load before the first visit; the replays load
    // nothing; after the third death main plays the world's record.
    const size_t first_alarm = log.find("F$Alarm fn 2 sig 505");
    const size_t last_alarm = log.rfind("F$Alarm fn 2 sig 505");
    const std::vector<std::string> before = data_plays_between(log, 0, first_alarm);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), std::to_string(playfield_sector(pf)));
    EXPECT_TRUE(data_plays_between(log, first_alarm, last_alarm).empty()) << "no load between the visits";
    const std::vector<std::string> after = data_plays_between(log, last_alarm, log.size());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), "0") << "the world's record";
    // The overworld runs again: its scroll is asked for a second entry (none
    // is left, so the player quits).
    EXPECT_EQ(std::count(seen.calls.begin(), seen.calls.end(), "scroll_world"), 2);
    EXPECT_EQ(log.find("FATAL"), std::string::npos);
}

// The playfield's music streams through the sound maps, and each time the
// piece has ended the frame loop plays it again from its first sector: the
// dump holds the piece's sectors in order, over and over, none lost at the
// seam, and no replay starts over a running play.
TEST_F(VisitEndToEnd, TheWavDumpShowsThePlayfieldsMusicLooping) {
    const std::vector<Frame> wav = read_wav(run.wav);
    ASSERT_FALSE(wav.empty());
    std::vector<std::vector<size_t>> at;
    for (uint32_t k = 0; k < piece_sectors; k++) at.push_back(places_of(wav, map_frames(piece_sector(k))));
    const size_t sector_frames = map_frames(piece_sector(0)).size();
    ASSERT_GT(sector_frames, 0u);
    auto heard_at = [&](uint32_t k, size_t t) { return std::find(at[k].begin(), at[k].end(), t) != at[k].end(); };
    // The first play: start_music silences the first sector, the others
    // follow one an output.
    ASSERT_FALSE(at[1].empty()) << "the piece is heard";
    const size_t first = at[1].front();
    EXPECT_TRUE(at[0].empty() || at[0].front() > first) << "the first sector is silent at the start";
    for (uint32_t k = 2; k < piece_sectors; k++)
        EXPECT_TRUE(heard_at(k, first + (k - 1) * sector_frames)) << "sector " << k << " after sector " << k - 1;
    // Then the piece again and again from its first sector, each play whole:
    // every sector one output after the one before, the last one before the
    // next first one.
    ASSERT_GE(at[0].size(), 4u) << "the piece restarts";
    std::vector<size_t> starts = {first - sector_frames};
    starts.insert(starts.end(), at[0].begin(), at[0].end());
    for (size_t i = 0; i < starts.size(); i++) {
        SCOPED_TRACE(testing::Message() << "play " << i);
        const size_t t = starts[i];
        EXPECT_GE(t, first - sector_frames);
        for (uint32_t k = 1; k < piece_sectors; k++)
            if (t + (k + 1) * sector_frames <= wav.size()) {
                EXPECT_TRUE(heard_at(k, t + k * sector_frames)) << "sector " << k;
            }
        if (i + 1 < starts.size()) {
            EXPECT_GE(starts[i + 1], t + piece_sectors * sector_frames) << "the next play after the last sector";
            EXPECT_LE(starts[i + 1], t + (piece_sectors + 1) * sector_frames) << "at most one output between";
        }
    }
    EXPECT_EQ(log.find("SS_Play while busy"), std::string::npos);
}

// Two runs in one process: the second, after a visit whose cyclic alarm was
// still running at its exit, plays its first disc play and its frames like
// the first.
TEST(VisitRunsEndToEnd, ASecondRunInTheSameProcessPlaysLikeTheFirst) {
    std::vector<VisitRun> runs;
    struct Removed {
        std::vector<VisitRun>& runs;
        ~Removed() {
            std::error_code ignored;
            for (const VisitRun& r : runs) fs::remove_all(r.dir, ignored);
        }
    } removed{runs};
    for (const char* tag : {"visit_run_1", "visit_run_2"}) runs.push_back(run_visit(tag, "", 12));
    for (const VisitRun& r : runs) {
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.status, 0) << r.log;
        ASSERT_EQ(r.seen.frames.size(), 12u) << r.log;
    }
    for (size_t f = 0; f < 12; f++) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        const FrameSeen &a = runs[0].seen.frames[f], &b = runs[1].seen.frames[f];
        EXPECT_EQ(std::tie(a.page, a.hero_x, a.hero_y, a.walker_x, a.walker_y, a.walker_alive),
                  std::tie(b.page, b.hero_x, b.hero_y, b.walker_x, b.walker_y, b.walker_alive));
    }
    EXPECT_EQ(runs[0].seen.calls, runs[1].seen.calls);
}

}  // namespace

