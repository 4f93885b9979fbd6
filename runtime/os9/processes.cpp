#include <cstdlib>
#include <cstring>

#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/events.h"
#include "runtime/os9/kernel.h"

ProcessRecord process_table[process_capacity];
ProcessRecord* current_process;
ForkBlock fork_block;
int32_t next_pid = 2;
int32_t sleep_depth;

inline constexpr uint32_t child_exit_pc = 0xFFFFFFFE;

int32_t current_pid() { return current_process ? current_process->pid : 1; }

ProcessRecord* find_process(int32_t pid) {
    for (ProcessRecord& p : process_table)
        if (p.active && p.pid == pid) return &p;
    return nullptr;
}

void queue_signal(int32_t pid, uint32_t signal) {
    ProcessRecord* p = find_process(pid);
    if (!p || p->signal_count >= signal_queue_capacity) return;
    p->signal_queue[p->signal_count++] = signal;
    if (log_level >= 2) log_message(2, "signal %u queued for pid %d", signal, pid);
}

static bool signal_deliverable() {
    const ProcessRecord* p = current_process;
    return p && p->signal_count > 0 && p->signal_mask == 0 && p->intercept_pc != 0;
}

int32_t deliver_signal() {
    if (!signal_deliverable()) return 0;
    ProcessRecord* p = current_process;
    uint32_t signal = p->signal_queue[0];
    p->signal_count -= 1;
    std::memmove(p->signal_queue, p->signal_queue + 1, sizeof(uint32_t) * size_t(p->signal_count));
    p->signal_queue[p->signal_count] = 0;
    if (p->context_depth >= signal_context_capacity) fatal_error("signal context overflow");

    SignalContext& c = p->contexts[p->context_depth++];
    std::memcpy(c.d, cpu.d, sizeof c.d);
    std::memcpy(c.a, cpu.a, sizeof c.a);
    c.pc = cpu.pc;
    c.ccr = ccr_byte();
    c.sr_system = cpu.sr_system;
    c.reserved[0] = c.reserved[1] = 0;

    cpu.d[1] = signal;
    cpu.a[7] -= 80;
    cpu.a[6] = p->intercept_a6;
    cpu.pc = p->intercept_pc;
    p->signal_mask += 1;
    if (log_level >= 2) log_message(2, "deliver signal %u -> %06x", signal, p->intercept_pc);
    return 1;
}

uint32_t deliver_after(uint32_t return_pc) {
    cpu.flag_c = 0;
    cpu.pc = return_pc;
    if (!deliver_signal()) return return_pc;
    return cpu.pc;
}

