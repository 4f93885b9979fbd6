// What the Win32 platform's files share: the window and the Direct3D 11
// presenter's entries. The Windows test support (win32_testing.cpp,
// win32_test_support.cpp) reads the window's state and fills the two seams at
// the end through it.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>

struct ID3D11Device;
struct ID3D11DeviceContext;
struct IDXGISwapChain;

extern HWND main_window;
// Keys held (by virtual-key code) and the quit request, as the window's
// messages leave them.
extern int32_t key_state[256];
extern int32_t quit_flag;
// The frame bits of an overlapped window, off in fullscreen.
inline constexpr DWORD overlapped_bits = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;

int32_t win32_gpu_init();
// The header of a top-down 32-bit DIB of width by height pixels.
BITMAPINFO top_down_dib(int32_t width, int32_t height);

// Releases every Direct3D object; presenting falls back to nothing after it.
void win32_gpu_shutdown();
int32_t win32_gpu_present(const uint32_t* pixels, int32_t width, int32_t height);

// Called, when set, with each Direct3D field's finished back buffer (width by
// height) just before it is presented. The program sets none.
extern void (*win32_gpu_before_present)(ID3D11Device* device, ID3D11DeviceContext* context,
                                        IDXGISwapChain* swap_chain, int32_t width, int32_t height);

// When nonzero, http_get also uses plain HTTP to 127.0.0.1 (never another
// host), without a proxy. The program leaves it 0.
extern int32_t win32_http_loopback_plain;
