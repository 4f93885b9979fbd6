#include "host/window.h"

#include <cstdio>

#include "host/cheats.h"
#include "host/input.h"
#include "host/options.h"
#include "host/osd.h"
#include "host/platform/platform.h"
#include "host/present.h"
#include "host/save_state.h"
#include "host/settings.h"

void initial_client_size(int32_t screen_height, int32_t* width, int32_t* height) {
    if (host_options.size_width > 0) {
        *width = host_options.size_width;
        *height = host_options.size_height > 0 ? host_options.size_height : 720;
        return;
    }
    *height = screen_height * 3 / 4;
    *width = *height * 16 / 9;
}

int32_t host_init() {
    pacing_start();
    if (host_options.headless) return 0;
    platform.window_prepare();
    read_settings(host_options);
    int32_t width, height;
    initial_client_size(platform.screen_height(), &width, &height);
    if (platform.window_open("Gloamhold", width, height) != 0) return -1;
    gpu_ok = host_options.use_gpu && platform.gpu_init() == 0 ? 1 : 0;
    if (fullscreen_at_start) toggle_fullscreen();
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

void toggle_fullscreen() {
    int32_t on = fullscreen_now ? 0 : 1;
    if (platform.window_set_fullscreen(on) == 0) fullscreen_now = on;
    save_settings();
}

// Hotkeys F7 to F10 show the new value in the title and store it.
static void settings_changed() {
    update_window_title();
    save_settings();
}

int32_t handle_hotkey(int32_t key, int32_t alt_held) {
    switch (key) {
    case key_escape: return hotkey_quit;
    case key_f2: script_actions.request_state(0); return 0;
    case key_f3: next_state_slot(); return 0;
    case key_f4: script_actions.request_state(1); return 0;
    case key_f5: script_actions.toggle_invincible(); return 0;
    case key_f6: script_actions.add_rubies(100); return 0;
    case key_f7:
        runahead_frames = (runahead_frames + 1) % 7;
        if (runahead_frames != 0)
            show_osd_message("RUN-AHEAD %d", runahead_frames);
        else
            show_osd_message("RUN-AHEAD OFF");
        settings_changed();
        return 0;
    case key_f8:
        smooth_enabled = smooth_enabled ? 0 : 1;
        show_osd_message("SMOOTH MOTION %s", smooth_enabled ? "ON" : "OFF");
        settings_changed();
        return 0;
    case key_f9:
        aspect_mode = settings_index(aspect_mode + 1, aspect_mode_count);
        settings_changed();
        return 0;
    case key_f10:
        filter_mode = settings_index(filter_mode + 1, filter_count);
        settings_changed();
        return 0;
    case key_f11:
        toggle_fullscreen();
        return hotkey_release_enter;
    case key_enter:
        if (!alt_held) return 0;
        toggle_fullscreen();
        return hotkey_release_enter;
    default: return 0;
    }
}
