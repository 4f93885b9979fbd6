// The animation player, the death screen and the help's pointer input end to
// end, headless and native, on a builder disc with the synthetic main module,
// a picture file and a resident record: the real start-up reaches this
// program's main, which sets up the display, reads the font and a tiny hero
// image set from the resident record, and then
//  1. plays picture slot 2 (four RL7 frames of seven sectors on channel 1,
//     each with its own colour band, and audio on channel 0) without input;
//  2. plays it again with button 1 held at the call and pressed later;
//  3. runs the death screen without a press, paced by the playfield alarm;
//  4. runs it again with a press at about tick 30;
//  5. lets the synthetic help script answer check_stick until its end code;
//  6. plays slot 2 once more with the error mark (control bit 7) planted in
//     ring list 1, which no file manager of this system sets: the first
//     filled list fails the play before any frame is shown, the clean-disc
//     screen follows with its voice-over from the data file, and the player
//     returns 0;
//  7. plays it once more with ring list 1 left marked full, as if never
//     handed back: once list 0 has filled, the next sector of channel 1
//     overruns list 1, and the file manager ends the play with its error bit
//     (status bit 15): the clean-disc screen, and 0.
// Every field the program presents is taken as it goes to the host; the
// distinct frames of each step are checked against frames this test computes
// from the pictures, the colours, the font and the hero images itself, and
// the frame dumps are checked against them.
//
// This test program registers its own main; everything it calls is the
// game's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/buffer_layout.h"
#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/lib/startup.h"
#include "game/playfield/death_screen.h"
#include "game/playfield/pointer_input.h"
#include "game/stream/audio_setup.h"
#include "host/host_main.h"
#include "host/input.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "tests/game/reference_drawing.h"
#include "tests/host/host_test_support.h"
#include "tests/support/frame_dump.h"
#include "tests/support/one_run_suite.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the data -------------------------------------------------------------------

constexpr uint32_t slot = 2;
constexpr uint32_t frames = 4;
constexpr uint8_t plane_B_index = 9;

// Polls (one a field) the main waits for, and the input script.
constexpr uint64_t second_play_poll = 150;
constexpr uint64_t first_death_poll = 260;
constexpr uint64_t second_death_poll = 640;
constexpr uint64_t help_poll = 820;
constexpr uint64_t ring_error_poll = 900, overrun_poll = 1000;
constexpr uint64_t held_from = 140, held_for = 30;   // button 1 held over the second call
constexpr uint64_t pressed_at = 186;                 // and pressed during its play
constexpr uint64_t continue_at = second_death_poll + 112;   // about tick 30: 3.75 fields a tick
constexpr int dump_every = 30;

// Frame f of the animation: colour 1, with lines 30 + 45f to 69 + 45f in colour 20 + f.
uint8_t frame_index(uint32_t f, uint32_t line) { return line >= 30 + 45 * f && line < 70 + 45 * f ? uint8_t(20 + f) : 1; }

std::string frame_file(uint32_t f) {
    std::string bytes;
    for (uint32_t line = 0; line < 240; line++) {
        bytes += char(0x80 | frame_index(f, line));
        bytes += char(0);
    }
    bytes.resize(7 * 2048, char(0));
    return bytes;
}

// The game's colours (plane A and B) and the animation's, in video range;
// index 0 of plane B is its key colour.
uint32_t game_colour(uint32_t i) {
    if (i == 0) return 0x101010u;
    return (20 + (i * 53) % 212) << 16 | (20 + (i * 29) % 212) << 8 | (20 + (i * 101) % 212);
}
uint32_t animation_colour(uint32_t i) { return (30 + (i * 71) % 200) << 16 | (30 + (i * 13) % 200) << 8 | (30 + (i * 37) % 200); }

// The font: every glyph of the screen is 7 pixels wide, from a picture of
// nine lines of three rows; the bits come from the character.
const std::string font_chars = "CONTIUE? 012345";

GlyphFont screen_font() {
    GlyphFont f;
    for (int c = 32; c < 128; c++) f.width[c] = 0;
    for (char ch : font_chars) {
        int c = int(uint8_t(ch));
        f.width[c] = 7;
        for (int row = 0; row < 27; row++) {
            std::vector<uint8_t> codes;
            int line = row / 3;
            for (int x = 0; x < 7;) {
                bool ink = ch != ' ' && ((c * 131 + line * 17 + x * 29) >> 2 & 1);
                if (ink) {
                    codes.push_back(uint8_t(x + row));
                    x++;
                    continue;
                }
                int n = 0;
                while (x + n < 7 && !(ch != ' ' && ((c * 131 + line * 17 + (x + n) * 29) >> 2 & 1))) n++;
                codes.push_back(uint8_t(0x80 | n));
                x += n;
            }
            f.rows[c].push_back(codes);
        }
    }
    return f;
}

