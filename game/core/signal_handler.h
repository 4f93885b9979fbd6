// The game's intercept routine: signals 500 to 505 become flags in the data
// area through a six-entry table of the module image; every other number goes
// to the audio control.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The game's own signal numbers (305 to 307, the music's, belong to the
// audio control).
inline constexpr uint32_t sig_line_event = 500;
inline constexpr uint32_t sig_play = 501;
inline constexpr uint32_t sig_load_overflow = 503;
inline constexpr uint32_t sig_anim_buffer = 504;
inline constexpr uint32_t sig_frame_alarm = 505;

// The dispatch table: six signed words from here, entry i for signal 500 + i,
// each an offset from signal_dispatch_base.
inline constexpr uint32_t signal_dispatch_table_at = 0x101d00;
inline constexpr uint32_t signal_dispatch_base = 0x101cfe;

// The handler blocks the table can select, as offsets from the base.
inline constexpr int16_t signal_line_event_offset = 14;
inline constexpr int16_t signal_alarm_offset = 44;
inline constexpr int16_t signal_ring_offset = 58;
inline constexpr int16_t signal_error_offset = 136;
inline constexpr int16_t signal_play_status_offset = 148;
