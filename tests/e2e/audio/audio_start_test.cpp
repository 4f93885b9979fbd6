// The game's audio end to end, headless and native, on a builder disc with
// the synthetic main module, a data file (the effects record at sector
// 14,678 and voice-overs 15, 16 and 26) and a sparse music file (pieces 0 and
// 9 and the overworld music at sector 81,000). The real start-up reaches this
// program's main, which sets up the display as the game does, opens the
// audio device and the data file, and then uses the game's audio routines:
// the audio set-up with the effects load, piece 9 streamed through the two
// sound maps with two effects mixed in, the music's stop, the overworld
// music with its stop, and voice-over 16. The "--wav" dump is decoded with
// the reference decoder and checked against this test's own decode of the
// sound groups it authored: music on the even sound units, effects on the odd
// ones, every nibble known.
//
// This test program serves main itself, and the one routine of another
// subsystem that the display set-up calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/core/display_setup.h"
#include "game/core/field_wait.h"
#include "game/core/signal_handler.h"
#include "game/lib/bindings.h"
#include "game/lib/globals.h"
#include "game/lib/startup.h"
#include "game/stream/audio_setup.h"
#include "game/stream/sound_effects.h"
#include "game/stream/streamed_music.h"
#include "game/stream/voice_overs.h"
#include "host/host_main.h"
#include "host/log.h"
#include "host/options.h"
#include "host/present.h"
#include "runtime/cdi/audio.h"
#include "runtime/cdi/cd_file_manager.h"
#include "runtime/cdi/drivers.h"
#include "runtime/cdi/disc.h"
#include "runtime/cdi/video.h"
#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/translated.h"
#include "runtime/os9/kernel.h"
#include "tests/cdi/adpcm_reference.h"
#include "tests/host/host_test_support.h"
#include "tests/support/routine_doubles.h"
#include "tools/discbuild/discbuild.h"
#include "tools/discbuild/vorn_module.h"

using namespace host_test;

