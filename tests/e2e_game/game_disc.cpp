#include "tests/e2e_game/game_disc.h"

#include <array>
#include <cstdint>
#include <vector>

#include "game/stream/play_structures.h"

#include "tests/host/host_test_support.h"
#include "tests/support/level/level_disc.h"
#include "tools/discbuild/bumper_module.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

namespace game_disc {

namespace {

using namespace level_disc;

constexpr const char* intro_prefix = "intro_";
constexpr uint32_t form1_bytes = 2048, form2_bytes = 2324;

// Real-time audio sectors (Form 2, 4-bit ADPCM): mono for voice-overs and
// effects, stereo for music. Their sound is silence.
const std::string mono = " sm audio+form2+rt ci 4 include silence.bin";
const std::string stereo = " sm audio+form2+rt ci 5 include silence.bin";

std::string n(uint32_t v) { return std::to_string(v); }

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

// Playfield 5's graphics keys, ended by 0xFFFFFFFF.
std::string playfield_info() {
    std::string b(2 * form1_bytes, '\0');
    for (uint32_t i = 0; i < 4; i++) put32(b, 4 * i, uint32_t(graphics_keys[i]));
    put32(b, 16, 0xFFFFFFFFu);
    return b;
}

// Playfield 5's map: the hero's floor row across the level.
std::string playfield_map() {
    std::string m(9 * form1_bytes, '\0');
    for (uint32_t x = 0; x < map_width; x++) m[size_t(walk_level::hero_row()) * map_width + x] = 5;
    return m;
}

// The tools' image set (load_tool_imagery): every image the same code, a
// bare RTS at +156.
std::string tool_image_set() {
    std::string b(form1_bytes, '\0');
    put32(b, 4, 0x100);
    put32(b, 8, 0x100);
    b[156] = char(0x4E);
    b[157] = char(0x75);
    return b;
}

// The data file: the world, the resident data, the playfield, the
// voice-overs and the effects.
std::string data_file() {
    std::string d = std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += vorn_world_record();
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         "  sectors " + n(menu_block_sectors) + " ch 2 sm data include menu.bin\n  sectors 1 ch 3 sm data include macros.bin\n"
         "  sectors 2 ch 4 sm data include hero.bin\n  sectors 1 ch 5 sm data\n  record 1 ch 6 sm data\n";
    d += "  goto " + n(201 + 192 * pf) + "\n";
    d += "  sectors 2 ch 0 sm data include info.bin\n  sectors 1 ch 1 sm data\n  sectors 1 ch 2 sm data\n";
    d += "  sectors 9 ch 3 sm data include map.bin\n";
    d += "  sectors " + n(phase_one_image_sectors) + " ch 4 sm video include image_1.bin\n";
    d += "  sectors 1 ch 4 sm data+trigger include palette.bin\n  skip 2\n";
    d += "  sectors 1 ch 0 sm data include graphics.bin\n  sectors 3 ch 1 sm data\n";
    d += "  sectors " + n(image_sectors - phase_one_image_sectors - 1) + " ch 4 sm video include image_2.bin\n";
    d += "  record 1 ch 4 sm video include image_3.bin\n";
    d += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  record 1 ch 4 sm data include tools.bin\n";
    // Voice-over 26, the clean-disc screen's: sector 14,235 + 26, channel 10.
    d += interleaved(14235 + 26, 1, 10, 1, mono);
    // The effects: one channel per effect, their blocks interleaved.
    const std::array<uint8_t, 6> lengths = vorn_default_effect_lengths();
    std::string effects = "  goto 14678\n";
    uint32_t total = 0;
    for (uint8_t l : lengths) total += l;
    for (uint32_t b = 0, written = 0; written < total; b++)
        for (uint32_t e = 0; e < 6; e++)
            if (b < lengths[e]) {
                written++;
                effects += std::string(written < total ? "  sectors" : "  record") + " 1 ch " + n(e) + mono + "\n";
            }
    d += effects;
    return d + "end\n";
}

// The music file: the playfield's piece and the overworld music.
std::string music_file() {
    std::string d = "rtfile " + vorn_default_music_file_name() + " fnum 2\n";
    d += interleaved(pf / 8 * 9000 + pf % 8, 16, pf % 8, 8, stereo);
    d += interleaved(81000, 16, 0, 8, stereo);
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
    // The picture file, its sound sectors silent.
    d += picture_file_description({[blobs](const std::string& bytes) { return blobs->add(bytes); },
                                   [] { return std::string("silence.bin"); }});
    d += music_file();
    return d;
}

}  // namespace

std::string description() {
    PictureBlobs blobs;
    return description(&blobs);
}


bool write_game_disc(const std::filesystem::path& dir, std::string* error) {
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
    write_file(dir / "tools.bin", tool_image_set());
    write_file(dir / "silence.bin", std::string(form2_bytes, '\0'));
    write_file(dir / "preload.bin", std::string(16, '\x5A'));
    if (!write_bumper_intro_files(BumperIntroPlan{}, dir.string(), intro_prefix)) {
        *error = "cannot write the intro's files in " + dir.string();
        return false;
    }
    PictureBlobs blobs;
    const std::string text = description(&blobs);
    for (size_t k = 0; k < blobs.contents.size(); k++)
        write_file(dir / ("picture_" + n(uint32_t(k)) + ".bin"), blobs.contents[k]);
    return discbuild_write(text, dir.string(), (dir / "game.bin").string(), (dir / "game.cue").string(),
                           error);
}

}  // namespace game_disc