// The font block's bytes: offsets from +384, widths at +192, glyph data from +384.
std::vector<uint8_t> font_block(const GlyphFont& f) {
    std::vector<uint8_t> b(384, 0);
    uint32_t data = 0;
    for (int c = 32; c < 128; c++) {
        b[size_t(2 * (c - 32))] = uint8_t(data >> 8);
        b[size_t(2 * (c - 32) + 1)] = uint8_t(data);
        b[size_t(192 + 2 * (c - 32))] = 0;
        b[size_t(192 + 2 * (c - 32) + 1)] = uint8_t(f.width.at(c));
        if (f.width.at(c) == 0) continue;
        for (const auto& codes : f.rows.at(c))
            for (uint8_t code : codes) {
                b.push_back(code);
                data++;
            }
    }
    return b;
}

// Hero image k: rows of 40 pixels from column 4 + k, a fully transparent row
// every seventh; its pixels stay within x 200 to 253 of the screen, where the
// hero's erase reaches and the number does not.
std::vector<uint8_t> hero_image(uint32_t k) {
    std::vector<uint8_t> out;
    for (uint32_t row = 0; row < 56; row++) {
        if ((row + k) % 7 == 0) {
            out.push_back(0x80 | 72);
            continue;
        }
        out.push_back(uint8_t(0x80 | (4 + k)));
        out.push_back(39);
        for (uint32_t i = 0; i < 40; i++) out.push_back(uint8_t(40 + 4 * k + (row + i / 10) % 4));
        out.push_back(uint8_t(0x80 | (28 - k)));
    }
    return out;
}

// The resident record: the font block at 0, hero image k at 0x1000 × (k + 1).
constexpr uint32_t hero_images = 4;
std::string resident_file() {
    std::vector<uint8_t> bytes = font_block(screen_font());
    for (uint32_t k = 0; k < hero_images; k++) {
        bytes.resize(0x1000 * (k + 1), 0);
        std::vector<uint8_t> image = hero_image(k);
        bytes.insert(bytes.end(), image.begin(), image.end());
    }
    bytes.resize(0x1000 * (hero_images + 1), 0);
    return std::string(bytes.begin(), bytes.end());
}
// The hero's actions: id 0 shows image 0; id 6 (the continue) images 1, 2, 3.
const std::vector<uint16_t> pose_macro = {0};
const std::vector<uint16_t> continue_macro = {1, 2, 3};

// ---- what the main saw ------------------------------------------------------------

struct Capture {
    uint64_t field;
    std::vector<uint32_t> pixels;
};

struct Phase {
    uint64_t start = 0, end = 0;   // presented_count at the call and at the return
    uint32_t result = 0;
    uint32_t ticks = 0;            // frame ticks of the alarm during the call
};

struct HelpAnswer {
    uint32_t direction, buttons;
    uint8_t help_mode;
    uint32_t facing;
    bool operator==(const HelpAnswer&) const = default;
};

struct Observed {
    int main_calls = 0;
    std::vector<std::string> failures;
    std::vector<Capture> captures;
    Phase play1, play2, death1, death2, play3, play4;
    bool plant_ring_error = false, plant_full_list = false;
    std::vector<uint32_t> fct_after_play, palette_longs;
    uint32_t resident_read = 0;
    std::vector<uint32_t> levels;
    std::vector<uint32_t> play_failures;   // play_failed after each play: the clean-disc screen runs only on one
    uint32_t ticks_at_call = 0;
    bool watching_queue = false;
    int64_t queued_at = -1;                // tick of the second death screen when its sound was first queued
    uint32_t queued_effect = 0;            // effect_queue after the second death screen
    uint8_t queued_flags = 0;              // and the flags of the effect of sound 0
    std::vector<HelpAnswer> help;
    std::vector<uint16_t> items_after_help;
    uint8_t tool_after_help = 0;
    uint32_t music_after_help = 0;
    uint8_t streaming_before_help = 0xFF, streaming_after_help = 0;
};
Observed seen;

void check(bool ok, const char* what) {
    if (!ok) seen.failures.push_back(what);
}

void (*host_present)() = nullptr;

