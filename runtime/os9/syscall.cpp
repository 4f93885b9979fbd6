#include "runtime/os9/syscall.h"

#include <cstdio>
#include <cstring>

#include "runtime/host_services.h"
#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/stack_scan.h"
#include "runtime/os9/calls.h"
#include "runtime/os9/kernel.h"

bool unimplemented_logged[256];

void read_guest_string(uint32_t address, char* out, int32_t size) {
    if (size < 1) return;
    int32_t n = 0;
    for (; n < size - 1; n++) {
        uint8_t c = guest_read8(address + uint32_t(n));
        if (c == 0x00 || c == 0x0A || c == 0x0D || c == 0x20) break;
        out[n] = char(c);
    }
    out[n] = 0;
}

void printable_copy(const char* text, char* out, int32_t size) {
    if (size < 1) return;
    int32_t n = 0;
    for (; text[n] && n < size - 1; n++) {
        uint8_t c = uint8_t(text[n]);
        out[n] = c >= 0x20 && c < 0x7F ? char(c) : '?';
    }
    out[n] = 0;
}

static uint32_t sys_ok(uint32_t return_pc) { return os9_ok(return_pc); }

static uint32_t sys_chain(uint32_t) { fatal_error("F$Chain not supported"); }

static uint32_t sys_mem(uint32_t return_pc) {
    cpu.d[0] = 0;
    cpu.a[1] = 0;
    return os9_ok(return_pc);
}

static uint32_t sys_id(uint32_t return_pc) {
    cpu.d[0] = 1;
    cpu.d[1] = 0;
    return os9_ok(return_pc);
}

static uint32_t sys_setsys(uint32_t return_pc) {
    uint32_t offset = cpu.d[0] & 0xFFFF;
    if (cpu.d[1] & 0x80000000u) {
        cpu.d[2] = offset == 14 ? 100 : uint32_t(cpu.instruction_count / tick_counts);
        if (log_level >= 2) log_message(2, "F$SetSys read %x -> %u", offset, cpu.d[2]);
    } else if (log_level >= 2) {
        log_message(2, "F$SetSys write %x = %x (ignored)", offset, cpu.d[2]);
    }
    return os9_ok(return_pc);
}

struct CallEntry {
    uint32_t code;
    SystemCall call;
};

static constexpr CallEntry call_list[] = {
    {F_Link, sys_link},       {F_Load, sys_load},       {F_UnLink, sys_ok},        {F_Fork, sys_fork},
    {F_Wait, sys_wait},       {F_Chain, sys_chain},     {F_Exit, sys_exit},        {F_Mem, sys_mem},
    {F_Send, sys_send},       {F_Icpt, sys_icpt},       {F_Sleep, sys_sleep},      {F_ID, sys_id},
    {F_SPrior, sys_ok},       {F_Time, sys_time},       {F_UnLoad, sys_ok},        {F_RTE, sys_rte},
    {F_TLink, sys_ok},        {F_SetSys, sys_setsys},   {F_SRqMem, sys_srqmem},    {F_SRtMem, sys_srtmem},
    {F_Alarm, sys_alarm},     {F_SigMask, sys_sigmask}, {F_SRqCMem, sys_srqcmem},  {I_Dup, sys_dup},
    {I_Create, sys_create},   {I_Open, sys_open},       {I_Delete, sys_delete},    {I_Seek, sys_seek},
    {I_Read, sys_read},       {I_Write, sys_write},     {I_ReadLn, sys_readln},    {I_WritLn, sys_writln},
    {I_GetStt, sys_getstt},   {I_SetStt, sys_setstt},   {I_Close, sys_close},
};
struct CallTable {
    SystemCall calls[256];
};

static constexpr CallTable build_call_table() {
    CallTable table{};
    for (const CallEntry& entry : call_list) table.calls[entry.code] = entry.call;
    return table;
}

static constexpr CallTable call_table = build_call_table();

static void trace_call(uint32_t code, uint32_t return_pc) {
    uint32_t caller = first_stack_return(24, recomp_header.range_start);
    log_message(2, "os9 %02x d0=%08x d1=%08x d2=%08x a0=%06x from %06x caller %06x (%s)", code, cpu.d[0], cpu.d[1],
                cpu.d[2], cpu.a[0], return_pc, caller, game_name_at(caller));
    if (log_level < 3) return;
    char text[512];
    text[0] = 0;
    append_stack_returns(text, sizeof text, 64, recomp_header.range_start, 480);
    log_message(3, "   bt:%s", text);
}

static bool acts_on_open_path(uint32_t code) { return code == I_Dup || (code >= I_Seek && code <= I_Close); }

uint32_t os9_syscall(uint32_t code, uint32_t return_pc) {
    if (runahead_active && acts_on_open_path(code)) {
        uint32_t number = cpu.d[0] & 0xFFFF;
        if (number < uint32_t(path_capacity) &&
            (path_table[number].type == path_console || path_table[number].type == path_nvr))
            host_services.runahead_abort("path i/o");
    }
    if (log_level >= 2) trace_call(code, return_pc);
    if (code < 256 && call_table.calls[code]) return call_table.calls[code](return_pc);

    if (log_first_time(unimplemented_logged[code & 0xFF])) {
        log_message(1, "unimplemented OS-9 call $%02x at %06x (%s): returning E$UnkSvc", code,
                    (return_pc - 4) & 0xFFFFFF, game_name_at(return_pc));
    }
    return os9_error(E_UnkSvc, return_pc);
}
