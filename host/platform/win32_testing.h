// Test access to the Win32 window and presenters: key and close messages
// posted to the window, its title and style, and what it shows. In the test
// support library (win32_testing.cpp), never in the program.
#pragma once

#include <cstdint>

// Posts a key message (WM_KEYDOWN / WM_KEYUP, or the system ones with Alt).
void win32_post_key(int32_t key, int32_t down, int32_t alt);
void win32_post_close();
void win32_post_focus_lost();
// Forgets held keys and the quit request.
void win32_reset_window_state();
void win32_window_title(char* out, int32_t size);
// 1 when the window has none of the overlapped-window frame bits.
int32_t win32_window_borderless();
void win32_window_outer_size(int32_t* width, int32_t* height);
// The client area as the screen shows it (GDI read-back), 0x00RRGGBB.
int32_t win32_read_client(uint32_t* out, int32_t width, int32_t height);

// While on, every Direct3D field's back buffer is copied before it is
// presented; win32_gpu_read_back gives the last one (0, or -1 when none
// of that size was captured).
void win32_gpu_capture(int32_t on);
int32_t win32_gpu_read_back(uint32_t* out, int32_t width, int32_t height);

// Sizes the window for a client area of width by height.
void win32_set_client_size(int32_t width, int32_t height);
