#include "runtime/machine/machine_state.h"

#include <cstring>

CpuState cpu;
alignas(64) uint8_t guest_ram[guest_ram_size];
uint8_t guest_dirty_pages[guest_page_count + 1];
uint32_t expected_a5;

bool guest_memory_allocated;

void set_ccr_byte(uint8_t ccr) {
    cpu.flag_x = (ccr >> 4) & 1;
    cpu.flag_n = (ccr >> 3) & 1;
    cpu.flag_z = (ccr >> 2) & 1;
    cpu.flag_v = (ccr >> 1) & 1;
    cpu.flag_c = ccr & 1;
}

void set_status_register(uint16_t sr) {
    cpu.sr_system = uint8_t(sr >> 8) & sr_system_mask;
    set_ccr_byte(uint8_t(sr));
}

// Guest memory is static storage, zero when the program starts, and every
// write marks its page. While no mark has been cleared since the start, a
// memory with no page marked is still all zero and needs no clearing (which
// would make the system back all 16 MiB with memory at once).
static bool marks_cover_every_write = true;

static bool any_page_marked() {
    for (uint8_t flag : guest_dirty_pages)
        if (flag) return true;
    return false;
}

void guest_memory_init() {
    if (!marks_cover_every_write || any_page_marked()) std::memset(guest_ram, 0, sizeof guest_ram);
    std::memset(guest_dirty_pages, 1, sizeof guest_dirty_pages);
    guest_memory_allocated = true;
}

uint32_t guest_dirty_clears;

void guest_clear_dirty_pages() {
    marks_cover_every_write = false;
    guest_dirty_clears += 1;
    std::memset(guest_dirty_pages, 0, sizeof guest_dirty_pages);
}

// Page p of guest_ram and of a copy: the spare entry past the last page
// stands for the spare bytes.
static size_t page_bytes(uint32_t p) { return p < guest_page_count ? guest_page_size : guest_ram_size - guest_memory_size; }

static bool in_step(const GuestMemoryCopy& copy) { return copy.in_step && copy.clears_seen == guest_dirty_clears; }

// The first marked entry from entry p on, or the count of entries when there
// is none: the marks are read eight at a time (the lowest address first in a
// little-endian word), since only a few pages are marked between a take and
// a put-back.
inline constexpr uint32_t mark_entries = guest_page_count + 1;
static uint32_t next_marked(uint32_t p) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    for (; p + 8 <= mark_entries; p += 8) {
        uint64_t word;
        std::memcpy(&word, guest_dirty_pages + p, 8);
        if (word) return p + uint32_t(__builtin_ctzll(word)) / 8;
    }
    while (p < mark_entries && !guest_dirty_pages[p]) p++;
    return p;
}

static void clear_marks_for(GuestMemoryCopy& copy) {
    guest_clear_dirty_pages();
    copy.clears_seen = guest_dirty_clears;
    copy.in_step = true;
}

void guest_copy_take(GuestMemoryCopy& copy) {
    const bool marked_only = in_step(copy);
    for (uint32_t p = marked_only ? next_marked(0) : 0; p < mark_entries; p = marked_only ? next_marked(p + 1) : p + 1) {
        const size_t offset = size_t(p) << guest_page_shift, n = page_bytes(p);
        // Unchanged pages are left alone, so that pages never written stay
        // unbacked in both.
        if (!marked_only && std::memcmp(copy.bytes + offset, guest_ram + offset, n) == 0) continue;
        std::memcpy(copy.bytes + offset, guest_ram + offset, n);
    }
    clear_marks_for(copy);
}

void guest_copy_put_back(GuestMemoryCopy& copy) {
    if (!in_step(copy)) {
        std::memcpy(guest_ram, copy.bytes, guest_ram_size);
    } else {
        for (uint32_t p = next_marked(0); p < mark_entries; p = next_marked(p + 1)) {
            const size_t offset = size_t(p) << guest_page_shift;
            std::memcpy(guest_ram + offset, copy.bytes + offset, page_bytes(p));
        }
    }
    clear_marks_for(copy);
}

