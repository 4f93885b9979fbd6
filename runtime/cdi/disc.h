// The disc image: the CD-i label, the directory walk into a flat file table,
// whole-file and raw-sector reads.
#pragma once

#include <cstdint>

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

int disc_open(const char* path);                     // 0, or -1 on failure
const DiscFileEntry* disc_find_file(const char* name);   // case-insensitive; null when none
const DiscFileEntry* disc_file_at(int index);
int32_t disc_file_count();
// Reads the whole file into a new host buffer (owned and freed by the caller
// with delete[]) of at least ceil(size / 2048) * 2048 bytes.
int disc_read_file(const DiscFileEntry* entry, uint8_t** buffer, uint32_t* size);
void disc_read_sector(uint32_t lsn, uint8_t out[raw_sector_size]);
