// The overworld music and the voice-overs: one-channel plays of the music and
// data files decoded straight to the sound output. None of them waits; the
// end of the record is reported through play_done.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// Voice-over v: data file sector 13,710 + v below 16, 14,235 + v from 16 on,
// channel v mod 16.
inline constexpr uint32_t voice_low_base = 13710;
inline constexpr uint32_t voice_high_base = 14235;
inline constexpr uint32_t voice_channels = 16;
