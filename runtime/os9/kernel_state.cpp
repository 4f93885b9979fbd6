// Kernel set-up and the kernel's state record.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/machine/state_stream.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/nvr_files.h"
#include "runtime/os9/kernel.h"
#include "runtime/os9/syscall.h"

void os9_init() {
    free_list = {{free_memory_start, free_memory_end - free_memory_start}};
    ram_high_water = free_memory_start;
    for (ProcessRecord& p : process_table) p = ProcessRecord{};
    for (Alarm& a : alarm_table) a = Alarm{};
    next_alarm_id = 1;
    for (ModuleEntry& m : module_directory) m = ModuleEntry{};
    module_count = 0;
    fork_block = ForkBlock{};
    next_pid = 2;
    sleep_depth = 0;
    for (PathRecord& p : path_table) p = PathRecord{};
    std::memset(unimplemented_logged, 0, sizeof unimplemented_logged);
    nvr_files_reset();
    nvr_restore_backups();

    write_csd_file();   // only when its bytes differ; nothing is reported when it cannot be written

    process_table[0].active = 1;
    process_table[0].pid = 1;
    current_process = &process_table[0];
    for (int i = 0; i < 3; i++) path_table[i].type = path_console;
}

// Everything the state record holds, staged so that a record read from a
// stream is checked whole before any of it replaces the running kernel.
// The free list is not in it: a save writes the running one, a restore reads
// into staged_free, whose storage is kept from restore to restore.
struct KernelRecord {
    uint32_t high_water;
    ProcessRecord processes[process_capacity];
    uint32_t current;
    Alarm alarms[alarm_capacity];
    uint32_t next_alarm;
    int64_t video_time;
    int64_t cd_time;
    PathRecord paths[path_capacity];
    ModuleEntry modules[module_capacity];
    uint32_t module_count;
    ForkBlock fork;
    uint32_t next_pid;
};

// A process record is stored as its bytes in memory: its fields in order,
// little-endian, without padding, so it is one run.
static_assert(offsetof(SignalContext, pc) == 64 && offsetof(SignalContext, ccr) == 68 &&
              offsetof(SignalContext, sr_system) == 69 && offsetof(SignalContext, reserved) == 70 &&
              sizeof(SignalContext) == 72);
static_assert(offsetof(ProcessRecord, signal_queue) == 8 && offsetof(ProcessRecord, signal_count) == 264 &&
              offsetof(ProcessRecord, intercept_pc) == 268 && offsetof(ProcessRecord, intercept_a6) == 272 &&
              offsetof(ProcessRecord, signal_mask) == 276 && offsetof(ProcessRecord, contexts) == 280 &&
              offsetof(ProcessRecord, context_depth) == 280 + 72 * signal_context_capacity &&
              sizeof(ProcessRecord) == 284 + 72 * signal_context_capacity);

static void serialize_process(StateStream& s, ProcessRecord& p) { serialize_bytes(s, &p, sizeof p); }

static void serialize_alarm(StateStream& s, Alarm& a) {
    StateRecord<32> r(s);
    r.field(a.active);
    r.field(a.pid);
    r.field(a.id);
    r.field(a.signal);
    r.field(a.due);
    r.field(a.period);
    r.finish();
}

static void serialize_path(StateStream& s, PathRecord& p) {
    StateRecord<16> r(s);
    r.field(p.type);
    r.field(p.cd_slot);
    r.reserved(8);   // no host file is ever part of a state
    r.finish();
    serialize_bytes(s, p.name, sizeof p.name);
}

static void serialize_module(StateStream& s, ModuleEntry& m) {
    serialize_bytes(s, m.name, sizeof m.name);
    StateRecord<12> r(s);
    r.field(m.address);
    r.field(m.size);
    r.field(m.link_count);
    r.finish();
}

// The child's registers in the 104-byte layout of `cpu`.
static void serialize_child_cpu(StateStream& s, CpuState& child) {
    uint8_t record[cpu_record_size];
    CpuState running = cpu;
    if (s.mode == state_write) {
        cpu = child;
        cpu_to_record(record);
        cpu = running;
    }
    serialize_bytes(s, record, sizeof record);
    if (s.mode == state_read) {
        cpu_from_record(record);
        child = cpu;
        cpu = running;
    }
}

static void serialize_fork(StateStream& s, ForkBlock& f) {
    serialize_i32(s, f.state);
    serialize_i32(s, f.child_pid);
    serialize_u32(s, f.module);
    uint32_t reserved = 0;
    serialize_u32(s, reserved);
    serialize_child_cpu(s, f.child_cpu);
    serialize_i32(s, f.child_exited);
    serialize_u32(s, f.exit_status);
}

