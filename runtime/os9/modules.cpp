// The module directory, module loading from the disc and the main module.
#include <cstring>

#include "runtime/cdi/disc.h"
#include "runtime/machine/log.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/kernel.h"

ModuleEntry module_directory[module_capacity];
int32_t module_count;

// The caller owns the buffer and frees it with delete[]. A failure leaves it null, so that
// delete[] is still harmless.
static int read_disc_file(const char* name, uint32_t limit, uint8_t** buffer, uint32_t* size) {
    *buffer = nullptr;
    *size = 0;
    const DiscFileEntry* file = disc_find_file(name);
    if (!file) return -1;
    if (disc_read_file(file, limit, buffer, size) != 0 || !*buffer) {
        delete[] *buffer;
        *buffer = nullptr;
        return -1;
    }
    return 0;
}

int (*module_file_reader)(const char* name, uint32_t limit, uint8_t** buffer, uint32_t* size) = read_disc_file;

static bool same_name(const char* x, const char* y) {
    for (;; x++, y++) {
        char a = *x >= 'A' && *x <= 'Z' ? char(*x + 32) : *x;
        char b = *y >= 'A' && *y <= 'Z' ? char(*y + 32) : *y;
        if (a != b) return false;
        if (a == 0) return true;
    }
}

// The first match wins, ignoring ASCII case. The result points into the fixed directory array, so
// registering further modules does not move it.
ModuleEntry* find_module(const char* name) {
    for (int32_t i = 0; i < module_count && i < module_capacity; i++)
        if (same_name(module_directory[i].name, name)) return &module_directory[i];
    return nullptr;
}

inline constexpr uint32_t module_header_size = 0x48;   // through M$IRefs
inline constexpr uint32_t module_walk_minimum = 48;

// A module's name: at header + name offset, up to 0x00, 0x0A, 0x0D or 0x20,
// at most 31 characters and never past the module's end.
static void module_name(uint32_t module, uint32_t module_size, char out[32]) {
    // Only the low 24 bits count as the offset; the top byte is masked off here and in the
    // callers' range checks.
    uint32_t offset = guest_read32(module + 0x0C) & 0xFFFFFF;
    int n = 0;
    for (uint64_t at = offset; n < 31 && at < module_size; at++) {
        uint8_t c = guest_read8(module + uint32_t(at));
        if (c == 0x00 || c == 0x0A || c == 0x0D || c == 0x20) break;
        out[n++] = char(c);
    }
    out[n] = 0;
}

// Ends are exclusive, so a module may start exactly where another ends.
static bool ranges_overlap(uint64_t start, uint64_t end, uint64_t other_start, uint64_t other_end) {
    return start < other_end && other_start < end;
}

// Why a range of guest memory may not hold a module: it would overlap a
// registered module or free memory. Null when it may.
static const char* placement_fault(uint32_t start, uint64_t size) {
    // The ends are summed in 64 bits, so a range running past 4 GiB cannot wrap round and seem to
    // fit. Since free memory is refused too, a module's space has to leave the free list before
    // the module is registered.
    uint64_t end = uint64_t(start) + size;
    if (end > guest_memory_size) return "it lies beyond guest memory";
    for (int32_t i = 0; i < module_count && i < module_capacity; i++) {
        const ModuleEntry& m = module_directory[i];
        if (ranges_overlap(start, end, m.address, uint64_t(m.address) + m.size)) return "it overlaps another module";
    }
    for (const FreeBlock& block : free_list)
        if (ranges_overlap(start, end, block.start, uint64_t(block.start) + block.size))
            return "it overlaps free memory";
    return nullptr;
}

