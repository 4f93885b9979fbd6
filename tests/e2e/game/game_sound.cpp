/*
 * Checks a run's recorded sound against the times at which each of the disc's tones should play.
 * read_wav folds the recording into one signed sum per frame, check_sound cuts that into windows,
 * and heard_in_window turns each window into a bit mask by measuring every tone with
 * tone_amplitude. The order of tones() gives the mask its meaning, and pieces are matched to it by
 * the tone's address, so a Piece must point at the same object as the list. A schedule such as
 * game_run_pieces then decides twice: what must be heard, and what may be heard.
 */
#include "tests/e2e/game/game_sound.h"

#include <fstream>
#include <iterator>

#include "tests/e2e/game/game_run_plan.h"

namespace game_sound {

namespace {

// Little-endian: the last byte is taken first and shifted up, so bytes 44 AC (hex) give 0xAC44 =
// 44,100. Nothing here checks the range; callers must have made sure that at + bytes lies inside
// b.
uint32_t le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; k--) v = v << 8 | uint8_t(b[at + size_t(k)]);
    return v;
}

// Only bits 2 and 3 choose the rate, so codings 4 and 5, which differ in bit 0, both give 18,900,
// and 1 gives 37,800.
int32_t coding_rate(uint8_t coding) { return (coding & 0x0C) == 0x04 ? 18900 : 37800; }

}  // namespace

// Walks the chunks until a data chunk that follows an accepted format; a data chunk before it is
// skipped. *frames is changed only on success, *error only on failure.
bool read_wav(const std::string& path, std::vector<int32_t>* frames, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "no WAV file " + path;
        return false;
    }
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        *error = path + " is not a WAV file";
        return false;
    }
    bool format_seen = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = le(b, at + 4, 4);
        // The loop condition keeps the subtraction from wrapping. A chunk that claims more bytes
        // than the file holds ends the walk, so a truncated recording is reported as having no
        // format and data chunks.
        if (size > b.size() - at - 8) break;
        if (id == "fmt ") {
            // The size test comes first so that the reads after it stay inside the chunk.
            if (size < 16 || le(b, at + 8, 2) != 1 || le(b, at + 10, 2) != 2 || le(b, at + 12, 4) != output_rate ||
                le(b, at + 22, 2) != 16) {
                *error = path + " is not 16-bit stereo PCM at 44,100 Hz";
                return false;
            }
            format_seen = true;
        } else if (id == "data" && format_seen) {
            // Four bytes make a stereo frame; an incomplete last frame is dropped. Each frame
            // becomes left plus right, which needs more than 16 bits, and a tone in both channels
            // measures twice what it would in one.
            frames->resize(size / 4);
            for (size_t i = 0; i < frames->size(); i++)
                (*frames)[i] = int32_t(int16_t(le(b, at + 8 + 4 * i, 2))) + int32_t(int16_t(le(b, at + 10 + 4 * i, 2)));
            return true;
        }
        // Chunks start at even offsets: one of 5 bytes takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    *error = path + " has no format and data chunks";
    return false;
}

// Correlates the frames with a square wave of the tone's period and with the same wave a quarter
// period ahead. For a square wave of amplitude A over whole periods, the two absolute means add up
// to A wherever its edges fall: aligned they are A and 0, an eighth of a period off A/2 and A/2.
// So the tone's start need not be known.
int32_t tone_amplitude(const std::vector<int32_t>& frames, size_t from, size_t count, const game_disc::Tone& tone) {
    // The output frame i is at phase i * rate / (period * 44,100) of the
    // tone's period; in quarters: (4 * i * rate) mod (4 * period * 44,100).
    const uint64_t rate = uint64_t(coding_rate(tone.coding));
    // The factor 4 makes the quarter a whole number, and integer phases never drift. For period 48
    // at 18,900 Hz the cycle is 8,467,200 and the step 75,600, so a period lasts 112 output
    // frames.
    const uint64_t cycle = 4 * uint64_t(tone.period) * output_rate, half = cycle / 2, quarter = cycle / 4;
    uint64_t phase = 4 * uint64_t(from) * rate % cycle;
    int64_t in_phase = 0, quadrature = 0;
    for (size_t i = from; i < from + count && i < frames.size(); i++) {
        const int64_t s = frames[i];
        in_phase += phase < half ? s : -s;
        const uint64_t later = phase + quarter < cycle ? phase + quarter : phase + quarter - cycle;
        quadrature += later < half ? s : -s;
        phase += 4 * rate;
        // One subtraction is enough, since the step 4 * rate is smaller than the cycle for any
        // period of at least 1.
        if (phase >= cycle) phase -= cycle;
    }
    // Frames past the end of the recording add nothing but still count in the divisor, so a range
    // that is cut short measures weaker.
    if (count == 0) return 0;
    const int64_t sum = (in_phase < 0 ? -in_phase : in_phase) + (quadrature < 0 ? -quadrature : quadrature);
    return int32_t(sum / int64_t(count));
}