// Each field as it goes to the host, when it differs from the last one taken.
void present_and_capture() {
    host_present();
    if (seen.plant_ring_error && read8(play_pcl1) == 0) write8(play_pcl1, 0x80);
    if (seen.plant_full_list && read8(play_pcl1) == 0) write8(play_pcl1, 0x01);
    if (seen.watching_queue && seen.queued_at < 0 && effect_queue != 0) seen.queued_at = tick_count - seen.ticks_at_call;
    if (!seen.captures.empty() &&
        std::equal(frame_buffer, frame_buffer + frame_width * frame_height, seen.captures.back().pixels.begin()))
        return;
    seen.captures.push_back({presented_count, std::vector<uint32_t>(frame_buffer, frame_buffer + frame_width * frame_height)});
}

// The palette block with the game's colours and the bank selections of plane A or B.
void fill_palette(uint32_t plane) {
    uint32_t block = palette_block;
    write32(block, plane ? 0xC3000002u : 0xC3000000u);
    write32(block + 4 * 65, plane ? 0xC3000003u : 0xC3000001u);
    for (uint32_t k = 0; k < 64; k++) {
        write32(block + 4 * (1 + k), (0x80u + k) << 24 | game_colour(k));
        write32(block + 4 * (66 + k), (0x80u + k) << 24 | game_colour(64 + k));
    }
}

void fill_animation_colours() {
    for (uint32_t k = 0; k < 64; k++) {
        clut_A_low[k] = (0x80u + k) << 24 | animation_colour(k);
        clut_A_high[k] = (0x80u + k) << 24 | animation_colour(64 + k);
    }
}

uint32_t name_at(const char* name) {
    uint32_t at = record_buf;
    for (uint32_t i = 0; name[i]; i++) write8(at + i, uint8_t(name[i]));
    write8(at + uint32_t(std::string(name).size()), 0);
    return at;
}

// The hero's image table (24 addresses), its two actions and their macros,
// after the resident data in area_data_buf.
void set_up_hero() {
    uint32_t table = area_data_buf + 0x8000, macros = area_data_buf + 0x8100;
    slot_images = table;
    for (uint32_t w = 0; w < 24; w++) write32(table + 4 * w, area_data_buf + 0x1000 * (1 + (w < hero_images ? w : 0)));
    for (uint32_t i = 0; i < 15; i++) write8(hero_actions.address() + 6 * i, 0xFF);
    auto put_macro = [](uint32_t at, const std::vector<uint16_t>& words) {
        for (size_t i = 0; i < words.size(); i++) write16(at + 2 * uint32_t(i), words[i]);
        write16(at + 2 * uint32_t(words.size()), uint16_t(macro_end_word));
    };
    put_macro(macros, pose_macro);
    put_macro(macros + 0x20, continue_macro);
    write8(hero_actions.address() + 6 * 3, 0);
    write32(hero_actions.address() + 6 * 3 + 2, macros);
    write8(hero_actions.address() + 6 * 5, 6);
    write32(hero_actions.address() + 6 * 5 + 2, macros + 0x20);
}

}  // namespace

// ---- main ---------------------------------------------------------------------------

ROUTINE_DECL(screens_main, game_main_at);

