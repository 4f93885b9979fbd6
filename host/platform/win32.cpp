// The Win32 platform: message boxes, the module path, files and folders, the
// launcher ini through the profile-string functions, the open-file dialog,
// the performance counter, the window with its hotkeys and fullscreen, the
// keyboard and XInput pad, the GDI presenter, waveOut, HTTPS requests through
// WinHTTP and process start. The Direct3D 11 presenter is in win32_d3d11.cpp,
// the cryptography in win32_crypto.cpp.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <winhttp.h>
#include <xinput.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host/platform/platform.h"
#include "host/platform/win32_crypto.h"
#include "host/platform/win32_internal.h"

// A negative height marks the rows as running from the top down, the order of the presenters'
// pixels; 240 rows become biHeight -240, and a positive value would show the picture upside down.
// With 32 bits a pixel each row is already a multiple of four bytes, so no row padding has to be
// reckoned with. The fields left at zero are valid for BI_RGB.
BITMAPINFO top_down_dib(int32_t width, int32_t height) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
#include "host/window.h"

static UINT icon_flags(MessageIcon icon) {
    switch (icon) {
    case message_icon_error: return MB_ICONERROR;
    case message_icon_warning: return MB_ICONWARNING;
    case message_icon_information: return MB_ICONINFORMATION;
    }
    // Reached for a value outside the enum: the box then appears without an icon.
    return 0;
}

static void win32_message_box(const char* caption, const char* text, MessageIcon icon) {
    MessageBoxA(nullptr, text, caption, MB_OK | icon_flags(icon));
}

// Closing the box or pressing Esc arrives as IDCANCEL. The default covers the No button and also
// the 0 that MessageBoxA returns when it cannot show the box, so a failed question counts as "no".
static AskAnswer win32_ask_box(const char* caption, const char* text) {
    switch (MessageBoxA(nullptr, text, caption, MB_YESNOCANCEL | MB_ICONINFORMATION)) {
    case IDYES: return ask_yes;
    case IDCANCEL: return ask_cancel;
    default: return ask_no;
    }
}

// Declared ahead because exit_process needs it, while its body stays with the other waveOut code
// below.
static void sound_close();

