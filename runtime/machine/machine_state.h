// The emulated 68000 register file and the 16 MiB big-endian guest memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// One register file for the whole player; translated code, the interpreter,
// the kernel and the drivers all work on it in place.
struct CpuState {
    uint32_t d[8];
    uint32_t a[8];          // a[7] is the only stack pointer
    uint32_t pc;            // where the run loop resumes; translated code never touches it
    uint8_t flag_x;
    uint8_t flag_n;         // N, Z, V, C are adjacent in this order: one 32-bit
    uint8_t flag_z;         // store sets all four, one 16-bit store sets V and C
    uint8_t flag_v;
    uint8_t flag_c;
    uint8_t sr_system;      // T, S and interrupt mask; only the bits 0xA7 are kept
    int64_t instruction_count;
    int64_t event_deadline;
    int32_t yield_requested;
};

static_assert(offsetof(CpuState, flag_z) == offsetof(CpuState, flag_n) + 1);
static_assert(offsetof(CpuState, flag_v) == offsetof(CpuState, flag_n) + 2);
static_assert(offsetof(CpuState, flag_c) == offsetof(CpuState, flag_n) + 3);

extern CpuState cpu;
// Advanced whenever the registers are put back from a record (a state load,
// the end of run-ahead): what was measured of the machine's run before is
// not measured against after.
inline uint32_t idle_pass_epoch = 1;

inline constexpr uint8_t sr_system_mask = 0xA7;

// X<<4 | N<<3 | Z<<2 | V<<1 | C, and the 16-bit status register built on it.
inline uint8_t ccr_byte() {
    return uint8_t(cpu.flag_x << 4 | cpu.flag_n << 3 | cpu.flag_z << 2 | cpu.flag_v << 1 | cpu.flag_c);
}
inline uint16_t status_register() { return uint16_t(cpu.sr_system << 8 | ccr_byte()); }
void set_ccr_byte(uint8_t ccr);
void set_status_register(uint16_t sr);

// Guest memory: 16 MiB plus 16 spare bytes, so that a multi-byte access that
// starts in the last three bytes runs into the spare bytes instead of wrapping.
inline constexpr uint32_t guest_address_mask = 0xFFFFFF;
inline constexpr size_t guest_memory_size = 0x1000000;
inline constexpr size_t guest_ram_size = guest_memory_size + 16;

extern uint8_t guest_ram[guest_ram_size];

// Pages of guest memory written since the flags were last cleared: every write
// accessor and bulk helper marks the pages it touches, so that run-ahead and
// the test harness copy and compare only what changed. A write that starts in
// the last bytes of memory marks the spare entry past the last page.
inline constexpr uint32_t guest_page_shift = 12;
inline constexpr uint32_t guest_page_size = 1u << guest_page_shift;
inline constexpr uint32_t guest_page_count = uint32_t(guest_memory_size >> guest_page_shift);
extern uint8_t guest_dirty_pages[guest_page_count + 1];
inline void guest_mark_written(uint32_t masked_address, uint32_t width) {
    guest_dirty_pages[masked_address >> guest_page_shift] = 1;
    guest_dirty_pages[(masked_address + width - 1) >> guest_page_shift] = 1;
}
void guest_clear_dirty_pages();
// How many times the marks have been cleared: a user of the marks that finds
// the count changed since its own last clear knows that writes went unseen.
extern uint32_t guest_dirty_clears;

// A copy of the whole guest memory (guest_ram_size bytes, the spare bytes
// included) kept in step with it through the page marks, for going back to an
// earlier memory without copying what did not change. The copy's bytes
// belong to its owner; zero-filled bytes are a valid start.
struct GuestMemoryCopy {
    uint8_t* bytes;
    uint32_t clears_seen;   // guest_dirty_clears after the copy's last take or put-back
    bool in_step;           // the marks since then cover every difference
};
// Makes the copy equal to guest memory as it is now: only the marked pages
// when the copy is in step, else every page that differs. Clears the marks.
void guest_copy_take(GuestMemoryCopy& copy);
// Makes guest memory equal to the copy's last take again: only the pages
// marked since then when the copy is in step, else all of it. Writes no
// marks of its own, and clears them.
void guest_copy_put_back(GuestMemoryCopy& copy);

// Clears guest memory and marks it allocated. Called once by the start-up
// before any module is loaded; until then nothing may read or dump it.
void guest_memory_init();
extern bool guest_memory_allocated;

inline uint8_t guest_read8(uint32_t address) { return guest_ram[address & guest_address_mask]; }

// Multi-byte values are moved whole and put in host order by a byte swap,
// which is what assembling and splitting them byte by byte gives on the
// little-endian hosts this is built for.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
inline uint16_t guest_read16(uint32_t address) {
    uint16_t value;
    std::memcpy(&value, guest_ram + (address & guest_address_mask), 2);
    return __builtin_bswap16(value);
}

inline uint32_t guest_read32(uint32_t address) {
    uint32_t value;
    std::memcpy(&value, guest_ram + (address & guest_address_mask), 4);
    return __builtin_bswap32(value);
}

inline void guest_write8(uint32_t address, uint8_t value) {
    uint32_t masked = address & guest_address_mask;
    guest_dirty_pages[masked >> guest_page_shift] = 1;
    guest_ram[masked] = value;
}

inline void guest_write16(uint32_t address, uint16_t value) {
    uint32_t masked = address & guest_address_mask;
    guest_mark_written(masked, 2);
    const uint16_t swapped = __builtin_bswap16(value);
    std::memcpy(guest_ram + masked, &swapped, 2);
}

inline void guest_write32(uint32_t address, uint32_t value) {
    uint32_t masked = address & guest_address_mask;
    guest_mark_written(masked, 4);
    const uint32_t swapped = __builtin_bswap32(value);
    std::memcpy(guest_ram + masked, &swapped, 4);
}

// Bulk transfers between host buffers and guest memory. Every byte follows the
// addressing rule on its own (byte i goes to (address + i) & 0xFFFFFF), so no
// address or length taken from guest data can reach past guest_ram.
void guest_copy_in(uint32_t address, const void* source, size_t length);
void guest_copy_out(void* destination, uint32_t address, size_t length);
void guest_fill(uint32_t address, uint8_t value, size_t length);

// The guest memory map.
inline constexpr uint32_t bumper_module_address = 0x0E0000;
inline constexpr uint32_t main_module_address = 0x100000;
inline constexpr uint32_t free_memory_start = 0x140000;
inline constexpr uint32_t free_memory_end = 0xF00000;   // exclusive

// The main process's A5, fixed when process 1 is created.
extern uint32_t expected_a5;

// The register file as it is stored in state files: 104 bytes, little-endian.
inline constexpr size_t cpu_record_size = 104;
void cpu_to_record(uint8_t record[cpu_record_size]);
// Loads a record; flags are reduced to one bit and sr_system to its valid bits.
void cpu_from_record(const uint8_t record[cpu_record_size]);
// The clock a restored machine may carry: far enough below the top of its
// range that every time scheduled from it stays within 64 bits.
inline constexpr int64_t clock_limit = int64_t(1) << 62;
