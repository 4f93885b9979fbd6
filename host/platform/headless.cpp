// The headless platform: files, folders, the launcher ini and the clock; no
// window, presenter, input, sound device, dialog, message box, network,
// process start or cryptography.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/stat.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#include "host/platform/platform.h"

namespace fs = std::filesystem;

static void no_message_box(const char*, const char*, MessageIcon) {}
static AskAnswer no_answer(const char*, const char*) { return ask_no; }
static void exit_process(int status) { std::exit(status); }

static int32_t module_path(char* out, int32_t size) {
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || size <= 0) return -1;
    std::string text = self.string();
    std::snprintf(out, size_t(size), "%s", text.c_str());
    return int32_t(text.size() < 0x7FFFFFFF ? text.size() : 0x7FFFFFFF);
}

static void make_folder(const char* path) {
    std::error_code error;
    fs::create_directory(path, error);
}

static void remove_empty_folder(const char* path) {
    std::error_code error;
    if (fs::is_directory(path, error) && fs::is_empty(path, error) && !error) fs::remove(path, error);
}

static char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

static bool same_text_any_case(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// "*.ext": the name ends in ".ext" (without regard to case); "*" matches all.
static bool matches_pattern(const std::string& name, const char* pattern) {
    if (std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0) return true;
    if (pattern[0] != '*') return name == pattern;
    size_t tail = std::strlen(pattern + 1);
    return name.size() >= tail && same_text_any_case(name.c_str() + name.size() - tail, pattern + 1, tail);
}

static int32_t list_folder(const char* folder, const char* pattern, int32_t (*visit)(const char*, void*),
                           void* context) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return -1;
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::string name = it->path().filename().string();
        if (matches_pattern(name, pattern) && visit(name.c_str(), context)) break;
    }
    return 0;
}

// The data of `path` on disk; false when it could not be made so.
static bool flush_file_data(const char* path) {
#ifdef _WIN32
    int fd = _open(path, _O_RDWR | _O_BINARY);
    if (fd < 0) return false;
    bool ok = _commit(fd) == 0;
    return _close(fd) == 0 && ok;
#else
    // Not blocking: a FIFO put in the file's place does not hold the open.
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
#endif
}

// The folder's entries on disk, so that a rename in it survives a crash.
static void flush_folder(const fs::path& folder) {
#ifndef _WIN32
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
#else
    (void)folder;
#endif
}

// The new file's data reaches the disk before it takes the old one's name,
// and the rename itself after, so that a crash leaves one or the other whole.
static int32_t replace_file(const char* source, const char* target) {
    if (!flush_file_data(source)) return -1;
    std::error_code error;
    fs::rename(source, target, error);
    if (error) return -1;
    flush_folder(fs::path(target).parent_path());
    return 0;
}

// Opening never waits: without O_NONBLOCK the open of a FIFO would wait for
// a writer (POSIX); on Windows a pipe with no free instance fails at once and
// reading a device such as CON would wait, so anything but a regular file is
// refused before it is read. A folder does not open at all.
static std::FILE* open_regular_file(const char* path, const char* mode, const char** reason) {
#ifdef _WIN32
    struct _stat64 status;
    if (_stat64(path, &status) == 0 && (status.st_mode & _S_IFMT) != _S_IFREG && (status.st_mode & _S_IFMT) != 0) {
        *reason = "not a regular file";
        return nullptr;
    }
    std::FILE* file = std::fopen(path, mode);
    if (!file) {
        *reason = errno == ENOENT ? "not found" : "cannot be opened";
        return nullptr;
    }
    if (_fstat64(_fileno(file), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(file);
        *reason = "not a regular file";
        return nullptr;
    }
    return file;
#else
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = errno == ENOENT ? "not found" : "cannot be opened";
        return nullptr;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        *reason = "not a regular file";
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        ::close(fd);
        *reason = "cannot be opened";
    }
    return file;
#endif
}

static int32_t seek_file(std::FILE* file, uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, int64_t(offset), SEEK_SET) == 0 ? 0 : -1;
#else
    return fseeko(file, off_t(offset), SEEK_SET) == 0 ? 0 : -1;
#endif
}

static uint64_t file_length(std::FILE* file) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0) return 0;
    int64_t length = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return 0;
    int64_t length = int64_t(ftello(file));
#endif
    return length < 0 ? 0 : uint64_t(length);
}

