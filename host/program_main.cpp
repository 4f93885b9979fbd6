#include "host/host_main.h"
#include "host/options.h"
#include "host/platform/platform.h"

int main(int argc, char** argv) {
    attach_parent_console();
    platform = native_platform();
#ifndef _WIN32
    // This platform has no window, sound device or dialogs: every run is headless.
    host_options.headless = 1;
#endif
    return host_main(argc, argv);
}
