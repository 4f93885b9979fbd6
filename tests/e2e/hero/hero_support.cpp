#include "tests/e2e/hero/hero_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "game/core/buffer_layout.h"
#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/core/rle_sprites.h"
#include "game/core/signal_handler.h"
#include "game/enemies/macros.h"
#include "game/enemies/sprite_records.h"
#include "game/hero/hero_setup.h"
#include "game/hero/power_glove.h"
#include "game/hero/weapon_use.h"
#include "game/hero/rope.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/playfield/map_cells.h"
#include "game/playfield/playfield_entry.h"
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
#include "guest_programs/rope_segment.h"
#include "tests/support/frame_dump.h"
#include "tests/support/overworld_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace hero_e2e {

Observed seen;

namespace {

using namespace level_disc;

// The sprite macro block: three macros, one of one word, one starting 0xFFFF.
const std::vector<std::vector<uint16_t>> block_macros = {{5}, {0xFFFF, 3}, {1, 2, 0xFFFF}};

constexpr uint32_t hero_entry_index = 5;   // vorn_default_entries(): playfield 5, the hero 20 cells into the view

std::vector<Scene> played;
bool dump_all = true;

// Hero image n: rows 0 to 51 empty, rows 52 to 55 a bar of 8 + n pixels of
// colour n + 1 from column 20 + n, cut at the row's end. All 24 images fit
// the two sectors of the graphics block.
uint8_t hero_colour(uint32_t n) { return uint8_t(n + 1); }
std::string hero_image(uint32_t n) {
    std::string b;
    for (uint32_t row = 0; row < rle_height; row++) {
        if (row < 52) {
            b += char(0x80 | rle_width);
            continue;
        }
        uint32_t left = 20 + n, width = std::min(8 + n, rle_width - left);
        b += char(0x80 | left);
        b += char(width - 1);
        b += std::string(width, char(hero_colour(n)));
        if (left + width < rle_width) b += char(0x80 | (rle_width - left - width));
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
    EXPECT_LE(b.size(), 2 * sector_bytes) << "the hero's images fit the graphics block";
    b.resize(2 * sector_bytes, '\0');
    return b;
}

// The sound the real visit plays, all silent: the effects record at sector
// 14,678 of the data file, one block per effect block in the effect's
// channel, and playfield 5's music piece, four sectors in channel 5 at
// sectors 5 + 8k of the music file. Every sector is silence.bin.
constexpr uint32_t music_piece = 5, piece_sectors = 4;
const std::string audio_sector = " sm audio+form2+rt ci 5 include silence.bin\n";

// A Form 2 sector of 18 sound groups of 4-bit ADPCM with filter 0, all
// sample nibbles zero.
std::string silence_bytes() {
    std::string b(2324, '\0');
    for (uint32_t g = 0; g < 18; g++)
        for (uint32_t i = 0; i < 16; i++) b[128 * g + i] = char(i % 2 ? 0x03 : 0x0F);
    return b;
}

std::string effects_record() {
    const std::array<uint8_t, 6> lengths = vorn_default_effect_lengths();
    std::vector<uint32_t> order;   // a channel per effect, the blocks interleaved
    for (uint32_t b = 0;; b++) {
        const size_t before = order.size();
        for (uint32_t e = 0; e < 6; e++)
            if (b < lengths[e]) order.push_back(e);
        if (order.size() == before) break;
    }
    std::string d = "  goto 14678\n";
    for (size_t i = 0; i < order.size(); i++)
        d += std::string(i + 1 < order.size() ? "  sectors" : "  record") + " 1 ch " + std::to_string(order[i]) +
             audio_sector;
    return d;
}

std::string music_file() {
    std::string m = "rtfile " + vorn_default_music_file_name() + " fnum 3\n  goto " + std::to_string(music_piece) + "\n";
    for (uint32_t k = 0; k < piece_sectors; k++) {
        m += std::string(k + 1 < piece_sectors ? "  sectors" : "  record") + " 1 ch " + std::to_string(music_piece) +
             audio_sector;
        if (k + 1 < piece_sectors) m += "  skip 7\n";
    }
    return m + "end\n";
}

std::string disc_description() {
    std::string d = "file cdi_vorn\n  vorn rope rope_segment.bin\nend\n";
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 2 ch 0 sm video\n  record 1 ch 1 sm video\n";   // the world
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         "  sectors 2 ch 2 sm data\n  sectors 1 ch 3 sm data include macros.bin\n"
         "  sectors 2 ch 4 sm data include hero.bin\n  sectors 1 ch 5 sm data include hero_cmaps.bin\n"
         "  record 1 ch 6 sm data\n";   // the resident data
    d += "  goto " + std::to_string(201 + 192 * pf) + "\n";
    d += "  sectors 1 ch 0 sm data include keys.bin\n  sectors 1 ch 1 sm data\n  sectors 1 ch 2 sm data\n";
    d += "  sectors " + std::to_string(map_sectors) + " ch 3 sm data include map.bin\n";
    d += "  sectors " + std::to_string(phase_one_image_sectors) + " ch 4 sm video include image_1.bin\n";
    d += "  sectors 1 ch 4 sm data+trigger include palette.bin\n  skip 2\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 3 ch 1 sm data\n";
    d += "  sectors " + std::to_string(image_sectors - phase_one_image_sectors - 1) +
         " ch 4 sm video include image_2.bin\n";
    d += "  record 1 ch 4 sm video include image_3.bin\n";
    d += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  record 1 ch 4 sm data\n";
    d += effects_record();
    d += "end\n";
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 2\n  record 4 ch 1 sm data\nend\n";
    return d + music_file();
}

uint32_t hero_action_entry() { return hero_actions.address() + uint32_t(slot_action[0]) * action_entry::size; }

// The press of the scene's frame (from 1).
char press_of(const Scene& scene, uint32_t frame) {
    return frame >= 1 && frame <= scene.presses.size() ? scene.presses[frame - 1] : ' ';
}

// Whether the scene plays another frame after its `frames` frames.
bool scene_goes_on(const Scene& scene, uint32_t frames) {
    if (frames == scene.sticks.size()) return false;
    return scene.hooks == nullptr || frames == 0 || scene.hooks->goes_on();
}

// Where the visit is in the scenes: the scene, its frames played (0 in its
// set-up frame), whether the next frame sets the next scene up, the frames
// of the visit seen (the first, before any input, included).
uint32_t at_scene = 0, at_frame = 0;
bool scene_over = false;
size_t visit_frames = 0;
// A real visit without scenes: the frames it notes, 0 for a visit with scenes.
size_t real_frames = 0;

// The frame about to be drawn, noted; it gives the frame before its dump
// (the field its page shows from).
void note_drawn() {
    if (!seen.drawn.empty()) seen.drawn.back().dump = presented_count;
    Drawn d{hero_map_x, hero_map_y, slot_x[0], slot_y[0], hero_facing, images_per_slot,
            read8(hero_action_entry() + action_entry::id), 0};
    d.rope = hero_on_rope;
    d.rope_x = rope_x;
    d.rope_low_y = rope_low_y;
    d.rope_tip_y = rope_tip_y;
    d.view_x = pf_x;
    d.view_y = pf_y;
    d.scroll_x = pf_scroll_x;
    d.scroll_y = pf_scroll_y;
    d.ropes = item_8;
    d.glove = glove_timer;
    for (uint32_t n = 0; n < images_per_slot; n++)
        if (read32(slot_images + 4 * n) == uint32_t(slot_frame[0])) d.image = n;
    seen.image_known = seen.image_known && d.image < images_per_slot;
    seen.drawn.push_back(d);
    if (real_frames == 0 && played[at_scene].hooks != nullptr) played[at_scene].hooks->drawn(d);
}

// The hero's state a scene starts from, after init_vorn put him at its cell.
void reset_hero(uint32_t action) {
    slot_action[0] = uint8_t(action);
    slot_macro_index[0] = 0;
    hero_idle_frames = 0;
    hero_off_ground_frames = 0;
    hero_big_jump = 0;
    hero_on_rope = 0;
    slot_knockback[0] = 0;
    hero_was_knocked = 0;
    item_8 = ropes_at_start;
    for (uint32_t k = 1; k < 4; k++) write32(stick_record.address() + 4 * k, 0);
}

// The frame's input, before the button filter and the hero's motion: the
// scene's stick and a press of button 1 for a thrust (a scene with hooks
// keeps what check_stick read from the script), the knockback of the last
// frame's hit. Whether the visit has played every scene.
bool frame_input() {
    if (real_frames != 0 || visit_frames == 0) return false;
    if (hero_exit_zone != 0 && slot_alive[0] != 0) seen.exits.push_back(uint8_t(hero_exit_zone));
    if (!scene_goes_on(played[at_scene], at_frame)) {
        scene_over = true;
        stick_direction = 0;
        pointer_buttons = 0;
        if (at_scene + 1 < played.size()) return false;
        seen.drawn.back().dump = presented_count;
        return true;
    }
    const Scene& scene = played[at_scene];
    at_frame += 1;
    if (press_of(scene, at_frame - 1) == 'k') slot_knockback[0] = knockback_count;
    if (scene.hooks != nullptr) return false;
    stick_direction = scene.sticks[at_frame - 1];
    pointer_buttons = press_of(scene, at_frame) == 't' ? 1 : 0;
    return false;
}

}  // namespace

std::string key_list_bytes() {
    std::string b(sector_bytes, '\0');
    put32(b, 0, 0xFFFFFFFFu);
    return b;
}

std::string empty_map() { return std::string(map_sectors * sector_bytes, '\0'); }
char& map_cell(std::string& map, int32_t x, int32_t y) { return map[size_t(y) * map_width + size_t(x)]; }

int32_t entry_x() { return vorn_default_entries()[hero_entry_index].hero_x; }
int32_t entry_y() { return vorn_default_entries()[hero_entry_index].hero_y + 1; }   // main adds 1 to the record's y

}  // namespace hero_e2e