// ---- The profile-file rules (as the Windows profile-string functions) ----
//
// A line is trimmed of blanks at both ends. "[name]" (up to the last "]")
// starts a section; "key=value" is an entry, the key trimmed on its right and
// the value on its left; other lines are entries without a value. Sections
// and keys are compared without regard to case; only the first section of a
// name is looked at, and in it the first entry of a key. A value enclosed in a
// pair of like quotes loses them.

static constexpr size_t profile_size_limit = 1 << 20;

static bool is_profile_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
}

static std::string trimmed(const std::string& text) {
    size_t start = 0, end = text.size();
    while (start < end && is_profile_blank(text[start])) start++;
    while (end > start && is_profile_blank(text[end - 1])) end--;
    return text.substr(start, end - start);
}

static bool equal_any_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && same_text_any_case(a.c_str(), b.c_str(), a.size());
}

// The file's lines without their line feeds; false when it cannot be read
// (missing, or larger than any launcher ini).
static bool read_profile_lines(const char* path, std::vector<std::string>* lines) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, n);
        if (text.size() > profile_size_limit) break;
    }
    bool failed = std::ferror(f) != 0 || text.size() > profile_size_limit;
    std::fclose(f);
    if (failed) return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines->push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// A section header's name, when the trimmed line is one.
static bool section_name_of(const std::string& line, std::string* name) {
    if (line.empty() || line[0] != '[') return false;
    size_t close = line.rfind(']');
    if (close == std::string::npos) return false;
    *name = line.substr(1, close - 1);
    return true;
}

struct ProfileEntry {
    std::string key;
    bool has_value;
    std::string value;
};

static ProfileEntry entry_of(const std::string& line) {
    size_t equals = line.find('=');
    if (equals == std::string::npos) return {line, false, ""};
    std::string key = line.substr(0, equals);
    while (!key.empty() && is_profile_blank(key.back())) key.pop_back();
    size_t value_start = equals + 1;
    while (value_start < line.size() && is_profile_blank(line[value_start])) value_start++;
    return {key, true, line.substr(value_start)};
}

// The line range of the first section called `section`: [first, end) after
// its header; false when there is none.
static bool find_section(const std::vector<std::string>& lines, const std::string& section, size_t* header,
                         size_t* end) {
    std::string name;
    for (size_t i = 0; i < lines.size(); i++) {
        if (!section_name_of(trimmed(lines[i]), &name) || !equal_any_case(name, section)) continue;
        *header = i;
        size_t j = i + 1;
        while (j < lines.size() && !section_name_of(trimmed(lines[j]), &name)) j++;
        *end = j;
        return true;
    }
    return false;
}

static bool find_key(const std::vector<std::string>& lines, size_t first, size_t end, const std::string& key,
                     size_t* at) {
    for (size_t i = first; i < end; i++) {
        std::string line = trimmed(lines[i]);
        if (line.empty()) continue;
        if (equal_any_case(entry_of(line).key, key)) {
            *at = i;
            return true;
        }
    }
    return false;
}

