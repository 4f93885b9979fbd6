// The disc image: the CD-i label, the directory walk into a flat file table,
// whole-file and raw-sector reads.
#pragma once

#include <cstdint>
#include <cstdio>

struct DiscFileEntry {
    char name[32];       // at most 31 characters, case as on the disc
    uint32_t lsn;        // first sector
    uint32_t size;       // bytes
    uint8_t file_number; // subheader file number of its real-time sectors
    uint16_t attributes;
};

inline constexpr int disc_file_capacity = 64;
inline constexpr int raw_sector_size = 2352;
inline constexpr int sector_data_size = 2048;
inline constexpr int sector_user_offset = 24;   // user data follows sync, header and subheader

// Opens a file for reading (mode "rb" or "r") only when it is a regular file:
// a FIFO, a device or a folder would block at the open or at the first read,
// so it is refused before anything is read. Null when refused or not opened,
// with `*reason` (when given) "not found", "not a regular file" or "cannot be
// opened".
std::FILE* open_regular_file(const char* path, const char* mode, const char** reason);

// Opens a raw image of 2,352-byte sectors (a ".cue" sheet is resolved by the
// host first), checks the label and fills the file table. 0, or -1 with the
// reason logged when the image is damaged or not a regular file (no message
// when the file cannot be opened: the caller reports that). The image stays
// open for reads.
int disc_open(const char* path);
const DiscFileEntry* disc_find_file(const char* name);   // case-insensitive; null when none
const DiscFileEntry* disc_file_at(int index);            // null outside the table
int32_t disc_file_count();
// Reads the whole file into a new host buffer (owned and freed by the caller
// with delete[]) of at least ceil(size / 2048) * 2048 bytes, never null on
// success; sectors past the end of the image give zeros. A file larger than
// `limit` (what the caller can hold) is refused with a log line before
// anything is allocated or read. 0, or -1 (buffer null) for a null entry, a
// file over the limit or a failed allocation.
int disc_read_file(const DiscFileEntry* entry, uint32_t limit, uint8_t** buffer, uint32_t* size);
// The raw sector; all zeros for a sector that lies (wholly or partly) past the
// end of the image, or when no image is open. The sector number is taken in
// 64 bits, so that a file's start plus a sector within it never wraps round.
void disc_read_sector(uint64_t lsn, uint8_t out[raw_sector_size]);
// Whole sectors in the open image (0 when none is open).
uint64_t disc_image_sector_count();
