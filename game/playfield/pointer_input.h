// Pointer input: the pointer as a stick of nine directions with two buttons,
// the help script and the demo record that stand in for it during playback,
// the jump direction, and the button waits of menus, signs and animations.
//
// Stick directions: 0 none, 1 up-right, 2 right, 3 down-right, 4 down,
// 5 down-left, 6 left, 7 up-left, 8 up ("down" is increasing y). An input
// byte of the help script or the demo record holds the direction in bits 0-4
// and the button value in bits 5-7.
//
// Help script bytes: 0 to 127 a count n and then an input byte, answered by
// this call and the next n - 1 (0 answers once); 128 to 133 command
// byte - 128, dispatched through help_command_table; 134 to 254 nothing; 255
// the end. Commands answer direction 0 and buttons 0.
#pragma once

#include "game/routines.h"

#include "runtime/machine/translated.h"

// The pointer in halved device units: x 0 to 383, y 0 to 239. Beyond these
// limits check_stick and debounce_stick put it back to the middle.
inline constexpr int32_t pointer_right_limit = 364;
inline constexpr int32_t pointer_left_limit = 20;
inline constexpr int32_t pointer_bottom_limit = 220;
inline constexpr int32_t pointer_top_limit = 20;
inline constexpr int32_t pointer_centre_x = 192;
inline constexpr int32_t pointer_centre_y = 120;

inline constexpr uint32_t stick_up = 8;
inline constexpr uint32_t stick_up_right = 1;
inline constexpr uint32_t stick_up_left = 7;

inline constexpr uint8_t help_end_code = 255;
inline constexpr uint8_t help_first_command = 128;
inline constexpr uint32_t help_commands = 6;
// The six signed word offsets of the command handlers, counted from
// help_command_base (module data).
inline constexpr uint32_t help_command_table_at = 0x10ba12;
inline constexpr uint32_t help_command_base = 0x10ba10;
// The handlers, labels of retrieve_help_state.
inline constexpr uint32_t help_next_voice_at = 0x10ba1e;
inline constexpr uint32_t help_last_voice_at = 0x10ba42;
inline constexpr uint32_t help_resume_voices_at = 0x10ba64;
inline constexpr uint32_t help_sword_at = 0x10ba72;
inline constexpr uint32_t help_turn_hero_at = 0x10ba80;
inline constexpr uint32_t help_rubies_sign_at = 0x10baa0;

// Fields wait_for_button_press_music waits for a press in help mode, and the
// idle calls after which its screen dimmer dims.
inline constexpr uint32_t help_press_fields = 200;
inline constexpr uint32_t button_wait_dim_limit = 54000;
