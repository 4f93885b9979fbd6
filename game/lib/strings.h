// The library's string routines.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_strlen, 0x11e8c2);
ROUTINE_DECL(lib_strcpy, 0x11e8dc);
ROUTINE_DECL(lib_strcat, 0x11e8fa);
ROUTINE_DECL(lib_strncpy, 0x11e954);
ROUTINE_DECL(lib_strchr, 0x11e986);
