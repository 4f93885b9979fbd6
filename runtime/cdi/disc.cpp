// The disc image reader: one image file open for the whole run, its CD-i
// label, path table and directories walked once into a flat file table.
//
// The image is outside input. Everything the walk takes from it is checked
// before use: the path table and the root must lie inside the image,
// directory records inside their sector, the tree is bounded in depth and in
// the number of directories, and a directory met twice (a cycle) ends the
// walk. Any such fault fails the open with its reason logged. Images are often
// ripped without their last sectors: a directory or file that runs past the
// end is kept, with a log line, and its missing sectors read as zeros. Sizes
// are the disc's word, so a whole-file read is checked against what the
// caller can hold before anything is allocated.
#include "runtime/cdi/disc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "runtime/host_services.h"
#include "runtime/machine/log.h"

static FILE* image_file;
static uint64_t image_sectors;    // whole sectors in the image
static uint64_t image_position;   // file offset after the last read
static constexpr uint64_t position_unknown = ~uint64_t(0);

static DiscFileEntry file_table[disc_file_capacity];
static int32_t file_count;

static constexpr int max_directory_depth = 16;
static constexpr int max_directories = 256;
static constexpr uint64_t max_directory_sectors = 64;

std::FILE* open_regular_file(const char* path, const char* mode, const char** reason) {
    const char* ignored;
    if (!reason) reason = &ignored;
    *reason = nullptr;
    if (!path) {
        *reason = "not found";
        return nullptr;
    }
    return host_services.open_regular_file(path, mode, reason);
}

static uint32_t clamp32(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value); }

static uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
static uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

static uint64_t sectors_of(uint32_t size) { return (uint64_t(size) + sector_data_size - 1) / sector_data_size; }

uint64_t disc_image_sector_count() { return image_sectors; }

static bool extent_inside(uint32_t lsn, uint32_t size) { return uint64_t(lsn) + sectors_of(size) <= image_sectors; }

// The sectors read last, by sector number modulo the entries: run-ahead reads
// the sectors of the fields it runs ahead again when the real fields come to
// them, and a sector read from the cache needs no system call. Emptied when
// the image is closed.
static constexpr int sector_cache_entries = 16;
struct CachedSector {
    uint64_t lsn_plus_one;   // 0: empty
    uint8_t bytes[raw_sector_size];
};
static CachedSector sector_cache[sector_cache_entries];

void disc_read_sector(uint64_t lsn, uint8_t out[raw_sector_size]) {
    if (!image_file || lsn >= image_sectors) {
        std::memset(out, 0, raw_sector_size);
        return;
    }
    CachedSector& cached = sector_cache[lsn % sector_cache_entries];
    if (cached.lsn_plus_one == lsn + 1) {
        std::memcpy(out, cached.bytes, raw_sector_size);
        return;
    }
    uint64_t offset = lsn * raw_sector_size;
    if (offset != image_position && host_services.seek_file(image_file, offset) != 0) {
        image_position = position_unknown;
        std::memset(out, 0, raw_sector_size);
        return;
    }
    if (std::fread(out, 1, raw_sector_size, image_file) != size_t(raw_sector_size)) {
        std::clearerr(image_file);
        image_position = position_unknown;
        std::memset(out, 0, raw_sector_size);
        return;
    }
    image_position = offset + raw_sector_size;
    cached.lsn_plus_one = lsn + 1;
    std::memcpy(cached.bytes, out, raw_sector_size);
}

// ---- the directory walk

struct DirectoryWalk {
    uint32_t visited[max_directories];
    int32_t visited_count;
};

static bool walk_directory(uint32_t lsn, uint32_t size, int depth, DirectoryWalk& walk) {
    if (depth > max_directory_depth) {
        log_message(1, "disc: directory tree deeper than %d levels (at lsn %u)", max_directory_depth, lsn);
        return false;
    }
    for (int32_t i = 0; i < walk.visited_count; i++) {
        if (walk.visited[i] == lsn) {
            log_message(1, "disc: directory at lsn %u met twice (a cycle)", lsn);
            return false;
        }
    }
    if (walk.visited_count == max_directories) {
        log_message(1, "disc: more than %d directories", max_directories);
        return false;
    }
    walk.visited[walk.visited_count++] = lsn;
    if (sectors_of(size) > max_directory_sectors) {
        log_message(1, "disc: directory at lsn %u too large (%u bytes)", lsn, size);
        return false;
    }
    if (!extent_inside(lsn, size))
        log_message(1, "disc: directory at lsn %u (%u bytes) runs past the end of the image (%u sectors); "
                       "its missing sectors read as zeros",
                    lsn, size, clamp32(image_sectors));

    uint8_t raw[raw_sector_size];
    uint32_t sectors = uint32_t(sectors_of(size));
    for (uint32_t s = 0; s < sectors; s++) {
        uint32_t sector_lsn = lsn + s;
        disc_read_sector(sector_lsn, raw);
        const uint8_t* data = raw + sector_user_offset;
        uint32_t offset = 0;
        while (offset < uint32_t(sector_data_size)) {
            const uint8_t* record = data + offset;
            uint32_t length = record[0];
            if (length == 0) break;
            if (offset + 33 > uint32_t(sector_data_size)) {
                log_message(1, "disc: directory record at lsn %u offset %u runs past the sector", sector_lsn, offset);
                return false;
            }
            uint32_t name_length = record[32];
            if (offset + 33 + name_length > uint32_t(sector_data_size)) {
                log_message(1, "disc: name of directory record at lsn %u offset %u runs past the sector", sector_lsn,
                            offset);
                return false;
            }
            if (length < 33 + name_length) {
                log_message(1, "disc: directory record at lsn %u offset %u too short for its name (%u bytes)",
                            sector_lsn, offset, length);
                return false;
            }
            if (offset + length > uint32_t(sector_data_size)) {
                log_message(1, "disc: directory record at lsn %u offset %u runs past the sector", sector_lsn, offset);
                return false;
            }

            DiscFileEntry entry{};
            std::memcpy(entry.name, record + 33, name_length < 31 ? name_length : 31);
            entry.lsn = be32(record + 6);
            entry.size = be32(record + 14);
            uint32_t system_use = (33 + name_length + 1) & ~1u;
            if (system_use + 6 <= length) entry.attributes = be16(record + system_use + 4);
            if (system_use + 9 <= length) entry.file_number = record[system_use + 8];
            offset += length;

            if (name_length == 1 && (record[33] == 0 || record[33] == 1)) continue;
            if (entry.attributes & 0x8000) {
                if (!walk_directory(entry.lsn, entry.size, depth + 1, walk)) return false;
                continue;
            }
            if (file_count == disc_file_capacity) continue;
            if (!extent_inside(entry.lsn, entry.size))
                log_message(1, "disc: file %s (lsn %u, %u bytes) runs past the end of the image (%u sectors); "
                               "its missing sectors read as zeros",
                            entry.name, entry.lsn, entry.size, clamp32(image_sectors));
            file_table[file_count++] = entry;
        }
    }
    return true;
}

