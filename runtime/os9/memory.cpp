/*
 * Guest memory is handed out first fit from a list of free blocks kept in ascending address order.
 * A request is cut from the front of the first block large enough, and a release goes back at its
 * sorted place and is merged with blocks it touches. The system calls at the end pass sizes in D0
 * and addresses in A2 to this pair. Module loading uses the same list.
 */
#include "runtime/machine/log.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/kernel.h"

std::vector<FreeBlock> free_list;
uint32_t ram_high_water = free_memory_start;

// The size in 16-byte units, in 64 bits so that a size near 4 GiB does not
// wrap round to a small one.
static uint64_t round_to_16(uint32_t size) { return (uint64_t(size) + 15) & ~uint64_t(15); }

// Returns 0 when no single block is large enough, leaving granted unwritten. A zero size takes 16
// bytes; one above 0xFFFFFFF0 rounds to 4 GiB and fails.
uint32_t mem_alloc(uint32_t size, uint32_t* granted) {
    uint64_t wanted = round_to_16(size);
    if (wanted == 0) wanted = 16;
    if (wanted > 0xFFFFFFFFu) return 0;
    uint32_t n = uint32_t(wanted);
    for (size_t i = 0; i < free_list.size(); i++) {
        FreeBlock& block = free_list[i];
        if (block.size < n) continue;
        uint32_t address = block.start;
        block.start += n;
        block.size -= n;
        // An empty block must not stay listed: a state restore rejects a free block of size 0.
        if (block.size == 0) free_list.erase(free_list.begin() + std::ptrdiff_t(i));
        guest_fill(address, 0, n);
        if (granted) *granted = n;
        if (address + n > ram_high_water) ram_high_water = address + n;
        return address;
    }
    return 0;
}

// Size is rounded as in mem_alloc, so freeing 0x21 bytes returns the 0x30 that were taken.
void mem_free(uint32_t address, uint32_t size) {
    uint64_t wanted = round_to_16(size);
    if (address == 0 || wanted == 0 || wanted > 0xFFFFFFFFu) return;
    uint32_t n = uint32_t(wanted);
    size_t at = 0;
    while (at < free_list.size() && free_list[at].start < address) at++;
    free_list.insert(free_list.begin() + std::ptrdiff_t(at), FreeBlock{address, n});
    // After a merge i stays put, so the grown block is tested against its new neighbour too.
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

static uint32_t request_memory(uint32_t return_pc, bool typed) {
    uint32_t size = cpu.d[0] == 0xFFFFFFFFu ? 0x40000 : cpu.d[0];
    uint32_t granted = 0;
    uint32_t address = mem_alloc(size, &granted);
    if (address == 0) return os9_error(E_MemFul, return_pc);
    if (log_level >= 2) {
        if (typed) log_message(2, "F$SRqCMem %x type %x -> %06x", size, cpu.d[1], address);
        else log_message(2, "F$SRqMem %x -> %06x", size, address);
    }
    cpu.d[0] = granted;
    cpu.a[2] = address;
    return os9_ok(return_pc);
}

uint32_t sys_srqmem(uint32_t return_pc) { return request_memory(return_pc, false); }
uint32_t sys_srqcmem(uint32_t return_pc) { return request_memory(return_pc, true); }

uint32_t sys_srtmem(uint32_t return_pc) {
    mem_free(cpu.a[2], cpu.d[0]);
    return os9_ok(return_pc);
}
