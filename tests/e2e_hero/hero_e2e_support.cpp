#include "tests/e2e_hero/hero_e2e_support.h"

#include <gtest/gtest.h>

#include <algorithm>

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

std::string disc_description() {
    std::string d = "file cdi_vorn\n  vorn rope rope_segment.bin\nend\n";
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += "  sectors 1 ch 0 sm data\n  sectors 2 ch 0 sm video\n  record 1 ch 1 sm video\n";   // the world
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         "  sectors 2 ch 2 sm data\n  sectors 1 ch 3 sm data include macros.bin\n"
         "  sectors 2 ch 4 sm data include hero.bin\n  sectors 1 ch 5 sm data\n"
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
    d += "end\n";
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 2\n  record 4 ch 1 sm data\nend\n";
    return d;
}

// Plane A's page not shown: page 1 at plane_A_buf1, or page 0, whose pixels
// follow a 32-byte head at plane_A_buf0.
uint32_t hidden_page() { return page_A == 0 ? uint32_t(plane_A_buf1) : uint32_t(plane_A_buf0) + 32; }

uint32_t hero_action_entry() { return hero_actions.address() + uint32_t(slot_action[0]) * action_entry::size; }

void note_drawn() {
    Drawn d{hero_map_x, hero_map_y, slot_x[0], slot_y[0], hero_facing, images_per_slot,
            read8(hero_action_entry() + action_entry::id), presented_count + 2};
    d.rope = hero_on_rope;
    d.rope_x = rope_x;
    d.rope_low_y = rope_low_y;
    d.rope_tip_y = rope_tip_y;
    d.view_x = pf_x;
    d.view_y = pf_y;
    d.ropes = item_8;
    d.glove = glove_timer;
    for (uint32_t n = 0; n < images_per_slot; n++)
        if (read32(slot_images + 4 * n) == uint32_t(slot_frame[0])) d.image = n;
    seen.image_known = seen.image_known && d.image < images_per_slot;
    seen.drawn.push_back(d);
    if (played[D5].hooks != nullptr) played[D5].hooks->drawn(d);
}

void clear_hidden_page() {
    for (uint32_t i = 0; i < plane_A_page_size; i++) write8(hidden_page() + i, 0);
}

void push_own_cell() { push_args({uint32_t(hero_map_x), uint32_t(hero_map_y), hero_block_info.address()}); }

// The press of the scene's frame (from 1).
char press_of(const Scene& scene, uint32_t frame) {
    return frame >= 1 && frame <= scene.presses.size() ? scene.presses[frame - 1] : ' ';
}

// The buttons' hold filter: the first frame of a press of button 1 or 2 sets
// weapon_mode (and takes the scene's new press), later frames of it see no
// button; both released re-arm it.
void hold_filter(const Scene& scene) {
    if ((pointer_buttons == 1 || pointer_buttons == 2) && slot_alive[0] != 0) {
        if (button_hold_count == 0) {
            weapon_mode = pointer_buttons;
            scene.hooks->new_press();
        } else {
            pointer_buttons = 0;
        }
        button_hold_count += 1;
    } else if (pointer_buttons == 0) {
        button_hold_count = 0;
    }
}

// Whether the scene plays another frame after its D7 frames.
bool scene_goes_on(const Scene& scene, uint32_t frames) {
    if (frames == scene.sticks.size()) return false;
    return scene.hooks == nullptr || frames == 0 || scene.hooks->goes_on();
}

// The offset from draw_buffer of plane A's page not shown.
uint32_t hidden_offset() { return hidden_page() - draw_buffer; }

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

