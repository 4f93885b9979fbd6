#include "runtime/machine/dispatch.h"

#include <algorithm>
#include <vector>

#include "runtime/host_services.h"
#include "runtime/machine/guest_program.h"
#include "runtime/machine/interpreter.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/os9/events.h"

RecompHeader recomp_header = {0, 0, 0, 0};
static std::vector<NativeFunction> dispatch_slots;
NativeFunction* dispatch_array;
uint32_t dispatch_count;
int32_t run_depth;
int32_t run_loop_stop;
int32_t interp_only;
void (*yield_service)() = service_events;

static const RecompName* name_table;
static uint32_t name_table_count;
static std::vector<RecompEntry> entries;
static std::vector<const char*> entry_owner_names;   // parallel to `entries` while building

// Function-local so that registrations from any translation unit's static
// initialisation find it constructed.
std::vector<const RoutineInfo*>& routine_registry() {
    static std::vector<const RoutineInfo*> registry;
    return registry;
}

void register_routine(const RoutineInfo* routine) { routine_registry().push_back(routine); }
size_t registered_routine_count() { return routine_registry().size(); }
const RoutineInfo* registered_routine(size_t index) { return routine_registry()[index]; }

void set_name_table(const RecompName* names, uint32_t count) {
    name_table = names;
    name_table_count = count;
    recomp_header.name_count = count;
}

// Function-local so that registrations from any translation unit's static
// initialisation find it constructed.
static std::vector<const GuestProgram*>& program_registry() {
    static std::vector<const GuestProgram*> registry;
    return registry;
}

void register_guest_program(const GuestProgram* program) {
    std::vector<const GuestProgram*>& registry = program_registry();
    if (registry.empty() || program->code_start < recomp_header.range_start)
        recomp_header.range_start = program->code_start;
    if (registry.empty() || program->code_end > recomp_header.range_end) recomp_header.range_end = program->code_end;
    registry.push_back(program);
}
size_t guest_program_count() { return program_registry().size(); }
const GuestProgram* guest_program(size_t index) { return program_registry()[index]; }
const GuestProgram* guest_program_at(uint32_t address) {
    const GuestProgram* found = nullptr;
    for (const GuestProgram* program : program_registry())
        if (address >= program->code_start && address < program->code_end &&
            (!found || program->code_end - program->code_start < found->code_end - found->code_start))
            found = program;
    return found;
}

GuestBlit stack_blit() {
    uint32_t sp = cpu.a[7];
    return {guest_read32(sp), cpu.d[7], guest_read32(sp + 4), guest_read32(sp + 8), guest_read32(sp + 12),
            guest_read32(sp + 16)};
}

void use_program_names() {
    static std::vector<RecompName> names;
    names.clear();
    for (const GuestProgram* program : program_registry())
        names.insert(names.end(), program->names, program->names + program->name_count);
    std::stable_sort(names.begin(), names.end(),
                     [](const RecompName& x, const RecompName& y) { return x.address < y.address; });
    set_name_table(names.data(), uint32_t(names.size()));
}

size_t entry_table_size() { return entries.size(); }
const RecompEntry* entry_table() { return entries.data(); }

// Where each routine's own return points may lie: from its first entry up to
// the next routine's first entry (or the end of the translated range).
static uint32_t routine_limit(const std::vector<const RoutineInfo*>& by_start, size_t index) {
    return index + 1 < by_start.size() ? by_start[index + 1]->start : recomp_header.range_end;
}

static void check_entry(const RoutineInfo* routine, uint32_t address) {
    if (address & 1) fatal_error("entry %06x of %s is odd", address, routine->name);
    if (!in_translated_range(address))
        fatal_error("entry %06x of %s lies outside the translated range %06x to %06x", address, routine->name,
                    recomp_header.range_start, recomp_header.range_end);
}

