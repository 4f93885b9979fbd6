// The launch of the intro program and its parameter record.
#pragma once

#include "game/lib/globals.h"
#include "game/routines.h"

#include "runtime/machine/translated.h"

// bumper_params: at the parameter module's header + the long at +0x30.
namespace bumper_params {
inline constexpr uint32_t fct_A = 0, fct_B = 4, lct_A0 = 8, lct_B0 = 12, line_count = 16, tall_display = 20, pcb = 24,
                          skip_sector = 28, plane_A_buffer = 32, plane_B_buffer = 36, video_device = 40, result = 52;
inline constexpr uint32_t size = 56;
}  // namespace bumper_params

inline constexpr uint32_t module_exec_offset = 0x30;
inline constexpr uint32_t bumper_line_count = 480;
inline constexpr uint32_t bumper_device_field = 12;   // bytes 40-51
