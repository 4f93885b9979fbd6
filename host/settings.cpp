#include "host/settings.h"

#include <cstdio>
#include <cstring>

#include "host/platform/platform.h"

int32_t aspect_mode;
int32_t filter_mode;
int32_t fullscreen_at_start;
int32_t fullscreen_now;
int32_t runahead_frames;
int32_t smooth_enabled;

static const char* const aspect_names[aspect_mode_count] = {
    "4:3 + blurred sides", "4:3", "stretch to fill", "zoom to fill width"};
#if QARVEX_HD
static const char* const filter_names[filter_count] = {"Cartoon HD", "Cartoon HD+", "sharp", "smooth", "CRT",
                                                       "nearest"};
#else
static const char* const filter_names[filter_count] = {"sharp", "smooth", "CRT", "nearest"};
#endif

int32_t settings_index(int32_t value, int32_t count) {
    int32_t r = value % count;
    return r < 0 ? 0 : r;
}

const char* aspect_mode_name(int32_t mode) { return aspect_names[settings_index(mode, aspect_mode_count)]; }
const char* filter_name(int32_t filter) { return filter_names[settings_index(filter, filter_count)]; }

void settings_from_options(const HostOptions& options) {
    aspect_mode = settings_index(options.aspect, aspect_mode_count);
    filter_mode = settings_index(options.filter, filter_count);
    fullscreen_at_start = options.fullscreen;
    runahead_frames = options.runahead;
    smooth_enabled = options.smooth;
}

void settings_path(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s/%s", saves_dir, settings_file_name);
}

// The value of "key=" at the very start of the line.
static bool line_value(const char* line, const char* key, int32_t* value) {
    size_t n = std::strlen(key);
    return std::strncmp(line, key, n) == 0 && read_decimal(line + n, value);
}

void read_settings(const HostOptions& options) {
    settings_from_options(options);
    const int32_t given_aspect = aspect_mode;
    const int32_t given_filter = filter_mode;
    const int32_t given_fullscreen = fullscreen_at_start;
    if (!options.runahead_given) runahead_frames = runahead_default;
    if (QARVEX_HD && !options.smooth_given) smooth_enabled = smooth_default;

    char path[700];
    settings_path(path, int32_t(sizeof path));
    if (FILE* f = std::fopen(path, "r")) {
        char line[128];
        int32_t value;
        while (std::fgets(line, sizeof line, f)) {
            if (line_value(line, "aspect=", &value)) aspect_mode = settings_index(value, aspect_mode_count);
            if (line_value(line, "filter=", &value)) filter_mode = settings_index(value, filter_count);
            if (line_value(line, "fullscreen=", &value)) fullscreen_at_start = value;
            if (!options.runahead_given && line_value(line, "runahead=", &value))
                runahead_frames = value < 0 ? 0 : value > runahead_file_limit ? runahead_file_limit : value;
            if (!options.smooth_given && line_value(line, "smooth=", &value)) smooth_enabled = value != 0;
        }
        std::fclose(f);
    }

    if (given_aspect != 0) aspect_mode = given_aspect;
    if (given_filter != 0) filter_mode = given_filter;
    if (given_fullscreen != 0) fullscreen_at_start = 1;
}

void save_settings() {
    char path[700], temporary[720];
    settings_path(path, int32_t(sizeof path));
    std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
    FILE* f = std::fopen(temporary, "w");
    if (!f) return;
    bool ok = std::fprintf(f, "aspect=%d\nfilter=%d\nfullscreen=%d\nrunahead=%d\nsmooth=%d\n", aspect_mode,
                           filter_mode, fullscreen_now, runahead_frames, smooth_enabled) > 0;
    ok = std::ferror(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || platform.replace_file(temporary, path) != 0) std::remove(temporary);
}