using namespace hero_e2e;

// ---- the routines of later subsystems -------------------------------------------

std::vector<std::string>& noted_calls() { return seen.calls; }

// The real drop_sprite plays the scenes, one frame for each frame_tick of
// its cyclic alarm, through two stand-ins that hand on to the real routines.

// screen_dimmer(), once a frame after the stick is read and before the
// button filter and the hero's motion: the frame's input (the program quits
// once every scene has been played); then the real screen dimmer.
ROUTINE_DECL(test_screen_dimmer, screen_dimmer_at);
ROUTINE(test_screen_dimmer)
    COUNT(1);
    if (!frame_input()) return screen_dimmer(screen_dimmer_at);
    host_options.dump_every = 0;
    push32(0);
    CALL(lib_exit);
    RTS();
END_DOUBLE(test_screen_dimmer)

// update_tools(), once a frame after the hero's motion and the scroll and
// before the draw: the first frame of the visit and the frame after a
// scene's last set the next scene's hero up at its start cell with the real
// init_vorn; in a scene's frames the rope is thrown (the real init_rope) and
// the big-jump item used (the real init_big_jump) as the scene says, and a
// new press taken by the button filter and the weapon's pose go to the
// hooks; then the frame is noted and the real routine runs (it neither
// yields nor has labels, so it is called straight). A visit without scenes
// notes its frames from the second and quits after `real_frames`.
ROUTINE_DECL(test_update_tools, update_tools_at);
ROUTINE(test_update_tools)
    COUNT(1);
    if (real_frames != 0) goto no_scenes;
    if (visit_frames != 0 && !scene_over) goto scene_frame;
    COUNT(4);
    if (visit_frames == 0) {
        for (uint32_t m = 0; m < 4; m++)
            seen.macro_table_entries.push_back(macro_table[m] == 0 ? 0 : uint32_t(macro_table[m]) - macro_block_buf);
        if (dump_all) {
            host_options.dump_every = 1;
            host_options.dump_from = int32_t(presented_count + 1);
        }
    } else {
        at_scene += 1;
    }
    scene_over = false;
    at_frame = 0;
    // Both of plane A's pages cleared: the erase pass knows only the places
    // of the hero before init_vorn moved him.
    guest_fill(plane_A_buf0 + 32, 0, plane_A_page_size);
    guest_fill(plane_A_buf1, 0, plane_A_page_size);
    push_args({uint32_t(played[at_scene].x), uint32_t(played[at_scene].y)});
    CALL(init_vorn);
    COUNT(2);
    A7 += 8;
    reset_hero(D0);
    if (played[at_scene].hooks != nullptr) played[at_scene].hooks->set_up();
    goto noted;
  scene_frame:
    COUNT(2);
    if (press_of(played[at_scene], at_frame) != 'r') goto big_jump_item;
    CALL(init_rope);
  big_jump_item:
    COUNT(2);
    if (!played[at_scene].big_jump || at_frame != 1) goto hooks;
    CALL(init_big_jump);
  hooks:
    COUNT(2);
    if (played[at_scene].hooks == nullptr) goto noted;
    if (button_hold_count == 1 && weapon_mode != 0) played[at_scene].hooks->new_press();
    if (weapon_mode != 0 && slot_alive[0] != 0) played[at_scene].hooks->before_weapon();
  noted:
    COUNT(1);
    note_drawn();
    visit_frames += 1;
    return update_tools(update_tools_at);
  no_scenes:
    COUNT(2);
    if (visit_frames == 0) {
        for (uint32_t m = 0; m < 4; m++)
            seen.macro_table_entries.push_back(macro_table[m] == 0 ? 0 : uint32_t(macro_table[m]) - macro_block_buf);
        host_options.dump_every = 1;
        host_options.dump_from = int32_t(presented_count + 1);
    } else if (seen.drawn.size() == real_frames) {
        seen.drawn.back().dump = presented_count;
        push32(0);
        CALL(lib_exit);
    } else {
        note_drawn();
    }
    visit_frames += 1;
    return update_tools(update_tools_at);
