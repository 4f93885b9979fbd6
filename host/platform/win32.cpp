#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdlib>

#include "host/platform/platform.h"

static void win32_message_box(const char* caption, const char* text, MessageIcon icon) {
    UINT type = MB_OK;
    switch (icon) {
    case message_icon_error: type |= MB_ICONERROR; break;
    case message_icon_warning: type |= MB_ICONWARNING; break;
    case message_icon_information: type |= MB_ICONINFORMATION; break;
    }
    MessageBoxA(nullptr, text, caption, type);
}

static void exit_process(int status) { std::exit(status); }

Platform win32_platform() { return {win32_message_box, exit_process}; }