// drop_sprite(music, with_enemies, x, y, restarted, raft_arg): the scenes,
// each set up at its start cell and shown, then one frame for each frame_tick
// of a cyclic alarm as the playfield loop runs it: the exit test, the hero's
// cell, the stick from the scene's script or (a scene with hooks) from the
// input with the buttons' hold filter, a thrust on a press of button 1, the
// real move_vorn and the idle count, a scripted hit, the rope or the big-jump
// item as the weapon's use, the rope and the hero drawn, the power glove's
// step, the flip, the weapon's use by init_weapon and the rope's erase. D5
// counts the scenes, D7 the frames of a scene, D6 holds the alarm.
ROUTINE_DECL(test_drop_sprite, drop_sprite_at);
ROUTINE(test_drop_sprite)
    COUNT(1);
    seen.calls.push_back("drop_sprite");
    for (uint32_t m = 0; m < 4; m++)
        seen.macro_table_entries.push_back(macro_table[m] == 0 ? 0 : uint32_t(macro_table[m]) - macro_block_buf);
    save_registers(reg_d5 | reg_d6 | reg_d7);
    push32(0);
    CALL(back_on_playfield);
    A7 += 4;
    push_args({video_path, lct_A_head, 2, lct_A0, 0});
    CALL(dc_llnk);
    A7 += 20;
    page_A = 0;
    CALL(init_sprites);
    if (dump_all) {
        host_options.dump_every = 1;
        host_options.dump_from = int32_t(presented_count + 1);
    }
    push_args({sig_frame_alarm, 3});
    CALL(lib_alarm_cycle);
    A7 += 8;
    D6 = D0;
    D5 = 0;
  LOOP(scenes);
    COUNT(2);
    if (D5 == played.size()) goto finished;
    push_args({uint32_t(played[D5].x), uint32_t(played[D5].y)});
    CALL(init_vorn);
    A7 += 8;
    slot_action[0] = uint8_t(D0);
    slot_macro_index[0] = 0;
    hero_idle_frames = 0;
    hero_off_ground_frames = 0;
    hero_big_jump = 0;
    hero_on_rope = 0;
    slot_knockback[0] = 0;
    hero_was_knocked = 0;
    item_8 = ropes_at_start;
    for (uint32_t k = 1; k < 4; k++) write32(stick_record.address() + 4 * k, 0);
    if (played[D5].hooks != nullptr) played[D5].hooks->set_up();
    D7 = 0;
    goto drawn;
  LOOP(frames);
    COUNT(2);
    if (scene_goes_on(played[D5], D7)) goto next_frame;
    D5 += 1;
    AGAIN(scenes);
  next_frame:
    D7 += 1;
  LOOP(tick);
    COUNT(2);
    if (frame_tick == 0) AGAIN(tick);
    frame_tick = 0;
    // The playfield loop's steps around the hero: the exit test on the byte
    // the last frame left, the hero's cell, the stick, a press of button 1,
    // the hero's frame and the idle count.
    COUNT(6);
    if (hero_exit_zone != 0 && slot_alive[0] != 0) seen.exits.push_back(uint8_t(hero_exit_zone));
    push_own_cell();
    CALL(get_sprite_block);
    A7 += 12;
    if (played[D5].hooks != nullptr) goto live_input;
    stick_direction = played[D5].sticks[D7 - 1];
    if (press_of(played[D5], D7) != 't') goto frame;
    CALL(init_sword_thrust);
    goto frame;
  live_input:
    // The stick and the buttons from the input; a press of button 1 that
    // the hold filter lets through starts the thrust. (Button 2's door and
    // inventory tests are not played: the scenes have no marker cell and
    // pose the hero only at the weapon's use.)
    COUNT(4);
    push_args({stick_direction.address()});
    CALL(check_stick);
    A7 += 4;
    hold_filter(played[D5]);
    if (pointer_buttons != 1) goto frame;
    CALL(init_sword_thrust);
  frame:
    COUNT(3);
    CALL(move_vorn);
    if (hero_step_request != 0) hero_idle_frames = 0;
    if (press_of(played[D5], D7) != 'k') goto weapon;
    slot_knockback[0] = knockback_count;
  weapon:
    // The weapon's use after the collision passes: the rope, or the big jump.
    COUNT(2);
    if (press_of(played[D5], D7) != 'r') goto big_jump_item;
    CALL(init_rope);
  big_jump_item:
    COUNT(2);
    if (!played[D5].big_jump || D7 != 1) goto drawn;
    CALL(init_big_jump);
  drawn:
    // The image into the hidden page, the flip, two fields: the second
    // field's dump shows the page.
    // The rope is drawn before the hero and erased from the page that the
    // flip hides.
    COUNT(4);
    clear_hidden_page();
    note_drawn();
    push_args({hidden_offset()});
    CALL(draw_rope);
    A7 += 4;
    push_args({hidden_page(), 0, plane_A_stride});
    CALL(draw_sprite_rle);
    A7 += 12;
    // The power glove's countdown: its first step takes the hero's hit
    // power; the odd steps flash, the even ones put the palette back, the
    // last one is the blast.
    COUNT(2);
    if (glove_timer == 0) goto flip;
    COUNT(2);
    if (glove_timer == glove_steps) slot_hit_power[0] = 0;
    COUNT(2);
    if (glove_timer != 1) goto flash;
    CALL(power_glove_blast);
    goto counted;
  flash:
    COUNT(2);
    if ((glove_timer & 1) == 0) goto palette;
    CALL(power_glove_effect);
    goto counted;
  palette:
    CALL(convert_palette);
  counted:
    COUNT(1);
    glove_timer -= 1;
  flip:
    CALL(flip_A);
    // The weapon's use: a press taken in a frame with live input.
    COUNT(4);
    if (D7 == 0 || weapon_mode == 0 || slot_alive[0] == 0) goto erase;
    if (played[D5].hooks != nullptr) played[D5].hooks->before_weapon();
    CALL(init_weapon);
  erase:
    COUNT(2);
    push_args({hidden_offset()});
    CALL(erase_rope);
    A7 += 4;
    CALL(wait_for_line_event);
    CALL(wait_for_line_event);
    AGAIN(frames);
  finished:
    COUNT(4);
    host_options.dump_every = 0;
    push32(D6);
    CALL(lib_alarm_delete);
    A7 += 4;
    restore_registers(reg_d5 | reg_d6 | reg_d7);
    D0 = uint32_t(-1);
    RTS();