// Returns the reason a program module is refused, or null. It reads the header from guest memory,
// so the image must be copied in first. Each offset is checked against the module's size before it
// is followed.
const char* program_module_fault(uint32_t module) {
    if (guest_read16(module) != 0x4AFC) return "no sync code";
    uint64_t size = guest_read32(module + 0x04);
    if (size < module_header_size) return "its size is below the header's";
    if (uint64_t(module) + size > guest_memory_size) return "it lies beyond guest memory";
    if (guest_read32(module + 0x30) >= size) return "its entry lies outside it";

    // The smallest data area a process of it gets: no parameters, no extra memory.
    uint64_t data_size = (uint64_t(guest_read32(module + 0x38)) + guest_read32(module + 0x3C) + 256 + 15) & ~uint64_t(15);
    uint64_t idata = guest_read32(module + 0x40);
    if (idata + 8 > size) return "its initialised data lies outside it";
    // The initialised data starts with two longs, its offset in the data area and its byte count;
    // the bytes themselves follow at idata + 8.
    uint64_t idata_offset = guest_read32(module + uint32_t(idata));
    uint64_t idata_count = guest_read32(module + uint32_t(idata) + 4);
    if (idata + 8 + idata_count > size) return "its initialised data lies outside it";
    // With 0x1234 at +0x38 and 0x400 at +0x3C the sum with 256 is 0x1734, rounded up to 0x1740.
    // Sixteen bytes at offset 0x1730 just fit.
    if (idata_offset + idata_count > data_size) return "its initialised data lies outside its data area";

    uint64_t at = guest_read32(module + 0x44);
    // Two tables lie back to back. Each is a run of groups: a high word, a count, then that many
    // low words. A count of zero ends the table, and at carries on into the next one.
    for (int table = 0; table < 2; table++) {
        for (;;) {
            if (at + 4 > size) return "its relocation table lies outside it";
            uint32_t high = guest_read16(module + uint32_t(at));
            uint32_t count = guest_read16(module + uint32_t(at) + 2);
            at += 4;
            if (count == 0) break;
            if (at + 2 * uint64_t(count) > size) return "its relocation table lies outside it";
            for (uint32_t i = 0; i < count; i++, at += 2) {
                // High word 0x0001 and low word 0x2340 give offset 0x12340. Four bytes must fit
                // there.
                uint64_t offset = (high & 0xFF) << 16 | guest_read16(module + uint32_t(at));
                if (offset + 4 > data_size) return "a relocation lies outside its data area";
            }
        }
    }
    return nullptr;
}

static bool is_program(uint32_t module) { return (guest_read16(module + 0x12) >> 8) == 1; }

// Registers the modules lying one after another in an image already in guest memory. The walk
// stops at the first one without a sync code, refused or beyond the directory's capacity; those
// before it stay registered. Returns the first registered, or null.
ModuleEntry* register_modules(uint32_t address, uint32_t image_size) {
    ModuleEntry* first = nullptr;
    for (uint64_t d = 0; d + module_walk_minimum <= image_size;) {
        uint32_t module = address + uint32_t(d);
        if (guest_read16(module) != 0x4AFC) break;
        uint32_t size = guest_read32(module + 0x04);
        char name[32] = {}, shown[32];   // zeros after the name: the entry is saved in states whole
        module_name(module, size, name);
        printable_copy(name, shown, sizeof shown);

        const char* fault = nullptr;
        // The order matters: the size is proved to lie within the image before the name, program
        // and placement checks rely on it.
        if (size < module_walk_minimum) fault = "its size is below the header's";
        else if (size > image_size - d) fault = "it extends past its file";
        else if ((guest_read32(module + 0x0C) & 0xFFFFFF) >= size) fault = "its name lies outside it";
        else if (is_program(module)) fault = program_module_fault(module);
        if (!fault) fault = placement_fault(module, size);
        if (fault) {
            log_message(1, "module '%s' at %06x refused: %s", shown, module, fault);
            break;
        }
        if (module_count >= module_capacity) {
            log_message(1, "module directory full: module '%s' at %06x not registered", shown, module);
            break;
        }
        ModuleEntry& entry = module_directory[module_count++];
        entry = ModuleEntry{};
        std::memcpy(entry.name, name, sizeof entry.name);
        entry.address = module;
        entry.size = size;
        entry.link_count = 1;
        log_message(1, "loaded module '%s' at %06x size %x", shown, module, size);
        if (!first) first = &entry;
        // The next module starts at a multiple of 4 from the image's start: one of 0x4A bytes at 0
        // puts the next at 0x4C.
        d = (d + size + 3) & ~uint64_t(3);
    }
    return first;
}

// A module already in the directory only gains a link. Otherwise the file is read, and the result
// is the first module registered from it, whatever that module's own name is.
ModuleEntry* load_module(const char* name) {
    if (ModuleEntry* entry = find_module(name)) {
        entry->link_count += 1;
        return entry;
    }
    // This one module has a fixed address outside the allocator, so its range is checked here
    // instead of being allocated.
    bool fixed = same_name(name, "cdi_bumper");
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (module_file_reader(name, fixed ? bumper_module_capacity : loaded_module_capacity, &bytes, &size) != 0 ||
        !bytes) {
        delete[] bytes;
        return nullptr;
    }
    char shown[64];
    printable_copy(name, shown, sizeof shown);

    uint32_t address = 0;
    if (fixed) {
        if (const char* fault = placement_fault(bumper_module_address, size)) {
            log_message(1, "module file '%s' (%x bytes) refused at %06x: %s", shown, size, bumper_module_address,
                        fault);
            delete[] bytes;
            return nullptr;
        }
        address = bumper_module_address;
    } else {
        address = mem_alloc(size, nullptr);
        if (address == 0) {
            log_message(1, "no memory for module file '%s' (%x bytes)", shown, size);
            delete[] bytes;
            return nullptr;
        }
    }
    guest_copy_in(address, bytes, size);
    delete[] bytes;

    ModuleEntry* first = register_modules(address, size);
    // The memory goes back only when nothing was registered; a single registered module keeps the
    // whole block. The fixed range never came from mem_alloc, and freeing it would add it to the
    // free list.
    if (!first && !fixed) mem_free(address, size);
    return first;
}

