// The library's buffered streams over OS-9 paths.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_close_all_streams, 0x11e4de);
ROUTINE_DECL(lib_init_streams, 0x11ea14);
