// The window's start, its title, the hotkeys and the fullscreen switch.
#pragma once

#include <cstdint>

// Starts the pacing clock; unless headless, reads the settings, opens the
// window, chooses the presenter and enters fullscreen when asked. 0, or -1
// when there is no window (the program still runs, unseen).
int32_t host_init();

// The client size at start: "--size" W by H (720 lines without a height), or
// three quarters of the screen's height at 16:9.
void initial_client_size(int32_t screen_height, int32_t* width, int32_t* height);

// "Gloamhold HD  [aspect, filter]  ..." from the current settings, or the
// GDI title once the GDI presenter is in use.
void update_window_title();

// Switches between the window and borderless fullscreen and rewrites the
// settings file. fullscreen_now follows only a switch that took place.
void toggle_fullscreen();

// What a key-down message asks of the window beyond the hotkey's own action.
inline constexpr int32_t hotkey_quit = 1;            // end the program at the next input poll
inline constexpr int32_t hotkey_release_enter = 2;   // forget that Enter is down

// The hotkey of a key-down message (also of each auto-repeat), with whether
// Alt is held; the flags above.
int32_t handle_hotkey(int32_t key, int32_t alt_held);
