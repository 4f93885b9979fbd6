// The game library's string routines and decimal conversion: NUL-terminated
// byte strings in guest memory, compared by byte value.
#pragma once

#include "runtime/machine/translated.h"

ROUTINE_DECL(lib_strpos, 0x11e864);
ROUTINE_DECL(lib_has_prefix, 0x11e8a0);
ROUTINE_DECL(lib_strlen, 0x11e8c2);
ROUTINE_DECL(lib_strcpy, 0x11e8dc);
ROUTINE_DECL(lib_strcat, 0x11e8fa);
ROUTINE_DECL(lib_strcmp, 0x11e920);
ROUTINE_DECL(lib_strncpy, 0x11e954);
ROUTINE_DECL(lib_strchr, 0x11e986);
ROUTINE_DECL(lib_atoi, 0x11e9a6);
ROUTINE_DECL(lib_toupper, 0x11e6e4);
ROUTINE_DECL(lib_strdup, 0x11f88e);