END_DOUBLE(test_update_tools)

namespace hero_e2e {

namespace {

uint32_t shown(uint32_t colour) { return level_disc::shown_colour(colour); }


}  // namespace

// The field: rows 0 and 1 black; row r shows line r - 2: plane A's hero
// image where it has pixels, else plane B's window.
std::vector<uint32_t> expected_frame(int32_t sx, int32_t sy, uint32_t image, uint32_t (*plane_B)(uint32_t),
                                     int32_t scroll) {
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
                h ? shown(plane_A_colour(h))
                  : shown(plane_B(image_index(uint32_t(line), uint32_t(scroll + column))));
        }
    return frame;
}

std::vector<uint32_t> expected_frame(const Drawn& d) {
    std::vector<uint32_t> frame = expected_frame(d.slot_x, d.slot_y, d.image, level_colour, d.scroll_x);
    if (d.rope == 0) return frame;
    std::vector<uint8_t> hero = level_disc::decode_rle_image(hero_image(d.image));
    const int32_t px = 4 * (d.rope_x - d.view_x);
    for (int32_t r = d.rope_low_y; r >= d.rope_tip_y; r--) {
        const int32_t v = r - d.view_y;
        if (v <= 0) continue;
        for (int32_t line = 4 * v; line < 4 * v + 4; line++)
            for (int32_t column = px; column < px + 16; column++) {
                const int32_t hx = column - 4 * d.slot_x, hy = line - 4 * d.slot_y;
                if (hx >= 0 && hx < int32_t(rle_width) && hy >= 0 && hy < int32_t(rle_height) &&
                    hero[size_t(hy) * rle_width + size_t(hx)] != 0)
                    continue;   // the hero is drawn over the rope
                const int32_t row = line + 2;
                if (row >= frame_height || column < 0 || 2 * column + 1 >= frame_width) continue;
                for (int32_t half = 0; half < 2; half++)
                    frame[size_t(row) * frame_width + size_t(2 * column + half)] = shown(plane_A_colour(rope_colour));
            }
    }
    return frame;
}