// The sound device, the presenter's objects and the window are ended in this
// order before the process, so that none of the system's threads that serve
// them is still at work on them while the process ends.
static void exit_process(int status) {
    sound_close();
    win32_gpu_shutdown();
    // The handle is cleared so that code run later by the end handlers sees no window. The loop
    // then empties what is still queued for this thread. DestroyWindow works only on the thread
    // that created the window, so this must run there.
    if (main_window) {
        DestroyWindow(main_window);
        main_window = nullptr;
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    std::exit(status);
}

// A path that does not fit gives back exactly `size`: with a buffer of 260, a result of 260 means
// cut and 259 or less means complete. Callers must compare the result with `size` before they use
// the path.
static int32_t win32_module_path(char* out, int32_t size) {
    if (size <= 0) return -1;
    DWORD n = GetModuleFileNameA(nullptr, out, DWORD(size));
    if (n == 0) return -1;
    return int32_t(n);   // equal to size when the path was cut
}

// Creates one level only; the parent folder must exist already.
static void win32_make_folder(const char* path) { CreateDirectoryA(path, nullptr); }

// RemoveDirectoryA itself refuses a folder that still has entries, so no check is needed first.
static void win32_remove_empty_folder(const char* path) { RemoveDirectoryA(path); }

static int32_t win32_list_folder(const char* folder, const char* pattern, int32_t (*visit)(const char*, void*),
                                 void* context) {
    char search[1024];
    int n = std::snprintf(search, sizeof search, "%s\\%s", folder, pattern);
    // snprintf returns the length it would have needed, so 1024 or more means the search path was
    // cut. Searching with a cut path could list the wrong entries.
    if (n < 0 || size_t(n) >= sizeof search) return -1;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(search, &found);
    if (h == INVALID_HANDLE_VALUE) return -1;
    do {
        // A non-zero answer leaves the loop but not the function, so the search handle is still
        // closed. Attributes are not looked at: a subfolder whose name matches is visited like a
        // file.
        if (visit(found.cFileName, context)) break;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return 0;
}

static int32_t win32_replace_file(const char* source, const char* target) {
    // The data first, then the move, which returns once it is on disk.
    HANDLE file = CreateFileA(source, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // FlushFileBuffers needs a handle with write access, hence GENERIC_WRITE although nothing is
    // written. Share mode 0 makes the open fail while another handle to the file is open, so the
    // caller must close `source` before calling.
    if (file == INVALID_HANDLE_VALUE) return -1;
    bool flushed = FlushFileBuffers(file) != 0;
    // Closed before the move, because this handle shares nothing and would block the rename.
    CloseHandle(file);
    if (!flushed) return -1;
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of turning into a copy,
    // so `source` and `target` belong on the same volume.
    return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}

static void win32_ini_read(const char* path, const char* section, const char* key, const char* fallback, char* out,
                           int32_t size) {
    // A negative size would become a huge DWORD in the call below. `out` is left untouched here,
    // as it has no room even for a terminator.
    if (size <= 0) return;
    // The profile functions look for a path without a folder in the Windows folder, so `path`
    // should be a full one. They also strip one pair of quotation marks around a value.
    GetPrivateProfileStringA(section, key, fallback, out, DWORD(size), path);
}

static int32_t win32_ini_write(const char* path, const char* section, const char* key, const char* value) {
    // By the profile-string rules a null `value` deletes the key and a null `key` deletes the
    // whole section.
    return WritePrivateProfileStringA(section, key, value, path) ? 0 : -1;
}

static int32_t win32_choose_file(const char* title, const char* filters, const char* folder, char* out,
                                 int32_t size) {
    if (size <= 0) return -1;
    // The dialog takes the buffer's first contents as the proposed file name, so it must start as
    // an empty text.
    out[0] = 0;
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = filters;
    // Filter numbers start at 1: this selects the first pair of `filters`.
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = out;
    dialog.nMaxFile = DWORD(size);
    dialog.lpstrInitialDir = folder;
    dialog.lpstrTitle = title;
    // OFN_NOCHANGEDIR keeps browsing from moving the process's working folder, which relative
    // paths depend on.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancelling and a dialog that failed both give 0 here and so -1 to the caller.
    return GetOpenFileNameA(&dialog) ? 0 : -1;
}

static uint64_t win32_ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return uint64_t(now.QuadPart);
}

// Constant while the system runs, so it can be read once. A time is a difference of ticks divided
// by it: at 10,000,000 ticks a second, 50,000 ticks are 5 ms.
static uint64_t win32_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return uint64_t(frequency.QuadPart);
}

static void win32_sleep(uint32_t milliseconds) { Sleep(milliseconds); }
static void win32_timer_resolution() { timeBeginPeriod(1); }

// ---- HTTPS GET through WinHTTP ----

int32_t win32_http_loopback_plain;

// Both capacities count characters without the terminator; the arrays using them are one longer.
static constexpr int url_capacity = 2048;
static constexpr int host_capacity = 256;

// The three handles of one request, each made from the one before. Null means that step was not
// reached.
struct HttpHandles {
    HINTERNET session, connection, request;
};

// Closes children before their parents and skips the null ones, so it can follow a failure at any
// step.
static void close_http(HttpHandles* h) {
    if (h->request) WinHttpCloseHandle(h->request);
    if (h->connection) WinHttpCloseHandle(h->connection);
    if (h->session) WinHttpCloseHandle(h->session);
}

// The body after a sent request whose answer is 200; null on any failure.
static char* read_http_body(HINTERNET request, uint64_t limit, uint64_t* length) {
    // Blocks until the answer's headers are in; the status query below needs them.
    if (!WinHttpReceiveResponse(request, nullptr)) return nullptr;
    DWORD status = 0, status_size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX) ||
        status != 200)
        return nullptr;
    // Stays null until the first block arrives; realloc on null then acts as malloc.
    char* body = nullptr;
    uint64_t total = 0;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
            std::free(body);
            return nullptr;
        }
        if (available == 0) break;
        // Written as a subtraction so that the sum cannot overflow. With a limit of 100 and 60
        // bytes held, 50 more are refused because 60 > 100 - 50, while 40 more still fit.
        if (available > limit || total > limit - available) {
            std::free(body);
            return nullptr;
        }
        // The extra byte is for the terminating zero, reserved in each round because any round may
        // be the last.
        char* grown = static_cast<char*>(std::realloc(body, size_t(total + available + 1)));
        if (!grown) {
            // A failed realloc leaves the old block allocated, so it is freed here through the old
            // pointer.
            std::free(body);
            return nullptr;
        }
        body = grown;
        DWORD read = 0;
        if (!WinHttpReadData(request, body + total, available, &read)) {
            std::free(body);
            return nullptr;
        }
        if (read == 0) break;
        // Advances by what was read, which may be less than was announced; the next round writes
        // right behind it.
        total += read;
    }
    // An empty answer counts as a failure. Past this point `body` is not null and has room for the
    // zero at `total`.
    if (total == 0) {
        std::free(body);
        return nullptr;
    }
    body[total] = 0;
    if (length) *length = total;
    return body;
}

