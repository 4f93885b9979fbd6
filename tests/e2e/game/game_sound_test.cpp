// The whole-game check's sound finder (game_sound.h) on WAV frames made here:
// the disc's tones told apart window by window, and the game run's plan
// passed by a run's sound, tolerant of a loop seam moved by a sector, and
// failed by a piece given another's tone, a silent piece, a missing effect
// or a stray tone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/game/game_sound.h"
#include "tests/support/test_folder.h"

namespace {

using game_disc::Tone;
using game_sound::frames_per_field;

// The tone as the output hears it, from output frame `from` on at `phase`
// output frames into its period: +amplitude in the first half of the period,
// -amplitude in the second.
void add_tone(std::vector<int32_t>& frames, const Tone& tone, uint64_t from, uint64_t to, int32_t amplitude,
              uint64_t phase = 0) {
    const uint64_t rate = (tone.coding & 0x0C) == 0x04 ? 18900 : 37800;
    const uint64_t cycle = uint64_t(tone.period) * game_sound::output_rate;
    for (uint64_t i = from; i < to && i < frames.size(); i++)
        frames[i] += 2 * ((i - from + phase) * rate % cycle) < cycle ? amplitude : -amplitude;
}

void add_fields(std::vector<int32_t>& frames, const Tone& tone, uint64_t from, uint64_t to, int32_t amplitude = 8192) {
    add_tone(frames, tone, from * frames_per_field, to * frames_per_field, amplitude, 17);
}

// One music sector's output frames (2,016 samples at 18.9 kHz).
constexpr uint64_t sector_frames = 4704;

// The run's sound as the game plays it: the title's sound, the overworld
// music under the menu and on the map, playfield 5's music with a sector of
// silence at each seam of its 16-sector loop (the first `seam_shift` frames
// later), the effects mixed into it, the map's music after.
struct RunSound {
    const Tone* playfield = &game_disc::playfield_music_tone;
    const Tone* title = &game_disc::title_sound_tone;
    const Tone* tool_effect = &game_disc::effect_tones[3];
    uint64_t seam_shift = 0;
};
std::vector<int32_t> run_sound(const RunSound& r) {
    std::vector<int32_t> frames(4500 * frames_per_field, 0);
    if (r.title) add_fields(frames, *r.title, 360, 580, 12000);
    add_fields(frames, game_disc::overworld_music_tone, 944, 1200, 2200);
    add_fields(frames, game_disc::overworld_music_tone, 1388, 2180);
    const uint64_t start = 2328 * frames_per_field, end = 3200 * frames_per_field;
    for (uint64_t at = start; at < end;) {
        const uint64_t loop_end = std::min(end, at + 16 * sector_frames + (at == start ? r.seam_shift : 0));
        add_tone(frames, *r.playfield, at, loop_end, 8192);
        at = loop_end + sector_frames;
    }
    auto effect = [&](const Tone& tone, uint64_t field, uint64_t sectors) {
        add_tone(frames, tone, field * frames_per_field, field * frames_per_field + sectors * sector_frames, 8192);
    };
    effect(game_disc::effect_tones[1], 2764, 1);
    effect(game_disc::effect_tones[1], 2842, 1);
    effect(game_disc::effect_tones[3], 2936, 2);
    if (r.tool_effect) effect(*r.tool_effect, 3176, 2);
    add_fields(frames, game_disc::overworld_music_tone, 3332, 3436);
    add_fields(frames, game_disc::overworld_music_tone, 3512, 3612, 2600);
    return frames;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// Every tone of the disc, at any phase and alone in a window, is heard as
// itself at its amplitude (within a tenth: a quarter of the shortest period
// is not a whole frame) and as no other tone.
TEST(GameSound, EachToneIsHeardAsItselfAlone) {
    const auto& tones = game_sound::tones();
    for (size_t k = 0; k < tones.size(); k++)
        for (uint64_t phase : {0u, 5u, 40u}) {
            std::vector<int32_t> frames(game_sound::window_frames, 0);
            add_tone(frames, *tones[k], 0, frames.size(), 8192, phase);
            EXPECT_NEAR(game_sound::tone_amplitude(frames, 0, frames.size(), *tones[k]), 8192, 820)
                << tones[k]->name << " at phase " << phase;
            EXPECT_EQ(game_sound::heard_in_window(frames, 0), 1u << k) << tones[k]->name << " at phase " << phase;
        }
}

// A tone mixed with the playfield's music, as an effect is, is heard with
// it; an attenuated one below half a channel's tone is not heard; silence
// is nothing.
TEST(GameSound, MixedTonesAreHeardTogether) {
    const auto& tones = game_sound::tones();
    size_t music = 0;
    while (tones[music] != &game_disc::playfield_music_tone) music++;
    for (size_t k = 0; k < tones.size(); k++) {
        if (k == music) continue;
        std::vector<int32_t> frames(game_sound::window_frames, 0);
        add_tone(frames, game_disc::playfield_music_tone, 0, frames.size(), 8192);
        add_tone(frames, *tones[k], 0, frames.size(), 8192, 11);
        EXPECT_EQ(game_sound::heard_in_window(frames, 0), 1u << k | 1u << music) << tones[k]->name;
    }
    std::vector<int32_t> quiet(game_sound::window_frames, 0);
    EXPECT_EQ(game_sound::heard_in_window(quiet, 0), 0u);
    add_tone(quiet, game_disc::overworld_music_tone, 0, quiet.size(), game_sound::heard_amplitude / 2);
    EXPECT_EQ(game_sound::heard_in_window(quiet, 0), 0u);
}

TEST(GameSound, TheRunsSoundPassesAlsoWithItsLoopSeamMovedBySector) {
    for (uint64_t shift : {uint64_t(0), sector_frames, 2 * sector_frames}) {
        RunSound r;
        r.seam_shift = shift;
        const game_sound::SoundReport report = game_sound::check_sound(run_sound(r), game_sound::game_run_pieces());
        EXPECT_TRUE(report.failures.empty()) << "seam moved by " << shift << " frames:\n" << joined(report.failures);
        EXPECT_EQ(report.found.size(), game_sound::game_run_pieces().size());
    }
}

// Planted faults, each named in the failures.
TEST(GameSound, AWrongSilentOrMissingPieceFails) {
    struct Case {
        const char* fault;
        RunSound sound;
        std::vector<std::string> named;
    };
    RunSound other_tone, silent_title, missing_effect, stray_effect;
    other_tone.playfield = &game_disc::overworld_music_tone;
    silent_title.title = nullptr;
    missing_effect.tool_effect = nullptr;
    stray_effect.tool_effect = &game_disc::effect_tones[2];
    const Case cases[] = {
        {"the playfield's music given the overworld's tone", other_tone,
         {"playfield 5's music on playfield 5", "the overworld music heard in"}},
        {"the title's sound silent", silent_title, {"the title's sound under the title"}},
        {"no effect at the tool", missing_effect, {"effect 3 at the tool taken"}},
        {"another effect at the tool", stray_effect, {"effect 3 at the tool taken", "effect 2 heard in"}},
    };
    for (const Case& c : cases) {
        const game_sound::SoundReport report = game_sound::check_sound(run_sound(c.sound), game_sound::game_run_pieces());
        EXPECT_EQ(report.failures.size(), c.named.size()) << c.fault << ":\n" << joined(report.failures);
        for (const std::string& name : c.named)
            EXPECT_NE(joined(report.failures).find(name), std::string::npos) << c.fault << ": no failure naming " << name
                                                                              << "\n" << joined(report.failures);
    }
}

// read_wav takes the program's WAV (16-bit stereo at 44,100 Hz), summing
// its channels, and refuses any other.
TEST(GameSound, ReadsTheProgramsWavOnly) {
    const std::filesystem::path dir = make_test_folder("game_sound_wav");
    auto wav = [&](const char* name, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<int16_t>& s) {
        std::string b = "RIFF    WAVEfmt ";
        auto le = [&](uint32_t v, int bytes) {
            for (int k = 0; k < bytes; k++) b += char(v >> (8 * k));
        };
        le(16, 4), le(1, 2), le(channels, 2), le(rate, 4), le(rate * channels * bits / 8, 4), le(channels * bits / 8, 2);
        le(bits, 2);
        b += "data";
        le(uint32_t(2 * s.size()), 4);
        for (int16_t v : s) le(uint16_t(v), 2);
        std::ofstream(dir / name, std::ios::binary) << b;
        return (dir / name).string();
    };
    std::vector<int32_t> frames;
    std::string error;
    ASSERT_TRUE(game_sound::read_wav(wav("good.wav", 2, 44100, 16, {100, -300, -32768, -32768, 5, 0}), &frames, &error))
        << error;
    EXPECT_EQ(frames, (std::vector<int32_t>{-200, -65536, 5}));
    EXPECT_FALSE(game_sound::read_wav(wav("mono.wav", 1, 44100, 16, {1, 2}), &frames, &error));
    EXPECT_FALSE(game_sound::read_wav(wav("rate.wav", 2, 48000, 16, {1, 2}), &frames, &error));
    EXPECT_NE(error.find("44,100"), std::string::npos) << error;
    EXPECT_FALSE(game_sound::read_wav((dir / "none.wav").string(), &frames, &error));
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

}  // namespace
