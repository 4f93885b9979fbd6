// Test access to the Win32 window and presenters (win32_testing.h): the
// messages a test posts to the window, what the window looks like and shows,
// and the Direct3D back buffers captured through the presenter's seam.
#include <d3d11.h>
#include <dxgi.h>

#include <cstring>
#include <vector>

#include "host/platform/win32_internal.h"
#include "host/platform/win32_testing.h"

// ---- The window ----

void win32_post_key(int32_t key, int32_t down, int32_t alt) {
    UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // The low bits hold a repeat count of 1, bit 29 says Alt is down, and bits 30 and 31 mark a
    // release of a key that was down. Releasing a key with Alt gives 0xE0000001 in the low 32
    // bits.
    LPARAM lparam = 1 | (alt ? LPARAM(1) << 29 : 0) | (down ? 0 : LPARAM(3) << 30);
    // Posted, not sent: the call returns before the window has handled the key, so its effect
    // shows only once messages have been pumped.
    PostMessageA(main_window, message, WPARAM(key), lparam);
}

void win32_post_close() { PostMessageA(main_window, WM_CLOSE, 0, 0); }
void win32_post_focus_lost() { PostMessageA(main_window, WM_KILLFOCUS, 0, 0); }

void win32_reset_window_state() {
    std::memset(key_state, 0, sizeof key_state);
    quit_flag = 0;
}

void win32_window_title(char* out, int32_t size) {
    if (size <= 0) return;
    // Without a window, the caller still gets an empty, terminated string.
    out[0] = 0;
    if (main_window) GetWindowTextA(main_window, out, size);
}

int32_t win32_window_borderless() {
    // Every frame bit must be clear; a single one left makes the answer 0.
    return main_window && (GetWindowLongPtrA(main_window, GWL_STYLE) & LONG_PTR(overlapped_bits)) == 0;
}

void win32_window_outer_size(int32_t* width, int32_t* height) {
    // Stays all zero without a window, which gives a size of 0 by 0.
    RECT r = {0, 0, 0, 0};
    if (main_window) GetWindowRect(main_window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

void win32_set_client_size(int32_t width, int32_t height) {
    if (!main_window) return;
    RECT r = {0, 0, width, height};
    // Grows the rectangle outward by the frame of the window's present style, so left and top can
    // go negative and the outer size is taken as differences. FALSE means no menu bar.
    AdjustWindowRect(&r, DWORD(GetWindowLongPtrA(main_window, GWL_STYLE)), FALSE);
    SetWindowPos(main_window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

// Copies the client area into a DIB section, whose memory can be read directly, then into out. out
// must hold width * height pixels; it is left untouched on failure.
int32_t win32_read_client(uint32_t* out, int32_t width, int32_t height) {
    if (!main_window || width <= 0 || height <= 0) return -1;
    HDC window_dc = GetDC(main_window);
    if (!window_dc) return -1;
    HDC memory_dc = CreateCompatibleDC(window_dc);
    BITMAPINFO info = top_down_dib(width, height);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(window_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    int32_t result = -1;
    if (memory_dc && bitmap && bits) {
        // The old bitmap is selected back before the cleanup, because a bitmap still selected into
        // a device context cannot be deleted.
        HGDIOBJ old = SelectObject(memory_dc, bitmap);
        if (BitBlt(memory_dc, 0, 0, width, height, window_dc, 0, 0, SRCCOPY)) {
            // GDI may batch its drawing; the flush makes sure the copy has landed before bits is
            // read.
            GdiFlush();
            const uint32_t* p = static_cast<const uint32_t*>(bits);
            // Clears the top byte, which carries no colour, so pixels compare equal to 0x00RRGGBB
            // values.
            for (int32_t i = 0; i < width * height; i++) out[i] = p[i] & 0xFFFFFF;
            result = 0;
        }
        SelectObject(memory_dc, old);
    }
    // Reached after partial failures too, so each object is checked before it is released.
    if (bitmap) DeleteObject(bitmap);
    if (memory_dc) DeleteDC(memory_dc);
    ReleaseDC(main_window, window_dc);
    return result;
}

// ---- The Direct3D presenter ----

static std::vector<uint32_t> captured;
static int32_t captured_width, captured_height;

// Runs inside the presenter through win32_gpu_before_present. The back buffer cannot be mapped by
// the CPU, so it is copied to a staging texture and read from there. When a step fails, the
// previous capture stays in place.
static void capture_backbuffer(ID3D11Device* device, ID3D11DeviceContext* context, IDXGISwapChain* swap_chain,
                               int32_t width, int32_t height) {
    ID3D11Texture2D* buffer = nullptr;
    if (FAILED(swap_chain->GetBuffer(0, __uuidof(ID3D11Texture2D), reinterpret_cast<void**>(&buffer)))) return;
    D3D11_TEXTURE2D_DESC desc;
    buffer->GetDesc(&desc);
    // A staging texture may not have bind flags, so those taken over from the back buffer are
    // cleared, along with the misc flags.
    desc.BindFlags = 0;
    desc.MiscFlags = 0;
    desc.Usage = D3D11_USAGE_STAGING;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    ID3D11Texture2D* staging = nullptr;
    if (SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &staging))) {
        context->CopyResource(staging, buffer);
        D3D11_MAPPED_SUBRESOURCE mapped;
        if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
            captured.assign(size_t(width) * size_t(height), 0);
            for (int32_t y = 0; y < height; y++) {
                // Rows lie RowPitch bytes apart, which can be more than width * 4, so each row's
                // start is computed from the pitch while captured is packed tightly.
                const uint32_t* row =
                    reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(mapped.pData) + y * mapped.RowPitch);
                for (int32_t x = 0; x < width; x++) captured[size_t(y) * size_t(width) + size_t(x)] = row[x] & 0xFFFFFF;
            }
            captured_width = width;
            captured_height = height;
            context->Unmap(staging, 0);
        }
        staging->Release();
    }
    // GetBuffer added a reference; keeping it would stop the swap chain from resizing its buffers.
    buffer->Release();
}

// Switching off only removes the hook; the last capture can still be read back.
void win32_gpu_capture(int32_t on) { win32_gpu_before_present = on ? capture_backbuffer : nullptr; }

int32_t win32_gpu_read_back(uint32_t* out, int32_t width, int32_t height) {
    // The size must match exactly, as out is filled with the whole capture.
    if (captured.empty() || captured_width != width || captured_height != height) return -1;
    std::memcpy(out, captured.data(), captured.size() * sizeof(uint32_t));
    return 0;
}
