// The scripted help on the overworld (one script step per field in place of
// the pointer), the ends of the help and of the idle demo, and the wait of a
// number of fields that a button cuts short.
#pragma once

#include <cstdint>

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The command table in the module image: three word offsets from its base.
inline constexpr uint32_t overworld_command_base = 0x113824;
inline constexpr uint32_t overworld_command_table = 0x113826;
inline constexpr uint32_t overworld_commands = 3;
// The handlers the table leads to.
inline constexpr uint32_t overworld_next_voice_at = 0x11382c;
inline constexpr uint32_t overworld_last_voice_at = 0x11385e;
inline constexpr uint32_t overworld_resume_voices_at = 0x113880;

// The map point the approach phase moves the cursor to.
inline constexpr int32_t help_start_x = 176;
inline constexpr int32_t help_start_y = 60;
inline constexpr uint8_t help_script_end = 255;
