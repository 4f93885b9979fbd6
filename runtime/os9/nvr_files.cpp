// NVR files as host files in the saves folder. Each open works on its own
// copy of the file, read whole at the open; a changed copy replaces the host
// file in one step (a temporary file renamed over it) when the last path that
// shares it is closed. A crash, a kill or a state load before that close
// leaves the host file as it was.
//
// Deleting a save file (a name ending "nvri") moves its host file to a backup
// beside it ("#backup" is in no NVR name, so neither the free-space answer
// nor any guest open sees it). The completed close of a new file of that name
// drops the backup; a failed create or write-back of it puts the backup back
// at once, and one whose file is missing is put back at the next kernel
// set-up. A save that cannot be moved to its backup stays in place until its
// new file replaces it. So a save that deletes the old file first and then
// fails keeps the old save.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/cdi/disc.h"
#include "runtime/host_services.h"
#include "runtime/machine/log.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/nvr_files.h"
#include "runtime/os9/kernel.h"

char nvr_folder[nvr_folder_capacity] = "./saves";

static NvrFile nvr_files[path_capacity];

// No NVR file may grow beyond this (the store reports 8 KiB).
inline constexpr uint32_t nvr_file_limit = 0x100000;

static std::string host_path_of(const char* nvr_name) {
    return std::string(nvr_folder) + "/nvr_" + nvr_name;
}

static constexpr char backup_suffix[] = "#backup";

static std::string backup_path_of(const std::string& host_path) { return host_path + backup_suffix; }

static bool ends_with_nvri(const char* name) {
    size_t n = std::strlen(name);
    return n >= 4 && std::strcmp(name + n - 4, "nvri") == 0;
}