static void copy_cut(const std::string& text, char* out, int32_t size) {
    if (size <= 0) return;
    size_t n = text.size() < size_t(size) - 1 ? text.size() : size_t(size) - 1;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

static void profile_read(const char* path, const char* section, const char* key, const char* fallback, char* out,
                         int32_t size) {
    std::string fallback_text = fallback ? fallback : "";
    while (!fallback_text.empty() && fallback_text.back() == ' ') fallback_text.pop_back();
    std::vector<std::string> lines;
    size_t header, end, at;
    std::string wanted_key = trimmed(key);
    if (wanted_key.empty() || !read_profile_lines(path, &lines) ||
        !find_section(lines, trimmed(section), &header, &end) || !find_key(lines, header + 1, end, wanted_key, &at)) {
        copy_cut(fallback_text, out, size);
        return;
    }
    ProfileEntry entry = entry_of(trimmed(lines[at]));
    if (!entry.has_value) {
        copy_cut(fallback_text, out, size);
        return;
    }
    std::string value = entry.value;
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
        value = value.substr(1, value.size() - 2);
    copy_cut(value, out, size);
}

// Writes the whole file to a temporary one beside it and moves that over it.
static int32_t write_profile_lines(const char* path, const std::vector<std::string>& lines) {
    std::string temporary = std::string(path) + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) return -1;
    for (const std::string& line : lines) {
        std::fwrite(line.data(), 1, line.size(), f);
        std::fputc('\n', f);
    }
    bool failed = std::ferror(f) != 0;
    failed = std::fclose(f) != 0 || failed;
    if (failed || replace_file(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return -1;
    }
    return 0;
}

static int32_t profile_write(const char* path, const char* section, const char* key, const char* value) {
    std::string section_name = trimmed(section), key_name = trimmed(key);
    if (section_name.empty() || key_name.empty()) return -1;
    const char* v = value ? value : "";
    while (*v && is_profile_blank(*v)) v++;
    std::vector<std::string> lines;
    if (!read_profile_lines(path, &lines)) {
        lines.clear();
        std::error_code error;
        if (fs::exists(path, error)) return -1;   // there, but not readable: leave it alone
    }
    size_t header, end, at;
    if (!find_section(lines, section_name, &header, &end)) {
        lines.push_back("[" + section_name + "]");
        lines.push_back(key_name + "=" + v);
    } else if (find_key(lines, header + 1, end, key_name, &at)) {
        lines[at] = entry_of(trimmed(lines[at])).key + "=" + v;
    } else {
        size_t insert = end;
        while (insert > header + 1 && trimmed(lines[insert - 1]).empty()) insert--;
        lines.insert(lines.begin() + long(insert), key_name + "=" + v);
    }
    return write_profile_lines(path, lines);
}

// ---- Everything else is absent ----

static int32_t no_dialog(const char*, const char*, const char*, char* out, int32_t size) {
    if (size > 0) out[0] = 0;
    return -1;
}

static uint64_t steady_ticks() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}
static uint64_t steady_frequency() { return 1000000000u; }
static void sleep_ms(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
static void nothing() {}

static int32_t no_window_open(const char*, int32_t, int32_t) { return -1; }
static int32_t no_window() { return 0; }
static void no_title(const char*) {}
static void no_client_size(int32_t* width, int32_t* height) { *width = *height = 0; }
static int32_t not_pressed(int32_t) { return 0; }
static int32_t no_pad(PadState*) { return -1; }
static int32_t no_gpu(const uint32_t*, int32_t, int32_t) { return -1; }
static int32_t no_gpu_init() { return -1; }
static int32_t no_fullscreen(int32_t) { return -1; }
static void no_gdi(const uint32_t*, int32_t, int32_t, const GdiLayout*) {}
static int32_t no_sound_open(int32_t, int32_t) { return -1; }
static int32_t buffer_done(int32_t) { return 1; }
static void no_queue(int32_t, const int16_t*, int32_t) {}
static char* no_http(const char*, uint64_t, uint64_t* length, int32_t) {
    if (length) *length = 0;
    return nullptr;
}
static int32_t no_process(const char*, const char*, const char*) { return -1; }
static int32_t no_system_folder(char* out, int32_t size) {
    if (size > 0) out[0] = 0;
    return -1;
}
static uint32_t no_process_id() { return 0; }
static int32_t no_sha256(const uint8_t*, uint64_t, uint8_t*) { return -1; }
static int32_t no_verify(const uint8_t*, const uint8_t*, const uint8_t*) { return 0; }

Platform headless_platform() {
    Platform p{};
    p.message_box = no_message_box;
    p.ask_box = no_answer;
    p.exit_process = exit_process;
    p.module_path = module_path;
    p.make_folder = make_folder;
    p.list_folder = list_folder;
    p.remove_empty_folder = remove_empty_folder;
    p.replace_file = replace_file;
    p.open_regular_file = open_regular_file;
    p.seek_file = seek_file;
    p.file_length = file_length;
    p.ini_read = profile_read;
    p.ini_write = profile_write;
    p.choose_file = no_dialog;
    p.clock_ticks = steady_ticks;
    p.clock_frequency = steady_frequency;
    p.sleep_ms = sleep_ms;
    p.request_timer_resolution = nothing;
    p.window_prepare = nothing;
    p.window_open = no_window_open;
    p.window_exists = no_window;
    p.window_set_title = no_title;
    p.window_client_size = no_client_size;
    p.screen_height = no_window;
    p.window_set_fullscreen = no_fullscreen;
    p.pump_messages = nothing;
    p.quit_requested = no_window;
    p.key_down = not_pressed;
    p.pad_state = no_pad;
    p.gpu_init = no_gpu_init;
    p.gpu_present = no_gpu;
    p.gdi_present = no_gdi;
    p.sound_open = no_sound_open;
    p.sound_buffer_done = buffer_done;
    p.sound_queue = no_queue;
    p.http_get = no_http;
    p.start_process = no_process;
    p.system_folder = no_system_folder;
    p.process_id = no_process_id;
    p.sha256 = no_sha256;
    p.verify_p256 = no_verify;
    return p;
}

#ifndef _WIN32
Platform native_platform() { return headless_platform(); }
void attach_parent_console() {}
#endif

Platform platform = headless_platform();
