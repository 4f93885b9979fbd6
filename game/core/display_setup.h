// The display set-up before and after the intro program: the video path, the
// FCTs and LCTs, the colour memory, the chains and the first field signal.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(pre_bumper_video_init, 0x101dfe);
ROUTINE_DECL(post_bumper_video_init, 0x1020f8);

inline constexpr uint32_t display_start_instruction = 0x40000000u;
inline constexpr uint32_t signal_instruction = 0x60000000u;