namespace {

// ---- the authored sound ---------------------------------------------------------

constexpr uint32_t group_bytes = 128, groups_per_sector = 18, form2_bytes = 2324;
constexpr uint32_t music_sectors = 24;      // piece 9: channel 1, sectors 9,001 + 8k
constexpr uint32_t piece0_sectors = 3;      // piece 0: channel 0, sectors 0 + 8k
constexpr uint32_t overworld_sectors = 10;  // channel 0, sectors 81,000 + 8k
constexpr uint8_t stereo_coding = 5, mono_coding = 4;

using Group = std::vector<uint8_t>;
using Sector = std::vector<Group>;

uint8_t nibble(uint32_t seed, uint32_t g, uint32_t row, uint32_t k, uint32_t range) {
    return uint8_t(1 + (seed * 7 + g * 5 + row * 3 + k * 11 + (seed >> 2)) % range);
}

// Every group's parameter bytes 0-3 are those of units 0-3, 4-7 again, 8-11
// those of units 4-7 and 12-15 again.
Group group_with(const uint8_t even_parameter, const uint8_t odd_parameter) {
    Group g(group_bytes, 0);
    for (uint32_t i = 0; i < 16; i++) g[i] = i % 2 ? odd_parameter : even_parameter;
    return g;
}

// A music sector: even units only (range 2, nibbles 1 to 7); the odd units'
// nibbles are 0.
Sector music_sector(uint32_t seed) {
    Sector s;
    for (uint32_t g = 0; g < groups_per_sector; g++) {
        Group group = group_with(0x02, 0x0C);
        for (uint32_t row = 0; row < 28; row++)
            for (uint32_t k = 0; k < 4; k++) group[16 + 4 * row + k] = nibble(seed, g, row, k, 7);
        s.push_back(group);
    }
    return s;
}

// An effect block: odd units only (range 3).
Sector effect_sector(uint32_t seed) {
    Sector s;
    for (uint32_t g = 0; g < groups_per_sector; g++) {
        Group group = group_with(0x0F, 0x03);
        for (uint32_t row = 0; row < 28; row++)
            for (uint32_t k = 0; k < 4; k++) group[16 + 4 * row + k] = uint8_t(nibble(seed, g, row, k, 7) << 4);
        s.push_back(group);
    }
    return s;
}

// Overworld music: both channels; voice-overs: mono, every unit.
Sector stereo_sector(uint32_t seed) {
    Sector s;
    for (uint32_t g = 0; g < groups_per_sector; g++) {
        Group group = group_with(0x02, 0x03);
        for (uint32_t row = 0; row < 28; row++)
            for (uint32_t k = 0; k < 4; k++)
                group[16 + 4 * row + k] = uint8_t(nibble(seed, g, row, k, 7) | nibble(seed + 1, g, row, k, 7) << 4);
        s.push_back(group);
    }
    return s;
}

Sector mono_sector(uint32_t seed) {
    Sector s;
    for (uint32_t g = 0; g < groups_per_sector; g++) {
        Group group = group_with(0x03, 0x03);
        for (uint32_t row = 0; row < 28; row++)
            for (uint32_t k = 0; k < 4; k++)
                group[16 + 4 * row + k] = uint8_t(nibble(seed, g, row, k, 3) | nibble(seed + 5, g, row, k, 3) << 4);
        s.push_back(group);
    }
    return s;
}

std::vector<uint8_t> user_data(const Sector& s) {
    std::vector<uint8_t> bytes;
    for (const Group& g : s) bytes.insert(bytes.end(), g.begin(), g.end());
    bytes.resize(form2_bytes, 0);
    return bytes;
}

// The effects: lengths of the module data; effect e's block b.
std::array<uint8_t, 6> lengths() { return vorn_default_effect_lengths(); }
Sector effect_block(uint32_t e, uint32_t b) { return effect_sector(100 + 10 * e + b); }
Sector piece9(uint32_t k) { return music_sector(200 + k); }
Sector overworld(uint32_t k) { return stereo_sector(300 + 2 * k); }
Sector voice(uint32_t v, uint32_t k) { return mono_sector(400 + 10 * v + k); }

// The effects record's sectors in disc order: a channel per effect, the
// blocks of each in order, interleaved.
std::vector<std::pair<uint32_t, uint32_t>> effects_order() {
    std::vector<std::pair<uint32_t, uint32_t>> order;
    std::array<uint8_t, 6> l = lengths();
    for (uint32_t b = 0;; b++) {
        bool any = false;
        for (uint32_t e = 0; e < 6; e++)
            if (b < l[e]) {
                order.push_back({e, b});
                any = true;
            }
        if (!any) break;
    }
    return order;
}

// ---- the disc ---------------------------------------------------------------

std::string disc_description(const fs::path& dir) {
    int files = 0;
    auto blob = [&](const std::vector<Sector>& sectors) {
        std::vector<uint8_t> bytes;
        for (const Sector& s : sectors) {
            std::vector<uint8_t> d = user_data(s);
            bytes.insert(bytes.end(), d.begin(), d.end());
        }
        std::string name = "blob" + std::to_string(files++) + ".bin";
        std::FILE* f = std::fopen(native(dir / name).c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        return name;
    };
    const std::string audio = " sm audio+form2+rt ci ";
    std::string d = "file cdi_vorn\n  vorn\nend\n";
    // The data file: voice-overs 15 (channel 15), 16 (channel 0, two sectors
    // 16 apart) and 26 (channel 10), then the effects record.
    d += std::string("rtfile ") + vorn_data_file_name + " fnum 1\n";
    d += "  goto 13725\n  record 1 ch 15" + audio + "4 include " + blob({voice(15, 0)}) + "\n";
    d += "  goto 14251\n  sectors 1 ch 0" + audio + "4 include " + blob({voice(16, 0)}) + "\n";
    d += "  goto 14261\n  record 1 ch 10" + audio + "4 include " + blob({voice(26, 0)}) + "\n";
    d += "  goto 14267\n  record 1 ch 0" + audio + "4 include " + blob({voice(16, 1)}) + "\n";
    d += "  goto 14678\n";
    std::vector<std::pair<uint32_t, uint32_t>> order = effects_order();
    for (size_t i = 0; i < order.size(); i++) {
        d += std::string(i + 1 < order.size() ? "  sectors" : "  record") + " 1 ch " + std::to_string(order[i].first) +
             audio + "5 include " + blob({effect_block(order[i].first, order[i].second)}) + "\n";
    }
    d += "end\n";
    // The music file: a channel's sectors 8 apart, as the drive passes the
    // eight interleaved channels once per sector of sound.
    d += "rtfile " + vorn_default_music_file_name() + " fnum 2\n";
    auto interleaved = [&](uint32_t first, uint32_t count, uint32_t channel, const std::vector<Sector>& sectors) {
        std::string text = "  goto " + std::to_string(first) + "\n";
        for (uint32_t k = 0; k < count; k++) {
            text += std::string(k + 1 < count ? "  sectors" : "  record") + " 1 ch " + std::to_string(channel) + audio +
                    "5 include " + blob({sectors[k]}) + "\n";
            if (k + 1 < count) text += "  skip 7\n";
        }
        return text;
    };
    std::vector<Sector> p0, p9, ow;
    for (uint32_t k = 0; k < piece0_sectors; k++) p0.push_back(music_sector(500 + k));
    for (uint32_t k = 0; k < music_sectors; k++) p9.push_back(piece9(k));
    for (uint32_t k = 0; k < overworld_sectors; k++) ow.push_back(overworld(k));
    d += interleaved(0, piece0_sectors, 0, p0);
    d += interleaved(9001, music_sectors, 1, p9);
    d += interleaved(81000, overworld_sectors, 0, ow);
    d += "end\n";
    d += std::string("rtfile ") + vorn_picture_file_name + " fnum 3\n  record 1 ch 1 sm data\nend\n";
    return d;
}

// ---- what main sees ------------------------------------------------------------

struct Output {
    int64_t start;
    int32_t id;
    int32_t frames;
};

struct Observed {
    int main_calls = 0;
    std::vector<std::string> failures;
    std::vector<Output> outputs;                       // every sound-map output, in order
    std::vector<std::vector<uint8_t>> streamed;        // the sectors played straight, raw
    uint32_t map_ids[2] = {0, 0};
    int64_t t_music = 0, t_first_sound = 0, t_second_sound = 0, t_stop = 0, t_stopped = 0;
    int64_t t_overworld = 0, t_overworld_stop = 0, t_overworld_stopped = 0, t_voice = 0, t_end = 0;
    uint32_t fields_stop = 0, fields_overworld_stop = 0;
    bool first_effect_current_at_second = false;
};
Observed seen;
void (*outer_service)() = nullptr;

void check(bool ok, const std::string& what) {
    if (!ok) seen.failures.push_back(what);
}

// At every yield, after the event pump and any signal delivery: a new
// sound-map output is noted with its start.
void noting_service() {
    outer_service();
    if (audio.current.active && (seen.outputs.empty() || seen.outputs.back().start != audio.current.start))
        seen.outputs.push_back({audio.current.start, audio.current.id, audio.current.sample_count});
}

void noting_speaker(const uint8_t* raw) {
    seen.streamed.emplace_back(raw, raw + 2352);
    stream_audio_sector(raw);
}

// The effects record in memory: each effect's blocks one after another.
void check_effects() {
    std::array<uint8_t, 6> l = lengths();
    for (uint32_t e = 0; e < 6; e++) {
        uint32_t record = effect_records.address() + effect_record_bytes * e;
        uint32_t data = guest_read32(record + effect_data);
        check(guest_read32(record + effect_length) == l[e], "effect " + std::to_string(e) + " length");
        for (uint32_t b = 0; b < l[e]; b++) {
            std::vector<uint8_t> expected = user_data(effect_block(e, b));
            bool same = true;
            for (uint32_t i = 0; i < groups_per_sector * group_bytes; i++)
                same = same && guest_read8(data + 2304 * b + i) == expected[i];
            check(same, "effect " + std::to_string(e) + " block " + std::to_string(b) + " in memory");
        }
    }
    check(guest_read32(effect_records.address() + 4 * effect_record_bytes + effect_data) == uint32_t(effects_buf_b),
          "effect 4 alone in the second buffer");
}

void put_string(uint32_t at, const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) guest_write8(at + uint32_t(i), uint8_t(text[i]));
    guest_write8(at + uint32_t(text.size()), 0);
}
uint32_t names_at() { return area_data_buf; }

}  // namespace

