// The Win32 platform: message boxes, the module path, files and folders, the
// launcher ini through the profile-string functions, the open-file dialog and
// the performance counter. Window, presenters, input, sound, network and
// processes are not here yet and answer as the headless platform does.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/platform/platform.h"

static UINT icon_flags(MessageIcon icon) {
    switch (icon) {
    case message_icon_error: return MB_ICONERROR;
    case message_icon_warning: return MB_ICONWARNING;
    case message_icon_information: return MB_ICONINFORMATION;
    }
    return 0;
}

static void win32_message_box(const char* caption, const char* text, MessageIcon icon) {
    MessageBoxA(nullptr, text, caption, MB_OK | icon_flags(icon));
}

static AskAnswer win32_ask_box(const char* caption, const char* text) {
    switch (MessageBoxA(nullptr, text, caption, MB_YESNOCANCEL | MB_ICONINFORMATION)) {
    case IDYES: return ask_yes;
    case IDCANCEL: return ask_cancel;
    default: return ask_no;
    }
}

static void exit_process(int status) { std::exit(status); }

static int32_t win32_module_path(char* out, int32_t size) {
    if (size <= 0) return -1;
    DWORD n = GetModuleFileNameA(nullptr, out, DWORD(size));
    if (n == 0) return -1;
    return int32_t(n);   // equal to size when the path was cut
}

static void win32_make_folder(const char* path) { CreateDirectoryA(path, nullptr); }

static int32_t win32_list_folder(const char* folder, const char* pattern, int32_t (*visit)(const char*, void*),
                                 void* context) {
    char search[1024];
    int n = std::snprintf(search, sizeof search, "%s\\%s", folder, pattern);
    if (n < 0 || size_t(n) >= sizeof search) return -1;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(search, &found);
    if (h == INVALID_HANDLE_VALUE) return -1;
    do {
        if (visit(found.cFileName, context)) break;
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return 0;
}

static int32_t win32_replace_file(const char* source, const char* target) {
    return MoveFileExA(source, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 0 : -1;
}

static void win32_ini_read(const char* path, const char* section, const char* key, const char* fallback, char* out,
                           int32_t size) {
    if (size <= 0) return;
    GetPrivateProfileStringA(section, key, fallback, out, DWORD(size), path);
}

static int32_t win32_ini_write(const char* path, const char* section, const char* key, const char* value) {
    return WritePrivateProfileStringA(section, key, value, path) ? 0 : -1;
}

static int32_t win32_choose_file(const char* title, const char* filters, const char* folder, char* out,
                                 int32_t size) {
    if (size <= 0) return -1;
    out[0] = 0;
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = nullptr;
    dialog.lpstrFilter = filters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = out;
    dialog.nMaxFile = DWORD(size);
    dialog.lpstrInitialDir = folder;
    dialog.lpstrTitle = title;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    return GetOpenFileNameA(&dialog) ? 0 : -1;
}

static uint64_t win32_ticks() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return uint64_t(now.QuadPart);
}

static uint64_t win32_frequency() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return uint64_t(frequency.QuadPart);
}

static void win32_sleep(uint32_t milliseconds) { Sleep(milliseconds); }
static void win32_timer_resolution() { timeBeginPeriod(1); }

Platform win32_platform() {
    Platform p = headless_platform();
    p.message_box = win32_message_box;
    p.ask_box = win32_ask_box;
    p.exit_process = exit_process;
    p.module_path = win32_module_path;
    p.make_folder = win32_make_folder;
    p.list_folder = win32_list_folder;
    p.replace_file = win32_replace_file;
    p.ini_read = win32_ini_read;
    p.ini_write = win32_ini_write;
    p.choose_file = win32_choose_file;
    p.clock_ticks = win32_ticks;
    p.clock_frequency = win32_frequency;
    p.sleep_ms = win32_sleep;
    p.request_timer_resolution = win32_timer_resolution;
    return p;
}

Platform native_platform() { return win32_platform(); }
