#include "tests/e2e_game/game_disc.h"

#include <array>
#include <cstdint>

#include "tests/host/host_test_support.h"
#include "tests/support/level/level_disc.h"
#include "tools/discbuild/bumper_module.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

namespace game_disc {

namespace {

using namespace level_disc;

constexpr const char* intro_prefix = "intro_";
constexpr uint32_t form2_bytes = 2324;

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

// The data file: the world, the resident data, the playfield, the
// voice-overs and the effects.
std::string data_file() {
    std::string d = std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += vorn_world_record();
    d += "  goto 174\n  sectors 1 ch 0 sm data\n  sectors 1 ch 1 sm data include plane_a_palette.bin\n"
         "  sectors 2 ch 2 sm data\n  sectors 1 ch 3 sm data include macros.bin\n"
         "  sectors 2 ch 4 sm data include hero.bin\n  sectors 1 ch 5 sm data\n  record 1 ch 6 sm data\n";
    d += "  goto " + n(201 + 192 * pf) + "\n";
    d += "  sectors 2 ch 0 sm data include info.bin\n  sectors 1 ch 1 sm data\n  sectors 1 ch 2 sm data\n";
    d += "  sectors 9 ch 3 sm data include map.bin\n";
    d += "  sectors " + n(phase_one_image_sectors) + " ch 4 sm video include image_1.bin\n";
    d += "  sectors 1 ch 4 sm data+trigger include palette.bin\n  skip 2\n";
    d += "  sectors 1 ch 0 sm data include graphics.bin\n  sectors 3 ch 1 sm data\n";
    d += "  sectors " + n(image_sectors - phase_one_image_sectors - 1) + " ch 4 sm video include image_2.bin\n";
    d += "  record 1 ch 4 sm video include image_3.bin\n";
    d += "  sectors 1 ch 2 sm data\n  sectors 1 ch 3 sm data include sets.bin\n  record 1 ch 4 sm data\n";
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

// The picture file.
std::string picture_file() {
    return std::string("rtfile ") + vorn_picture_file_name + " fnum 3\n  record 4 ch 1 sm data\nend\n";
}

}  // namespace

std::string description() {
    std::string d = "file cdi_vorn\n  vorn\nend\nfile cdi_bumper\n  bumper\nend\n";
    d += bumper_intro_description(BumperIntroPlan{}, intro_prefix);
    d += data_file();
    d += picture_file();
    d += music_file();
    return d;
}

bool write_game_disc(const std::filesystem::path& dir, std::string* error) {
    using host_test::write_file;
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    write_level_files(dir);
    write_file(dir / "hero.bin", walk_level::hero_graphics_bytes());
    write_file(dir / "macros.bin", macro_block_bytes(vorn_default_hero_macros()));
    write_file(dir / "info.bin", std::string(2 * sector_bytes, '\0'));
    write_file(dir / "map.bin", std::string(9 * sector_bytes, '\0'));
    write_file(dir / "graphics.bin", std::string(sector_bytes, '\0'));
    write_file(dir / "silence.bin", std::string(form2_bytes, '\0'));
    if (!write_bumper_intro_files(BumperIntroPlan{}, dir.string(), intro_prefix)) {
        *error = "cannot write the intro's files in " + dir.string();
        return false;
    }
    return discbuild_write(description(), dir.string(), (dir / "game.bin").string(), (dir / "game.cue").string(),
                           error);
}

}  // namespace game_disc