static char* win32_http_get(const char* url, uint64_t limit, uint64_t* length, int32_t timeout_ms) {
    // Set first, so that each failure below leaves a length of 0.
    if (length) *length = 0;
    wchar_t wide[url_capacity + 1];
    // The length -1 converts the terminator as well. Invalid UTF-8 or a URL of more than 2048 wide
    // characters gives 0 and ends here.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url, -1, wide, url_capacity + 1) <= 0) return nullptr;
    wchar_t host[host_capacity + 1], path[url_capacity + 1], extra[url_capacity + 1];
    URL_COMPONENTS parts;
    std::memset(&parts, 0, sizeof parts);
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    // On input these lengths are the buffers' sizes with the terminator; WinHttpCrackUrl replaces
    // them with the lengths found, without it.
    parts.dwHostNameLength = host_capacity + 1;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = url_capacity + 1;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = url_capacity + 1;
    if (!WinHttpCrackUrl(wide, 0, 0, &parts) || host[0] == 0) return nullptr;
    // Keeps room in `path` for the joined text and its terminator before the copy below.
    if (parts.dwUrlPathLength + parts.dwExtraInfoLength > url_capacity) return nullptr;
    // WinHTTP wants path and query as one text, but cracking splits them: "/a" and "?b=1" are
    // joined to "/a?b=1". The + 1 copies the terminator too.
    std::memcpy(path + parts.dwUrlPathLength, extra, (parts.dwExtraInfoLength + 1) * sizeof(wchar_t));
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    // Plain HTTP needs both the switch and this exact address; the name "localhost" does not pass.
    bool loopback_plain = parts.nScheme == INTERNET_SCHEME_HTTP && win32_http_loopback_plain &&
                          std::wcscmp(host, L"127.0.0.1") == 0;
    if (!secure && !loopback_plain) return nullptr;

    // All null, so close_http can be called whichever step below fails.
    HttpHandles h = {nullptr, nullptr, nullptr};
    char* body = nullptr;
    // The test's loopback server is reached directly, never through a proxy.
    DWORD access = loopback_plain ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    h.session = WinHttpOpen(L"qarvex-recomp-updater/1.0.0", access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    // The times are in milliseconds, in the order resolve, connect, send, receive. If they cannot
    // be set, no connection is made, and the null handles skip the remaining steps.
    if (h.session && WinHttpSetTimeouts(h.session, 3000, 3000, 3000, timeout_ms))
        h.connection = WinHttpConnect(h.session, host, parts.nPort, 0);
    if (h.connection)
        h.request = WinHttpOpenRequest(h.connection, L"GET", path, nullptr, WINHTTP_NO_REFERER,
                                       WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0);
    if (h.request) {
        // Redirects (release downloads are redirected) never leave HTTPS;
        // the certificate checks keep their defaults.
        // The receive time-out also bounds the wait for the answer's headers.
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        DWORD response_timeout = DWORD(timeout_ms);
        // The request is sent only when both options were accepted, so it never goes out under a
        // looser redirect rule.
        if (WinHttpSetOption(h.request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy) &&
            WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout,
                             sizeof response_timeout) &&
            WinHttpSendRequest(h.request, L"Accept: application/vnd.github+json, application/octet-stream\r\n",
                               DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            body = read_http_body(h.request, limit, length);
    }
    // The body is a heap block of its own and outlives the handles; the caller frees it.
    close_http(&h);
    return body;
}

// ---- Processes ----

static int32_t win32_start_process(const char* program, const char* command_line, const char* folder) {
    size_t n = std::strlen(command_line);
    char* line = static_cast<char*>(std::malloc(n + 1));   // CreateProcessA may write into it
    if (!line) return -1;
    std::memcpy(line, command_line, n + 1);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started;
    std::memset(&started, 0, sizeof started);
    // FALSE keeps the program's handles from being inherited. The null environment passes on this
    // process's own.
    BOOL ok = CreateProcessA(program, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, folder, &startup,
                             &started);
    // CreateProcessA is done with the text once it returns, whether it succeeded or not.
    std::free(line);
    if (!ok) return -1;
    // Closing these handles does not end the new process; it only gives up this program's hold on
    // it.
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

static int32_t win32_system_folder(char* out, int32_t size) {
    if (size <= 0) return -1;
    UINT n = GetSystemDirectoryA(out, UINT(size));
    // When the buffer is too small the call returns the size needed with the terminator, otherwise
    // the length without it. For a folder of 19 characters, a size of 20 gives 19 and passes,
    // while a size of 19 gives 20 and fails.
    if (n == 0 || n >= UINT(size)) {
        out[0] = 0;
        return -1;
    }
    return 0;
}

static uint32_t win32_process_id() { return uint32_t(GetCurrentProcessId()); }
// ---- The window ----

static const char window_class_name[] = "QarvexRecomp";

// Null until win32_window_open succeeds and again once exit_process has destroyed the window. The
// window functions test it before use.
HWND main_window;
// One entry for each virtual-key code, 1 while down. window_proc writes it as messages are
// dispatched, so it is as fresh as the last win32_pump_messages.
int32_t key_state[256];
// Set by window_proc and not cleared in this file: a request to end stays until the host reads it.
int32_t quit_flag;
// Holds a usable placement only after a successful switch to fullscreen; the switch back reads it.
static WINDOWPLACEMENT saved_placement;

static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    // Key releases go to the window that has the focus, so a key let go elsewhere would otherwise
    // stay down here.
    case WM_KILLFOCUS:
        std::memset(key_state, 0, sizeof key_state);
        return 0;
    // Returning without DefWindowProcA keeps the window alive; the host ends the program through
    // exit_process, which destroys it in the proper order.
    case WM_CLOSE:
        quit_flag = 1;
        return 0;
    // Claims the erasing as done. The presenter paints the picture and the bars itself, and a
    // background fill between frames would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_SETCURSOR:
        // Hides the pointer over the picture only; on the frame and caption DefWindowProcA still
        // sets the usual arrows.
        if (LOWORD(lparam) == HTCLIENT) {
            SetCursor(nullptr);
            return 1;
        }
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // Masked to 0 to 255, the range of key_state.
        int32_t key = int32_t(wparam & 0xFF);
        key_state[key] = 1;
        // Bit 29: the context code, set while Alt is held.
        int32_t alt = message == WM_SYSKEYDOWN && (lparam & (LPARAM(1) << 29)) != 0;
        // Runs after the key was marked down, so that a request to release Enter has the last
        // word. The message alone does not prove Alt: F10 pressed by itself also comes as
        // WM_SYSKEYDOWN, but with bit 29 clear.
        int32_t asked = handle_hotkey(key, alt);
        if (asked & hotkey_quit) quit_flag = 1;
        if (asked & hotkey_release_enter) key_state[VK_RETURN] = 0;
        // System keys end here too, so Windows does not act on them by itself: Alt+F4, for one,
        // closes nothing unless handle_hotkey asks to quit.
        return 0;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: key_state[wparam & 0xFF] = 0; return 0;
    // Swallowed, because DefWindowProcA would look for a menu letter and beep when Alt is held
    // with another key.
    case WM_SYSCHAR: return 0;
    default: break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

static void win32_window_prepare() {
    // A class can be registered only once per process. The flag follows the result, so a failed
    // registration is tried again on the next call.
    static bool registered;
    if (!registered) {
        WNDCLASSA window_class;
        std::memset(&window_class, 0, sizeof window_class);
        window_class.lpfnWndProc = window_proc;
        window_class.hInstance = GetModuleHandleA(nullptr);
        window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
        window_class.hbrBackground = HBRUSH(GetStockObject(BLACK_BRUSH));
        window_class.lpszClassName = window_class_name;
        registered = RegisterClassA(&window_class) != 0;
    }
    SetProcessDPIAware();
}

static int32_t win32_window_open(const char* title, int32_t client_width, int32_t client_height) {
    RECT r = {0, 0, client_width, client_height};
    // Turns the wanted client area into the outer rectangle, whose left and top become negative.
    // With a frame of 8 at the sides and bottom and 31 on top, 640 x 480 becomes {-8, -31, 648,
    // 488}, an outer size of 656 x 519.
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    main_window = CreateWindowA(window_class_name, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                                CW_USEDEFAULT, r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    return main_window ? 0 : -1;
}

static int32_t win32_window_exists() { return main_window ? 1 : 0; }

static void win32_window_set_title(const char* title) {
    if (main_window) SetWindowTextA(main_window, title);
}

static void win32_client_size(int32_t* width, int32_t* height) {
    // Stays zero without a window, so the caller gets 0 x 0 and must not divide by it.
    RECT r = {0, 0, 0, 0};
    if (main_window) GetClientRect(main_window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

static int32_t win32_screen_height() { return GetSystemMetrics(SM_CYSCREEN); }

static int32_t win32_set_fullscreen(int32_t on) {
    if (!main_window) return -1;
    LONG_PTR style = GetWindowLongPtrA(main_window, GWL_STYLE);
    if (on) {
        // Both structures must carry their size before the calls, which otherwise fail.
        saved_placement.length = sizeof saved_placement;
        MONITORINFO monitor;
        monitor.cbSize = sizeof monitor;
        // Everything that can refuse is read before the style changes, so -1 leaves the window as
        // it was.
        if (!GetWindowPlacement(main_window, &saved_placement) ||
            !GetMonitorInfoA(MonitorFromWindow(main_window, MONITOR_DEFAULTTOPRIMARY), &monitor))
            return -1;
        SetWindowLongPtrA(main_window, GWL_STYLE, style & ~LONG_PTR(overlapped_bits));
        const RECT& m = monitor.rcMonitor;
        // rcMonitor is the whole monitor, taskbar included. SWP_FRAMECHANGED makes the new style
        // take effect; without it the old frame would remain in the window's cached measurements.
        SetWindowPos(main_window, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        // ShowCursor counts up and down rather than setting a state, so each switch on needs its
        // switch off.
        ShowCursor(FALSE);
    } else {
        // The frame bits come back before the placement, since the saved rectangle is that of the
        // framed window.
        SetWindowLongPtrA(main_window, GWL_STYLE, style | LONG_PTR(overlapped_bits));
        SetWindowPlacement(main_window, &saved_placement);
        // Moves and resizes nothing; it only has the frame worked out again for the restored
        // style.
        SetWindowPos(main_window, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
        ShowCursor(TRUE);
    }
    return 0;
}

// Does not wait: it returns as soon as the queue is empty. window_proc runs inside
// DispatchMessageA, so key_state and quit_flag change during this call.
static void win32_pump_messages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

static int32_t win32_quit_requested() { return quit_flag; }
// The mask keeps any key number inside the table.
static int32_t win32_key_down(int32_t key) { return key_state[key & 0xFF]; }

// ---- The pad ----

typedef DWORD(WINAPI* GetStateFunction)(DWORD, XINPUT_STATE*);

static int32_t win32_pad_state(PadState* state) {
    static bool tried;
    static GetStateFunction get_state;
    // The libraries are searched once, and a failed search is remembered too, so later calls cost
    // no loading. The library found is not unloaded, because get_state points into it.
    if (!tried) {
        tried = true;
        const char* const libraries[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"};
        for (const char* name : libraries) {
            HMODULE library = LoadLibraryA(name);
            if (!library) continue;
            get_state = reinterpret_cast<GetStateFunction>(
                reinterpret_cast<void*>(GetProcAddress(library, "XInputGetState")));
            if (get_state) break;
        }
    }
    if (!get_state) return -1;
    // XInput has four slots, and an empty one answers with an error. The lowest slot that answers
    // wins, so a pad in slot 2 is used when 0 and 1 are empty.
    for (DWORD pad = 0; pad < 4; pad++) {
        XINPUT_STATE s;
        std::memset(&s, 0, sizeof s);
        if (get_state(pad, &s) != ERROR_SUCCESS) continue;
        // Raw stick values from -32768 to 32767, up being positive for `ly`; no dead zone is
        // applied here.
        state->lx = s.Gamepad.sThumbLX;
        state->ly = s.Gamepad.sThumbLY;
        state->buttons = s.Gamepad.wButtons;
        return 0;
    }
    return -1;
}

// ---- GDI ----

static void win32_gdi_present(const uint32_t* pixels, int32_t width, int32_t height, const GdiLayout* layout) {
    if (!main_window) return;
    HDC dc = GetDC(main_window);
    if (!dc) return;
    HBRUSH black = HBRUSH(GetStockObject(BLACK_BRUSH));
    // Bars and picture are painted apart, as WM_ERASEBKGND leaves the area around the picture
    // untouched.
    for (int32_t i = 0; i < layout->bar_count; i++) {
        RECT r = {layout->bars[i][0], layout->bars[i][1], layout->bars[i][2], layout->bars[i][3]};
        FillRect(dc, &r, black);
    }
    BITMAPINFO info = top_down_dib(width, height);
    // Rows and columns are repeated or dropped without mixing colours, so enlarged pixels keep
    // hard edges.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, layout->x, layout->y, layout->width, layout->height, 0, 0, width, height, pixels, &info,
                  DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(main_window, dc);
}

// ---- waveOut ----

static HWAVEOUT wave_out;
// Fixed storage, because the device keeps pointers to queued headers; they must not move while a
// buffer plays.
static WAVEHDR wave_headers[32];
static int32_t wave_header_count;

static int32_t win32_sound_open(int32_t rate, int32_t buffer_count) {
    if (buffer_count <= 0 || buffer_count > 32) return -1;
    WAVEFORMATEX format;
    std::memset(&format, 0, sizeof format);
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = DWORD(rate);
    format.wBitsPerSample = 16;
    // One frame is two channels of two bytes, so 4; at 48,000 frames a second that makes 192,000
    // bytes a second.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = DWORD(rate) * 4;
    if (waveOutOpen(&wave_out, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
        wave_out = nullptr;
        return -1;
    }
    std::memset(wave_headers, 0, sizeof wave_headers);
    // Marked done from the start, so the caller finds each buffer free to fill before anything has
    // been queued.
    for (int32_t i = 0; i < buffer_count; i++) wave_headers[i].dwFlags = WHDR_DONE;
    wave_header_count = buffer_count;
    return 0;
}

// Stops the output and hands every queued buffer back before the device closes.
static void sound_close() {
    if (!wave_out) return;
    // Must come first: a buffer still queued cannot be unprepared, and a device with queued
    // buffers refuses to close.
    waveOutReset(wave_out);
    for (int32_t i = 0; i < wave_header_count; i++)
        if (wave_headers[i].dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave_out, &wave_headers[i], sizeof(WAVEHDR));
    waveOutClose(wave_out);
    wave_out = nullptr;
    // With a count of 0 each index reads as done, and win32_sound_queue ignores further buffers.
    wave_header_count = 0;
}

static int32_t win32_sound_buffer_done(int32_t index) {
    if (index < 0 || index >= wave_header_count) return 1;
    // The driver sets this flag when it has played the buffer, so the caller learns of it by
    // asking; the device was opened without a callback.
    return (wave_headers[index].dwFlags & WHDR_DONE) != 0;
}

static void win32_sound_queue(int32_t index, const int16_t* frames, int32_t frame_count) {
    if (!wave_out || index < 0 || index >= wave_header_count || frame_count <= 0) return;
    WAVEHDR& h = wave_headers[index];
    // The header still belongs to its previous use. The caller must have seen
    // win32_sound_buffer_done return 1 first, since a playing buffer cannot be unprepared.
    if (h.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(wave_out, &h, sizeof h);
    h.dwFlags = 0;
    // The samples are not copied: the device reads them from the caller's memory while playing.
    // The cast only satisfies the header's type.
    h.lpData = LPSTR(const_cast<int16_t*>(frames));
    // In bytes, at 4 a frame: 800 frames are 3200.
    h.dwBufferLength = DWORD(frame_count) * 4;
    if (waveOutPrepareHeader(wave_out, &h, sizeof h) != MMSYSERR_NOERROR ||
        waveOutWrite(wave_out, &h, sizeof h) != MMSYSERR_NOERROR)
        h.dwFlags |= WHDR_DONE;   // never queued: free again
}

Platform win32_platform() {
    // Starts from the headless table so that no pointer is left unset. open_regular_file,
    // seek_file and file_length are not replaced below and keep the headless versions.
    Platform p = headless_platform();
    p.message_box = win32_message_box;
    p.ask_box = win32_ask_box;
    p.exit_process = exit_process;
    p.module_path = win32_module_path;
    p.make_folder = win32_make_folder;
    p.list_folder = win32_list_folder;
    p.remove_empty_folder = win32_remove_empty_folder;
    p.replace_file = win32_replace_file;
    p.ini_read = win32_ini_read;
    p.ini_write = win32_ini_write;
    p.choose_file = win32_choose_file;
    p.clock_ticks = win32_ticks;
    p.clock_frequency = win32_frequency;
    p.sleep_ms = win32_sleep;
    p.request_timer_resolution = win32_timer_resolution;
    p.http_get = win32_http_get;
    p.start_process = win32_start_process;
    p.system_folder = win32_system_folder;
    p.process_id = win32_process_id;
    p.sha256 = win32_sha256;
    p.verify_p256 = win32_verify_p256;
    p.window_prepare = win32_window_prepare;
    p.window_open = win32_window_open;
    p.window_exists = win32_window_exists;
    p.window_set_title = win32_window_set_title;
    p.window_client_size = win32_client_size;
    p.screen_height = win32_screen_height;
    p.window_set_fullscreen = win32_set_fullscreen;
    p.pump_messages = win32_pump_messages;
    p.quit_requested = win32_quit_requested;
    p.key_down = win32_key_down;
    p.pad_state = win32_pad_state;
    p.gpu_init = win32_gpu_init;
    p.gpu_present = win32_gpu_present;
    p.gdi_present = win32_gdi_present;
    p.sound_open = win32_sound_open;
    p.sound_buffer_done = win32_sound_buffer_done;
    p.sound_queue = win32_sound_queue;
    return p;
}

Platform native_platform() { return win32_platform(); }

// A handle the parent gave (a file, a pipe, a device such as NUL): output
// that already goes somewhere. A windowed program started from a console
// without redirection has none.
static bool already_sent_somewhere(DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

void attach_parent_console() {
    // Both streams are checked before AttachConsole, which may itself change the standard handles.
    bool out_kept = already_sent_somewhere(STD_OUTPUT_HANDLE);
    bool err_kept = already_sent_somewhere(STD_ERROR_HANDLE);
    if (out_kept && err_kept) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;   // started from the Explorer: no console
    // Only a stream that led nowhere is reopened: started with its output sent to a file, the
    // program keeps writing there while its errors go to the console. The buffering is set right
    // after opening, before anything is written, as setvbuf requires.
    if (!out_kept && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IOLBF, 4096);
    if (!err_kept && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}
