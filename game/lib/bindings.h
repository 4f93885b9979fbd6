// The game library's bindings of OS-9 system calls.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_srqmem_size, 0x11ee2e, 0x11ee3e);
ROUTINE_DECL(lib_srtmem_quiet, 0x11ee54, 0x11ee64);
ROUTINE_DECL(lib_load_module, 0x11f4f6, 0x11f512);
ROUTINE_DECL(lib_detach, 0x11f514, 0x11f528);
ROUTINE_DECL(lib_fork, 0x11f5d0, 0x11f62e);