END_DOUBLE(test_drop_sprite)

namespace hero_e2e {
namespace {

// The real visit's frames to sample (0: this program's drop_sprite runs).
size_t real_frames = 0;
std::vector<uint64_t> frame_fields;   // each sampled frame's field

// Notes the frame about to be drawn, and gives its field to the one before;
// whether the run has all its frames.
bool note_real_frame() {
    if (!seen.drawn.empty()) seen.drawn.back().dump = presented_count;
    if (seen.drawn.size() == real_frames) return true;
    Drawn d{hero_map_x, hero_map_y, slot_x[0], slot_y[0], hero_facing, images_per_slot,
            read8(hero_action_entry() + action_entry::id), 0};
    d.view_x = pf_x;
    d.view_y = pf_y;
    d.scroll_x = pf_scroll_x;
    d.ropes = item_8;
    d.glove = glove_timer;
    for (uint32_t n = 0; n < images_per_slot; n++)
        if (read32(slot_images + 4 * n) == uint32_t(slot_frame[0])) d.image = n;
    seen.image_known = seen.image_known && d.image < images_per_slot;
    seen.drawn.push_back(d);
    return false;
}

}  // namespace
}  // namespace hero_e2e

// update_tools(), once a frame after the hero's motion and the scroll and
// before the draw: in a real visit the frame is noted as it will be drawn
// (the first also sets every later field dumped, and the frame after the
// last quits); then the real routine, which neither yields nor has labels,
// so it is called straight.
ROUTINE_DECL(test_update_tools, update_tools_at);
ROUTINE(test_update_tools)
    COUNT(1);
    if (real_frames != 0) {
        if (frame_fields.empty()) {
            for (uint32_t m = 0; m < 4; m++)
                seen.macro_table_entries.push_back(macro_table[m] == 0 ? 0
                                                                       : uint32_t(macro_table[m]) - macro_block_buf);
            host_options.dump_every = 1;
            host_options.dump_from = int32_t(presented_count + 1);
        }
        frame_fields.push_back(presented_count);
        if (frame_fields.size() > 1 && note_real_frame()) {
            push32(0);
            CALL(lib_exit);
        }
    }
    return update_tools(update_tools_at);
END_DOUBLE(test_update_tools)

namespace hero_e2e {

namespace {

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

}  // namespace

// The field: rows 0 and 1 black; row r shows line r - 2: plane A's hero
// image where it has pixels, else plane B's window.
std::vector<uint32_t> expected_frame(int32_t sx, int32_t sy, uint32_t image, uint32_t (*plane_B)(uint32_t),
                                     int32_t scroll) {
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
                h ? shown(plane_A_colour(h))
                  : shown(plane_B(image_index(uint32_t(line), uint32_t(scroll + column))));
        }
    return frame;
}

std::vector<uint32_t> expected_frame(const Drawn& d) {
    std::vector<uint32_t> frame = expected_frame(d.slot_x, d.slot_y, d.image, level_colour, d.scroll_x);
    if (d.rope == 0) return frame;
    std::vector<uint8_t> hero = decode(hero_image(d.image));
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
    real_frames = frames;
    frame_fields.clear();
    withdraw_routine(test_drop_sprite);
    RunSettings settings;
    settings.script = script;
    settings.dump_every_field = false;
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
    write_file(run.dir / "rope_segment.bin", std::string(reinterpret_cast<const char*>(guest_rope_segment),
                                                         guest_rope_segment_size));
    std::string bin = native(run.dir / (tag + ".bin"));
    run.ok = discbuild_write(disc_description(), native(run.dir), bin, native(run.dir / (tag + ".cue")), &run.error);
    if (!run.ok) return run;
    seen = Observed{};
    played = scenes;
    dump_all = settings.dump_every_field;
    entries_chosen = {hero_entry_index};
    presented_count = 0;
    tall_level_logged = false;
    // The audio routines, the menu and the saved-game survey are this
    // program's own.
    for (NativeFunction f :
         {sattenuation, init_audio, play_overworld_music, stop_overworld_music, do_mmenu_code, quit_game,
          verify_save_space})
        withdraw_routine(f);
    poll_count = 0;   // a script counts the polls of this run
    input_script_count = 0;
    std::vector<std::string> args = {"--headless", "--frames", "20000"};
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