// ---- routines of other subsystems, as far as the display set-up needs them ----

EMPTY_DOUBLE(prepare_mod_dir)

// ---- main -------------------------------------------------------------------------

ROUTINE_DECL(audio_main, game_main_at);

// D7 counts the fields of each wait.
ROUTINE(audio_main)
    COUNT(1);
    seen.main_calls++;
    outer_service = yield_service;
    yield_service = noting_service;
    cd_speaker_sink = noting_speaker;
    push32(uint32_t(jt_signal_handler.address()));
    CALL(lib_intercept);
    A7 += 4;
    CALL(pre_bumper_video_init);
    CALL(post_bumper_video_init);
    put_string(names_at(), "/ap");
    push_args({names_at(), 3});
    CALL(lib_open);
    A7 += 8;
    audio_path = D0;
    CALL(open_rtrs);
    check(uint32_t(audio_path) != 0xFFFFFFFFu && uint32_t(rtr_data_path) != 0xFFFFFFFFu, "paths open");

    CALL(init_audio);
    check_effects();
    check(uint32_t(music_path) != 0xFFFFFFFFu, "music file open");
    seen.map_ids[0] = smap_id[0];
    seen.map_ids[1] = smap_id[1];

    // Piece 9, then two effects: the second while the first still plays.
    push32(9);
    CALL(start_music);
    A7 += 4;
    seen.t_music = audio_time_now();
    D7 = 8;
  LOOP(before_first);
    CALL(wait_for_line_event);
    D7 -= 1;
    if (D7 != 0) AGAIN(before_first);
    seen.t_first_sound = audio_time_now();
    push32(2);
    CALL(play_sound);
    A7 += 4;
    D7 = 8;
  LOOP(before_second);
    CALL(wait_for_line_event);
    D7 -= 1;
    if (D7 != 0) AGAIN(before_second);
    seen.t_second_sound = audio_time_now();
    seen.first_effect_current_at_second =
        uint32_t(current_effect) == effect_records.address() + 2 * effect_record_bytes;
    push32(4);
    CALL(play_sound);
    A7 += 4;
    D7 = 30;
  LOOP(before_stop);
    CALL(wait_for_line_event);
    D7 -= 1;
    if (D7 != 0) AGAIN(before_stop);

    // The music's fade and stop.
    seen.t_stop = audio_time_now();
    seen.fields_stop = field_counter;
    CALL(stop_music);
    seen.t_stopped = audio_time_now();
    seen.fields_stop = field_counter - seen.fields_stop;

    // The overworld music at full level, then its fade and stop.
    push32(0);
    CALL(sattenuation);
    A7 += 4;
    seen.t_overworld = audio_time_now();
    CALL(play_overworld_music);
    D7 = 20;
  LOOP(overworld);
    CALL(wait_for_line_event);
    D7 -= 1;
    if (D7 != 0) AGAIN(overworld);
    seen.t_overworld_stop = audio_time_now();
    seen.fields_overworld_stop = field_counter;
    CALL(stop_overworld_music);
    seen.t_overworld_stopped = audio_time_now();
    seen.fields_overworld_stop = field_counter - seen.fields_overworld_stop;
    D7 = 20;
  LOOP(drain);
    CALL(wait_for_line_event);
    D7 -= 1;
    if (D7 != 0) AGAIN(drain);

    // Voice-over 16 to its end, and its sound played out.
    seen.t_voice = audio_time_now();
    push32(16);
    CALL(start_voice_over);
    A7 += 4;
  LOOP(voice);
    CALL(wait_for_line_event);
    if (play_done == 0) AGAIN(voice);
    D7 = 30;
  LOOP(voice_out);
    CALL(wait_for_line_event);
    D7 -= 1;
    if (D7 != 0) AGAIN(voice_out);
    seen.t_end = audio_time_now();
    yield_service = outer_service;
    cd_speaker_sink = stream_audio_sector;
    D0 = 0;
    RTS();