uint32_t create_process(uint32_t module, int32_t pid, uint32_t parameters, uint32_t parameter_size,
                        uint32_t extra_memory, uint32_t path_count) {
    uint32_t exec_offset = guest_read32(module + 0x30);
    uint32_t mem = guest_read32(module + 0x38);
    uint32_t stack = guest_read32(module + 0x3C);
    uint32_t idata = guest_read32(module + 0x40);
    uint32_t irefs = guest_read32(module + 0x44);

    // The sizes come from the disc and the caller: summed in 64 bits, so that
    // no sum wraps round to a small area that the tables would then overrun.
    uint64_t padded_parameters = (uint64_t(parameter_size) + 15) & ~uint64_t(15);
    uint64_t wanted = (uint64_t(extra_memory) + mem + stack + padded_parameters + 256 + 15) & ~uint64_t(15);
    if (wanted == 0) wanted = 16;
    uint32_t data = wanted <= 0xFFFFFFFFu ? mem_alloc(uint32_t(wanted), nullptr) : 0;
    if (data == 0) fatal_error("out of memory creating process");
    uint32_t size = uint32_t(wanted);

    // Initialised data and relocations, each checked against the data area
    // (the module's own bounds were checked when it was registered).
    uint32_t idata_offset = guest_read32(module + idata);
    uint32_t idata_count = guest_read32(module + idata + 4);
    if (uint64_t(idata_offset) + idata_count <= size) {
        for (uint32_t i = 0; i < idata_count; i++)
            guest_write8(data + idata_offset + i, guest_read8(module + idata + 8 + i));
    } else {
        log_message(1, "initialised data of module %06x (%x bytes at %x) lies outside its data area; not copied",
                    module, idata_count, idata_offset);
    }
    uint64_t at = uint64_t(module) + irefs;
    uint64_t module_end = uint64_t(module) + guest_read32(module + 0x04);
    for (int table = 0; table < 2; table++) {
        uint32_t base = table == 0 ? module : data;
        while (at + 4 <= module_end) {
            uint32_t high = guest_read16(uint32_t(at)), count = guest_read16(uint32_t(at + 2));
            at += 4;
            if (count == 0) break;
            for (uint32_t i = 0; i < count && at + 2 <= module_end; i++, at += 2) {
                uint32_t offset = (high & 0xFF) << 16 | guest_read16(uint32_t(at));
                if (uint64_t(offset) + 4 > size) continue;
                guest_write32(data + offset, guest_read32(data + offset) + base);
            }
        }
    }

    CpuState cleared{};
    cleared.instruction_count = cpu.instruction_count;
    cleared.event_deadline = cpu.event_deadline;
    cpu = cleared;

    uint32_t top = data + size;
    uint32_t parameter_area = top - uint32_t(padded_parameters) - 16;
    for (uint32_t i = 0; i < parameter_size; i++) guest_write8(parameter_area + i, guest_read8(parameters + i));

    cpu.pc = module + exec_offset;
    cpu.d[0] = uint32_t(pid);
    cpu.d[1] = 0;
    cpu.d[2] = 128;
    cpu.d[3] = path_count;
    cpu.d[5] = parameter_size;
    cpu.d[6] = size;
    cpu.a[1] = top;
    cpu.a[3] = module;
    cpu.a[5] = parameter_area;
    cpu.a[7] = parameter_area;
    cpu.a[6] = data + 0x8000;
    return data;
}

const char* save_blocker() {
    for (const PathRecord& path : path_table)
        if (path.type == path_nvr && path.nvr_file != 0) return "SAVE FILE IN USE";
    if (fork_block.state != 0) return "NOT NOW";
    return nullptr;
}

uint32_t sys_icpt(uint32_t return_pc) {
    if (current_process) {
        current_process->intercept_pc = cpu.a[0];
        current_process->intercept_a6 = cpu.a[6];
    }
    log_message(1, "F$Icpt handler %06x a6=%06x", cpu.a[0], cpu.a[6]);
    return os9_ok(return_pc);
}

uint32_t sys_rte(uint32_t) {
    ProcessRecord* p = current_process;
    if (!p || p->context_depth == 0) fatal_error("F$RTE without signal context");
    const SignalContext& c = p->contexts[--p->context_depth];
    std::memcpy(cpu.d, c.d, sizeof cpu.d);
    std::memcpy(cpu.a, c.a, sizeof cpu.a);
    set_ccr_byte(c.ccr);
    cpu.sr_system = c.sr_system & sr_system_mask;
    if (p->signal_mask > 0) p->signal_mask -= 1;
    cpu.pc = c.pc;
    // A signal queued while the handler ran is delivered at the first yield
    // after this call: make that the next back-edge, before any device event
    // that falls due later can overwrite the state the signal reports (the
    // next CD sector rewrites the play status whose end-of-record bit a 501
    // queued behind a list's 504 is to report).
    if (signal_deliverable() && cpu.event_deadline > cpu.instruction_count) cpu.event_deadline = cpu.instruction_count;
    return c.pc;
}

uint32_t sys_sigmask(uint32_t return_pc) {
    uint32_t operation = cpu.d[1] & 0xFFFF;
    if (current_process) {
        int32_t& mask = current_process->signal_mask;
        if (operation == 0) mask = 0;
        else if (operation == 1) mask += 1;
        else if (operation == 0xFFFF) mask = mask > 0 ? mask - 1 : 0;
        else mask = int32_t(operation);
    }
    return deliver_after(return_pc);
}

uint32_t sys_send(uint32_t return_pc) {
    int32_t pid = int32_t(cpu.d[0] & 0xFFFF);
    if (pid == 0) pid = current_pid();
    if (!find_process(pid)) return os9_error(E_IPrcID, return_pc);
    queue_signal(pid, cpu.d[1] & 0xFFFF);
    return deliver_after(return_pc);
}

