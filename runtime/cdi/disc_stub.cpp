// No disc image reader yet: the disc holds no files.
#include <cstring>

#include "runtime/cdi/disc.h"

int disc_open(const char*) { return -1; }
const DiscFileEntry* disc_find_file(const char*) { return nullptr; }
const DiscFileEntry* disc_file_at(int) { return nullptr; }
int32_t disc_file_count() { return 0; }
int disc_read_file(const DiscFileEntry*, uint8_t** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    return 0;
}
void disc_read_sector(uint32_t, uint8_t out[raw_sector_size]) { std::memset(out, 0, raw_sector_size); }