void expect_frames_show_the_hero(const HeroRun& run) {
    ASSERT_TRUE(seen.image_known) << "slot_frame[0] always points at one of the slot's images";
    for (size_t k = 0; k < seen.drawn.size(); k++) {
        const Drawn& d = seen.drawn[k];
        expect_dump(run.saves_folder, d.dump, expected_frame(d), "frame " + std::to_string(k));
    }
}

size_t frames_drawn(const std::vector<Scene>& scenes) {
    size_t frames = 0;
    for (const Scene& s : scenes) frames += s.sticks.size() + 1;
    return frames;
}

HeroRun run_real_visit(const std::string& tag, const std::string& map, const std::string& script, size_t frames) {
    RunSettings settings;
    settings.script = script;
    settings.dump_every_field = false;
    real_frames = frames;
    HeroRun run = run_hero_program(tag, map, {}, settings);
    real_frames = 0;
    return run;
}

HeroRun run_hero_program(const std::string& tag, const std::string& map, const std::vector<Scene>& scenes,
                         const RunSettings& settings) {
    HeroRun run;
    run.dir = fresh_folder(tag);
    fs::path program = run.dir / "program";
    fs::create_directories(program);
    write_file(run.dir / "keys.bin", settings.keys);
    write_level_files(run.dir);
    write_file(run.dir / "macros.bin", macro_block_bytes(block_macros));
    write_file(run.dir / "hero.bin", hero_graphics_bytes());
    write_file(run.dir / "map.bin", map);
    write_file(run.dir / "silence.bin", silence_bytes());
    // The projectiles' image sets: every image's code a bare return, so the
    // real projectiles are drawn and show nothing.
    const uint8_t bare_return[] = {0x4E, 0x75};
    write_file(run.dir / "sets.bin", graphics_bytes(bare_return, sizeof bare_return));
    // The hero's collision block: a body of all 16 columns in all 14 rows
    // and the sword's hotspot, 5 columns from column 12 of row 7 (facing
    // right), as the collision pass needs for the sword's hit power.
    std::string cmaps = collision_block_bytes(0xFFFF, 7 * 18 + 12, 5);
    cmaps.resize(sector_bytes, '\0');
    write_file(run.dir / "hero_cmaps.bin", cmaps);
    write_file(run.dir / "rope_segment.bin", std::string(reinterpret_cast<const char*>(guest_rope_segment),
                                                         guest_rope_segment_size));
    std::string bin = native(run.dir / (tag + ".bin"));
    run.ok = discbuild_write(disc_description(), native(run.dir), bin, native(run.dir / (tag + ".cue")), &run.error);
    if (!run.ok) return run;
    seen = Observed{};
    played = scenes;
    dump_all = settings.dump_every_field;
    at_scene = at_frame = 0;
    scene_over = false;
    visit_frames = 0;
    entries_chosen = {hero_entry_index};
    presented_count = 0;
    tall_level_logged = false;
    // The real audio set-up and projectile types; the overworld's music, the
    // menu and the saved-game survey are this program's own.
    for (NativeFunction f : {test_sattenuation, test_init_audio, test_setup_projectile_types, play_overworld_music,
                             stop_overworld_music, do_mmenu_code, quit_game, verify_save_space})
        withdraw_routine(f);
    poll_count = 0;   // a script counts the polls of this run
    input_script_count = 0;
    std::vector<std::string> args = {"--headless", "--trace", "--frames", "20000"};
    if (!settings.script.empty()) args.insert(args.end(), {"--script", settings.script});
    args.push_back(bin);
    ProgramRun ran = run_installed_program(program, args);
    run.status = ran.status;
    run.log = ran.log;
    run.saves_folder = program / "saves";
    put_back_after_run();
    log_level = 1;
    return run;
}

}  // namespace hero_e2e
