// NVR files: the host files of the NVR store in the saves folder, each open
// one shared by a path and its duplicates (handles from 1).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t nvr_capacity = 8192;

// An open NVR file: the copy of its host file that its paths work on.
struct NvrFile {
    int32_t users;      // paths sharing it (an open and its duplicates); 0: the slot is free
    int32_t writable;
    int32_t changed;    // differs from the host file
    int32_t created;    // made by a create: its completed close drops a backup
    uint32_t position;
    std::vector<uint8_t> bytes;
    std::string host_path;
    bool operator==(const NvrFile&) const = default;
};

// An NVR name as a host file: letters, digits, '.', '_', '-', 1 to 31
// characters, no "..", no trailing '.'.
bool nvr_name_valid(const char* name);
// The NVR free-space answer: 8,192 less, for every save file of the game in
// the saves folder, its length plus 64. The game's save files are the host
// files of the NVR names its own rule accepts (ending in "nvri").
uint32_t nvr_free_space();

// Opens the host file of an NVR name: for `create` a new empty file (which
// replaces an old one at the close), else a copy of the file as it is. The
// handle, or 0 with the OS-9 error in *error.
int32_t nvr_file_open(const char* nvr_name, int32_t create, int32_t writable, uint32_t* error);
void nvr_file_share(int32_t handle);
// Drops one user; the last one writes a changed file back. 0 or an error number.
uint32_t nvr_file_release(int32_t handle, int32_t write_back);
// Reads up to count bytes into guest memory (stopping after a CR for a line); the bytes read.
uint32_t nvr_file_read(int32_t handle, uint32_t address, uint32_t count, int32_t line);
// Writes up to count bytes from guest memory; 0 or an error number, *written the bytes.
uint32_t nvr_file_write(int32_t handle, uint32_t address, uint32_t count, int32_t line, uint32_t* written);
void nvr_file_seek(int32_t handle, uint32_t position);
uint32_t nvr_file_size(int32_t handle);
uint32_t nvr_file_position(int32_t handle);
// Removes the host file of an NVR name (a save file's moves to its backup);
// 0 or an error number.
uint32_t nvr_remove(const char* nvr_name);
// Writes the CSD file; false when it could not be written.
bool write_csd_file();
// Puts back every save file's backup whose host file is missing.
void nvr_restore_backups();
// Every open file's slot as it stands, and the same put back: for tests that
// run guest code twice from one state.
std::vector<NvrFile> nvr_files_now();
void nvr_files_put(const std::vector<NvrFile>& files);
// Forgets every NVR host file (at kernel set-up).
void nvr_files_reset();
