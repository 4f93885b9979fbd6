// Entries of game routines that the display core calls but that live in other
// parts of the game (audio control, real-time play, intro, plane order). They are reached through the entry table with CALL_GUEST.
#pragma once

#include <cstdint>

inline constexpr uint32_t init_rtr_entry = 0x103098;
inline constexpr uint32_t plane_B_over_A_entry = 0x10326e;
inline constexpr uint32_t attenuation_entry = 0x103658;
inline constexpr uint32_t ac_signal_process_entry = 0x103fa4;
inline constexpr uint32_t prepare_mod_dir_entry = 0x11674a;