END_DOUBLE(audio_main)

namespace {

// ---- the expected sound -------------------------------------------------------------

struct Frame {
    int left, right;
    bool operator==(const Frame& o) const { return left == o.left && right == o.right; }
};

// A sound map of these groups as the driver plays it: decoded, resampled to
// 44.1 kHz, both inputs to both outputs at full level.
std::vector<Frame> map_frames(const Sector& groups) {
    ref::State state;
    std::vector<int> l, r;
    for (const Group& g : groups) ref::decode_group(g.data(), stereo_coding, state, l, r);
    std::vector<int16_t> resampled = ref::resample_map(l, r, stereo_coding);
    std::vector<Frame> frames;
    for (size_t i = 0; i + 1 < resampled.size(); i += 2) frames.push_back({resampled[i], resampled[i + 1]});
    return frames;
}

// The game's mix: the effect's odd units' parameters, the data bytes ORed.
Sector mix(const Sector& music, const Sector& effect) {
    Sector out = music;
    for (size_t g = 0; g < out.size(); g++)
        for (size_t i = 0; i < group_bytes; i++) {
            if (i < 16) {
                if (i % 2) out[g][i] = effect[g][i];
            } else {
                out[g][i] = uint8_t(music[g][i] | effect[g][i]);
            }
        }
    return out;
}

double gain_of(int decibels) { return decibels >= 128 ? 0.0 : std::pow(10.0, -decibels / 20.0); }

int clamp16(double v) { return int(std::max(-32768.0, std::min(32767.0, std::trunc(v)))); }

// Both inputs to both outputs at `decibels`, or each input to its own output.
Frame heard(const Frame& in, int decibels, bool straight) {
    double g = gain_of(decibels);
    if (straight) return {clamp16(in.left * g), clamp16(in.right * g)};
    double sum = in.left * g + in.right * g;
    return {clamp16(sum), clamp16(sum)};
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

// The levels of a fade in steps of 8 from full sound, as decibels at the
// divisor of the routine (10 both paths, 12 straight).
std::vector<int> fade_decibels(int divisor) {
    std::vector<int> db;
    for (int level = 0; level < 255; level += 8) {
        int v = level / divisor;
        if (db.empty() || db.back() != v) db.push_back(v);
    }
    return db;
}

// Matches frames [from, to) of the dump against `expected(t, decibels)` with
// the decibels stepping forward through `steps`; each of the first `heard`
// steps must be heard.
template <typename Expected>
void expect_fade(const std::vector<Frame>& wav, int64_t from, int64_t to, const std::vector<int>& steps, size_t heard,
                 Expected expected, const char* what) {
    size_t j = 0;
    std::vector<int> heard_frames(steps.size(), 0);
    for (int64_t t = from; t < to && t < int64_t(wav.size()); t++) {
        if (wav[size_t(t)] == expected(t, steps[j])) {
            heard_frames[j]++;
            continue;
        }
        size_t k = j + 1;
        while (k < steps.size() && !(wav[size_t(t)] == expected(t, steps[k]))) k++;
        if (k == steps.size()) {
            ADD_FAILURE() << what << ": frame " << t << " (" << wav[size_t(t)].left << ", " << wav[size_t(t)].right
                          << ") fits no later step than " << steps[j] << " dB";
            return;
        }
        j = k;
        heard_frames[j]++;
    }
    EXPECT_GE(j + 1, heard) << what << ": the fade reaches " << steps[heard - 1] << " dB";
    for (size_t k = 0; k < heard; k++) EXPECT_GT(heard_frames[k], 0) << what << ": step " << steps[k] << " dB";
}

// ---- the run ------------------------------------------------------------------------

void run_and_check() {
    fs::path dir = fresh_folder("audio_start");
    fs::path program = dir / "program";
    fs::create_directories(program);
    std::string bin = native(dir / "audio.bin");
    std::string error;
    ASSERT_TRUE(discbuild_write(disc_description(dir), native(dir), bin, native(dir / "audio.cue"), &error)) << error;
    seen = Observed{};
    withdraw_routine(game_main);   // this program serves main itself
    std::string wav_path = native(dir / "sound.wav");
    ProgramRun run = run_installed_program(program, {"--headless", "--wav", wav_path, bin});
    EXPECT_EQ(run.status, 0) << run.log;
    EXPECT_EQ(seen.main_calls, 1) << run.log;
    EXPECT_TRUE(seen.failures.empty()) << ::testing::PrintToString(seen.failures);
    EXPECT_EQ(interp_only, 0);
    std::vector<Frame> wav = read_wav(wav_path);

    put_back_after_run();
    // The dump ends with the last field's sound.
    ASSERT_GE(int64_t(wav.size()) + 735, seen.t_end) << "the dump holds the whole run";

    // ---- the streamed music ----
    const std::vector<Output>& outs = seen.outputs;
    ASSERT_GE(outs.size(), 10u);
    // Every output before the stop: a whole sector, one map after the other.
    size_t before_stop = 0;
    while (before_stop < outs.size() && outs[before_stop].start + 4704 <= seen.t_stop) before_stop++;
    ASSERT_GE(before_stop, 6u);
    EXPECT_LE(outs[0].start, seen.t_music);
    for (size_t k = 0; k < outs.size(); k++) {
        EXPECT_EQ(outs[k].frames, 4704) << k;
        EXPECT_EQ(uint32_t(outs[k].id), seen.map_ids[k % 2]) << "map " << k % 2 << " at output " << k;
        if (k > 0) {
            int64_t gap = outs[k].start - (outs[k - 1].start + 4704);
            EXPECT_GE(gap, 0) << k;
            EXPECT_LT(gap, 64) << "the next output follows at once: " << k;
        }
    }
    // The effects: the first from the output after its play_sound, for its
    // three blocks; the second from the output in which the first ends.
    EXPECT_TRUE(seen.first_effect_current_at_second) << "the first effect still plays at the second play_sound";
    size_t first = 0;
    while (first < outs.size() && outs[first].start < seen.t_first_sound) first++;
    ASSERT_GE(first, 1u);
    EXPECT_GE(outs[first - 1].start + 4704, seen.t_first_sound) << "no output began in between";
    std::array<uint8_t, 6> l = lengths();
    std::vector<int> effect_of(outs.size(), -1), block_of(outs.size(), 0);
    for (uint32_t b = 0; b < l[2]; b++) {
        effect_of[first + b] = 2;
        block_of[first + b] = int(b);
    }
    size_t second = first + l[2];
    EXPECT_GE(seen.t_second_sound, outs[first].start);
    EXPECT_LT(seen.t_second_sound, outs[second].start) << "queued while the first effect plays";
    for (uint32_t b = 0; b < l[4] && second + b < outs.size(); b++) {
        effect_of[second + b] = 4;
        block_of[second + b] = int(b);
    }
    // What each output sounds like at full level: output 0 is sound map 0
    // with the piece's first sector cleared; output k the piece's sector k.
    std::vector<std::vector<Frame>> expected_outputs;
    for (size_t k = 0; k < outs.size(); k++) {
        Sector groups = k == 0 ? Sector(groups_per_sector, Group(group_bytes, 0)) : piece9(uint32_t(k));
        if (effect_of[k] >= 0) groups = mix(groups, effect_block(uint32_t(effect_of[k]), uint32_t(block_of[k])));
        expected_outputs.push_back(map_frames(groups));
    }
    auto music_at = [&](int64_t t, int decibels) {
        for (size_t k = 0; k < outs.size(); k++)
            if (t >= outs[k].start && t < outs[k].start + 4704)
                return heard(expected_outputs[k][size_t(t - outs[k].start)], decibels, false);
        return Frame{0, 0};
    };
    // Silence up to the first output (the effects load plays nothing), then
    // each output as the test decodes it.
    for (int64_t t = 0; t < seen.t_stop; t++)
        if (!(wav[size_t(t)] == music_at(t, 0))) {
            ADD_FAILURE() << "music frame " << t << " is (" << wav[size_t(t)].left << ", " << wav[size_t(t)].right
                          << "), expected (" << music_at(t, 0).left << ", " << music_at(t, 0).right << ")";
            break;
        }
    for (size_t k = 0; k < 4704; k++) EXPECT_EQ(expected_outputs[0][k], (Frame{0, 0})) << "output 0 silent";
    // The fade: 32 fields of steps from 0 to 24 dB, then silence.
    EXPECT_EQ(seen.fields_stop, 32u);
    std::vector<int> steps = fade_decibels(10);
    ASSERT_EQ(steps.size(), 25u);   // 0 to 24 dB
    steps.push_back(255);
    expect_fade(wav, seen.t_stop, seen.t_stopped, steps, 25, music_at, "music fade");
    for (int64_t t = seen.t_stopped; t < seen.t_overworld; t++)
        if (!(wav[size_t(t)] == Frame{0, 0})) {
            ADD_FAILURE() << "silence after the stop, frame " << t;
            break;
        }

    // ---- the overworld music and the voice-over, played straight ----
    // The sectors that reached the speaker: the overworld music's first ones
    // (until its stop), then voice-over 16.
    size_t overworld_heard = 0;
    while (overworld_heard < seen.streamed.size() && overworld_heard < overworld_sectors &&
           std::vector<uint8_t>(seen.streamed[overworld_heard].begin() + 24,
                                seen.streamed[overworld_heard].begin() + 24 + form2_bytes) ==
               user_data(overworld(uint32_t(overworld_heard))))
        overworld_heard++;
    EXPECT_GE(overworld_heard, 5u);
    ASSERT_EQ(seen.streamed.size(), overworld_heard + 2) << "then the voice-over's two sectors";
    for (uint32_t k = 0; k < 2; k++)
        EXPECT_TRUE(std::vector<uint8_t>(seen.streamed[overworld_heard + k].begin() + 24,
                                         seen.streamed[overworld_heard + k].begin() + 24 + form2_bytes) ==
                    user_data(voice(16, k)))
            << "voice-over 16 sector " << k;
    // The reference stream of those sectors, one resampler over all of them.
    std::vector<Frame> stream;
    size_t voice_first = 0;
    {
        ref::Stream resampler;
        ref::State state;
        for (size_t s = 0; s < overworld_heard + 2; s++) {
            if (s == overworld_heard) voice_first = stream.size();
            bool is_voice = s >= overworld_heard;
            Sector groups = is_voice ? voice(16, uint32_t(s - overworld_heard)) : overworld(uint32_t(s));
            uint8_t coding = is_voice ? mono_coding : stereo_coding;
            std::vector<int> l, r;
            for (const Group& g : groups) ref::decode_group(g.data(), coding, state, l, r);
            std::vector<int16_t> out;
            ref::resample_stream(l, r, coding, resampler, out);
            for (size_t i = 0; i + 1 < out.size(); i += 2) stream.push_back({out[i], out[i + 1]});
        }
    }
    // The overworld music at full level, then its fade: the stream in order,
    // where the ring ran dry silence in between.
    EXPECT_EQ(seen.fields_overworld_stop, 32u);
    {
        std::vector<int> db = fade_decibels(12);
        size_t next = 0;   // the next stream frame to be heard
        size_t j = 0;
        std::vector<int> step_frames(db.size(), 0);
        // The stream's first frame comes from the resampler's start, silence.
        while (next < voice_first && stream[next] == Frame{0, 0}) next++;
        for (int64_t t = seen.t_overworld; t < seen.t_overworld_stopped && next < voice_first; t++) {
            const Frame& f = wav[size_t(t)];
            if (f == Frame{0, 0}) continue;
            size_t k = j;
            while (k < db.size() && !(f == heard(stream[next], db[k], true))) k++;
            if (k == db.size()) {
                ADD_FAILURE() << "overworld frame " << t << " is not stream frame " << next << " at " << db[j]
                              << " dB or below";
                break;
            }
            j = k;
            step_frames[j]++;
            next++;
        }
        EXPECT_GT(next, 5 * 4704u) << "the overworld music is heard";
        EXPECT_EQ(j + 1, db.size()) << "its fade reaches " << db.back() << " dB";
        for (size_t k = 0; k < db.size(); k++) EXPECT_GT(step_frames[k], 0) << "step " << db[k] << " dB";
    }
    // Voice-over 16: both channels of the mono voice to both outputs.
    {
        size_t next = voice_first;
        for (int64_t t = seen.t_voice; t < int64_t(wav.size()) && next < stream.size(); t++) {
            const Frame& f = wav[size_t(t)];
            if (f == Frame{0, 0}) continue;
            if (!(f == heard(stream[next], 0, false))) {
                ADD_FAILURE() << "voice frame " << t << " is not stream frame " << next;
                break;
            }
            next++;
        }
        EXPECT_EQ(next, stream.size()) << "the whole voice-over is heard";
        for (int64_t t = seen.t_overworld_stopped; t < seen.t_voice; t++)
            if (!(wav[size_t(t)] == Frame{0, 0})) {
                ADD_FAILURE() << "silence before the voice-over, frame " << t;
                break;
            }
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

TEST(AudioStart, EffectsMusicOverworldMusicAndVoiceOverAsTheDumpPlaysThem) { run_and_check(); }

}  // namespace