// A tone's position here is its bit in heard_in_window's masks: 0 to 3 for the four named first, 4
// + e for effect e.
const std::vector<const game_disc::Tone*>& tones() {
    static const std::vector<const game_disc::Tone*> list = [] {
        std::vector<const game_disc::Tone*> t = {&game_disc::title_sound_tone, &game_disc::overworld_music_tone,
                                                 &game_disc::playfield_music_tone, &game_disc::voice_over_tone};
        for (const game_disc::Tone& e : game_disc::effect_tones) t.push_back(&e);
        return t;
    }();
    return list;
}

uint32_t heard_in_window(const std::vector<int32_t>& frames, size_t w) {
    const size_t from = w * window_frames;
    // An incomplete window at the end counts as silent.
    if (from + window_frames > frames.size()) return 0;
    // A window with no frame as loud as heard_amplitude skips the ten correlations.
    bool loud = false;
    for (size_t i = from; i < from + window_frames && !loud; i++) loud = frames[i] >= heard_amplitude || frames[i] <= -heard_amplitude;
    if (!loud) return 0;
    std::vector<int32_t> amplitude;
    int32_t strongest = 0;
    for (const game_disc::Tone* t : tones()) {
        amplitude.push_back(tone_amplitude(frames, from, window_frames, *t));
        if (amplitude.back() > strongest) strongest = amplitude.back();
    }
    // Square waves of different pitch still correlate a little through their harmonics. A tone
    // must therefore also reach half the strongest: beside 1,000, a tone at 500 can count and one
    // at 499 cannot. Music and an effect mixed into it can both be set.
    uint32_t heard = 0;
    for (size_t k = 0; k < amplitude.size(); k++)
        if (amplitude[k] >= heard_amplitude && 2 * amplitude[k] >= strongest) heard |= 1u << k;
    return heard;
}

// As check_sound reads them, the first pair of fields bounds where the tone may sound, the second
// is the core where it must, and the last number is the percentage of the core's windows required,
// 0 meaning at least one. Effects 0, 2, 4 and 5 have no piece, so hearing them anywhere is a
// failure.
const std::vector<Piece>& game_run_pieces() {
    using namespace game_run;
    using game_disc::effect_tones;
    // The title's sound from the end of the intro to the title at its level;
    // the overworld music from the title menu (over the map) to the choice of
    // area 5 (the new game's button stops it for a while), and again on the
    // map after the playfield, through the pause menu's pages (they stop and
    // restart it), the save and the quit; playfield 5's music from the entry
    // to the tool (its loop's seams may leave a sector's silence). An effect
    // starts within a few fields of the press that plays it, mixed into the
    // playfield's music: the sword's hit (sound 1, effect 1) at the two
    // thrusts that hit the striker, the touch (sound 3, effect 3) when the
    // hero takes the drop and the tool.
    constexpr uint64_t title_sound_from = 300, title_sound_to = title_field;
    // Two pieces share this range, but their cores leave out fields 1180 to 1400, where the music
    // may pause without failing the check.
    constexpr uint64_t overworld_music_from = 900, overworld_music_to = 2250;
    constexpr uint64_t playfield_music_from = overworld_music_to, playfield_music_to = 3250;
    constexpr uint64_t map_music_from = playfield_music_to, map_music_to = 4450;
    constexpr uint64_t effect_fields = 30;
    static const std::vector<Piece> pieces = {
        {&game_disc::title_sound_tone, "under the title", title_sound_from, title_sound_to, 380, 560, 90},
        {&game_disc::overworld_music_tone, "under the title menu", overworld_music_from, overworld_music_to, 960,
         1180, 90},
        {&game_disc::overworld_music_tone, "on the map to area 5", overworld_music_from, overworld_music_to, 1400,
         2160, 90},
        {&game_disc::playfield_music_tone, "on playfield 5", playfield_music_from, playfield_music_to, 2340, 3160,
         70},
        {&game_disc::overworld_music_tone, "on the map after the playfield", map_music_from, map_music_to, 3340,
         pause_field, 90},
        {&effect_tones[1], "at the first thrust's hit", first_thrust, first_thrust + effect_fields, first_thrust,
         first_thrust + effect_fields, 0},
        {&effect_tones[1], "at the second thrust's hit", second_thrust, second_thrust + effect_fields, second_thrust,
         second_thrust + effect_fields, 0},
        {&effect_tones[3], "at the drop taken", take_thrust, take_thrust + effect_fields, take_thrust,
         take_thrust + effect_fields, 0},
        {&effect_tones[3], "at the tool taken", tool_strike, tool_strike + effect_fields, tool_strike,
         tool_strike + effect_fields, 0},
    };
    return pieces;
}

