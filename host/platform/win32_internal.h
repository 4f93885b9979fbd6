// What the Win32 platform's files share: the window and the Direct3D 11
// presenter's entries.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

extern HWND main_window;

int32_t win32_gpu_init();
// Releases every Direct3D object; presenting falls back to nothing after it.
void win32_gpu_shutdown();
int32_t win32_gpu_present(const uint32_t* pixels, int32_t width, int32_t height);
