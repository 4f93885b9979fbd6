// The sound of the game run: the synthetic game disc's tones (game_disc.h)
// found in the run's WAV by window, and the plan of which the game plays
// where. A window is four fields of the WAV (2,940 frames at 44,100 Hz, 60
// fields a second); a tone is heard in a window when its amplitude there is
// at least heard_amplitude and at least half the window's strongest tone's.
// All of it is integer arithmetic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/game/game_disc.h"
#include "tools/discbuild/discbuild.h"

namespace game_sound {

inline constexpr uint32_t output_rate = 44100;
inline constexpr uint32_t frames_per_field = output_rate / 60;
inline constexpr uint32_t window_fields = 4;
inline constexpr uint32_t window_frames = window_fields * frames_per_field;
inline constexpr int32_t heard_amplitude = discbuild_tone_amplitude / 2;   // half a channel's tone

// A WAV file's frames, each the sum of its two channels: 16-bit stereo PCM
// at 44,100 Hz, nothing else. false with the reason.
bool read_wav(const std::string& path, std::vector<int32_t>* frames, std::string* error);

// The amplitude of `tone` in frames [from, from + count) of `frames`: its
// correlation with a square wave of the tone's period as the output rate
// hears it (period * 44,100 / the coding's rate frames) and with the same a
// quarter period on, |I| + |Q| over count. A square wave of that period and
// amplitude A gives A at any phase; another tone gives far less.
int32_t tone_amplitude(const std::vector<int32_t>& frames, size_t from, size_t count, const game_disc::Tone& tone);

// The disc's tones the check tells apart, and those heard in window w (bit
// k: tones()[k]).
const std::vector<const game_disc::Tone*>& tones();
uint32_t heard_in_window(const std::vector<int32_t>& frames, size_t w);

// A piece of the game run's sound, `when` the game plays it: heard only in
// windows that meet fields [from, to); heard in at least `percent` of the
// windows within fields [core_from, core_to), or, with percent 0, in at
// least one window that meets them.
struct Piece {
    const game_disc::Tone* tone;
    const char* when;
    uint64_t from, to, core_from, core_to;
    uint32_t percent;
};
const std::vector<Piece>& game_run_pieces();

// Checks `frames` against the pieces: each heard where the game plays it,
// and no tone heard outside its pieces' fields. The failures, and a line a
// piece of what was found.
struct SoundReport {
    std::vector<std::string> failures;
    std::vector<std::string> found;
};
SoundReport check_sound(const std::vector<int32_t>& frames, const std::vector<Piece>& pieces);

}  // namespace game_sound