// D7 counts the help's calls; D6 holds the alarm's id, D5 the resident file's path.
ROUTINE(screens_main)
    COUNT(1);
    seen.main_calls++;
    host_present = host_services.present_field;
    host_services.present_field = present_and_capture;
    host_services.field_pixels_wanted = default_host_services().field_pixels_wanted;   // every field is read
    push32(uint32_t(jt_signal_handler.address()));
    CALL(lib_intercept);
    A7 += 4;
    CALL(pre_bumper_video_init);
    CALL(post_bumper_video_init);
    CALL(initialize_cursor);

    // Colours: both planes' game colours, the animation colours in clut_A;
    // plane B filled with one colour at full brightness.
    fill_palette(1);
    push_args({video_path, fct_B, 12, 130, palette_block});
    CALL(dc_write_fct);
    A7 += 20;
    fill_palette(0);
    push_args({video_path, fct_A, 12, 130, palette_block});
    CALL(dc_write_fct);
    A7 += 20;
    fill_animation_colours();
    guest_fill(plane_B_buf0, plane_B_index, plane_B_page_size);
    push_args({lct_B0, 1, 63});
    CALL(set_icf);
    A7 += 12;
    push_args({lct_B1, 1, 63});
    CALL(set_icf);
    A7 += 12;

    // The sound device and the real-time files, and the resident record's
    // font and hero images.
    push_args({name_at("/ap"), 3});
    CALL(lib_open);
    A7 += 8;
    audio_path = D0;
    CALL(open_rtrs);
    push_args({name_at(vorn_default_music_file_name().c_str()), 1});
    CALL(lib_open);
    A7 += 8;
    music_path = D0;
    check(uint32_t(rtr_picture_path) != 0xFFFFFFFFu && uint32_t(music_path) != 0xFFFFFFFFu, "files open");
    push_args({name_at("resident"), 1});
    CALL(lib_open);
    A7 += 8;
    D5 = D0;
    push_args({D5, area_data_buf, 0x1000 * (hero_images + 1)});
    CALL(lib_read);
    A7 += 12;
    seen.resident_read = D0;
    push32(D5);
    CALL(lib_close);
    A7 += 4;
    push32(area_data_buf);
    CALL(load_font);
    A7 += 4;
    set_up_hero();
    on_playfield = 0;

    // 1. The animation without input.
    seen.play1.start = presented_count;
    push32(slot);
    CALL(play_animation);
    A7 += 4;
    seen.play1.result = D0;
    seen.play1.end = presented_count;
    seen.levels.push_back(attenuation_level);
    seen.play_failures.push_back(play_failed);
    seen.fct_after_play.assign(fct_table[fct_A].entries.begin(), fct_table[fct_A].entries.end());
    for (uint32_t i = 0; i < 130; i++) seen.palette_longs.push_back(read32(palette_block + 4 * i));

    // 2. Again, with button 1 held at the call and pressed later.
  LOOP(before_second_play);
    CALL(wait_for_line_event);
    if (poll_count < second_play_poll) AGAIN(before_second_play);
    seen.play2.start = presented_count;
    push32(slot);
    CALL(play_animation);
    A7 += 4;
    seen.play2.result = D0;
    seen.play2.end = presented_count;
    seen.levels.push_back(attenuation_level);
    seen.play_failures.push_back(play_failed);

    // 3. The death screen on plane A, paced by the playfield's alarm.
  LOOP(before_death);
    CALL(wait_for_line_event);
    if (poll_count < first_death_poll) AGAIN(before_death);
    CALL(plane_A_over_B);
    push_args({505, 0x80000010u});
    CALL(lib_alarm_cycle);
    A7 += 8;
    D6 = D0;
    CALL(wait_for_line_event);
    seen.death1.start = presented_count;
    seen.ticks_at_call = tick_count;
    frame_tick = 0;
    CALL(init_death);
    seen.death1.result = D0;
    seen.death1.end = presented_count;
    seen.death1.ticks = tick_count - seen.ticks_at_call;

    // 4. Again, with a press on the way.
  LOOP(before_second_death);
    CALL(wait_for_line_event);
    if (poll_count < second_death_poll) AGAIN(before_second_death);
    // With the streaming flag up (no music plays), a sound is queued for
    // the music's output, where this main can see it.
    audio_flags_low = uint8_t(audio_flags_low | music_streaming);
    effect_queue = 0;
    seen.death2.start = presented_count;
    seen.ticks_at_call = tick_count;
    seen.watching_queue = true;
    frame_tick = 0;
    CALL(init_death);
    seen.watching_queue = false;
    seen.death2.result = D0;
    seen.death2.end = presented_count;
    seen.death2.ticks = tick_count - seen.ticks_at_call;
    seen.queued_effect = effect_queue;
    seen.queued_flags = read8(effect_records.address() + effect_record_bytes * sound_to_effect[0] + effect_flags);
    audio_flags_low = uint8_t(audio_flags_low & ~music_streaming);
    effect_queue = 0;
    push32(D6);
    CALL(lib_alarm_delete);
    A7 += 4;

    // 5. The help script answers check_stick, one call a field.
  LOOP(before_help);
    CALL(wait_for_line_event);
    if (poll_count < help_poll) AGAIN(before_help);
    help_mode = 1;
    help_script_ptr = help_script.address() + 1;   // past the overworld's start mark
    hero_facing = 2;
    current_music = 3;
    for (uint32_t i = 0; i < 8; i++) help_saved_items[i] = uint16_t(40 + i);
    for (uint32_t i = 0; i < 26; i++) item_quantity[i] = 7;
    seen.streaming_before_help = audio_flags_low & music_streaming;
    D7 = 12;
  LOOP(help_calls);
    push32(stick_direction.address());
    CALL(check_stick);
    A7 += 4;
    seen.help.push_back({stick_direction, pointer_buttons, help_mode, hero_facing});
    CALL(wait_for_line_event);
    D7 -= 1;
    if (D7 != 0) AGAIN(help_calls);
    for (uint32_t i = 0; i < 26; i++) seen.items_after_help.push_back(item_quantity[i]);
    seen.tool_after_help = selected_tool;
    seen.music_after_help = current_music;
    seen.streaming_after_help = audio_flags_low & music_streaming;

    // 6. The animation with the error mark in ring list 1.
  LOOP(before_ring_error);
    CALL(wait_for_line_event);
    if (poll_count < ring_error_poll) AGAIN(before_ring_error);
    seen.play3.start = presented_count;
    seen.plant_ring_error = true;
    push32(slot);
    CALL(play_animation);
    A7 += 4;
    seen.plant_ring_error = false;
    seen.play3.result = D0;
    seen.play3.end = presented_count;

    // 7. The animation with ring list 1 left full: an overrun.
  LOOP(before_overrun);
    CALL(wait_for_line_event);
    if (poll_count < overrun_poll) AGAIN(before_overrun);
    seen.play4.start = presented_count;
    seen.plant_full_list = true;
    push32(slot);
    CALL(play_animation);
    A7 += 4;
    seen.plant_full_list = false;
    seen.play4.result = D0;
    seen.play4.end = presented_count;
    host_services.present_field = host_present;
    D0 = 0;
    RTS();