bool nvr_name_valid(const char* name) {
    size_t n = std::strlen(name);
    if (n < 1 || n > 31) return false;
    for (size_t i = 0; i < n; i++) {
        char c = name[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
        if (c == '.' && i + 1 < n && name[i + 1] == '.') return false;
    }
    // Windows drops a trailing dot from file names: "x." would be "x" there.
    return name[n - 1] != '.';
}

// Writes a whole host file through a temporary file beside it, renamed over
// it (its data on disk first, see replace_file) after a checked close. On
// failure the old file is left as it was and `reason` says what failed.
static bool replace_host_file(const std::string& path, const uint8_t* data, size_t size, std::string* reason) {
    std::string temp = path + "~";   // '~' is in no NVR name: no guest file can be the temporary
    errno = 0;
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        *reason = std::string("cannot create ") + temp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    ok = std::fflush(f) == 0 && ok;
    ok = !std::ferror(f) && ok;
    int error = errno;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        *reason = std::string("writing ") + temp + " failed: " + std::strerror(error ? error : errno);
    } else if (host_services.replace_file(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        *reason = "it could not replace the file";
    }
    if (!ok) std::remove(temp.c_str());
    return ok;
}

// Reads a whole host file; false when it is missing, is no regular file,
// cannot be read or is too large. A FIFO or device of that name is not opened
// (the open does not wait for it either).
static bool read_host_file(const std::string& path, std::vector<uint8_t>& out, bool* too_large) {
    *too_large = false;
    std::FILE* f = open_regular_file(path.c_str(), "rb", nullptr);
    if (!f) return false;
    out.clear();
    uint8_t chunk[4096];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, f);
        if (out.size() + got > nvr_file_limit) {
            *too_large = true;
            ok = false;
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

static std::filesystem::file_type type_of(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::symlink_status(std::filesystem::path(path), ignored).type();
}

static bool is_regular(const std::string& path) { return type_of(path) == std::filesystem::file_type::regular; }

// Puts a save's backup (a regular file) back when nothing is at its name;
// true when it is back.
static bool put_back_backup(const std::string& path) {
    const std::string backup = backup_path_of(path);
    if (!is_regular(backup) || type_of(path) != std::filesystem::file_type::not_found) return false;
    if (host_services.replace_file(backup.c_str(), path.c_str()) != 0) {
        log_message(1, "NVR file %s could not be put back from its backup", path.c_str());
        return false;
    }
    log_message(1, "NVR file %s put back from its backup", path.c_str());
    return true;
}

// A file of the guest that could not be written: the host tells the player,
// and a save deleted for it has its old file back.
static void write_failed(const std::string& path) {
    put_back_backup(path);
    host_services.nvr_write_failed();
}

static NvrFile* file_of(int32_t handle) {
    if (handle < 1 || handle > path_capacity || nvr_files[handle - 1].users == 0) return nullptr;
    return &nvr_files[handle - 1];
}

int32_t nvr_file_open(const char* nvr_name, int32_t create, int32_t writable, uint32_t* error) {
    int32_t slot = -1;
    for (int32_t i = 0; i < path_capacity && slot < 0; i++)
        if (nvr_files[i].users == 0) slot = i;
    if (slot < 0) {
        *error = E_PthFul;
        return 0;
    }
    NvrFile& file = nvr_files[slot];
    file.host_path = host_path_of(nvr_name);
    file.bytes.clear();
    if (create) {
        // The file appears when the path is closed; see now that it can be written.
        std::string probe = file.host_path + "~";
        errno = 0;
        std::FILE* f = std::fopen(probe.c_str(), "wb");
        if (!f) {
            log_message(1, "NVR file %s cannot be created: %s", file.host_path.c_str(), std::strerror(errno));
            write_failed(file.host_path);
            *error = E_PNNF;
            return 0;
        }
        std::fclose(f);
        std::remove(probe.c_str());
    } else {
        bool too_large;
        if (!read_host_file(file.host_path, file.bytes, &too_large)) {
            if (too_large) {
                char shown[32];
                printable_copy(nvr_name, shown, sizeof shown);
                log_message(1, "NVR file '%s' is larger than %u bytes; not opened", shown, nvr_file_limit);
            }
            file.bytes.clear();
            *error = E_PNNF;
            return 0;
        }
    }
    file.users = 1;
    file.writable = create || writable;
    file.changed = create;   // a created file replaces any old one even when nothing is written
    file.created = create;
    file.position = 0;
    return slot + 1;
}

void nvr_file_share(int32_t handle) {
    if (NvrFile* file = file_of(handle)) file->users += 1;
}

uint32_t nvr_file_release(int32_t handle, int32_t write_back) {
    NvrFile* file = file_of(handle);
    if (!file) return 0;
    file->users -= 1;
    if (file->users > 0) return 0;
    uint32_t error = 0;
    std::string reason;
    if (write_back && file->writable && file->changed &&
        !replace_host_file(file->host_path, file->bytes.data(), file->bytes.size(), &reason)) {
        log_message(1, "NVR file %s was not written: %s", file->host_path.c_str(), reason.c_str());
        write_failed(file->host_path);
        error = E_Write;
    } else if (write_back && file->created) {
        std::remove(backup_path_of(file->host_path).c_str());   // the new file is in place
    }
    *file = NvrFile{};
    return error;
}

uint32_t nvr_file_read(int32_t handle, uint32_t address, uint32_t count, int32_t line) {
    NvrFile* file = file_of(handle);
    if (!file) return 0;
    uint32_t n = 0;
    while (n < count && file->position < file->bytes.size()) {
        uint8_t c = file->bytes[file->position++];
        guest_write8(address + n, c);
        n++;
        if (line && c == 0x0D) break;
    }
    return n;
}

uint32_t nvr_file_write(int32_t handle, uint32_t address, uint32_t count, int32_t line, uint32_t* written) {
    *written = 0;
    NvrFile* file = file_of(handle);
    if (!file) return 0;
    if (!file->writable) return E_BMode;
    uint32_t room = nvr_file_limit - (file->position < nvr_file_limit ? file->position : nvr_file_limit);
    uint32_t n = 0;
    for (bool ended = false; n < count && !ended;) {
        if (n == room) return E_Full;
        ended = line && guest_read8(address + n) == 0x0D;
        n++;
    }
    if (n == 0) return 0;
    if (file->position > file->bytes.size()) {
        file->bytes.resize(file->position, 0);
        file->changed = 1;
    }
    for (uint32_t i = 0; i < n; i++) {
        uint8_t c = guest_read8(address + i);
        uint32_t at = file->position + i;
        if (at < file->bytes.size()) {
            if (file->bytes[at] != c) file->changed = 1;
            file->bytes[at] = c;
        } else {
            file->bytes.push_back(c);
            file->changed = 1;
        }
    }
    file->position += n;
    *written = n;
    return 0;
}

void nvr_file_seek(int32_t handle, uint32_t position) {
    NvrFile* file = file_of(handle);
    // A signed offset from the start: a negative one leaves the position, as a failed seek does.
    if (file && int32_t(position) >= 0) file->position = position;
}

uint32_t nvr_file_size(int32_t handle) {
    NvrFile* file = file_of(handle);
    return file ? uint32_t(file->bytes.size()) : 0;
}

uint32_t nvr_file_position(int32_t handle) {
    NvrFile* file = file_of(handle);
    return file ? file->position : 0;
}

uint32_t nvr_remove(const char* nvr_name) {
    std::string path = host_path_of(nvr_name);
    if (ends_with_nvri(nvr_name) && is_regular(path)) {
        // The file being deleted is the newer save: an older backup gives way.
        if (host_services.replace_file(path.c_str(), backup_path_of(path).c_str()) == 0) return 0;
        // Never deleted without its backup: the new file replaces it at its
        // close, as every write does, or a failed save leaves it as it was.
        log_message(1, "NVR file %s could not be moved to its backup; it stays until a new file replaces it",
                    path.c_str());
        return 0;
    }
    errno = 0;
    // A file that was not there counts as removed; one that stays is an error.
    if (std::remove(path.c_str()) == 0 || errno == ENOENT) return 0;
    return E_Write;
}

uint32_t nvr_free_space() {
    // Every save file of the game in the saves folder, whatever this run has
    // touched: a regular file "nvr_X" with X a valid NVR name ending "nvri".
    // Temporaries ("~" is in no NVR name) and other files are left out.
    namespace fs = std::filesystem;
    int64_t used = 0;
    std::error_code error;
    fs::directory_iterator it(fs::path(nvr_folder), error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.compare(0, 4, "nvr_") != 0) continue;
        const char* name = file.c_str() + 4;
        if (!ends_with_nvri(name) || !nvr_name_valid(name)) continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored)) continue;
        const uintmax_t length = it->file_size(ignored);
        if (ignored) continue;
        used += int64_t(length < uintmax_t(nvr_capacity) ? length : uintmax_t(nvr_capacity)) + 64;
        if (used >= nvr_capacity) break;
    }
    return used >= nvr_capacity ? 0 : uint32_t(nvr_capacity - used);
}