// Any fault here ends in fatal_error, as there is no caller to report to. The placement check
// comes before the copy, which would otherwise overwrite whatever lies there; the header checks
// need the bytes in guest memory and come after it.
void load_main_module(const uint8_t* bytes, uint32_t size) {
    if (size < module_header_size || size > main_module_capacity)
        fatal_error("main module of %x bytes does not fit at %06x", size, main_module_address);
    if (const char* fault = placement_fault(main_module_address, size))
        fatal_error("main module refused: %s", fault);
    guest_copy_in(main_module_address, bytes, size);
    uint32_t module_size = guest_read32(main_module_address + 0x04);
    const char* fault = program_module_fault(main_module_address);
    // The header's size may be smaller than the file, but not larger: the rest would be bytes that
    // were never loaded.
    if (!fault && module_size > size) fault = "it extends past its file";
    if (!fault && (guest_read32(main_module_address + 0x0C) & 0xFFFFFF) >= module_size)
        fault = "its name lies outside it";
    if (!fault && module_count >= module_capacity) fault = "the module directory is full";
    if (fault) fatal_error("main module refused: %s", fault);

    ModuleEntry& entry = module_directory[module_count++];
    entry = ModuleEntry{};
    module_name(main_module_address, module_size, entry.name);
    entry.address = main_module_address;
    entry.size = module_size;
    entry.link_count = 1;

    uint32_t data = create_process(main_module_address, 1, 0, 0, 0, 3);
    // The long at data + 4 is added to the address 8 bytes into the data area: data at 0x10000
    // holding 0x20 there gives 0x10028.
    expected_a5 = data + 8 + guest_read32(data + 4);
    char shown[32];
    printable_copy(entry.name, shown, sizeof shown);
    log_message(1, "main module '%s' at %06x, data %06x, a5=%06x, entry %06x", shown, main_module_address, data,
                expected_a5, cpu.pc);
}

// A1 the entry, A2 the module, D0 its type and language, D1 its attributes and revision.
static void module_results(const ModuleEntry& entry) {
    cpu.a[1] = entry.address + guest_read32(entry.address + 0x30);
    cpu.a[2] = entry.address;
    cpu.d[0] = guest_read16(entry.address + 0x12);
    cpu.d[1] = guest_read16(entry.address + 0x14);
}

// Searches the directory only and never reads the disc. Directory names hold at most 31
// characters, so a longer name finds nothing.
uint32_t sys_link(uint32_t return_pc) {
    char name[64], shown[64];
    read_guest_string(cpu.a[0], name, sizeof name);
    printable_copy(name, shown, sizeof shown);
    ModuleEntry* entry = find_module(name);
    if (!entry) {
        log_message(1, "F$Link '%s' failed", shown);
        return os9_error(E_MNF, return_pc);
    }
    entry->link_count += 1;
    module_results(*entry);
    log_message(1, "F$Link '%s' -> %06x", shown, entry->address);
    return os9_ok(return_pc);
}

uint32_t sys_load(uint32_t return_pc) {
    char path[64], shown[64];
    read_guest_string(cpu.a[0], path, sizeof path);
    printable_copy(path, shown, sizeof shown);
    const char* slash = std::strrchr(path, '/');
    // Only the part after the last slash is looked up: "/cd/CMDS/play" loads "play". The link is
    // counted inside load_module or at registration, so unlike sys_link nothing is added here.
    ModuleEntry* entry = load_module(slash ? slash + 1 : path);
    if (!entry) {
        log_message(1, "F$Load '%s' failed", shown);
        return os9_error(E_PNNF, return_pc);
    }
    module_results(*entry);
    log_message(1, "F$Load '%s' -> %06x", shown, entry->address);
    return os9_ok(return_pc);
}