// Windows are measured once and then judged in two passes, the pieces first and stray tones
// second. An empty failures list means that both passed.
SoundReport check_sound(const std::vector<int32_t>& frames, const std::vector<Piece>& pieces) {
    SoundReport report;
    const size_t windows = frames.size() / window_frames;
    std::vector<uint32_t> heard(windows);
    for (size_t w = 0; w < windows; w++) heard[w] = heard_in_window(frames, w);
    const std::vector<const game_disc::Tone*>& list = tones();
    auto bit_of = [&](const game_disc::Tone* t) {
        for (size_t k = 0; k < list.size(); k++)
            if (list[k] == t) return 1u << k;
        // A tone outside the list gets no bit, so its piece is never heard and fails.
        return 0u;
    };
    // True on any overlap; a window that ends exactly at from or starts exactly at to does not
    // count.
    auto meets = [](size_t w, uint64_t from, uint64_t to) {
        return w * window_fields < to && (w + 1) * window_fields > from;
    };
    auto field_text = [](uint64_t from, uint64_t to) {
        return "fields " + std::to_string(from) + " to " + std::to_string(to);
    };
    for (const Piece& p : pieces) {
        const uint32_t bit = bit_of(p.tone);
        size_t inside = 0, with = 0;
        for (size_t w = 0; w < windows; w++) {
            // A short effect may fill only part of a window, so touching the core is enough; for a
            // percentage, only windows wholly inside count, so the core's edges cannot lower the
            // share.
            const bool counted = p.percent == 0 ? meets(w, p.core_from, p.core_to)
                                                : w * window_fields >= p.core_from &&
                                                      (w + 1) * window_fields <= p.core_to;
            if (!counted) continue;
            inside++;
            if (heard[w] & bit) with++;
        }
        const std::string what = std::string(p.tone->name) + " " + p.when + " (" + field_text(p.core_from, p.core_to) +
                                 "): heard in " + std::to_string(with) + " of " + std::to_string(inside) + " windows";
        // Of 20 windows at 90 percent, 18 pass (1,800 >= 1,800) and 17 fail. Without inside > 0, a
        // recording that ends before the core would pass as 0 >= 0.
        const bool enough = p.percent == 0 ? with > 0 : inside > 0 && with * 100 >= inside * p.percent;
        if (enough)
            report.found.push_back(what);
        else
            report.failures.push_back(what + ", expected " +
                                      (p.percent == 0 ? std::string("at least one")
                                                      : std::to_string(p.percent) + "%"));
    }
    // Looks for tones out of place: a window is stray unless it touches the outer range of some
    // piece with the same tone. Each tone gives at most one failure, with the count and the first
    // field.
    for (size_t k = 0; k < list.size(); k++) {
        size_t stray = 0;
        std::string first;
        for (size_t w = 0; w < windows; w++) {
            if (!(heard[w] & 1u << k)) continue;
            bool allowed = false;
            for (const Piece& p : pieces) allowed = allowed || (p.tone == list[k] && meets(w, p.from, p.to));
            if (allowed) continue;
            if (stray++ == 0) first = std::to_string(w * window_fields);
        }
        if (stray != 0)
            report.failures.push_back(std::string(list[k]->name) + " heard in " + std::to_string(stray) +
                                      " windows where the game plays no " + list[k]->name + ", the first at field " +
                                      first);
    }
    return report;
}

}  // namespace game_sound