uint32_t sys_sleep(uint32_t return_pc) {
    if (current_process) current_process->signal_mask = 0;
    bool timed = cpu.d[0] != 0;
    int64_t wake = cpu.instruction_count + int64_t(cpu.d[0]) * tick_counts;
    for (;;) {
        if (signal_deliverable()) {
            cpu.d[0] = 0;
            return deliver_after(return_pc);
        }
        if (cpu.instruction_count < cpu.event_deadline) cpu.instruction_count = cpu.event_deadline;
        sleep_depth += 1;
        run_event_pump();
        sleep_depth -= 1;
        if (timed && cpu.instruction_count >= wake) {
            cpu.d[0] = 0;
            return os9_ok(return_pc);
        }
    }
}

uint32_t sys_fork(uint32_t return_pc) {
    char name[64], shown[64];
    read_guest_string(cpu.a[0], name, sizeof name);
    printable_copy(name, shown, sizeof shown);
    ModuleEntry* entry = find_module(name);
    if (!entry) entry = load_module(name);
    const char* fault = entry ? program_module_fault(entry->address) : nullptr;
    if (!entry || fault) {
        if (fault) log_message(1, "F$Fork '%s': module at %06x refused: %s", shown, entry->address, fault);
        else log_message(1, "F$Fork '%s': module not found", shown);
        return os9_error(E_MNF, return_pc);
    }
    uint32_t module = entry->address;
    if (!in_translated_range(module + guest_read32(module + 0x30)))
        log_message(1, "F$Fork '%s': module at %06x is not recompiled, it will be interpreted", shown, module);
    if (fork_block.state != 0) return os9_error(E_PrcFul, return_pc);

    CpuState parent = cpu;
    int32_t pid = next_pid++;
    create_process(module, pid, cpu.a[1], cpu.d[2], cpu.d[1], cpu.d[3] & 0xFFFF);
    fork_block.child_cpu = cpu;
    fork_block.state = 1;
    fork_block.child_pid = pid;
    fork_block.module = module;
    cpu = parent;

    process_table[1] = ProcessRecord{};
    process_table[1].active = 1;
    process_table[1].pid = pid;

    log_message(1, "F$Fork '%s' -> pid %d", shown, pid);
    cpu.d[0] = uint32_t(pid);
    while (guest_read8(cpu.a[0]) > 0x20) cpu.a[0] += 1;
    return os9_ok(return_pc);
}

uint32_t sys_wait(uint32_t return_pc) {
    if (fork_block.state != 1) return os9_error(E_NoChld, return_pc);
    CpuState parent = cpu;
    ProcessRecord* parent_process = current_process;
    current_process = &process_table[1];
    fork_block.state = 2;

    int64_t count = cpu.instruction_count, deadline = cpu.event_deadline;
    cpu = fork_block.child_cpu;
    cpu.instruction_count = count;
    cpu.event_deadline = deadline;

    int32_t pid = fork_block.child_pid;
    log_message(1, "running child pid %d", pid);
    run_until(&fork_block.child_exited);

    count = cpu.instruction_count;
    deadline = cpu.event_deadline;
    cpu = parent;
    cpu.instruction_count = count;
    cpu.event_deadline = deadline;
    current_process = parent_process;
    process_table[1].active = 0;
    fork_block.state = 0;
    fork_block.child_exited = 0;

    log_message(1, "child pid %d exited (%u)", pid, fork_block.exit_status);
    cpu.d[0] = uint32_t(pid);
    cpu.d[1] = fork_block.exit_status;
    return os9_ok(return_pc);
}

uint32_t sys_exit(uint32_t) {
    host_services.runahead_abort("exit");
    uint32_t status = cpu.d[1] & 0xFFFF;
    if (current_pid() != 1) {
        fork_block.exit_status = status;
        fork_block.child_exited = 1;
        return child_exit_pc;
    }
    log_message(1, "F$Exit(%u)", status);
    host_services.exit_program(int32_t(status));
    std::abort();   // an exit that returns is itself a fault
}
