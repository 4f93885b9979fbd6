#include "host/settings.h"

#include <cstdio>
#include <cstring>

#include "host/options.h"
#include "host/platform/platform.h"

int32_t aspect_mode;
int32_t filter_mode;
int32_t fullscreen_at_start;
int32_t fullscreen_now;
int32_t runahead_frames;
int32_t smooth_enabled;
int32_t runahead_given;
int32_t smooth_given;
int32_t size_width;
int32_t size_height;
int32_t use_gpu = 1;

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

// "%d" as sscanf reads it: blanks, a sign, at least one digit.
static bool read_number(const char* text, int32_t* value) {
    const char* end;
    int32_t v = scan_decimal(text, &end);
    if (end == text) return false;
    *value = v;
    return true;
}

void apply_display_option(const char* option, const char* value) {
    if (std::strcmp(option, "--aspect") == 0) {
        aspect_mode = settings_index(decimal_value(value), aspect_mode_count);
    } else if (std::strcmp(option, "--filter") == 0) {
        filter_mode = settings_index(decimal_value(value), filter_count);
    } else if (std::strcmp(option, "--fullscreen") == 0) {
        fullscreen_at_start = 1;
    } else if (std::strcmp(option, "--windowed") == 0) {
        fullscreen_at_start = 0;
    } else if (std::strcmp(option, "--gdi") == 0) {
        use_gpu = 0;
    } else if (std::strcmp(option, "--runahead") == 0) {
        runahead_frames = decimal_value(value);
        runahead_given = 1;
    } else if (std::strcmp(option, "--smooth") == 0) {
        smooth_enabled = decimal_value(value) != 0;
        smooth_given = 1;
    } else if (std::strcmp(option, "--size") == 0) {
        // "%dx%d": a missing or unreadable height leaves it as it was.
        int32_t width, height;
        const char* end;
        if (!read_number(value, &width)) return;
        size_width = width;
        scan_decimal(value, &end);
        if (*end == 'x' && read_number(end + 1, &height)) size_height = height;
    }
}

void settings_path(char* out, int32_t size) {
    std::snprintf(out, size_t(size), "%s/%s", saves_dir, settings_file_name);
}

// The value of "key=" at the very start of the line.
static bool line_value(const char* line, const char* key, int32_t* value) {
    size_t n = std::strlen(key);
    return std::strncmp(line, key, n) == 0 && read_number(line + n, value);
}

void read_settings() {
    int32_t given_aspect = aspect_mode;
    int32_t given_filter = filter_mode;
    int32_t given_fullscreen = fullscreen_at_start;
    if (!runahead_given) runahead_frames = runahead_default;
    if (QARVEX_HD && !smooth_given) smooth_enabled = smooth_default;

    char path[700];
    settings_path(path, int32_t(sizeof path));
    if (FILE* f = std::fopen(path, "r")) {
        char line[128];
        int32_t value;
        while (std::fgets(line, sizeof line, f)) {
            if (line_value(line, "aspect=", &value)) aspect_mode = settings_index(value, aspect_mode_count);
            if (line_value(line, "filter=", &value)) filter_mode = settings_index(value, filter_count);
            if (line_value(line, "fullscreen=", &value)) fullscreen_at_start = value;
            if (!runahead_given && line_value(line, "runahead=", &value))
                runahead_frames = value < 0 ? 0 : value > runahead_file_limit ? runahead_file_limit : value;
            if (!smooth_given && line_value(line, "smooth=", &value)) smooth_enabled = value != 0;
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