static void mark_pages(uint32_t offset, size_t n) {
    if (n == 0) return;
    std::memset(guest_dirty_pages + (offset >> guest_page_shift), 1,
                ((offset + n - 1) >> guest_page_shift) - (offset >> guest_page_shift) + 1);
}

// Splits [address, address + length) at the 16 MiB boundary and hands each
// piece, as an offset into guest_ram and a size, to `piece`.
template <typename Piece>
static void for_each_guest_piece(uint32_t address, size_t length, Piece piece) {
    uint32_t offset = address & guest_address_mask;
    size_t done = 0;
    while (done < length) {
        size_t room = guest_memory_size - offset;
        size_t n = length - done < room ? length - done : room;
        piece(offset, done, n);
        done += n;
        offset = 0;
    }
}

void guest_copy_in(uint32_t address, const void* source, size_t length) {
    const uint8_t* from = static_cast<const uint8_t*>(source);
    for_each_guest_piece(address, length,
                         [&](uint32_t offset, size_t done, size_t n) {
                             mark_pages(offset, n);
                             std::memcpy(guest_ram + offset, from + done, n);
                         });
}

void guest_copy_out(void* destination, uint32_t address, size_t length) {
    uint8_t* to = static_cast<uint8_t*>(destination);
    for_each_guest_piece(address, length,
                         [&](uint32_t offset, size_t done, size_t n) { std::memcpy(to + done, guest_ram + offset, n); });
}

void guest_fill(uint32_t address, uint8_t value, size_t length) {
    for_each_guest_piece(address, length,
                         [&](uint32_t offset, size_t, size_t n) {
                             mark_pages(offset, n);
                             std::memset(guest_ram + offset, value, n);
                         });
}

static void put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = uint8_t(v >> (8 * i));
}
static void put_le64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; i++) p[i] = uint8_t(v >> (8 * i));
}
static uint32_t get_le32(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | p[i];
    return v;
}
static uint64_t get_le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | p[i];
    return v;
}

void cpu_to_record(uint8_t record[cpu_record_size]) {
    std::memset(record, 0, cpu_record_size);
    for (int i = 0; i < 8; i++) put_le32(record + 4 * i, cpu.d[i]);
    for (int i = 0; i < 8; i++) put_le32(record + 32 + 4 * i, cpu.a[i]);
    put_le32(record + 64, cpu.pc);
    record[68] = cpu.flag_x;
    record[69] = cpu.flag_n;
    record[70] = cpu.flag_z;
    record[71] = cpu.flag_v;
    record[72] = cpu.flag_c;
    record[73] = cpu.sr_system;
    put_le64(record + 80, uint64_t(cpu.instruction_count));
    put_le64(record + 88, uint64_t(cpu.event_deadline));
    put_le32(record + 96, uint32_t(cpu.yield_requested));
}

void cpu_from_record(const uint8_t record[cpu_record_size]) {
    for (int i = 0; i < 8; i++) cpu.d[i] = get_le32(record + 4 * i);
    for (int i = 0; i < 8; i++) cpu.a[i] = get_le32(record + 32 + 4 * i);
    cpu.pc = get_le32(record + 64);
    cpu.flag_x = record[68] & 1;
    cpu.flag_n = record[69] & 1;
    cpu.flag_z = record[70] & 1;
    cpu.flag_v = record[71] & 1;
    cpu.flag_c = record[72] & 1;
    cpu.sr_system = record[73] & sr_system_mask;
    cpu.instruction_count = int64_t(get_le64(record + 80));
    cpu.event_deadline = int64_t(get_le64(record + 88));
    cpu.yield_requested = int32_t(get_le32(record + 96));
    idle_pass_epoch += 1;
}