bool write_csd_file() {
    static const char* const lines[] = {
        "0::RV=\"1.1\":",         "1:/cd:SP#27:",    "2:/ap:AD#27:",  "3:/vid:PL#2:LI=\"525\":TV:",
        "4:/nvr:SZ#8:",           "5:/ptr:CL=\"d\":", "6:CDDRIVE:SK#3:", "8:MONITOR:LI=\"525\":",
    };
    std::string text;
    for (const char* line : lines) {
        text += line;
        text += '\r';
    }
    const std::string path = host_path_of("csd");
    // A file that holds these bytes already is left alone: no write, no flush.
    std::vector<uint8_t> present;
    bool too_large;
    if (read_host_file(path, present, &too_large) && present.size() == text.size() &&
        std::memcmp(present.data(), text.data(), text.size()) == 0)
        return true;
    std::string ignored;   // nothing is reported when it cannot be written
    return replace_host_file(path, reinterpret_cast<const uint8_t*>(text.data()), text.size(), &ignored);
}

void nvr_restore_backups() {
    namespace fs = std::filesystem;
    const size_t suffix = sizeof backup_suffix - 1;
    std::vector<std::string> backups, temporaries;
    std::error_code error;
    fs::directory_iterator it(fs::path(nvr_folder), error);
    for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string file = it->path().filename().string();
        if (file.size() <= 4 || file.compare(0, 4, "nvr_") != 0) continue;
        if (file.size() > 4 + suffix && file.compare(file.size() - suffix, suffix, backup_suffix) == 0) {
            std::string name = file.substr(4, file.size() - 4 - suffix);
            if (nvr_name_valid(name.c_str()) && ends_with_nvri(name.c_str())) backups.push_back(name);
        } else if (file.back() == '~') {
            std::string name = file.substr(4, file.size() - 5);
            if (nvr_name_valid(name.c_str())) temporaries.push_back(name);
        }
    }
    // A temporary file left by a kill was never renamed into place: the file
    // it was to replace (or that file's backup) is the newest whole one.
    for (const std::string& name : temporaries) {
        std::string temp = host_path_of(name.c_str()) + "~";
        if (is_regular(temp) && std::remove(temp.c_str()) == 0)
            log_message(1, "NVR file %s left unfinished by the last run; removed", temp.c_str());
    }
    for (const std::string& name : backups) {
        std::string path = host_path_of(name.c_str());
        std::string backup = backup_path_of(path);
        if (!is_regular(backup)) continue;
        // A save in place came whole by its rename after the backup was made.
        if (is_regular(path)) {
            std::remove(backup.c_str());
            continue;
        }
        put_back_backup(path);
    }
}

std::vector<NvrFile> nvr_files_now() { return std::vector<NvrFile>(nvr_files, nvr_files + path_capacity); }

void nvr_files_put(const std::vector<NvrFile>& files) {
    for (size_t i = 0; i < files.size() && i < size_t(path_capacity); i++) nvr_files[i] = files[i];
}

void nvr_files_reset() {
    for (NvrFile& file : nvr_files) file = NvrFile{};
}

void close_nvr_files() {
    for (PathRecord& path : path_table) {
        if (path.type != path_nvr || path.nvr_file == 0) continue;
        nvr_file_release(path.nvr_file, 0);
        path.nvr_file = 0;
    }
}