static void serialize_record(StateStream& s, std::vector<FreeBlock>& free, KernelRecord& k) {
    uint32_t n = uint32_t(free.size());
    serialize_u32(s, n);
    if (s.mode == state_read) {
        // Each block takes 8 bytes of the stream: a count beyond what is left is damage.
        uint64_t left = s.buffer.size() - s.read_position;
        if (s.failed || uint64_t(n) * 8 > left) {
            s.failed = true;
            return;
        }
        free.assign(n, FreeBlock{});
    }
    // The blocks as their bytes in memory: start and size, little-endian.
    static_assert(offsetof(FreeBlock, size) == 4 && sizeof(FreeBlock) == 8);
    if (n > 0) serialize_bytes(s, free.data(), size_t(n) * sizeof(FreeBlock));
    serialize_u32(s, k.high_water);
    for (ProcessRecord& p : k.processes) serialize_process(s, p);
    serialize_u32(s, k.current);
    for (Alarm& a : k.alarms) serialize_alarm(s, a);
    serialize_u32(s, k.next_alarm);
    serialize_i64(s, k.video_time);
    serialize_i64(s, k.cd_time);
    for (PathRecord& p : k.paths) serialize_path(s, p);
    for (ModuleEntry& m : k.modules) serialize_module(s, m);
    serialize_u32(s, k.module_count);
    serialize_fork(s, k.fork);
    serialize_u32(s, k.next_pid);
}

static bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

static bool record_sound(const std::vector<FreeBlock>& free, const KernelRecord& k) {
    for (size_t i = 0; i < free.size(); i++) {
        if (free[i].size == 0) return false;
        if (i > 0 && free[i].start <= free[i - 1].start) return false;
    }
    for (const ProcessRecord& p : k.processes) {
        if (p.active != 0 && p.active != 1) return false;
        if (p.signal_count < 0 || p.signal_count > signal_queue_capacity) return false;
        if (p.context_depth < 0 || p.context_depth > signal_context_capacity) return false;
        if (p.signal_mask < 0) return false;
    }
    if (k.current >= uint32_t(process_capacity)) return false;
    for (const Alarm& a : k.alarms) {
        if (a.active != 0 && a.active != 1) return false;
        if (a.signal < 0 || a.signal > 0xFFFF || a.period < 0 || a.period > longest_alarm_counts) return false;
    }
    for (int i = 0; i < path_capacity; i++) {
        const PathRecord& p = k.paths[i];
        if (p.type < path_free || p.type > path_keyboard) return false;
        if (i < 3 && p.type != path_console) return false;
        if (p.type == path_cd_file && (p.cd_slot < 0 || p.cd_slot > 15)) return false;
        if (!terminated(p.name, sizeof p.name)) return false;
    }
    if (k.module_count > uint32_t(module_capacity)) return false;
    for (const ModuleEntry& m : k.modules)
        if (!terminated(m.name, sizeof m.name)) return false;
    if (k.fork.state < 0 || k.fork.state > 2) return false;
    if (k.fork.child_exited != 0 && k.fork.child_exited != 1) return false;
    // The next ids are handed out by counting up.
    if (k.next_alarm < 1 || k.next_alarm >= uint32_t(INT32_MAX)) return false;
    if (k.next_pid < 2 || k.next_pid >= uint32_t(INT32_MAX)) return false;
    return true;
}

static KernelRecord staged;
static std::vector<FreeBlock> staged_free;

void os9_serialize(StateStream& stream) {
    KernelRecord& k = staged;
    if (stream.mode == state_write) {
        k.high_water = ram_high_water;
        std::memcpy(k.processes, process_table, sizeof k.processes);
        k.current = current_process ? uint32_t(current_process - process_table) : 0;
        std::memcpy(k.alarms, alarm_table, sizeof k.alarms);
        k.next_alarm = uint32_t(next_alarm_id);
        k.video_time = next_video_time;
        k.cd_time = next_cd_time;
        std::memcpy(k.paths, path_table, sizeof k.paths);
        std::memcpy(k.modules, module_directory, sizeof k.modules);
        k.module_count = uint32_t(module_count);
        k.fork = fork_block;
        k.next_pid = uint32_t(next_pid);
        serialize_record(stream, free_list, k);
        return;
    }

    serialize_record(stream, staged_free, k);
    if (stream.failed || !record_sound(staged_free, k)) {
        stream.failed = true;
        return;
    }
    free_list.assign(staged_free.begin(), staged_free.end());
    ram_high_water = k.high_water;
    std::memcpy(process_table, k.processes, sizeof process_table);
    current_process = &process_table[k.current];
    std::memcpy(alarm_table, k.alarms, sizeof alarm_table);
    next_alarm_id = int32_t(k.next_alarm);
    next_video_time = k.video_time;
    next_cd_time = k.cd_time;
    // A path that is the same NVR path as before keeps its host file (run-ahead
    // restores around hidden fields, which never touch NVR paths); any other
    // host file is dropped unwritten. A state load has closed them all before.
    for (int i = 0; i < path_capacity; i++) {
        PathRecord& now = path_table[i];
        PathRecord& restored = k.paths[i];
        restored.nvr_file = 0;
        if (now.nvr_file == 0) continue;
        if (restored.type == path_nvr && now.type == path_nvr && std::strcmp(now.name, restored.name) == 0)
            restored.nvr_file = now.nvr_file;
        else
            nvr_file_release(now.nvr_file, 0);
    }
    std::memcpy(path_table, k.paths, sizeof path_table);
    std::memcpy(module_directory, k.modules, sizeof module_directory);
    module_count = int32_t(k.module_count);
    fork_block = k.fork;
    next_pid = int32_t(k.next_pid);
}
