// The host's platform calls, behind one thin interface. Two implementations:
// the headless one (no window, sound device, dialog or message box; the Linux
// build and the tests) and the Win32 one. The portable host decides what to
// call (it skips window, dialogs, sound and pacing when headless); the
// platform only carries the calls out.
#pragma once

#include <cstdint>
#include <cstdio>

// The separator the platform's own paths use: the program's module path, the
// search folders and the paths joined to the program folder.
#ifdef _WIN32
inline constexpr char path_separator = '\\';
#else
inline constexpr char path_separator = '/';
#endif

enum MessageIcon { message_icon_error, message_icon_warning, message_icon_information };
enum AskAnswer { ask_yes, ask_no, ask_cancel };

// Keys are numbered as the Windows virtual-key codes; letters are their
// capital characters ('A' to 'Z').
inline constexpr int32_t key_tab = 0x09;
inline constexpr int32_t key_enter = 0x0D;
inline constexpr int32_t key_shift = 0x10;
inline constexpr int32_t key_ctrl = 0x11;
inline constexpr int32_t key_escape = 0x1B;
inline constexpr int32_t key_space = 0x20;
inline constexpr int32_t key_left = 0x25;
inline constexpr int32_t key_up = 0x26;
inline constexpr int32_t key_right = 0x27;
inline constexpr int32_t key_down = 0x28;
inline constexpr int32_t key_f2 = 0x71;
inline constexpr int32_t key_f3 = 0x72;
inline constexpr int32_t key_f4 = 0x73;
inline constexpr int32_t key_f5 = 0x74;
inline constexpr int32_t key_f6 = 0x75;
inline constexpr int32_t key_f7 = 0x76;
inline constexpr int32_t key_f8 = 0x77;
inline constexpr int32_t key_f9 = 0x78;
inline constexpr int32_t key_f10 = 0x79;
inline constexpr int32_t key_f11 = 0x7A;

// The first game pad that answers: left stick and buttons, with the button
// bits of XInput.
struct PadState {
    int16_t lx;
    int16_t ly;
    uint16_t buttons;
};
inline constexpr uint16_t pad_dpad_up = 0x0001;
inline constexpr uint16_t pad_dpad_down = 0x0002;
inline constexpr uint16_t pad_dpad_left = 0x0004;
inline constexpr uint16_t pad_dpad_right = 0x0008;
inline constexpr uint16_t pad_start = 0x0010;
inline constexpr uint16_t pad_back = 0x0020;
inline constexpr uint16_t pad_a = 0x1000;
inline constexpr uint16_t pad_b = 0x2000;
inline constexpr uint16_t pad_x = 0x4000;
inline constexpr uint16_t pad_y = 0x8000;

// Where the GDI presenter puts the picture in the client area, and the black
// bars around it ({left, top, right, bottom}, right and bottom exclusive).
struct GdiLayout {
    int32_t x, y, width, height;
    int32_t bar_count;
    int32_t bars[4][4];
};

struct Platform {
    // A message box without an owner window; returns when it is closed.
    void (*message_box)(const char* caption, const char* text, MessageIcon icon);
    // A Yes / No / Cancel question without an owner window, information icon.
    AskAnswer (*ask_box)(const char* caption, const char* text);
    // Ends the program with `status`; registered end handlers run. Does not return.
    void (*exit_process)(int status);

    // The program's own path into `out`; its full length (which may be `size`
    // or more, then `out` holds a cut copy), or -1 when it cannot be read.
    int32_t (*module_path)(char* out, int32_t size);
    // Creates a folder; an existing one is fine and failures are not reported.
    void (*make_folder)(const char* path);
    // Calls `visit` with the name (not the path) of each entry of `folder`
    // that matches `pattern` ("*.ext", extension compared without regard to
    // case), in the order the file system lists them, until `visit` returns
    // non-zero. -1 when the folder cannot be listed, else 0.
    int32_t (*list_folder)(const char* folder, const char* pattern, int32_t (*visit)(const char* name, void* context),
                           void* context);
    // Removes a folder when it is empty; anything else is left alone.
    void (*remove_empty_folder)(const char* path);
    // Moves `source` over `target`, replacing it, with the data of `source`
    // on disk before the move and the move on disk after it. 0, or -1 with
    // both left as they were.
    int32_t (*replace_file)(const char* source, const char* target);
    // Opens an existing regular file for reading without waiting on a FIFO or
    // a device: null when refused or not opened, with `*reason` "not found",
    // "not a regular file" or "cannot be opened".
    std::FILE* (*open_regular_file)(const char* path, const char* mode, const char** reason);
    // Moves to a 64-bit byte offset from the start: 0, or -1.
    int32_t (*seek_file)(std::FILE* file, uint64_t offset);
    // The file's length in bytes; 0 when it cannot be told.
    uint64_t (*file_length)(std::FILE* file);

