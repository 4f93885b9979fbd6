#include "tests/e2e/game/game_disc.h"

#include <array>
#include <cstdint>
#include <vector>

#include "game/combat/enemy_combat.h"
#include "game/enemies/sprite_records.h"
#include "game/enemies/walker_setup.h"
#include "game/stream/play_structures.h"
#include "guest_programs/burst_mark.h"
#include "guest_programs/tool_mark.h"

#include "tests/host/host_test_support.h"
#include "tests/support/level/level_disc.h"
#include "tools/discbuild/bumper_module.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

namespace game_disc {

namespace {

using namespace level_disc;

constexpr const char* intro_prefix = "intro_";
constexpr uint32_t form1_bytes = 2048;

std::string n(uint32_t v) { return std::to_string(v); }

// A real-time audio sector (Form 2, 4-bit ADPCM at 18.9 kHz) playing `tone`:
// stereo for the music and the effects (in the left or right channel only
// when `side` says so), mono for the voice-over.
enum class Side { both, left, right };
std::string audio(const Tone& tone, Side side = Side::both) {
    const std::string p = n(tone.period);
    const std::string periods = side == Side::left ? p + ",0" : side == Side::right ? "0," + p : p;
    return " sm audio+form2+rt ci " + n(tone.coding) + " tone " + periods;
}

// Sectors of one channel that the drive passes once every `step` sectors,
// the last one ending the record.
std::string interleaved(uint32_t first, uint32_t count, uint32_t channel, uint32_t step, const std::string& form) {
    std::string text = "  goto " + n(first) + "\n";
    for (uint32_t k = 0; k < count; k++) {
        text += std::string(k + 1 < count ? "  sectors" : "  record") + " 1 ch " + n(channel) + form + "\n";
        if (k + 1 < count && step > 1) text += "  skip " + n(step - 1) + "\n";
    }
    return text;
}

// ---- playfield 5's enemies --------------------------------------------------------

size_t definition_at(uint32_t slot) { return 32 + sprite_definition::size * (slot - 1); }

void put_definition_word(std::string& b, uint32_t slot, uint32_t offset, int32_t v) {
    put16(b, definition_at(slot) + offset, uint32_t(v));
}

// An awake enemy of movement type 1 on the hero's floor row at map x `x`,
// facing left, its walk range that one cell, with combat kind `kind` and
// combat box `box` (mirror mode 1).
void put_stander(std::string& b, uint32_t slot, int32_t key, int32_t x, uint8_t kind, const int16_t (&box)[4]) {
    const size_t d = definition_at(slot);
    b[d + sprite_definition::type] = 1;
    put16(b, d + sprite_definition::graphics_key, uint32_t(key));
    put16(b, d + sprite_definition::start_x, uint32_t(x));
    put16(b, d + sprite_definition::start_y, uint32_t(walk_level::hero_row()));
    b[d + sprite_definition::layer] = 1;
    b[d + sprite_definition::frame_delay] = 1;
    put16(b, d + sprite_definition::present, 1);
    b[d + sprite_definition::sleep_mode_1] = 3;   // awake
    b[d + sprite_definition::sleep_mode_2] = 3;
    b[d + sprite_definition::lives] = 1;          // the final life: no return
    put16(b, d + walker_definition::direction, facing_left);
    put16(b, d + walker_definition::range_left, uint32_t(x));
    put16(b, d + walker_definition::range_right, uint32_t(x));
    b[d + combat_definition::kind] = char(kind);
    b[d + combat_definition::box_mode] = 1;
    for (size_t k = 0; k < 4; k++) put16(b, d + combat_definition::combat_box + 2 * k, uint32_t(box[k]));
}

// The striker (kind 4): dies above 1 point of damage, leaves drop kind
// striker_drop; strikes with power 1 and push 3 three frames after the hero
// enters its box and every 12 after, with no strike animation (repeat 0).
// The shooter (kind 2): one aimed shot (998) a volley after an alert of 2
// frames, rest 40, muzzle 2 cells in and 12 down, speed 8, gravity 2, life
// 30, no hit power.
void put_enemies(std::string& b) {
    constexpr uint8_t striker_kind = 4, shooter_kind = 2;
    constexpr int16_t striker_box[4] = {-9, -10, 0, 10}, shooter_box[4] = {-10, -30, 10, 30};
    put_stander(b, striker_slot, enemy_keys[0], striker_x, striker_kind, striker_box);
    b[definition_at(striker_slot) + combat_definition::drop_kind] = char(striker_drop);
    b[definition_at(striker_slot) + 109] = 1;   // hit power
    const int32_t striker_words[][2] = {{110, 3}, {112, 12}, {114, 1}, {116, 1}, {118, 1}, {120, 0}, {122, 3}};
    for (const auto& w : striker_words) put_definition_word(b, striker_slot, uint32_t(w[0]), w[1]);

    put_stander(b, shooter_slot, enemy_keys[1], shooter_x, shooter_kind, shooter_box);
    const int32_t shooter_words[][2] = {{108, 1},  {110, 1},  {112, 2},  {114, 12}, {116, 8},  {118, scaled_aim_mode},
                                        {120, 2},  {122, 30}, {124, 0},  {126, 2},  {128, 3},  {130, 40},
                                        {132, 10}, {134, 1},  {136, 1},  {138, 1}};
    for (const auto& w : shooter_words) put_definition_word(b, shooter_slot, uint32_t(w[0]), w[1]);
}

// The enemies' collision blocks: every image's body all 16 columns of its
// 14 rows, the strike at row 7, columns 0 to 5 (only the striker arms it).
std::string enemy_collision_bytes() {
    std::string b;
    for (int k = 0; k < 3; k++) b += collision_block_bytes(0xFFFF, 7 * 18 + 0, 6);
    b.resize(3 * form1_bytes, '\0');
    return b;
}

// The tools' pictures (load_tool_imagery): 24 offsets from +12 into the
// code from +156; image drop_image tool_mark in drop_colour (the immediate
// at its byte 5), every other image a bare RTS.
std::string tool_pictures() {
    constexpr uint32_t offsets = 12, code_from = 156, images = 24;
    std::string b(code_from, '\0');
    b += "\x4E\x75";
    const uint32_t picture = uint32_t(b.size() - code_from);
    b.append(reinterpret_cast<const char*>(guest_tool_mark), guest_tool_mark_size);
    b[code_from + picture + 5] = char(drop_colour);
    for (uint32_t i = 0; i < images; i++) put32(b, offsets + 4 * i, i == drop_image ? picture : 0);
    b.resize(form1_bytes, '\0');
    return b;
}

// Playfield 5's graphics keys, ended by 0xFFFFFFFF, and its enemies.
std::string playfield_info() {
    std::string b(2 * form1_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(enemy_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    put_enemies(b);
    return b;
}

// Playfield 5's map: the hero's floor row across the level.
std::string playfield_map() {
    std::string m(9 * form1_bytes, '\0');
    for (uint32_t x = 0; x < map_width; x++) m[size_t(walk_level::hero_row()) * map_width + x] = 5;
    return m;
}

// The hero's collision block (the resident record's channel 5): every image
// with no body rows and the sword's reach, which takes the tools he strikes.
std::string hero_collision_block() {
    std::string b = collision_block_bytes(0, uint8_t(hero_sword_row * 18 + hero_sword_column), hero_sword_width);
    b.resize(form1_bytes, '\0');
    return b;
}

// The data file: the world, the resident data, the playfield, the
// voice-overs and the effects.
std::string data_file() {
    std::string d = std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += vorn_world_record();
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         "  sectors " + n(menu_block_sectors) + " ch 2 sm data include menu.bin\n  sectors 1 ch 3 sm data include macros.bin\n"
         "  sectors 2 ch 4 sm data include hero.bin\n  sectors 1 ch 5 sm data include hero_cmap.bin\n"
         "  record 1 ch 6 sm data\n";
    d += "  goto " + n(201 + 192 * pf) + "\n";
    d += "  sectors 2 ch 0 sm data include info.bin\n  sectors 1 ch 1 sm data include environment.bin\n"
         "  sectors 1 ch 2 sm data\n";
    d += "  sectors 9 ch 3 sm data include map.bin\n";
    d += "  sectors " + n(phase_one_image_sectors) + " ch 4 sm video include image_1.bin\n";
    d += "  sectors 1 ch 4 sm data+trigger include palette.bin\n  skip 2\n";
    d += "  sectors 1 ch 0 sm data include graphics.bin\n  sectors 3 ch 1 sm data include cmaps.bin\n";
    d += "  sectors " + n(image_sectors - phase_one_image_sectors - 1) + " ch 4 sm video include image_2.bin\n";
    d += "  record 1 ch 4 sm video include image_3.bin\n";
    d += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  record 1 ch 4 sm data include tools.bin\n";
    // Voice-over 26, the clean-disc screen's: sector 14,235 + 26, channel 10.
    d += interleaved(14235 + 26, 1, 10, 1, audio(voice_over_tone));
    // The effects: one channel per effect, their blocks interleaved. The
    // streamed music mixes an effect into its sound map as the right
    // channel (its odd sound units), the music's own being the left.
    const std::array<uint8_t, 6> lengths = vorn_default_effect_lengths();
    std::string effects = "  goto 14678\n";
    uint32_t total = 0;
    for (uint8_t l : lengths) total += l;
    for (uint32_t b = 0, written = 0; written < total; b++)
        for (uint32_t e = 0; e < 6; e++)
            if (b < lengths[e]) {
                written++;
                effects += std::string(written < total ? "  sectors" : "  record") + " 1 ch " + n(e) +
                           audio(effect_tones[e], Side::right) + "\n";
            }
    d += effects;
    return d + "end\n";
}

// The music file: the playfield's piece and the overworld music.
std::string music_file() {
    std::string d = "rtfile " + vorn_default_music_file_name() + " fnum 2\n";
    d += interleaved(pf / 8 * 9000 + pf % 8, 16, pf % 8, 8, audio(playfield_music_tone, Side::left));
    d += interleaved(81000, 16, 0, 8, audio(overworld_music_tone));
    return d + "end\n";
}

// The picture file's host files, named picture_K.bin in turn.
struct PictureBlobs {
    std::vector<std::string> contents;
    std::string add(const std::string& bytes) {
        contents.push_back(bytes);
        return "picture_" + n(uint32_t(contents.size() - 1)) + ".bin";
    }
};

// The two module files prepare_mod_dir loads.
std::string preload_modules() {
    std::string d;
    for (const char* name : vorn_preload_module_names)
        d += std::string("file ") + name + "\n  module " + name + " preload.bin type 4\nend\n";
    return d;
}

std::string description(PictureBlobs* blobs) {
    std::string d = "game\nfile cdi_vorn\n  vorn\nend\nfile cdi_bumper\n  bumper\nend\n";
    d += bumper_intro_description(BumperIntroPlan{}, intro_prefix);
    d += preload_modules();
    d += data_file();
    // The picture file, the title's sound sectors its tone.
    d += picture_file_description({[blobs](const std::string& bytes) { return blobs->add(bytes); }, nullptr,
                                   n(title_sound_tone.period)});
    d += music_file();
    return d;
}

}  // namespace

std::string description() {
    PictureBlobs blobs;
    return description(&blobs);
}


bool write_game_disc(const std::filesystem::path& dir, std::string* error) { return write_game_disc(dir, error, {}); }

bool write_game_disc(const std::filesystem::path& dir, std::string* error,
                     const std::function<std::string(const std::string&)>& edit) {
    using host_test::write_file;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    write_level_files(dir);
    write_menu_icon_file(dir);
    write_file(dir / "hero.bin", walk_level::hero_graphics_bytes());
    write_file(dir / "macros.bin", macro_block_bytes(vorn_default_hero_macros()));
    static const uint8_t rts[] = {0x4E, 0x75};
    write_file(dir / "info.bin", playfield_info());
    write_file(dir / "map.bin", playfield_map());
    write_file(dir / "graphics.bin", graphics_bytes(rts, sizeof rts));
    write_file(dir / "tools.bin", tool_pictures());
    write_file(dir / "environment.bin", std::string(form1_bytes, '\0'));   // no environment projectiles
    write_file(dir / "hero_cmap.bin", hero_collision_block());
    write_file(dir / "cmaps.bin", enemy_collision_bytes());
    // The projectiles' image sets: every image the kill burst's code.
    write_file(dir / "sets.bin", graphics_bytes(guest_burst_mark, guest_burst_mark_size));
    write_file(dir / "preload.bin", std::string(16, '\x5A'));
    if (!write_bumper_intro_files(BumperIntroPlan{}, dir.string(), intro_prefix)) {
        *error = "cannot write the intro's files in " + dir.string();
        return false;
    }
    PictureBlobs blobs;
    const std::string text = edit ? edit(description(&blobs)) : description(&blobs);
    for (size_t k = 0; k < blobs.contents.size(); k++)
        write_file(dir / ("picture_" + n(uint32_t(k)) + ".bin"), blobs.contents[k]);
    return discbuild_write(text, dir.string(), (dir / "game.bin").string(), (dir / "game.cue").string(),
                           error);
}

}  // namespace game_disc