END_DOUBLE(screens_main)

namespace {

// ---- the frames as this test expects them ----------------------------------------------

uint32_t shown_channel(uint32_t c) { return uint32_t(std::clamp((int32_t(c) - 16) * 255 / 219, 0, 255)); }
uint32_t shown(uint32_t colour) {
    return shown_channel(colour >> 16 & 0xFF) << 16 | shown_channel(colour >> 8 & 0xFF) << 8 | shown_channel(colour & 0xFF);
}

// A field from plane A's colour indices (384 a line): the two rows of the
// head tables are black, row r shows line r - 2; plane B (one colour, never
// its key colour) covers plane A when it is in front.
std::vector<uint32_t> field_of(const std::vector<uint8_t>& a, bool b_in_front, bool animation_colours) {
    std::vector<uint32_t> out(size_t(frame_width) * frame_height, 0);
    for (uint32_t row = 2; row < uint32_t(frame_height); row++)
        for (uint32_t x = 0; x < uint32_t(frame_width); x++) {
            uint8_t i = a[(row - 2) * 384 + x / 2];
            uint32_t c = b_in_front ? game_colour(plane_B_index) : animation_colours ? animation_colour(i) : game_colour(i);
            out[size_t(row) * frame_width + x] = shown(c);
        }
    return out;
}

std::vector<uint32_t> plane_B_field() { return field_of(std::vector<uint8_t>(384 * 240, 0), true, false); }

std::vector<uint32_t> animation_field(uint32_t f) {
    std::vector<uint8_t> a(384 * 240);
    for (uint32_t line = 0; line < 240; line++)
        for (uint32_t x = 0; x < 384; x++) a[line * 384 + x] = frame_index(f, line);
    return field_of(a, false, true);
}

// The death screen's page: the box, the text, the hero's image and the number.
std::vector<uint32_t> death_field(int32_t countdown, uint32_t image) {
    std::vector<uint8_t> page(416 * 240, 0);
    for (uint32_t y = 80; y <= 148; y++)
        for (uint32_t x = 96; x <= 288; x++) {
            uint32_t inset = std::min({y - 80, 148 - y, x - 96, 288 - x});
            page[416 * y + x] = inset < 2 ? 3 : 1;   // two rings of the outline, the inside filled
        }
    GlyphFont font = screen_font();
    for (auto [x, y] : render_text(font, vorn_default_death_text(), 104, 104).ink) page[size_t(416 * y + x)] = 7;
    RleDecoded hero = decode_rle(hero_image(image));
    for (int row = 0; row < 56; row++)
        for (int column = 0; column < 72; column++)
            if (hero.pixel[size_t(row * 72 + column)] >= 0)
                page[size_t(416 * (88 + row) + 196 + column)] = uint8_t(hero.pixel[size_t(row * 72 + column)]);
    std::string text = {' ', char('0' + countdown / 16)};
    for (auto [x, y] : render_text(font, text, 254, 104).ink) page[size_t(416 * y + x)] = uint8_t((countdown % 16) / 2 + 1);
    std::vector<uint8_t> a(384 * 240);
    for (uint32_t line = 0; line < 240; line++)
        for (uint32_t x = 0; x < 384; x++) a[line * 384 + x] = page[416 * line + x];
    return field_of(a, false, false);
}

// The distinct frames shown from a step's call to its return.
std::vector<std::vector<uint32_t>> shown_during(const Phase& p) {
    std::vector<std::vector<uint32_t>> out;
    for (const Capture& c : seen.captures)
        if (c.field > p.start && c.field <= p.end) out.push_back(c.pixels);
    return out;
}

// Consecutive equal frames as one.
std::vector<std::vector<uint32_t>> collapsed(const std::vector<std::vector<uint32_t>>& frames) {
    std::vector<std::vector<uint32_t>> out;
    for (const auto& f : frames)
        if (out.empty() || out.back() != f) out.push_back(f);
    return out;
}

// Which of the candidates each frame is (-1: none).
std::vector<int> identify(const std::vector<std::vector<uint32_t>>& frames,
                          const std::vector<std::vector<uint32_t>>& candidates) {
    std::vector<int> out;
    for (const auto& f : frames) {
        int which = -1;
        for (size_t i = 0; i < candidates.size() && which < 0; i++)
            if (f == candidates[i]) which = int(i);
        out.push_back(which);
    }
    return out;
}

// ---- running the program -------------------------------------------------------------------

class Screens : public OneRunSuite<Screens, ProgramRunRecord> {
  protected:
    // The program runs once, in the first test's set-up, for all of them.
    static ProgramRunRecord run_program() {
        ProgramRunRecord r;
        r.dir = fresh_folder("screens");
        const fs::path& dir = r.dir;
        fs::path program = dir / "program";
        fs::create_directories(program);
        std::string description = "file cdi_vorn\n  vorn\nend\n";
        // The data file: a record, and voice-over 26 for the clean-disc
        // screen, 30 sectors, so that its sign stays for some fields.
        description += std::string("rtfile ") + vorn_data_file_name +
                       " fnum 1\n  record 1 ch 0 sm data\n  goto 14261\n  sectors 29 ch 10 sm audio+form2+rt ci 4\n"
                       "  record 1 ch 10 sm audio+form2+rt ci 4\nend\n";
        description += "rtfile " + vorn_default_music_file_name() + " fnum 2\n  record 1 ch 0 sm data\nend\n";
        description += std::string("rtfile ") + vorn_picture_file_name + " fnum 3\n  skip 1500\n";
        for (uint32_t f = 0; f < frames; f++) {
            std::string name = "frame" + std::to_string(f) + ".bin";
            write_file(dir / name, frame_file(f));
            description += "  sectors 1 ch 0 sm audio+form2+rt ci 5 seed " + std::to_string(10 + f) + "\n";
            description += "  sectors 7 ch 1 sm data+rt include " + name + "\n";
        }
        description += "  sectors 1 ch 0 sm audio+form2+rt ci 5\n  record 1 ch 0 sm audio+form2+rt ci 5\nend\n";
        write_file(dir / "resident.bin", resident_file());
        description += "rtfile resident fnum 4\n  record 10 include resident.bin\nend\n";
        std::string bin = native(dir / "screens.bin");
        std::string error;
        r.ok = discbuild_write(description, native(dir), bin, native(dir / "screens.cue"), &error);
        EXPECT_TRUE(r.ok) << error;
        if (!r.ok) return r;
        seen = Observed{};
        // This program serves main.
        withdraw_routine(game_main);
        const std::string script = std::to_string(held_from) + ":1:" + std::to_string(held_for) + "," +
                                   std::to_string(pressed_at) + ":1:6," + std::to_string(continue_at) + ":1:6";
        ProgramRun result = run_installed_program(
            program, {"--headless", "--dump", std::to_string(dump_every), "--script", script, bin});
        r.status = result.status;
        r.log = result.log;
        r.saves_folder = program / "saves";

        put_back_after_run();
        return r;
    }
    static void TearDownTestSuite() {
        seen.captures.clear();
        OneRunSuite::TearDownTestSuite();
    }
    void SetUp() override {
        run_once(run_program);
        ASSERT_TRUE(run.ok);
        ASSERT_EQ(run.status, 0) << run.log;
        ASSERT_EQ(seen.main_calls, 1) << run.log;
        EXPECT_TRUE(seen.failures.empty()) << ::testing::PrintToString(seen.failures);
    }
};

TEST_F(Screens, TheStepsRanInTheirOwnStretchesOfFields) {
    EXPECT_EQ(seen.resident_read, 0x1000u * (hero_images + 1)) << "the resident record read whole";
    EXPECT_LT(seen.play1.end, held_from) << "the first play ended before the button was held";
    EXPECT_LT(seen.play2.end, first_death_poll);
    EXPECT_LT(seen.death1.end, second_death_poll);
    EXPECT_LT(seen.death2.end, help_poll);
    EXPECT_LT(seen.help.size() + help_poll, ring_error_poll);
    EXPECT_LT(seen.play3.end, overrun_poll);
    EXPECT_EQ(seen.play_failures, (std::vector<uint32_t>{0, 0})) << "no play error: no clean-disc screen";
    EXPECT_TRUE(seen.captures.size() > 10) << "frames were taken";
}

TEST_F(Screens, TheAnimationShowsItsFramesInRingOrderWithPlaneAInFrontAndEndsWithZero) {
    EXPECT_EQ(seen.play1.result, 0u);
    std::vector<std::vector<uint32_t>> candidates = {plane_B_field()};
    for (uint32_t f = 0; f < frames; f++) candidates.push_back(animation_field(f));
    std::vector<std::vector<uint32_t>> shown = collapsed(shown_during(seen.play1));
    EXPECT_EQ(identify(shown, candidates), (std::vector<int>{0, 1, 2, 3, 4, 0}))
        << "plane B until the first frame, frames 0 to 3 (buffers 0, 1, 2, 0), plane B again";
    for (uint32_t f = 0; f + 1 < frames; f++) EXPECT_NE(candidates[1 + f], candidates[2 + f]);
    // Plane A's game colours are back in its FCT.
    ASSERT_GE(seen.fct_after_play.size(), 142u);
    for (uint32_t k = 0; k < 64; k++) {
        EXPECT_EQ(seen.fct_after_play[13 + k], seen.palette_longs[1 + k]) << k;
        EXPECT_EQ(seen.fct_after_play[78 + k], seen.palette_longs[66 + k]) << k;
    }
    EXPECT_EQ(seen.fct_after_play[13 + 20], (0x80u + 20) << 24 | game_colour(20));
}

TEST_F(Screens, AButtonHeldAtTheCallDoesNotSkipAndTheLaterPressDoes) {
    EXPECT_EQ(seen.play2.result, 1u);
    std::vector<std::vector<uint32_t>> candidates = {plane_B_field()};
    for (uint32_t f = 0; f < frames; f++) candidates.push_back(animation_field(f));
    // Plane B, as the first play left it, until the first frame; then the
    // frames from the first on, in order, and plane B again.
    std::vector<int> ids = identify(collapsed(shown_during(seen.play2)), candidates);
    ASSERT_GE(ids.size(), 2u) << ::testing::PrintToString(ids);
    EXPECT_EQ(ids.back(), 0);
    std::vector<int> played(ids.begin(), ids.end() - 1);
    std::vector<int> first_frames;
    for (int f = 1; f <= int(played.size()); f++) first_frames.push_back(f);
    EXPECT_EQ(played, first_frames) << "frames from the first, in order";
    EXPECT_LT(played.size(), size_t(frames)) << "the press cut the record short";
    // The release of the held button came before the first frame.
    uint64_t first_frame_field = 0;
    for (const Capture& c : seen.captures)
        if (c.field > seen.play2.start && c.pixels == candidates[1]) {
            first_frame_field = c.field;
            break;
        }
    EXPECT_GT(first_frame_field, held_from + held_for);
    EXPECT_LT(first_frame_field, pressed_at);
    // Full sound after each return.
    EXPECT_EQ(seen.levels, (std::vector<uint32_t>{0, 0}));
}

TEST_F(Screens, TheDeathScreenCountsDownFromFiveToZeroAndAnswersTwentyTwoAtTickEightyEight) {
    EXPECT_EQ(seen.death1.result, death_game_over);
    EXPECT_EQ(seen.death1.ticks, 88u);
    std::vector<std::vector<uint32_t>> expected = {death_field(88, 0)};
    for (int32_t left = 87; left >= 1; left--) expected.push_back(death_field(left, 0));
    expected = collapsed(expected);
    std::vector<std::vector<uint32_t>> shown = collapsed(shown_during(seen.death1));
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); i++) ASSERT_TRUE(shown[i] == expected[i]) << "screen " << i;
    // The numbers 5 to 0 each showed, in the colours of their ticks.
    EXPECT_NE(death_field(80, 0), death_field(79, 0));
    EXPECT_NE(death_field(79, 0), death_field(17, 0));
}

