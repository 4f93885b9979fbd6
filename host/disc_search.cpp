#include "host/disc_search.h"

#include <cstdio>
#include <cstring>

#include "host/platform/platform.h"

char ini_program_folder[512] = ".";
char ini_path[600];

static constexpr long label_offset = 37657;   // 16 * 2352 + 25

// snprintf that reports whether the whole text fitted.
template <typename... Args>
static bool format_fits(char* out, size_t size, const char* format, Args... args) {
    int n = std::snprintf(out, size, format, args...);
    return n >= 0 && size_t(n) < size;
}

static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

static bool same_any_case(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

void set_ini_path(const char* program_folder) {
    std::snprintf(ini_program_folder, sizeof ini_program_folder, "%s", program_folder);
    std::snprintf(ini_path, sizeof ini_path, "%s%cqarvex.ini", ini_program_folder, path_separator);
}

int32_t is_cdi_image(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return 0;
    char label[5];
    bool ok = std::fseek(f, label_offset, SEEK_SET) == 0 && std::fread(label, 1, 5, f) == 5 &&
              std::memcmp(label, "CD-I ", 5) == 0;
    std::fclose(f);
    return ok ? 1 : 0;
}

static bool is_cue_path(const char* path) {
    size_t n = std::strlen(path);
    return n > 4 && same_any_case(path + n - 4, ".cue", 4);
}

// The file name of the sheet's first counting FILE line into `name`.
static bool cue_file_name(const char* cue_path, char* name, size_t size) {
    FILE* f = std::fopen(cue_path, "r");
    if (!f) return false;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "FILE", 4) != 0) continue;
        char* open = std::strchr(line, '"');
        char* close = open ? std::strchr(open + 1, '"') : nullptr;
        if (!close) continue;
        *close = 0;
        std::snprintf(name, size, "%s", open + 1);
        found = true;
    }
    std::fclose(f);
    return found;
}

int32_t resolve_disc_path(const char* path, char* out, int32_t size) {
    if (size <= 0 || !format_fits(out, size_t(size), "%s", path)) return -1;
    if (!is_cue_path(path)) return 0;
    char name[512];
    if (!cue_file_name(path, name, sizeof name)) return 0;
    char folder[512];
    std::snprintf(folder, sizeof folder, "%s", path);
    char* slash = std::strrchr(folder, '/');
    char* backslash = std::strrchr(folder, '\\');
    char* cut = slash > backslash ? slash : backslash;
    if (cut)
        cut[1] = 0;
    else
        folder[0] = 0;
    return format_fits(out, size_t(size), "%s%s", folder, name) ? 0 : -1;
}

struct FolderSearch {
    const char* folder;
    char* out;
    int32_t size;
    bool found;
};

static int32_t try_candidate(const char* name, void* context) {
    FolderSearch* search = static_cast<FolderSearch*>(context);
    char candidate[800];
    if (!format_fits(candidate, sizeof candidate, "%s%c%s", search->folder, path_separator, name)) return 0;
    if (!is_cdi_image(candidate)) return 0;
    if (!format_fits(search->out, size_t(search->size), "%s", candidate)) return 0;
    search->found = true;
    return 1;
}

int32_t find_image_in_folder(const char* folder, char* out, int32_t size) {
    if (size <= 0) return -1;
    FolderSearch search = {folder, out, size, false};
    if (platform.list_folder(folder, "*.bin", try_candidate, &search) != 0) return -1;
    return search.found ? 0 : -1;
}

// The rom folder and the folder itself, then one level up, five times.
static int32_t search_upwards(const char* base, char* out, int32_t size) {
    char folder[600];
    if (!format_fits(folder, sizeof folder, "%s", base)) return -1;
    for (int level = 0; level < 5; level++) {
        char rom[700];
        if (format_fits(rom, sizeof rom, "%s%crom", folder, path_separator) &&
            find_image_in_folder(rom, out, size) == 0)
            return 0;
        if (find_image_in_folder(folder, out, size) == 0) return 0;
        size_t n = std::strlen(folder);
        if (n + 3 < sizeof folder) {
            folder[n] = path_separator;
            std::memcpy(folder + n + 1, "..", 3);
        }
    }
    return -1;
}

int32_t find_disc_image(const char* path, char* out, int32_t size) {
    if (path) {
        if (resolve_disc_path(path, out, size) != 0) return -1;
        return is_cdi_image(out) ? 0 : -1;
    }
    if (search_upwards(".", out, size) == 0) return 0;
    return search_upwards(ini_program_folder, out, size);
}

int32_t choose_disc_image(char* out, int32_t size) {
    static const char filters[] = "CD-i disc image (*.cue, *.bin)\0*.cue;*.bin\0All files\0*.*\0";
    return platform.choose_file("Locate the Gloamhold disc image (.cue or .bin)", filters, ini_program_folder, out,
                                size);
}

int32_t ini_read_rom(char* out, int32_t size) {
    char value[1024];
    platform.ini_read(ini_path, "game", "rom", "", value, int32_t(sizeof value));
    if (value[0] == 0 || size <= 0) return -1;
    bool absolute = value[1] == ':' || value[0] == '\\' || value[0] == '/';
    bool fits = absolute ? format_fits(out, size_t(size), "%s", value)
                         : format_fits(out, size_t(size), "%s%c%s", ini_program_folder, path_separator, value);
    return fits ? 0 : -1;
}

void ini_write_rom(const char* path) {
    size_t n = std::strlen(ini_program_folder);
    const char* stored = path;
    if (std::strlen(path) > n && same_any_case(path, ini_program_folder, n) && (path[n] == '\\' || path[n] == '/'))
        stored = path + n + 1;
    platform.ini_write(ini_path, "game", "rom", stored);
}