void build_dispatch_array_from(const RoutineInfo* const* routines, size_t count) {
    // A stand-in takes its entry's place: a routine with an entry there is left out.
    std::vector<uint32_t> stood_in;
    for (size_t i = 0; i < count; i++)
        if (routines[i]->stand_in) stood_in.push_back(routines[i]->start);
    auto stood_in_for = [&](const RoutineInfo* r) {
        auto taken = [&](uint32_t address) {
            return std::find(stood_in.begin(), stood_in.end(), address) != stood_in.end();
        };
        if (taken(r->start)) return true;
        for (uint32_t l = 0; l < r->label_count; l++)
            if (taken(r->labels[l])) return true;
        return false;
    };
    std::vector<const RoutineInfo*> by_start;
    for (size_t i = 0; i < count; i++)
        if (routines[i]->stand_in || !stood_in_for(routines[i])) by_start.push_back(routines[i]);
    std::stable_sort(by_start.begin(), by_start.end(),
                     [](const RoutineInfo* x, const RoutineInfo* y) { return x->start < y->start; });

    std::vector<RecompEntry> table;
    std::vector<const char*> owners;
    auto add = [&](const RoutineInfo* routine, uint32_t address) {
        check_entry(routine, address);
        table.push_back({address, routine->function});
        owners.push_back(routine->name);
    };
    for (size_t i = 0; i < by_start.size(); i++) {
        const RoutineInfo* routine = by_start[i];
        add(routine, routine->start);
        for (uint32_t l = 0; l < routine->label_count; l++) add(routine, routine->labels[l]);
        uint32_t limit = routine_limit(by_start, i);
        for (uint32_t k = 1; k <= routine->auto_entry_count; k++) {
            uint32_t address = auto_entry_address(routine->start, routine->labels, routine->label_count, k);
            if (address >= limit)
                fatal_error("return point %06x of %s lies outside its routine (%06x to %06x)", address, routine->name,
                            routine->start, limit);
            add(routine, address);
        }
    }

    dispatch_count = recomp_header.range_end > recomp_header.range_start
                         ? (recomp_header.range_end - recomp_header.range_start) / 2 + 1
                         : 0;
    dispatch_slots.assign(dispatch_count, nullptr);
    dispatch_array = dispatch_slots.data();
    std::vector<const char*> slot_owner(dispatch_count, nullptr);
    for (size_t i = 0; i < table.size(); i++) {
        uint32_t slot = uint32_t(table[i].address - recomp_header.range_start) / 2;
        if (slot_owner[slot])
            fatal_error("two functions claim %06x: %s and %s", uint32_t(table[i].address), slot_owner[slot], owners[i]);
        slot_owner[slot] = owners[i];
        dispatch_array[slot] = table[i].function;
    }

    std::sort(table.begin(), table.end(),
              [](const RecompEntry& x, const RecompEntry& y) { return x.address < y.address; });
    entries = std::move(table);
    recomp_header.entry_count = uint32_t(entries.size());
}

void build_dispatch_array() {
    const std::vector<const RoutineInfo*>& registry = routine_registry();
    build_dispatch_array_from(registry.data(), registry.size());
}

NativeFunction resolve_native(uint32_t* pc) {
    uint32_t a = *pc;
    for (int hops = 0;; hops++) {
        if (hops < 4 && in_translated_range(a) && !(a & 1)) {
            NativeFunction f = dispatch_array[(a - recomp_header.range_start) / 2];
            if (f) *pc = a;
            return f;
        }
        if (hops == 4 || guest_read16(a) != 0x4EF9) break;
        cpu.instruction_count += 1;
        a = guest_read32(a + 2);
    }
    *pc = a;
    return nullptr;
}

// One pass of a run loop: run whatever serves cpu.pc and take a yield.
static void run_step() {
    uint32_t pc = cpu.pc;
    uint32_t next;
    if (interp_only) {
        next = interp_run(pc);
    } else if (NativeFunction f = resolve_native(&pc)) {
        next = f(pc);
    } else if (in_translated_range(pc)) {
        fatal_error("jump to unrecompiled code address %06x", pc);
    } else {
        next = interp_run(pc);
    }
    cpu.pc = next;
    if (cpu.yield_requested) {
        cpu.yield_requested = 0;
        yield_service();
        if (run_depth == 1) {
            host_services.service_state_request();
            host_services.run_ahead();
        }
    }
}

void run_loop() {
    run_depth += 1;
    while (!run_loop_stop) run_step();
    run_depth -= 1;
}

void run_until(int32_t* stop) {
    if (*stop) return;
    run_depth += 1;
    while (!*stop) run_step();
    run_depth -= 1;
}

uint32_t call_guest(uint32_t target) {
    if (interp_only) return interp_run(target);
    if (NativeFunction f = resolve_native(&target)) return f(target);
    if (in_translated_range(target)) fatal_error("call to unrecompiled code address %06x", target);
    const GuestProgram* caller = guest_program_at(guest_read32(cpu.a[7]));
    GuestBlit blit{};
    if (!caller || !caller->read_blit || !caller->read_blit(&blit)) return interp_run(target);
    host_services.smooth_begin_blit(blit.call_site, blit.d7, blit.x, blit.y, blit.buffer, blit.row_table);
    uint32_t next = interp_run(target);
    host_services.smooth_end_blit();
    return next;
}

const char* game_name_at(uint32_t address) {
    const char* name = "?";
    uint64_t best = 0;
    bool found = false;
    for (uint32_t i = 0; i < name_table_count; i++) {
        uint64_t a = name_table[i].address;
        if (a <= address && (!found || a >= best)) {
            best = a;
            name = name_table[i].name;
            found = true;
        }
    }
    return name;
}

void report_bad_entry(uint32_t entry, uint32_t routine_start) {
    fatal_error("bad entry %06x into function %06x (%s)", entry, routine_start, game_name_at(routine_start));
}

void report_a5_changed(uint32_t pc) {
    fatal_error("A5 changed (%08x, expected %08x) at %06x", cpu.a[5], expected_a5, pc);
}

void report_cpu_exception(int32_t vector, uint32_t pc) {
    fatal_error("CPU exception %d at %06x (%s)", vector, pc, game_name_at(pc));
}