TEST_F(Screens, APressAtAboutTickThirtyPlaysTheContinueAnimationAndAnswersTwentyThree) {
    EXPECT_EQ(seen.death2.result, death_continue);
    // Sound 0 for the press, queued for the output.
    ASSERT_LT(sound_to_effect[0], effect_count);
    EXPECT_EQ(seen.queued_effect, effect_records.address() + effect_record_bytes * sound_to_effect[0]);
    EXPECT_TRUE(seen.queued_flags & effect_waiting);
    ASSERT_GE(seen.queued_at, 0) << "the sound queued during the screen";
    uint32_t press = uint32_t(seen.queued_at);
    EXPECT_GE(press, 29u);
    EXPECT_LE(press, 31u);
    EXPECT_EQ(seen.death2.ticks, press + uint32_t(continue_macro.size())) << "n ticks after the press";
    // The countdown until the press, the continue images with the number
    // kept, and the pose again.
    std::vector<std::vector<uint32_t>> expected = {death_field(88, 0)};
    for (uint32_t t = 1; t < press; t++) expected.push_back(death_field(int32_t(88 - t), 0));
    int32_t kept = int32_t(89 - press);
    for (uint16_t w : continue_macro) expected.push_back(death_field(kept, w));
    expected.push_back(death_field(kept, continue_macro[0]));
    expected = collapsed(expected);
    std::vector<std::vector<uint32_t>> shown = collapsed(shown_during(seen.death2));
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); i++) ASSERT_TRUE(shown[i] == expected[i]) << "screen " << i;
}