static void close_image() {
    for (CachedSector& cached : sector_cache) cached.lsn_plus_one = 0;
    if (image_file) std::fclose(image_file);
    image_file = nullptr;
    image_sectors = 0;
    image_position = position_unknown;
}

static int fail_open() {
    close_image();
    file_count = 0;
    return -1;
}

int disc_open(const char* path) {
    close_image();
    file_count = 0;
    if (!path) return -1;
    const char* reason = nullptr;
    image_file = open_regular_file(path, "rb", &reason);
    if (!image_file) {
        if (reason && std::strcmp(reason, "not a regular file") == 0)
            log_message(1, "disc: %s is not a regular file", path);
        return -1;
    }
    std::setvbuf(image_file, nullptr, _IONBF, 0);
    image_sectors = host_services.file_length(image_file) / raw_sector_size;

    uint8_t raw[raw_sector_size];
    disc_read_sector(16, raw);
    if (std::memcmp(raw + sector_user_offset + 1, "CD-I ", 5) != 0) {
        log_message(1, "not a CD-i disc");
        return fail_open();
    }
    uint32_t path_table_lsn = be32(raw + sector_user_offset + 148);
    if (path_table_lsn >= image_sectors) {
        log_message(1, "disc: path table at lsn %u lies outside the image (%u sectors)", path_table_lsn,
                    clamp32(image_sectors));
        return fail_open();
    }
    disc_read_sector(path_table_lsn, raw);
    uint32_t root_lsn = be32(raw + sector_user_offset + 2);
    if (root_lsn >= image_sectors) {
        log_message(1, "disc: root directory at lsn %u lies outside the image (%u sectors)", root_lsn,
                    clamp32(image_sectors));
        return fail_open();
    }
    disc_read_sector(root_lsn, raw);
    const uint8_t* self = raw + sector_user_offset;
    if (self[0] < 33) {
        log_message(1, "disc: root directory at lsn %u has no self record", root_lsn);
        return fail_open();
    }
    uint32_t root_size = be32(self + 14);

    DirectoryWalk walk{};
    if (!walk_directory(root_lsn, root_size, 0, walk)) return fail_open();

    for (int32_t i = 0; i < file_count; i++) {
        const DiscFileEntry& e = file_table[i];
        log_message(1, "disc: %-14s lsn %6u size %9u fnum %u", e.name, e.lsn, e.size, e.file_number);
    }
    return 0;
}

static bool same_name(const char* a, const char* b) {
    for (;; a++, b++) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
        if (x == 0) return true;
    }
}

const DiscFileEntry* disc_find_file(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < file_count; i++)
        if (same_name(file_table[i].name, name)) return &file_table[i];
    return nullptr;
}

const DiscFileEntry* disc_file_at(int index) {
    if (index < 0 || index >= file_count) return nullptr;
    return &file_table[index];
}

int32_t disc_file_count() { return file_count; }

int disc_read_file(const DiscFileEntry* entry, uint32_t limit, uint8_t** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    if (!entry) return -1;
    if (entry->size > limit) {
        log_message(1, "disc: file %s (%u bytes) is larger than the %u bytes that can hold it", entry->name,
                    entry->size, limit);
        return -1;
    }
    uint64_t sectors = sectors_of(entry->size);
    size_t bytes = size_t(sectors * sector_data_size);
    uint8_t* data = new (std::nothrow) uint8_t[bytes ? bytes : 1];
    if (!data) {
        log_message(1, "disc: out of memory reading %s (%u bytes)", entry->name, entry->size);
        return -1;
    }
    uint8_t raw[raw_sector_size];
    for (uint64_t i = 0; i < sectors; i++) {
        disc_read_sector(entry->lsn + i, raw);
        std::memcpy(data + i * sector_data_size, raw + sector_user_offset, sector_data_size);
    }
    *buffer = data;
    *size = entry->size;
    return 0;
}