    // The launcher ini, with the system's profile-string rules: the value of
    // `key` in `section` (both compared without regard to case) into `out`,
    // cut to size - 1 characters; `fallback` when the file, section or key is missing.
    void (*ini_read)(const char* path, const char* section, const char* key, const char* fallback, char* out,
                     int32_t size);
    // Sets `key` of `section` to `value`, creating the file, section or key. 0 or -1.
    int32_t (*ini_write)(const char* path, const char* section, const char* key, const char* value);

    // The open-file dialog without an owner window. `filters` holds pairs of
    // zero-terminated texts (name, patterns) and ends with an empty text.
    // 0 with the chosen path in `out`, -1 when cancelled or not available.
    int32_t (*choose_file)(const char* title, const char* filters, const char* folder, char* out, int32_t size);

    // The pacing clock: a counter and its ticks per second; sleeping; the
    // 1 ms timer resolution that the pacing's sleeps rely on.
    uint64_t (*clock_ticks)();
    uint64_t (*clock_frequency)();
    void (*sleep_ms)(uint32_t milliseconds);
    void (*request_timer_resolution)();

    // Registers the window class and declares the process DPI-aware, so that
    // sizes are physical pixels. Called before the screen is measured.
    void (*window_prepare)();
    // The one window with a client area of the given size (the outer size
    // grown for its frame), declared DPI-aware: 0 when it was created, else -1.
    int32_t (*window_open)(const char* title, int32_t client_width, int32_t client_height);
    int32_t (*window_exists)();
    void (*window_set_title)(const char* title);
    void (*window_client_size)(int32_t* width, int32_t* height);
    int32_t (*screen_height)();
    // Borderless over the window's monitor (on 1) or back to the saved
    // placement (on 0). 0 when the window changed, -1 when the placement or
    // the monitor could not be read.
    int32_t (*window_set_fullscreen)(int32_t on);
    // Takes every waiting window message and dispatches it (key state, hotkeys, close).
    void (*pump_messages)();
    // 1 once Esc or closing the window asked the program to end.
    int32_t (*quit_requested)();

    // 1 while the key is down.
    int32_t (*key_down)(int32_t key);
    // 0 with the state of the first pad that answers, -1 when none does.
    int32_t (*pad_state)(PadState* state);

    // Presenters: the Direct3D one, made ready for the window (0, or -1 when
    // not available) and showing a field with the current aspect mode and
    // filter (0, or -1 when it failed); and GDI.
    int32_t (*gpu_init)();
    int32_t (*gpu_present)(const uint32_t* pixels, int32_t width, int32_t height);
    void (*gdi_present)(const uint32_t* pixels, int32_t width, int32_t height, const GdiLayout* layout);

    // The sound device with `buffer_count` polled buffers: 0 when it opened.
    int32_t (*sound_open)(int32_t rate, int32_t buffer_count);
    // 1 when the device has finished with buffer `index` (or never had it).
    int32_t (*sound_buffer_done)(int32_t index);
    // Hands buffer `index` to the device: `frames` (stereo 16-bit, left
    // first) stay untouched by the caller until the buffer is done again.
    void (*sound_queue)(int32_t index, const int16_t* frames, int32_t frame_count);

    // An HTTPS GET with the system's certificate checks: the body (at least
    // one byte and at most `limit`) with a terminating zero (free it with
    // std::free) and its length when `length` is not null, or null for a
    // failed request, a status other than 200, an empty or too long body or a
    // time-out. Name resolution, connection and sending time out after 3 s,
    // receiving after `timeout_ms`.
    char* (*http_get)(const char* url, uint64_t limit, uint64_t* length, int32_t timeout_ms);
    // Starts `program` (a full path) with `command_line` in the working folder
    // `folder`, without a console window or inherited handles and without
    // waiting: 0, or -1 when it could not be started.
    int32_t (*start_process)(const char* program, const char* command_line, const char* folder);
    // The system folder (where the system's own programs are) into `out`: 0, or -1.
    int32_t (*system_folder)(char* out, int32_t size);
    // The program's own process id.
    uint32_t (*process_id)();

    // SHA-256 of `size` bytes: 0 with the digest, -1 when not available.
    int32_t (*sha256)(const uint8_t* data, uint64_t size, uint8_t digest[32]);
    // 1 when `signature` (r then s, 32 big-endian bytes each) is a valid ECDSA
    // P-256 signature of the SHA-256 `digest` by `public_key` (the point's x
    // then y, 32 big-endian bytes each); else 0, also when not available.
    int32_t (*verify_p256)(const uint8_t public_key[64], const uint8_t digest[32], const uint8_t signature[64]);
};

extern Platform platform;

Platform headless_platform();
Platform win32_platform();    // only in the Windows build
Platform native_platform();   // Win32 on Windows, headless elsewhere

// The Windows program is a windowed one, without a console of its own. Started
// from a console, its standard output and error that are not already a file
// or a pipe are sent to that console; elsewhere nothing changes. Called once
// at start, before anything is printed.
void attach_parent_console();