TEST_F(Screens, TheHelpScriptAnswersDirectionsACommandAndTheEndCode) {
    const std::vector<HelpAnswer> expected = {
        {2, 0, 1, 2}, {2, 0, 1, 2}, {2, 0, 1, 2},   // count 3, right
        {8, 1, 1, 2}, {8, 1, 1, 2},                 // count 2, up with button 1
        {6, 2, 1, 2},                               // count 0, left with button 2
        {0, 0, 1, 6},                               // command 4: the hero turns
        {4, 0, 1, 6},                               // count 1, down
        {0, 0, 1, 6},                               // a byte without a command
        {0, 0, 0, 6},                               // the end code
        {0, 0, 0, 6}, {0, 0, 0, 6},                 // the pointer again, at rest
    };
    EXPECT_EQ(seen.help, expected);
    // At the end code the help is switched off: the parked items and tool are back.
    std::vector<uint16_t> items(26, 7);
    const uint32_t parked[7] = {0, 19, 8, 21, 24, 7, 23};   // help_saved_items 0 to 6
    for (uint32_t k = 0; k < 7; k++) items[parked[k]] = uint16_t(40 + k);
    EXPECT_EQ(seen.items_after_help, items);
    EXPECT_EQ(seen.tool_after_help, uint8_t(40 + 7)) << "the low byte of the eighth word";
    // and current_music streams again.
    EXPECT_EQ(seen.music_after_help, 3u);
    EXPECT_EQ(seen.streaming_before_help, 0);
    EXPECT_NE(seen.streaming_after_help, 0);
}

