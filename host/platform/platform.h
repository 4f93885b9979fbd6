// The host's platform calls, behind one thin interface: a headless
// implementation (no window, no dialogs) and a Win32 one.
#pragma once

enum MessageIcon { message_icon_error, message_icon_warning, message_icon_information };

struct Platform {
    // A message box without an owner window; returns when it is closed.
    void (*message_box)(const char* caption, const char* text, MessageIcon icon);
    // Ends the program with `status`; registered end handlers run. Does not return.
    void (*exit_process)(int status);
};

extern Platform platform;

Platform headless_platform();
Platform win32_platform();   // only in the Windows build
