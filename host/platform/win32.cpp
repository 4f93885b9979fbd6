// The Win32 platform: message boxes, the module path, files and folders, the
// launcher ini through the profile-string functions, the open-file dialog,
// the performance counter, HTTPS requests through WinHTTP and process start.
// Window, presenters, input and sound are not here yet and answer as the
// headless platform does; the cryptography is in win32_crypto.cpp.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>
#include <mmsystem.h>
#include <winhttp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "host/platform/platform.h"
#include "host/platform/win32_crypto.h"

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

static void win32_remove_empty_folder(const char* path) { RemoveDirectoryA(path); }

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

// ---- HTTPS GET through WinHTTP ----

static constexpr int url_capacity = 2048;
static constexpr int host_capacity = 256;

struct HttpHandles {
    HINTERNET session, connection, request;
};

static void close_http(HttpHandles* h) {
    if (h->request) WinHttpCloseHandle(h->request);
    if (h->connection) WinHttpCloseHandle(h->connection);
    if (h->session) WinHttpCloseHandle(h->session);
}

// The body after a sent request whose answer is 200; null on any failure.
static char* read_http_body(HINTERNET request, uint64_t limit, uint64_t* length) {
    if (!WinHttpReceiveResponse(request, nullptr)) return nullptr;
    DWORD status = 0, status_size = sizeof status;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size, WINHTTP_NO_HEADER_INDEX) ||
        status != 200)
        return nullptr;
    char* body = nullptr;
    uint64_t total = 0;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request, &available)) {
            std::free(body);
            return nullptr;
        }
        if (available == 0) break;
        if (available > limit || total > limit - available) {
            std::free(body);
            return nullptr;
        }
        char* grown = static_cast<char*>(std::realloc(body, size_t(total + available + 1)));
        if (!grown) {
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
        total += read;
    }
    if (total == 0) {
        std::free(body);
        return nullptr;
    }
    body[total] = 0;
    if (length) *length = total;
    return body;
}

static char* win32_http_get(const char* url, uint64_t limit, uint64_t* length, int32_t timeout_ms) {
    if (length) *length = 0;
    wchar_t wide[url_capacity + 1];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url, -1, wide, url_capacity + 1) <= 0) return nullptr;
    wchar_t host[host_capacity + 1], path[url_capacity + 1], extra[url_capacity + 1];
    URL_COMPONENTS parts;
    std::memset(&parts, 0, sizeof parts);
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = host_capacity + 1;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = url_capacity + 1;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = url_capacity + 1;
    if (!WinHttpCrackUrl(wide, 0, 0, &parts) || host[0] == 0) return nullptr;
    if (parts.dwUrlPathLength + parts.dwExtraInfoLength > url_capacity) return nullptr;
    std::memcpy(path + parts.dwUrlPathLength, extra, (parts.dwExtraInfoLength + 1) * sizeof(wchar_t));
    bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    bool loopback_plain = parts.nScheme == INTERNET_SCHEME_HTTP && http_allow_loopback_plain &&
                          std::wcscmp(host, L"127.0.0.1") == 0;
    if (!secure && !loopback_plain) return nullptr;

    HttpHandles h = {nullptr, nullptr, nullptr};
    char* body = nullptr;
    // The test's loopback server is reached directly, never through a proxy.
    DWORD access = loopback_plain ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
    h.session = WinHttpOpen(L"qarvex-recomp-updater/1.0.0", access, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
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
        if (WinHttpSetOption(h.request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy) &&
            WinHttpSetOption(h.request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response_timeout,
                             sizeof response_timeout) &&
            WinHttpSendRequest(h.request, L"Accept: application/vnd.github+json, application/octet-stream\r\n",
                               DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
            body = read_http_body(h.request, limit, length);
    }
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
    BOOL ok = CreateProcessA(program, line, nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, folder, &startup,
                             &started);
    std::free(line);
    if (!ok) return -1;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}

static int32_t win32_system_folder(char* out, int32_t size) {
    if (size <= 0) return -1;
    UINT n = GetSystemDirectoryA(out, UINT(size));
    if (n == 0 || n >= UINT(size)) {
        out[0] = 0;
        return -1;
    }
    return 0;
}

static uint32_t win32_process_id() { return uint32_t(GetCurrentProcessId()); }

Platform win32_platform() {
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
    return p;
}

Platform native_platform() { return win32_platform(); }