TEST_F(Screens, TheDumpsAreTheFramesTaken) {
    int compared = 0;
    for (uint64_t n = uint64_t(dump_every); n <= seen.death2.end; n += uint64_t(dump_every)) {
        const Capture* last = nullptr;
        for (const Capture& c : seen.captures)
            if (c.field <= n) last = &c;
        if (!last) continue;
        std::string name = dump_path(run.saves_folder, n).filename().string();
        std::vector<uint32_t> dump = read_dump(run.saves_folder / name);
        ASSERT_EQ(dump.size(), last->pixels.size()) << name;
        EXPECT_TRUE(dump == last->pixels) << name;
        compared++;
    }
    EXPECT_GT(compared, 20);
}


TEST_F(Screens, AMarkedRingListFailsThePlayAndTheCleanDiscScreenFollows) {
    EXPECT_EQ(seen.play3.result, 0u) << "failed, not skipped";
    std::vector<std::vector<uint32_t>> shown = shown_during(seen.play3);
    std::vector<std::vector<uint32_t>> candidates;
    for (uint32_t f = 0; f < frames; f++) candidates.push_back(animation_field(f));
    for (int k : identify(shown, candidates)) EXPECT_LT(k, 0) << "no frame of the failed play is shown";
    size_t signs = 0;
    for (const auto& f : shown) signs += shows_clean_disc_sign(f) ? 1 : 0;
    EXPECT_GE(signs, 1u) << "the clean-disc sign on screen";
    EXPECT_FALSE(shows_clean_disc_sign(shown.front())) << "the sign comes with the failure";
}

TEST_F(Screens, AnOverrunEndsThePlayWithItsErrorBitAndTheCleanDiscScreenFollows) {
    EXPECT_EQ(seen.play4.result, 0u) << "failed, not skipped";
    EXPECT_NE(run.log.find("play overrun on PCL"), std::string::npos) << run.log;
    std::vector<std::vector<uint32_t>> shown = shown_during(seen.play4);
    std::vector<std::vector<uint32_t>> candidates;
    for (uint32_t f = 0; f < frames; f++) candidates.push_back(animation_field(f));
    for (int k : identify(shown, candidates)) EXPECT_LE(k, 0) << "no frame after the overrun";
    size_t signs = 0;
    for (const auto& f : shown) signs += shows_clean_disc_sign(f) ? 1 : 0;
    EXPECT_GE(signs, 1u) << "the clean-disc sign on screen";
}

}  // namespace
