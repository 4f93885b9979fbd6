#include "runtime/os9/syscall.h"

#include "runtime/machine/dispatch.h"
#include "runtime/machine/log.h"
#include "runtime/machine/machine_state.h"

// No service is handled yet: every call fails with E$UnkSvc.
uint32_t os9_syscall(uint32_t code, uint32_t return_pc) {
    log_message(1, "unimplemented OS-9 call $%02x at %06x (%s): returning E$UnkSvc", code & 0xFF,
                (return_pc - 4) & 0xFFFFFF, game_name_at(return_pc));
    cpu.flag_c = 1;
    cpu.d[1] = (cpu.d[1] & 0xFFFF0000) | E_UnkSvc;
    return return_pc;
}
