#include "host/disc_search.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/platform/platform.h"
#include "runtime/cdi/disc.h"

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

// The image test, with why it fails: null when the file is an image.
static const char* image_fault(const char* path) {
    const char* reason = nullptr;
    FILE* f = open_regular_file(path, "rb", &reason);
    if (!f) return reason;
    char label[5];
    bool ok = std::fseek(f, label_offset, SEEK_SET) == 0 && std::fread(label, 1, 5, f) == 5 &&
              std::memcmp(label, "CD-I ", 5) == 0;
    std::fclose(f);
    return ok ? nullptr : "not a CD-i disc image";
}

int32_t is_cdi_image(const char* path) { return image_fault(path) ? 0 : 1; }

static bool is_cue_path(const char* path) {
    size_t n = std::strlen(path);
    return n > 4 && same_any_case(path + n - 4, ".cue", 4);
}

// The file name of the sheet's first counting FILE line into `name`, and
// the number of that line (counted as the lines are read, up to 511
// characters each); 0 when the sheet cannot be read or has no such line.
static int32_t cue_file_name(const char* cue_path, char* name, size_t size) {
    FILE* f = open_regular_file(cue_path, "r", nullptr);
    if (!f) return 0;
    char line[512];
    int32_t number = 0, found = 0;
    while (!found && std::fgets(line, sizeof line, f)) {
        number++;
        if (std::strncmp(line, "FILE", 4) != 0) continue;
        char* open = std::strchr(line, '"');
        char* close = open ? std::strchr(open + 1, '"') : nullptr;
        if (!close) continue;
        *close = 0;
        std::snprintf(name, size, "%s", open + 1);
        found = number;
    }
    std::fclose(f);
    return found;
}

// resolve_disc_path, with the sheet's line that named the image (0: none).
static int32_t resolve_with_line(const char* path, char* out, int32_t size, int32_t* line) {
    *line = 0;
    if (size <= 0 || !format_fits(out, size_t(size), "%s", path)) return -1;
    if (!is_cue_path(path)) return 0;
    char name[512];
    *line = cue_file_name(path, name, sizeof name);
    if (*line == 0) return 0;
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

int32_t resolve_disc_path(const char* path, char* out, int32_t size) {
    int32_t line;
    return resolve_with_line(path, out, size, &line);
}

int32_t check_disc_image(const char* path, char* out, int32_t size, char* reason, int32_t reason_size) {
    // Without a buffer for it, no reason is formed.
    if (reason_size <= 0) reason = nullptr;
    if (reason) reason[0] = 0;
    int32_t line = 0;
    if (resolve_with_line(path, out, size, &line) != 0) {
        if (reason) std::snprintf(reason, size_t(reason_size), "%s: the path is too long", path);
        return -1;
    }
    const char* fault = image_fault(out);
    if (!fault || !reason) return fault ? -1 : 0;
    if (line > 0) {
        std::snprintf(reason, size_t(reason_size), "%s (named by line %d of %s): %s", out, int(line), path, fault);
    } else if (is_cue_path(path) && std::strcmp(fault, "not a CD-i disc image") == 0) {
        // The sheet could be read but names nothing: it was tested itself.
        std::snprintf(reason, size_t(reason_size),
                      "%s: a cue sheet without a line that begins with FILE and names a file in double quotes", path);
    } else {
        std::snprintf(reason, size_t(reason_size), "%s: %s", path, fault);
    }
    return -1;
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

// The rom folder and the folder itself, then one level up, five times: each
// handed to `visit` until it returns true.
template <typename Visit>
static bool each_search_folder(const char* base, Visit visit) {
    char folder[600];
    if (!format_fits(folder, sizeof folder, "%s", base)) return false;
    for (int level = 0; level < 5; level++) {
        char rom[700];
        if (format_fits(rom, sizeof rom, "%s%crom", folder, path_separator) && visit(rom)) return true;
        if (visit(folder)) return true;
        size_t n = std::strlen(folder);
        if (n + 3 < sizeof folder) {
            folder[n] = path_separator;
            std::memcpy(folder + n + 1, "..", 3);
        }
    }
    return false;
}

static int32_t search_upwards(const char* base, char* out, int32_t size) {
    return each_search_folder(base, [&](const char* folder) { return find_image_in_folder(folder, out, size) == 0; })
               ? 0
               : -1;
}

std::vector<std::string> automatic_search_folders() {
    std::vector<std::string> folders;
    for (const char* base : {".", static_cast<const char*>(ini_program_folder)})
        each_search_folder(base, [&](const char* folder) {
            folders.push_back(folder);
            return false;
        });
    return folders;
}

int32_t find_disc_image(const char* path, char* out, int32_t size) {
    if (path) return check_disc_image(path, out, size, nullptr, 0);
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
