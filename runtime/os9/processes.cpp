#include "runtime/machine/log.h"
#include "runtime/os9/kernel.h"

ProcessRecord process_table[process_capacity];
ProcessRecord* current_process;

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
