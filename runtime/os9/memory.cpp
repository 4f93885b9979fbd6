#include "runtime/os9/kernel.h"

std::vector<FreeBlock> free_list;
uint32_t ram_high_water = free_memory_start;

static uint32_t round_to_16(uint32_t size) { return (size + 15) & ~15u; }

uint32_t mem_alloc(uint32_t size, uint32_t* granted) {
    uint32_t n = round_to_16(size);
    if (n == 0) n = 16;
    for (size_t i = 0; i < free_list.size(); i++) {
        FreeBlock& block = free_list[i];
        if (block.size < n) continue;
        uint32_t address = block.start;
        block.start += n;
        block.size -= n;
        if (block.size == 0) free_list.erase(free_list.begin() + std::ptrdiff_t(i));
        guest_fill(address, 0, n);
        if (granted) *granted = n;
        if (address + n > ram_high_water) ram_high_water = address + n;
        return address;
    }
    return 0;
}

void mem_free(uint32_t address, uint32_t size) {
    uint32_t n = round_to_16(size);
    if (address == 0 || n == 0) return;
    size_t at = 0;
    while (at < free_list.size() && free_list[at].start < address) at++;
    free_list.insert(free_list.begin() + std::ptrdiff_t(at), FreeBlock{address, n});
    for (size_t i = 0; i + 1 < free_list.size();) {
        if (free_list[i].start + free_list[i].size == free_list[i + 1].start) {
            free_list[i].size += free_list[i + 1].size;
            free_list.erase(free_list.begin() + std::ptrdiff_t(i) + 1);
        } else {
            i++;
        }
    }
}

uint32_t mem_high_water() { return ram_high_water; }
