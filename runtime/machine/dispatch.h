// Native functions by guest address: the entry table, the dispatch array, the
// run loops and computed calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A translated routine: entered at a guest address, returns the guest address
// at which execution continues.
using NativeFunction = uint32_t (*)(uint32_t entry);

struct RecompEntry {
    uint64_t address;
    NativeFunction function;
};

struct RecompHeader {
    uint32_t entry_count;
    uint32_t name_count;
    uint32_t range_start;
    uint32_t range_end;   // exclusive
};

struct RecompName {
    uint64_t address;
    const char* name;
};


// One translated routine as its source declares it: the first entry, the
// entries whose addresses guest data or callers name (`labels`), and the number
// of return points and loop heads, whose addresses are the first
// `auto_entry_count` even addresses after `start` that are not labels. A stand-in
// is a test program's routine served in place of any other registered at its
// first entry (the game's own routine, once it is built).
struct RoutineInfo {
    const char* name;
    uint32_t start;
    NativeFunction function;
    const uint32_t* labels;
    uint32_t label_count;
    uint32_t auto_entry_count;
    bool stand_in;
};

// The k-th (from 1) automatic entry of a routine. Shared by the compile-time
// case labels of the toolkit and by the entry table built at start.
constexpr uint32_t auto_entry_address(uint32_t start, const uint32_t* labels, uint32_t label_count, uint32_t k) {
    uint32_t address = start;
    for (uint32_t found = 0; found < k;) {
        address += 2;
        bool taken = false;
        for (uint32_t i = 0; i < label_count; i++) taken = taken || labels[i] == address;
        if (!taken) found++;
    }
    return address;
}

// Routines register themselves at static initialisation (see translated.h);
// the program's entry table is built from every routine linked into it.
void register_routine(const RoutineInfo* routine);
size_t registered_routine_count();
const RoutineInfo* registered_routine(size_t index);
// The registered routines themselves, in the order they registered: the list
// build_dispatch_array builds from.
std::vector<const RoutineInfo*>& routine_registry();

// The routine names for messages. Set by the program before start: the
// registered programs' (see guest_program.h) or a test's own.
void set_name_table(const RecompName* names, uint32_t count);
void use_program_names();

extern RecompHeader recomp_header;
// One slot for each even address of the translated range and one past it,
// made by build_dispatch_array.
extern NativeFunction* dispatch_array;
extern uint32_t dispatch_count;
extern int32_t run_depth;
extern int32_t run_loop_stop;
extern int32_t interp_only;

// The event service the run loops call at each yield. The event pump by
// default; tests of translated code put in their own.
extern void (*yield_service)();

// Builds the entry table from the registered routines (or from the given ones)
// and the dispatch array from it. Fatal on an odd entry, an entry outside the
// translated range, a return point outside its routine, or two functions
// claiming one address.
void build_dispatch_array();
void build_dispatch_array_from(const RoutineInfo* const* routines, size_t count);

// The entry table the last build produced, in ascending address.
size_t entry_table_size();
const RecompEntry* entry_table();

inline bool in_translated_range(uint32_t address) {
    return address >= recomp_header.range_start && address < recomp_header.range_end;
}

NativeFunction resolve_native(uint32_t* pc);
void run_loop();
void run_until(int32_t* stop);
uint32_t call_guest(uint32_t target);
const char* game_name_at(uint32_t address);

[[noreturn]] void report_bad_entry(uint32_t entry, uint32_t routine_start);
[[noreturn]] void report_a5_changed(uint32_t pc);
// The 68000 exception vectors that end the program.
enum CpuVector : int32_t {
    vector_illegal_instruction = 4,   // ILLEGAL
    vector_zero_divide = 5,           // DIVU/DIVS by 0
    vector_chk = 6,                   // CHK out of bounds
};
[[noreturn]] void report_cpu_exception(int32_t vector, uint32_t pc);
