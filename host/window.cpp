#include "host/window.h"

#include <cstdio>

#include "host/options.h"
#include "host/platform/platform.h"
#include "host/present.h"
#include "host/settings.h"

int32_t host_init() {
    pacing_start();
    if (headless) return 0;
    read_settings();
    if (platform.window_open("Gloamhold", size_width, size_height) != 0) return -1;
    update_window_title();
    return 0;
}

void update_window_title() {
    char title[256];
    if (gpu_ok)
        std::snprintf(title, sizeof title, "%s  [%s, %s]  F9 aspect, F10 filter, F11 fullscreen",
                      QARVEX_HD ? "Gloamhold HD" : "Gloamhold", aspect_mode_name(aspect_mode),
                      filter_name(filter_mode));
    else
        std::snprintf(title, sizeof title, "Gloamhold  (GDI)");
    platform.window_set_title(title);
}
